// ormak's side of the walk from main: one function's statements and the
// bodies of loops, case items and if branches. Errors of a module-call
// conversion do not stop the walk.
#include "ormak.h"

namespace {

// The successor is read only after `s` has been walked. Statements inserted behind `s` are
// therefore visited too, those inserted in front are not, and `s` must still be linked in its
// chain afterwards.
void walk_chain(AcConverter &ctx, ProfileFunction *function, int owner, int slot) {
    for (int s = ctx.cdfg.get_node(owner, slot); s; s = ctx.cdfg.next(s))
        acb_walk_statement(ctx, function, owner, slot, s);
}

} // namespace

int acb_walk_function(AcConverter &ctx, ProfileFunction *function) {
    // A null function, or one without a node, is no error: there is just nothing to walk.
    if (function && function->functionNode) walk_chain(ctx, function, function->functionNode, CfgFunc_STARTCFG);
    return 0;
}

int acb_walk_statement(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement) {
    switch (ctx.cdfg.kind(statement)) {
    case CFG_STATE_DATAPATH:
        // The result is dropped on purpose of the walk going on: the operands are visited whatever
        // this call returns.
        be_walk_datapath(ctx, function, owner, slot, statement);
        return be_walk_operands(ctx, function, owner, slot, statement, statement, CfgDatapath_OPELIST,
                                ctx.cdfg.get_node(statement, CfgDatapath_OPELIST), true);
    case CFG_STATE_IF: return acb_walk_if(ctx, function, owner, slot, statement);
    case CFG_STATE_CASE: return acb_walk_case(ctx, function, owner, slot, statement);
    case CFG_LOOP_BEGIN: return acb_walk_loop(ctx, function, owner, slot, statement);
    // Other kinds hold no statements that this walk enters, so they count as success.
    default: return 0;
    }
}

int acb_walk_if(AcConverter &ctx, ProfileFunction *function, int, int, int statement) {
    int then_part = ctx.cdfg.get_node(statement, CfgStateIf_STATOPE);
    if (!then_part) return 0;
    walk_chain(ctx, function, then_part, CfgIfThen_CFG);
    // The else part is the sibling of the then part, so an if without an else ends here with a
    // null node.
    int else_part = ctx.cdfg.next(then_part);
    if (else_part) walk_chain(ctx, function, else_part, CfgIfElse_CFG);
    return 0;
}

int acb_walk_case(AcConverter &ctx, ProfileFunction *function, int, int, int statement) {
    for (int item = ctx.cdfg.get_node(statement, CfgStateCase_STATOPE); item; item = ctx.cdfg.next(item))
        walk_chain(ctx, function, item, CfgCaseItem_CFG);
    return 0;
}

int acb_walk_loop(AcConverter &ctx, ProfileFunction *function, int, int, int statement) {
    // The parts of a loop form one chain, and only those of kind CFG_LOOP_STAT are entered as
    // statement lists.
    for (int part = ctx.cdfg.get_node(statement, CfgLoopBegin_CFG); part; part = ctx.cdfg.next(part))
        if (ctx.cdfg.kind(part) == CFG_LOOP_STAT) walk_chain(ctx, function, part, CfgLoopStat_CFG);
    return 0;
}
