// Use counts: how often converted code (module functions and what they call)
// refers to each declaration. A file-scope variable gets bind statements only
// when its count is not zero.
#include <set>
#include <utility>

#include "pendor.h"

namespace {

// Carries a counting flag down the call graph. The walk starts at main with the flag off; a call
// with a directive of kind 1 switches it on for its callee and for what that callee calls.
// References met with the flag off change nothing.
class CountWalk {
public:
    explicit CountWalk(ProfilerContext &ctx) : ctx_(ctx), c_(ctx.cdfg) {}

    // Each function is walked once per counting flag: only whether a count is
    // zero matters, and a shared callee would otherwise cost once per path.
    void function(int file, int fn, bool counting) {
        // The mark is set before the body is walked, so recursive functions end here too. A
        // function reached first from plain code and later from converted code is still walked a
        // second time, because the flag is part of the key.
        if (!visited_.insert({fn, counting}).second) return;
        for (int s = c_.get_node(fn, CfgFunc_STARTCFG); s; s = c_.next(s)) statement(file, s, counting);
    }

private:
    void statements(int file, int first, bool counting) {
        for (int s = first; s; s = c_.next(s)) statement(file, s, counting);
    }

    void statement(int file, int s, bool counting) {
        switch (c_.kind(s)) {
        case CFG_STATE_DATAPATH:
            for (int m = c_.get_node(s, CfgDatapath_OPELIST); m && c_.kind(m) == DFG_MANAGE_OPERATION; m = c_.next(m))
                expression(file, m, counting);
            break;
        case CFG_STATE_IF: {
            expression(file, c_.get_node(s, CfgStateIf_CONDOPE), counting);
            int then_part = c_.get_node(s, CfgStateIf_STATOPE);
            statements(file, c_.get_node(then_part, CfgIfThen_CFG), counting);
            // The else part is the sibling that follows the then part, so a missing else shows as
            // 0 here.
            if (int else_part = c_.next(then_part)) statements(file, c_.get_node(else_part, CfgIfElse_CFG), counting);
            break;
        }
        case CFG_STATE_CASE:
            expression(file, c_.get_node(s, CfgStateCase_CONDOPE), counting);
            for (int item = c_.get_node(s, CfgStateCase_STATOPE); item; item = c_.next(item))
                if (c_.kind(item) == CFG_CASE_ITEM) statements(file, c_.get_node(item, CfgCaseItem_CFG), counting);
            break;
        case CFG_LOOP_BEGIN:
            for (int part = c_.get_node(s, CfgLoopBegin_CFG); part; part = c_.next(part)) {
                switch (c_.kind(part)) {
                case CFG_LOOP_INIT:
                case CFG_LOOP_COND:
                case CFG_LOOP_STEP:
                    // The init, condition and step parts keep their expressions in the same slot,
                    // so one loop serves all three.
                    for (int e = c_.get_node(part, 2); e; e = c_.next(e)) expression(file, e, counting);
                    break;
                case CFG_LOOP_STAT: statements(file, c_.get_node(part, CfgLoopStat_CFG), counting); break;
                default: break;
                }
            }
            break;
        case CFG_RETURN: expression(file, c_.get_node(s, CfgReturn_EXP), counting); break;
        default: break;
        }
    }

    static bool is_reference(int kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

    void operand(int file, int node, bool counting) {
        node = c_.skip_precedence(node);
        if (!node) return;
        if (is_reference(c_.kind(node)))
            reference(node, counting);
        else
            expression(file, node, counting);
    }

    void expression(int file, int e, bool counting) {
        if (!e) return;
        // A holder is replaced by the operation it holds, so callers may pass either a holder or a
        // bare expression node.
        if (c_.kind(e) == DFG_MANAGE_OPERATION) e = c_.skip_precedence(c_.get_node(e, DfgOpeman_OPE));
        if (!e) return;
        switch (c_.kind(e)) {
        case DFG_OPERATION:
            for (int slot : {DfgOpe_COND, DfgOpe_LEFT, DfgOpe_RIGHT}) operand(file, c_.get_node(e, slot), counting);
            break;
        case DFG_EDGE_BLOCKING: {
            // An assignment is a chain of target, edge and value, entered at the edge. The target
            // is therefore found backwards, past precedence nodes, and the value forwards.
            int target = c_.prev(e);
            while (target && c_.kind(target) == DFG_EDGE_PRESEDENCE) target = c_.prev(target);
            if (is_reference(c_.kind(target))) reference(target, counting);
            expression(file, c_.skip_precedence(c_.next(e)), counting);
            break;
        }
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR: reference(e, counting); break;
        case DFG_FUNC_CALL: call(file, e, counting); break;
        default: break;
        }
    }

    void call(int file, int c, bool counting) {
        int directive = c_.get_node(c, DfgFuncCall_DIRECTIVE);
        int kind = directive ? pfl_directive_kind(c_.get_string(directive, DfgDirective_STR)) : 0;
        // A call under a directive of another kind is left out altogether, neither its callee nor
        // its arguments being walked.
        if (directive && kind != 1) return;
        int callee_file = 0, callee = 0;
        bool found = pfl_find_function(c_, file, c_.get_string(c, DfgFuncCall_NAME), &callee_file, &callee) == 0;
        if (directive) {
            // Counting is switched on here whatever the caller's flag was. The arguments of this
            // call are not counted, since the call itself stands outside the converted function.
            if (found) function(callee_file, callee, true);
            return;
        }
        // An ordinary call hands its own flag on, so a helper called by a module function counts
        // and the same helper called from main does not. A callee that is not found is skipped,
        // but its arguments still count.
        if (found) function(callee_file, callee, counting);
        for (int a = c_.get_node(c, DfgFuncCall_ARGLIST); a; a = c_.next(a)) {
            int arg = c_.skip_precedence(c_.get_node(a, DfgPortInfo_SIGNAL));
            if (is_reference(c_.kind(arg))) reference(arg, counting);
        }
    }

    void reference(int r, bool counting) {
        if (!counting) return;
        // The count is kept under the declaration that the global map gives for this one, so that
        // references through different declarations of one global can add up in a single entry.
        if (int decl = c_.get_node(r, DfgPort_DECL)) ++ctx_.use_counts[cdx_global_map_definition(ctx_.globals, decl)];
        // The variables used as indices are read as well: a[i[k]] adds one each to a, i and k.
        for (int d = c_.get_node(r, DfgPort_DIMNODE); d; d = c_.next(d)) {
            int index = c_.skip_precedence(c_.get_node(d, DfgDim_NODE));
            if (is_reference(c_.kind(index))) reference(index, counting);
        }
    }

    ProfilerContext &ctx_;
    CdfgAccess &c_;
    std::set<std::pair<int, bool>> visited_;
};

} // namespace

// Returns the main function directly under the file node, or 0. If there were several, the last
// one would be returned, and pfl_count_uses likewise keeps the last file that has one.
int pfl_find_main(ProfilerContext &ctx, int file) {
    CdfgAccess &c = ctx.cdfg;
    int found = 0;
    for (int e = c.get_node(file, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        const char *name = c.kind(e) == CFG_FUNCTION ? c.get_string(e, CfgFunc_NAME) : nullptr;
        if (name && std::string(name) == "main") found = e;
    }
    return found;
}

// Adds to ctx.use_counts without clearing it first. When no file has a main, nothing is walked and
// the counts stay as they are.
void pfl_count_uses(ProfilerContext &ctx) {
    CdfgAccess &c = ctx.cdfg;
    int main_file = 0, main_fn = 0;
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f)) {
        if (c.kind(f) != CFG_FILEINFO) continue;
        if (int m = pfl_find_main(ctx, f)) main_file = f, main_fn = m;
    }
    if (main_fn) CountWalk(ctx).function(main_file, main_fn, false);
}
