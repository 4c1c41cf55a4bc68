// The pass "Change exp": the walk over converted functions, the dispatch of
// assignments and operators, value and constant assignments, the alignment
// of results to their targets and the double-word widening.
#include <cstring>

#include "calls.h"
#include "cdfg_edit.h"
#include "rewrite.h"
#include "sim_decl_table.h"
#include "sim_retype.h"

// Rewrites the expressions of converted functions so that their values carry the fraction bits of
// the places they go to. dsp_convert_expressions walks each function's statements, every operation
// becomes the current one in turn, and the dispatch by node kind leads to the converters for
// assignments, operators and calls. These compare the formats of target and source and add shifts,
// masks, casts and overflow calls, or rescale a literal in place. The current function, datapath
// and operation are shared state that the walk must set first, since call conversion, struct
// copies and statement wrapping read them.
int32_t dsp_current_function = 0;
int32_t dsp_current_operation = 0;
int dsp_comparison_flag = 0;

namespace {

constexpr int32_t kGeneratedMark = 5; // attribute of a DFG_MANAGE_OPERATION the back end made

// The datapath statement last entered, 0 at the start of each function. convert_struct_assignment
// puts its member copies in the place of this statement, and convert_call hands it on to the call
// converters.
int32_t current_datapath = 0;

bool is_var(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

bool is_edge(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_EDGE_BLOCKING || k == DFG_EDGE_NONBLOCKING;
}

// The format starts zeroed, so a field that dsp_format_of_node doesn't fill reads as 0.
OperandFormat format_of(CdfgGraph *g, int32_t node) {
    OperandFormat f{};
    dsp_format_of_node(g, node, &f);
    return f;
}

void exprwalk_stmts(CdfgGraph *g, int32_t first);
void exprwalk_oplist(CdfgGraph *g, int32_t first);

// ---- Casts and sizeof ---------------------------------------------------------------------

void retype_casts(CdfgGraph *g, int32_t first) {
    // A type node can stand in the chain itself, inside an operand or under a sizeof, so all three
    // are searched. Call arguments are not entered here; retype_alloc_sizeof does that for the
    // allocation functions.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) retype_casts(g, cdfg_get_node(g, n, attr));
            break;
        case DFG_SIZEOF: retype_casts(g, cdfg_get_node(g, n, DfgSizeof_OPE)); break;
        case DFG_SPEC: dsp_retype_spec(g, n); break;
        default: break;
        }
    }
}

// The allocated size has to follow the element type after the change from float to integer. The
// last node of the argument's chain is tested, so a bracket or cast in front of the sizeof doesn't
// hide it.
void retype_alloc_sizeof(CdfgGraph *g, int32_t call) {
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
        int32_t last = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        if (cdfg_kind(g, last) == DFG_SIZEOF) retype_casts(g, cdfg_get_node(g, last, DfgSizeof_OPE));
    }
}

// Math functions, functions of the design, the allocation functions (only
// their sizeof is retyped) and every other call, in that order.
void convert_call(CdfgGraph *g, int32_t call, int32_t target) {
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    // With stdMath set, a math function is not looked up and goes through the remaining cases like
    // any other call.
    if (!dsp_opt.stdMath) {
        if (MathTableRow *row = dsp_math_table_find(name)) {
            dsp_convert_math_call(g, target, call, dsp_current_function, dsp_current_operation, row);
            return;
        }
    }
    // The call converters take their place in the graph from this state, so it is set anew before
    // each of them.
    dsp_set_call_state(dsp_current_function, current_datapath, dsp_current_operation);
    if (int32_t definition = cdfg_jump(g, call)) {
        dsp_convert_user_call(g, call, definition, target);
        return;
    }
    for (const char *alloc : {"malloc", "calloc", "realloc", "free"})
        if (name && !std::strcmp(name, alloc)) {
            retype_alloc_sizeof(g, call);
            return;
        }
    dsp_convert_lib_call(g, call, target);
}

// ---- Value and constant assignments -----------------------------------------------------------

} // namespace

// Returns the new value chain for the caller to link in, or 0 when r already fits the target. T is
// a copy because its sign and rounding mode are changed for the helpers. With 4 fraction bits in S
// and 8 in T the value is shifted left by 4; in the opposite case it goes right by 4 with the
// target's rounding.
int32_t dsp_align_value(CdfgGraph *g, int32_t r, OperandFormat T, const OperandFormat &S) {
    const int W = dsp_opt.wordBits, max = dsp_opt.maxBits;
    int32_t e = 0;
    if (T.fixed && S.fixed) {
        if (S.fracBits > T.fracBits && T.ownFracBits < S.ownFracBits && T.ownFracBits < T.fracBits) {
            // Rounded once at the target's own precision, then the bits
            // below it (all zero now) dropped: two roundings in a row could
            // differ from the one the simulation makes.
            T.sign = S.sign;
            // With 12 fraction bits in the source and 8 in the target, of which 6 are its own, the
            // mask clears 12 - 6 = 6 bits with rounding and the shift then drops 12 - 8 = 4 bits
            // that are already zero.
            e = dsp_emit_mask(g, &T, r, S.fracBits - T.ownFracBits, dsp_needs_dword(&T, &S));
            e = dsp_emit_lsft(g, &T, e, S.fracBits - T.fracBits, dsp_needs_dword(&T, &S));
            return e;
        }
        if (S.fracBits < T.fracBits) {
            int dw = dsp_needs_dword(&T, &S);
            // After the shift the value needs the source's integer bits and the target's fraction
            // bits together. 20 and 16 make 36, more than a 32-bit word holds, so the shift is
            // made in the double word if maxBits allows one.
            if (S.intBits + T.fracBits > W && max > W) dw = 1;
            e = dsp_make_lshift(g, r, T.fracBits - S.fracBits, dw);
        } else if (S.fracBits > T.fracBits) {
            // The helper works on the source's value, so it must be the one for the source's
            // signedness, not the target's.
            T.sign = S.sign;
            e = dsp_emit_lsft(g, &T, r, S.fracBits - T.fracBits, dsp_needs_dword(&T, &S));
        }
        if (T.ownFracBits < S.ownFracBits) {
            T.sign = S.sign;
            // The target is coarser than its storage format. With 8 fraction bits of which 6 are
            // its own, a source with 7 is first shifted left by 1 and then rounded to a multiple
            // of 2^(8 - 6) = 4.
            int32_t m = dsp_emit_mask(g, &T, e ? e : r, T.fracBits - T.ownFracBits, T.intBits + T.fracBits > W ? 1 : 0);
            // The mask may come back as the very operand it was given; e then stays as it is, so
            // that 0 keeps meaning that nothing changed.
            if (m != (e ? e : r)) e = m;
        }
    } else if (T.fixed) {
        // An integer going into a fixed-point target gets the whole fraction below it: with 8
        // fraction bits 5 becomes 5 * 256 = 1280. Without fraction bits there is nothing to do.
        if (T.fracBits <= 0) return 0;
        int dw = dsp_needs_dword(&T, &S);
        if (S.intBits + S.fracBits + T.fracBits > W && max > W) dw = 1;
        e = dsp_make_lshift(g, r, T.fracBits, dw);
    } else if (S.fixed) {
        if (S.fracBits <= 0) return 0;
        // A fixed value read as an integer is truncated toward zero, as C does.
        T.roundMode = 0;
        T.sign = S.sign;
        e = dsp_emit_lsft(g, &T, r, S.fracBits, dsp_needs_dword(&T, &S));
    }
    return e;
}

// Rewrites the literal in place instead of putting a shift around it, so the chain at r keeps its
// nodes and the caller has nothing to relink. A literal and a target that are both integers stay
// untouched.
void dsp_scale_literal_to(CdfgGraph *g, int32_t r, const OperandFormat &T, const OperandFormat &C) {
    if (T.fixed && C.fixed) {
        int P = T.ownFracBits < C.ownFracBits ? T.ownFracBits : C.ownFracBits;
        // Holds the target's total width just for the scaling calls and goes back to 0 after them,
        // so that no later scaling sees a stale width.
        constTargetWidth = T.intBits + T.fracBits;
        // Without a format of its own the literal goes straight to the target's fraction bits,
        // with the target's rounding.
        if (C.record && C.record->noConstFormat) {
            dsp_scale_constant(g, r, T.fracBits, T.fracBits, T.roundMode);
        } else if (C.roundMode != 0) {
            // The literal is first rounded in its own format, then fitted to the target's
            // precision, and last raised to the stored fraction bits; k follows the precision
            // reached. With 6 own bits in the literal and 4 own of 8 bits in the target it is
            // scaled to 6 bits, brought down by 2 and raised by 4. Scaling to 8 bits at once could
            // round differently.
            dsp_scale_constant(g, r, C.ownFracBits, C.ownFracBits, C.roundMode);
            int k = C.ownFracBits;
            if (T.ownFracBits > C.ownFracBits) {
                dsp_scale_int_up(g, r, T.ownFracBits - C.ownFracBits);
                k = T.ownFracBits;
            } else if (T.ownFracBits < C.ownFracBits) {
                dsp_scale_int_down(g, r, C.ownFracBits - T.ownFracBits, T.roundMode);
                k = T.ownFracBits;
            }
            if (T.fracBits > k) dsp_scale_int_up(g, r, T.fracBits - k);
        } else {
            // A truncated literal needs one call: it is scaled to the target's fraction bits at P,
            // the smaller of the two own precisions.
            dsp_scale_constant(g, r, T.fracBits, P, 0);
        }
        constTargetWidth = 0;
    } else if (T.fixed) {
        constTargetWidth = T.intBits + T.fracBits;
        // An integer literal only moves up: 3 becomes 768 for 8 fraction bits.
        dsp_scale_int_up(g, r, T.fracBits);
        constTargetWidth = 0;
    } else if (C.fixed) {
        // An integer target keeps no fraction, and mode 0 truncates as a C conversion does, so 2.7
        // becomes 2.
        dsp_scale_constant(g, r, 0, 0, 0);
    }
}

namespace {

void convert_variable_assignment(CdfgGraph *g, int32_t a, int32_t r) {
    // The edge a stands between the target before it and the value chain behind it, so a new value
    // is linked in by setting what follows a.
    int32_t target = cdfg_prev(g, a);
    OperandFormat T = format_of(g, target), S = format_of(g, r);
    // An assignment between pointers moves an address, which has no fraction bits to align.
    if (T.pointerDepth || S.pointerDepth) return;
    int32_t last = dsp_last_member(g, r);
    // Struct assignments are converted member by member by the struct pass.
    if (cdfg_get_int(g, cdfg_get_node(g, last, DfgPort_DECL), CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return;
    int32_t e = 0;
    if (!T.widthMode && !S.widthMode) {
        // A result of 0 leaves the value alone. Where a fixed-point side meets an integer one and
        // there are no fraction bits to move, the overflow call below is skipped as well.
        e = dsp_align_value(g, r, T, S);
        if (e) dsp_set_next(g, a, e);
        else if ((T.fixed && !S.fixed && T.fracBits <= 0) || (!T.fixed && S.fixed && S.fracBits <= 0)) return;
    } else {
        // Reached when either side has a width mode of its own, for instance 3 for a value that
        // stays floating point. Here an unchanged value comes back as r itself, not as 0, hence
        // the different test.
        e = dsp_convert_assigned_value(g, r, &T, &S);
        if (e != r) dsp_set_next(g, a, e);
        else e = 0;
    }
    // The overflow handling goes outermost, around the aligned value, because only that value is
    // in the target's format.
    if (T.overflowMark) dsp_set_next(g, a, dsp_emit_overflow(g, e ? e : cdfg_next(g, a), &T, 0));
}

void convert_constant_assignment(CdfgGraph *g, int32_t a, int32_t r) {
    int32_t target = cdfg_prev(g, a);
    OperandFormat T = format_of(g, target), C{};
    dsp_format_of_constant(g, r, &C);
    if (T.pointerDepth || C.pointerDepth) return;
    if (!T.widthMode && !C.widthMode) {
        dsp_scale_literal_to(g, r, T, C);
    } else {
        int32_t e = dsp_convert_assigned_literal(g, r, &T, C);
        if (e != r) dsp_set_next(g, a, e);
    }
    // The chain is read again from the edge, since the literal may have been replaced just above.
    if (T.overflowMark) dsp_set_next(g, a, dsp_emit_overflow(g, cdfg_next(g, a), &T, 0));
}

// s1 = s2 between structs whose converted members differ in format: the
// statement gives way to member-by-member copies, each aligned.
bool convert_struct_assignment(CdfgGraph *g, int32_t target, int32_t source) {
    // True means the assignment is settled and must not go on to the scalar conversion, even if
    // nothing was changed; false means it isn't a struct assignment. The last members are taken so
    // that a.b = c.d is judged by b and d.
    int32_t G = cdfg_get_node(g, dsp_last_member(g, target), DfgPort_DECL);
    int32_t H = cdfg_get_node(g, dsp_last_member(g, source), DfgPort_DECL);
    if (!G || !H || cdfg_get_int(g, H, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return false;
    // Only a difference in fraction bits, the result 1, calls for member copies. With equal
    // formats the plain struct assignment already copies the right bits.
    if (!dsp_struct_has_float(g, G) || dsp_struct_formats_differ(g, G, H, 0) != 1) return true;
    int32_t s = current_datapath;
    // The ports are copied because the copies built here must not share nodes with the statement
    // they replace.
    int32_t chain = s ? dsp_copy_struct_between(g, dsp_current_function, cdx_copy_port(g, target),
                                                cdx_copy_port(g, source), cdfg_get_node(g, G, CfgDecl_STRUCTNODE),
                                                cdfg_get_node(g, H, CfgDecl_STRUCTNODE))
                      : 0;
    if (!chain) return true;
    // The node before the datapath is either its left neighbour or, for the first statement of a
    // list, the owner. Only a neighbour links to it as next; otherwise the copies become the
    // owner's child. What follows the datapath is noted first and hung behind the last copy.
    int32_t before = cdfg_prev(g, s), behind = cdfg_next(g, s);
    if (before && cdfg_next(g, before) == s) dsp_set_next(g, before, chain);
    else cdx_attach_child(g, before, chain);
    dsp_set_next(g, cdx_chain_last(g, chain), behind);
    return true;
}

void convert_assignment(CdfgGraph *g, int32_t a, int32_t r) {
    // Brackets and casts precede the value in its chain, so the last node is the one that decides.
    r = cdx_chain_last(g, r);
    int32_t k = cdfg_kind(g, r);
    // Structs have to be tried first, since the scalar conversion returns without touching them.
    if (is_var(g, r) && convert_struct_assignment(g, cdfg_prev(g, a), r)) return;
    if (k == DFG_INPUT_CONST) convert_constant_assignment(g, a, r);
    else if (is_var(g, r)) convert_variable_assignment(g, a, r);
    else if (k == DFG_FUNC_CALL) convert_call(g, r, cdfg_prev(g, a));
}

// ---- Operations ------------------------------------------------------------------------------

// The operation in the slot of `op`, behind a bracket that holds its replacement.
int32_t slot_holder(CdfgGraph *g, int32_t op, int32_t side, int32_t operand) {
    // A bracket or cast already in front of the operand can carry the replacement, so it is
    // reused. Only an operand that hangs directly in the slot, with op as its predecessor, gets a
    // new bracket; without one there would be no node whose next link could be set.
    int32_t holder = cdfg_prev(g, operand);
    if (holder != op && holder) return holder;
    holder = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, operand);
    dsp_set_child(g, op, side, holder);
    dsp_set_next(g, holder, operand);
    return holder;
}

void convert_operation(CdfgGraph *g, int32_t holder, int32_t target, int32_t op);

// A branch of a conditional that is an operation (-v, g * v) is converted as
// if it were assigned to the conditional's target, so that it yields the
// target's format; the alignment of the conditional then leaves it alone.
int convert_operation_branches(CdfgGraph *g, int32_t target, int32_t op) {
    // A bit mask for dsp_convert_conditional: 1 for the left branch, 2 for the right, 3 for both.
    // Without a target there is no format to convert to, and the mask stays 0.
    int converted = 0;
    if (!target) return converted;
    for (int32_t side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t head = cdfg_get_node(g, op, side);
        int32_t branch = cdx_chain_last(g, head);
        if (cdfg_kind(g, branch) != DFG_OPERATION) continue;
        convert_operation(g, slot_holder(g, op, side, branch), target, branch);
        converted |= side == DfgOpe_LEFT ? 1 : 2;
    }
    return converted;
}

// Products and quotients reach the conversion as statements of their own;
// one left inside a condition has no format to be converted in.
bool holds_product(CdfgGraph *g, int32_t first) {
    // Searches both operands at every depth and stops at the first product or quotient; brackets
    // in the chain are passed over.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) != DFG_OPERATION) continue;
        int type = cdfg_get_int(g, n, DfgOpe_TYPE);
        if (type == CALC_Mul || type == CALC_Div || holds_product(g, cdfg_get_node(g, n, DfgOpe_LEFT)) ||
            holds_product(g, cdfg_get_node(g, n, DfgOpe_RIGHT)))
            return true;
    }
    return false;
}

// Relies on the comparison codes lying together in the enumeration, from CALC_Les to CALC_NotEq.
bool is_comparison(int type) { return type >= CALC_Les && type <= CALC_NotEq; }

// A comparison, outside any assignment, of a variable with a product or
// quotient left in place (the right side of && keeps its own): the product
// is computed in the format of the variable or, when it has more fraction
// bits, of its own fixed-point operand, and the variable is raised to it.
// The product's side, or 0 when the comparison has another shape.
int32_t compared_product_side(CdfgGraph *g, int32_t cmp) {
    if (!is_comparison(cdfg_get_int(g, cmp, DfgOpe_TYPE))) return 0;
    int32_t l = cdx_chain_last(g, cdfg_get_node(g, cmp, DfgOpe_LEFT));
    int32_t r = cdx_chain_last(g, cdfg_get_node(g, cmp, DfgOpe_RIGHT));
    // The product may not hold another product or quotient in its operands, since only the outer
    // one gets a format from the comparison.
    auto product = [&](int32_t n) {
        int t = cdfg_kind(g, n) == DFG_OPERATION ? cdfg_get_int(g, n, DfgOpe_TYPE) : 0;
        return (t == CALC_Mul || t == CALC_Div) && !holds_product(g, cdfg_get_node(g, n, DfgOpe_LEFT)) &&
               !holds_product(g, cdfg_get_node(g, n, DfgOpe_RIGHT));
    };
    if (product(r) && is_var(g, l)) return DfgOpe_RIGHT;
    if (product(l) && is_var(g, r)) return DfgOpe_LEFT;
    return 0;
}

void convert_compared_product(CdfgGraph *g, int32_t cmp, int side) {
    int other_side = side == DfgOpe_LEFT ? DfgOpe_RIGHT : DfgOpe_LEFT;
    int32_t product = cdx_chain_last(g, cdfg_get_node(g, cmp, side));
    int32_t other = cdx_chain_last(g, cdfg_get_node(g, cmp, other_side));
    OperandFormat V{}, T{};
    dsp_format_of_node(g, other, &V);
    // The compared variable is the first choice of target and stays it unless an operand of the
    // product is finer.
    int32_t target = other;
    T = V;
    for (int32_t operand_side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t n = cdx_chain_last(g, cdfg_get_node(g, product, operand_side));
        if (!is_var(g, n)) continue;
        OperandFormat F{};
        dsp_format_of_node(g, n, &F);
        // The finer format is taken only if the raised variable still fits the word. A variable
        // with 8 integer and 4 fraction bits against an operand with 12 fraction bits needs 8 + 12
        // = 20 bits, so the product gets 12 and the variable is shifted left by 8.
        if (F.fixed && F.widthMode == 0 && F.fracBits > T.fracBits && V.intBits + F.fracBits <= dsp_opt.wordBits) {
            target = n;
            T = F;
        }
    }
    convert_operation(g, slot_holder(g, cmp, side, product), target, product);
    if (target == other || V.widthMode != 0) return;
    int32_t holder = slot_holder(g, cmp, other_side, other);
    // Both sides of the comparison must carry the same number of fraction bits. An integer
    // variable has none yet and is raised by all of the target's.
    dsp_set_next(g, holder, dsp_make_lshift(g, other, T.fracBits - (V.fixed ? V.fracBits : 0), 0));
}

// The holder is the node the result is hung on: an assignment edge, a bracket or the managing
// operation. The target is 0 outside assignments, where no format is prescribed. The converters
// return the replacement, while 0 or op itself means that the tree stays as it is. Conditions,
// branches and compared products come back here through slot_holder.
void convert_operation(CdfgGraph *g, int32_t holder, int32_t target, int32_t op) {
    int type = cdfg_get_int(g, op, DfgOpe_TYPE);
    int32_t e = 0;
    switch (type) {
    case CALC_Plus:
    case CALC_Minus:
    case CALC_Not:
    case CALC_BitNot: e = dsp_convert_unary(g, target, op); break;
    case CALC_Mul: e = dsp_convert_multiplication(g, holder, target, op); break;
    case CALC_Div: e = dsp_convert_division(g, holder, target, op); break;
    case CALC_Add:
    case CALC_Sub:
        // The flag tells the shared additive conversion whether it has a sum or a comparison.
        // Converting an operand can change it, so it is set right before each call.
        dsp_comparison_flag = 0;
        e = dsp_convert_additive(g, holder, target, op);
        break;
    case CALC_Les:
    case CALC_LesEq:
    case CALC_Gre:
    case CALC_GreEq:
    case CALC_Eq:
    case CALC_NotEq:
        // This shape is rewritten inside the comparison's own operands, so op stays in its place
        // and nothing is hung on the holder.
        if (int side = target ? 0 : compared_product_side(g, op)) {
            convert_compared_product(g, op, side);
            return;
        }
        dsp_comparison_flag = 1;
        e = dsp_convert_additive(g, holder, target, op);
        break;
    case CALC_LogCond:
        // A condition left in place (a ?: nested in a branch of another)
        // compares fixed-point values: aligned like any comparison.
        if (int32_t cond = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_COND));
            cond && cdfg_kind(g, cond) == DFG_OPERATION && !holds_product(g, cond) &&
            is_comparison(cdfg_get_int(g, cond, DfgOpe_TYPE)))
            convert_operation(g, slot_holder(g, op, DfgOpe_COND, cond), 0, cond);
        // The branches are converted while the argument is evaluated, before the conditional
        // itself, and the mask says which of them already have the target's format.
        e = dsp_convert_conditional(g, holder, target, op, convert_operation_branches(g, target, op));
        break;
    case CALC_LogAnd:
    case CALC_LogOr:
        // Each side is a condition of its own (a comparison of fixed-point
        // values); the truth value it yields is then scaled like any integer.
        for (int32_t side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
            int32_t operand = cdx_chain_last(g, cdfg_get_node(g, op, side));
            if (cdfg_kind(g, operand) != DFG_OPERATION) continue;
            // A side with a product in it is converted only if it is a comparison that
            // convert_compared_product can handle; other shapes keep their form.
            if (holds_product(g, operand) && !compared_product_side(g, operand)) continue;
            convert_operation(g, slot_holder(g, op, side, operand), 0, operand);
        }
        e = dsp_convert_other_operator(g, target, op);
        break;
    default: e = dsp_convert_other_operator(g, target, op); break;
    }
    if (!e || e == op) return;
    // The managing operation holds its expression as a child, while edges and brackets link to it
    // as their next node.
    if (cdfg_kind(g, holder) == DFG_MANAGE_OPERATION) dsp_set_child(g, holder, DfgOpeman_OPE, e);
    else dsp_set_next(g, holder, e);
}

void dispatch_assignment(CdfgGraph *g, int32_t a) {
    int32_t target = cdfg_prev(g, a);
    if (!is_var(g, target)) return;
    // The last node behind the edge is the value proper, so casts and brackets ahead of it stay in
    // front of the converted value.
    int32_t r = cdx_chain_last(g, cdfg_next(g, a));
    switch (cdfg_kind(g, r)) {
    case DFG_OPERATION: convert_operation(g, a, target, r); break;
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR:
    case DFG_INPUT_CONST:
    case DFG_FUNC_CALL:
    case DFG_EDGE_PRESEDENCE: convert_assignment(g, a, r); break;
    default: break;
    }
}

void exprwalk_operation(CdfgGraph *g, int32_t top) {
    switch (cdfg_kind(g, top)) {
    // No target here: the operation is a condition, a return value or a plain expression
    // statement, and its replacement goes straight under the managing operation.
    case DFG_OPERATION: convert_operation(g, dsp_current_operation, 0, top); break;
    case DFG_EDGE_BLOCKING:
    case DFG_EDGE_NONBLOCKING: dispatch_assignment(g, top); break;
    case DFG_FUNC_CALL: convert_call(g, top, 0); break;
    default: break;
    }
}

void exprwalk_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t m = first; m; m = cdfg_next(g, m)) {
        // Operations the back end made are already in the integer form; a second pass over them
        // would scale their values again.
        if (cdfg_kind(g, m) != DFG_MANAGE_OPERATION || cdfg_get_int(g, m, kGeneratedMark) == 1) continue;
        // Must be set before any conversion, because it serves as holder for a bare operation and
        // tells wrap_in_statement what to wrap.
        dsp_current_operation = m;
        int32_t top = cdfg_get_node(g, m, DfgOpeman_OPE);
        // An assignment's chain starts at its target.
        retype_casts(g, is_edge(g, top) ? cdx_top_operation(g, top) : top);
        exprwalk_operation(g, top);
    }
    // With 0 here, dsp_align_result wraps nothing when it is reached from outside an operation
    // list.
    dsp_current_operation = 0;
}

// Recurses into branches, case items and loop bodies, and converts the operations of each
// condition before the statements it controls. Kinds without expressions of interest fall through
// to the default.
void exprwalk_stmts(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: dsp_convert_initialisers(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_DATAPATH:
            current_datapath = s;
            exprwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST));
            break;
        case CFG_RETURN: exprwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
            exprwalk_oplist(g, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) exprwalk_stmts(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) exprwalk_stmts(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            exprwalk_oplist(g, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) exprwalk_stmts(g, cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                switch (cdfg_kind(g, part)) {
                case CFG_LOOP_INIT:
                case CFG_LOOP_COND:
                // Init, condition and step keep their operation list under the same attribute
                // number, so one case serves all three.
                case CFG_LOOP_STEP: exprwalk_oplist(g, cdfg_get_node(g, part, 2)); break;
                case CFG_LOOP_STAT: exprwalk_stmts(g, cdfg_get_node(g, part, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
}

// The mask or rounding shift put directly around what the current statement computes.
void wrap_in_statement(CdfgGraph *g, int32_t call_of_value(CdfgGraph *, int32_t, void *), void *arg) {
    // For an assignment only the value behind the edge is wrapped, so that the target stays
    // outside the helper call. Any other operation is wrapped as a whole.
    int32_t top = cdfg_get_node(g, dsp_current_operation, DfgOpeman_OPE);
    if (cdfg_kind(g, top) == DFG_EDGE_BLOCKING) {
        int32_t value = cdfg_next(g, top);
        dsp_set_next(g, top, call_of_value(g, value, arg));
    } else {
        dsp_set_child(g, dsp_current_operation, DfgOpeman_OPE, call_of_value(g, top, arg));
    }
}

// Carries the arguments of one helper call through the untyped pointer of wrap_in_statement. T
// points to the caller's local copy, so it is valid only during that call.
struct HelperArgs {
    OperandFormat *T;
    int n;
    int dw;
    bool mask;
};

int32_t helper_of(CdfgGraph *g, int32_t value, void *p) {
    auto *h = static_cast<HelperArgs *>(p);
    return h->mask ? dsp_emit_mask(g, h->T, value, h->n, h->dw) : dsp_emit_lsft(g, h->T, value, h->n, h->dw);
}

// Lowers a result with d fraction bits to the fewer bits of T; s is the signedness of the result.
// Rounding happens in the mask, at the target's own precision, and the shift after it drops bits
// that are already zero. With d = 20 and a target of 8 fraction bits, 6 of them its own, the mask
// clears 14 bits and the shift takes off 12.
int32_t align_result_down(CdfgGraph *g, int32_t x, OperandFormat T, int d, int s) {
    const int W = dsp_opt.wordBits;
    int32_t r = 0;
    int m = d - T.ownFracBits;
    if (m > 0) {
        T.sign = s;
        // The mask still works on the unshifted value, so its width follows the type of x; the
        // shift below goes by the width of the target.
        r = dsp_emit_mask(g, &T, x, m, dsp_expr_valtype(g, x) == dsp_opt.dwordType ? 1 : 0);
    }
    int n = d - T.fracBits;
    int dn = T.intBits + T.fracBits > W ? 1 : 0;
    if (r) {
        T.sign = s;
        r = dsp_emit_lsft(g, &T, r, n, dn);
    } else if (dsp_current_operation) {
        T.sign = s;
        HelperArgs h{&T, n, dn, false};
        // Without a mask the shift is put into the current statement directly. r stays 0, so the
        // caller gets no chain to hang for it.
        wrap_in_statement(g, helper_of, &h);
    }
    if (T.overflowMark) r = dsp_emit_overflow(g, r ? r : x, &T, 0);
    return r;
}

} // namespace

// Brings a computed result x with d fraction bits and signedness s into the target's format. The
// return value is the chain for the caller to hang, or 0 when nothing changed or the helper was
// already put into the current statement.
int32_t dsp_align_result(CdfgGraph *g, int32_t target, int mode, int32_t x, OperandFormat T, int d, int s) {
    (void)target;
    (void)mode;
    const int W = dsp_opt.wordBits;
    int32_t r = 0;
    int is_dword = dsp_expr_valtype(g, x) == dsp_opt.dwordType;
    int dw = T.roundMode != 0 && is_dword ? 1 : 0;
    // The cast comes before any shift, since a left shift in the single word would lose the upper
    // bits that a wide target has room for.
    if (T.intBits + T.fracBits > W && !is_dword) {
        x = dsp_cast_to_dword(g, x);
        r = x;
    }
    if (T.fixed && d > 0) {
        if (d < T.fracBits) {
            r = dsp_make_lshift(g, x, T.fracBits - d, dw);
        } else if (d > T.fracBits) {
            return align_result_down(g, x, T, d, s);
        }
        int m = T.fracBits - T.ownFracBits;
        // A left shift by T.fracBits - d has just filled that many low bits with zeros, so a mask
        // is needed only if it reaches above them. From d = 4 to 8 fraction bits 4 bits are zero:
        // a target with 6 own bits would mask 2 and needs nothing, one with 2 own bits masks 6.
        if (m > 0 && m > T.fracBits - d) {
            T.sign = s;
            int dm = T.intBits + T.fracBits > W ? 1 : 0;
            if (r) {
                r = dsp_emit_mask(g, &T, r, m, dm);
            } else if (dsp_current_operation) {
                HelperArgs h{&T, m, dm, true};
                wrap_in_statement(g, helper_of, &h);
            }
        }
    } else if (!T.fixed && d > 0) {
        // An integer target keeps none of the d fraction bits, so all of them are shifted out.
        T.sign = s;
        r = dsp_emit_lsft(g, &T, x, d, dw);
    } else if (T.fixed && d == 0 && T.fracBits > 0) {
        // A result without fraction bits is an integer and is raised by the target's full
        // fraction.
        r = dsp_make_lshift(g, x, T.fracBits, dw);
        int m = T.fracBits - T.ownFracBits;
        if (m > 0) {
            T.sign = s;
            r = dsp_emit_mask(g, &T, r, m, T.intBits + T.fracBits > W ? 1 : 0);
        }
    }
    if (T.overflowMark) r = dsp_emit_overflow(g, r ? r : x, &T, dw);
    return r;
}

void dsp_widen_operand(CdfgGraph *g, int32_t op, int32_t fallback, int side, const OperandFormat *T) {
    // C computes in the type of its operands, so a cast of the finished result would come too
    // late. An operand is cast before the operation when the target needs more than a word, for
    // instance 20 + 16 = 36 bits against 32, unless the operation already yields the double word.
    if (T->intBits + T->fracBits <= dsp_opt.wordBits || dsp_expr_valtype(g, op) == dsp_opt.dwordType) return;
    int32_t chain = cdfg_get_node(g, op, side);
    // An empty slot takes the fallback chain, which then becomes the operand under the cast.
    if (!chain) chain = fallback;
    dsp_set_child(g, op, side, dsp_cast_to_dword(g, chain));
}

int dsp_convert_expressions(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            // A function is converted only if the info table lists it under both its name and its
            // file, so functions with one name in two files are told apart.
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) != CFG_FUNCTION || !name || !file_name || !inf_has_function(info, name, file_name))
                continue;
            dsp_current_function = f;
            current_datapath = 0;
            exprwalk_stmts(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
            // Returns and the declarations at the function's head are converted after the body,
            // while dsp_current_function still names the function.
            dsp_convert_returns(g, f);
            dsp_convert_initialisers(g, cdfg_get_node(g, f, CfgFunc_DECLARE));
        }
    }
    // Global initialisers belong to no function and are found through the records. Members have
    // another declaration as owner and are left out, because the initialiser hangs on the variable
    // itself.
    for (DspVarRecord *r = dsp_records; r; r = r->next)
        if (r->isGlobal && (!r->owner || r->owner == r->declNode) && r->declNode &&
            cdfg_kind(g, r->declNode) == CFG_DECLARE)
            dsp_convert_initialiser(g, r->declNode);
    dsp_current_function = 0;
    return 0;
}
