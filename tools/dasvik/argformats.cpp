// Pointer and array parameters of the functions that recorded calls reach:
// their records pinned, widened to what the callers pass, and handed on to
// local pointers assigned from them; and the counting loops of array copies.
#include <cstdlib>
#include <cstring>
#include <string>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_bind.h"
#include "sim_model_index.h"
#include "sim_walk_util.h"
#include "toolkit.h"

namespace {

// Adjusts the number formats of pointer and array parameters, and builds the nested loops used for
// array copies. The format passes start from the recorded call sites: one pins the parameters'
// records, one merges each parameter's record with its argument's when the result fits the bit
// limit, and one copies a parameter's widths to local pointers assigned from it. Formats sit in
// records attached to declarations, so a change reaches whatever uses the same record. Structs are
// handled member by member. The remaining functions link loops, bodies and counter declarations
// into the graph.
bool is_var_ref(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

bool pointer_or_array(CdfgGraph *g, int32_t decl) {
    return cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0 || cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0;
}

int32_t struct_members(CdfgGraph *g, int32_t decl) {
    return cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
}

// A declaration without a record is passed over silently.
void pin(CdfgGraph *g, int32_t decl) {
    if (DspVarRecord *r = dsp_record_of(g, decl)) r->pinned = 1;
}

// Goes down through nested structs, because only the non-struct members are pinned.
void pin_members(CdfgGraph *g, int32_t first) {
    for (int32_t m = first; m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) pin_members(g, struct_members(g, m));
        else pin(g, m);
    }
}

// ---- Propagation of a parameter's format to local pointers -------------------------------

int expr_pointer_depth(CdfgGraph *g, int32_t n) {
    ExprType t{};
    cdx_expr_type(g, n, &t);
    return t.pointer_depth;
}

// Looks for the parameter used as a pointer anywhere in an expression, going into the operands of
// operations. The depth test separates the two uses: p + 1 still refers to p with a pointer depth
// and counts, while *p has come down to a value and does not.
bool chain_uses_pointer(CdfgGraph *g, int32_t first, int32_t param) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                if (chain_uses_pointer(g, cdfg_get_node(g, n, attr), param)) return true;
        } else if (is_var_ref(g, n) && cdfg_get_node(g, n, DfgPort_DECL) == param && expr_pointer_depth(g, n) != 0) {
            return true;
        }
    }
    return false;
}

// Copies the three width fields only; the rest of the target's record, its pinned mark included,
// stays as it is.
void take_widths(DspVarRecord *to, const DspVarRecord *from) {
    to->intBits = from->intBits;
    to->fracBits = from->fracBits;
    to->ownFracBits = from->ownFracBits;
}

// Walks both member lists in step and pairs them by position, not by name, stopping at the shorter
// one. A pair of which only one is a struct is left alone, but both lists still advance, so later
// pairs stay aligned.
void pair_struct_formats(CdfgGraph *g, int32_t target_members, int32_t param_members) {
    for (int32_t t = target_members, p = param_members; t && p; t = cdfg_next(g, t), p = cdfg_next(g, p)) {
        if (cdfg_kind(g, t) != CFG_DECLARE || cdfg_kind(g, p) != CFG_DECLARE) continue;
        bool ts = cdfg_get_int(g, t, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
        bool ps = cdfg_get_int(g, p, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
        if (ts && ps) {
            pair_struct_formats(g, struct_members(g, t), struct_members(g, p));
        } else if (!ts && !ps) {
            DspVarRecord *rt = dsp_record_of(g, t), *rp = dsp_record_of(g, p);
            if (rt && rp) take_widths(rt, rp);
        }
    }
}

// Handles one assignment: the node before the assignment edge is the target, the chain after it
// the source. With q a local pointer and p the parameter, q = p + 1 gives q the widths of p; *q =
// *p changes nothing, because the target has no pointer depth left.
void propagate_operation(CdfgGraph *g, int32_t top, int32_t param) {
    for (int32_t edge = top; edge; edge = cdfg_next(g, edge)) {
        int32_t k = cdfg_kind(g, edge);
        if (k != DFG_EDGE_BLOCKING && k != DFG_EDGE_NONBLOCKING) continue;
        int32_t target = cdfg_prev(g, edge);
        if (!is_var_ref(g, target) || expr_pointer_depth(g, target) == 0) return;
        int32_t tdecl = cdfg_get_node(g, target, DfgPort_DECL);
        DspVarRecord *rt = dsp_record_of(g, tdecl);
        if (!rt || !chain_uses_pointer(g, cdfg_next(g, edge), param)) return;
        if (cdfg_get_int(g, param, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            pair_struct_formats(g, struct_members(g, tdecl), struct_members(g, param));
        else if (DspVarRecord *rp = dsp_record_of(g, param))
            take_widths(rt, rp);
        // One assignment edge is enough; the rest of the chain belongs to its right-hand side.
        return;
    }
}

void propagate_statements(CdfgGraph *g, int32_t first, int32_t param) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_DATAPATH:
            for (int32_t m = cdfg_get_node(g, s, CfgDatapath_OPELIST); m; m = cdfg_next(g, m))
                if (cdfg_kind(g, m) == DFG_MANAGE_OPERATION) {
                    int32_t ope = cdfg_get_node(g, m, DfgOpeman_OPE);
                    propagate_operation(g, cdx_top_operation(g, ope), param);
                }
            break;
        case CFG_STATE_IF:
        case CFG_STATE_CASE:
        case CFG_LOOP_BEGIN:
            // The empty callback ignores the operation lists that belong to the statement itself;
            // only the nested bodies are searched for assignments.
            sim_statement_parts(g, s, false, [](int32_t) {}, [&](int32_t body) { propagate_statements(g, body, param); });
            break;
        default: break;
        }
    }
}

// ---- Unification of argument and parameter formats --------------------------------------------

void unify_scalar(CdfgGraph *g, int32_t param, int32_t decl) {
    DspVarRecord *rp = dsp_record_of(g, param), *rd = dsp_decl_record(g, decl);
    if (!rp || !rd) return;
    // The merged format needs the larger integer part and the larger fraction part, which can
    // exceed either width. With 8+4 and 6+10 bits the result is 8+10 = 18, though neither side has
    // more than 16; under a limit of 16 both records stay unmerged.
    int ib = rp->intBits > rd->intBits ? rp->intBits : rd->intBits;
    int fb = rp->fracBits > rd->fracBits ? rp->fracBits : rd->fracBits;
    if (ib + fb > dsp_opt.maxBits) return;
    dsp_var_record_merge(rp, rd);
}

void unify_struct(CdfgGraph *g, int32_t param, int32_t decl) {
    for (int32_t m = struct_members(g, param), n = struct_members(g, decl); m && n;
         m = cdfg_next(g, m), n = cdfg_next(g, n)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_kind(g, n) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) != 0) unify_struct(g, m, n);
            continue;
        }
        DspVarRecord *rm = dsp_record_of(g, m), *rn = dsp_record_of(g, n);
        // A fraction width with no integer bits and no own fraction bits is dropped before the
        // maximum is taken. With 0+12 against 10+4, the sum is then 10+4 = 14 and not 10+12 = 22,
        // which might fail the limit.
        if (rm && rm->intBits == 0 && rm->ownFracBits == 0 && rm->fracBits != 0) rm->fracBits = 0;
        if (!rm || !rn) continue;
        int ib = rm->intBits > rn->intBits ? rm->intBits : rn->intBits;
        int fb = rm->fracBits > rn->fracBits ? rm->fracBits : rn->fracBits;
        if (ib + fb <= dsp_opt.maxBits) dsp_var_record_merge(rm, rn);
    }
}

// Pairs arguments with parameters by position and stops at the shorter list. Only arguments that
// end in a variable reference take part, since another expression has no declaration whose record
// could be merged.
void unify_call_args(CdfgGraph *g, int32_t callee, int32_t call) {
    int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST), p = cdfg_get_node(g, callee, CfgFunc_ARGLIST);
    for (; a && p; a = cdfg_next(g, a), p = cdfg_next(g, p)) {
        if (!pointer_or_array(g, p)) continue;
        int32_t last = cdx_chain_last(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
        if (!is_var_ref(g, last)) continue;
        // For a member access such as s.a, the declaration of the last member counts, not that of
        // s.
        int32_t d = cdfg_get_node(g, sim_operand_last_member(g, last), DfgPort_DECL);
        if (!d) continue;
        if (cdfg_get_int(g, p, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) unify_struct(g, p, d);
        else unify_scalar(g, p, d);
    }
}

// Declared ahead because the walk is mutually recursive: statements lead to operation lists, these
// to calls, and a call leads to the statements of its callee.
void argwalk_stmts(CdfgGraph *g, int32_t first);

// Calls standing directly in the operation's next chain.
void argwalk_calls(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        // cdfg_jump gives the called function's node; a call without one has no parameters to
        // compare and no body to enter.
        if (cdfg_kind(g, n) != DFG_FUNC_CALL || !cdfg_jump(g, n)) continue;
        int32_t callee = cdfg_jump(g, n);
        unify_call_args(g, callee, n);
        argwalk_stmts(g, cdfg_get_node(g, callee, CfgFunc_STARTCFG));
    }
}

void argwalk_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t m = first; m; m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == DFG_MANAGE_OPERATION)
            argwalk_calls(g, cdx_top_operation(g, cdfg_get_node(g, m, DfgOpeman_OPE)));
}

void argwalk_stmts(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_DATAPATH: argwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        // A return expression is an operation list too, so calls made in it are unified like those
        // in datapath statements.
        case CFG_RETURN: argwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
        case CFG_LOOP_BEGIN:
            // Both callbacks are used here, unlike in propagate_statements, because a condition or
            // a loop part can contain calls as well.
            sim_statement_parts(
                g, s, true, [&](int32_t list) { argwalk_oplist(g, list); },
                [&](int32_t body) { argwalk_stmts(g, body); });
            break;
        default: break;
        }
    }
}

int32_t new_node(CdfgGraph *g, int32_t kind) { return cdx_create_node_like(g, kind, 0); }

// begin, the chain, end.
int32_t wrapped_body(CdfgGraph *g, int32_t chain) {
    int32_t begin = new_node(g, CFG_STATE_BEGIN), end = new_node(g, CFG_STATE_END);
    if (chain) {
        dsp_set_next(g, begin, chain);
        // The end node goes behind the last node reachable from chain, so the chain must hold only
        // what belongs in the body.
        dsp_set_next(g, cdx_chain_last(g, chain), end);
    } else {
        dsp_set_next(g, begin, end);
    }
    return begin;
}

// Appends a body part behind the loop's existing parts, or makes it the first part when there are
// none. Without a chain the body is just begin and end.
void add_loop_stat(CdfgGraph *g, int32_t loop, int32_t chain) {
    int32_t stat = new_node(g, CFG_LOOP_STAT);
    dsp_set_child(g, stat, CfgLoopStat_CFG, wrapped_body(g, chain));
    int32_t parts = cdfg_get_node(g, loop, CfgLoopBegin_CFG);
    if (parts) dsp_set_next(g, cdx_chain_last(g, parts), stat);
    else dsp_set_child(g, loop, CfgLoopBegin_CFG, stat);
}

} // namespace

int dsp_mark_pointer_params(CdfgGraph *g) {
    // A function called from several sites is visited once for each; setting the mark again
    // changes nothing.
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        if (!s->callee) continue;
        for (int32_t p = cdfg_get_node(g, s->callee, CfgFunc_ARGLIST); p; p = cdfg_next(g, p)) {
            if (cdfg_kind(g, p) != CFG_DECLARE || !pointer_or_array(g, p)) continue;
            if (cdfg_get_int(g, p, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) dsp_pin_struct_members(g, p);
            else pin(g, p);
        }
    }
    return 0;
}

int dsp_pin_struct_members(CdfgGraph *g, int32_t decl) {
    pin_members(g, struct_members(g, decl));
    return 0;
}

// Each pointer or array parameter is followed through the callee's whole body. The widths copied
// are those in the parameter's record when this runs, and a local pointer assigned from several
// parameters ends with the last one's in parameter order.
int dsp_retype_pointer_params(CdfgGraph *g) {
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        if (!s->callee) continue;
        for (int32_t p = cdfg_get_node(g, s->callee, CfgFunc_ARGLIST); p; p = cdfg_next(g, p))
            if (cdfg_kind(g, p) == CFG_DECLARE && pointer_or_array(g, p))
                propagate_statements(g, cdfg_get_node(g, s->callee, CfgFunc_STARTCFG), p);
    }
    return 0;
}

// Unlike the other passes over the sites, this one needs the call node too, for its arguments.
// After the call itself is unified, the callee's body is walked, so calls further down are reached
// as well.
int dsp_unify_argument_formats(CdfgGraph *g) {
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        if (!s->callee || !s->call) continue;
        unify_call_args(g, s->callee, s->call);
        argwalk_stmts(g, cdfg_get_node(g, s->callee, CfgFunc_STARTCFG));
    }
    return 0;
}

// Makes one loop for each dimension, outermost first, each placed in the body of the one before.
// For dimensions 4 and 8 with counter numbers 0 and 1, the outer loop runs over 4 and the index
// text is "[_bvnCNT_0][_bvnCNT_1]". The innermost loop is still without a body; dsp_loop_frame
// adds it.
int32_t dsp_make_copy_loops(CdfgGraph *g, int32_t scope, int32_t first_dimension, int32_t *innermost, char **index) {
    int32_t outer = 0, previous = 0;
    std::string text;
    for (int32_t dim = first_dimension; dim; dim = cdfg_next(g, dim)) {
        if (cdfg_kind(g, dim) != DFG_DIMENSION) continue;
        int number = 0;
        int32_t loop = sim_make_index_loop(g, cdfg_get_int(g, dim, DfgDim_CNT), &number, "_bvnCNT", "");
        // The name is rebuilt from the same prefix and the number handed back, so that the
        // declaration and the index text refer to the loop's own counter.
        std::string counter = "_bvnCNT_" + std::to_string(number);
        // With scope 0 no counter is declared, and that is left to the caller.
        if (scope) {
            int32_t d = cdx_create_node_like(g, CFG_DECLARE, 0);
            cdfg_set_int(g, d, CfgDecl_STATE, 1);
            cdfg_set_string(g, d, CfgDecl_NAME, counter.c_str());
            cdfg_set_int(g, d, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
            dsp_add_function_decl(g, scope, d);
        }
        text += "[" + counter + "]";
        if (!outer) outer = loop;
        else add_loop_stat(g, previous, loop);
        previous = loop;
    }
    // Both this and the return value are 0 when the list holds no dimension.
    if (innermost) *innermost = previous;
    // The text comes from malloc and belongs to the caller, who releases it with free; it is null
    // when no loop was made.
    if (index) {
        *index = nullptr;
        if (outer) {
            *index = static_cast<char *>(std::malloc(text.size() + 1));
            std::memcpy(*index, text.c_str(), text.size() + 1);
        }
    }
    return outer;
}

int32_t dsp_loop_frame(CdfgGraph *g, int32_t innermost, int32_t outermost, int32_t body) {
    // Without loops the body is returned unwrapped, so a caller can treat scalars and arrays
    // alike.
    if (!outermost) return body;
    add_loop_stat(g, innermost, body);
    return outermost;
}

// Appended at the end, so existing declarations keep their order; a whole chain given as decl is
// linked in complete.
int dsp_add_function_decl(CdfgGraph *g, int32_t function, int32_t decl) {
    int32_t first = cdfg_get_node(g, function, CfgFunc_DECLARE);
    if (!first) dsp_set_child(g, function, CfgFunc_DECLARE, decl);
    else dsp_set_next(g, cdx_chain_last(g, first), decl);
    return 0;
}

// Searches the function's own declarations, not its parameters, and returns the first match or 0.
int32_t dsp_find_function_decl(CdfgGraph *g, int32_t function, const char *name) {
    for (int32_t d = cdfg_get_node(g, function, CfgFunc_DECLARE); d; d = cdfg_next(g, d)) {
        const char *dn = cdfg_get_string(g, d, CfgDecl_NAME);
        if (cdfg_kind(g, d) == CFG_DECLARE && dn && !std::strcmp(dn, name)) return d;
    }
    return 0;
}
