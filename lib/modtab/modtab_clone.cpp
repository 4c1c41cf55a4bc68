// Copies of whole functions (prefixed clones, and the roll copies that reuse
// the relinking): the copy owns its declarations, structs and brace-list
// expressions, and its references are pointed at its own declarations.
#include "cdfg_edit.h"
#include "modtab.h"

namespace {

// The copy of a declaration or struct, when the subtree copy left a record
// of it on the original.
int32_t copy_of(CdfgGraph *g, int32_t original) {
    // The record counts only when it names this very node as its original; otherwise the answer is
    // 0 and callers leave the reference as it is.
    auto *record = static_cast<CopyRemapRecord *>(cdfg_user(g, original));
    return record && record->original == original ? record->copy : 0;
}

bool is_port(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

void relink_statements(CdfgGraph *g, int32_t first);
void relink_expr(CdfgGraph *g, int32_t first, int32_t stop);

// Declarations without a copy, such as those outside the copied function, stay shared between
// original and copy. Index expressions and the member chain are relinked too, since a member port
// carries a declaration reference of its own.
void relink_port(CdfgGraph *g, int32_t port) {
    int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
    if (int32_t copy = decl ? copy_of(g, decl) : 0) cdfg_set_node(g, port, DfgPort_DECL, copy);
    for (int32_t d = cdfg_get_node(g, port, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
        relink_expr(g, cdfg_get_node(g, d, DfgDim_NODE), 0);
    relink_expr(g, cdfg_get_node(g, port, DfgPort_STRSON), 0);
}

// Walks an expression chain through next up to (not including) `stop`.
void relink_expr(CdfgGraph *g, int32_t first, int32_t stop) {
    // Remembers the node this walk just came from. In a chain a, edge, b walked from a, the edge
    // finds its prev equal to `before` and does not walk a again. A walk that starts at the edge
    // has `before` 0, so it fetches the target side itself and stops at the edge, which keeps the
    // nodes behind it from being walked twice.
    int32_t before = 0;
    for (int32_t n = first; n && n != stop; before = n, n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (is_port(kind)) {
            relink_port(g, n);
            continue;
        }
        switch (kind) {
        case DFG_OPERATION:
            relink_expr(g, cdfg_get_node(g, n, DfgOpe_LEFT), 0);
            relink_expr(g, cdfg_get_node(g, n, DfgOpe_RIGHT), 0);
            relink_expr(g, cdfg_get_node(g, n, DfgOpe_COND), 0);
            break;
        // Only the arguments are relinked. The call still names the function it named in the
        // original; for a prefixed clone the callee pass redirects it later, in modtab_add_callee.
        case DFG_FUNC_CALL:
            for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                relink_expr(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL), 0);
            break;
        case DFG_EDGE_BLOCKING:
        case DFG_EDGE_NONBLOCKING:
            // An assignment met from its value side (a nested or chained
            // assignment) brings its target along.
            if (int32_t target = cdfg_prev(g, n); target && target != before)
                relink_expr(g, cdx_top_operation(g, target), n);
            break;
        case DFG_SIZEOF:
            // `sizeof local` names a declaration of the copy as well.
            relink_expr(g, cdfg_get_node(g, n, DfgSizeof_OPE), 0);
            break;
        case DFG_POSTFIX:
            relink_expr(g, cdfg_get_node(g, n, DfgPostfix_EXP), 0);
            for (int32_t d = cdfg_get_node(g, n, DfgPostfix_DIMNODE); d; d = cdfg_next(g, d))
                relink_expr(g, cdfg_get_node(g, d, DfgDim_NODE), 0);
            relink_expr(g, cdfg_get_node(g, n, DfgPostfix_STRSON), 0);
            break;
        default: break;
        }
    }
}

void relink_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t op = first; op; op = cdfg_next(g, op))
        if (int32_t ope = cdfg_get_node(g, op, DfgOpeman_OPE)) relink_expr(g, cdx_top_operation(g, ope), 0);
}

// Takes both forms of initialiser: braces are followed element by element and level by level,
// while any other node starts a plain expression. relink_expr follows next by itself, so the loop
// returns after it instead of walking the same nodes again.
void relink_initialiser(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == CFG_MEMBER_LIST) {
            relink_initialiser(g, cdfg_get_node(g, n, CfgMemberList_MEMBER));
        } else if (kind == CFG_MEMBER) {
            relink_expr(g, cdfg_get_node(g, n, CfgMember_SIGNAL), 0);
        } else {
            relink_expr(g, n, 0);
            return;
        }
    }
}

void relink_decls(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) relink_initialiser(g, cdfg_get_node(g, d, CfgDecl_INIT));
}

// Reaches the operation lists and nested bodies of a statement chain, recursing into branches,
// case items and loop bodies. Statement kinds without a case here are passed over unchanged.
void relink_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: relink_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_DATAPATH: relink_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN: relink_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
            relink_oplist(g, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) relink_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) relink_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            relink_oplist(g, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) relink_statements(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            // The parts of a loop hang in one chain and are told apart by kind, so an absent part
            // needs no special handling.
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                switch (cdfg_kind(g, p)) {
                case CFG_LOOP_INIT: relink_oplist(g, cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
                case CFG_LOOP_COND: relink_oplist(g, cdfg_get_node(g, p, CfgLoopCond_CONDOPE)); break;
                case CFG_LOOP_STEP: relink_oplist(g, cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
                case CFG_LOOP_STAT: relink_statements(g, cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
}

} // namespace

// Needs the copy records still on the originals, so it must run before cdx_clear_copy_map. Only
// nodes of the copy are written.
void elab_relink_copy(CdfgGraph *g, int32_t copy) {
    relink_statements(g, cdfg_get_node(g, copy, CfgFunc_STARTCFG));
    relink_decls(g, cdfg_get_node(g, copy, CfgFunc_DECLARE));
}

int32_t elab_copy_function(CdfgGraph *g, int32_t definition) {
    // The copy takes the definition alone, not the functions after it.
    int32_t after = cdfg_next(g, definition);
    cdfg_set_next(g, definition, 0);
    // These switches are globals of the subtree copy and are on only around this one call, so the
    // plain copy in duplicate_prototype runs without them. They go back to 0, not to an earlier
    // value.
    cdx_copy_remap = 1;
    cdx_copy_members = 1;
    int32_t copy = cdx_copy_subtree(g, definition);
    cdx_copy_remap = 0;
    cdx_copy_members = 0;
    cdfg_set_next(g, definition, after);
    elab_relink_copy(g, copy);
    // Cleared only after the relinking has used the records; any left behind could lead a later
    // relink to the declarations of this copy.
    cdx_clear_copy_map(g);
    return copy;
}

// Only the clone's own name changes here; calls inside it keep their names and targets. Because
// each clone goes right behind the definition, a later one lands in front of an earlier one: f
// cloned as p_f and then as q_f gives the order f, q_f, p_f.
int32_t modtab_clone_function(CdfgGraph *g, int32_t definition, const char *name) {
    int32_t clone = elab_copy_function(g, definition);
    cdfg_set_string(g, clone, CfgFunc_NAME, name);
    cdfg_insert_after(g, definition, clone);
    return clone;
}
