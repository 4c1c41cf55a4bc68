// Node groups the back ends build alike: the never-run markers, counted
// loops over copy counters and their index chains, copies of operands, and
// the refresh of a function's local prototypes.
#include "backend.h"
#include "cdfg_edit.h"

namespace {

// An expression that only reads (variables, constants, operations on them):
// it may be evaluated again.
bool reads_only(CdfgAccess &c, int node) {
    // An operand slot holds a chain, such as a precedence edge followed by the value, so each node
    // along next has to pass. An empty slot (0) passes too, which lets a unary operation through.
    for (int n = node; n; n = c.next(n)) {
        switch (c.kind(n)) {
        case DFG_EDGE_PRESEDENCE: break;
        case DFG_INPUT_VAR:
        case DFG_INPUT_CONST: break;
        case DFG_OPERATION:
            for (int slot : {DfgOpe_COND, DfgOpe_LEFT, DfgOpe_RIGHT})
                if (!reads_only(c, c.get_node(n, slot))) return false;
            break;
        // Kinds are accepted only by being listed above, so one node of another kind, at any
        // depth, refuses the whole expression.
        default: return false;
        }
    }
    return true;
}

// The text travels as the name of an input variable that gets no declaration; the id returned is
// that of the datapath wrapped around it.
int text_statement(BackEndCore &ctx, const char *text) {
    int line = ctx.cdfg.create_node(DFG_INPUT_VAR);
    ctx.cdfg.set_string(line, DfgPort_NAME, text);
    return ctx.cdfg.new_datapath(line);
}

// An operation over the counter: counter OP right (no right operand for a
// unary one), held by a manager that the loop part owns.
int counter_operation(BackEndCore &ctx, int part, int slot, int type, int counter, int right) {
    CdfgAccess &c = ctx.cdfg;
    int op = c.create_node(DFG_OPERATION);
    c.set_int(op, DfgOpe_TYPE, type);
    c.set_child(op, DfgOpe_LEFT, c.new_precedence_edge(c.new_variable_ref(counter, false)));
    if (right) c.set_child(op, DfgOpe_RIGHT, c.new_precedence_edge(right));
    int manager = c.new_operation(op);
    // The operation points back at its manager, so a walk along prev from the operation reaches
    // the node that holds it.
    c.set_prev(op, manager);
    c.set_child(part, slot, manager);
    // Returning the part lets be_make_counted_loop create it inside the call and still keep its id
    // for linking.
    return part;
}

} // namespace

// Opens a preprocessor conditional that stays open until the text of be_make_never_run_end, so the
// two statements have to be placed as a pair around the same run of statements.
int be_make_never_run_begin(BackEndCore &ctx) {
    return text_statement(ctx, "#if 0 // statements below were never been unexecuted.");
}

int be_make_never_run_end(BackEndCore &ctx) { return text_statement(ctx, "#endif // "); }

int be_make_empty_statement(BackEndCore &ctx) { return text_statement(ctx, ""); }

// Builds the equivalent of a for loop that sets the counter to 0, tests it against count and steps
// it, with an empty block as body. The caller receives the begin and end nodes, already linked to
// each other, and has to place them in a chain itself.
void be_make_counted_loop(BackEndCore &ctx, int counter, int count, int *loop_begin, int *loop_end) {
    CdfgAccess &c = ctx.cdfg;

    int init = c.create_node(CFG_LOOP_INIT);
    // The counter is written here, hence the true; the references made in counter_operation and
    // be_make_index_dimensions only read it and pass false.
    int target = c.new_variable_ref(counter, true);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, c.new_precedence_edge(c.new_int_constant(0)));
    int manager = c.new_operation(edge);
    c.set_child(init, CfgLoopInit_OPELIST, manager);

    // The test is strictly less: with count 3 the body runs for 0, 1 and 2, and with count 0 it
    // does not run at all.
    int cond = counter_operation(ctx, c.create_node(CFG_LOOP_COND), CfgLoopCond_CONDOPE, CALC_Les, counter,
                                 c.new_int_constant(count));
    // A right operand of 0 means none, so the step is built as a unary operation on the counter.
    int step = counter_operation(ctx, c.create_node(CFG_LOOP_STEP), CfgLoopStep_OPELIST, CALC_IncP, counter, 0);

    int stat = c.create_node(CFG_LOOP_STAT);
    int block = c.create_node(CFG_STATE_BEGIN), block_end = c.create_node(CFG_STATE_END);
    c.set_int(block, CfgStateBegin_TYPE, 1);
    c.set_child(stat, CfgLoopStat_CFG, block);
    // The body starts as a begin and end pair with nothing between them; statements for the loop
    // belong between these two nodes.
    c.link(block, block_end);
    c.set_jump(block, block_end);

    int begin = c.create_node(CFG_LOOP_BEGIN), end = c.create_node(CFG_LOOP_END);
    c.set_int(begin, CfgLoopBegin_LOOPKIND, 0);
    c.set_int(begin, CfgLoopBegin_LOOPTYPE, LOOP_FOR);
    // Only init is attached to the loop's begin node. The condition, step and body are reached
    // from it along next, so the order of the links below is the order in which a reader of the
    // loop finds its parts.
    c.set_child(begin, CfgLoopBegin_CFG, init);
    c.link(init, cond);
    c.link(cond, step);
    c.link(step, stat);
    c.link(begin, end);
    c.set_jump(begin, end);
    *loop_begin = begin;
    *loop_end = end;
}

// Counters i and j give the dimension chain [i][j], outermost index first, and the return value is
// its first node. An empty list gives 0. Nodes are made afresh for each entry, so a counter may
// appear twice.
int be_make_index_dimensions(BackEndCore &ctx, const std::vector<int> &counters, std::vector<int> *created) {
    CdfgAccess &c = ctx.cdfg;
    int first = 0, last = 0;
    for (int counter : counters) {
        int ref = c.new_variable_ref(counter, false);
        int edge = c.new_precedence_edge(ref);
        int dimension = c.create_node(DFG_DIMENSION);
        c.set_child(dimension, DfgDim_NODE, edge);
        // Three ids are recorded per counter, so two counters add six entries behind whatever the
        // list already holds.
        if (created) created->insert(created->end(), {ref, edge, dimension});
        if (last)
            c.link(last, dimension);
        else
            first = dimension;
        last = dimension;
    }
    return first;
}

// Copies a constant, or a variable with its indices and members, and returns 0, or -1 for
// something it cannot copy. For s.a[2].b, outermost becomes the copy of s and innermost the copy
// of b. On -1 both stay 0, while created may already list nodes made before the failure.
int be_copy_operand(BackEndCore &ctx, int expression, std::vector<int> *created, int *outermost, int *innermost) {
    CdfgAccess &c = ctx.cdfg;
    auto made = [created](int node) {
        if (created) created->push_back(node);
        return node;
    };
    *outermost = *innermost = 0;
    auto is_variable = [&c](int node) { return c.kind(node) == DFG_INPUT_VAR || c.kind(node) == DFG_OUTPUT_VAR; };
    if (c.kind(expression) == DFG_INPUT_CONST) {
        int copy = made(c.create_node(DFG_INPUT_CONST));
        c.copy_string(copy, expression, DfgInputCnst_STRVALUE);
        c.copy_int(copy, expression, DfgInputCnst_INTVALUE);
        *outermost = *innermost = copy;
        return 0;
    }
    if (!is_variable(expression)) return -1;
    int first = 0, previous = 0;
    // A member that is no variable (a call's result member) ends the copy.
    for (int element = expression; element && is_variable(element); element = c.get_node(element, DfgPort_STRSON)) {
        int copy = made(c.create_node(c.kind(element)));
        c.copy_string(copy, element, DfgPort_NAME);
        // The declaration is shared, not copied: original and copy refer to the same variable.
        c.set_node(copy, DfgPort_DECL, c.get_node(element, DfgPort_DECL));
        c.copy_int(copy, element, DfgPort_POINTERCNT);
        c.copy_int(copy, element, DfgPort_ADDRFLG);
        int count = c.get_int(element, DfgPort_DIMCNT);
        if (count > 0) {
            int last_dim = 0;
            for (int dim = c.get_node(element, DfgPort_DIMNODE); dim; dim = c.next(dim)) {
                // The index proper sits behind its precedence edge; the copy gets an edge of its
                // own below.
                int index = c.skip_precedence(c.get_node(dim, DfgDim_NODE));
                int index_copy = 0, inner = 0;
                // An operation that fails reads_only falls to the recursive call, which refuses it
                // because it is neither constant nor variable. A nested index such as a[b[i]]
                // takes the same branch and is copied level by level.
                if (c.kind(index) == DFG_OPERATION && reads_only(c, index)) {
                    // An index computed in place (x[i - 1] in a conditional's
                    // alternative): arithmetic that only reads, copied whole.
                    index_copy = cdx_copy_subtree(c.graph(), index);
                    if (!index_copy) return -1;
                } else if (be_copy_operand(ctx, index, created, &index_copy, &inner) != 0) {
                    return -1;
                }
                int edge = made(c.new_precedence_edge(index_copy));
                int new_dim = made(c.create_node(DFG_DIMENSION));
                c.set_child(new_dim, DfgDim_NODE, edge);
                if (last_dim)
                    c.link(last_dim, new_dim);
                else
                    c.set_child(copy, DfgPort_DIMNODE, new_dim);
                last_dim = new_dim;
            }
            c.set_int(copy, DfgPort_DIMCNT, count);
        }
        if (previous)
            c.link_member(previous, copy);
        else
            first = copy;
        previous = copy;
    }
    *outermost = first;
    *innermost = previous;
    return 0;
}

// Changes the graph as well as answering: each floating cast found is bypassed by hanging its
// value directly in the slot. The result is the operand left there. A cast to another type or to a
// pointer stops the search, so (float)(int)v yields the (int) cast.
int be_skip_floating_cast(CdfgAccess &c, int operation, int slot) {
    int operand = c.skip_precedence(c.get_node(operation, slot));
    if (c.kind(operand) != DFG_SPEC || c.get_int(operand, DfgSpec_POINTERCNT) != 0) return operand;
    int valtype = c.get_int(operand, DfgSpec_VALTYPE);
    // The value being cast follows the type node along next.
    int value = c.skip_precedence(c.next(operand));
    if ((valtype != DECL_VALTYPE_FLOAT && valtype != DECL_VALTYPE_DOUBLE) || !value) return operand;
    c.set_child(operation, slot, c.new_precedence_edge(value));
    // (float)(double)v: every floating cast in a row goes.
    return be_skip_floating_cast(c, operation, slot);
}

int be_refresh_local_prototypes(BackEndCore &ctx, int file, int function) {
    CdfgAccess &c = ctx.cdfg;
    for (int d = c.get_node(function, CfgFunc_DECLARE); d;) {
        // Taken before the splice below, since d may be replaced in the chain during this pass.
        int after = c.next(d);
        if (c.kind(d) == CFG_PROTO_FUNC) {
            int found_file = 0, definition = 0;
            // A prototype whose definition is not found stays as it is.
            if (pfl_find_function(c, file, c.get_string(d, CfgFunc_NAME), &found_file, &definition) == 0) {
                int made = ctx.make_prototype(definition);
                if (!made) return -1;
                int before = c.prev(d);
                // The first declaration has the function itself as prev, so it is replaced through
                // the function's child slot; later ones are linked behind their predecessor.
                if (before == function)
                    c.set_child(function, CfgFunc_DECLARE, made);
                else
                    c.link(before, made);
                c.link(made, after);
                // When the last entry is replaced there is no successor to link, so the end of the
                // chain is set explicitly.
                if (!after) c.set_next(made, 0);
            }
        }
        d = after;
    }
    return 0;
}

// Yields a new initialiser that refers to the converted declaration, leaving the original
// expression as it was. A result of 0 covers a value that is no variable, a variable without a
// converted declaration and a failed copy alike.
int be_converted_pointer_initialiser(BackEndCore &ctx, int init, int (*converted_of)(BackEndCore &, int)) {
    CdfgAccess &c = ctx.cdfg;
    int value = c.skip_precedence(init);
    if (c.kind(value) != DFG_INPUT_VAR && c.kind(value) != DFG_OUTPUT_VAR) return 0;
    int copy_of = converted_of(ctx, c.get_node(value, DfgPort_DECL));
    if (!copy_of) return 0;
    int copy = cdx_copy_subtree(c.graph(), value);
    if (!copy) return 0;
    // Name and declaration are changed together so that they agree; the rest of the copied subtree
    // is kept.
    c.set_string_copy(copy, DfgPort_NAME, c.get_string(copy_of, CfgDecl_NAME));
    c.set_node(copy, DfgPort_DECL, copy_of);
    return c.new_precedence_edge(copy);
}
