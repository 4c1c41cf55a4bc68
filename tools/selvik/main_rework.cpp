// The pass "Changing main function": the user's main becomes _main, calls
// under a module directive become target calls and calls under an evFunc
// directive or-assign their result to the simulation's error variable; then
// the arguments of every target call are reworked.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_ports.h"
#include "toolkit.h"

// Singly linked list with the newest call at its head: test_call prepends, so the rework in
// mev_change_main_function meets the calls in reverse scan order, last call first. Nodes and their
// two strings belong to this list until mev_target_calls_free.
TargetCall *mev_target_calls = nullptr;
std::vector<EvaluationCall> mev_evaluation_calls;
// Stays 0 when the design has no function called main, and then nothing is renamed.
int32_t mev_main_function = 0;

namespace {

const char kMainName[] = "_main";
const char kErrorVariable[] = "__bvnsim_error";

// Position of the scan. scan_body overwrites statement and operation for each operation it enters,
// so a value is good only while that operation's chain is being scanned.
struct ScanState {
    int32_t file;
    const char *file_name;
    int32_t function;
    const char *function_name;
    int32_t statement;
    int32_t operation;
};

// The rework context of one target call.
struct ReworkContext {
    TargetCall *call = nullptr;
    std::vector<TargetArg> args;
    // Declaration node that collects this call's copies; 0 until holder() first needs it, so a
    // call without copies adds nothing to the file.
    int32_t holder = 0;
    // Declarations queued during the argument loop. They join the holder only after every argument
    // is done, and so come behind copies added directly by mev_holder_add_decl.
    std::vector<int32_t> pending;
    // Pairs of original declaration and copy, valid for the current call only because
    // reset_context empties them.
    std::vector<std::pair<int32_t, int32_t>> copies;
};
ReworkContext ctx;

// Turns null into an empty string and ends the run through sim_out_of_memory on failure, so
// callers need no null check. The result is released with tk_free.
char *own_copy(const char *text) {
    char *copy = tk_strdup(text ? text : "");
    if (!copy) sim_out_of_memory();
    return copy;
}

// The functions the information file names for conversion.
InfoTable *scan_info = nullptr;

// The first directive that begins with "module" or "evFunc" decides.
void test_call(CdfgGraph *g, int32_t call, const ScanState &s) {
    for (int32_t d = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE); d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        if (!std::strncmp(text, "module", 6)) {
            int32_t callee = cdfg_jump(g, call);
            // A jump target that is no function counts as no callee. Such a call, if kept, has no
            // parameters in nth_parameter, and mev_rework_target_call then skips its arguments.
            if (callee && cdfg_kind(g, callee) != CFG_FUNCTION) callee = 0;
            // a callee the information file leaves out is converted by no one
            if (!sim_info_names_callee(g, scan_info, callee)) return;
            // The block is raw memory, so the fields get their defaults by assignment before use.
            // It is released with tk_free and no destructor runs, which is why the names are held
            // as separately freed copies.
            auto *t = static_cast<TargetCall *>(tk_alloc(sizeof(TargetCall)));
            if (!t) sim_out_of_memory();
            *t = TargetCall{};
            t->callee = callee;
            t->call = call;
            t->caller = s.function;
            t->operation = s.operation;
            t->statement = s.statement;
            t->file = s.file;
            t->file_name = own_copy(s.file_name);
            t->caller_name = own_copy(s.function_name);
            t->next = mev_target_calls;
            mev_target_calls = t;
            return;
        }
        if (!std::strncmp(text, "evFunc", 6)) {
            mev_evaluation_calls.push_back({call, s.operation});
            return;
        }
    }
}

// Right operands only: calls in left operands and inside call arguments are
// not looked at.
void scan_chain(CdfgGraph *g, int32_t first, const ScanState &s) {
    // For "a = b + f(x)" the scan goes from "=" to its right operand "+", then to that one's right
    // operand f, which test_call receives.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) scan_chain(g, cdfg_get_node(g, n, DfgOpe_RIGHT), s);
        else if (kind == DFG_FUNC_CALL) test_call(g, n, s);
    }
}

// Statements of a body; returns, CASEX/CASEZ and loop control lists are not
// test-bench statements that can hold a target call.
void scan_body(CdfgGraph *g, int32_t first, ScanState &s) {
    for (int32_t st = first; st; st = cdfg_next(g, st)) {
        switch (cdfg_kind(g, st)) {
        case CFG_STATE_DATAPATH:
            for (int32_t m = cdfg_get_node(g, st, CfgDatapath_OPELIST); m; m = cdfg_next(g, m)) {
                if (cdfg_kind(g, m) != DFG_MANAGE_OPERATION) continue;
                // The statement is recorded along with the operation because the argument rework
                // later inserts its bind and transfer statements directly before or after it.
                s.statement = st;
                s.operation = m;
                scan_chain(g, cdx_top_operation(g, cdfg_get_node(g, m, DfgOpeman_OPE)), s);
            }
            break;
        case CFG_STATE_IF:
            // Only the bodies of the branches are entered, so a call within the condition itself
            // is not collected.
            for (int32_t b = cdfg_get_node(g, st, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) scan_body(g, cdfg_get_node(g, b, CfgIfThen_CFG), s);
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) scan_body(g, cdfg_get_node(g, b, CfgIfElse_CFG), s);
            }
            break;
        case CFG_STATE_CASE:
            for (int32_t item = cdfg_get_node(g, st, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) scan_body(g, cdfg_get_node(g, item, CfgCaseItem_CFG), s);
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, st, CfgLoopBegin_CFG); part; part = cdfg_next(g, part))
                if (cdfg_kind(g, part) == CFG_LOOP_STAT) scan_body(g, cdfg_get_node(g, part, CfgLoopStat_CFG), s);
            break;
        default: break;
        }
    }
}

// Walks file by file and function by function. The graph is only read here; all edits wait until
// the scan has ended, so the scan never meets nodes the pass itself creates.
void scan_design(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        ScanState s{file, cdfg_get_string(g, file, CfgFileinfo_NAME), 0, nullptr, 0, 0};
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            // A later main replaces an earlier one.
            if (name && !std::strcmp(name, "main")) {
                mev_main_function = f;
                sim_main_function = f;
                sim_main_file = file;
            }
            s.function = f;
            s.function_name = name;
            scan_body(g, cdfg_get_node(g, f, CfgFunc_STARTCFG), s);
        }
    }
}

// The statement's expression becomes the right operand of
// "__bvnsim_error |= ...".
void wrap_evaluation_call(CdfgGraph *g, const EvaluationCall &e) {
    // The old expression has to be fetched before the new operation takes its place. "r =
    // check(x)" ends up as "__bvnsim_error |= (r = check(x))", so the user's own assignment still
    // happens.
    int32_t top = cdx_top_operation(g, cdfg_get_node(g, e.operation, DfgOpeman_OPE));
    int32_t port = cdx_create_node_like(g, DFG_OUTPUT_PORT, e.call);
    // The port carries the variable's name alone; no declaration is linked to it here.
    cdfg_set_string(g, port, DfgPort_NAME, kErrorVariable);
    int32_t op = cdx_create_node_like(g, DFG_OPERATION, e.call);
    cdfg_set_int(g, op, DfgOpe_TYPE, CALC_OrEqu);
    cdfg_set_node(g, op, DfgOpe_LEFT, port);
    cdfg_set_prev(g, port, op);
    cdfg_set_node(g, op, DfgOpe_RIGHT, top);
    if (top) cdfg_set_prev(g, top, op);
    cdfg_set_node(g, e.operation, DfgOpeman_OPE, op);
    cdfg_set_prev(g, op, e.operation);
}

// Counts declarations only, from 0, and passes over other nodes in the list. With a declaration,
// another node and a declaration, index 1 gives the third node. Returns 0 without a callee or past
// the last parameter.
int32_t nth_parameter(CdfgGraph *g, int32_t callee, int index) {
    if (!callee) return 0;
    for (int32_t p = cdfg_get_node(g, callee, CfgFunc_ARGLIST); p; p = cdfg_next(g, p)) {
        if (cdfg_kind(g, p) != CFG_DECLARE) continue;
        if (index-- == 0) return p;
    }
    return 0;
}

bool is_variable_operand(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// Takes a snapshot of the arguments before any of them is changed. The pointer rework later points
// operands at copies, but arg_decl still holds the original declaration, so mev_arg_direction can
// go on matching by it. An argument that does not end in a port keeps arg_decl 0.
void build_arg_table(CdfgGraph *g, TargetCall *call) {
    ctx.args.clear();
    int index = 0;
    for (int32_t a = cdfg_get_node(g, call->call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a), ++index) {
        TargetArg t{a, cdfg_get_node(g, a, DfgPortInfo_SIGNAL), 0, 0};
        int32_t inner = mev_last_member(g, cdx_chain_last(g, t.expr));
        if (inner && (cdx_is_input_port_kind(cdfg_kind(g, inner)) || cdx_is_output_port_kind(cdfg_kind(g, inner))))
            t.arg_decl = cdfg_get_node(g, inner, DfgPort_DECL);
        ctx.args.push_back(t);
    }
    for (size_t i = 0; i < ctx.args.size(); ++i) ctx.args[i].param = nth_parameter(g, call->callee, int(i));
}

// The holder of the current call's copies, made on first use in front of the
// calling function.
int32_t holder(CdfgGraph *g) {
    if (ctx.holder) return ctx.holder;
    TargetCall *call = ctx.call;
    int32_t h = cdx_create_node_like(g, CFG_DECLARE_DEF, call->caller);
    // Must be read before the caller's back link is changed below. The first element of a list has
    // its parent, here the file node, or nothing as predecessor; in that case the file's element
    // link has to move to the holder instead of a sibling's next link.
    int32_t before = cdfg_prev(g, call->caller);
    if (!before || (before == call->file && cdfg_get_node(g, call->file, CfgFileinfo_ELEMENT) == call->caller))
        cdfg_set_node(g, call->file, CfgFileinfo_ELEMENT, h);
    else
        cdfg_set_next(g, before, h);
    cdfg_set_prev(g, h, before ? before : call->file);
    cdfg_set_next(g, h, call->caller);
    cdfg_set_prev(g, call->caller, h);
    ctx.holder = h;
    return h;
}

// Run before each call and once after the last. Without it a call would take over the holder and
// the copies of the call handled before it.
void reset_context() {
    ctx.call = nullptr;
    ctx.args.clear();
    ctx.holder = 0;
    ctx.pending.clear();
    ctx.copies.clear();
}

} // namespace

// Tries the plain joined name first, then numbered ones: "_bvntmp_" and "y" give "_bvntmp_y", then
// "_bvntmp__y_000", "_bvntmp__y_001" and so on. The chosen name is registered at once, so the next
// request cannot get it again. The caller frees the result with tk_free.
char *mev_unique_name(const char *prefix, const char *name) {
    std::string candidate = std::string(prefix) + name;
    for (int counter = 0; cdx_name_exists(candidate.c_str()); ++counter) {
        char number[16];
        std::snprintf(number, sizeof number, "%.3d", counter);
        candidate = std::string(prefix) + "_" + name + "_" + number;
    }
    cdx_add_name(candidate.c_str());
    return own_copy(candidate.c_str());
}

const std::vector<TargetArg> &mev_target_args() { return ctx.args; }
TargetCall *mev_current_call() { return ctx.call; }

// Returns 1 for input, 2 for output and 0 for both or unknown, which callers treat as needing
// transfers in both directions. Only the first word of a directive counts, in any letter case, and
// "inout" decides at once. Separate input and output directives on one parameter also add up to 0.
int mev_param_direction(CdfgGraph *g, int32_t param) {
    bool input = false, output = false;
    for (int32_t d = cdfg_get_node(g, param, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != INFO_DIRECTIVE || cdfg_get_int(g, d, DfgDirective_TYPE) != CDFG_DIRE_BRIVAN) continue;
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        char *copy = own_copy(text);
        tk_to_lower(copy);
        char *words[1];
        int n = tk_split(1, words, copy, " \t:.\n");
        std::string head = n ? words[0] : "";
        tk_free(copy);
        if (head == "inout") return 0;
        if (head == "input") input = true;
        if (head == "output") output = true;
    }
    if (input && output) return 0;
    return input ? 1 : output ? 2 : 0;
}

// Joins the directions of all arguments of the current call that share one declaration. In f(a, a)
// with an input and an output parameter the result is 0, since the single copy of a has to be
// moved both ways. Structs, and declarations that match no argument, give 0 as well.
int mev_arg_direction(CdfgGraph *g, int32_t decl) {
    bool input = false, output = false;
    for (const TargetArg &a : ctx.args) {
        if (!decl || a.arg_decl != decl) continue;
        if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return 0;
        int d = mev_param_direction(g, a.param);
        if (d == 0) return 0;
        if (d == 1) input = true;
        else output = true;
    }
    if (input && output) return 0;
    return input ? 1 : output ? 2 : 0;
}

// Appends at the end of the list, so declarations keep the order in which they were added. The new
// declaration's own next link is not cleared here; one taken from another chain has to be cut
// loose first.
void mev_holder_add_decl(CdfgGraph *g, int32_t decl) {
    int32_t h = holder(g);
    int32_t last = cdx_chain_last(g, cdfg_get_node(g, h, CfgDeclDef_DECL));
    if (last) {
        cdfg_set_next(g, last, decl);
        cdfg_set_prev(g, decl, last);
    } else {
        cdfg_set_node(g, h, CfgDeclDef_DECL, decl);
        cdfg_set_prev(g, decl, h);
    }
}

// Compares by name, not by node, and does not create a holder just to answer.
int mev_holder_has_decl(CdfgGraph *g, int32_t decl) {
    if (!ctx.holder) return 0;
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    for (int32_t d = cdfg_get_node(g, ctx.holder, CfgDeclDef_DECL); d && name; d = cdfg_next(g, d)) {
        const char *other = cdfg_get_string(g, d, CfgDecl_NAME);
        if (other && !std::strcmp(other, name)) return 1;
    }
    return 0;
}

void mev_pending_decl_add(int32_t decl) { ctx.pending.push_back(decl); }

int32_t mev_arg_copy_find(int32_t decl) {
    for (const auto &[original, copy] : ctx.copies)
        if (original == decl) return copy;
    return 0;
}

void mev_arg_copy_add(int32_t decl, int32_t copy) { ctx.copies.push_back({decl, copy}); }

// Expects ctx.call to be set to this call already, because holder() and the copy builders read it
// from there. The loop holds references into ctx.args, so nothing called from it may change that
// table.
int mev_rework_target_call(CdfgGraph *g, TargetCall *call) {
    mev_struct_copies_new_call();
    build_arg_table(g, call);
    for (const TargetArg &a : ctx.args) {
        if (!a.expr || !a.param) continue;
        int32_t op = cdx_chain_last(g, a.expr);
        // Constants and computed expressions are left as they are; only a variable or a member
        // path can be replaced by a copy.
        if (!is_variable_operand(cdfg_kind(g, op))) continue;
        int32_t inner_decl = cdfg_get_node(g, mev_last_member(g, op), DfgPort_DECL);
        if (!inner_decl) continue;
        // Dimensions count like pointers: a parameter "int v[4]" gives 0 + 1 and is handled as a
        // pointer.
        int param_is_pointer =
            cdfg_get_int(g, a.param, CfgDecl_POINTERCNT) + cdfg_get_int(g, a.param, CfgDecl_DIMCNT) > 0;
        // The bench's own data the argument names or takes the address of
        // ("y", "&m", "&w", "&y[k]").
        if (param_is_pointer && cdfg_get_int(g, cdfg_get_node(g, op, DfgPort_DECL), CfgDecl_POINTERCNT) == 0)
            mev_clear_if_unwritten(g, call->caller, cdfg_get_node(g, op, DfgPort_DECL));
        if (cdfg_get_int(g, inner_decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            mev_rework_struct_arg(g, call, a, param_is_pointer);
        else if (param_is_pointer)
            mev_rework_pointer_arg(g, call, a);
        // A scalar passed to a scalar parameter is linked by format later.
    }
    for (int32_t d : ctx.pending) {
        cdfg_set_next(g, d, 0);
        mev_holder_add_decl(g, d);
    }
    ctx.pending.clear();
    // Then the saved pointers made for this call.
    for (int32_t d = mev_orig_copies_chain(g); d;) {
        // The successor is read first because the next line cuts the link that leads to it.
        int32_t next = cdfg_next(g, d);
        cdfg_set_next(g, d, 0);
        mev_holder_add_decl(g, d);
        d = next;
    }
    return 0;
}

int mev_change_main_function(CdfgGraph *g, InfoTable *info) {
    mev_main_function = 0;
    scan_info = info;
    scan_design(g);
    scan_info = nullptr;
    // Renaming waits until the scan is over, since the scan finds the function by its old name.
    // Only the last main found is renamed.
    if (mev_main_function) cdfg_set_string(g, mev_main_function, CfgFunc_NAME, kMainName);
    for (const EvaluationCall &e : mev_evaluation_calls) wrap_evaluation_call(g, e);
    for (TargetCall *t = mev_target_calls; t; t = t->next) {
        reset_context();
        ctx.call = t;
        // The copy records take their function and file names from these settings, so they must
        // match the call before its rework starts.
        sim_set_current_function(t->caller_name);
        sim_set_current_file(t->file_name);
        mev_rework_target_call(g, t);
        // Kept on the call because the next reset_context forgets the holder; 0 means that no
        // copies were made.
        t->copy_decls = ctx.holder ? cdfg_get_node(g, ctx.holder, CfgDeclDef_DECL) : 0;
    }
    mev_struct_copies_done();
    reset_context();
    return 0;
}

// The head moves on before its node is freed, so the list is valid at every step and a second run
// finds nothing to do. Records of argument copies point at these name strings, so this has to wait
// until those records are no longer read.
void mev_target_calls_free() {
    while (TargetCall *t = mev_target_calls) {
        mev_target_calls = t->next;
        tk_free(t->file_name);
        tk_free(t->caller_name);
        tk_free(t);
    }
    mev_evaluation_calls.clear();
    mev_evaluation_calls.shrink_to_fit();
}
