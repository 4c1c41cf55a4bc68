// Constant folding: where the constant evaluation is applied.
//
// Array dimensions are folded in every declaration of the design, so every
// later tool finds a literal size there. The statements and declarations of
// converted functions, and the declarations of the globals they use, are
// folded whole. The arrays that main hands to module calls get their
// dimensions folded once more, because the simulation stages copy them.
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "cdfg_edit.h"
#include "constant_eval.h"
#include "constant_fold.h"
#include "converted.h"
#include "passes.h"
#include "toolkit.h"

namespace {

// The assignment nodes. Such a node's value follows along its next links, while its target is a
// separate run of nodes that starts at cdx_top_operation and leads up to the node itself, so the
// folding and scanning code handles the two sides separately.
bool is_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

// Relies on the numeric order of the node kinds: whatever is numbered between the two ends of a
// range counts as a port, so a new kind inserted there is taken in as well.
bool is_port(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

bool is_variable(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// ---- Statement chains ------------------------------------------------------------------

// What a walk over a statement chain meets: the declaration chains of
// declaration statements and the operation lists, by their place.
enum class ListRole { Statement, Return, Condition, LoopPart };

// Either callback may stay empty, and the walk then passes over what it would have received. The
// size pass sets only declarations, and the pass over main sets only op_list.
struct StatementVisitor {
    std::function<void(int32_t first_decl)> declarations;
    std::function<void(int32_t list, ListRole role)> op_list;
};

// The list may be 0 when a statement has no operations; the callbacks loop over it and then do
// nothing.
void visit_list(const StatementVisitor &v, int32_t list, ListRole role) {
    if (v.op_list) v.op_list(list, role);
}

// The operation lists of a statement come before the statement lists it
// holds: an if's and a case's condition, a loop's init, condition and step.
// Case labels are left alone.
void walk_statements(CdfgGraph *g, int32_t first, const StatementVisitor &v) {
    // The next link is read only after the statement and its nested lists were visited, so a
    // callback may change what a statement holds but must leave the statement itself in its chain.
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF:
            if (v.declarations) v.declarations(cdfg_get_node(g, s, CfgDeclDef_DECL));
            break;
        case CFG_STATE_DATAPATH: visit_list(v, cdfg_get_node(g, s, CfgDatapath_OPELIST), ListRole::Statement); break;
        case CFG_RETURN: visit_list(v, cdfg_get_node(g, s, CfgReturn_EXP), ListRole::Return); break;
        case CFG_STATE_IF: visit_list(v, cdfg_get_node(g, s, CfgStateIf_CONDOPE), ListRole::Condition); break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ: visit_list(v, cdfg_get_node(g, s, CfgStateCase_CONDOPE), ListRole::Condition); break;
        case CFG_LOOP_BEGIN:
            // A loop keeps its init, condition and step on a chain of their own, so they are
            // looked up by kind and a missing part is simply not met.
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                switch (cdfg_kind(g, p)) {
                case CFG_LOOP_INIT: visit_list(v, cdfg_get_node(g, p, CfgLoopInit_OPELIST), ListRole::LoopPart); break;
                case CFG_LOOP_COND: visit_list(v, cdfg_get_node(g, p, CfgLoopCond_CONDOPE), ListRole::LoopPart); break;
                case CFG_LOOP_STEP: visit_list(v, cdfg_get_node(g, p, CfgLoopStep_OPELIST), ListRole::LoopPart); break;
                default: break;
                }
            }
            break;
        default: break;
        }
        // Done for whatever kind the statement has, so declarations and operations at any nesting
        // depth reach the same visitor. The recursion comes last, which keeps the order of the
        // statement's own lists first.
        elab_for_each_nested_list(g, s, [g, &v](int32_t part) { walk_statements(g, elab_part_statements(g, part), v); });
    }
}

void for_each_file_element(CdfgGraph *g, const std::function<void(int32_t element)> &visit) {
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) visit(e);
    }
}

// ---- Folding along expressions ----------------------------------------------------------

void fold_operands(CdfgGraph *g, int32_t operation) {
    // Operands have to be folded before their operation, because cfold_operation only looks at
    // operands that are constants already. For (1 + 2) * 4 the left operand is first replaced by
    // (3); the outer operation then sees 3 and 4 and can become (12). An absent operand is 0, for
    // which cfold_walk returns 0.
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) {
        int32_t folded = cfold_walk(g, cdfg_get_node(g, operation, attr));
        if (folded) cfold_place(g, operation, attr, folded);
    }
}

// Index expressions and the member access chain of a variable reference.
void fold_port(CdfgGraph *g, int32_t port) {
    // Each index is a chain of its own held by its dimension node, so a folded index goes into
    // that node and the dimension chain keeps its links. Nodes of another kind on the chain are
    // passed over.
    for (int32_t dim = cdfg_get_node(g, port, DfgPort_DIMNODE); dim; dim = cdfg_next(g, dim)) {
        if (cdfg_kind(g, dim) != DFG_DIMENSION) continue;
        int32_t folded = cfold_walk(g, cdfg_get_node(g, dim, DfgDim_NODE));
        if (folded) cfold_place(g, dim, DfgDim_NODE, folded);
    }
    // The result is dropped on purpose of place: a member access chain stays where it is, and the
    // indices inside it are already replaced in their own dimension nodes.
    cfold_walk(g, cdfg_get_node(g, port, DfgPort_STRSON));
}

void fold_op_list(CdfgGraph *g, int32_t list) {
    // Folding changes only the expression an element holds, never the element, so its next link
    // still holds afterwards.
    for (int32_t e = list; e; e = cdfg_next(g, e)) cfold_statement_op(g, e);
}

void fold_declaration_chain(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) cfold_declaration(g, d);
}

// Only the array sizes: dimensions, also those of struct members.
void fold_sizes(CdfgGraph *g, int32_t first) {
    // Initialisers stay as they are here, unlike in fold_declaration_chain, which hands the whole
    // declaration to cfold_declaration.
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        cfold_dimensions(g, d);
        cfold_struct_members(g, d);
    }
}

// ---- Globals that converted functions use ----------------------------------------------

GlobalUseRecord *use_records = nullptr;

// Works only while guse_mark has the records hung on the declarations' user slots. A declaration
// without a user value, such as a local, is ignored. The cast is unchecked, so no declaration
// reached here may carry some other user value during the scan.
void mark_use(CdfgGraph *g, int32_t port) {
    int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
    if (!decl) return;
    if (auto *record = static_cast<GlobalUseRecord *>(cdfg_user(g, decl))) record->used = 1;
}

// Declared ahead because the two scans call each other: an expression can hold an assignment, and
// an assignment's target can hold index expressions.
void scan_expression(CdfgGraph *g, int32_t node);

// The target side of an assignment: only variables count as used there
// (their indices and the operands of a computed destination are reads).
void scan_target(CdfgGraph *g, int32_t edge) {
    // Stops at the edge, since the value lies behind it and the loop in scan_expression goes on to
    // it; running past the edge would scan the value twice.
    for (int32_t n = cdx_top_operation(g, edge); n && n != edge; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) scan_expression(g, cdfg_get_node(g, n, attr));
        } else if (is_variable(kind)) {
            mark_use(g, n);
            for (int32_t dim = cdfg_get_node(g, n, DfgPort_DIMNODE); dim; dim = cdfg_next(g, dim))
                scan_expression(g, cdfg_get_node(g, dim, DfgDim_NODE));
            scan_expression(g, cdfg_get_node(g, n, DfgPort_STRSON));
        }
    }
}

// Follows the whole chain and descends into operands, indices, member accesses and call arguments.
// It only sets marks and changes no links, so meeting the same global repeatedly is harmless.
void scan_expression(CdfgGraph *g, int32_t node) {
    for (int32_t n = node; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) scan_expression(g, cdfg_get_node(g, n, attr));
        } else if (is_edge(kind)) {
            scan_target(g, n); // the value follows along next
        } else if (is_port(kind)) {
            mark_use(g, n);
            for (int32_t dim = cdfg_get_node(g, n, DfgPort_DIMNODE); dim; dim = cdfg_next(g, dim))
                scan_expression(g, cdfg_get_node(g, dim, DfgDim_NODE));
            scan_expression(g, cdfg_get_node(g, n, DfgPort_STRSON));
        } else if (kind == DFG_FUNC_CALL) {
            for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
                scan_expression(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        }
    }
}

void scan_init_list(CdfgGraph *g, int32_t chain) {
    for (int32_t n = chain; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_MEMBER_LIST) scan_init_list(g, cdfg_get_node(g, n, CfgMemberList_MEMBER));
        else if (cdfg_kind(g, n) == CFG_MEMBER) scan_expression(g, cdfg_get_node(g, n, CfgMember_SIGNAL));
    }
}

// A declaration uses what its dimensions and its initialiser read; an
// initialiser that is one plain reference is not counted.
void scan_declarations(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        for (int32_t dim = cdfg_get_node(g, d, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
            scan_expression(g, cdfg_get_node(g, dim, DfgDim_NODE));
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (cdfg_kind(g, init) == DFG_OPERATION) scan_expression(g, init);
        else if (cdfg_kind(g, init) == CFG_MEMBER_LIST) scan_init_list(g, init);
    }
}

// Converted functions without a name are left out, both of the folding and of the search for used
// globals.
void for_each_named_converted(CdfgGraph *g, const std::function<void(int32_t function)> &visit) {
    elab_for_each_converted(g, [g, &visit](int32_t function, const char *) {
        if (cdfg_get_string(g, function, CfgFunc_NAME)) visit(function);
    });
}

// ---- main's module calls ----------------------------------------------------------------

void fold_module_call_arguments(CdfgGraph *g, int32_t call) {
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
        // The argument's signal is judged by the last node of its chain, so nodes in front of the
        // variable do not hide it. Where the chain ends in something else, such as a constant,
        // there is no declaration to fold.
        int32_t last = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        int32_t decl = is_variable(cdfg_kind(g, last)) ? cdfg_get_node(g, last, DfgPort_DECL) : 0;
        if (decl) cfold_dimensions(g, decl);
    }
}

// Edges need no case of their own: for x = f(a) the loop steps from the edge along next to the
// call. A module call is also found inside operands, but the arguments of calls are not searched
// for further calls.
void scan_main_chain(CdfgGraph *g, int32_t node) {
    for (int32_t n = node; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) scan_main_chain(g, cdfg_get_node(g, n, attr));
        } else if (kind == DFG_FUNC_CALL && elab_is_module_call(g, n)) {
            fold_module_call_arguments(g, n);
        }
    }
}

} // namespace

// ---- Folding along chains ------------------------------------------------------------------

int32_t cfold_walk(CdfgGraph *g, int32_t node) {
    // Holds the replacement of the last operation folded on this chain. It is not linked in here,
    // since only the caller knows which node or attribute leads to the chain's start.
    int32_t result = 0;
    for (int32_t n = node; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            fold_operands(g, n);
            int32_t folded = cfold_operation(g, n);
            // The loop goes on from the old operation, whose next link is still in place, and a
            // later fold on the same chain takes over the result.
            if (folded) result = folded;
        } else if (is_edge(kind) || kind == DFG_SPEC) {
            // The rest of the chain is the value (or the cast operand) and is
            // folded from here; walking on would go over it again.
            int32_t folded = cfold_walk(g, cdfg_next(g, n));
            if (folded) cfold_place_next(g, n, folded);
            // The value's replacement already hangs behind the edge or DFG_SPEC, so it must not be
            // reported: the caller would store it in place of this node. For an edge followed by 1
            // + 2, the edge gets (3) as its next and the walk returns 0.
            return result;
        } else if (is_port(kind)) {
            fold_port(g, n);
        } else if (kind == DFG_FUNC_CALL) {
            for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
                // Every argument expression has its own holder, so its replacement is stored there
                // at once and the call node itself stays on the chain.
                int32_t folded = cfold_walk(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
                if (folded) cfold_place(g, arg, DfgPortInfo_SIGNAL, folded);
            }
        }
    }
    return result;
}

// Unlike cfold_walk, this links each replacement into the chain itself, because the target is a
// run of nodes between other nodes and has no single holder. The variable before holds the last
// node that stays in the chain, or 0 at its start.
void cfold_target(CdfgGraph *g, int32_t edge, int32_t first) {
    int32_t before = 0;
    for (int32_t n = first; n && n != edge;) {
        // Read before folding, since the loop continues from here once the operation has been
        // replaced.
        int32_t after = cdfg_next(g, n);
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            fold_operands(g, n);
            int32_t folded = cfold_operation(g, n);
            if (folded && folded != n) {
                // The replacement is a parenthesis with its constant: the
                // constant, not the parenthesis, links to what follows.
                int32_t last = cdx_chain_last(g, folded);
                // At the start of the target there is no predecessor to link. What follows still
                // reaches the replacement through its prev link, set below.
                if (before) {
                    cdfg_set_next(g, before, folded);
                    cdfg_set_prev(g, folded, before);
                }
                if (after) {
                    cdfg_set_next(g, last, after);
                    cdfg_set_prev(g, after, last);
                }
                // The next node has to be joined to the constant, the end of the replacement. With
                // 1 + 2 directly before the edge, the chain becomes parenthesis, 3, edge, and the
                // edge's prev is the 3.
                before = last;
                n = after;
                continue;
            }
        } else if (is_variable(kind)) {
            // The variable stays in the chain; only its indices and member accesses are folded.
            fold_port(g, n);
        }
        before = n;
        n = after;
    }
}

void cfold_statement_op(CdfgGraph *g, int32_t element) {
    int32_t ope = cdfg_get_node(g, element, DfgOpeman_OPE);
    if (!ope) return;
    int32_t kind = cdfg_kind(g, ope);
    // A leading DFG_SPEC remains the head of the expression, so the replacement goes behind it and
    // the element's own attribute is not touched.
    if (kind == DFG_SPEC) {
        int32_t folded = cfold_walk(g, cdfg_next(g, ope));
        if (folded) cfold_place_next(g, ope, folded);
        return;
    }
    // The walk below starts at the edge and follows next, which leads to the value only, so the
    // target needs this separate call.
    if (is_edge(kind)) cfold_target(g, ope, cdx_top_operation(g, ope));
    int32_t folded = cfold_walk(g, ope);
    // Reached with a replacement only when the expression does not start with an edge: for an
    // edge, cfold_walk puts the folded value behind it and returns 0, and the element keeps
    // pointing at the edge.
    if (folded) cfold_place(g, element, DfgOpeman_OPE, folded);
}

// ---- The globals-used table ------------------------------------------------------------------

GlobalUseRecord *guse_records() { return use_records; }

// Adds to the front of the shared list, so it expects the list to be empty, as guse_free leaves
// it. The records start unmarked and are not yet tied to the declarations; guse_mark does that.
int guse_build(CdfgGraph *g) {
    for_each_file_element(g, [g](int32_t element) {
        if (cdfg_kind(g, element) != CFG_DECLARE_DEF) return;
        for (int32_t d = cdfg_get_node(g, element, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
            if (cdfg_kind(g, d) != CFG_DECLARE) continue;
            auto *record = static_cast<GlobalUseRecord *>(tk_alloc(sizeof(GlobalUseRecord)));
            // Without memory the rest of this declaration list gets no records, and guse_fold_used
            // then passes those globals by. The records made so far stay on the list.
            if (!record) return;
            record->decl = d;
            record->used = 0;
            record->next = use_records;
            use_records = record;
        }
    });
    return 0;
}

int guse_mark(CdfgGraph *g) {
    // The user slot leads from a declaration straight to its record, so mark_use need not search
    // the list. This overwrites whatever the slots held, so nothing else may be using them on
    // global declarations at this point.
    for (GlobalUseRecord *r = use_records; r; r = r->next) cdfg_set_user(g, r->decl, r);
    StatementVisitor scan;
    scan.declarations = [g](int32_t first) { scan_declarations(g, first); };
    scan.op_list = [g](int32_t list, ListRole) {
        for (int32_t e = list; e; e = cdfg_next(g, e)) scan_expression(g, cdfg_get_node(g, e, DfgOpeman_OPE));
    };
    for_each_named_converted(g, [g, &scan](int32_t function) {
        scan_declarations(g, cdfg_get_node(g, function, CfgFunc_DECLARE));
        walk_statements(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), scan);
    });
    // The slots are only lent for the scan. The result stays in the records' used fields, which
    // guse_fold_used reads from the list.
    for (GlobalUseRecord *r = use_records; r; r = r->next) cdfg_set_user(g, r->decl, nullptr);
    return 0;
}

int guse_fold_used(CdfgGraph *g) {
    for (GlobalUseRecord *r = use_records; r; r = r->next)
        if (r->used) cfold_declaration(g, r->decl);
    return 0;
}

int guse_free(CdfgGraph *g) {
    while (use_records) {
        GlobalUseRecord *next = use_records->next;
        // Clears the slot before the record goes, so that no declaration is left pointing at freed
        // memory. The next pointer is saved first for the same reason.
        cdfg_set_user(g, use_records->decl, nullptr);
        tk_free(use_records);
        use_records = next;
    }
    return 0;
}

// ---- The passes ----------------------------------------------------------------------------

int elab_fold_declarations(CdfgGraph *g) {
    // No op_list callback is set, so the statements' expressions stay unfolded and only
    // declarations inside bodies are reached.
    StatementVisitor sizes;
    sizes.declarations = [g](int32_t first) { fold_sizes(g, first); };
    for_each_file_element(g, [g, &sizes](int32_t element) {
        switch (cdfg_kind(g, element)) {
        case CFG_FUNCTION:
            // A function's declarations sit in three places: its own list, its argument list and
            // declaration statements at any depth of its body.
            fold_sizes(g, cdfg_get_node(g, element, CfgFunc_DECLARE));
            fold_sizes(g, cdfg_get_node(g, element, CfgFunc_ARGLIST));
            walk_statements(g, cdfg_get_node(g, element, CfgFunc_STARTCFG), sizes);
            break;
        case CFG_DECLARE_DEF: fold_sizes(g, cdfg_get_node(g, element, CfgDeclDef_DECL)); break;
        case CFG_STRUCT_DEF:
            for (int32_t s = cdfg_get_node(g, element, CfgStructDef_STRUCT); s; s = cdfg_next(g, s))
                if (cdfg_kind(g, s) == CFG_STRUCT) fold_sizes(g, cdfg_get_node(g, s, CfgStruct_MEMBER));
            break;
        default: break;
        }
    });
    return 0;
}

// Converted functions are folded completely, with their arguments and bodies, before the used
// globals are looked for.
int elab_fold_module_functions(CdfgGraph *g) {
    StatementVisitor fold;
    fold.declarations = [g](int32_t first) { fold_declaration_chain(g, first); };
    fold.op_list = [g](int32_t list, ListRole) { fold_op_list(g, list); };
    for_each_named_converted(g, [g, &fold](int32_t function) {
        fold_declaration_chain(g, cdfg_get_node(g, function, CfgFunc_DECLARE));
        fold_declaration_chain(g, cdfg_get_node(g, function, CfgFunc_ARGLIST));
        walk_statements(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), fold);
    });
    // The order of these four calls is fixed: marking needs the records, folding reads the marks,
    // and freeing empties the list so that a later run starts from nothing.
    guse_build(g);
    guse_mark(g);
    guse_fold_used(g);
    guse_free(g);
    return 0;
}

int elab_fold_main_call_dims(CdfgGraph *g) {
    StatementVisitor calls;
    calls.op_list = [g](int32_t list, ListRole role) {
        // Only calls in plain statements count here; those in returns, conditions and loop parts
        // are passed over.
        if (role != ListRole::Statement) return;
        for (int32_t e = list; e; e = cdfg_next(g, e)) scan_main_chain(g, cdfg_get_node(g, e, DfgOpeman_OPE));
    };
    for_each_file_element(g, [g, &calls](int32_t element) {
        if (cdfg_kind(g, element) != CFG_FUNCTION) return;
        const char *name = cdfg_get_string(g, element, CfgFunc_NAME);
        // The name is compared exactly, and a function without a name is skipped before the
        // comparison. The search covers all file elements and does not stop at the first match.
        if (name && std::strcmp(name, "main") == 0)
            walk_statements(g, cdfg_get_node(g, element, CfgFunc_STARTCFG), calls);
    });
    return 0;
}
