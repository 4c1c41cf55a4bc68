// Conversions between double and fixed point, the temporaries that hold the
// copies, and the copy statements of one value or of an array element by
// element, in one format or between two.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calls.h"
#include "cdfg_edit.h"
#include "mev_builders.h"
#include "sim_decl_table.h"
#include "sim_model_index.h"

// Builds the statements that copy a value between double and fixed point, or from one fixed-point
// format to another. Small node builders make the casts, the 2^n factors and the rounding calls;
// the one-value copies pick among them by the declarations' formats and wrap the result in an
// assignment. Array and struct copies put such assignments into loops, and struct copies recurse
// through nested structs. A return of 0 means that no statement was built. The globals are
// switches a caller sets around a request; nothing here resets them, so one left set changes the
// copies that follow.
int copyWithRoundCall = 0;
int copyAppendDims = 0;
int argumentCopyActive = 0;
int copyPointersOnly = 0;
const CdxMemberUse *copyMembersNamed = nullptr;

namespace {

// Index of an integer field, not a value: statement_frame sets this field to 1 on the statement's
// first operation node.
constexpr int32_t kGeneratedMark = 5;

// The literal 2^k behind a precedence node; with a 64-bit value, or when
// asked for, written with LL.
int32_t power_of_two(CdfgGraph *g, int k, bool long_text, int32_t position) {
    // k must lie in 0 to 63, as a wider shift is undefined. The callers here pass only positive
    // counts.
    uint64_t v = uint64_t(1) << k;
    char text[32];
    // For example, k = 31 gives "2147483648" without suffix, while k = 32 gives "4294967296LL".
    if (k >= 32 || long_text) std::snprintf(text, sizeof text, "%lluLL", static_cast<unsigned long long>(v));
    else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
    // The number passed beside the text holds just the low 32 bits, so for k >= 32 it is 0 and the
    // text alone carries the real value.
    return cdx_create_const(g, text, static_cast<int32_t>(v & 0xffffffffu), 3, 32, position, 1);
}

int32_t binary(CdfgGraph *g, int op, int32_t left, int32_t right) {
    int32_t n = cdx_create_node_like(g, DFG_OPERATION, left);
    cdfg_set_int(g, n, DfgOpe_TYPE, op);
    dsp_set_child(g, n, DfgOpe_LEFT, left);
    dsp_set_child(g, n, DfgOpe_RIGHT, right);
    return n;
}

// The operand becomes the next sibling of the cast node, not its child. The result is therefore a
// chain of two nodes, and the cast node is its head.
int32_t cast(CdfgGraph *g, int valtype, int32_t x) {
    int32_t spec = cdx_create_node_like(g, DFG_SPEC, x);
    cdfg_set_int(g, spec, DfgSpec_VALTYPE, valtype);
    dsp_set_next(g, spec, x);
    return spec;
}

// mode must be 1 to 4, since it indexes the table directly; dsp_emit_double_to_int checks the
// range before calling.
const char *rounding_call(int mode, int dw) {
    static const char *const names[4][2] = {{"_doubleToInt32Rnd", "_doubleToInt64Rnd"},
                                             {"_doubleToInt32Even", "_doubleToInt64Even"},
                                             {"_doubleToInt32Ceiling", "_doubleToInt64Ceiling"},
                                             {"_doubleToInt32Floor", "_doubleToInt64Floor"}};
    return names[mode - 1][dw ? 1 : 0];
}

// A variable named after the declaration (an assignment target when output).
int32_t named_variable(CdfgGraph *g, int32_t decl, bool output) {
    int32_t n = cdx_create_node_like(g, output ? DFG_OUTPUT_VAR : DFG_INPUT_VAR, decl);
    cdfg_set_string(g, n, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, n, DfgPort_DECL, decl);
    return n;
}

// A given expression is copied, so the caller's tree stays usable for further copies. The members
// are then switched to the kind this side needs, because the same expression may have been built
// for reading and now be assigned to, or the reverse.
int32_t side(CdfgGraph *g, int32_t expr, int32_t decl, bool output) {
    int32_t n = expr ? cdx_copy_subtree(g, expr) : named_variable(g, decl, output);
    if (output) cdx_rekind_members(g, n, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    else cdx_rekind_members(g, n, DFG_OUTPUT_VAR, DFG_INPUT_VAR);
    return n;
}

// The index goes into the last member's dimension list when it has one
// (unless `to_name`), else behind its name.
void add_index(CdfgGraph *g, int32_t operand, const char *index, bool to_name) {
    if (!index) return;
    int32_t last = dsp_last_member(g, operand);
    int32_t dims = cdfg_get_node(g, last, DfgPort_DIMNODE);
    // The index is appended behind the subscripts already present, and the stored count grows by
    // the same number so that the two stay in step.
    if (dims && !to_name) {
        int count = 0;
        int32_t more = sim_parse_dim_text(g, index, &count);
        cdfg_append(g, dims, more);
        cdfg_set_int(g, last, DfgPort_DIMCNT, cdfg_get_int(g, last, DfgPort_DIMCNT) + count);
        return;
    }
    // Here the index becomes part of the name string itself; no dimension nodes are made and the
    // count stays as it was.
    const char *name = cdfg_get_string(g, last, DfgPort_NAME);
    std::string text = std::string(name ? name : "") + index;
    cdfg_set_string(g, last, DfgPort_NAME, text.c_str());
}

// dst = value as a generated statement; the edge for later replacements.
int32_t statement_frame(CdfgGraph *g, int32_t dst, int32_t value, int32_t *edge_out) {
    // Target, edge and value form one sibling chain in that order. The value is simply what
    // follows the edge, which is why a caller holding the edge can exchange the value after the
    // statement is built.
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, dst);
    cdfg_set_next(g, dst, edge);
    cdfg_set_prev(g, edge, dst);
    if (value) dsp_set_next(g, edge, value);
    int32_t statement = mev_make_datapath(g, dst, edge);
    cdfg_set_int(g, cdfg_get_node(g, statement, CfgDatapath_OPELIST), kGeneratedMark, 1);
    if (edge_out) *edge_out = edge;
    return statement;
}

// The value s in the one-format direction of the mode, with the format F.
int32_t convert_one(CdfgGraph *g, int mode, OperandFormat F, int32_t s) {
    // F is taken by value, so clearing its rounding mode below does not reach the caller's format.
    if (!F.fixed || F.widthMode == 3) return s;
    int dw = dsp_needs_dword(&F, nullptr);
    // The shift forms are reached through the conversion helpers only;
    // without the rounding switch they truncate, as the cast does.
    if (mode != 0) return F.widthMode ? dsp_to_double_call(g, s, &F, dw) : dsp_fixed_to_double(g, s, F.fracBits);
    int32_t v;
    if (F.widthMode) {
        if (!copyWithRoundCall) F.roundMode = 0;
        v = dsp_to_fixed_call(g, s, &F, dw);
    } else if (!copyWithRoundCall) {
        // The cast scales by the full fracBits, then the surplus low bits go to the mask. With
        // fracBits 8 and ownFracBits 5, the value is multiplied by 256 and 3 bits are masked.
        v = dsp_double_to_fixed_cast(g, s, F.fracBits, dw);
        if (F.ownFracBits < F.fracBits)
            v = dsp_emit_mask(g, &F, v, F.fracBits - F.ownFracBits, dsp_opt.wordBits < F.intBits + F.fracBits);
    } else {
        // Rounding has to happen at the variable's own precision, before the shift to the stored
        // scale. With ownFracBits 5 and fracBits 8, 0.3 becomes 9.6; rounded to 10 and shifted
        // left by 3 it is 80, which stands for 80/256 = 0.3125.
        v = dsp_emit_double_to_int(g, s, F.roundMode, F.ownFracBits, dw);
        if (F.ownFracBits < F.fracBits) v = dsp_make_lshift(g, v, F.fracBits - F.ownFracBits, 0);
    }
    if (F.overflowMark) v = dsp_emit_overflow(g, v, &F, 0);
    return v;
}

} // namespace

// f is reset and filled in either case, so a caller may pass an uninitialised format and ignore
// the result. A null return only says that the declaration has no dimensions. A pointer and an
// array each add one level to pointerDepth.
OperandFormat *dsp_format_of_declaration(CdfgGraph *g, int32_t decl, OperandFormat *f) {
    *f = OperandFormat{};
    f->node = decl;
    dsp_fill_operand_format(f, dsp_record_of(g, decl), 0);
    if (cdfg_get_int(g, decl, CfgDecl_POINTERCNT) != 0) ++f->pointerDepth;
    if (cdfg_get_node(g, decl, CfgDecl_DIMNODE)) {
        ++f->pointerDepth;
        return f;
    }
    return nullptr;
}

// The cast comes before the division so that the division is done in floating point: 384 with frac
// 8 gives 384.0 / 256 = 1.5, where an integer division would give 1.
int32_t dsp_fixed_to_double(CdfgGraph *g, int32_t x, int frac) {
    int32_t c = cast(g, DECL_VALTYPE_DOUBLE, x);
    if (frac <= 0) return c;
    return binary(g, CALC_Div, c, power_of_two(g, frac, false, x));
}

int32_t dsp_double_to_fixed_cast(CdfgGraph *g, int32_t x, int frac, int dw) {
    int32_t v = frac > 0 ? binary(g, CALC_Mul, x, power_of_two(g, frac, dw, x)) : x;
    return cast(g, dw ? dsp_opt.dwordType : DECL_VALTYPE_INT, v);
}

int32_t dsp_emit_double_to_int(CdfgGraph *g, int32_t x, int mode, int frac, int dw) {
    if (mode < 1 || mode > 4) return dsp_double_to_fixed_cast(g, x, frac, dw);
    int32_t v = frac > 0 ? binary(g, CALC_Mul, x, power_of_two(g, frac, dw, x)) : x;
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, x);
    cdfg_set_string(g, call, DfgFuncCall_NAME, rounding_call(mode, dw));
    cdfg_set_int(g, call, DfgFuncCall_FUNC_RETTYPE, dw ? dsp_opt.dwordType : DECL_VALTYPE_INT);
    int32_t arg = cdx_create_node_like(g, DFG_PORT_INFO, x);
    dsp_set_child(g, arg, DfgPortInfo_SIGNAL, v);
    dsp_set_child(g, call, DfgFuncCall_ARGLIST, arg);
    // Set only once a rounding call is really built; the fallback to the cast above returns
    // without touching it.
    dsp_header_flags.rnd_func = 1;
    return call;
}

int32_t dsp_make_temp_declaration(CdfgGraph *g, int32_t scope, const char *prefix, DspVarRecord *r) {
    const char *base = cdfg_get_string(g, r->declNode, CfgDecl_NAME);
    std::string name = std::string("_bvntmp_") + prefix + (base ? base : "");
    // The name is the key: a second request with the same prefix and declaration name in this
    // scope gets the existing temporary, even if it comes from another record.
    if (int32_t d = dsp_find_function_decl(g, scope, name.c_str())) return d;
    int32_t c = cdx_copy_declaration(g, r->declNode, nullptr);
    // The type held in the record takes precedence over the one copied from the declaration, and
    // the pointer count is cleared because the temporary holds the value itself.
    if (r->structOrg) cdfg_set_node(g, c, CfgDecl_STRUCTORGNODE, r->structOrg);
    if (r->structNode) cdfg_set_node(g, c, CfgDecl_STRUCTNODE, r->structNode);
    if (r->typedefLink) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, r->typedefLink);
    cdfg_set_int(g, c, CfgDecl_VALTYPE, r->valtype);
    cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    cdfg_set_string(g, c, CfgDecl_NAME, name.c_str());
    dsp_add_function_decl(g, scope, c);
    return c;
}

// The format is read from dstDecl in both directions. For a copy back to double, dstDecl must
// therefore be the declaration whose record describes the fixed-point side, even though the target
// is a double.
int32_t dsp_copy_value(CdfgGraph *g, const CopyRequest *q, const char *index) {
    int32_t dst = side(g, q->dstExpr, q->dstDecl, true);
    int32_t src = side(g, q->srcExpr, q->srcDecl, false);
    add_index(g, dst, index, false);
    add_index(g, src, index, false);
    OperandFormat F;
    dsp_format_of_declaration(g, q->dstDecl, &F);
    return statement_frame(g, dst, convert_one(g, q->mode ? 1 : 0, F, src), nullptr);
}

// The loops follow the dimensions of srcDecl. Without dimensions there is no loop and the result
// is 0, so a single value has to go through dsp_copy_value.
int32_t dsp_copy_array(CdfgGraph *g, const CopyRequest *q) {
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, q->scope, cdfg_get_node(g, q->srcDecl, CfgDecl_DIMNODE), &inner, &index);
    if (!outer) return 0;
    int32_t body = dsp_copy_value(g, q, index);
    std::free(index);
    return dsp_loop_frame(g, inner, outer, body);
}

int32_t dsp_copy_value_between(CdfgGraph *g, const CopyRequest *q, const char *index) {
    int32_t dst = side(g, q->dstExpr, q->dstDecl, true);
    int32_t s = side(g, q->srcExpr, q->srcDecl, false);
    add_index(g, dst, index, true);
    add_index(g, s, index, true);
    OperandFormat D, S;
    dsp_format_of_declaration(g, q->dstDecl, &D);
    dsp_format_of_declaration(g, q->srcDecl, &S);
    int32_t edge = 0;
    // The statement starts as a plain assignment of s, and the cases below exchange the value
    // behind the edge only where the formats call for it. Two equal formats thus keep the plain
    // copy.
    int32_t statement = statement_frame(g, dst, s, &edge);
    auto replace = [&](int32_t v) { dsp_set_next(g, edge, v); };
    // These two modes leave early: they use just the fracBits of D, with no rounding, masking or
    // overflow step.
    if (q->mode == 0 || q->mode == 1) {
        if (D.fixed)
            replace(q->mode == 0 ? dsp_double_to_fixed_cast(g, s, D.fracBits, dsp_needs_dword(&D, nullptr))
                                 : dsp_fixed_to_double(g, s, D.fracBits));
        return statement;
    }
    int dw = dsp_needs_dword(&D, &S);
    if (D.fixed && S.fixed) {
        int32_t v = 0;
        bool rounded = false;
        if (S.fracBits < D.fracBits) {
            // Example: 1.5 with 4 fraction bits is 24; for 8 fraction bits it is shifted left by 4
            // to 384, which is again 1.5 * 256.
            v = dsp_make_lshift(g, s, D.fracBits - S.fracBits, dw);
        } else if (S.fracBits > D.fracBits) {
            // The mask must come before the shift, while the bits about to be dropped still exist.
            // With 8 source bits, 4 stored and 3 own bits in the destination, the mask gets 5 bits
            // and the shift then 4. The rounded flag keeps the mask further down from being
            // applied a second time.
            if (argumentCopyActive && D.roundMode != 0) {
                v = dsp_emit_mask(g, &S, s, S.fracBits - D.ownFracBits, dw);
                v = dsp_emit_lsft(g, &S, v, S.fracBits - D.fracBits, dw);
                rounded = true;
            } else {
                v = dsp_emit_lsft(g, &S, s, S.fracBits - D.fracBits, dw);
            }
        }
        if (v) replace(v);
        // Reached also when both fracBits are equal and no shift was built, hence the choice
        // between v and s. The sign is taken from the source, since the value being masked still
        // comes from there; D is a local copy.
        if (!rounded && D.ownFracBits < S.ownFracBits) {
            D.sign = S.sign;
            replace(dsp_emit_mask(g, &D, v ? v : s, D.fracBits - D.ownFracBits,
                                  dsp_opt.wordBits < D.intBits + D.fracBits));
        }
    } else if (D.fixed) {
        // A source without a fixed format is taken as a whole number: 3 becomes 48 for 4 fraction
        // bits.
        if (D.fracBits > 0) replace(dsp_make_lshift(g, s, D.fracBits, dw));
    } else if (S.fixed && S.fracBits > 0) {
        S.roundMode = 0;
        replace(dsp_emit_lsft(g, &S, s, S.fracBits, dw));
    }
    // Works on whatever now follows the edge, so it has to stay behind all the replacements above.
    if (D.overflowMark) replace(dsp_emit_overflow(g, cdfg_next(g, edge), &D, 0));
    return statement;
}

int32_t dsp_copy_array_between(CdfgGraph *g, const CopyRequest *q) {
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, q->scope, cdfg_get_node(g, q->srcDecl, CfgDecl_DIMNODE), &inner, &index);
    if (!outer) return 0;
    int32_t body = dsp_copy_value_between(g, q, index);
    std::free(index);
    return dsp_loop_frame(g, inner, outer, body);
}

namespace {

// The statement may itself be the head of a chain, as nested structs yield one, so the next one is
// linked behind the last node. A 0 from a skipped member is ignored.
void append_statement(CdfgGraph *g, int32_t &first, int32_t statement) {
    if (!statement) return;
    if (!first) first = statement;
    else dsp_set_next(g, cdx_chain_last(g, first), statement);
}

// The operand with the element index as the dimensions of its innermost member.
int32_t indexed(CdfgGraph *g, int32_t operand, const char *index) {
    // Unlike add_index, this replaces the dimension list of the last member instead of extending
    // it, and it changes the operand in place.
    if (!index) return operand;
    int32_t last = dsp_last_member(g, operand);
    int count = 0;
    int32_t dims = sim_parse_dim_text(g, index, &count);
    cdfg_set_node(g, last, DfgPort_DIMNODE, dims);
    cdfg_set_prev(g, dims, last);
    cdfg_set_int(g, last, DfgPort_DIMCNT, count);
    return operand;
}

// Declared ahead because copy_member and copy_members call each other for nested structs.
int32_t copy_members(CdfgGraph *g, int mode, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                     int32_t srcStruct);

// One member pair (the destination's M, the source's N; the same member in
// the one-format modes): a value, an array element by element, or a struct
// without pointers member by member. Mode 2 aligns fixed point to fixed point.
int32_t copy_member(CdfgGraph *g, int mode, int32_t scope, int32_t dst, int32_t src, int32_t M, int32_t N) {
    // The filter applies only on the way back to double. Inside a nested struct each member is
    // tested again by its own name, so a value there is written back only if the outer member
    // passes as well.
    if (mode == 1 && !cdx_member_named(copyMembersNamed, cdfg_get_string(g, M, CfgDecl_NAME))) return 0;
    // Struct members pass this test although they are no pointers themselves, since pointers may
    // lie inside them.
    if (copyPointersOnly && cdfg_get_int(g, M, CfgDecl_POINTERCNT) == 0 &&
        cdfg_get_int(g, M, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT)
        return 0;
    if (cdfg_get_int(g, M, CfgDecl_POINTERCNT) != 0) {
        // A pointer to data both representations share (not floating, not
        // a struct) is copied as it is; one to converted data is not.
        int vt = cdfg_get_int(g, M, CfgDecl_VALTYPE);
        // The installed copier is asked first, but only for pointers of at most two levels in at
        // most one dimension. Once it reports the member as handled, its result is final, even
        // when that is 0.
        if (dsp_pointed_copier && vt != DECL_VALTYPE_STRUCT && cdfg_get_int(g, M, CfgDecl_DIMCNT) <= 1 &&
            cdfg_get_int(g, M, CfgDecl_POINTERCNT) <= 2) {
            bool handled = false;
            int32_t s = dsp_pointed_copier(g, mode, dst, src, M, &handled);
            if (handled) return s;
        }
        if (vt == DECL_VALTYPE_STRUCT || sim_valtype_is_float(vt) || cdfg_get_node(g, M, CfgDecl_DIMNODE)) {
            const char *name = cdfg_get_string(g, M, CfgDecl_NAME);
            std::printf("dasvik : Warning : the data that member '%s' points to is not copied\n", name ? name : "");
            return 0;
        }
        CopyRequest q{mode, scope, M, M, mev_make_member_operand(g, dst, M, -1), 0, N,
                      mev_make_member_operand(g, src, N, -1), 0};
        return dsp_copy_value(g, &q, nullptr);
    }
    bool nested = cdfg_get_int(g, M, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    int32_t inner = 0;
    char *index = nullptr;
    // Loops and index come from M and serve both operands, so N must have the same shape. Without
    // dimensions the index stays null and both operands are used unsubscripted.
    int32_t outer = dsp_make_copy_loops(g, scope, cdfg_get_node(g, M, CfgDecl_DIMNODE), &inner, &index);
    int32_t d = indexed(g, mev_make_member_operand(g, dst, M, -1), index);
    int32_t s = indexed(g, mev_make_member_operand(g, src, N, -1), index);
    std::free(index);
    int32_t body;
    if (nested) {
        body = copy_members(g, mode, scope, d, s, cdfg_get_node(g, M, CfgDecl_STRUCTNODE),
                            cdfg_get_node(g, N, CfgDecl_STRUCTNODE));
    } else {
        CopyRequest q{mode, scope, M, M, d, 0, N, s, 0};
        body = mode == 2 ? dsp_copy_value_between(g, &q, nullptr) : dsp_copy_value(g, &q, nullptr);
    }
    // A struct whose members were all skipped gives no body; returning here avoids emitting empty
    // loops.
    if (!body) return 0;
    return dsp_loop_frame(g, inner, outer, body);
}

int32_t copy_members(CdfgGraph *g, int mode, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                     int32_t srcStruct) {
    int32_t first = 0;
    int32_t M = cdfg_get_node(g, dstStruct, CfgStruct_MEMBER), N = cdfg_get_node(g, srcStruct, CfgStruct_MEMBER);
    // Members are paired by position, never by name, and the walk ends with the shorter list. Both
    // structs must therefore list their members in the same order.
    for (; M && N; M = cdfg_next(g, M), N = cdfg_next(g, N))
        if (cdfg_kind(g, M) == CFG_DECLARE && cdfg_kind(g, N) == CFG_DECLARE)
            append_statement(g, first, copy_member(g, mode, scope, dst, src, M, N));
    return first;
}

} // namespace

int32_t dsp_copy_struct_between(CdfgGraph *g, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                                int32_t srcStruct) {
    return copy_members(g, 2, scope, dst, src, dstStruct, srcStruct);
}

// The index is put directly on dst and src, not on copies, so a caller needing the operands again
// must pass duplicates. dims has to fit both sides.
int32_t dsp_copy_struct_elements(CdfgGraph *g, int mode, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                                 int32_t srcStruct, int32_t dims) {
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, scope, dims, &inner, &index);
    indexed(g, dst, index);
    indexed(g, src, index);
    std::free(index);
    int32_t body = copy_members(g, mode, scope, dst, src, dstStruct, srcStruct);
    if (!body) return 0;
    return dsp_loop_frame(g, inner, outer, body);
}

int32_t dsp_copy_struct_decl(CdfgGraph *g, int mode, int32_t scope, int32_t dstDecl, int32_t srcDecl, int32_t formats) {
    // The same member list serves both sides, so in mode 2 source and destination have equal
    // formats and no scaling shift arises.
    int32_t members = cdfg_get_node(g, formats, CfgDecl_STRUCTNODE);
    return dsp_copy_struct_elements(g, mode, scope, mev_make_member_operand(g, 0, dstDecl, -1),
                                    mev_make_member_operand(g, 0, srcDecl, -1), members, members,
                                    cdfg_get_node(g, srcDecl, CfgDecl_DIMNODE));
}
