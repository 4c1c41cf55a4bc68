// What crosses a recorded module call: each argument turned into its
// parameter's fixed-point format (rounded doubles, shifted integers, scaled
// literals), the copies of variables passed by address filled before the
// call and written back after it by the parameter's direction, and the
// returned value carried back to double through a "RET_" temporary.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "mev_builders.h"
#include "sim_bind.h"
#include "sim_model_index.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace {

constexpr int32_t kGeneratedMark = 5;

CallSite *site = nullptr;

struct ArgEntry {
    int32_t argument;
    int32_t expression;
    int32_t parameter;
};

bool is_var_ref(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

// Links the chain in front of the statement, in its place in the enclosing
// chain or body.
void link_before(CdfgGraph *g, int32_t statement, int32_t chain) {
    int32_t before = cdfg_prev(g, statement);
    if (before && cdfg_next(g, before) == statement) dsp_set_next(g, before, chain);
    else cdx_attach_child(g, before, chain);
    dsp_set_next(g, cdx_chain_last(g, chain), statement);
}

void link_after(CdfgGraph *g, int32_t statement, int32_t chain) {
    int32_t behind = cdfg_next(g, statement);
    dsp_set_next(g, statement, chain);
    dsp_set_next(g, cdx_chain_last(g, chain), behind);
}

void insert_site_value_copy(CdfgGraph *g, const CopyRequest *q, int after) {
    int32_t chain = cdfg_get_node(g, q->loopDecl, CfgDecl_DIMNODE) ? dsp_copy_array(g, q) : dsp_copy_value(g, q, nullptr);
    if (!chain || !site->statement) return;
    if (after) link_after(g, site->statement, chain);
    else link_before(g, site->statement, chain);
}

// A value stored in one of the two shift forms: plain shifts cannot reach
// it from a double, the conversion helpers can.
bool shift_form(const OperandFormat &f) { return f.widthMode == 1 || f.widthMode == 2; }

// The argument's signal becomes the new expression.
void replace_signal(CdfgGraph *g, int32_t argument, int32_t x) { dsp_set_child(g, argument, DfgPortInfo_SIGNAL, x); }

// Only the last port of a member access stands for the operand.
void collapse_to_last(CdfgGraph *g, int32_t A, int32_t L) {
    if (A == L) return;
    int32_t before = cdfg_prev(g, A);
    if (before && cdfg_next(g, before) == A) dsp_set_next(g, before, L);
    else if (before && cdfg_get_node(g, before, DfgPortInfo_SIGNAL) == A) dsp_set_child(g, before, DfgPortInfo_SIGNAL, L);
    cdfg_set_node(g, L, DfgPort_STRPARENT, 0);
}

void convert_var_arg(CdfgGraph *g, const ArgEntry &e, int32_t A) {
    int32_t P = e.parameter;
    int32_t L = sim_operand_last_member(g, A);
    int32_t C = cdfg_get_node(g, L, DfgPort_DECL);
    // Structs cross the call member by member with the struct copies.
    if (!C || cdfg_get_int(g, C, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return;
    DspVarRecord *RA = dsp_decl_record(g, C), *RP = dsp_record_of(g, P);
    if (RA && RP) {
        dsp_var_record_merge(RP, RA);
        dsp_var_record_merge(RA, RP);
    }
    OperandFormat FA{}, FP{};
    dsp_format_of_operand(g, A, &FA);
    dsp_format_of_declaration(g, P, &FP);
    if (cdfg_get_int(g, P, CfgDecl_POINTERCNT) + cdfg_get_int(g, P, CfgDecl_DIMCNT) > 0) {
        if (RA && RA->copyDecl && cdfg_get_int(g, RA->copyDecl, CfgDecl_POINTERCNT) <= 0) {
            int32_t V = cdx_copy_subtree(g, A);
            int32_t VL = sim_operand_last_member(g, V);
            cdfg_set_int(g, VL, DfgPort_ADDRFLG, 0);
            cdfg_set_int(g, VL, DfgPort_DIMCNT, 0);
            cdfg_set_node(g, VL, DfgPort_DIMNODE, 0);
            // The copy stands for the copied variable itself.
            cdfg_set_node(g, VL, DfgPort_DECL, RA->copyDecl);
            int d = dsp_port_direction(g, cdfg_get_node(g, P, CfgDecl_DIRECTIVE));
            if (d == 0 || d == 1) {
                CopyRequest in{0, site->caller, C, C, 0, 0, C, V, V};
                copyWithRoundCall = 1;
                insert_site_value_copy(g, &in, 0);
                copyWithRoundCall = 0;
            }
            // Data behind a pointer to const, or behind a parameter the
            // module never names, is never written back: the module cannot
            // change it, and the copy would only quantise the caller's values.
            if ((d == 0 || d == 2) && cdfg_get_int(g, P, CfgDecl_QUALITI) != CDFG_QUAL_CONST &&
                cdx_declaration_named(g, P, 0)) {
                CopyRequest back{1, site->caller, C, C, V, V, C, 0, 0};
                insert_site_value_copy(g, &back, 1);
            }
            cdfg_set_string(g, L, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
            collapse_to_last(g, A, L);
        } else if (RA && !RA->copyDecl && RA->isGlobal) {
            cdfg_set_string(g, L, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
        }
        return;
    }
    if (!FP.fixed) return;
    int dw = dsp_needs_dword(&FP, nullptr);
    // The whole argument expression is converted, not only its last node.
    int32_t value = cdfg_get_node(g, e.argument, DfgPortInfo_SIGNAL);
    if (shift_form(FP)) {
        replace_signal(g, e.argument, dsp_to_fixed_call(g, value, &FP, dw));
        return;
    }
    if (FP.widthMode != 0) return;
    int32_t X = FA.fixed ? dsp_emit_double_to_int(g, value, FP.roundMode, FP.fracBits, dw)
                         : dsp_make_lshift(g, value, FP.fracBits, dw);
    X = dsp_emit_overflow(g, X, &FP, dw);
    replace_signal(g, e.argument, X);
}

void convert_const_arg(CdfgGraph *g, const ArgEntry &e, int32_t K) {
    OperandFormat FK{}, FP{};
    dsp_format_of_constant(g, K, &FK);
    dsp_format_of_declaration(g, e.parameter, &FP);
    if (FP.fixed && shift_form(FP)) {
        int32_t value = cdfg_get_node(g, e.argument, DfgPortInfo_SIGNAL);
        replace_signal(g, e.argument, dsp_to_fixed_call(g, value, &FP, dsp_needs_dword(&FP, nullptr)));
        return;
    }
    if (FP.widthMode != 0) return;
    if (FK.fixed && FP.fixed) dsp_scale_constant(g, K, FP.fracBits, FP.ownFracBits, FP.roundMode);
    else if (FK.fixed) dsp_scale_constant(g, K, 0, 0, 0);
    else if (FP.fixed) dsp_scale_int_up(g, K, FP.fracBits);
    if (FP.overflowMark) {
        int32_t value = cdfg_get_node(g, e.argument, DfgPortInfo_SIGNAL);
        int32_t X = dsp_emit_overflow(g, value, &FP, 0);
        if (X != value) replace_signal(g, e.argument, X);
    }
}

// The first node of the next chain that leads to the node: the target of
// an assignment whose value is the call.
int32_t chain_start(CdfgGraph *g, int32_t node) {
    for (int32_t p; (p = cdfg_prev(g, node)) != 0 && cdfg_next(g, p) == node;) node = p;
    return node;
}

// The returned integer read back as the double it stands for.
int32_t result_to_double(CdfgGraph *g, int32_t value, const OperandFormat &FR) {
    // A shift form is read back by the conversion helper; a result that
    // stays floating passes as it is.
    return FR.widthMode ? dsp_to_double_unless_float(g, value, &FR) : dsp_fixed_to_double(g, value, FR.fracBits);
}

// A call whose value an expression of the calling code uses (`0.5 * f(x)`):
// the conversion back to double takes the call's place in the expression.
void convert_result_in_place(CdfgGraph *g, int32_t call, const OperandFormat &FR) {
    int32_t holder = cdfg_prev(g, call);
    if (!holder) return;
    int32_t slot = -1;
    if (cdfg_next(g, holder) != call) {
        int32_t kind = cdfg_kind(g, holder);
        if (kind == DFG_OPERATION) {
            for (int32_t part : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                if (cdfg_get_node(g, holder, part) == call) slot = part;
        } else if (kind == DFG_PORT_INFO && cdfg_get_node(g, holder, DfgPortInfo_SIGNAL) == call) {
            slot = DfgPortInfo_SIGNAL;
        }
        // A call that is the statement itself: its value is not used.
        if (slot < 0) return;
    }
    int32_t X = result_to_double(g, call, FR);
    if (X == call) return;
    if (slot < 0) dsp_set_next(g, holder, X);
    else dsp_set_child(g, holder, slot, X);
}

void convert_result(CdfgGraph *g, int32_t call) {
    int32_t F = site->callee;
    DspVarRecord *R = dsp_record_of(g, F);
    if (!R) return;
    // Struct results cross member by member with the struct copies.
    if (cdfg_get_int(g, F, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) return;
    OperandFormat FR{};
    dsp_format_of_return(g, F, &FR);
    if (FR.fixed != 1 || FR.pointerDepth > 0) return;
    int32_t T = chain_start(g, call);
    if (!is_var_ref(g, T)) {
        convert_result_in_place(g, call, FR);
        return;
    }
    int32_t saved = R->declNode;
    R->declNode = cdfg_get_node(g, sim_operand_last_member(g, T), DfgPort_DECL);
    int32_t Q = R->declNode ? dsp_make_call_temp(g, site->caller, "RET_", R) : 0;
    R->declNode = saved;
    if (!Q) return;
    cdfg_set_int(g, Q, CfgDecl_VALTYPE, cdfg_get_int(g, F, CfgFunc_RETTYPE));
    // The temporary takes one returned value, also for an element target.
    cdfg_set_int(g, Q, CfgDecl_DIMCNT, 0);
    cdfg_set_node(g, Q, CfgDecl_DIMNODE, 0);
    const char *qname = cdfg_get_string(g, Q, CfgDecl_NAME);
    int32_t op = site->operation;
    int32_t qout = cdx_create_node_like(g, DFG_OUTPUT_VAR, call);
    cdfg_set_string(g, qout, DfgPort_NAME, qname);
    cdfg_set_node(g, qout, DfgPort_DECL, Q);
    int32_t h1 = cdx_create_node_like(g, DFG_EDGE_BLOCKING, call);
    cdfg_set_prev(g, qout, op);
    dsp_set_next(g, qout, h1);
    dsp_set_next(g, h1, call);
    cdfg_set_node(g, op, DfgOpeman_OPE, h1);
    int32_t h2 = cdx_create_node_like(g, DFG_EDGE_BLOCKING, call);
    dsp_set_next(g, T, h2);
    int32_t qin = cdx_create_node_like(g, DFG_INPUT_VAR, call);
    cdfg_set_string(g, qin, DfgPort_NAME, qname);
    cdfg_set_node(g, qin, DfgPort_DECL, Q);
    int32_t manage = cdx_create_node_like(g, DFG_MANAGE_OPERATION, call);
    cdfg_set_int(g, manage, kGeneratedMark, 1);
    cdfg_set_node(g, manage, DfgOpeman_OPE, h2);
    cdfg_set_prev(g, T, manage);
    dsp_set_next(g, cdx_chain_last(g, op), manage);
    dsp_set_next(g, h2, result_to_double(g, qin, FR));
}

void convert_call_site(CdfgGraph *g, int32_t call) {
    std::vector<ArgEntry> entries;
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        entries.push_back({a, cdfg_get_node(g, a, DfgPortInfo_SIGNAL), 0});
    int32_t p = cdfg_get_node(g, site->callee, CfgFunc_ARGLIST);
    for (ArgEntry &e : entries) {
        while (p && cdfg_kind(g, p) != CFG_DECLARE) p = cdfg_next(g, p);
        if (!p) break;
        e.parameter = p;
        p = cdfg_next(g, p);
    }
    for (const ArgEntry &e : entries) {
        if (!e.expression || !e.parameter) continue;
        int32_t last = cdx_chain_last(g, e.expression);
        if (is_var_ref(g, last)) convert_var_arg(g, e, last);
        else if (cdfg_kind(g, last) == DFG_INPUT_CONST) convert_const_arg(g, e, last);
    }
    dsp_add_to_decl_group(g, sim_ptr_pending_chain(g));
    dsp_add_to_decl_group(g, mev_orig_copies_chain(g));
    convert_result(g, call);
}

// A struct variable of the calling code (no record: the caller is not
// converted) passed whole, by value, by address or as an array, to a struct
// parameter whose members have converted formats: the argument becomes an
// integer copy of the variable, filled before the call and, unless the
// parameter only reads it, written back after it.
void convert_struct_arg(CdfgGraph *g, int32_t A, int32_t P) {
    if (cdfg_get_node(g, A, DfgPort_STRSON)) return;
    int32_t B = cdfg_get_node(g, A, DfgPort_DECL);
    if (!B || cdfg_get_int(g, B, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT || dsp_record_of(g, B)) return;
    if (cdfg_get_int(g, P, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT || cdfg_get_int(g, B, CfgDecl_POINTERCNT) > 0) return;
    if (!dsp_struct_node_has_float(g, cdfg_get_node(g, P, CfgDecl_STRUCTNODE))) return;
    const char *base = cdfg_get_string(g, B, CfgDecl_NAME);
    char *unique = dsp_unique_name("_bvntmp_", base ? base : "");
    int32_t C = cdx_copy_declaration(g, B, unique);
    tk_free(unique);
    cdfg_set_node(g, C, CfgDecl_STRUCTORGNODE, cdfg_get_node(g, P, CfgDecl_STRUCTORGNODE));
    cdfg_set_node(g, C, CfgDecl_STRUCTNODE, cdfg_get_node(g, P, CfgDecl_STRUCTNODE));
    cdfg_set_node(g, C, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, P, CfgDecl_TYPEDEFLINK));
    cdfg_set_int(g, C, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, C, CfgDecl_INIT, 0);
    dsp_add_to_decl_group(g, C);
    bool by_value = cdfg_get_int(g, P, CfgDecl_POINTERCNT) <= 0 && !cdfg_get_node(g, P, CfgDecl_DIMNODE);
    bool read_only = cdfg_get_int(g, P, CfgDecl_QUALITI) == CDFG_QUAL_CONST;
    int d = dsp_port_direction(g, cdfg_get_node(g, P, CfgDecl_DIRECTIVE));
    dsp_check_struct_pointers(g, B);
    dsp_pointed_copies_begin(B, cdfg_get_node(g, P, CfgDecl_STRUCTNODE), site->caller,
                             by_value ? 1 : d);
    bool back = d != 1 && !by_value && !read_only;
    int32_t in = 0, out = 0;
    if (!dsp_struct_walk_copies(g, B, C, P, site->caller, by_value ? 1 : d, back, &in, &out)) {
        // An output struct is not filled, but its pointer members are set
        // to the copies of the data they reach.
        copyPointersOnly = d == 2 && !by_value;
        copyWithRoundCall = 1;
        in = dsp_copy_struct_decl(g, 0, site->caller, C, B, P);
        copyWithRoundCall = 0;
        copyPointersOnly = 0;
        if (back) {
            // A member the module never names comes back as it went, not
            // through the format its profile gave it.
            CdxMemberUse named;
            cdx_members_named(g, site->callee, P, 0, &named);
            copyMembersNamed = &named;
            out = dsp_copy_struct_decl(g, 1, site->caller, B, C, P);
            copyMembersNamed = nullptr;
        }
    }
    if (in) link_before(g, site->statement, in);
    if (out) link_after(g, site->statement, out);
    dsp_pointed_copies_end();
    cdfg_set_string(g, A, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
    cdfg_set_node(g, A, DfgPort_DECL, C);
}

} // namespace

int dsp_port_direction(CdfgGraph *g, int32_t first) {
    int direction = 0;
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != INFO_DIRECTIVE || cdfg_get_int(g, d, DfgDirective_TYPE) != 55) continue;
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        char *copy = tk_strdup(text);
        if (!copy) dsp_out_of_memory();
        tk_to_lower(copy);
        char *words[3] = {};
        int n = tk_split(3, words, copy, " \t:.\n");
        if (n > 0) {
            if (!std::strcmp(words[0], "input")) direction = 1;
            else if (!std::strcmp(words[0], "output")) direction = 2;
            else if (!std::strcmp(words[0], "inout")) direction = 0;
        }
        tk_free(copy);
    }
    return direction;
}

int dsp_convert_call_args(CdfgGraph *g) {
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        site = s;
        dsp_set_current_site(s);
        convert_call_site(g, s->call);
    }
    site = nullptr;
    dsp_set_current_site(nullptr);
    return 0;
}

int dsp_convert_struct_args(CdfgGraph *g) {
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        if (!s->statement) continue;
        site = s;
        dsp_set_current_site(s);
        dsp_pointed_copies_new_call();
        int32_t p = cdfg_get_node(g, s->callee, CfgFunc_ARGLIST);
        for (int32_t a = cdfg_get_node(g, s->call, DfgFuncCall_ARGLIST); a && p; a = cdfg_next(g, a)) {
            while (p && cdfg_kind(g, p) != CFG_DECLARE) p = cdfg_next(g, p);
            if (!p) break;
            int32_t last = cdx_chain_last(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
            int32_t before = 0, after = 0;
            if (last && is_var_ref(g, last) &&
                (dsp_pointer_var_copies(g, last, p, s->caller, &before, &after) ||
                 dsp_struct_pointer_var_copies(g, last, p, s->caller, &before, &after))) {
                if (before) link_before(g, s->statement, before);
                if (after) link_after(g, s->statement, after);
            } else if (last && is_var_ref(g, last)) {
                convert_struct_arg(g, last, p);
            }
            p = cdfg_next(g, p);
        }
        dsp_add_to_decl_group(g, dsp_struct_copies_end_call(g));
    }
    site = nullptr;
    dsp_set_current_site(nullptr);
    return 0;
}

namespace {

std::vector<std::pair<DspVarRecord *, int>> word_types;
std::vector<int32_t> retyped_params;

bool retyped(int32_t decl) {
    for (int32_t d : retyped_params)
        if (d == decl) return true;
    return false;
}

void follow_definition(CdfgGraph *g, int32_t proto) {
    const char *name = cdfg_get_string(g, proto, CfgFunc_NAME);
    if (!name) return;
    const char *pf = cdfg_file_name(g, proto);
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        const char *callee = cdfg_get_string(g, s->callee, CfgFunc_NAME);
        if (!callee || std::strcmp(callee, name) != 0) continue;
        // A static prototype of another .c file declares another function.
        const char *ff = cdfg_file_name(g, s->callee), *dot = pf ? std::strrchr(pf, '.') : nullptr;
        if (cdfg_get_int(g, proto, CfgFunc_CLASS) == CDFG_CLASS_STATIC && pf && ff && std::strcmp(pf, ff) != 0 &&
            dot && std::strcmp(dot, ".h") != 0)
            return;
        int32_t pa = cdfg_get_node(g, proto, CfgFunc_ARGLIST), da = cdfg_get_node(g, s->callee, CfgFunc_ARGLIST);
        for (; pa && da; pa = cdfg_next(g, pa), da = cdfg_next(g, da))
            if (retyped(da)) cdfg_set_int(g, pa, CfgDecl_VALTYPE, cdfg_get_int(g, da, CfgDecl_VALTYPE));
        return;
    }
}

} // namespace

void dsp_word_types_snapshot() {
    word_types.clear();
    for (DspVarRecord *r = dsp_records; r; r = r->next)
        if (r->isFloat) word_types.emplace_back(r, dsp_word_type(r));
}

// A format widened past the word width after the declarations were typed
// would otherwise sit in a type too narrow for it.
void dsp_word_types_reapply(CdfgGraph *g) {
    retyped_params.clear();
    for (const auto &[r, type] : word_types)
        if (dsp_word_type(r) != type && r->declNode && cdfg_kind(g, r->declNode) == CFG_DECLARE) {
            dsp_retype_record(g, r);
            retyped_params.push_back(r->declNode);
        }
    word_types.clear();
    // The prototypes of the module functions follow their retyped parameters.
    if (!retyped_params.empty()) sim_protowalk_decls(g, follow_definition);
    retyped_params.clear();
}

int32_t dsp_make_call_temp(CdfgGraph *g, int32_t scope, const char *prefix, DspVarRecord *R) {
    const char *base = cdfg_get_string(g, R->declNode, CfgDecl_NAME);
    std::string name = std::string("_bvntmp_") + prefix + (base ? base : "");
    if (int32_t d = dsp_find_function_decl(g, scope, name.c_str())) return d;
    int32_t c = cdx_copy_declaration(g, R->declNode, nullptr);
    if (int32_t link = cdfg_get_node(g, R->declNode, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, link);
    if (R->valtype == DECL_VALTYPE_STRUCT || !R->isFloat) cdfg_set_int(g, c, CfgDecl_VALTYPE, R->valtype);
    cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    cdfg_set_string(g, c, CfgDecl_NAME, name.c_str());
    dsp_add_function_decl(g, scope, c);
    return c;
}

int32_t dsp_struct_temp(CdfgGraph *g, int32_t scope, const char *prefix, int32_t decl, int32_t type, bool scalar) {
    const char *base = cdfg_get_string(g, decl, CfgDecl_NAME);
    std::string name = std::string("_bvntmp_") + prefix + (base ? base : "");
    if (int32_t d = dsp_find_function_decl(g, scope, name.c_str())) return d;
    int32_t c = cdx_copy_declaration(g, decl, name.c_str());
    cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    cdfg_set_int(g, c, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, c, CfgDecl_INIT, 0);
    for (int attr : {CfgDecl_STRUCTORGNODE, CfgDecl_STRUCTNODE, CfgDecl_TYPEDEFLINK})
        cdfg_set_node(g, c, attr, cdfg_get_node(g, type, attr));
    if (scalar) {
        cdfg_set_node(g, c, CfgDecl_DIMNODE, 0);
        cdfg_set_int(g, c, CfgDecl_DIMCNT, 0);
    }
    dsp_add_function_decl(g, scope, c);
    return c;
}
