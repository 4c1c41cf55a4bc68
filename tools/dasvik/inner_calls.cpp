// Calls inside converted code: a call of another function of the design
// passes fixed-point values whose formats are aligned to the parameters' and
// the return value's; a call of a function outside the design (printf, any
// library) still expects doubles, so fixed-point values are handed over as
// doubles and what comes back is converted into the target's format.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "mev_builders.h"
#include "calls.h"
#include "rewrite.h"
#include "sim_directive.h"
#include "sim_passes.h"

namespace {

constexpr int32_t kGeneratedMark = 5;

// The call being converted.
int32_t call_function = 0;
int32_t call_statement = 0;
int32_t call_operation = 0;

bool is_var(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

int32_t var_of(CdfgGraph *g, int kind, int32_t decl, int32_t position) {
    int32_t v = cdx_create_node_like(g, kind, position);
    cdfg_set_string(g, v, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, v, DfgPort_DECL, decl);
    return v;
}

// A copy of an operand that reads (input) or is assigned (output).
int32_t operand_copy(CdfgGraph *g, int32_t operand, bool assigned) {
    int32_t c = cdx_copy_operand(g, operand);
    if (assigned) cdx_rekind_members(g, c, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    else cdx_rekind_members(g, c, DFG_OUTPUT_VAR, DFG_INPUT_VAR);
    return c;
}

// The statement `dst = value` next to the current statement: before it
// (after = 0, in the order made) or right behind it (after = 1).
void insert_statement(CdfgGraph *g, int32_t dst, int32_t value, int after) {
    if (!call_statement) return;
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, dst);
    dsp_set_next(g, dst, edge);
    dsp_set_next(g, edge, value);
    int32_t stmt = mev_make_datapath(g, dst, dst);
    int32_t op = cdfg_get_node(g, stmt, CfgDatapath_OPELIST);
    dsp_mark_generated(g, op);
    if (after) {
        int32_t rest = cdfg_next(g, call_statement);
        dsp_set_next(g, call_statement, stmt);
        dsp_set_next(g, stmt, rest);
    } else {
        int32_t prev = cdfg_prev(g, call_statement);
        cdx_attach_child(g, prev, stmt);
        dsp_set_next(g, stmt, call_statement);
    }
}

// A new marked operation `dst = value` at the end of the current
// operation's chain: the same statement, after the call.
int32_t append_operation(CdfgGraph *g, int32_t dst, int32_t value) {
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, dst);
    dsp_set_next(g, dst, edge);
    dsp_set_next(g, edge, value);
    int32_t op = cdx_wrap_operation(g, dst, dst);
    dsp_mark_generated(g, op);
    dsp_set_next(g, cdx_chain_last(g, call_operation), op);
    return edge;
}

// (int)(x * 2^F), masked where the format's own precision is smaller, and
// the overflow helper of a marked format. A shift form goes through the
// truncating conversion helper, which alone knows its scale.
int32_t double_to_fixed(CdfgGraph *g, int32_t x, OperandFormat F) {
    const int dw = dsp_opt.wordBits < F.intBits + F.fracBits ? 1 : 0;
    int32_t v;
    if (F.widthMode) {
        F.roundMode = 0;
        v = dsp_to_fixed_call(g, x, &F, dsp_needs_dword(&F, nullptr));
    } else {
        v = dsp_double_to_fixed_cast(g, x, F.fracBits, dw);
        if (F.fracBits - F.ownFracBits > 0) v = dsp_emit_mask(g, &F, v, F.fracBits - F.ownFracBits, dw);
    }
    if (F.overflowMark) v = dsp_emit_overflow(g, v, &F, 0);
    return v;
}

// A fixed value x in format A into format Q by shifts or the rounding helpers.
int32_t realign(CdfgGraph *g, int32_t x, OperandFormat A, OperandFormat Q) {
    const int dw = dsp_needs_dword(&Q, &A);
    if (A.fixed && Q.fixed) {
        if (A.fracBits < Q.fracBits) return dsp_make_lshift(g, x, Q.fracBits - A.fracBits, dw);
        if (A.fracBits > Q.fracBits) return dsp_emit_lsft(g, &A, x, A.fracBits - Q.fracBits, dw);
        if (Q.ownFracBits < A.ownFracBits) return dsp_emit_mask(g, &Q, x, A.fracBits - Q.ownFracBits, dw);
        return x;
    }
    if (Q.fixed && Q.fracBits > 0) return dsp_make_lshift(g, x, Q.fracBits, dw);
    if (A.fixed && A.fracBits > 0) return dsp_emit_lsft(g, &A, x, A.fracBits, dw);
    return x;
}

// The function was converted: its result or one of its parameters has a format.
bool has_converted_form(CdfgGraph *g, int32_t definition) {
    if (dsp_record_of(g, definition)) return true;
    for (int32_t p = cdfg_get_node(g, definition, CfgFunc_ARGLIST); p; p = cdfg_next(g, p))
        if (dsp_decl_record(g, p)) return true;
    return false;
}

bool is_pointer_or_array(CdfgGraph *g, int32_t decl) {
    return cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0 || cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0;
}

// ---- Calls of functions of the design -------------------------------------------------------

// A scalar passed by address to a pointer parameter: the callee reads and
// writes it in the parameter's format, so the variable is converted into
// that format before the call and back into its own after it.
void realign_around_call(CdfgGraph *g, int32_t G, OperandFormat A, OperandFormat Q) {
    if (A.fracBits == Q.fracBits && A.ownFracBits == Q.ownFracBits) return;
    int32_t before_dst = operand_copy(g, G, true), before_src = operand_copy(g, G, false);
    int32_t after_dst = operand_copy(g, G, true), after_src = operand_copy(g, G, false);
    for (int32_t c : {before_dst, before_src, after_dst, after_src})
        cdfg_set_int(g, dsp_last_member(g, c), DfgPort_ADDRFLG, 0);
    A.pointerDepth = Q.pointerDepth = 0;
    insert_statement(g, before_dst, realign(g, before_src, A, Q), 0);
    insert_statement(g, after_dst, realign(g, after_src, Q, A), 1);
}

void insert_chain(CdfgGraph *g, int32_t chain, int after);

// Every element over the dimensions of `shape`, one way: `dst[i] = src[i]`
// from format `from` to format `to` (declarations whose records hold the
// formats).
int32_t copy_elements(CdfgGraph *g, int32_t shape, int32_t dst, int32_t to, int32_t src, int32_t from) {
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, call_function, cdfg_get_node(g, shape, CfgDecl_DIMNODE), &inner, &index);
    if (!outer) return 0;
    CopyRequest q{2, call_function, shape, to, var_of(g, DFG_OUTPUT_VAR, dst, dst), 0, from,
                  var_of(g, DFG_INPUT_VAR, src, src), 0};
    argumentCopyActive = 1;
    int32_t body = dsp_copy_value_between(g, &q, index);
    argumentCopyActive = 0;
    std::free(index);
    return dsp_loop_frame(g, inner, outer, body);
}

// Every element of the array H in place, from format `from` to format `to`.
int32_t realign_elements(CdfgGraph *g, int32_t H, int32_t to, int32_t from) {
    return copy_elements(g, H, H, to, H, from);
}

// "_bvntmp_" + prefix + the name of the pointer `decl`, an array over the
// elements reachable from where the pointer points when its pointer relation
// gives it one array target; 0 when it gives no such target.
// Whether every dimension of the array declaration states its size (an
// array parameter written "x[]" does not).
bool known_extent(CdfgGraph *g, int32_t decl) {
    for (int32_t dim = cdfg_get_node(g, decl, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
        if (cdfg_kind(g, dim) == DFG_DIMENSION && cdfg_get_int(g, dim, DfgDim_CNT) <= 0) return false;
    return true;
}

int32_t pointed_array_temp(CdfgGraph *g, int32_t decl, const char *prefix, DspVarRecord *R) {
    PtrSource *source = sim_ptr_source_find(decl, 0, 0, nullptr);
    if (!source || source->target_count < 1) return 0;
    // With several targets (a module called on different arrays) the copy
    // is still exact when the pointer reaches as many elements in each.
    int count = 0;
    for (int k = 0; k < source->target_count; ++k) {
        const PtrTarget *t = source->targets[k];
        int reach = t->elem_count - (t->elem_index > 0 ? t->elem_index : 0);
        if (reach <= 0 || (k > 0 && reach != count)) return 0;
        count = reach;
    }
    int32_t T = dsp_make_temp_declaration(g, call_function, prefix, R);
    // a copy of an unsized array parameter takes the size of what it reaches
    if (!cdfg_get_node(g, T, CfgDecl_DIMNODE) || !known_extent(g, T)) {
        int32_t dim = mev_make_index_dim(g, count);
        cdfg_set_int(g, dim, DfgDim_CNT, count);
        cdfg_set_node(g, T, CfgDecl_DIMNODE, dim);
        cdfg_set_prev(g, dim, T);
        cdfg_set_int(g, T, CfgDecl_DIMCNT, 1);
        cdfg_set_node(g, T, CfgDecl_INIT, 0);
    }
    return T;
}

// An array passed to a pointer or array parameter of another format: the
// callee reads and writes its elements in the parameter's format, so they
// are converted into it before the call and back after it.
void realign_array_around_call(CdfgGraph *g, int32_t H, int32_t P) {
    insert_chain(g, realign_elements(g, H, P, H), 0);
    insert_chain(g, realign_elements(g, H, H, P), 1);
}

// The callee gets T, an array in the parameter's format, for the elements H
// reaches: filled before the call and, unless the callee only reads them (or
// they are const), copied back after it.
void elements_through_temp(CdfgGraph *g, int32_t E, int32_t T, int32_t H, int32_t P) {
    cdfg_set_int(g, T, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, T, CfgDecl_INIT, 0);
    cdfg_set_int(g, T, CfgDecl_VALTYPE, dsp_word_type(dsp_decl_record(g, P)));
    insert_chain(g, copy_elements(g, T, T, P, H, H), 0);
    if (cdfg_get_int(g, P, CfgDecl_QUALITI) != CDFG_QUAL_CONST && cdfg_get_int(g, H, CfgDecl_QUALITI) != CDFG_QUAL_CONST)
        insert_chain(g, copy_elements(g, T, H, H, T, P), 1);
    cdfg_set_string(g, E, DfgPort_NAME, cdfg_get_string(g, T, CfgDecl_NAME));
    cdfg_set_node(g, E, DfgPort_DECL, T);
}

// A pointer passed to a pointer parameter of another format whose pointer
// relation gives it array targets that it reaches as many elements of: the
// callee gets "_bvntmp_FNC_" + name over those elements. False when the
// relation gives no such targets.
bool pointed_elements_around_call(CdfgGraph *g, int32_t E, int32_t H, int32_t P) {
    DspVarRecord *R = dsp_decl_record(g, H);
    DspVarRecord *RP = dsp_decl_record(g, P);
    int32_t T = R && RP ? pointed_array_temp(g, H, "FNC_", R) : 0;
    if (!T) return false;
    elements_through_temp(g, E, T, H, P);
    return true;
}

// A const array of known size handed to a parameter of another format cannot
// be realigned in place: the callee gets a copy in the parameter's format.
bool const_array_around_call(CdfgGraph *g, int32_t E, int32_t H, int32_t P) {
    DspVarRecord *R = dsp_decl_record(g, H);
    if (!R || !dsp_decl_record(g, P)) return false;
    int32_t T = dsp_make_temp_declaration(g, call_function, "FNC_", R);
    if (!T || !known_extent(g, T)) return false;
    elements_through_temp(g, E, T, H, P);
    return true;
}

int32_t convert_user_arg(CdfgGraph *g, int32_t E, int32_t G, int32_t H, int32_t P) {
    OperandFormat A{}, Q{};
    dsp_format_of_operand(g, E, &A);
    Q.node = P;
    dsp_format_of_declaration(g, P, &Q);
    if (!A.fixed && !Q.fixed) return 0;
    // An address passes unchanged: the overflow helper bounds values, not pointers.
    if (A.fracBits == Q.fracBits && A.ownFracBits == Q.ownFracBits)
        return Q.overflowMark && !is_pointer_or_array(g, P) ? dsp_emit_overflow(g, E, &Q, 0) : 0;
    if (is_pointer_or_array(g, P)) {
        if (A.fixed && Q.fixed && cdfg_get_int(g, H, CfgDecl_DIMCNT) > 0 && cdfg_get_int(g, H, CfgDecl_POINTERCNT) <= 0 &&
            !cdfg_get_node(g, G, DfgPort_DIMNODE) && known_extent(g, H)) {
            if (cdfg_get_int(g, H, CfgDecl_QUALITI) != CDFG_QUAL_CONST) {
                realign_array_around_call(g, H, P);
                return 0;
            }
            if (const_array_around_call(g, E, H, P)) return 0;
        }
        if (cdfg_get_int(g, H, CfgDecl_DIMCNT) > 0 || cdfg_get_int(g, H, CfgDecl_POINTERCNT) > 0) {
            // an array parameter without a size is a pointer to the caller's elements
            bool unsized = cdfg_get_int(g, H, CfgDecl_DIMCNT) == 1 && !known_extent(g, H);
            if (A.fixed && Q.fixed && (cdfg_get_int(g, H, CfgDecl_POINTERCNT) == 1 || unsized) &&
                cdfg_get_int(g, G, CfgDecl_POINTERCNT) == 0 && !cdfg_get_node(g, G, DfgPort_DIMNODE) &&
                pointed_elements_around_call(g, E, H, P))
                return 0;
            // Only the representation's precision differs: the callee reads
            // the same values, so the elements may pass as they are.
            if (A.fracBits == Q.fracBits && dsp_needs_dword(&A, nullptr) == dsp_needs_dword(&Q, nullptr)) return 0;
            std::printf("dasvik error : the elements of '%s' reach a parameter of another format in '%s' and "
                        "how many there are is not known: the DSP output cannot compute what was simulated; "
                        "choose another output style\n",
                        cdfg_get_string(g, H, CfgDecl_NAME), cdfg_get_string(g, call_function, CfgFunc_NAME));
            dsp_opt.errorFlag = 1;
            return 0;
        }
        realign_around_call(g, G, A, Q);
        return 0;
    }
    if (Q.widthMode || A.widthMode) return dsp_convert_value_to(g, &Q, E, &A);
    int32_t X = realign(g, E, A, Q);
    if (Q.overflowMark) X = dsp_emit_overflow(g, X, &Q, 0);
    return X == E ? 0 : X;
}

void convert_user_const_arg(CdfgGraph *g, int32_t K, int32_t P, int32_t N) {
    OperandFormat C{}, Q{};
    dsp_format_of_constant(g, K, &C);
    dsp_format_of_declaration(g, P, &Q);
    if (Q.widthMode || C.widthMode) {
        int32_t X = dsp_convert_to_float_target(g, &Q, K, &C);
        if (X != K) dsp_set_child(g, N, DfgPortInfo_SIGNAL, X);
        return;
    }
    if (C.fixed && Q.fixed) {
        if (C.record && C.record->noConstFormat) {
            dsp_scale_constant(g, K, Q.fracBits, Q.fracBits, Q.roundMode);
        } else if (C.roundMode == 0) {
            dsp_scale_constant(g, K, Q.fracBits, Q.ownFracBits, Q.roundMode);
        } else {
            dsp_scale_constant(g, K, C.ownFracBits, C.ownFracBits, C.roundMode);
            int p = C.ownFracBits;
            if (Q.ownFracBits > p) {
                dsp_scale_int_up(g, K, Q.ownFracBits - p);
                p = Q.ownFracBits;
            } else if (Q.ownFracBits < p) {
                dsp_scale_int_down(g, K, p - Q.ownFracBits, Q.roundMode);
                p = Q.ownFracBits;
            }
            if (Q.fracBits > p) dsp_scale_int_up(g, K, Q.fracBits - p);
        }
    } else if (C.fixed) {
        dsp_scale_constant(g, K, 0, 0, 0);
    } else if (Q.fixed) {
        dsp_scale_int_up(g, K, Q.fracBits);
    }
    if (Q.overflowMark) {
        int32_t X = dsp_emit_overflow(g, K, &Q, 0);
        if (X != K) dsp_set_child(g, N, DfgPortInfo_SIGNAL, X);
    }
}

// A chain of generated statements before the current statement or right behind it.
void insert_chain(CdfgGraph *g, int32_t chain, int after) {
    if (!chain || !call_statement) return;
    if (after) {
        int32_t rest = cdfg_next(g, call_statement);
        dsp_set_next(g, call_statement, chain);
        dsp_set_next(g, cdx_chain_last(g, chain), rest);
    } else {
        cdx_attach_child(g, cdfg_prev(g, call_statement), chain);
        dsp_set_next(g, cdx_chain_last(g, chain), call_statement);
    }
}

// The argument operand as a plain struct value: a copy without its address
// flag, named after `decl` when one is given.
int32_t struct_operand(CdfgGraph *g, int32_t E, int32_t decl, bool assigned) {
    int32_t c = operand_copy(g, E, assigned);
    int32_t last = dsp_last_member(g, c);
    cdfg_set_int(g, last, DfgPort_ADDRFLG, 0);
    if (decl) {
        cdfg_set_string(g, last, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
        cdfg_set_node(g, last, DfgPort_DECL, decl);
        cdfg_set_int(g, last, DfgPort_POINTERCNT, 0);
    }
    return c;
}

// A struct whose member formats differ from the parameter's: the callee
// gets "_bvntmp_FNC_" + name, filled member by member in the parameter's
// formats before the call and, for a pointer or array parameter, copied
// back after it.
void convert_user_struct_arg(CdfgGraph *g, int32_t E, int32_t H, int32_t P) {
    if (dsp_last_member(g, E) != E || !dsp_struct_has_float(g, H)) return;
    if (cdfg_get_int(g, P, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return;
    const bool by_address = is_pointer_or_array(g, P);
    if (dsp_struct_formats_differ(g, H, P, by_address ? 1 : 0) <= 0) return;
    int32_t T = dsp_struct_temp(g, call_function, "FNC_", H, P, false);
    const char *name = cdfg_get_string(g, T, CfgDecl_NAME);
    int32_t Hs = cdfg_get_node(g, H, CfgDecl_STRUCTNODE), Ps = cdfg_get_node(g, P, CfgDecl_STRUCTNODE);
    int32_t dims = cdfg_get_node(g, E, DfgPort_DIMNODE) ? 0 : cdfg_get_node(g, H, CfgDecl_DIMNODE);
    argumentCopyActive = 1;
    insert_chain(g,
                 dsp_copy_struct_elements(g, 2, call_function, struct_operand(g, E, T, true),
                                          struct_operand(g, E, 0, false), Ps, Hs, dims),
                 0);
    if (by_address && cdfg_get_int(g, P, CfgDecl_QUALITI) != CDFG_QUAL_CONST)
        insert_chain(g,
                     dsp_copy_struct_elements(g, 2, call_function, struct_operand(g, E, 0, true),
                                              struct_operand(g, E, T, false), Hs, Ps, dims),
                     1);
    argumentCopyActive = 0;
    cdfg_set_string(g, E, DfgPort_NAME, name);
    cdfg_set_node(g, E, DfgPort_DECL, T);
    cdfg_set_int(g, E, DfgPort_POINTERCNT, 0);
    if (by_address && !cdfg_get_node(g, T, CfgDecl_DIMNODE)) cdfg_set_int(g, E, DfgPort_ADDRFLG, 1);
}

// A struct result whose member formats differ from the target's: the call
// assigns "_bvntmp_RET_" + name, whose members then go to the target, each
// aligned to the target's format.
void convert_user_struct_result(CdfgGraph *g, int32_t callee, int32_t T) {
    int32_t L = dsp_last_member(g, T);
    int32_t D = cdfg_get_node(g, L, DfgPort_DECL);
    const DspVarRecord *RF = dsp_record_of(g, callee);
    if (!D || !RF || !RF->owner || T != L || !dsp_struct_has_float(g, D)) return;
    // The target's own type counts: `*w = f(...)` through a struct pointer
    // assigns a struct, `w = f(...)` would assign a pointer.
    ExprType type;
    cdx_var_type(g, T, &type);
    if (type.pointer_depth > 0) return;
    int32_t RD = RF->owner;
    if (dsp_struct_formats_differ(g, D, RD, 0) <= 0) return;
    int32_t Q = dsp_struct_temp(g, call_function, "RET_", D, D, true);
    int32_t chain = dsp_copy_struct_elements(g, 2, call_function, struct_operand(g, T, 0, true),
                                             struct_operand(g, T, Q, false), cdfg_get_node(g, D, CfgDecl_STRUCTNODE),
                                             cdfg_get_node(g, RD, CfgDecl_STRUCTNODE), 0);
    if (!chain) return;
    insert_chain(g, chain, 1);
    cdfg_set_string(g, T, DfgPort_NAME, cdfg_get_string(g, Q, CfgDecl_NAME));
    cdfg_set_node(g, T, DfgPort_DECL, Q);
    cdfg_set_int(g, T, DfgPort_POINTERCNT, 0);
}

void convert_user_args(CdfgGraph *g, int32_t call, int32_t callee) {
    int32_t N = cdfg_get_node(g, call, DfgFuncCall_ARGLIST);
    int32_t P = cdfg_get_node(g, callee, CfgFunc_ARGLIST);
    for (; N && P; N = cdfg_next(g, N), P = cdfg_next(g, P)) {
        int32_t E = cdx_chain_last(g, cdfg_get_node(g, N, DfgPortInfo_SIGNAL));
        int32_t G = dsp_last_member(g, E);
        if (is_var(g, G)) {
            int32_t H = cdfg_get_node(g, G, DfgPort_DECL);
            if (!H) continue;
            if (cdfg_get_int(g, H, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
                convert_user_struct_arg(g, E, H, P);
                continue;
            }
            if (int32_t X = convert_user_arg(g, E, G, H, P)) dsp_set_child(g, N, DfgPortInfo_SIGNAL, X);
        } else if (cdfg_kind(g, G) == DFG_INPUT_CONST) {
            convert_user_const_arg(g, G, P, N);
        }
    }
}

// The returned value aligned to the target's format.
void convert_user_value_result(CdfgGraph *g, int32_t call, int32_t callee, int32_t T) {
    int32_t D = cdfg_get_node(g, dsp_last_member(g, T), DfgPort_DECL);
    if (!dsp_decl_record(g, D) || !dsp_record_of(g, callee)) return;
    OperandFormat Tf{}, R{};
    dsp_format_of_operand(g, T, &Tf);
    dsp_format_of_return(g, callee, &R);
    if (!Tf.fixed || Tf.pointerDepth > 0) return;
    const int W = dsp_opt.wordBits;
    // Where the call stands, taken before a helper made around it re-links it.
    const int32_t before = cdfg_prev(g, call);
    if (Tf.widthMode || R.widthMode) {
        int32_t X = dsp_convert_assigned_value(g, call, &Tf, &R);
        if (X != call) dsp_replace_after(g, before, call, X);
        return;
    }
    if (Tf.fracBits == R.fracBits && Tf.ownFracBits >= R.ownFracBits) {
        if (Tf.overflowMark) dsp_replace_after(g, before, call, dsp_emit_overflow(g, call, &Tf, 0));
        return;
    }
    int32_t holder;
    if (!dsp_needs_dword(&Tf, nullptr) && dsp_needs_dword(&R, nullptr) && Tf.fracBits < R.fracBits) {
        // A double-word result is brought down before it meets the narrower target.
        holder = before;
        R.sign = Tf.sign;
        dsp_replace_after(g, before, call, dsp_emit_lsft(g, &R, call, R.fracBits - Tf.fracBits, 1));
    } else {
        int32_t value = operand_copy(g, T, false);
        holder = append_operation(g, operand_copy(g, T, true), value);
        const int dw = dsp_needs_dword(&Tf, &R);
        if (R.fracBits < Tf.fracBits) {
            dsp_set_next(g, holder, dsp_make_lshift(g, value, Tf.fracBits - R.fracBits, dw));
        } else if (Tf.fracBits < R.fracBits) {
            R.sign = Tf.sign;
            dsp_set_next(g, holder, dsp_emit_lsft(g, &R, value, R.fracBits - Tf.fracBits, dw));
        }
    }
    if (Tf.ownFracBits < R.ownFracBits)
        dsp_set_next(g, holder, dsp_emit_mask(g, &Tf, cdfg_next(g, holder), Tf.fracBits - Tf.ownFracBits,
                                              W < Tf.intBits + Tf.fracBits ? 1 : 0));
    if (Tf.overflowMark) dsp_set_next(g, holder, dsp_emit_overflow(g, cdfg_next(g, holder), &Tf, 0));
}

// ---- Calls of library functions -----------------------------------------------------------

// A whole array passed to a library function: the library reads and writes
// doubles, so "_bvntmp_LIB_" + name, a double array of its shape, is filled
// element by element before the call, passed instead, and copied back after it.
int32_t lib_array_copy(CdfgGraph *g, int32_t E, int32_t G, DspVarRecord *R) {
    int32_t T = dsp_make_temp_declaration(g, call_function, "LIB_", R);
    cdfg_set_node(g, T, CfgDecl_INIT, 0);
    // The copy into double takes its format from the destination: the
    // array's record, hung on the temporary while the copy is built.
    void *before = cdfg_user(g, T);
    cdfg_set_user(g, T, R);
    CopyRequest in{1, call_function, G, T, 0, 0, G, 0, 0};
    int32_t fill = dsp_copy_array(g, &in);
    cdfg_set_user(g, T, before);
    CopyRequest back{0, call_function, G, G, 0, 0, T, 0, 0};
    int32_t store = dsp_copy_array(g, &back);
    insert_chain(g, fill, 0);
    insert_chain(g, store, 1);
    cdfg_set_string(g, E, DfgPort_NAME, cdfg_get_string(g, T, CfgDecl_NAME));
    cdfg_set_node(g, E, DfgPort_DECL, T);
    return 0;
}

// One copy loop over `count` elements: dst[i] = src[i] in the mode's direction.
int32_t element_copies(CdfgGraph *g, int mode, int32_t T, int32_t dst, int32_t src, int32_t formats) {
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, call_function, cdfg_get_node(g, T, CfgDecl_DIMNODE), &inner, &index);
    if (!outer) return 0;
    CopyRequest q{mode, call_function, T, formats, var_of(g, DFG_OUTPUT_VAR, dst, dst), 0, src,
                  var_of(g, DFG_INPUT_VAR, src, src), 0};
    int32_t body = dsp_copy_value(g, &q, index);
    std::free(index);
    return dsp_loop_frame(g, inner, outer, body);
}

// A pointer passed to a library function whose pointer relation gives it one
// array target: the library gets "_bvntmp_LIB_" + name, a double array over
// the elements reachable from where the pointer points, filled before the
// call and copied back after it. False when the relation gives no such target.
bool lib_pointed_array_copy(CdfgGraph *g, int32_t E, int32_t G, DspVarRecord *R) {
    int32_t T = pointed_array_temp(g, G, "LIB_", R);
    if (!T) return false;
    void *before = cdfg_user(g, T);
    cdfg_set_user(g, T, R);
    int32_t fill = element_copies(g, 1, T, T, G, T);
    cdfg_set_user(g, T, before);
    int32_t store = element_copies(g, 0, T, G, T, G);
    insert_chain(g, fill, 0);
    insert_chain(g, store, 1);
    cdfg_set_string(g, E, DfgPort_NAME, cdfg_get_string(g, T, CfgDecl_NAME));
    cdfg_set_node(g, E, DfgPort_DECL, T);
    return true;
}

int32_t convert_lib_arg(CdfgGraph *g, int32_t call, int32_t C, int32_t E, int32_t G) {
    DspVarRecord *R = dsp_decl_record(g, G);
    if (!R) return 0;
    OperandFormat F{};
    dsp_format_of_operand(g, C, &F);
    if (!F.fixed || F.widthMode == 3) return 0;
    if (F.pointerDepth <= 0) return F.widthMode ? dsp_to_double_unless_float(g, C, &F) : dsp_fixed_to_double(g, C, F.fracBits);
    const char *callee = cdfg_get_string(g, call, DfgFuncCall_NAME);
    int n = cdfg_get_int(g, G, CfgDecl_POINTERCNT);
    bool pointer_var = n != 0 && cdfg_get_int(g, E, DfgPort_POINTERCNT) == 0;
    bool array_var = cdfg_get_int(g, G, CfgDecl_DIMCNT) > 0 && !cdfg_get_int(g, E, DfgPort_DIMCNT);
    if (array_var) return lib_array_copy(g, E, G, R);
    if (pointer_var && n == 1 && lib_pointed_array_copy(g, E, G, R)) return 0;
    if (pointer_var)
        std::printf("dasvik : Warning : only the value '%s' points to reaches '%s'\n",
                    cdfg_get_string(g, G, CfgDecl_NAME), callee ? callee : "");
    int32_t T = dsp_make_temp_declaration(g, call_function, "LIB_", R);
    // V: the value behind the argument, read and then assigned back.
    auto value_copy = [&](bool assigned) {
        int32_t V = operand_copy(g, C, assigned);
        int32_t last = dsp_last_member(g, V);
        cdfg_set_int(g, last, DfgPort_ADDRFLG, 0);
        cdfg_set_int(g, last, DfgPort_DIMCNT, cdfg_get_int(g, E, DfgPort_DIMCNT));
        if (pointer_var) cdfg_set_int(g, last, DfgPort_POINTERCNT, n);
        return V;
    };
    OperandFormat Fv = F;
    Fv.pointerDepth = 0;
    int32_t read = value_copy(false);
    insert_statement(g, var_of(g, DFG_OUTPUT_VAR, T, C),
                     Fv.widthMode ? dsp_to_double_unless_float(g, read, &Fv) : dsp_fixed_to_double(g, read, Fv.fracBits),
                     0);
    insert_statement(g, value_copy(true), double_to_fixed(g, var_of(g, DFG_INPUT_VAR, T, C), Fv), 1);
    if (pointer_var) cdfg_set_int(g, E, DfgPort_ADDRFLG, 1);
    cdfg_set_string(g, E, DfgPort_NAME, cdfg_get_string(g, T, CfgDecl_NAME));
    cdfg_set_node(g, E, DfgPort_DECL, T);
    if (C != E) {
        cdfg_set_node(g, E, DfgPort_STRPARENT, 0);
        return E;
    }
    return 0;
}

// The operand is the variable or one element of its array: no row of an
// array of arrays, no element reached through a pointer (the temporary has
// the declaration's shape and takes the operand's index).
bool whole_element(CdfgGraph *g, int32_t operand, int32_t decl) {
    if (!cdfg_get_node(g, operand, DfgPort_DIMNODE)) return true;
    return cdfg_get_node(g, decl, CfgDecl_DIMNODE) &&
           cdfg_get_int(g, operand, DfgPort_DIMCNT) == cdfg_get_int(g, decl, CfgDecl_DIMCNT);
}

// "_bvntmp_" + prefix + name of the struct's own floating type and the
// variable's shape.
int32_t lib_struct_temp(CdfgGraph *g, const char *prefix, DspVarRecord *R) {
    int32_t T = dsp_make_temp_declaration(g, call_function, prefix, R);
    cdfg_set_node(g, T, CfgDecl_INIT, 0);
    cdfg_set_int(g, T, CfgDecl_QUALITI, 0);
    return T;
}

// A struct with converted members passed to a library function: the
// library reads (and, given an address, writes) doubles, so
// "_bvntmp_LIB_" + name, of the struct's own floating type, is filled member
// by member before the call, passed instead and, for an address, copied
// back after it (truncating, as every library result). A whole array of
// structs is copied element by element.
void convert_lib_struct_arg(CdfgGraph *g, int32_t C, int32_t G) {
    // A member struct reached through an access chain keeps its integer form.
    if (dsp_last_member(g, C) != C || !dsp_struct_has_float(g, G)) return;
    DspVarRecord *R = dsp_record_of(g, G);
    if (!R || R->widthMode == 3) return;
    const bool pointer_var = cdfg_get_int(g, G, CfgDecl_POINTERCNT) > 0 && cdfg_get_int(g, C, DfgPort_POINTERCNT) == 0;
    const bool whole_array = cdfg_get_int(g, G, CfgDecl_DIMCNT) > 0 && !cdfg_get_node(g, C, DfgPort_DIMNODE);
    const bool by_address = pointer_var || whole_array || cdfg_get_int(g, C, DfgPort_ADDRFLG) != 0;
    if (!whole_element(g, C, G)) return;
    // The temporary has the variable's shape, so an element passed keeps its index.
    int32_t T = lib_struct_temp(g, "LIB_", R);
    // The member records of the variable give the formats on both sides.
    int32_t members = cdfg_get_node(g, G, CfgDecl_STRUCTNODE);
    int32_t dims = whole_array ? cdfg_get_node(g, G, CfgDecl_DIMNODE) : 0;
    int32_t fill = dsp_copy_struct_elements(g, 1, call_function, struct_operand(g, C, T, true),
                                            struct_operand(g, C, 0, false), members, members, dims);
    if (!fill) return;
    insert_chain(g, fill, 0);
    if (by_address)
        insert_chain(g,
                     dsp_copy_struct_elements(g, 0, call_function, struct_operand(g, C, 0, true),
                                              struct_operand(g, C, T, false), members, members, dims),
                     1);
    cdfg_set_string(g, C, DfgPort_NAME, cdfg_get_string(g, T, CfgDecl_NAME));
    cdfg_set_node(g, C, DfgPort_DECL, T);
    cdfg_set_int(g, C, DfgPort_POINTERCNT, 0);
    if (pointer_var && !whole_array) cdfg_set_int(g, C, DfgPort_ADDRFLG, 1);
}

void convert_lib_args(CdfgGraph *g, int32_t call) {
    for (int32_t N = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); N; N = cdfg_next(g, N)) {
        int32_t C = cdx_chain_last(g, cdfg_get_node(g, N, DfgPortInfo_SIGNAL));
        int32_t E = dsp_last_member(g, C);
        if (!is_var(g, E)) continue;
        int32_t G = cdfg_get_node(g, E, DfgPort_DECL);
        if (!G) continue;
        if (cdfg_get_int(g, G, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            convert_lib_struct_arg(g, C, G);
            continue;
        }
        if (int32_t X = convert_lib_arg(g, call, C, E, G)) dsp_set_child(g, N, DfgPortInfo_SIGNAL, X);
    }
}

// `s = lib(z)` with a struct of converted members: the call assigns
// "_bvntmp_RET_" + name, of the struct's floating type, whose members then
// go into the target, truncated into their formats.
void convert_lib_struct_result(CdfgGraph *g, int32_t T) {
    if (dsp_last_member(g, T) != T) return;
    int32_t D = cdfg_get_node(g, T, DfgPort_DECL);
    DspVarRecord *RD = D ? dsp_record_of(g, D) : nullptr;
    if (!RD || RD->widthMode == 3 || !dsp_struct_has_float(g, D) || cdfg_get_int(g, D, CfgDecl_POINTERCNT) > 0) return;
    if (!whole_element(g, T, D)) return;
    int32_t Q = lib_struct_temp(g, "RET_", RD);
    int32_t members = cdfg_get_node(g, D, CfgDecl_STRUCTNODE);
    int32_t store = dsp_copy_struct_elements(g, 0, call_function, struct_operand(g, T, 0, true),
                                             struct_operand(g, T, Q, false), members, members, 0);
    if (!store) return;
    insert_chain(g, store, 1);
    cdfg_set_string(g, T, DfgPort_NAME, cdfg_get_string(g, Q, CfgDecl_NAME));
    cdfg_set_node(g, T, DfgPort_DECL, Q);
    cdfg_set_int(g, T, DfgPort_POINTERCNT, 0);
}

// `y = lib(z)`: the call assigns a double temporary, and a second operation
// of the statement converts it into y's format.
void convert_lib_value_result(CdfgGraph *g, int32_t T) {
    int32_t D = cdfg_get_node(g, dsp_last_member(g, T), DfgPort_DECL);
    DspVarRecord *RD = dsp_decl_record(g, D);
    if (!RD) return;
    OperandFormat F{};
    dsp_format_of_operand(g, T, &F);
    if (!F.fixed || F.widthMode == 3 || F.pointerDepth > 0) return;
    int32_t Q = dsp_make_temp_declaration(g, call_function, "RET_", RD);
    // The call returns one value, also for an element of an array target.
    cdfg_set_int(g, Q, CfgDecl_DIMCNT, 0);
    cdfg_set_node(g, Q, CfgDecl_DIMNODE, 0);
    int32_t edge = cdfg_next(g, T);
    int32_t q = var_of(g, DFG_OUTPUT_VAR, Q, T);
    dsp_set_child(g, call_operation, DfgOpeman_OPE, q);
    dsp_set_next(g, q, edge);
    cdfg_set_next(g, T, 0);
    append_operation(g, T, double_to_fixed(g, var_of(g, DFG_INPUT_VAR, Q, T), F));
}

} // namespace

// ---- Shared edits --------------------------------------------------------------------------

void dsp_replace_after(CdfgGraph *g, int32_t prev, int32_t old_node, int32_t node) {
    if (!prev || node == old_node) return;
    if (cdfg_next(g, prev) == old_node) {
        dsp_set_next(g, prev, node);
        return;
    }
    for (int32_t i = 0, n = cdfg_attr_count(g, prev); i < n; ++i) {
        int32_t id = cdfg_attr_id_at(g, prev, i);
        if (cdfg_attr_kind_at(g, prev, i) == ATTR_NODE && cdfg_get_node(g, prev, id) == old_node) {
            dsp_set_child(g, prev, id, node);
            return;
        }
    }
}

void dsp_replace_in_chain(CdfgGraph *g, int32_t old_node, int32_t node) {
    dsp_replace_after(g, cdfg_prev(g, old_node), old_node, node);
}

void dsp_mark_generated(CdfgGraph *g, int32_t operation) { cdfg_set_int(g, operation, kGeneratedMark, 1); }

void dsp_set_call_state(int32_t function, int32_t statement, int32_t operation) {
    call_function = function;
    call_statement = statement;
    call_operation = operation;
}

int dsp_convert_user_call(CdfgGraph *g, int32_t call, int32_t callee, int32_t target) {
    // A helper kept floating point reads and returns floating-point values as
    // a library function does: its arguments and result cross through the
    // same conversions. When another caller had it converted, only its
    // fixed-point form exists, and the call is aligned to that.
    if (cdx_has_unmodule_float(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE)) && !has_converted_form(g, callee))
        return dsp_convert_lib_call(g, call, target);
    bool struct_result = target && cdfg_get_int(g, cdfg_get_node(g, dsp_last_member(g, target), DfgPort_DECL),
                                                CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    // The result's copies go in behind the call first, so that the argument
    // copy-backs, linked right behind the call, come before them.
    if (struct_result) convert_user_struct_result(g, callee, target);
    convert_user_args(g, call, callee);
    if (target && !struct_result) convert_user_value_result(g, call, callee, target);
    return 0;
}

int dsp_convert_lib_call(CdfgGraph *g, int32_t call, int32_t target) {
    bool struct_result = target && cdfg_get_int(g, cdfg_get_node(g, dsp_last_member(g, target), DfgPort_DECL),
                                                CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    // The result's copies go in behind the call first, so that the argument
    // copy-backs, linked right behind the call, come before them.
    if (struct_result) convert_lib_struct_result(g, target);
    convert_lib_args(g, call);
    if (target && !struct_result) convert_lib_value_result(g, target);
    return 0;
}
