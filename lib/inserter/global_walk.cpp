// The walk of the global conversion module, the globals a call reaches and
// the builders of the conversion functions.
#include <algorithm>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "mev_directive.h"
#include "mev_globals.h"
#include "sim_options.h"
#include "toolkit.h"

// Head of a singly linked list with one record per declaration, newest first. target_global adds
// to it, and it stays filled between collections until mev_target_globals_free empties it.
TargetGlobal *mev_target_globals = nullptr;

namespace {

// The two range tests depend on the order of the node kinds: a kind placed between the port and
// concat kinds of either group is taken for an operand here.
bool is_operand_kind(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

// The index expressions of the operand and of its members.
void walk_indices(CdfgGraph *g, int32_t operand, const MevWalk *walk) {
    // The outer loop steps through the member links, so for `a[i].b[j]` both i and j are walked,
    // as reads unless they hold an assignment themselves.
    for (int32_t n = operand; n; n = cdfg_get_node(g, n, DfgPort_STRSON))
        for (int32_t d = cdfg_get_node(g, n, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
            if (cdfg_kind(g, d) == DFG_DIMENSION) mev_walk_expression(g, cdfg_get_node(g, d, DfgDim_NODE), walk);
}

// The first node of the next chain that holds the node. (Climbing further, as
// to the statement's head, would lead from an assignment inside an operand
// back to the operation that holds it.)
int32_t chain_head(CdfgGraph *g, int32_t node) {
    // The prev link of a chain's first node leads to its parent, whose next link does not lead
    // back. That mismatch ends the climb.
    for (int32_t p; (p = cdfg_prev(g, node)) != 0 && cdfg_next(g, p) == node;) node = p;
    return node;
}

// The targets of an assignment: the nodes from the head of its chain up to the edge.
void walk_assignment(CdfgGraph *g, int32_t edge, const MevWalk *walk) {
    // An assignment is chained as target, edge, source, and its operation may name the edge
    // instead of the target, as mev_make_datapath allows. The targets therefore have to be looked
    // up backwards from the edge; the source follows it and is reached by the caller's own loop.
    for (int32_t n = chain_head(g, edge); n && n != edge; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
            walk_indices(g, n, walk);
            // The 1 marks the operand as written. Its indices were walked just before and count as
            // reads, so `a[i] = x` writes a and reads i.
            walk->operand(g, n, 1, walk);
        } else if (kind == DFG_OPERATION) {
            // An operation in target position is walked as an ordinary expression, so the operands
            // below it are reported with written 0.
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                mev_walk_expression(g, cdfg_get_node(g, n, attr), walk);
        }
    }
}

// Walks an initialiser in braces. Nested lists recurse, so `{{a, b}, c}` visits a, b and c in that
// order; nodes of other kinds are passed over.
void walk_initialiser(CdfgGraph *g, int32_t init, const MevWalk *walk) {
    for (int32_t n = init; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_MEMBER_LIST) walk_initialiser(g, cdfg_get_node(g, n, CfgMemberList_MEMBER), walk);
        else if (cdfg_kind(g, n) == CFG_MEMBER) mev_walk_expression(g, cdfg_get_node(g, n, CfgMember_SIGNAL), walk);
    }
}

// The visited functions of the current collection.
std::vector<int32_t> visited;

// Finds the record of a declaration or creates it, so that reads and writes from many places
// gather in one record. The flags start at 0 and are later set but not cleared.
TargetGlobal *target_global(CdfgGraph *g, int32_t decl, MemberListEntry *entry) {
    for (TargetGlobal *t = mev_target_globals; t; t = t->next)
        if (t->decl == decl) return t;
    auto *t = static_cast<TargetGlobal *>(tk_alloc(sizeof(TargetGlobal)));
    // The next line writes through t, so this call must not return.
    if (!t) sim_out_of_memory();
    *t = TargetGlobal{decl, entry, 0, 0, 0, mev_target_globals};
    // The directives are read once, when the record is created. If several of them are port
    // directives, the last one in the chain sets the direction.
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
        DirectiveSpec spec;
        if (mev_read_directive(g, d, &spec) && spec.is_port) t->port_direction = spec.direction;
        // Runs whether or not the directive could be read, so each spec is released before the
        // next one is declared.
        sim_directive_spec_release(&spec);
    }
    mev_target_globals = t;
    return t;
}

// The operand hands out the address of (part of) its variable: `&g[0]`, or an
// array named without an index. Whatever is written through that pointer
// lands in the variable, so it counts as written.
bool address_escapes(CdfgGraph *g, int32_t operand) {
    // The address flag is looked up on the last member: for `&s.a` that is the node of a, not that
    // of s.
    int32_t last = operand;
    for (int32_t n = operand; n; n = cdfg_get_node(g, n, DfgPort_STRSON)) last = n;
    if (cdfg_get_int(g, last, DfgPort_ADDRFLG)) return true;
    int32_t decl = cdfg_get_node(g, last, DfgPort_DECL);
    // A variable declared as a pointer holds the address of something else, so passing on its
    // value does not expose the variable itself.
    if (!decl || cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0) return false;
    // The declaration is no pointer here, so a pointer type for the whole operand means that an
    // array was named with too few indices to reach an element.
    ExprType type{};
    cdx_expr_type(g, operand, &type);
    return type.pointer_depth > 0;
}

// Operand callback of the collection. The declaration is taken from the outermost node, so `s.a.b`
// counts for s. Declarations that the member list does not hold are ignored.
void collect_operand(CdfgGraph *g, int32_t operand, int written, const MevWalk *) {
    int32_t decl = cdfg_get_node(g, operand, DfgPort_DECL);
    MemberListEntry *entry = decl ? sim_member_list_find(decl) : nullptr;
    if (!entry) return;
    TargetGlobal *t = target_global(g, decl, entry);
    if (written) {
        t->written = 1;
    } else {
        t->read = 1;
        if (address_escapes(g, operand)) t->written = 1;
    }
}

// Walks a function's statements at most once per collection. The function is entered in the
// visited list before its body is walked; otherwise two functions that call each other would
// recurse without end. A zero or a node of another kind, as a call without a known target may
// give, is ignored.
void walk_function_once(CdfgGraph *g, int32_t function, const MevWalk *walk) {
    if (!function || cdfg_kind(g, function) != CFG_FUNCTION) return;
    if (std::find(visited.begin(), visited.end(), function) != visited.end()) return;
    visited.push_back(function);
    mev_walk_statements(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), walk);
}

// A pointer handed to a call counts as written; the called function is walked too.
void collect_call(CdfgGraph *g, int32_t call, const MevWalk *walk) {
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a)) {
        int32_t signal = cdfg_get_node(g, a, DfgPortInfo_SIGNAL);
        // The last node of the argument's chain decides whether a pointer is passed.
        int32_t last = cdx_chain_last(g, signal);
        int32_t kind = cdfg_kind(g, last);
        if (kind == DFG_INPUT_PORT || kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_PORT || kind == DFG_OUTPUT_VAR) {
            ExprType type{};
            cdx_expr_type(g, last, &type);
            if (type.pointer_depth > 0) walk->operand(g, last, 1, walk);
        }
        // The argument is walked as an expression as well, so a global passed as a pointer ends up
        // both written and read.
        mev_walk_expression(g, signal, walk);
    }
    walk_function_once(g, cdfg_jump(g, call), walk);
}

} // namespace

// Reports what the arguments use without entering the called function. It is the default for walks
// that have no call callback.
void mev_walk_call_arguments(CdfgGraph *g, int32_t call, const MevWalk *walk) {
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        mev_walk_expression(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL), walk);
}

// The core of the walk: goes through a chain of sibling nodes and hands operands to the operand
// callback and calls to the call callback. A zero first node is an empty chain, which also ends
// the recursion at missing operands of an operation.
void mev_walk_expression(CdfgGraph *g, int32_t first, const MevWalk *walk) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                mev_walk_expression(g, cdfg_get_node(g, n, attr), walk);
        } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
            // Handles the nodes in front of the edge; the loop then moves on to the source behind
            // it. For `a = b` entered at the edge, a is reported with 1 and b with 0.
            walk_assignment(g, n, walk);
        } else if (is_operand_kind(kind)) {
            walk_indices(g, n, walk);
            walk->operand(g, n, 0, walk);
        } else if (kind == DFG_FUNC_CALL) {
            // A call callback takes over the whole call: the arguments are not walked here, so the
            // callback has to do that itself, as collect_call does.
            if (walk->call) walk->call(g, n, walk);
            else mev_walk_call_arguments(g, n, walk);
        }
    }
}

void mev_walk_operations(CdfgGraph *g, int32_t first, const MevWalk *walk) {
    for (int32_t m = first; m; m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == DFG_MANAGE_OPERATION) mev_walk_expression(g, cdfg_get_node(g, m, DfgOpeman_OPE), walk);
}

void mev_walk_declarations(CdfgGraph *g, int32_t first, const MevWalk *walk) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        // Array sizes come first, then the members of a struct, then the initialiser.
        for (int32_t dim = cdfg_get_node(g, d, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
            if (cdfg_kind(g, dim) == DFG_DIMENSION) mev_walk_expression(g, cdfg_get_node(g, dim, DfgDim_NODE), walk);
        mev_walk_declarations(g, cdfg_get_node(g, cdfg_get_node(g, d, CfgDecl_STRUCTNODE), CfgStruct_MEMBER), walk);
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        int32_t kind = cdfg_kind(g, init);
        // An initialiser is either an expression or a list of members. A precedence edge is itself
        // passed over by the expression walk, which goes on to the nodes chained behind it.
        if (kind == DFG_OPERATION || kind == DFG_EDGE_PRESEDENCE) mev_walk_expression(g, init, walk);
        else walk_initialiser(g, init, walk);
    }
}

// Walks a chain of statements and recurses into the bodies of branches, cases and loops. Kinds
// without a case here are passed over, so a new statement kind that holds operations needs its own
// entry.
void mev_walk_statements(CdfgGraph *g, int32_t first, const MevWalk *walk) {
    for (int32_t st = first; st; st = cdfg_next(g, st)) {
        switch (cdfg_kind(g, st)) {
        case CFG_DECLARE_DEF: mev_walk_declarations(g, cdfg_get_node(g, st, CfgDeclDef_DECL), walk); break;
        case CFG_STATE_DATAPATH: mev_walk_operations(g, cdfg_get_node(g, st, CfgDatapath_OPELIST), walk); break;
        case CFG_RETURN: mev_walk_operations(g, cdfg_get_node(g, st, CfgReturn_EXP), walk); break;
        case CFG_STATE_IF:
            mev_walk_operations(g, cdfg_get_node(g, st, CfgStateIf_CONDOPE), walk);
            for (int32_t b = cdfg_get_node(g, st, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) mev_walk_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG), walk);
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) mev_walk_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG), walk);
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            mev_walk_operations(g, cdfg_get_node(g, st, CfgStateCase_CONDOPE), walk);
            for (int32_t item = cdfg_get_node(g, st, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM)
                    mev_walk_statements(g, cdfg_get_node(g, item, CfgCaseItem_CFG), walk);
            break;
        case CFG_LOOP_BEGIN:
            // The parts of a loop are visited in the order in which they are chained, not in a
            // fixed order of init, condition, step and body.
            for (int32_t part = cdfg_get_node(g, st, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                switch (cdfg_kind(g, part)) {
                case CFG_LOOP_INIT: mev_walk_operations(g, cdfg_get_node(g, part, CfgLoopInit_OPELIST), walk); break;
                case CFG_LOOP_COND: mev_walk_operations(g, cdfg_get_node(g, part, CfgLoopCond_CONDOPE), walk); break;
                case CFG_LOOP_STEP: mev_walk_operations(g, cdfg_get_node(g, part, CfgLoopStep_OPELIST), walk); break;
                case CFG_LOOP_STAT: mev_walk_statements(g, cdfg_get_node(g, part, CfgLoopStat_CFG), walk); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
}

void mev_walk_unconverted_functions(CdfgGraph *g, InfoTable *info, const char *file_name, int32_t first_element,
                                    const MevWalk *walk) {
    for (int32_t f = first_element; f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
        const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
        // A function is looked up by name together with its file, so functions of the same name in
        // two files are told apart. Without either name it is skipped.
        if (!name || !file_name || inf_has_function(info, name, file_name)) continue;
        mev_walk_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG), walk);
        mev_walk_declarations(g, cdfg_get_node(g, f, CfgFunc_DECLARE), walk);
    }
}

void mev_walk_unconverted_files(CdfgGraph *g, InfoTable *info, const MevWalk *walk) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        if (cdfg_kind(g, file) == CFG_FILEINFO)
            mev_walk_unconverted_functions(g, info, cdfg_get_string(g, file, CfgFileinfo_NAME),
                                           cdfg_get_node(g, file, CfgFileinfo_ELEMENT), walk);
}

// Adds the globals reached from one callee to mev_target_globals. The list is not emptied first,
// so calls for several callees accumulate; free it in between to keep them apart.
void mev_collect_target_globals(CdfgGraph *g, int32_t callee) {
    visited.clear();
    MevWalk walk{collect_operand, collect_call, nullptr};
    walk_function_once(g, callee, &walk);
    visited.clear();
}

// The head moves on before its record is freed, and the list ends as null, so it can be filled
// again or freed twice. The member list entries that the records point to are left alone.
void mev_target_globals_free() {
    while (TargetGlobal *t = mev_target_globals) {
        mev_target_globals = t->next;
        tk_free(t);
    }
}

int32_t mev_make_conv_function(CdfgGraph *g, int32_t decl, int32_t file, const char *prefix) {
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    // Prefix `conv` and declaration `g` give `conv_g`; a declaration without a name gives `conv_`.
    std::string text = std::string(prefix) + "_" + (name ? name : "");
    int32_t f = cdx_create_node_like(g, CFG_FUNCTION, 0);
    cdfg_set_string(g, f, CfgFunc_NAME, text.c_str());
    cdfg_set_int(g, f, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    // The function goes behind the last element of the file. In an empty file it becomes the first
    // element and its prev link names the file, which is how a first child refers to its parent.
    int32_t last = cdx_chain_last(g, cdfg_get_node(g, file, CfgFileinfo_ELEMENT));
    if (last) {
        cdfg_set_next(g, last, f);
        cdfg_set_prev(g, f, last);
    } else {
        cdfg_set_node(g, file, CfgFileinfo_ELEMENT, f);
        cdfg_set_prev(g, f, file);
    }
    return f;
}

void mev_add_conv_prototype(CdfgGraph *g, int32_t function, int32_t caller) {
    int32_t proto = cdx_create_node_like(g, CFG_PROTO_FUNC, 0);
    cdfg_set_string(g, proto, CfgFunc_NAME, cdfg_get_string(g, function, CfgFunc_NAME));
    cdfg_set_int(g, proto, CfgFunc_RETTYPE, cdfg_get_int(g, function, CfgFunc_RETTYPE));
    // The old head has to be read before the prototype replaces it, or the caller's existing
    // declarations would be lost.
    int32_t first = cdfg_get_node(g, caller, CfgFunc_DECLARE);
    cdfg_set_node(g, caller, CfgFunc_DECLARE, proto);
    cdfg_set_prev(g, proto, caller);
    cdfg_set_next(g, proto, first);
    if (first) cdfg_set_prev(g, first, proto);
}

void mev_insert_conv_call(CdfgGraph *g, int32_t function, int32_t operation, int after) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, operation);
    cdfg_set_string(g, call, DfgFuncCall_NAME, cdfg_get_string(g, function, CfgFunc_NAME));
    // The call is wrapped because the chain of a statement is made of managing operations, and the
    // walk skips anything else found there.
    int32_t manage = cdx_wrap_operation(g, call, operation);
    if (after) {
        // Read before the next link of the operation is overwritten, so the rest of the chain can
        // be hung behind the new call.
        int32_t behind = cdfg_next(g, operation);
        cdfg_set_next(g, operation, manage);
        cdfg_set_prev(g, manage, operation);
        cdfg_set_next(g, manage, behind);
        if (behind) cdfg_set_prev(g, behind, manage);
        return;
    }
    int32_t before = cdfg_prev(g, operation);
    // If the datapath itself is the previous node, the operation was the first in its list, and
    // the head of the list has to move to the call.
    if (before && cdfg_kind(g, before) == CFG_STATE_DATAPATH) cdfg_set_node(g, before, CfgDatapath_OPELIST, manage);
    else if (before) cdfg_set_next(g, before, manage);
    cdfg_set_prev(g, manage, before);
    cdfg_set_next(g, manage, operation);
    cdfg_set_prev(g, operation, manage);
}
