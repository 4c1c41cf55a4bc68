// Block-local renaming: later tools know a variable by its name, function
// and file, so a variable declared inside a branch, case item or loop body
// whose name is already taken in its function gets a name of its own
// ("<name>%03d"), and every reference to it follows through its declaration
// link.
#include <memory>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "passes.h"

namespace {

// What is known of one declaration: its node, its current name, and whether this pass changed that
// name.
struct NameRecord {
    int32_t decl;
    std::string name;
    bool renamed;
};

struct RenamePass {
    CdfgGraph *g;
    // The graph keeps raw pointers to these records, so each is allocated on its own: growing the
    // vector must not move them.
    std::vector<std::unique_ptr<NameRecord>> records; // one function's declarations

    // Compares with every declaration seen so far in the function, whatever block it sits in,
    // because the function has one flat set of names.
    bool taken(const std::string &name) const {
        for (const auto &r : records)
            if (r->name == name) return true;
        return false;
    }

    // Reads the name from the graph, so a rename must be written there first. The returned pointer
    // is valid until `run` clears the records.
    NameRecord *register_decl(int32_t decl) {
        const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
        records.push_back(std::make_unique<NameRecord>(NameRecord{decl, name ? name : "", false}));
        cdfg_set_user(g, decl, records.back().get());
        return records.back().get();
    }

    void register_chain(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d))
            if (cdfg_kind(g, d) == CFG_DECLARE) register_decl(d);
    }

    // ---- Function level ------------------------------------------------------------------

    void register_function_level(int32_t function) {
        // Arguments, the function's own declarations and those at the top of its body are all
        // recorded before any block is visited. They therefore keep their names even when a
        // clashing block comes earlier in the text.
        register_chain(cdfg_get_node(g, function, CfgFunc_ARGLIST));
        register_chain(cdfg_get_node(g, function, CfgFunc_DECLARE));
        for (int32_t s = cdfg_get_node(g, function, CfgFunc_STARTCFG); s; s = cdfg_next(g, s)) {
            if (cdfg_kind(g, s) == CFG_DECLARE_DEF) register_chain(cdfg_get_node(g, s, CfgDeclDef_DECL));
            else if (cdfg_kind(g, s) == CFG_DECLARE) register_decl(s);
        }
    }

    // ---- Inner level: new names ------------------------------------------------------------

    // The lowest counter that gives a name no declaration of the function
    // has taken and that names nothing else declared in the design, so the
    // new name cannot hide a global or clash with a later temporary.
    std::string new_name(const std::string &name) {
        return elab_unused_name(name, [this](const char *candidate) { return taken(candidate) || cdx_name_exists(candidate); });
    }

    // The first block to declare a free name keeps it. With `int i` in two sibling loops, the
    // first stays `i` and the second is renamed, although their scopes do not overlap.
    void name_inner_chain(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d)) {
            if (cdfg_kind(g, d) != CFG_DECLARE) continue;
            const char *raw = cdfg_get_string(g, d, CfgDecl_NAME);
            std::string name = raw ? raw : "";
            // Must be tested before this declaration is registered, or it would clash with itself.
            bool clash = taken(name);
            if (clash) {
                name = new_name(name);
                cdfg_set_string(g, d, CfgDecl_NAME, name.c_str());
                // The function's records are dropped when `run` ends, so the new name is also
                // entered in the design-wide names.
                cdx_add_name(name.c_str());
            }
            // Registered after the rename, so the record holds the new name that `rename_port`
            // copies into the references.
            NameRecord *r = register_decl(d);
            r->renamed = clash;
        }
    }

    // `inner` is false only for the top of the body, whose declarations are already recorded;
    // naming them again would find each one taken by itself. Every nested list is walked with
    // true, and a block's declarations are named before those of later statements.
    void name_walk(int32_t first, bool inner) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            if (inner && cdfg_kind(g, s) == CFG_DECLARE_DEF) name_inner_chain(cdfg_get_node(g, s, CfgDeclDef_DECL));
            elab_for_each_nested_list(g, s, [this](int32_t part) { name_walk(elab_part_statements(g, part), true); });
        }
    }

    // ---- References ----------------------------------------------------------------------------

    void rename_port(int32_t port) {
        int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
        // The record is found through the declaration link and not by name, as the old name may
        // belong to several variables. A declaration without a record, such as one outside the
        // function, is left alone.
        auto *r = decl ? static_cast<NameRecord *>(cdfg_user(g, decl)) : nullptr;
        if (r && r->decl == decl && r->renamed) cdfg_set_string(g, port, DfgPort_NAME, r->name.c_str());
    }

    // Subscripts are full expressions and can hold references of their own.
    void walk_dims(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d)) walk_expr(cdfg_get_node(g, d, DfgDim_NODE));
    }

    // In `a.b[i].c` the subscripts along the whole member chain are walked, but only the base `a`
    // is renamed: the later ports name members, not variables.
    void walk_port(int32_t port) {
        walk_dims(cdfg_get_node(g, port, DfgPort_DIMNODE));
        for (int32_t m = cdfg_get_node(g, port, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON))
            walk_dims(cdfg_get_node(g, m, DfgPort_DIMNODE));
        rename_port(port);
    }

    // The target side of an assignment, from the head of its chain to the edge.
    void walk_target(int32_t edge) {
        // The chain is stepped through here instead of being handed to `walk_expr`, which would
        // follow it to the edge and call this method again without end.
        for (int32_t n = cdx_top_operation(g, edge); n && n != edge; n = cdfg_next(g, n)) {
            switch (cdfg_kind(g, n)) {
            case DFG_OPERATION:
                walk_expr(cdfg_get_node(g, n, DfgOpe_LEFT));
                walk_expr(cdfg_get_node(g, n, DfgOpe_RIGHT));
                walk_expr(cdfg_get_node(g, n, DfgOpe_COND));
                break;
            case DFG_INPUT_PORT:
            case DFG_INPUT_VAR:
            case DFG_OUTPUT_PORT:
            case DFG_OUTPUT_VAR: walk_port(n); break;
            default: break;
            }
        }
    }

    // Visits the whole chain from `first`, not a single node, and descends into operands. A
    // `first` of 0 does nothing, so absent operands need no test.
    void walk_expr(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            int32_t kind = cdfg_kind(g, n);
            if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) {
                walk_port(n);
                // `walk_port` has already covered the subscripts and members, so nothing else is
                // left to do for a port.
                continue;
            }
            switch (kind) {
            case DFG_OPERATION:
                walk_expr(cdfg_get_node(g, n, DfgOpe_LEFT));
                walk_expr(cdfg_get_node(g, n, DfgOpe_RIGHT));
                walk_expr(cdfg_get_node(g, n, DfgOpe_COND));
                break;
            case DFG_FUNC_CALL:
                // Each argument is a wrapper node; the expression hangs on its signal.
                for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                    walk_expr(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
                walk_dims(cdfg_get_node(g, n, DfgFuncCall_DIMNODE));
                break;
            case DFG_EDGE_BLOCKING:
            // The edge leads back to its target side. The loop then continues with whatever
            // follows the edge in the chain.
            case DFG_EDGE_NONBLOCKING: walk_target(n); break;
            case DFG_SIZEOF:
                // `sizeof v` must keep naming the same variable.
                walk_expr(cdfg_get_node(g, n, DfgSizeof_OPE));
                break;
            case DFG_POSTFIX:
                walk_expr(cdfg_get_node(g, n, DfgPostfix_EXP));
                walk_dims(cdfg_get_node(g, n, DfgPostfix_DIMNODE));
                walk_expr(cdfg_get_node(g, n, DfgPostfix_STRSON));
                break;
            default: break;
            }
        }
    }

    // Each entry of the list owns a separate expression chain.
    void walk_oplist(int32_t first) {
        for (int32_t op = first; op; op = cdfg_next(g, op)) walk_expr(cdfg_get_node(g, op, DfgOpeman_OPE));
    }

    // Nested braces recurse, so in `{i, {j}}` both `i` and `j` are reached.
    void walk_initialiser(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            int32_t kind = cdfg_kind(g, n);
            if (kind == CFG_MEMBER_LIST) {
                walk_initialiser(cdfg_get_node(g, n, CfgMemberList_MEMBER));
            } else if (kind == CFG_MEMBER) {
                walk_expr(cdfg_get_node(g, n, CfgMember_SIGNAL));
            } else {
                // Any expression, a call or a cast included: a reference
                // left with its old name would name another variable.
                walk_expr(n);
                // `walk_expr` has followed the chain from `n` to its end; continuing would walk
                // the remaining nodes again.
                return;
            }
        }
    }

    // A declaration holds references in its array sizes, in the members of a struct declared with
    // it, and in its initialiser.
    void walk_decls(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d)) {
            if (cdfg_kind(g, d) != CFG_DECLARE) continue;
            walk_dims(cdfg_get_node(g, d, CfgDecl_DIMNODE));
            if (int32_t s = cdfg_get_node(g, d, CfgDecl_STRUCTNODE)) walk_decls(cdfg_get_node(g, s, CfgStruct_MEMBER));
            walk_initialiser(cdfg_get_node(g, d, CfgDecl_INIT));
        }
    }

    // Follows the statement lists recursively and hands every expression found to the walkers
    // above. It relies on `name_walk` having finished, because references are updated from the
    // final records.
    void ref_walk(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            switch (cdfg_kind(g, s)) {
            case CFG_DECLARE_DEF: walk_decls(cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
            case CFG_STATE_DATAPATH: walk_oplist(cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
            case CFG_RETURN: walk_oplist(cdfg_get_node(g, s, CfgReturn_EXP)); break;
            case CFG_STATE_IF:
                walk_oplist(cdfg_get_node(g, s, CfgStateIf_CONDOPE));
                // The then and else branches are nodes of one chain, each with its own statement
                // list.
                for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                    if (cdfg_kind(g, b) == CFG_IF_THEN) ref_walk(cdfg_get_node(g, b, CfgIfThen_CFG));
                    else if (cdfg_kind(g, b) == CFG_IF_ELSE) ref_walk(cdfg_get_node(g, b, CfgIfElse_CFG));
                }
                break;
            case CFG_STATE_CASE:
            case CFG_STATE_CASEX:
            case CFG_STATE_CASEZ:
                walk_oplist(cdfg_get_node(g, s, CfgStateCase_CONDOPE));
                for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                    if (cdfg_kind(g, i) == CFG_CASE_ITEM) ref_walk(cdfg_get_node(g, i, CfgCaseItem_CFG));
                break;
            case CFG_LOOP_BEGIN:
                // The parts of a loop are told apart by kind, not by position. Init, condition and
                // step hold operation lists, while the body holds statements.
                for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                    switch (cdfg_kind(g, p)) {
                    case CFG_LOOP_INIT: walk_oplist(cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
                    case CFG_LOOP_COND: walk_oplist(cdfg_get_node(g, p, CfgLoopCond_CONDOPE)); break;
                    case CFG_LOOP_STEP: walk_oplist(cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
                    case CFG_LOOP_STAT: ref_walk(cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                    default: break;
                    }
                }
                break;
            default: break;
            }
        }
    }

    // The order matters: record the function level, name the inner declarations, then update
    // references.
    void run(int32_t function) {
        register_function_level(function);
        int32_t body = cdfg_get_node(g, function, CfgFunc_STARTCFG);
        name_walk(body, false);
        ref_walk(body);
        // The links are cleared before the records are freed, or the graph would keep dangling
        // pointers that a later `rename_port` could read.
        for (const auto &r : records) cdfg_set_user(g, r->decl, nullptr);
        records.clear();
    }
};

} // namespace

// One pass object serves all functions, but `run` leaves it empty, so equal names in two functions
// do not clash. The result is 0 in every case.
int elab_unique_block_locals(CdfgGraph *g) {
    RenamePass pass{g, {}};
    elab_for_each_converted(g, [&pass](int32_t function, const char *) { pass.run(function); });
    return 0;
}
