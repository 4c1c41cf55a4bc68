// Operand and statement builders of the argument copies, and the saved pointers.
#include <string>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "mev_builders.h"

namespace {

// (declaration, its saved-pointer declaration), oldest first.
std::vector<std::pair<int32_t, int32_t>> orig_copies;

// target = source as the operation of a new datapath statement.
int32_t assignment_statement(CdfgGraph *g, int32_t target, int32_t source) {
    // The target is changed to the output kind and both nodes are relinked, so they must be fresh
    // nodes that stand in no other chain. The callers pass copies or new constants.
    cdx_rekind_members(g, target, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, target);
    cdfg_set_next(g, target, edge);
    cdfg_set_prev(g, edge, target);
    cdfg_set_next(g, edge, source);
    cdfg_set_prev(g, source, edge);
    return mev_make_datapath(g, target, edge);
}

} // namespace

// The two nodes may differ: first is the head of the chain and gets the prev link, named is the
// node the operation points to. For an assignment these are the target and the edge, and the walk
// finds the target by stepping back from the edge.
int32_t mev_make_datapath(CdfgGraph *g, int32_t first, int32_t named) {
    int32_t manage = cdx_create_node_like(g, DFG_MANAGE_OPERATION, first);
    cdfg_set_node(g, manage, DfgOpeman_OPE, named);
    cdfg_set_prev(g, first, manage);
    int32_t statement = cdx_create_node_like(g, CFG_STATE_DATAPATH, first);
    cdfg_set_node(g, statement, CfgDatapath_OPELIST, manage);
    cdfg_set_prev(g, manage, statement);
    return statement;
}

// For `s.a.b` this is the node of b; an operand without members is returned itself.
int32_t mev_last_member(CdfgGraph *g, int32_t operand) {
    if (!operand) return 0;
    for (int32_t son; (son = cdfg_get_node(g, operand, DfgPort_STRSON)) != 0;) operand = son;
    return operand;
}

int32_t mev_make_index_dim(CdfgGraph *g, int index) {
    int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, 0);
    int32_t c = cdx_create_const(g, std::to_string(index).c_str(), index, 3, 0, 0, 0);
    cdfg_set_node(g, dim, DfgDim_NODE, c);
    cdfg_set_prev(g, c, dim);
    return dim;
}

// Replaces all dimensions of the declaration by a single one. A count of 4 gives `[4]`; a count of
// 0 or 1 leaves a plain variable.
void mev_set_element_count(CdfgGraph *g, int32_t decl, int count) {
    cdfg_set_node(g, decl, CfgDecl_DIMNODE, 0);
    cdfg_set_int(g, decl, CfgDecl_DIMCNT, 0);
    if (count < 2) return;
    int32_t dim = mev_make_index_dim(g, count);
    cdfg_set_int(g, dim, DfgDim_CNT, count);
    cdfg_set_node(g, decl, CfgDecl_DIMNODE, dim);
    cdfg_set_prev(g, dim, decl);
    cdfg_set_int(g, decl, CfgDecl_DIMCNT, 1);
}

// Builds `decl`, or base with decl as a further member. Base `s.a`, declaration b and index 2 give
// `s.a.b[2]`; a negative index leaves out the brackets.
int32_t mev_make_member_operand(CdfgGraph *g, int32_t base, int32_t decl, int index) {
    int32_t n = cdx_create_node_like(g, DFG_INPUT_VAR, base ? base : decl);
    cdfg_set_string(g, n, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, n, DfgPort_DECL, decl);
    if (index >= 0) {
        int32_t dim = mev_make_index_dim(g, index);
        cdfg_set_node(g, n, DfgPort_DIMNODE, dim);
        cdfg_set_prev(g, dim, n);
        cdfg_set_int(g, n, DfgPort_DIMCNT, 1);
    }
    if (!base) return n;
    // The member is attached to a copy, so the caller can use the same base for several members.
    int32_t copy = cdx_copy_port(g, base);
    int32_t last = mev_last_member(g, copy);
    cdfg_set_node(g, last, DfgPort_STRSON, n);
    cdfg_set_node(g, n, DfgPort_STRPARENT, last);
    cdfg_set_prev(g, n, last);
    return copy;
}

int32_t mev_make_null_assignment(CdfgGraph *g, int32_t operand) {
    int32_t target = cdx_copy_port(g, operand);
    return assignment_statement(g, target, cdx_create_const(g, "NULL", 0, 3, 0, operand, 0));
}

// Both operands are copied, so a and b stay where they are in the graph and can be used again.
int32_t mev_make_assignment_stmt(CdfgGraph *g, int32_t a, int32_t b) {
    return assignment_statement(g, cdx_copy_port(g, a), cdx_copy_port(g, b));
}

// Returns the same copy for each request until mev_orig_copies_chain hands the copies over. A
// declaration p gets `_oRg_p`; one without a name gets 0.
int32_t mev_orig_copy_decl(CdfgGraph *g, int32_t decl) {
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    if (!name) return 0;
    for (const auto &[original, copy] : orig_copies)
        if (original == decl) return copy;
    int32_t copy = cdx_copy_declaration(g, decl, (std::string("_oRg_") + name).c_str());
    if (int32_t link = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, copy, CfgDecl_TYPEDEFLINK, link);
    orig_copies.push_back({decl, copy});
    return copy;
}

// Links the copies newest first and returns the first, or 0 if there are none. The list is
// emptied, so a later request for the same declaration makes a new copy.
int32_t mev_orig_copies_chain(CdfgGraph *g) {
    int32_t first = 0, last = 0;
    for (auto it = orig_copies.rbegin(); it != orig_copies.rend(); ++it) {
        int32_t d = it->second;
        // Cuts any old next link, so the last copy ends the chain.
        cdfg_set_next(g, d, 0);
        if (last) {
            cdfg_set_next(g, last, d);
            cdfg_set_prev(g, d, last);
        } else {
            first = d;
        }
        last = d;
    }
    orig_copies.clear();
    return first;
}

int mev_member_chain_has_struct(CdfgGraph *g, int32_t operand, int32_t decl) {
    int32_t origin = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    if (!origin) return 0;
    // The last member is not compared: for `s.a.b` the structs of s and a are checked, but not
    // that of b.
    for (int32_t n = operand; n && cdfg_get_node(g, n, DfgPort_STRSON); n = cdfg_get_node(g, n, DfgPort_STRSON)) {
        int32_t d = cdfg_get_node(g, n, DfgPort_DECL);
        if (d && cdfg_get_node(g, d, CfgDecl_STRUCTORGNODE) == origin) return 1;
    }
    return 0;
}
