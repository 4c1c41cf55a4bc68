// Node builders of the statement passes.
#include "split_nodes.h"

#include <cstring>

#include "cdfg_edit.h"

namespace {

bool is_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

} // namespace

// The links form target -> edge -> value, so cdfg_prev of the returned edge is the target and
// cdfg_next the value. The splitting reads the target back that way to copy it after the store.
int32_t elab_assign(CdfgGraph *g, int32_t target, int32_t value, int32_t position) {
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, position);
    cdfg_set_prev(g, target, 0);
    cdfg_set_next(g, target, edge);
    cdfg_set_prev(g, edge, target);
    cdfg_set_next(g, edge, value);
    // An inner edge of a chained assignment keeps its own target as prev.
    if (value && !is_edge(cdfg_kind(g, value))) cdfg_set_prev(g, value, edge);
    return edge;
}

int32_t elab_new_operation(CdfgGraph *g, int32_t expression, int32_t position) {
    int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, position);
    cdfg_set_node(g, op, DfgOpeman_OPE, expression);
    return op;
}

// Only the name and the declaration are filled in. Indices, members or dereferences must be added
// by the caller, for instance with elab_add_dereferences.
int32_t elab_write_ref(CdfgGraph *g, int32_t decl, int32_t position) {
    int32_t port = cdx_create_node_like(g, DFG_OUTPUT_VAR, position);
    cdfg_set_string(g, port, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, port, DfgPort_DECL, decl);
    return port;
}

// Overwrites the node's prev, so whatever named the node before still points at it until the
// caller puts the wrapper in that place.
int32_t elab_wrap(CdfgGraph *g, int32_t node, int32_t position) {
    int32_t w = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, position);
    cdfg_set_next(g, w, node);
    cdfg_set_prev(g, node, w);
    return w;
}

// Builds the write reference first and then changes its kind, so reads and writes of a declaration
// are set up by the same code.
int32_t elab_read_ref(CdfgGraph *g, int32_t decl, int32_t position) {
    int32_t port = elab_write_ref(g, decl, position);
    cdfg_set_kind(g, port, DFG_INPUT_VAR);
    return elab_wrap(g, port, position);
}

// The port itself stays where it is. A copy is needed because a node has one prev and one next and
// cannot stand in two expressions.
int32_t elab_read_copy(CdfgGraph *g, int32_t port) {
    int32_t copy = cdx_copy_operand(g, port);
    cdx_rekind_members(g, copy, DFG_OUTPUT_VAR, DFG_INPUT_VAR);
    return elab_wrap(g, copy, port);
}

int32_t elab_write_copy(CdfgGraph *g, int32_t port) {
    int32_t copy = cdx_copy_operand(g, port);
    cdx_rekind_members(g, copy, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    return copy;
}

// Steps over one wrapper only; a node of another kind comes back unchanged.
int32_t elab_unwrap(CdfgGraph *g, int32_t node) {
    return cdfg_kind(g, node) == DFG_EDGE_PRESEDENCE ? cdfg_next(g, node) : node;
}

// Adds to the count instead of setting it, since a copied port can bring dereferences of its own:
// a count of 1 with n = 1 becomes 2.
void elab_add_dereferences(CdfgGraph *g, int32_t port, int32_t n) {
    cdfg_set_int(g, port, DfgPort_POINTERCNT, cdfg_get_int(g, port, DfgPort_POINTERCNT) + n);
}

// Only the first operation names the statement as its prev. With operations 0 the statement is
// made with an empty list.
int32_t elab_new_datapath(CdfgGraph *g, int32_t operations, int32_t position) {
    int32_t s = cdx_create_node_like(g, CFG_STATE_DATAPATH, position);
    cdfg_set_node(g, s, CfgDatapath_OPELIST, operations);
    if (operations) cdfg_set_prev(g, operations, s);
    return s;
}

int32_t elab_new_if(CdfgGraph *g, int32_t condition, int32_t position, int32_t part_position,
                    const std::function<int32_t()> &then_statement, const std::function<int32_t()> &else_statement) {
    // The if's prev and the end's next are left for the caller to link. The parts become the if's
    // children, chained then -> else, while the end is its sibling.
    int32_t n = cdx_create_node_like(g, CFG_STATE_IF, position);
    int32_t holder = cdx_wrap_operation(g, condition, part_position);
    cdfg_set_node(g, n, CfgStateIf_CONDOPE, holder);
    cdfg_set_prev(g, holder, n);
    int32_t then_part = cdx_create_node_like(g, CFG_IF_THEN, part_position);
    int32_t else_part = cdx_create_node_like(g, CFG_IF_ELSE, part_position);
    // The callbacks run here, after both parts are made and before the parts are attached to the
    // if, so they must not expect to reach the if from its parts.
    cdx_attach_child(g, then_part, then_statement());
    cdx_attach_child(g, else_part, else_statement());
    cdx_attach_child(g, n, then_part);
    cdfg_set_next(g, then_part, else_part);
    cdfg_set_prev(g, else_part, then_part);
    int32_t end = cdx_create_node_like(g, CFG_STATE_ENDIF, position);
    cdfg_set_jump(g, n, end);
    cdfg_set_next(g, n, end);
    cdfg_set_prev(g, end, n);
    return n;
}

int32_t elab_find_always_computed(CdfgGraph *g, int32_t holder, int32_t attr, int32_t node,
                                  const std::function<bool(int32_t)> &wanted, int32_t *out_holder, int32_t *out_attr) {
    // Holder and attribute describe the link that leads to the node, so the caller can swap the
    // node in place. Stepping along the chain makes the node just left the holder, with attribute
    // 0 for its next.
    for (; node; holder = node, attr = 0, node = cdfg_next(g, node)) {
        int32_t kind = cdfg_kind(g, node);
        // Tested before the descent, so of two nested matches the outer one is returned.
        if (wanted(node)) {
            *out_holder = holder;
            *out_attr = attr;
            return node;
        }
        if (kind == DFG_OPERATION) {
            int32_t type = cdfg_get_int(g, node, DfgOpe_TYPE);
            // The right of && and ||, and the alternatives of a conditional,
            // run only sometimes.
            int32_t always[2] = {DfgOpe_LEFT, DfgOpe_RIGHT};
            if (type == CALC_LogAnd || type == CALC_LogOr) always[1] = 0;
            if (type == CALC_LogCond) always[0] = DfgOpe_COND, always[1] = 0;
            // A zero entry is a slot to skip: for c ? f() : h() the array is {DfgOpe_COND, 0}, and
            // only c is searched.
            for (int32_t a : always)
                if (int32_t found = a ? elab_find_always_computed(g, node, a, cdfg_get_node(g, node, a), wanted,
                                                                  out_holder, out_attr)
                                      : 0)
                    return found;
            // The search ends at an operation or a call, whereas a port lets the loop go on to its
            // next.
            return 0;
        }
        if (kind == DFG_FUNC_CALL) {
            for (int32_t arg = cdfg_get_node(g, node, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
                if (int32_t found = elab_find_always_computed(g, arg, DfgPortInfo_SIGNAL,
                                                              cdfg_get_node(g, arg, DfgPortInfo_SIGNAL), wanted,
                                                              out_holder, out_attr))
                    return found;
            return 0;
        }
        if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) {
            for (int32_t d = cdfg_get_node(g, node, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                if (int32_t found = elab_find_always_computed(g, d, DfgDim_NODE, cdfg_get_node(g, d, DfgDim_NODE),
                                                              wanted, out_holder, out_attr))
                    return found;
        }
    }
    return 0;
}

void elab_insert_before(CdfgGraph *g, int32_t statement, int32_t new_statement, int32_t owner) {
    // Must be read before the relinking, which overwrites the statement's prev.
    int32_t before = cdfg_prev(g, statement);
    cdx_attach_child(g, before ? before : owner, new_statement);
    cdfg_set_next(g, new_statement, statement);
    cdfg_set_prev(g, statement, new_statement);
}

int32_t elab_join_operations(CdfgGraph *g, int32_t list, int32_t tail) {
    // With both lists empty this returns 0, so callers can join without testing first.
    if (!list) return tail;
    if (tail) {
        int32_t last = cdx_chain_last(g, list);
        cdfg_set_next(g, last, tail);
        cdfg_set_prev(g, tail, last);
    }
    return list;
}

bool elab_is_allocation_call(CdfgGraph *g, int32_t node) {
    if (cdfg_kind(g, node) != DFG_FUNC_CALL) return false;
    const char *name = cdfg_get_string(g, node, DfgFuncCall_NAME);
    return name && (std::strcmp(name, "malloc") == 0 || std::strcmp(name, "calloc") == 0 ||
                    std::strcmp(name, "realloc") == 0);
}
