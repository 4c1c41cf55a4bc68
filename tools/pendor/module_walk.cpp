// The module-call walk: from main through the plain calls to every call
// under a `module` directive, which becomes an evaluation point.
#include "pendor.h"

namespace {

// Declared early because statements lead to chains and chains to statements again.
int walk_statement(ProfilerContext &ctx, PflFunction *f, const NodePosition &at);

int walk_chain(ProfilerContext &ctx, PflFunction *f, int owner, int slot) {
    CdfgAccess &c = ctx.cdfg;
    for (int s = c.get_node(owner, slot), next = 0; s; s = next) {
        // Taken before the step: what an evaluation point puts around the
        // call is not walked again.
        next = c.next(s);
        // An error ends the walk at once and is passed up through every level.
        if (walk_statement(ctx, f, {owner, slot, s}) != 0) return -1;
    }
    return 0;
}

int walk_expression(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int e);

int walk_call(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int call) {
    CdfgAccess &c = ctx.cdfg;
    // Kind 1 makes the call an evaluation point. Any other directive ends the walk here: neither
    // the arguments nor the called function are looked into.
    if (int directive = c.get_node(call, DfgFuncCall_DIRECTIVE)) {
        if (pfl_directive_kind(c.get_string(directive, DfgDirective_STR)) != 1) return 0;
        return pfl_instrument_module_call(ctx, f, at, call) == 0 ? 0 : -1;
    }
    // Arguments come before the called function, so a module call nested in one, as in g(f(x)), is
    // found as well and placed around the same statement.
    for (int a = c.get_node(call, DfgFuncCall_ARGLIST); a; a = c.next(a))
        walk_expression(ctx, f, at, c.skip_precedence(c.get_node(a, DfgPortInfo_SIGNAL)));
    // A function without a definition in the design, such as a library function, has no body to
    // walk.
    int found_file = 0, definition = 0;
    if (pfl_find_function(c, f->file->node, c.get_string(call, DfgFuncCall_NAME), &found_file, &definition) != 0)
        return 0;
    PflFunction *callee = pfl_function_of(ctx, definition);
    return callee ? pfl_walk_for_modules(ctx, callee) : 0;
}

int walk_expression(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int e) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(e) == DFG_MANAGE_OPERATION) e = c.skip_precedence(c.get_node(e, DfgOpeman_OPE));
    switch (c.kind(e)) {
    case DFG_OPERATION:
        for (int slot : {DfgOpe_COND, DfgOpe_LEFT, DfgOpe_RIGHT}) {
            // Slots the operation does not use give 0 and are skipped.
            int operand = c.skip_precedence(c.get_node(e, slot));
            if (operand && walk_expression(ctx, f, at, operand) != 0) return -1;
        }
        return 0;
    case DFG_EDGE_BLOCKING: {
        // Only the assigned value, which follows the edge, can lead to a call here. A plain
        // variable is not searched, nor are its indices.
        int value = c.skip_precedence(c.next(e));
        int k = c.kind(value);
        return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR ? 0 : walk_expression(ctx, f, at, value);
    }
    case DFG_FUNC_CALL: return walk_call(ctx, f, at, e);
    default: return 0;
    }
}

int walk_statement(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    int s = at.node;
    switch (c.kind(s)) {
    case CFG_STATE_DATAPATH:
        // The list is walked up to the first node that is not a managed operation.
        for (int m = c.get_node(s, CfgDatapath_OPELIST); m && c.kind(m) == DFG_MANAGE_OPERATION; m = c.next(m))
            if (walk_expression(ctx, f, at, m) != 0) return -1;
        return 0;
    case CFG_STATE_IF: {
        int then_part = c.get_node(s, CfgStateIf_STATOPE);
        // Just the branches are walked, not the condition. The else part, when there is one,
        // follows the then part.
        if (walk_chain(ctx, f, then_part, CfgIfThen_CFG) != 0) return -1;
        int else_part = c.next(then_part);
        return else_part ? walk_chain(ctx, f, else_part, CfgIfElse_CFG) : 0;
    }
    case CFG_STATE_CASE:
        for (int item = c.get_node(s, CfgStateCase_STATOPE); item; item = c.next(item))
            if (c.kind(item) == CFG_CASE_ITEM && walk_chain(ctx, f, item, CfgCaseItem_CFG) != 0) return -1;
        return 0;
    case CFG_LOOP_BEGIN:
        // Of the loop's parts only the body statements are walked, so a call in another part does
        // not become an evaluation point.
        for (int part = c.get_node(s, CfgLoopBegin_CFG); part; part = c.next(part))
            if (c.kind(part) == CFG_LOOP_STAT && walk_chain(ctx, f, part, CfgLoopStat_CFG) != 0) return -1;
        return 0;
    default: return 0;
    }
}

} // namespace

// Each function is walked once: a module call in a function that several
// calls reach is one evaluation point, and shared call graphs cost linear
// time.
int pfl_walk_for_modules(ProfilerContext &ctx, PflFunction *function) {
    if (function->walked || !function->original) return 0;
    // Set before going down, so a function that calls itself, directly or through others, meets
    // the mark and returns instead of recursing without end.
    function->walked = true;
    return walk_chain(ctx, function, function->original, CfgFunc_STARTCFG);
}
