// Copies of variable references with their member chains and index chains.
#include "ormak.h"

// Copies the chain from the outermost element to the innermost: for a[i].b, first is the copy of a
// and last that of b. With a list given, nodes are added as they are made, so after a failure it
// holds those recorded up to then.
int be_copy_variable_ref(AcConverter &ctx, int ref, int *first, int *last, std::vector<int> *created) {
    CdfgAccess &c = ctx.cdfg;
    *first = *last = 0;
    auto record = [created](int n) {
        if (created) created->push_back(n);
    };
    for (int element = ref; element; element = c.get_node(element, DfgPort_STRSON)) {
        int made = c.create_node(c.kind(element));
        record(made);
        c.set_string_copy(made, DfgPort_NAME, c.get_string(element, DfgPort_NAME));
        c.set_node(made, DfgPort_DECL, c.get_node(element, DfgPort_DECL));
        c.copy_int(made, element, DfgPort_POINTERCNT);
        c.copy_int(made, element, DfgPort_ADDRFLG);
        int dims = c.get_int(element, DfgPort_DIMCNT);
        if (dims > 0) {
            int last_dim = 0;
            for (int dim = c.get_node(element, DfgPort_DIMNODE); dim; dim = c.next(dim)) {
                // The index is taken out of its precedence edge, and the copy gets a new edge
                // below, so the two references do not share one.
                int index = c.skip_precedence(c.get_node(dim, DfgDim_NODE));
                int copy = 0;
                // Only a constant or a variable reference can be copied as an index. An expression
                // such as a[i+1] ends in -1.
                if (c.kind(index) == DFG_INPUT_CONST) {
                    copy = c.create_node(DFG_INPUT_CONST);
                    c.copy_string(copy, index, DfgInputCnst_STRVALUE);
                    c.copy_int(copy, index, DfgInputCnst_INTVALUE);
                    record(copy);
                } else if (c.kind(index) == DFG_INPUT_VAR || c.kind(index) == DFG_OUTPUT_VAR) {
                    int inner_last = 0;
                    // The recursion handles indices that are indexed themselves, as in a[b[i]]. It
                    // passes no list, so the nodes of such an inner reference are not reported in
                    // created.
                    if (be_copy_variable_ref(ctx, index, &copy, &inner_last, nullptr) != 0) return -1;
                } else {
                    return -1;
                }
                int edge = c.new_precedence_edge(copy);
                int new_dim = c.create_node(DFG_DIMENSION);
                c.set_child(new_dim, DfgDim_NODE, edge);
                record(edge);
                record(new_dim);
                if (last_dim)
                    c.link(last_dim, new_dim);
                else
                    c.set_child(made, DfgPort_DIMNODE, new_dim);
                // The first dimension hangs from the element and later ones from the previous
                // dimension, so a[i][j] keeps i before j.
                last_dim = new_dim;
            }
            c.set_int(made, DfgPort_DIMCNT, dims);
        }
        if (*last)
            c.link_member(*last, made);
        else
            *first = made;
        *last = made;
    }
    return 0;
}
