// Converting the expressions of a converted function: conversion members
// where a value moves between double, ac_fixed and ac_int, cast temporaries
// for integer targets, dividends and quotients, typed variables for constant
// operands, casts of pointer comparisons and member-wise struct assignments.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "conversion.h"

namespace {

bool is_double(const FixedFormat &f) { return f.widthMode == 3; }

// The last precedence edge of a slot's chain in front of its operand; 0 when
// the chain does not begin with one.
int last_edge_of(AcConverter &ctx, int head) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(head) != DFG_EDGE_PRESEDENCE) return 0;
    while (c.kind(c.next(head)) == DFG_EDGE_PRESEDENCE) head = c.next(head);
    return head;
}

// The slot of an operation or the chain behind an edge now leads to `node`.
void relink_behind(AcConverter &ctx, int owner, int slot, int node) {
    CdfgAccess &c = ctx.cdfg;
    int head = slot ? c.get_node(owner, slot) : c.next(owner);
    if (int edge = last_edge_of(ctx, head)) {
        c.link(edge, node);
        return;
    }
    int edge = c.new_precedence_edge(node);
    if (slot)
        c.set_child(owner, slot, edge);
    else
        c.link(owner, edge);
}

// t = expression in front of the statement; the expression's place then
// reads t. Returns the new reference.
int through_temporary(AcConverter &ctx, const NodePosition &position, int owner, int slot, int expression,
                      int temp) {
    CdfgAccess &c = ctx.cdfg;
    int ref = c.new_variable_ref(temp, false);
    relink_behind(ctx, owner, slot, ref);
    acb_insert_in_front(ctx, position, acb_new_assignment(ctx, c.new_variable_ref(temp, true), expression));
    return ref;
}

bool floating_literal(AcConverter &ctx, int constant) {
    const char *text = ctx.cdfg.get_string(constant, DfgInputCnst_STRVALUE);
    if (!text || (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))) return false;
    return std::strpbrk(text, ".eE") != nullptr;
}

// A fixed format wide enough for a floating literal's value.
FixedFormat literal_format(AcConverter &ctx, int constant) {
    double value = std::strtod(ctx.cdfg.get_string(constant, DfgInputCnst_STRVALUE), nullptr);
    FixedFormat f;
    f.kind = 1;
    f.isSigned = value < 0;
    int integer = 1;
    while (integer < 31 && std::ldexp(1.0, integer) <= std::fabs(value)) ++integer;
    f.intBits = integer + (f.isSigned ? 1 : 0);
    f.fracBits = 32 - f.intBits;
    f.rounding = ctx.defaultRounding;
    return f;
}

// The simulation variable standing for a constant, declared when needed.
ProfileVariable *constant_variable(AcConverter &ctx, ProfileFunction *function, int constant, bool &listed) {
    auto it = ctx.simConsts.find(constant);
    listed = it != ctx.simConsts.end();
    if (!listed) return nullptr;
    ProfileVariable *record = be_find_variable_record(ctx, function->file->name.c_str(), function->name.c_str(),
                                                      it->second.c_str());
    if (!record) return nullptr;
    if (!record->newDeclNode) {
        int decl = acb_make_record_declaration(ctx, record);
        ctx.cdfg.append_child(function->newFunctionNode ? function->newFunctionNode : function->functionNode,
                              CfgFunc_DECLARE, decl);
        ctx.createdVariables[decl] = record;
    }
    return record;
}

int assign_to_constant_variable(AcConverter &ctx, const NodePosition &position, ProfileVariable *v, int constant) {
    CdfgAccess &c = ctx.cdfg;
    int out = c.new_variable_ref(v->newDeclNode, true);
    c.set_int(out, DfgPort_POINTERCNT, 0);
    c.set_int(out, DfgPort_ADDRFLG, 0);
    acb_insert_in_front(ctx, position, acb_new_assignment(ctx, out, constant));
    return c.new_variable_ref(v->newDeclNode, false);
}

bool format_of(AcConverter &ctx, int node, FixedFormat &f) {
    f.clear();
    int inner = 0;
    return acb_is_variable_ref(ctx, node) && acb_reference_format(ctx, node, &inner, f) == 0;
}

void cast_in_front(AcConverter &ctx, int operation, int slot, const char *type) {
    CdfgAccess &c = ctx.cdfg;
    int cast = c.create_node(DFG_SPEC);
    c.set_string(cast, DfgSpec_TYPESTR, type);
    int former = c.get_node(operation, slot);
    c.set_child(operation, slot, cast);
    c.link(cast, former);
}


// (float)n inside an expression left in place: the AC types carry the
// value, and a float beside an ac_fixed has no operator to choose.
void drop_floating_casts(AcConverter &ctx, int operation) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(operation) != DFG_OPERATION) return;
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) drop_floating_casts(ctx, be_skip_floating_cast(c, operation, slot));
}

// The other operand's format of a comparison, its integer part widened to
// hold the constant: a loop bound or a limit beyond the variable's profiled
// range (cnt < 5 with cnt from 0 to 1) must keep its value.
void hold_constant(AcConverter &ctx, int constant, FixedFormat &f) {
    if (f.widthMode != 0 || (f.kind != 0 && f.kind != 1)) return;
    double value = std::strtod(ctx.cdfg.get_string(constant, DfgInputCnst_STRVALUE), nullptr);
    if (!floating_literal(ctx, constant)) value = ctx.cdfg.get_int(constant, DfgInputCnst_INTVALUE);
    if (value < 0 && !f.isSigned) {
        f.isSigned = true;
        f.intBits += 1;
    }
    int bits = f.isSigned ? 1 : 0;
    while (bits < 63 && (value >= std::ldexp(1.0, bits - (f.isSigned ? 1 : 0)) ||
                         value < -std::ldexp(1.0, bits - (f.isSigned ? 1 : 0))))
        ++bits;
    f.intBits = std::max(f.intBits, bits);
}

enum { kDump = 0, kNoDump = 2 };

int convert_assignment(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge);

// A quotient of ac_fixed values keeps only its dividend's fraction bits:
// the dividend of a quotient into R is first widened to more than R's. T is
// the format the quotient goes through: R, truncating when the dividend
// truncates and R rounds.
int widen_dividend(AcConverter &ctx, ProfileFunction *function, const NodePosition &position, int S,
                   const FixedFormat &R, FixedFormat &T) {
    CdfgAccess &c = ctx.cdfg;
    int left = c.skip_precedence(c.get_node(S, DfgOpe_LEFT));
    T = R;
    if (be_ref_is_address(ctx, left)) return 0;
    FixedFormat V;
    int inner = 0;
    if (!acb_is_variable_ref(ctx, left) || acb_reference_format(ctx, left, &inner, V) != 0) return -1;
    if (R.rounding != 0 && R.widthMode == 0 && V.widthMode == 0) {
        // A rounding target gets the quotient rounded once, as simulated: the
        // truncated quotient carries one bit below R's and g more, enough
        // that a value beside a tie never reads as the tie itself (g covers
        // the divisor's width and the dividend's bits beyond R's).
        int right = c.skip_precedence(c.get_node(S, DfgOpe_RIGHT));
        FixedFormat P;
        int inner_right = 0, g = 64;
        if (acb_is_variable_ref(ctx, right) && acb_reference_format(ctx, right, &inner_right, P) == 0 && P.widthMode == 0)
            g = P.intBits + P.fracBits + std::max(0, V.fracBits - R.fracBits - 1 - P.fracBits);
        int want = R.fracBits + 1 + g;
        if (V.fracBits < want) {
            FixedFormat W = V;
            W.kind = 1;
            W.fracBits = want;
            through_temporary(ctx, position, S, DfgOpe_LEFT, left, acb_make_cast_temporary(ctx, function, W));
        }
        return 0;
    }
    if (V.fracBits + V.shift < R.fracBits + R.shift) {
        FixedFormat W = V;
        W.kind = 1;
        if (R.widthMode == 1) {
            W.fracBits = R.fracBits + R.shift;
            W.widthMode = 0;
            W.shift = 0;
        } else {
            W.fracBits = R.fracBits + 1;
        }
        through_temporary(ctx, position, S, DfgOpe_LEFT, left, acb_make_cast_temporary(ctx, function, W));
    }
    if (R.rounding != 0 && V.rounding != 0) T.rounding = 0;
    return 0;
}

// Whether the node is an operation of the type.
bool is_operation_of(CdfgAccess &c, int node, int type) {
    return c.kind(node) == DFG_OPERATION && c.get_int(node, DfgOpe_TYPE) == type;
}

// The format an alternative of a conditional has before it takes R's: a
// quotient chosen by ?: is widened as one assigned directly, which may leave
// it a rounding of its own.
int chosen_alternative_format(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int alternative,
                              const FixedFormat &R, FixedFormat &A) {
    A = R;
    if (R.kind == 1 && is_operation_of(ctx.cdfg, alternative, CALC_Div))
        return widen_dividend(ctx, function, position, alternative, R, A);
    return 0;
}

// The alternatives of a conditional go through temporaries of the
// result's format, so that both have its type; a conditional nested as an
// alternative has its own alternatives treated so first.
int branches_into_temporaries(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int S,
                              const FixedFormat &R) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.skip_precedence(c.get_node(S, DfgOpe_COND)))
        if (acb_convert_operation(ctx, function, position, cond) != 0) return -1;
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        // (double)(n * 0.375f) as an alternative: the cast is the formats'
        // work, and left in place it keeps a float beside the AC types.
        int alternative = be_skip_floating_cast(c, S, slot);
        if (!alternative) continue;
        drop_floating_casts(ctx, alternative);
        if (is_operation_of(c, alternative, CALC_LogCond) &&
            branches_into_temporaries(ctx, function, position, alternative, R) != 0)
            return -1;
        FixedFormat A;
        if (chosen_alternative_format(ctx, function, position, alternative, R, A) != 0) return -1;
        // Both alternatives keep R's type; a truncated quotient goes
        // through a temporary of its own first.
        if (A.rounding != R.rounding)
            alternative = through_temporary(ctx, position, S, slot, alternative, acb_make_cast_temporary(ctx, function, A));
        int temp = R.kind == 2 && R.structVariant
                       ? acb_make_struct_temporary(ctx, function, R, R.structVariant->variantNode)
                       : acb_make_cast_temporary(ctx, function, R);
        through_temporary(ctx, position, S, slot, alternative, temp);
    }
    return 0;
}

// Only the chosen alternative of a conditional may run (a call, a quotient
// guarded against a zero divisor, an element guarded against the array's
// end), so each is cast to the target's format where it stands; a
// conditional nested as an alternative has its own alternatives cast so.
int alternatives_cast_in_place(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int S,
                               const FixedFormat &R) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.skip_precedence(c.get_node(S, DfgOpe_COND)))
        if (acb_convert_operation(ctx, function, position, cond) != 0) return -1;
    char text[256];
    acb_format_type_text(R, text);
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        // (double)(n * 0.375f) as an alternative: the cast is the formats'
        // work, and left in place it keeps a float beside the AC types.
        int alternative = be_skip_floating_cast(c, S, slot);
        if (!alternative) continue;
        drop_floating_casts(ctx, alternative);
        if (is_operation_of(c, alternative, CALC_LogCond)) {
            if (alternatives_cast_in_place(ctx, function, position, alternative, R) != 0) return -1;
            cast_in_front(ctx, S, slot, text);
            continue;
        }
        if (acb_convert_operation(ctx, function, position, alternative) != 0) return -1;
        // A truncated quotient is cast to its own format first.
        FixedFormat A;
        if (chosen_alternative_format(ctx, function, position, alternative, R, A) != 0) return -1;
        if (A.rounding != R.rounding) {
            char truncated[256];
            cast_in_front(ctx, S, slot, acb_format_type_text(A, truncated));
        }
        cast_in_front(ctx, S, slot, text);
    }
    return 0;
}

int convert_operation_source(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge,
                             int S, const FixedFormat &R) {
    CdfgAccess &c = ctx.cdfg;
    acb_convert_constant_operand(ctx, function, position, S);
    int op = c.get_int(S, DfgOpe_TYPE);
    if (op == CALC_LogCond) {
        if (R.kind != 2 && !is_double(R)) {
            if (alternatives_cast_in_place(ctx, function, position, S, R) != 0) return -1;
            return kDump;
        }
        if (branches_into_temporaries(ctx, function, position, S, R) != 0) return -1;
    }
    int left = c.skip_precedence(c.get_node(S, DfgOpe_LEFT));
    int right = c.skip_precedence(c.get_node(S, DfgOpe_RIGHT));
    FixedFormat L, P;
    bool hasL = format_of(ctx, left, L), hasP = format_of(ctx, right, P);
    if (is_double(R) || (hasL && is_double(L)) || (hasP && is_double(P))) {
        if (hasL && !is_double(L) && L.kind != 2 && !be_ref_is_address(ctx, left))
            acb_append_value_conversion(ctx, L, left);
        if (hasP && !is_double(P) && P.kind != 2 && !be_ref_is_address(ctx, right))
            acb_append_value_conversion(ctx, P, right);
        return kDump;
    }
    if (R.kind == 0) {
        if (op == CALC_LeftShift) {
            if (!acb_is_variable_ref(ctx, left)) return kDump;
            FixedFormat V;
            int inner = 0;
            if (acb_reference_format(ctx, left, &inner, V) != 0) return -1;
            if (R.intBits > V.intBits) {
                char text[256];
                cast_in_front(ctx, S, DfgOpe_LEFT, acb_format_type_text(R, text));
            }
            return kDump;
        }
        FixedFormat F;
        if (acb_operation_format(ctx, function, S, F) != 0) return kDump;
        F.fracBits = 0;
        int temp = acb_make_cast_temporary(ctx, function, F);
        int ref = through_temporary(ctx, position, edge, 0, S, temp);
        acb_hang_member(ctx, ref, "to_ac_int()");
        return kDump;
    }
    if (R.kind == 1 && op == CALC_Div) {
        FixedFormat T = R;
        if (widen_dividend(ctx, function, position, S, R, T) != 0) return -1;
        if (T.rounding != R.rounding)
            through_temporary(ctx, position, edge, 0, S, acb_make_cast_temporary(ctx, function, T));
    }
    return kDump;
}

int convert_reference_source(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge,
                             int T, int Tinner, int S, const FixedFormat &R) {
    acb_rename_reference(ctx, S);
    if (be_ref_is_address(ctx, S)) return kNoDump;
    FixedFormat Q;
    int M = 0;
    if (acb_reference_format(ctx, S, &M, Q) != 0) return -1;
    if (is_double(R)) {
        if (!is_double(Q) && Q.kind != 2) acb_append_value_conversion(ctx, Q, S);
        return kDump;
    }
    if (R.kind == 0 && Q.kind == 1 && !is_double(Q)) {
        FixedFormat F = Q;
        F.intBits = R.intBits;
        F.fracBits = 0;
        F.widthMode = 0;
        F.shift = 0;
        F.rounding = 0;
        int ref = through_temporary(ctx, position, edge, 0, S, acb_make_cast_temporary(ctx, function, F));
        acb_hang_member(ctx, ref, "to_ac_int()");
        return kDump;
    }
    if (R.kind == 2 && Q.kind == 2 && acb_is_variable_ref(ctx, T)) {
        std::vector<int> copies;
        if (acb_make_member_copies(ctx, function, T, Tinner, S, M, copies) != 0) return -1;
        if (copies.empty()) return kDump;
        for (int s : copies) acb_insert_in_front(ctx, position, s);
        acb_unlink_statement(ctx, position);
        position.statement = copies.back();
        return kNoDump;
    }
    return kDump;
}

int convert_call_source(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge, int T,
                        int Tinner, int S, const FixedFormat &R) {
    CdfgAccess &c = ctx.cdfg;
    const char *name = c.get_string(S, DfgFuncCall_NAME);
    bool math = be_is_math_function(ctx, name);
    ProfileFunction *callee = nullptr;
    if (math && !ctx.keepStdMath) {
        if (acb_convert_math_call(ctx, function, position.owner, position.slot, position.statement, S, R) != 0)
            return -1;
    } else {
        callee = acb_convert_call(ctx, function, position, S);
    }
    ProfileVariable *ret = callee ? callee->returnValue : nullptr;
    if (is_double(R)) {
        if (ret && !is_double(ret->format) && ret->format.kind != 2)
            acb_hang_member(ctx, S, ret->format.kind == 1 ? "to_double()" : "to_int()");
        return kDump;
    }
    if (R.kind == 0) {
        if (math && ctx.keepStdMath) {
            // An ac_int made from a double floors where C truncates: the
            // value goes through a truncating ac_fixed without fraction.
            FixedFormat F = R;
            F.kind = 1;
            F.fracBits = 0;
            F.widthMode = 0;
            F.shift = 0;
            F.rounding = 0;
            int ref = through_temporary(ctx, position, edge, 0, S, acb_make_cast_temporary(ctx, function, F));
            acb_hang_member(ctx, ref, "to_ac_int()");
        } else if (math || (ret && ret->format.kind == 1)) {
            acb_hang_member(ctx, S, "to_ac_int()");
        }
        return kDump;
    }
    // A math result goes into a fixed-point target by the target's own
    // rounding, as the simulation quantises it.
    if (R.kind == 1) return kDump;
    if (R.kind == 2 && ret) {
        if (ret->format.kind != 2) return -1;
        if (ret->format.structVariant == R.structVariant || !ret->format.structVariant) return kDump;
        int temp = acb_make_struct_temporary(ctx, function, ret->format, ret->format.structVariant->variantNode);
        int out = c.new_variable_ref(temp, true);
        int before = c.prev(T);
        if (c.kind(before) == DFG_MANAGE_OPERATION)
            c.set_child(before, DfgOpeman_OPE, out);
        else
            c.link(before, out);
        c.link(out, edge);
        std::vector<int> copies;
        int src = c.new_variable_ref(temp, false);
        if (acb_make_member_copies(ctx, function, T, Tinner, src, src, copies) != 0) return -1;
        int anchor = position.statement;
        for (int s : copies) {
            c.set_user(s, acb_skip_mark());
            c.insert_after(anchor, s);
            anchor = s;
        }
    }
    return kDump;
}

int convert_assignment(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge) {
    CdfgAccess &c = ctx.cdfg;
    int T = c.prev(edge);
    FixedFormat R;
    int Tinner = T;
    if (acb_is_variable_ref(ctx, T)) {
        acb_rename_reference(ctx, T);
        if (be_ref_is_address(ctx, T)) {
            int S = c.skip_precedence(c.next(edge));
            return acb_convert_operation(ctx, function, position, S) != 0 ? -1 : kNoDump;
        }
        if (acb_reference_format(ctx, T, &Tinner, R) != 0) return -1;
    }
    int S = c.skip_precedence(c.next(edge));
    switch (c.kind(S)) {
    case DFG_OPERATION: return convert_operation_source(ctx, function, position, edge, S, R);
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: return convert_reference_source(ctx, function, position, edge, T, Tinner, S, R);
    case DFG_INPUT_CONST: {
        bool listed = false;
        ProfileVariable *v = constant_variable(ctx, function, S, listed);
        if (!v) return kNoDump;
        int ref = assign_to_constant_variable(ctx, position, v, S);
        c.link(edge, c.new_precedence_edge(ref));
        return convert_assignment(ctx, function, position, edge);
    }
    case DFG_FUNC_CALL: return convert_call_source(ctx, function, position, edge, T, Tinner, S, R);
    case DFG_SPEC: {
        // A C cast of a converted value: ac_fixed has no conversion to a C
        // type, so the value is turned into a plain number first.
        int operand = c.skip_precedence(c.next(S));
        FixedFormat f;
        if (!c.get_string(S, DfgSpec_TYPESTR) && format_of(ctx, operand, f) && !is_double(f) && f.kind != 2 &&
            !be_ref_is_address(ctx, operand)) {
            acb_rename_reference(ctx, operand);
            acb_append_value_conversion(ctx, f, operand);
            return kDump;
        }
        return acb_convert_operation(ctx, function, position, operand) != 0 ? -1 : kDump;
    }
    default: return acb_convert_operation(ctx, function, position, S) != 0 ? -1 : kDump;
    }
}

} // namespace

// Takes the statement out of its chain.
void acb_unlink_statement(AcConverter &ctx, const NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    int after = c.next(position.statement);
    if (c.get_node(position.owner, position.slot) == position.statement) {
        c.set_node(position.owner, position.slot, after);
        if (after) c.set_prev(after, position.owner);
    } else {
        int before = c.prev(position.statement);
        c.set_next(before, after);
        if (after) c.set_prev(after, before);
    }
}

int acb_convert_expression(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge) {
    int status = convert_assignment(ctx, function, position, edge);
    if (status < 0) return -1;
    if (status == kDump && ctx.dumpValues && ctx.cdfg.kind(position.statement) == CFG_STATE_DATAPATH)
        acb_dump_assignment(ctx, ctx.cdfg.prev(edge), position.statement);
    return 0;
}

int acb_constant_argument(AcConverter &ctx, ProfileFunction *function, const NodePosition &position, int owner,
                          int slot) {
    CdfgAccess &c = ctx.cdfg;
    int K = c.skip_precedence(c.get_node(owner, slot));
    if (c.kind(K) != DFG_INPUT_CONST) return 0;
    bool listed = false;
    ProfileVariable *v = constant_variable(ctx, function, K, listed);
    if (!v) return 0;
    int ref = assign_to_constant_variable(ctx, position, v, K);
    relink_behind(ctx, owner, slot, ref);
    return ref;
}

int acb_convert_constant_operand(AcConverter &ctx, ProfileFunction *function, NodePosition &position,
                                 int operation) {
    CdfgAccess &c = ctx.cdfg;
    int addresses = 0, constants = 0, K = 0, Kslot = 0, other = 0;
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int x = c.skip_precedence(c.get_node(operation, slot));
        if (!x) continue;
        if (acb_is_variable_ref(ctx, x)) {
            acb_rename_reference(ctx, x);
            if (be_ref_is_address(ctx, x)) ++addresses;
            other = x;
        } else if (c.kind(x) == DFG_INPUT_CONST) {
            ++constants;
            K = x;
            Kslot = slot;
        } else if (acb_convert_operation(ctx, function, position, x) != 0 && slot == DfgOpe_LEFT) {
            return -1;
        }
    }
    if (addresses || constants != 1) return 0;
    int edge = last_edge_of(ctx, c.get_node(operation, Kslot));
    if (!edge) return 0;
    int op = c.get_int(operation, DfgOpe_TYPE);
    int replacement = 0;
    bool listed = false;
    switch (op) {
    case CALC_Add:
    case CALC_Sub: {
        if (ProfileVariable *v = constant_variable(ctx, function, K, listed)) {
            replacement = assign_to_constant_variable(ctx, position, v, K);
            break;
        }
        // A floating literal the simulation gave no variable (one in an
        // initialiser made into an assignment here) cannot stay beside an
        // AC value: it takes a format that holds it, as under * and /.
        FixedFormat beside;
        if (listed || !floating_literal(ctx, K) || (format_of(ctx, other, beside) && is_double(beside))) break;
        int temp = acb_make_cast_temporary(ctx, function, literal_format(ctx, K));
        acb_insert_in_front(ctx, position, acb_new_assignment(ctx, c.new_variable_ref(temp, true), K));
        replacement = c.new_variable_ref(temp, false);
        break;
    }
    case CALC_Mul:
    case CALC_Div: {
        // Beside a double the constant stays a C number.
        FixedFormat beside;
        if (format_of(ctx, other, beside) && is_double(beside)) break;
        if (floating_literal(ctx, K)) {
            // The integer format of a literal would drop its fraction.
            if (ProfileVariable *v = constant_variable(ctx, function, K, listed)) {
                replacement = assign_to_constant_variable(ctx, position, v, K);
                break;
            }
            int temp = acb_make_cast_temporary(ctx, function, literal_format(ctx, K));
            acb_insert_in_front(ctx, position, acb_new_assignment(ctx, c.new_variable_ref(temp, true), K));
            replacement = c.new_variable_ref(temp, false);
            break;
        }
        FixedFormat f;
        acb_constant_format(ctx, K, f);
        f.rounding = ctx.defaultRounding;
        int temp = acb_make_cast_temporary(ctx, function, f);
        acb_insert_in_front(ctx, position, acb_new_assignment(ctx, c.new_variable_ref(temp, true), K));
        replacement = c.new_variable_ref(temp, false);
        break;
    }
    case CALC_Les:
    case CALC_LesEq:
    case CALC_Gre:
    case CALC_GreEq:
    case CALC_Eq:
    case CALC_NotEq:
    case CALC_LogAnd:
    case CALC_LogOr: {
        ProfileVariable *v = constant_variable(ctx, function, K, listed);
        int decl = 0;
        if (v) {
            decl = v->newDeclNode;
        } else if (!listed) {
            // Without a format of the other operand the constant keeps its
            // own: a cleared one-bit format would change its value.
            FixedFormat f;
            if (!format_of(ctx, other, f)) {
                if (floating_literal(ctx, K)) f = literal_format(ctx, K);
                else acb_constant_format(ctx, K, f);
            } else {
                hold_constant(ctx, K, f);
            }
            decl = acb_make_cast_temporary(ctx, function, f);
        }
        if (!decl) break;
        c.set_child(decl, CfgDecl_INIT, c.new_precedence_edge(K));
        replacement = c.new_variable_ref(decl, false);
        break;
    }
    default: break;
    }
    if (replacement) c.link(edge, replacement);
    return 0;
}

int acb_cast_pointer_comparison(AcConverter &ctx, ProfileFunction *, NodePosition &, int operation) {
    CdfgAccess &c = ctx.cdfg;
    int op = c.get_int(operation, DfgOpe_TYPE);
    if (op < CALC_Les || op > CALC_NotEq) return 0;
    int left = c.skip_precedence(c.get_node(operation, DfgOpe_LEFT));
    int right = c.skip_precedence(c.get_node(operation, DfgOpe_RIGHT));
    if (!acb_is_variable_ref(ctx, left) || !acb_is_variable_ref(ctx, right) || !be_ref_is_address(ctx, left) ||
        !be_ref_is_address(ctx, right))
        return 0;
    for (auto [slot, operand] : {std::pair{int(DfgOpe_LEFT), left}, std::pair{int(DfgOpe_RIGHT), right}}) {
        int cast = c.create_node(DFG_SPEC);
        c.set_int(cast, DfgSpec_SIGNED, 0);
        c.set_int(cast, DfgSpec_POINTERCNT, 1);
        c.set_int(cast, DfgSpec_VALTYPE, DECL_VALTYPE_VOID);
        c.set_child(operation, slot, c.new_precedence_edge(cast));
        c.link(cast, c.new_precedence_edge(operand));
    }
    return 0;
}

int acb_constant_format(AcConverter &ctx, int constant, FixedFormat &out) {
    int value = ctx.cdfg.get_int(constant, DfgInputCnst_INTVALUE);
    out.clear();
    out.kind = 0;
    out.fracBits = 0;
    if (value > 0) {
        int bits = 0;
        for (unsigned v = static_cast<unsigned>(value); v; v >>= 1) ++bits;
        out.intBits = bits;
    } else if (value < 0) {
        out.isSigned = true;
        int n = 1;
        while (n < 32 && -(static_cast<long long>(1) << (n - 1)) > value) ++n;
        out.intBits = n;
    } else {
        out.intBits = 1;
    }
    return 0;
}

namespace {

// The integer and fraction bits of a format as its type writes them.
void type_bits(const FixedFormat &f, int &integer, int &fraction) {
    int width = acb_format_width(f);
    integer = f.kind == 0 ? width : f.intBits;
    if (f.kind != 0 && f.intBits == 0 && f.fracBits == 0) integer = 1;
    else if (f.kind != 0 && f.widthMode == 1) integer = -f.shift;
    else if (f.kind != 0 && f.widthMode == 2) integer = f.intBits + f.shift;
    fraction = width - integer;
}

// The format a constant's value is read in: a floating literal takes the
// format the simulation gave its constant (or one that holds its value when
// it has none), never the integer format of its integer part, which would
// make 0.375 a one-bit zero.
bool constant_value_format(AcConverter &ctx, ProfileFunction *function, int constant, FixedFormat &out) {
    if (!floating_literal(ctx, constant)) return acb_constant_format(ctx, constant, out) == 0;
    auto it = ctx.simConsts.find(constant);
    if (it != ctx.simConsts.end() && function && function->file) {
        const ProfileVariable *record = be_find_variable_record(ctx, function->file->name.c_str(),
                                                                function->name.c_str(), it->second.c_str());
        if (record && record->format.kind == 1) {
            out = record->format;
            return true;
        }
    }
    out = literal_format(ctx, constant);
    return true;
}

// The format a value of the expression has in the output, where it can be
// told: a reference's, a constant's, that of a sign change, of an integer
// sum, difference or product, of a fixed-point operation, or of a nested
// conditional (both of its alternatives joined). False when unknown.
bool value_format(AcConverter &ctx, ProfileFunction *function, int node, FixedFormat &out);

// The one format both alternatives fit in; false when one is unknown, a
// double or a struct.
bool joined_format(AcConverter &ctx, ProfileFunction *function, int a, int b, FixedFormat &out) {
    FixedFormat L, P;
    if (!value_format(ctx, function, a, L) || !value_format(ctx, function, b, P)) return false;
    if (is_double(L) || is_double(P) || L.kind == 2 || P.kind == 2) return false;
    int li = 0, lf = 0, pi = 0, pf = 0;
    type_bits(L, li, lf);
    type_bits(P, pi, pf);
    // An unsigned value beside a signed one needs one more bit for the sign.
    if (P.isSigned && !L.isSigned) ++li;
    if (L.isSigned && !P.isSigned) ++pi;
    out.clear();
    out.kind = L.kind == 1 || P.kind == 1 ? 1 : 0;
    out.isSigned = L.isSigned || P.isSigned;
    out.intBits = std::max(li, pi);
    out.fracBits = out.kind == 1 ? std::max(lf, pf) : 0;
    out.rounding = L.kind == 1 ? L.rounding : P.rounding;
    out.overflow = L.kind == 1 ? L.overflow : P.overflow;
    return true;
}

bool value_format(AcConverter &ctx, ProfileFunction *function, int node, FixedFormat &out) {
    CdfgAccess &c = ctx.cdfg;
    node = c.skip_precedence(node);
    if (!node) return false;
    if (acb_is_variable_ref(ctx, node)) {
        int inner = 0;
        return !be_ref_is_address(ctx, node) && acb_reference_format(ctx, node, &inner, out) == 0;
    }
    if (c.kind(node) == DFG_INPUT_CONST) return constant_value_format(ctx, function, node, out);
    if (c.kind(node) != DFG_OPERATION) return false;
    int op = c.get_int(node, DfgOpe_TYPE);
    int left = c.get_node(node, DfgOpe_LEFT), right = c.get_node(node, DfgOpe_RIGHT);
    if (op == CALC_LogCond) return joined_format(ctx, function, left, right, out);
    if (op == CALC_Plus || op == CALC_Minus) {
        if (!value_format(ctx, function, left, out) || is_double(out) || out.kind == 2) return false;
        if (op == CALC_Minus) { // -(-2^(n-1)) needs one more bit, and so does a negated unsigned
            out.isSigned = true;
            out.intBits += 1;
        }
        return true;
    }
    if (op != CALC_Add && op != CALC_Sub && op != CALC_Mul) return false;
    FixedFormat L, P;
    if (!value_format(ctx, function, left, L) || !value_format(ctx, function, right, P)) return false;
    if (L.kind != 0 || P.kind != 0) return acb_operation_format(ctx, function, node, out) == 0;
    out.clear();
    out.isSigned = L.isSigned || P.isSigned || op == CALC_Sub;
    out.intBits = op == CALC_Mul ? L.intBits + P.intBits : std::max(L.intBits, P.intBits) + 1;
    return true;
}

} // namespace

// A conditional inside an expression: C gives its alternatives one type,
// AC values of different widths have none (each converts to the other), so
// both are cast to a format that holds either. The one a statement assigns
// goes through temporaries instead (convert_operation_source).
int acb_join_alternatives(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int operation) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.skip_precedence(c.get_node(operation, DfgOpe_COND)))
        if (acb_convert_operation(ctx, function, position, cond) != 0) return -1;
    FixedFormat F;
    if (!joined_format(ctx, function, c.get_node(operation, DfgOpe_LEFT), c.get_node(operation, DfgOpe_RIGHT), F))
        return 0;
    char text[256];
    acb_format_type_text(F, text);
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) cast_in_front(ctx, operation, slot, text);
    return 0;
}

int acb_operation_format(AcConverter &ctx, ProfileFunction *, int operation, FixedFormat &out) {
    CdfgAccess &c = ctx.cdfg;
    int op = c.get_int(operation, DfgOpe_TYPE);
    if (op != CALC_Plus && op != CALC_Minus && op != CALC_Mul && op != CALC_Div && op != CALC_Add &&
        op != CALC_Sub)
        return 1;
    int left = c.skip_precedence(c.get_node(operation, DfgOpe_LEFT));
    int inner = 0;
    if (op == CALC_Plus || op == CALC_Minus) {
        if (!acb_is_variable_ref(ctx, left) || be_ref_is_address(ctx, left)) return 1;
        if (acb_reference_format(ctx, left, &inner, out) != 0) return -1;
        if (op == CALC_Minus) {
            out.isSigned = true;
            out.intBits += 1;
        }
        return out.kind == 0 ? 1 : 0;
    }
    int right = c.skip_precedence(c.get_node(operation, DfgOpe_RIGHT));
    if (c.kind(left) == DFG_INPUT_CONST && c.kind(right) == DFG_INPUT_CONST) return 1;
    FixedFormat formats[2];
    int operands[2] = {left, right};
    for (int k = 0; k < 2; ++k) {
        int x = operands[k];
        if (acb_is_variable_ref(ctx, x)) {
            if (be_ref_is_address(ctx, x)) return 1;
            if (acb_reference_format(ctx, x, &inner, formats[k]) != 0) return -1;
        } else if (c.kind(x) == DFG_INPUT_CONST) {
            acb_constant_format(ctx, x, formats[k]);
        } else {
            return 1;
        }
    }
    const FixedFormat &L = formats[0], &P = formats[1];
    if (L.kind == 0 && P.kind == 0) return 1;
    int sL = L.isSigned ? 1 : 0, sP = P.isSigned ? 1 : 0;
    out.clear();
    out.kind = 1;
    auto widened = [&]() {
        int a = sP && !sL ? 1 : 0, b = sL && !sP ? 1 : 0;
        return std::max(L.intBits + a, P.intBits + b) + 1;
    };
    switch (op) {
    case CALC_Add:
        out.isSigned = sL || sP;
        out.intBits = widened();
        out.fracBits = std::max(L.fracBits, P.fracBits);
        break;
    case CALC_Sub:
        out.isSigned = true;
        out.intBits = widened();
        out.fracBits = std::max(L.fracBits, P.fracBits);
        break;
    case CALC_Mul:
        out.isSigned = sL || sP;
        out.intBits = L.intBits + P.intBits;
        out.fracBits = L.fracBits + P.fracBits;
        break;
    default: // CALC_Div
        out.isSigned = sL || sP;
        out.intBits = L.intBits + P.fracBits;
        out.fracBits = L.fracBits + 2 * P.fracBits + sP;
        break;
    }
    return 0;
}

int acb_append_value_conversion(AcConverter &ctx, const FixedFormat &format, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int M = cda_innermost_member_ref(c, reference);
    int kind = c.kind(M);
    if (kind != DFG_INPUT_PORT && kind != DFG_INPUT_VAR && kind != DFG_OUTPUT_PORT && kind != DFG_OUTPUT_VAR)
        return 0;
    const char *member = format.kind != 0 ? "to_double()" : format.intBits <= 32 ? "to_int()" : "to_int64()";
    acb_hang_member(ctx, M, member);
    return 0;
}
