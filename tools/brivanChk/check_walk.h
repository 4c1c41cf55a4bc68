// The walk over a function's statements, declarations and expressions that
// the construct, boundary and prototype checks share. Each check derives
// from CheckWalk and overrides the hooks where it looks at something; the
// defaults only descend.
//
// Expressions are walked node by node along their next chains, so a
// wrapped leaf is reached through its wrapper, a cast's operand after the
// cast and an assignment's value after its edge. An assignment's target
// stands before its edge, off the chain the walk follows: the walk hands
// it to `target` node by node when it meets the edge.
#pragma once

#include <cstdint>

#include "cdfg.h"

class CheckWalk {
public:
    explicit CheckWalk(CdfgGraph *graph) : g(graph) {}
    virtual ~CheckWalk() = default;
    CheckWalk(const CheckWalk &) = delete;
    CheckWalk &operator=(const CheckWalk &) = delete;

    // A statement chain.
    void statements(int32_t first);
    // A declaration chain: `declaration_node` for each node.
    void declarations(int32_t first);
    // An expression chain, node by node.
    void expression(int32_t first);
    // The expression of every entry of an operation list.
    void oplist(int32_t first);
    // A declaration's initialiser: a brace list member by member, anything
    // else as an expression (a call or cast in a plain initialiser runs in
    // the function like any other).
    void initialiser(int32_t init);

protected:
    CdfgGraph *g;

    // ---- Statements --------------------------------------------------------
    virtual void declare_def(int32_t statement);
    virtual void if_condition(int32_t list) { oplist(list); }
    virtual void loop_condition(int32_t list) { oplist(list); }
    // An entry of a switch body that is not a case item.
    virtual void switch_entry(int32_t) {}
    // Any statement kind the walk does not descend into.
    virtual void other_statement(int32_t) {}

    // ---- Declarations --------------------------------------------------------
    // Default: a CFG_DECLARE goes to `declaration`, other nodes are passed over.
    virtual void declaration_node(int32_t node);
    // Default: the size expression of each dimension, then the initialiser.
    virtual void declaration(int32_t decl);

    // ---- Expressions -----------------------------------------------------------
    // Default: the LEFT, RIGHT and COND operands.
    virtual void operation(int32_t op) { operands(op); }
    // An assignment edge: default hands every node of its target (from the
    // chain's top node up to the edge) to `target`.
    virtual void assignment(int32_t edge);
    // One node of an assignment's target. Default: an operation's operands,
    // a variable's index expressions.
    virtual void target(int32_t node);
    // A variable or port reference (the port kinds of inputs and outputs).
    // Default: its index expressions.
    virtual void reference(int32_t ref) { indices(ref); }
    // Default: each argument's expression.
    virtual void call(int32_t call) { arguments(call); }
    virtual void cast(int32_t) {}

    // ---- Pieces the hooks use ----------------------------------------------------
    void operands(int32_t op);
    // The index expressions of one reference.
    void indices(int32_t ref);
    // The index expressions of a reference and of every member reference
    // below it.
    void member_indices(int32_t ref);
    void arguments(int32_t call);
    void dimension_sizes(int32_t decl);
    void members(int32_t first);
};

// A node kind that stands for a variable or port reference: DFG_INPUT_PORT
// to DFG_INPUT_CONCAT and DFG_OUTPUT_PORT to DFG_OUTPUT_CONCAT.
bool chk_is_reference_kind(int32_t kind);
// The innermost member reference of a reference (the reference itself when
// it has none).
int32_t chk_innermost_member(CdfgGraph *graph, int32_t ref);
// Visits every file of the design: fn(file node, file name).
template <typename Fn>
void chk_for_each_file(CdfgGraph *graph, Fn fn) {
    int32_t root = cdfg_find_root(graph);
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file; file = cdfg_next(graph, file))
        if (cdfg_kind(graph, file) == CFG_FILEINFO) fn(file, cdfg_get_string(graph, file, CfgFileinfo_NAME));
}
// Visits the top-level elements of every file: fn(file name, element).
template <typename Fn>
void chk_for_each_element(CdfgGraph *graph, Fn fn) {
    chk_for_each_file(graph, [&](int32_t file, const char *file_name) {
        for (int32_t e = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(graph, e)) fn(file_name, e);
    });
}
