// The shared walk of the checks: statements, declarations, expressions.
#include "check_walk.h"

#include "cdfg_edit.h"

bool chk_is_reference_kind(int32_t kind) {
    // The test relies on the order of the kind constants: a kind added between the ends of either
    // range becomes a reference kind for every check.
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

int32_t chk_innermost_member(CdfgGraph *g, int32_t ref) {
    // For a.b.c the loop steps from a to b to c and returns c, which has no further member.
    for (int32_t son; (son = cdfg_get_node(g, ref, DfgPort_STRSON)) != 0;) ref = son;
    return ref;
}

// The walk itself handles nesting and leaves the rest to the hooks. An override that does not call
// the base version or descend itself cuts off what lies below that node, while the following
// statements are still walked.
void CheckWalk::statements(int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: declare_def(s); break;
        case CFG_STATE_DATAPATH: oplist(cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN: oplist(cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
            if (int32_t cond = cdfg_get_node(g, s, CfgStateIf_CONDOPE)) if_condition(cond);
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) statements(cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) statements(cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            oplist(cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i)) {
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) statements(cdfg_get_node(g, i, CfgCaseItem_CFG));
                else switch_entry(i);
            }
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                switch (cdfg_kind(g, p)) {
                case CFG_LOOP_INIT: oplist(cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
                case CFG_LOOP_COND:
                    // The hook runs only when there is a condition list, so an override never
                    // receives 0; a loop such as for (;;) does not reach it.
                    if (int32_t cond = cdfg_get_node(g, p, CfgLoopCond_CONDOPE)) loop_condition(cond);
                    break;
                case CFG_LOOP_STEP: oplist(cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
                case CFG_LOOP_STAT: statements(cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: other_statement(s); break;
        }
    }
}

void CheckWalk::declare_def(int32_t statement) { declarations(cdfg_get_node(g, statement, CfgDeclDef_DECL)); }

void CheckWalk::declarations(int32_t first) {
    // The next link is read after the hook returns, so an override must leave the node's place in
    // the chain intact.
    for (int32_t d = first; d; d = cdfg_next(g, d)) declaration_node(d);
}

void CheckWalk::declaration_node(int32_t node) {
    if (cdfg_kind(g, node) == CFG_DECLARE) declaration(node);
}

void CheckWalk::declaration(int32_t decl) {
    dimension_sizes(decl);
    initialiser(cdfg_get_node(g, decl, CfgDecl_INIT));
}

void CheckWalk::dimension_sizes(int32_t decl) {
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(g, d))
        expression(cdfg_get_node(g, d, DfgDim_NODE));
}

void CheckWalk::initialiser(int32_t init) {
    // A declaration without an initialiser gives 0 and stops here, before its kind is asked for.
    if (!init) return;
    int32_t kind = cdfg_kind(g, init);
    if (kind == CFG_MEMBER_LIST || kind == CFG_MEMBER) members(init);
    else expression(init);
}

// Values are visited in source order through any depth of braces: {1, {2, 3}} gives 1, 2, 3.
void CheckWalk::members(int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_MEMBER_LIST) members(cdfg_get_node(g, n, CfgMemberList_MEMBER));
        else if (cdfg_kind(g, n) == CFG_MEMBER) expression(cdfg_get_node(g, n, CfgMember_SIGNAL));
    }
}

void CheckWalk::oplist(int32_t first) {
    for (int32_t op = first; op; op = cdfg_next(g, op)) expression(cdfg_get_node(g, op, DfgOpeman_OPE));
}

// Each node goes to at most one hook, and kinds outside these tests, constants for instance, are
// passed over. The loop moves along the chain by itself, so a hook deals only with what hangs
// below its node and must not follow the next links again.
void CheckWalk::expression(int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) operation(n);
        else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) assignment(n);
        else if (chk_is_reference_kind(kind)) reference(n);
        else if (kind == DFG_FUNC_CALL) call(n);
        else if (kind == DFG_SPEC) cast(n);
    }
}

void CheckWalk::assignment(int32_t edge) {
    // A target chain that does not lead to its edge ends at its last node.
    for (int32_t n = cdx_top_operation(g, edge); n && n != edge; n = cdfg_next(g, n)) target(n);
}

// A variable written directly goes to its index expressions and not to the `reference` hook, so a
// check interested in written variables must override `target` or `assignment`. Variables inside a
// target operation do reach `reference`, through its operands.
void CheckWalk::target(int32_t node) {
    int32_t kind = cdfg_kind(g, node);
    if (kind == DFG_OPERATION) operands(node);
    else if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) indices(node);
}

void CheckWalk::operands(int32_t op) {
    // An operand the operation lacks is 0, and `expression` does nothing for it.
    expression(cdfg_get_node(g, op, DfgOpe_LEFT));
    expression(cdfg_get_node(g, op, DfgOpe_RIGHT));
    expression(cdfg_get_node(g, op, DfgOpe_COND));
}

void CheckWalk::indices(int32_t ref) {
    for (int32_t d = cdfg_get_node(g, ref, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
        expression(cdfg_get_node(g, d, DfgDim_NODE));
}

void CheckWalk::member_indices(int32_t ref) {
    // For s[i].m[j] this walks i and then j, whereas `indices` alone stops after i.
    for (int32_t r = ref; r; r = cdfg_get_node(g, r, DfgPort_STRSON)) indices(r);
}

void CheckWalk::arguments(int32_t call) {
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        expression(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
}
