// Floating-point work on the right of && and ||: C computes it only when the
// left operand lets it, so the statement splitting leaves it where it is,
// whole, and nothing after it would give its inner results formats: it would
// stay floating point. In converted functions such an operation becomes a
// flag computed in front of its statement by ifs that keep the order and the
// short circuit:
//     A && B:  if (A) { if (B) t = 1; else t = 0; } else t = 0;
//     A || B:  if (A) t = 1; else { if (B) t = 1; else t = 0; }
// and the statement reads t. B now stands in an if condition of its own,
// where the splitting computes its arithmetic into temporaries in front of
// the inner if, that is only when A lets it.
//
// A loop tests its condition again before every pass, so the flag is
// computed before the loop (after the init part of a for loop) and at the
// end of the body and before each continue of the loop (after the step part
// of a for loop, which moves there too).
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "passes.h"
#include "split_nodes.h"
#include "value_type.h"

namespace {

bool is_floating(CdfgGraph *g, int32_t node) {
    int32_t valtype = elab_value_type(g, node).type.valtype;
    return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE || valtype == CDFG_VALTYPE_LONGDOUBLE;
}

bool is_logic(CdfgGraph *g, int32_t node) {
    if (cdfg_kind(g, node) != DFG_OPERATION) return false;
    int32_t type = cdfg_get_int(g, node, DfgOpe_TYPE);
    return type == CALC_LogAnd || type == CALC_LogOr;
}

// What the chain holds that only a statement of its own converts: an
// operation, a cast or a call of floating type. A module call stops the
// rewrite (module calls are found as statements before this pass).
struct Work {
    bool floating = false;
    bool module_call = false;
};

void scan(CdfgGraph *g, int32_t node, Work *work) {
    for (; node; node = cdfg_next(g, node)) {
        int32_t kind = cdfg_kind(g, node);
        if (kind == DFG_OPERATION) {
            int32_t type = cdfg_get_int(g, node, DfgOpe_TYPE);
            bool test = type == CALC_Not || (type >= CALC_Les && type <= CALC_LogOr);
            if (!test && is_floating(g, node)) work->floating = true;
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) scan(g, cdfg_get_node(g, node, attr), work);
            return;
        }
        if (kind == DFG_FUNC_CALL) {
            if (elab_is_module_call(g, node)) work->module_call = true;
            if (is_floating(g, node)) work->floating = true;
            for (int32_t arg = cdfg_get_node(g, node, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
                scan(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL), work);
            return;
        }
        if (kind == DFG_SPEC && is_floating(g, node)) work->floating = true;
        if (cdx_is_port_kind(kind)) {
            for (int32_t d = cdfg_get_node(g, node, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                scan(g, cdfg_get_node(g, d, DfgDim_NODE), work);
            scan(g, cdfg_get_node(g, node, DfgPort_STRSON), work);
            return;
        }
    }
}

bool needs_flag(CdfgGraph *g, int32_t logic) {
    Work work;
    scan(g, cdfg_get_node(g, logic, DfgOpe_RIGHT), &work);
    return work.floating && !work.module_call;
}

// The one-operation list's operation holder, or 0.
int32_t sole_holder(CdfgGraph *g, int32_t list) {
    if (!list || cdfg_next(g, list) || cdfg_kind(g, list) != DFG_MANAGE_OPERATION) return 0;
    return list;
}

// flag = value; as a statement.
int32_t set_flag(CdfgGraph *g, int32_t flag, int value, int32_t position) {
    int32_t constant = cdx_create_const(g, value ? "1" : "0", value, 3, 0, position, 1);
    int32_t edge = elab_assign(g, elab_write_ref(g, flag, position), constant, position);
    return elab_new_datapath(g, elab_new_operation(g, edge, position), position);
}

// The ifs that compute the && or || into a new int flag, which replaces it
// at holder/attr. Returns the if; its next is its end.
int32_t flag_statement(CdfgGraph *g, int32_t logic, int32_t holder, int32_t attr) {
    ExprType type{};
    type.valtype = DECL_VALTYPE_INT;
    type.sign = DECL_SIGNED;
    int32_t flag = cdx_make_tmp_var(g, logic, &type);
    int32_t read = elab_read_ref(g, flag, logic);
    if (attr) cdfg_set_node(g, holder, attr, read);
    else cdfg_set_next(g, holder, read);
    cdfg_set_prev(g, read, holder);
    int32_t left = cdfg_get_node(g, logic, DfgOpe_LEFT);
    int32_t right = cdfg_get_node(g, logic, DfgOpe_RIGHT);
    cdfg_set_prev(g, left, 0);
    cdfg_set_prev(g, right, 0);
    bool both = cdfg_get_int(g, logic, DfgOpe_TYPE) == CALC_LogAnd;
    auto right_test = [&] {
        return elab_new_if(
            g, right, logic, logic, [&] { return set_flag(g, flag, 1, logic); },
            [&] { return set_flag(g, flag, 0, logic); });
    };
    auto settled = [&] { return set_flag(g, flag, both ? 0 : 1, logic); };
    int32_t n = both ? elab_new_if(g, left, logic, logic, right_test, settled)
                     : elab_new_if(g, left, logic, logic, settled, right_test);
    cdfg_delete_node(g, logic);
    return n;
}

// Every flag the expression under holder/attr needs, as one chain of ifs in
// the order C computes them; 0 when it needs none.
int32_t flag_chain(CdfgGraph *g, int32_t top_holder, int32_t top_attr) {
    int32_t first = 0, last = 0;
    for (;;) {
        int32_t holder = 0, attr = 0;
        // The first && or || computed whenever the expression is that
        // needs a flag.
        int32_t found = elab_find_always_computed(
            g, top_holder, top_attr, cdfg_get_node(g, top_holder, top_attr),
            [g](int32_t node) { return is_logic(g, node) && needs_flag(g, node); }, &holder, &attr);
        if (!found) return first;
        int32_t n = flag_statement(g, found, holder, attr);
        if (last) {
            cdfg_set_next(g, last, n);
            cdfg_set_prev(g, n, last);
        } else {
            first = n;
        }
        last = cdfg_next(g, n);
    }
}

// Puts the chain in front of the statement; returns the chain's first.
int32_t insert_chain(CdfgGraph *g, int32_t statement, int32_t chain, int32_t owner) {
    int32_t before = cdfg_prev(g, statement);
    int32_t last = cdx_chain_last(g, chain);
    cdx_attach_child(g, before ? before : owner, chain);
    cdfg_set_next(g, last, statement);
    cdfg_set_prev(g, statement, last);
    return chain;
}

// The chain appended after the last statement of the part (before the
// block's end).
void append_chain(CdfgGraph *g, int32_t part, int32_t chain) {
    int32_t first = elab_part_statements(g, part);
    if (!first) {
        cdx_attach_child(g, part, chain);
        return;
    }
    int32_t last = cdx_chain_last(g, first);
    if (cdfg_kind(g, last) == CFG_STATE_END) {
        insert_chain(g, last, chain, part);
        return;
    }
    cdfg_set_next(g, last, chain);
    cdfg_set_prev(g, chain, last);
}

void before_continues(CdfgGraph *g, int32_t first, int32_t owner, int32_t chain) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_CONTINUE) insert_chain(g, s, cdx_copy_subtree(g, chain), owner);
        // A continue inside a nested loop belongs to that loop.
        else if (kind != CFG_LOOP_BEGIN)
            elab_for_each_nested_list(g, s, [&](int32_t part) {
                before_continues(g, elab_part_statements(g, part), part, chain);
            });
    }
}

int32_t loop_part(CdfgGraph *g, int32_t loop, int32_t kind) {
    for (int32_t p = cdfg_get_node(g, loop, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
        if (cdfg_kind(g, p) == kind) return p;
    return 0;
}

// The operations of a loop's init or step part as a statement of their own;
// the part keeps none. 0 when it has none.
int32_t take_operations(CdfgGraph *g, int32_t part, int32_t attr, int32_t position) {
    int32_t list = part ? cdfg_get_node(g, part, attr) : 0;
    if (!list) return 0;
    cdfg_set_node(g, part, attr, 0);
    return elab_new_datapath(g, list, position);
}

// chain after statement (either may be 0).
int32_t joined(CdfgGraph *g, int32_t statement, int32_t chain) {
    if (!statement) return chain;
    cdfg_set_next(g, statement, chain);
    if (chain) cdfg_set_prev(g, chain, statement);
    return statement;
}

// The loop's condition reads flags computed before every test. Returns
// what now stands in front of the loop (0 when nothing does).
int32_t rewrite_loop(CdfgGraph *g, int32_t loop, int32_t owner) {
    int32_t cond = loop_part(g, loop, CFG_LOOP_COND);
    int32_t holder = cond ? sole_holder(g, cdfg_get_node(g, cond, CfgLoopCond_CONDOPE)) : 0;
    if (!holder) return 0;
    int32_t chain = flag_chain(g, holder, DfgOpeman_OPE);
    if (!chain) return 0;
    int32_t body = loop_part(g, loop, CFG_LOOP_STAT);
    // A do-while loop tests first after its body, where the flags go
    // anyway; every other loop tests before its first pass too.
    bool first_test_before = cdfg_get_int(g, loop, CfgLoopBegin_LOOPTYPE) != LOOP_DOWHILE;
    int32_t init = take_operations(g, loop_part(g, loop, CFG_LOOP_INIT), CfgLoopInit_OPELIST, loop);
    int32_t step = take_operations(g, loop_part(g, loop, CFG_LOOP_STEP), CfgLoopStep_OPELIST, loop);
    int32_t again = joined(g, step, first_test_before ? cdx_copy_subtree(g, chain) : chain);
    if (body) {
        before_continues(g, elab_part_statements(g, body), body, again);
        append_chain(g, body, again);
    }
    return first_test_before ? insert_chain(g, loop, joined(g, init, chain), owner) : 0;
}

// The expression holder of a statement whose value or condition may need
// flags, with the attribute naming the expression.
int32_t expression_holder(CdfgGraph *g, int32_t s, int32_t *attr) {
    *attr = DfgOpeman_OPE;
    switch (cdfg_kind(g, s)) {
    case CFG_STATE_DATAPATH: {
        int32_t holder = sole_holder(g, cdfg_get_node(g, s, CfgDatapath_OPELIST));
        // A statement that is only the && or || itself computes nothing kept.
        if (holder && is_logic(g, cdfg_get_node(g, holder, DfgOpeman_OPE))) return 0;
        return holder;
    }
    case CFG_RETURN: return sole_holder(g, cdfg_get_node(g, s, CfgReturn_EXP));
    case CFG_STATE_IF: return sole_holder(g, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
    case CFG_STATE_CASE:
    case CFG_STATE_CASEX:
    case CFG_STATE_CASEZ: return sole_holder(g, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
    default: return 0;
    }
}

void walk(CdfgGraph *g, int32_t first, int32_t owner) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        // The statements put in front are walked next, then s again.
        int32_t in_front = 0;
        if (cdfg_kind(g, s) == CFG_LOOP_BEGIN) {
            in_front = rewrite_loop(g, s, owner);
        } else {
            int32_t attr = 0;
            if (int32_t holder = expression_holder(g, s, &attr))
                if (int32_t chain = flag_chain(g, holder, attr)) in_front = insert_chain(g, s, chain, owner);
        }
        if (in_front) {
            walk(g, in_front, owner);
            return;
        }
        elab_for_each_nested_list(g, s, [g](int32_t part) { walk(g, elab_part_statements(g, part), part); });
    }
}

} // namespace

int elab_logic_flags(CdfgGraph *g) {
    elab_for_each_converted(g, [g](int32_t function, const char *) {
        cdx_set_decl_scope(function);
        walk(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), function);
        cdx_set_decl_scope(0);
    });
    return 0;
}
