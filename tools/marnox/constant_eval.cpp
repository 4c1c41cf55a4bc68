// Constant evaluation on the graph: operands are read by their literal
// types, the value layer computes and prints the result, and the result
// becomes a new constant behind a parenthesis node.
#include "constant_eval.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"

namespace {

const char kDivisionByZero[] = "marnox : Warning : Division by zero in constant expression, %s:%d\n";

bool is_const(CdfgGraph *g, int32_t node) { return node && cdfg_kind(g, node) == DFG_INPUT_CONST; }

// The type comes from how the constant is written, with signed as the starting assumption, and the
// value is handed on as its text, so the value layer works from the literal itself.
FoldOperand operand_of(CdfgGraph *g, int32_t constant) {
    int32_t sign = DECL_SIGNED;
    int32_t valtype = cdx_literal_type(g, constant, &sign);
    return FoldOperand{fold_type_of(valtype, sign), cdfg_get_string(g, constant, DfgInputCnst_STRVALUE)};
}

// Returns 0 when the value layer gave no result or when the printed value is longer than
// CDFG_MAX_STRING; callers read 0 as "leave the operation standing".
int32_t make_replacement(CdfgGraph *g, int32_t operation, const std::optional<FoldResult> &result) {
    if (!result || result->text.size() > CDFG_MAX_STRING) return 0;
    // A zero divisor only adds a warning: the constant below is still made from the text and value
    // the result carries.
    if (result->divided_by_zero) {
        const char *file = cdfg_file_name(g, operation);
        std::printf(kDivisionByZero, file ? file : "", cdfg_line(g, operation));
    }
    return cdx_create_const(g, result->text.c_str(), result->int_value, result->base, 0, operation, 1);
}

// The structs whose members are being folded, so that a struct reaching
// itself through its members' struct links is not entered again.
std::vector<int32_t> structs_in_progress;

} // namespace

// An assignment edge keeps its target in its prev link, so pointing prev at the owner would cut
// the target off. Any other replacement must link back to its new owner.
void cfold_place(CdfgGraph *g, int32_t owner, int32_t attr, int32_t replacement) {
    cdfg_set_node(g, owner, attr, replacement);
    if (cdfg_kind(g, replacement) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, replacement, owner);
}

// The counterpart of cfold_place for an expression that hangs on its owner's next link instead of
// an attribute; the same exception for assignment edges holds.
void cfold_place_next(CdfgGraph *g, int32_t owner, int32_t replacement) {
    cdfg_set_next(g, owner, replacement);
    if (cdfg_kind(g, replacement) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, replacement, owner);
}

int32_t cfold_strip_parens(CdfgGraph *g, int32_t node) {
    while (node && cdfg_kind(g, node) == DFG_EDGE_PRESEDENCE) node = cdfg_next(g, node);
    return node;
}

int32_t cfold_unary(CdfgGraph *g, int32_t operation, int32_t operand) {
    int32_t op = cdfg_get_int(g, operation, DfgOpe_TYPE);
    return make_replacement(g, operation, fold_unary_value(op, operand_of(g, operand)));
}

int32_t cfold_pair(CdfgGraph *g, int32_t operation, int32_t left, int32_t right) {
    int32_t op = cdfg_get_int(g, operation, DfgOpe_TYPE);
    return make_replacement(g, operation, fold_pair_value(op, operand_of(g, left), operand_of(g, right)));
}

// Returns the replacement, or 0 if the operation can't be folded. It places nothing itself: the
// caller has to hang the result where the operation was.
int32_t cfold_operation(CdfgGraph *g, int32_t operation) {
    if (cdfg_kind(g, operation) != DFG_OPERATION) return 0;
    // A result that is dereferenced or whose address is taken is no value a
    // constant could stand for.
    if (cdfg_get_int(g, operation, DfgOpe_POINNUM) || cdfg_get_int(g, operation, DfgOpe_ADDRNUM)) return 0;
    // A missing operand comes back as 0, which is_const rejects, so operations lacking one need no
    // test of their own.
    int32_t left = cfold_strip_parens(g, cdfg_get_node(g, operation, DfgOpe_LEFT));
    int32_t right = cfold_strip_parens(g, cdfg_get_node(g, operation, DfgOpe_RIGHT));
    int32_t op = cdfg_get_int(g, operation, DfgOpe_TYPE);
    switch (op) {
    case CALC_Plus:
        // +(5) is (5): the parenthesis around the constant stands for the
        // whole operation. A bare constant's prev is the operation itself,
        // which then stays as it is.
        return is_const(g, left) ? cdfg_prev(g, left) : 0;
    case CALC_Minus:
    case CALC_Not:
    case CALC_BitNot: return is_const(g, left) ? cfold_unary(g, operation, left) : 0;
    default:
        // This is a range test, so it depends on the order of the CALC_ codes: a code added
        // between CALC_Mul and CALC_Xor would be folded as a pair too.
        if (op >= CALC_Mul && op <= CALC_Xor && is_const(g, left) && is_const(g, right))
            return cfold_pair(g, operation, left, right);
        return 0;
    }
}

// Works bottom-up: in 2 + 3 * 4 the right operand is first replaced by (12), whose parenthesis
// cfold_operation steps over, and the sum then folds to 14. A return of 0 doesn't mean the tree is
// unchanged: x + 3 * 4 returns 0 but now holds x + (12).
int32_t cfold_expression(CdfgGraph *g, int32_t node) {
    if (!node || cdfg_kind(g, node) != DFG_OPERATION) return 0;
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) {
        int32_t folded = cfold_expression(g, cdfg_get_node(g, node, attr));
        if (folded) cfold_place(g, node, attr, folded);
    }
    return cfold_operation(g, node);
}

int cfold_dimensions(CdfgGraph *g, int32_t decl) {
    for (int32_t dim = cdfg_get_node(g, decl, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim)) {
        if (cdfg_kind(g, dim) != DFG_DIMENSION) continue;
        int32_t folded = cfold_expression(g, cdfg_get_node(g, dim, DfgDim_NODE));
        if (!folded) continue;
        cfold_place(g, dim, DfgDim_NODE, folded);
        // The replacement starts with its parenthesis node and the constant ends the chain. For
        // a[2 * 8] the node becomes (16) and the stored count 16, which keeps the two in step.
        int32_t last = cdx_chain_last(g, folded);
        if (is_const(g, last)) cdfg_set_int(g, dim, DfgDim_CNT, cdfg_get_int(g, last, DfgInputCnst_INTVALUE));
    }
    return 0;
}

int cfold_struct_members(CdfgGraph *g, int32_t decl) {
    int32_t structure = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    if (!structure || cdfg_kind(g, structure) != CFG_STRUCT) return 0;
    if (std::find(structs_in_progress.begin(), structs_in_progress.end(), structure) != structs_in_progress.end())
        return 0;
    // The stack holds just the structs on the current path. The pop must match this push, or later
    // declarations of the same struct would be skipped.
    structs_in_progress.push_back(structure);
    for (int32_t m = cdfg_get_node(g, structure, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) cfold_declaration(g, m);
    structs_in_progress.pop_back();
    return 0;
}

// Braces may nest, so an inner list is entered recursively; members are folded in place, and one
// that doesn't fold keeps its expression.
int cfold_init_list(CdfgGraph *g, int32_t chain) {
    for (int32_t n = chain; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case CFG_MEMBER_LIST: cfold_init_list(g, cdfg_get_node(g, n, CfgMemberList_MEMBER)); break;
        case CFG_MEMBER: {
            int32_t folded = cfold_expression(g, cdfg_get_node(g, n, CfgMember_SIGNAL));
            if (folded) cfold_place(g, n, CfgMember_SIGNAL, folded);
            break;
        }
        default: break;
        }
    }
    return 0;
}

int cfold_declaration(CdfgGraph *g, int32_t decl) {
    if (cdfg_kind(g, decl) != CFG_DECLARE) return 0;
    cfold_dimensions(g, decl);
    cfold_struct_members(g, decl);
    int32_t init = cdfg_get_node(g, decl, CfgDecl_INIT);
    if (!init) return 0;
    if (cdfg_kind(g, init) == DFG_OPERATION) {
        int32_t folded = cfold_expression(g, init);
        if (folded) cfold_place(g, decl, CfgDecl_INIT, folded);
    } else {
        // A plain constant also arrives here and passes through untouched, being neither a list
        // nor a member.
        cfold_init_list(g, init);
    }
    return 0;
}
