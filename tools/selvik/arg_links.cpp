// The last step of "Bind source data": a variable that the test bench passes
// by value to a target function shares the parameter's format, so the
// simulation treats argument and parameter as one quantity. The shared
// format is marked by a common link number (the last number of both
// records' lines in simvar.lst).
#include "cdfg_edit.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "sim_update.h"

namespace {

bool is_variable_operand(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// Walks the members of two declarations of one struct type side by side:
// a nested struct member is entered (one reached by pointer only when
// `through_pointers`), any other member pair goes to `leaf`.
template <typename Leaf>
void walk_member_pairs(CdfgGraph *g, int32_t a_decl, int32_t p_decl, bool through_pointers, Leaf leaf) {
    int32_t a = cdfg_get_node(g, cdfg_get_node(g, a_decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    int32_t p = cdfg_get_node(g, cdfg_get_node(g, p_decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    for (; a && p; a = cdfg_next(g, a), p = cdfg_next(g, p)) {
        if (cdfg_kind(g, a) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, a, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            if (through_pointers || cdfg_get_int(g, a, CfgDecl_POINTERCNT) == 0)
                walk_member_pairs(g, a, p, through_pointers, leaf);
            continue;
        }
        leaf(a, p);
    }
}

} // namespace

int mev_link_arg_format(CdfgGraph *g, int32_t arg_decl, int32_t param_decl) {
    SimDeclRecord *a = sim_record_of(g, arg_decl);
    SimDeclRecord *q = sim_record_of(g, param_decl);
    // A format the user gave by directive stays, and so does an earlier link.
    if (!a || !q || a == q || a->group_no || a->is_directive) return 0;
    sim_join_group(a, q);
    return 0;
}

int mev_join_struct_groups(CdfgGraph *g, int32_t copy_decl, int32_t pointer_decl) {
    walk_member_pairs(g, copy_decl, pointer_decl, false, [g](int32_t a, int32_t p) {
        SimDeclRecord *c = sim_record_of(g, a), *q = sim_record_of(g, p);
        if (c && q && c != q) sim_follow_group(c, q);
    });
    return 0;
}

int mev_link_struct_arg_formats(CdfgGraph *g, int32_t arg_decl, int32_t param_decl) {
    walk_member_pairs(g, arg_decl, param_decl, true, [g](int32_t a, int32_t p) { mev_link_arg_format(g, a, p); });
    return 0;
}

int mev_link_call_arg_formats(CdfgGraph *g, TargetCall *call) {
    if (!call->callee) return 0;
    int32_t arg = cdfg_get_node(g, call->call, DfgFuncCall_ARGLIST);
    int32_t param = cdfg_get_node(g, call->callee, CfgFunc_ARGLIST);
    for (; arg && param; arg = cdfg_next(g, arg), param = cdfg_next(g, param)) {
        if (cdfg_get_int(g, param, CfgDecl_POINTERCNT) + cdfg_get_int(g, param, CfgDecl_DIMCNT) > 0) continue;
        int32_t inner = mev_last_member(g, cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL)));
        if (!inner || !is_variable_operand(cdfg_kind(g, inner))) continue;
        int32_t decl = cdfg_get_node(g, inner, DfgPort_DECL);
        if (!decl) continue;
        if (cdfg_get_int(g, param, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) mev_link_struct_arg_formats(g, decl, param);
        else mev_link_arg_format(g, decl, param);
    }
    return 0;
}

int mev_copy_target_args(CdfgGraph *g) {
    for (TargetCall *t = mev_target_calls; t; t = t->next) mev_link_call_arg_formats(g, t);
    return 0;
}
