// Module calls chosen by a conditional statement: `c ? f(x) : f(y);`, whose
// value nobody reads, does what `if (c) f(x); else f(y);` does. Every later
// tool finds module calls as statements of their own, so such a statement
// becomes that if, nested conditionals among the alternatives becoming
// else-ifs. Other conditional statements are left as they are.
//
// Guarded alternatives: the statement splitting and every output style
// compute both alternatives of a `?:`, which is wrong where an alternative
// calls a function (its effects), divides by a variable (the zero divisor
// the condition guards against) or reads through an index or a pointer (the
// end of the array). An alternative computing floating-point arithmetic
// below its own value, or converting to or from floating point by a cast,
// needs the statement an if gives it too. In converted functions
// `T = c ? a : b;` with such an alternative becomes `if (c) T = a; else T = b;`, and such a `?:` inside a
// larger expression is first computed into a temporary by that if.
#include "cdfg_edit.h"
#include "cdfg_temps.h"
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
// the two-node chain. branch(alternative) makes each part's statement.
template <typename Branch>
int32_t if_statement(CdfgGraph *g, int32_t conditional, int32_t position, Branch branch) {
    int32_t n = elab_new_if(
        g, cdfg_get_node(g, conditional, DfgOpe_COND), position, conditional,
        [&] { return branch(cdfg_get_node(g, conditional, DfgOpe_LEFT)); },
        [&] { return branch(cdfg_get_node(g, conditional, DfgOpe_RIGHT)); });
    cdfg_delete_node(g, conditional);
    return n;
}

// The statement an alternative becomes.
int32_t statement_of(CdfgGraph *g, int32_t expression, int32_t position) {
    if (is_conditional(g, expression) && chooses_module_call(g, expression))
        return if_statement(g, expression, position,
                            [g, position](int32_t alternative) { return statement_of(g, alternative, position); });
    int32_t op = cdx_wrap_operation(g, expression, expression);
    return elab_new_datapath(g, op, position);
}

// The if chain n (the if and its end) takes the place of statement s, first
// under owner when s heads its chain without naming it.
void replace_statement(CdfgGraph *g, int32_t s, int32_t n, int32_t owner) {
    int32_t before = cdfg_prev(g, s), after = cdfg_next(g, s);
    int32_t end = cdfg_next(g, n);
    cdx_attach_child(g, before ? before : owner, n);
    cdfg_set_next(g, end, after);
    if (after) cdfg_set_prev(g, after, end);
    cdfg_delete_node(g, cdfg_get_node(g, s, CfgDatapath_OPELIST));
    cdfg_delete_node(g, s);
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t expression = cdfg_kind(g, s) == CFG_STATE_DATAPATH ? sole_expression(g, s) : 0;
        if (expression && is_conditional(g, expression) && chooses_module_call(g, expression)) {
            int32_t n = if_statement(g, expression, s,
                                     [g, s](int32_t alternative) { return statement_of(g, alternative, s); });
            replace_statement(g, s, n, 0);
            s = n;
        }
        elab_for_each_nested_list(g, s, [g](int32_t part) { walk(g, elab_part_statements(g, part)); });
    }
}

// ---- Guarded alternatives ------------------------------------------------------------

// Whether the chain calls a function, divides by anything but a constant,
// or reads through an index or a pointer: what may only run when chosen.
bool needs_guard(CdfgGraph *g, int32_t node) {
    for (; node; node = cdfg_next(g, node)) {
        int32_t kind = cdfg_kind(g, node);
        if (kind == DFG_FUNC_CALL) return true;
        if (kind == DFG_OPERATION) {
            int32_t type = cdfg_get_int(g, node, DfgOpe_TYPE);
            if ((type == CALC_Div || type == CALC_Mod) &&
                cdfg_kind(g, cdx_chain_last(g, cdfg_get_node(g, node, DfgOpe_RIGHT))) != DFG_INPUT_CONST)
                return true;
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                if (needs_guard(g, cdfg_get_node(g, node, attr))) return true;
            return false;
        }
        if (cdx_is_port_kind(kind)) {
            if (cdfg_get_node(g, node, DfgPort_DIMNODE) || cdfg_get_int(g, node, DfgPort_POINTERCNT) > 0) return true;
            return needs_guard(g, cdfg_get_node(g, node, DfgPort_STRSON));
        }
    }
    return false;
}

// Whether writing the target once more per alternative changes nothing:
// its index expressions neither call nor assign.
bool plain_target(CdfgGraph *g, int32_t node) {
    for (; node; node = cdfg_next(g, node)) {
        int32_t kind = cdfg_kind(g, node);
        if (kind == DFG_FUNC_CALL || kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) return false;
        if (kind == DFG_OPERATION) {
            if (cdfg_get_int(g, node, DfgOpe_TYPE) >= CALC_MulEqu) return false;
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                if (!plain_target(g, cdfg_get_node(g, node, attr))) return false;
            return true;
        }
        if (cdx_is_port_kind(kind)) {
            for (int32_t d = cdfg_get_node(g, node, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                if (!plain_target(g, cdfg_get_node(g, d, DfgDim_NODE))) return false;
            return plain_target(g, cdfg_get_node(g, node, DfgPort_STRSON));
        }
    }
    return true;
}

bool floating_valtype(int32_t valtype) {
    return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE || valtype == CDFG_VALTYPE_LONGDOUBLE;
}

bool is_floating(CdfgGraph *g, int32_t node) {
    ExprType type;
    return floating_valtype(cdx_expr_type(g, node, &type));
}

// Whether the chain computes floating-point arithmetic below its own value:
// a sum, difference, product or quotient of floating type that is an
// operand of another operation ((a * b) / 1.5f, -(0.5f * n), a * (b + c)).
// A statement gets such inner results its own temporaries with their own
// formats; an alternative of ?: computed in place has nowhere to put them,
// so the if it becomes gives it a statement of its own. An alternative's
// own value may be one operation, and a sign on a plain operand (-g * v)
// stays in that operand's format.
bool nested_arithmetic(CdfgGraph *g, int32_t node, bool inner) {
    for (; node; node = cdfg_next(g, node)) {
        if (cdfg_kind(g, node) != DFG_OPERATION) continue;
        int32_t type = cdfg_get_int(g, node, DfgOpe_TYPE);
        bool binary = cdfg_get_node(g, node, DfgOpe_RIGHT) &&
                      (type == CALC_Add || type == CALC_Sub || type == CALC_Mul || type == CALC_Div);
        if (binary && inner && is_floating(g, node)) return true;
        // The alternatives of a nested conditional are values of their own;
        // its condition is computed only when the conditional is, so
        // arithmetic inside the condition needs a statement too.
        if (type == CALC_LogCond) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT})
                if (nested_arithmetic(g, cdfg_get_node(g, node, attr), false)) return true;
            return nested_arithmetic(g, cdfg_get_node(g, node, DfgOpe_COND), true);
        }
        for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
            if (nested_arithmetic(g, cdfg_get_node(g, node, attr), true)) return true;
        return false;
    }
    return false;
}

// The value after any parentheses.
int32_t unwrapped(CdfgGraph *g, int32_t node) {
    while (node && cdfg_kind(g, node) == DFG_EDGE_PRESEDENCE) node = cdfg_next(g, node);
    return node;
}

// Whether the alternative's value is a cast to or from a floating-point type
// ((float)g, (double)x, (float)n, (int)x, (float)0.5), the alternatives of a
// nested conditional included. Everywhere else the statement splitting
// turns a cast into a temporary of the cast's type, whose format does the
// conversion; an alternative of ?: is not split, so its cast would stay
// written out and convert the scaled integer as if it were the number. The
// if it becomes gives the cast a statement of its own.
bool converting_alternative(CdfgGraph *g, int32_t node) {
    node = unwrapped(g, node);
    if (!node) return false;
    if (is_conditional(g, node))
        return converting_alternative(g, cdfg_get_node(g, node, DfgOpe_LEFT)) ||
               converting_alternative(g, cdfg_get_node(g, node, DfgOpe_RIGHT));
    if (cdfg_kind(g, node) != DFG_SPEC) return false;
    ExprType to, from;
    cdx_expr_type(g, node, &to);
    cdx_expr_type(g, cdfg_next(g, node), &from);
    if (to.pointer_depth > 0 || from.pointer_depth > 0 || to.valtype == DECL_VALTYPE_VOID) return false;
    return floating_valtype(to.valtype) || floating_valtype(from.valtype);
}

bool guarded_conditional(CdfgGraph *g, int32_t node) {
    if (!node || !is_conditional(g, node)) return false;
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t alternative = cdfg_get_node(g, node, attr);
        if (needs_guard(g, alternative) || nested_arithmetic(g, alternative, false) ||
            converting_alternative(g, alternative))
            return true;
    }
    return false;
}

// if (c) target = a; else target = b; with a copy of the target in each
// part and nested guarded conditionals as else-ifs.
int32_t assigning_if(CdfgGraph *g, int32_t target, int32_t conditional, int32_t position) {
    return if_statement(g, conditional, position, [g, target, position](int32_t alternative) {
        int32_t inner = unwrapped(g, alternative);
        if (guarded_conditional(g, inner)) return assigning_if(g, target, inner, position);
        int32_t edge = elab_assign(g, elab_write_copy(g, target), alternative, position);
        return elab_new_datapath(g, elab_new_operation(g, edge, position), position);
    });
}

void guard_walk(CdfgGraph *g, int32_t first, int32_t owner) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t expression = cdfg_kind(g, s) == CFG_STATE_DATAPATH ? sole_expression(g, s) : 0;
        // T = c ? a : b; becomes the if that assigns T in each part.
        if (expression && cdfg_kind(g, expression) == DFG_EDGE_BLOCKING) {
            int32_t target = cdfg_prev(g, expression), value = unwrapped(g, cdfg_next(g, expression));
            if (guarded_conditional(g, value) && cdx_is_port_kind(cdfg_kind(g, target)) && plain_target(g, target)) {
                int32_t n = assigning_if(g, target, value, s);
                replace_statement(g, s, n, owner);
                s = n;
            }
        }
        // A returned value is an expression too, the whole of it included.
        int32_t top_holder = 0, top_attr = 0;
        if (cdfg_kind(g, s) == CFG_RETURN) {
            int32_t op = cdfg_get_node(g, s, CfgReturn_EXP);
            if (op && !cdfg_next(g, op) && cdfg_kind(g, op) == DFG_MANAGE_OPERATION) {
                top_holder = op;
                top_attr = DfgOpeman_OPE;
                expression = cdfg_get_node(g, op, DfgOpeman_OPE);
            }
        }
        // A guarded conditional inside an expression is computed first into
        // a temporary, by an if of its own in front of the statement.
        while (expression && (cdfg_kind(g, s) == CFG_STATE_DATAPATH || cdfg_kind(g, s) == CFG_RETURN)) {
            int32_t holder = 0, attr = 0;
            // The returned value itself may have gone into the if just made.
            if (top_holder) expression = cdfg_get_node(g, top_holder, top_attr);
            // One computed whatever else happens (not behind &&, || or
            // another conditional).
            int32_t found = elab_find_always_computed(
                g, top_holder, top_attr, expression, [g](int32_t node) { return guarded_conditional(g, node); },
                &holder, &attr);
            if (!found || !holder) break;
            ExprType type;
            cdx_expr_type(g, found, &type);
            int32_t tmp = cdx_make_tmp_var(g, found, &type);
            int32_t read = elab_read_ref(g, tmp, found);
            if (attr) cdfg_set_node(g, holder, attr, read);
            else cdfg_set_next(g, holder, read);
            cdfg_set_prev(g, read, holder);
            cdfg_set_prev(g, found, 0);
            int32_t n = assigning_if(g, elab_write_ref(g, tmp, found), found, s);
            int32_t end = cdfg_next(g, n);
            int32_t before = cdfg_prev(g, s);
            cdx_attach_child(g, before ? before : owner, n);
            cdfg_set_next(g, end, s);
            cdfg_set_prev(g, s, end);
            elab_for_each_nested_list(g, n, [g](int32_t part) {
                guard_walk(g, elab_part_statements(g, part), part);
            });
        }
        elab_for_each_nested_list(g, s, [g](int32_t part) { guard_walk(g, elab_part_statements(g, part), part); });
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

int elab_guarded_conditionals(CdfgGraph *g) {
    elab_for_each_converted(g, [g](int32_t function, const char *) {
        cdx_set_decl_scope(function);
        guard_walk(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), function);
        cdx_set_decl_scope(0);
    });
    return 0;
}
