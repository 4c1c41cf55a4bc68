// Module calls chosen by a conditional statement: `c ? f(x) : f(y);`, whose
// value nobody reads, does what `if (c) f(x); else f(y);` does. Every later
// tool finds module calls as statements of their own, so such a statement
// becomes that if, nested conditionals among the alternatives becoming
// else-ifs. Other conditional statements are left as they are.
#include "cdfg_edit.h"
#include "converted.h"
#include "passes.h"
#include "split_nodes.h"

namespace {

bool is_conditional(CdfgGraph *g, int32_t node) {
    return cdfg_kind(g, node) == DFG_OPERATION && cdfg_get_int(g, node, DfgOpe_TYPE) == CALC_LogCond;
}

// Whether an alternative of the conditional (at any depth of nested
// conditionals) is a module call.
bool chooses_module_call(CdfgGraph *g, int32_t conditional) {
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t branch = cdfg_get_node(g, conditional, attr);
        if (cdfg_kind(g, branch) == DFG_FUNC_CALL && elab_is_module_call(g, branch)) return true;
        if (is_conditional(g, branch) && chooses_module_call(g, branch)) return true;
    }
    return false;
}

// The expression of a datapath statement that holds one operation and
// nothing else; 0 otherwise.
int32_t sole_expression(CdfgGraph *g, int32_t statement) {
    int32_t op = cdfg_get_node(g, statement, CfgDatapath_OPELIST);
    if (!op || cdfg_next(g, op) || cdfg_kind(g, op) != DFG_MANAGE_OPERATION) return 0;
    return cdfg_get_node(g, op, DfgOpeman_OPE);
}

int32_t statement_of(CdfgGraph *g, int32_t expression, int32_t position);

// if (condition) left; else right; followed by its end: the first node of
// the two-node chain.
int32_t if_statement(CdfgGraph *g, int32_t conditional, int32_t position) {
    int32_t n = cdx_create_node_like(g, CFG_STATE_IF, position);
    int32_t holder = cdx_wrap_operation(g, cdfg_get_node(g, conditional, DfgOpe_COND), conditional);
    cdfg_set_node(g, n, CfgStateIf_CONDOPE, holder);
    cdfg_set_prev(g, holder, n);
    int32_t then_part = cdx_create_node_like(g, CFG_IF_THEN, conditional);
    int32_t else_part = cdx_create_node_like(g, CFG_IF_ELSE, conditional);
    cdx_attach_child(g, then_part, statement_of(g, cdfg_get_node(g, conditional, DfgOpe_LEFT), position));
    cdx_attach_child(g, else_part, statement_of(g, cdfg_get_node(g, conditional, DfgOpe_RIGHT), position));
    cdx_attach_child(g, n, then_part);
    cdfg_set_next(g, then_part, else_part);
    cdfg_set_prev(g, else_part, then_part);
    int32_t end = cdx_create_node_like(g, CFG_STATE_ENDIF, position);
    cdfg_set_jump(g, n, end);
    cdfg_set_next(g, n, end);
    cdfg_set_prev(g, end, n);
    cdfg_delete_node(g, conditional);
    return n;
}

// The statement an alternative becomes.
int32_t statement_of(CdfgGraph *g, int32_t expression, int32_t position) {
    if (is_conditional(g, expression) && chooses_module_call(g, expression))
        return if_statement(g, expression, position);
    int32_t op = cdx_wrap_operation(g, expression, expression);
    return elab_new_datapath(g, op, position);
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t expression = cdfg_kind(g, s) == CFG_STATE_DATAPATH ? sole_expression(g, s) : 0;
        if (expression && is_conditional(g, expression) && chooses_module_call(g, expression)) {
            int32_t before = cdfg_prev(g, s), after = cdfg_next(g, s);
            int32_t n = if_statement(g, expression, s);
            int32_t end = cdfg_next(g, n);
            cdx_attach_child(g, before, n);
            cdfg_set_next(g, end, after);
            if (after) cdfg_set_prev(g, after, end);
            cdfg_delete_node(g, cdfg_get_node(g, s, CfgDatapath_OPELIST));
            cdfg_delete_node(g, s);
            s = n;
        }
        elab_for_each_nested_list(g, s, [g](int32_t part) { walk(g, elab_part_statements(g, part)); });
    }
}

} // namespace

int elab_conditional_module_calls(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION) walk(g, cdfg_get_node(g, e, CfgFunc_STARTCFG));
    }
    return 0;
}
