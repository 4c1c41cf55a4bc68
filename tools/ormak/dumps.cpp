// Value dumps: after a converted assignment, one print call per scalar part
// of the assigned place, AC_PRINT_I for integers and AC_PRINT_F for the
// rest. The user's environment defines the two names.
#include <cstdio>

#include "math_calls.h"

namespace {

// Every marked statement shares this record; the mark is only ever read.
int the_skip_mark = 1;

// Clearing the list keeps a second call from deleting the same nodes again.
void delete_nodes(AcConverter &ctx, std::vector<int> &nodes) {
    for (int n : nodes) ctx.cdfg.delete_node(n);
    nodes.clear();
}

// One print statement for a scalar reference; the call holds its own copy.
int make_print_statement(AcConverter &ctx, int first, std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    int copy = 0, last = 0;
    // No collecting list is passed: this copy becomes the call's argument and must outlive the
    // cleanup of the scratch chain it was made from.
    if (be_copy_operand(ctx, first, nullptr, &copy, &last) != 0) return -1;
    FixedFormat format;
    if (acb_reference_format(ctx, copy, nullptr, format) != 0) return -1;
    int call = c.create_node(DFG_FUNC_CALL);
    c.set_string(call, DfgFuncCall_NAME, format.kind != 0 ? "AC_PRINT_F" : "AC_PRINT_I");
    c.set_child(call, DfgFuncCall_ARGLIST, c.new_argument(copy));
    int manager = c.create_node(DFG_MANAGE_OPERATION);
    c.set_child(manager, DfgOpeman_OPE, call);
    int statement = c.create_node(CFG_STATE_DATAPATH);
    c.set_child(statement, CfgDatapath_OPELIST, manager);
    out.push_back(statement);
    return 0;
}

} // namespace

// The address is the mark, not the value behind it; member copies placed after a struct-returning
// call carry it too.
void *acb_skip_mark() { return &the_skip_mark; }

// Splits a flat element number into one index per dimension, the last running fastest: dims {2, 3}
// and index 5 give 5 % 3 = 2, then 5 / 3 = 1, so [1][2]. Returns the head of the dimension chain,
// 0 for empty dims; the new nodes join collector for the caller to delete.
int acb_constant_indices(AcConverter &ctx, const std::vector<int> &dims, int index, std::vector<int> &collector) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> digits(dims.size(), 0);
    for (size_t k = dims.size(); k-- > 0;) {
        // A size of zero or less counts as 1, so the divisor is never zero.
        int size = dims[k] > 0 ? dims[k] : 1;
        digits[k] = index % size;
        index /= size;
    }
    int first = 0, last = 0;
    for (int digit : digits) {
        int constant = c.new_int_constant(digit);
        int edge = c.new_precedence_edge(constant);
        int dim = c.create_node(DFG_DIMENSION);
        c.set_child(dim, DfgDim_NODE, edge);
        collector.insert(collector.end(), {constant, edge, dim});
        if (last) c.link(last, dim);
        else first = dim;
        last = dim;
    }
    return first;
}

// Recurses through structs down to scalars: first heads the reference chain, and the declaration
// of inner, its innermost reference, decides. A struct with a scalar a and an array b[2] appends
// three statements, for a, b[0] and b[1].
int acb_make_dump_calls(AcConverter &ctx, int first, int inner, std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(inner, DfgPort_DECL);
    if (c.get_int(decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return make_print_statement(ctx, first, out);

    std::vector<int> scratch;
    int status = 0;
    int definition = c.struct_of_declaration(decl);
    for (int member = c.get_node(definition, CfgStruct_MEMBER); member && status == 0; member = c.next(member)) {
        std::vector<int> sizes;
        int elements = cda_element_count(c, member, sizes);
        if (elements < 0) {
            status = -1;
            break;
        }
        // Zero elements means the member is no array: one pass, without indices.
        for (int j = 0; j < (elements > 0 ? elements : 1); ++j) {
            int copy = 0, last = 0;
            if (be_copy_operand(ctx, first, &scratch, &copy, &last) != 0) {
                status = -1;
                break;
            }
            int ref = c.create_node(DFG_INPUT_VAR);
            scratch.push_back(ref);
            c.set_string_copy(ref, DfgPort_NAME, c.get_string(member, CfgDecl_NAME));
            c.set_node(ref, DfgPort_DECL, member);
            if (elements > 0) {
                c.set_int(ref, DfgPort_DIMCNT, static_cast<int>(sizes.size()));
                c.set_child(ref, DfgPort_DIMNODE, acb_constant_indices(ctx, sizes, j, scratch));
            }
            // The member must be on the chain before the recursion, which copies again from the
            // head.
            c.link_member(last, ref);
            if (acb_make_dump_calls(ctx, copy, ref, out) != 0) {
                status = -1;
                break;
            }
        }
    }
    // Runs after a failure too; statements already in out hold separate copies.
    delete_nodes(ctx, scratch);
    return status;
}

int acb_dump_assignment(AcConverter &ctx, int target, int statement) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> scratch;
    int first = 0, last = 0;
    if (be_copy_operand(ctx, target, &scratch, &first, &last) != 0) {
        delete_nodes(ctx, scratch);
        return -1;
    }
    std::vector<int> prints;
    int status = acb_make_dump_calls(ctx, first, last, prints);
    // A failure part way leaves no calls: the dump of one value is all or nothing.
    if (status == 0) {
        int anchor = statement;
        for (int print : prints) {
            c.set_user(print, acb_skip_mark());
            c.insert_after(anchor, print);
            // Moving the anchor keeps member order; inserting each print right after the statement
            // would reverse them.
            anchor = print;
        }
    }
    delete_nodes(ctx, scratch);
    return status;
}
