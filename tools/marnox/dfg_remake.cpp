// Remake of data-flow nodes in the assignment statements of converted
// functions: chained assignments become one assignment each, runs of
// parenthesis nodes shrink to one, and a `?:` that assigns a float or a
// double reads each variable branch of the other floating type through a
// temporary of the target's type.
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "passes.h"
#include "split_nodes.h"

namespace {

bool is_floating(int32_t valtype) { return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE; }

// Relies on the order of the node kinds: every kind numbered from DFG_INPUT_PORT to
// DFG_INPUT_CONCAT is treated as a port, so a kind added between them would be too.
bool is_input_port_or_concat(int32_t kind) { return kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT; }

struct Remake {
    CdfgGraph *g;

    // ---- Chained assignments --------------------------------------------------------------

    // w = x = y = z becomes y = z; x = y; w = x; in the operation's place.
    void split_chain(int32_t op) {
        // The operation points at the first edge; further edges follow through next, and the value
        // comes after the last one. Each edge's prev is its own target. With fewer than two edges
        // in a row there is nothing to split.
        int32_t first = cdfg_get_node(g, op, DfgOpeman_OPE);
        if (cdfg_kind(g, first) != DFG_EDGE_BLOCKING || cdfg_kind(g, cdfg_next(g, first)) != DFG_EDGE_BLOCKING) return;
        std::vector<int32_t> edges;
        for (int32_t e = first; cdfg_kind(g, e) == DFG_EDGE_BLOCKING; e = cdfg_next(g, e)) edges.push_back(e);
        // The original operation keeps the innermost assignment, y = z, since it has to run first.
        cdfg_set_node(g, op, DfgOpeman_OPE, edges.back());
        int32_t after = op;
        // For w = x = y = z there are three edges, so j takes the values 1 and 0: first x = y is
        // made, then w = x, each placed behind the one before. Testing before the decrement keeps
        // the unsigned index from wrapping inside the body.
        for (size_t j = edges.size() - 1; j-- > 0;) {
            // The target of the assignment just placed is read back as the value of the next one.
            // It has to be a copy, because the original node stays in place as that target.
            int32_t read = elab_read_copy(g, cdfg_prev(g, edges[j + 1]));
            cdx_copy_position(g, read, first);
            cdx_copy_position(g, cdfg_next(g, read), first);
            // This also cuts the edge off from the following one, so the new operation holds a
            // single assignment.
            cdfg_set_next(g, edges[j], read);
            cdfg_set_prev(g, read, edges[j]);
            int32_t new_op = elab_new_operation(g, edges[j], first);
            cdfg_insert_after(g, after, new_op);
            after = new_op;
        }
    }

    // ---- Targets and parentheses ------------------------------------------------------------

    void clean_indices(int32_t port) {
        for (int32_t dim = cdfg_get_node(g, port, DfgPort_DIMNODE); dim; dim = cdfg_next(g, dim))
            clean(cdfg_get_node(g, dim, DfgDim_NODE));
    }

    // Walks a chain through next and descends into operands, indices, structure members and call
    // arguments. Nodes are relinked in place, and the first parenthesis of a run survives, so
    // pointers to the head of a chain stay valid.
    void clean(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            int32_t kind = cdfg_kind(g, n);
            if (kind == DFG_OPERATION) {
                for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) clean(cdfg_get_node(g, n, attr));
            } else if (kind == DFG_EDGE_PRESEDENCE && cdfg_kind(g, cdfg_next(g, n)) == DFG_EDGE_PRESEDENCE) {
                int32_t after = cdfg_next(g, n);
                while (cdfg_kind(g, after) == DFG_EDGE_PRESEDENCE) after = cdfg_next(g, after);
                // For (((a))) the first parenthesis node is linked straight to a; the loop then
                // goes on with a.
                cdfg_set_next(g, n, after);
                // The prev of a blocking edge is its assignment target, so overwriting it here
                // would lose the target.
                if (after && cdfg_kind(g, after) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, after, n);
            } else if (is_input_port_or_concat(kind)) {
                clean_indices(n);
                clean(cdfg_get_node(g, n, DfgPort_STRSON));
            } else if (kind == DFG_FUNC_CALL) {
                for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                    clean(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
            }
        }
    }

    // The target hangs on the edge's prev and is out of reach of clean, which follows next only.
    // It is therefore handled here, and the value is cleaned from behind the edge.
    void clean_operation(int32_t op) {
        int32_t ope = cdfg_get_node(g, op, DfgOpeman_OPE);
        if (cdfg_kind(g, ope) != DFG_EDGE_BLOCKING) {
            clean(ope);
            return;
        }
        int32_t target = cdfg_prev(g, ope);
        int32_t kind = cdfg_kind(g, target);
        if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
            cdx_rekind_members(g, target, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
            clean_indices(target);
        }
        clean(cdfg_next(g, ope));
    }

    // ---- Conditional values -----------------------------------------------------------------

    // Reading the branch early is safe only where the read itself cannot
    // fail: a `?:` often guards a dereference or an index (p ? *p : 0).
    bool plain_read(int32_t port) {
        // Follows the member chain downwards. With s a plain struct, s.x passes; p->x fails
        // because p's declaration has a pointer count above 0 while a member is read through it.
        // An index or a dereference at any level fails as well.
        for (int32_t p = port; p; p = cdfg_get_node(g, p, DfgPort_STRSON)) {
            if (cdfg_get_node(g, p, DfgPort_DIMNODE) || cdfg_get_int(g, p, DfgPort_POINTERCNT) > 0) return false;
            int32_t decl = cdfg_get_node(g, p, DfgPort_DECL);
            bool through = cdfg_get_node(g, p, DfgPort_STRSON) != 0;
            if (through && (cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0 || cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0))
                return false;
        }
        return true;
    }

    // The type is taken from the whole branch, including nodes in front of the variable, while the
    // kind and the plain read are checked on the last node. For a float target a double variable
    // qualifies; a float variable, a constant or a call does not.
    bool branch_qualifies(int32_t branch, const ExprType &target) {
        int32_t last = cdx_chain_last(g, branch);
        int32_t kind = cdfg_kind(g, last);
        if (kind != DFG_INPUT_PORT && kind != DFG_INPUT_VAR && kind != DFG_OUTPUT_PORT && kind != DFG_OUTPUT_VAR) return false;
        ExprType type;
        cdx_expr_type(g, branch, &type);
        return type.pointer_depth == 0 && is_floating(type.valtype) && type.valtype != target.valtype && plain_read(last);
    }

    // The first operation of a list has the statement, or nothing, as prev. In that case the
    // statement's list head must move to the new operation, otherwise it would be left out of the
    // list.
    void insert_before(int32_t statement, int32_t op, int32_t new_op) {
        int32_t before = cdfg_prev(g, op);
        if (before == statement || !before) {
            cdfg_set_node(g, statement, CfgDatapath_OPELIST, new_op);
            cdfg_set_prev(g, new_op, statement);
        } else {
            cdfg_set_next(g, before, new_op);
            cdfg_set_prev(g, new_op, before);
        }
        cdfg_set_next(g, new_op, op);
        cdfg_set_prev(g, op, new_op);
    }

    // With float f and double d, f = c ? d : 1.0f becomes tmp = d; f = c ? tmp : 1.0f, where tmp
    // is a float. The `?:` must stand directly behind the edge; one inside parentheses is left
    // alone.
    void conditional_value(int32_t statement, int32_t op) {
        int32_t edge = cdfg_get_node(g, op, DfgOpeman_OPE);
        int32_t kind = cdfg_kind(g, edge);
        if (kind != DFG_EDGE_BLOCKING && kind != DFG_EDGE_NONBLOCKING) return;
        int32_t cond = cdfg_next(g, edge);
        if (cdfg_kind(g, cond) != DFG_OPERATION || cdfg_get_int(g, cond, DfgOpe_TYPE) != CALC_LogCond) return;
        ExprType target;
        cdx_expr_type(g, cdx_top_operation(g, edge), &target);
        if (target.pointer_depth != 0 || !is_floating(target.valtype)) return;
        for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
            int32_t branch = cdfg_get_node(g, cond, attr);
            if (!branch || !branch_qualifies(branch, target)) continue;
            int32_t tmp = cdx_make_tmp_var(g, branch, &target);
            int32_t assignment = elab_assign(g, elab_write_ref(g, tmp, branch), branch, branch);
            // Inserting right in front of the operation puts the left branch's temporary before
            // the right one's, and the caller's loop, which moves forward from op, does not meet
            // the new operations.
            insert_before(statement, op, elab_new_operation(g, assignment, branch));
            int32_t read = cdx_create_node_like(g, DFG_INPUT_VAR, branch);
            cdfg_set_string(g, read, DfgPort_NAME, cdfg_get_string(g, tmp, CfgDecl_NAME));
            cdfg_set_node(g, read, DfgPort_DECL, tmp);
            // The old branch node now belongs to the temporary's assignment, so the conditional
            // gets a fresh read in its place; sharing the node would corrupt both chains.
            cdfg_set_node(g, cond, attr, read);
            cdfg_set_prev(g, read, cond);
        }
    }

    // ---- Statements ------------------------------------------------------------------------

    void statement(int32_t s) {
        // Splitting comes first, so that the two later loops see one blocking assignment per
        // operation: w = x = c ? a : b reaches conditional_value as x = c ? a : b. The operations
        // added by a split are met by this loop too, but have one edge and return at once.
        for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op)) split_chain(op);
        for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op)) clean_operation(op);
        for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op)) conditional_value(s, op);
    }

    void walk(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            if (cdfg_kind(g, s) == CFG_STATE_DATAPATH) statement(s);
            elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part)); });
        }
    }
};

} // namespace

int elab_remake_dfg(CdfgGraph *g) {
    Remake remake{g};
    elab_for_each_converted(g, [&remake, g](int32_t function, const char *) {
        // The scope is the current function while the walk may create temporaries, and is cleared
        // afterwards so that it does not outlast the function.
        cdx_set_decl_scope(function);
        remake.walk(cdfg_get_node(g, function, CfgFunc_STARTCFG));
        cdx_set_decl_scope(0);
    });
    return 0;
}
