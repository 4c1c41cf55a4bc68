// Error-report calls around assignments: _bvnerep_var_ref/_bvnerep_var_upd
// around each assignment to a linked variable, _bvnerep_exp_ref and
// _bvnerep_exp_upd around each listed product or quotient of the
// multiplication and division temporaries.
#include <cstring>

#include "calls.h"
#include "cdfg_edit.h"
#include "erep.h"
#include "walk.h"

namespace {

// Surrounds assignments with a pair of report calls, one passing the operand values and one
// passing the place, operator and destination. InsertWalk feeds the operation lists of datapath
// statements and loop parts to examine, which splits an assignment into destination and right-hand
// side. A destination whose declaration has a link goes to variable_calls; without a link,
// expression_calls checks for a listed multiplication or division temporary among the operands.
// The links must therefore be in place before this pass. CallWalk carries the graph, file and
// function for one list.
struct CallWalk {
    CdfgGraph *graph;
    const char *file;
    const char *function;
};

const char *function_text(const CallWalk &w) { return w.function ? w.function : "-"; }

// Precedence edges may stand between the assignment edge and the right-hand side; the result is 0
// when nothing follows them.
int32_t skip_precedence(CdfgGraph *g, int32_t node) {
    while (node && cdfg_kind(g, node) == DFG_EDGE_PRESEDENCE) node = cdfg_next(g, node);
    return node;
}

bool is_temporary_operand(CdfgGraph *g, int32_t node) {
    if (!erep_is_variable_port(cdfg_kind(g, node))) return false;
    const char *name = cdfg_get_string(g, node, DfgPort_NAME);
    // The length 12 covers the whole prefix, so a name such as "__brivan_mul3" matches whatever
    // follows it.
    return name && (std::strncmp(name, "__brivan_div", 12) == 0 || std::strncmp(name, "__brivan_mul", 12) == 0);
}

// The assignment stores a value, not a pointer or an array level.
bool stores_value(CdfgGraph *g, int32_t member, int32_t declaration) {
    // The levels used by the operand must reach those declared. For a declaration with one
    // dimension, a[i] counts 1 against 1 and passes, while a bare a counts 0 against 1 and is
    // refused; a set ADDRFLG takes one level off.
    int levels = cdfg_get_int(g, member, DfgPort_POINTERCNT) + cdfg_get_int(g, member, DfgPort_DIMCNT) -
                 cdfg_get_int(g, member, DfgPort_ADDRFLG);
    return levels >= cdfg_get_int(g, declaration, CfgDecl_POINTERCNT) + cdfg_get_int(g, declaration, CfgDecl_DIMCNT);
}

int32_t innermost_member(CdfgGraph *g, int32_t port) {
    // Follows a member access down to its last part, since that part's declaration carries the
    // link, not the struct variable's.
    for (int32_t son; (son = cdfg_get_node(g, port, DfgPort_STRSON)) != 0;) port = son;
    return port;
}

void variable_calls(CallWalk &w, int32_t operation, int32_t destination, int32_t rhs, const ErepVarLink &link) {
    CdfgGraph *g = w.graph;
    int number = link.variable->index;
    int line = cdfg_line(g, rhs);
    ErepOperand first, second = erep_empty_operand();
    // Code 1 stands for a right-hand side that is a plain operand, constant or call; an operation
    // replaces it below.
    int op_code = 1;
    bool both_after = false;
    int32_t kind = cdfg_kind(g, rhs);
    if (kind == DFG_OPERATION) {
        int32_t type = cdfg_get_int(g, rhs, DfgOpe_TYPE);
        // A conditional passes only its LEFT operand, described with the extra argument 3, and the
        // second slot stays empty, as it does for the one-operand kinds Plus, Minus and Not.
        first = erep_describe(g, cdx_chain_last(g, cdfg_get_node(g, rhs, DfgOpe_LEFT)), type == CALC_LogCond ? 3 : 0);
        if (type != CALC_LogCond && type != CALC_Plus && type != CALC_Minus && type != CALC_Not)
            second = erep_describe(g, cdx_chain_last(g, cdfg_get_node(g, rhs, DfgOpe_RIGHT)));
        op_code = erep_operator_code(type);
    } else if (erep_is_variable_port(kind) || kind == DFG_INPUT_PARA || kind == DFG_INPUT_CONST ||
               kind == DFG_FUNC_CALL) {
        first = erep_describe(g, cdx_chain_last(g, rhs));
        both_after = first.kind == 2;
    } else {
        // Other kinds of right-hand side get no calls at all; this return comes before anything
        // has been built.
        return;
    }
    int32_t ref = ErepCall(g, "_bvnerep_var_ref", operation).number(number).operand(first).operand(second).statement();
    int32_t upd = ErepCall(g, "_bvnerep_var_upd", operation)
                      .number(number)
                      .text(w.file)
                      .text(function_text(w))
                      .number(line)
                      .number(op_code)
                      .destination(erep_describe(g, destination))
                      .statement();
    // The operand values of a call exist only once the call has run.
    if (both_after) {
        // Both are put directly behind the operation, so the later insertion ends up first: the
        // order is operation, ref, upd.
        erep_insert_after(g, operation, upd);
        erep_insert_after(g, operation, ref);
    } else {
        erep_insert_before(g, operation, ref);
        erep_insert_after(g, operation, upd);
    }
}

void expression_calls(CallWalk &w, int32_t operation, int32_t destination, int32_t rhs) {
    CdfgGraph *g = w.graph;
    if (cdfg_kind(g, rhs) != DFG_OPERATION) return;
    int32_t left = cdx_chain_last(g, cdfg_get_node(g, rhs, DfgOpe_LEFT));
    int32_t right = cdx_chain_last(g, cdfg_get_node(g, rhs, DfgOpe_RIGHT));
    const BitErrorExpression *expression = nullptr;
    // The left operand is tried first, as position 1, and the right as position 2 only if the left
    // found nothing. An operation with both operands listed is thus reported once, under the left
    // one's record.
    if (is_temporary_operand(g, left)) expression = erep_find_expression(1, cdfg_get_string(g, left, DfgPort_NAME));
    if (!expression && is_temporary_operand(g, right))
        expression = erep_find_expression(2, cdfg_get_string(g, right, DfgPort_NAME));
    if (!expression) return;
    ErepOperand first = left ? erep_describe(g, left) : erep_empty_operand();
    ErepOperand second = right ? erep_describe(g, right) : erep_empty_operand();
    int32_t ref = ErepCall(g, "_bvnerep_exp_ref", operation)
                      .number(expression->index)
                      .operand(first)
                      .operand(second)
                      .statement();
    int32_t upd = ErepCall(g, "_bvnerep_exp_upd", operation)
                      .number(expression->index)
                      .text(w.file)
                      .text(function_text(w))
                      .number(cdfg_line(g, rhs))
                      .number(cdfg_get_int(g, rhs, DfgOpe_TYPE) == CALC_Mul ? 0 : 1)
                      .destination(erep_describe(g, destination))
                      .statement();
    erep_insert_before(g, operation, ref);
    erep_insert_after(g, operation, upd);
}

void examine(CallWalk &w, int32_t operation) {
    CdfgGraph *g = w.graph;
    // The operation node points at the assignment edge; the destination is the head of the edge's
    // chain and the right-hand side follows the edge. Operations with another kind of edge are
    // left alone.
    int32_t edge = cdfg_get_node(g, operation, DfgOpeman_OPE);
    int32_t edge_kind = cdfg_kind(g, edge);
    if (edge_kind != DFG_EDGE_BLOCKING && edge_kind != DFG_EDGE_NONBLOCKING) return;
    int32_t destination = cdx_top_operation(g, edge);
    if (!erep_is_variable_port(cdfg_kind(g, destination))) return;
    int32_t member = innermost_member(g, destination);
    int32_t declaration = cdfg_get_node(g, member, DfgPort_DECL);
    if (!declaration || !stores_value(g, member, declaration)) return;
    int32_t rhs = skip_precedence(g, cdfg_next(g, edge));
    // A linked destination takes only the variable calls, even when its right-hand side uses a
    // listed temporary.
    if (const ErepVarLink *link = erep_link_of(g, declaration))
        variable_calls(w, operation, destination, rhs, *link);
    else
        expression_calls(w, operation, destination, rhs);
}

class InsertWalk : public ErepWalker {
public:
    using ErepWalker::ErepWalker;

private:
    void statement(int32_t s) override {
        if (cdfg_kind(graph_, s) == CFG_STATE_DATAPATH) operations(cdfg_get_node(graph_, s, CfgDatapath_OPELIST));
    }
    void loop_list(int32_t, int32_t, int32_t list) override { operations(list); }

    // Calls put behind an operation are met next and passed over: their
    // operation is a call, not an assignment.
    void operations(int32_t first) {
        // Built anew for each list, so it holds the file and function the walk is in at that
        // moment.
        CallWalk w{graph_, file_, function_};
        for (int32_t m = first; m; m = cdfg_next(graph_, m))
            if (cdfg_kind(graph_, m) == DFG_MANAGE_OPERATION) examine(w, m);
    }
};

} // namespace

int erep_insert_calls(CdfgGraph *graph) {
    InsertWalk(graph).walk_program();
    return 0;
}
