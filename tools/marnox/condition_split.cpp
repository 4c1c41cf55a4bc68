// Conditions of if and switch statements, loop parts and return values:
// what the splitting pulls out of them runs in a statement in front, and
// for a loop condition again before every later test, so the condition
// itself reads a temporary or keeps a plain comparison.
#include "cdfg_edit.h"
#include "converted.h"
#include "expression_splitter.h"
#include "split_nodes.h"

namespace {

bool is_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

// A comparison, a logical operator or a logical not tests its operands
// itself; a wrapped variable is already a plain value.
bool may_stay(CdfgGraph *g, int32_t ope) {
    switch (cdfg_kind(g, ope)) {
    case DFG_OPERATION: {
        int32_t code = cdfg_get_int(g, ope, DfgOpe_TYPE);
        return code == CALC_Not || (code >= CALC_Les && code <= CALC_LogOr);
    }
    case DFG_EDGE_PRESEDENCE: {
        int32_t last = cdfg_kind(g, cdx_chain_last(g, ope));
        return last != DFG_FUNC_CALL && last != DFG_SPEC;
    }
    default: return false;
    }
}

bool is_postfix_step(CdfgGraph *g, int32_t ope) {
    if (cdfg_kind(g, ope) != DFG_OPERATION) return false;
    int32_t code = cdfg_get_int(g, ope, DfgOpe_TYPE);
    return code == CALC_IncP || code == CALC_DeclP;
}

int32_t find_part(CdfgGraph *g, int32_t loop, int32_t kind) {
    for (int32_t p = cdfg_get_node(g, loop, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
        if (cdfg_kind(g, p) == kind) return p;
    return 0;
}

// The part's operation list with the operations appended.
void append_to_part(CdfgGraph *g, int32_t part, int32_t attr, int32_t operations) {
    int32_t list = elab_join_operations(g, cdfg_get_node(g, part, attr), operations);
    cdfg_set_node(g, part, attr, list);
    cdfg_set_prev(g, list, part);
}

} // namespace

ExpressionSplitter::Chosen ExpressionSplitter::rebuild_condition(int32_t list, bool may_keep) {
    int32_t ope = cdfg_get_node(g, cdx_chain_last(g, list), DfgOpeman_OPE);
    int32_t rebuilt = rebuild(list, true, may_keep && may_stay(g, ope), is_postfix_step(g, ope));
    return choose_condition(rebuilt);
}

ExpressionSplitter::Chosen ExpressionSplitter::choose_condition(int32_t rebuilt) {
    int32_t last = cdx_chain_last(g, rebuilt);
    int32_t ope = cdfg_get_node(g, last, DfgOpeman_OPE);
    int32_t read = 0;
    if (int32_t old = take_old_value()) read = elab_read_ref(g, old, last);
    else if (is_edge(cdfg_kind(g, ope))) read = elab_read_copy(g, cdfg_prev(g, ope));
    if (read) {
        int32_t condition = elab_new_operation(g, read, last);
        cdfg_set_prev(g, read, condition);
        return {condition, rebuilt};
    }
    int32_t before = cdfg_prev(g, last);
    cdfg_set_prev(g, last, 0);
    if (!before) return {last, 0};
    cdfg_set_next(g, before, 0);
    return {last, rebuilt};
}

void ExpressionSplitter::split_condition(int32_t statement, int32_t attr, int32_t owner) {
    int32_t list = cdfg_get_node(g, statement, attr);
    if (!list) return;
    Chosen chosen = rebuild_condition(list, true);
    cdfg_set_node(g, statement, attr, chosen.condition);
    cdfg_set_prev(g, chosen.condition, statement);
    if (chosen.pulled) elab_insert_before(g, statement, elab_new_datapath(g, chosen.pulled, statement), owner);
    old_value_ = 0;
}

void ExpressionSplitter::split_return(int32_t statement, int32_t owner) {
    int32_t list = cdfg_get_node(g, statement, CfgReturn_EXP);
    if (!list) return;
    // A returned operation always goes through a temporary.
    Chosen chosen = rebuild_condition(list, false);
    cdfg_set_node(g, statement, CfgReturn_EXP, chosen.condition);
    cdfg_set_prev(g, chosen.condition, statement);
    if (chosen.pulled) elab_insert_before(g, statement, elab_new_datapath(g, chosen.pulled, statement), owner);
    old_value_ = 0;
}

void ExpressionSplitter::split_loop(int32_t loop, int32_t owner) {
    int32_t pulled = 0;
    for (int32_t part = cdfg_get_node(g, loop, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
        switch (cdfg_kind(g, part)) {
        case CFG_LOOP_INIT:
        case CFG_LOOP_STEP: {
            int32_t attr = cdfg_kind(g, part) == CFG_LOOP_INIT ? int32_t{CfgLoopInit_OPELIST} : int32_t{CfgLoopStep_OPELIST};
            int32_t list = rebuild(cdfg_get_node(g, part, attr), false, false, false);
            cdfg_set_node(g, part, attr, list);
            if (list) cdfg_set_prev(g, list, part);
            break;
        }
        case CFG_LOOP_COND: {
            int32_t list = cdfg_get_node(g, part, CfgLoopCond_CONDOPE);
            if (!list) break;
            Chosen chosen = rebuild_condition(list, true);
            cdfg_set_node(g, part, CfgLoopCond_CONDOPE, chosen.condition);
            cdfg_set_prev(g, chosen.condition, part);
            pulled = chosen.pulled;
            old_value_ = 0;
            break;
        }
        case CFG_LOOP_STAT: walk(cdfg_get_node(g, part, CfgLoopStat_CFG), part); break;
        default: break;
        }
    }
    if (pulled) place_before_tests(loop, owner, pulled);
}

void ExpressionSplitter::place_before_tests(int32_t loop, int32_t owner, int32_t pulled) {
    int32_t init = find_part(g, loop, CFG_LOOP_INIT);
    int32_t step = find_part(g, loop, CFG_LOOP_STEP);
    int32_t body = find_part(g, loop, CFG_LOOP_STAT);
    // Before every later test: at the end of the step, or where the body
    // ends and where a continue leaves it.
    if (step) {
        append_to_part(g, step, CfgLoopStep_OPELIST, cdx_copy_subtree(g, pulled));
    } else if (body) {
        copy_before_continues(cdfg_get_node(g, body, CfgLoopStat_CFG), body, pulled, loop);
        int32_t copy = elab_new_datapath(g, cdx_copy_subtree(g, pulled), loop);
        int32_t first = cdfg_get_node(g, body, CfgLoopStat_CFG);
        int32_t last = cdx_chain_last(g, first);
        if (!first) cdx_attach_child(g, body, copy);
        else if (cdfg_kind(g, last) == CFG_STATE_END) elab_insert_before(g, last, copy, body);
        else cdfg_insert_after(g, last, copy);
    }
    // Before the first test. A do-while loop tests first after its body,
    // where the copy above already stands; every other loop tests before
    // its first pass, with or without an init part.
    if (init) append_to_part(g, init, CfgLoopInit_OPELIST, pulled);
    else if (cdfg_get_int(g, loop, CfgLoopBegin_LOOPTYPE) != LOOP_DOWHILE)
        elab_insert_before(g, loop, elab_new_datapath(g, pulled, loop), owner);
}

void ExpressionSplitter::copy_before_continues(int32_t first, int32_t owner, int32_t pulled, int32_t position) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_CONTINUE)
            elab_insert_before(g, s, elab_new_datapath(g, cdx_copy_subtree(g, pulled), position), owner);
        // A continue inside a nested loop belongs to that loop.
        else if (kind != CFG_LOOP_BEGIN)
            elab_for_each_nested_list(g, s, [&](int32_t part) {
                copy_before_continues(elab_part_statements(g, part), part, pulled, position);
            });
    }
}
