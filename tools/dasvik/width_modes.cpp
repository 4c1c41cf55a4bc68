// Conversions between plain fixed point and the other width modes: the two
// shift forms (1, 2), which plain shifts cannot align, and values that stay
// floating point (3). Where such a value meets another format the output
// calls the helpers of dsp_ecalc.h instead of shifting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "rewrite.h"

namespace {

double pow2(int k) {
    double r = 1;
    for (; k > 0; --k) r *= 2;
    for (; k < 0; ++k) r /= 2;
    return r;
}

int32_t const_arg(CdfgGraph *g, int value, int32_t position) {
    return dsp_make_arg(g, cdx_create_const(g, nullptr, value, 3, 32, position, 1), position);
}

int32_t conversion_call(CdfgGraph *g, int to_fixed, int32_t value, const OperandFormat *f, int lng) {
    DspHeaderFlags &h = dsp_header_flags;
    h.ecalc_func = 1;
    if (lng) h.ecalc_func_longlong = 1;
    std::string name = std::string(to_fixed ? "_bvn_to_fixed_" : "_bvn_to_double_") + (lng ? "long" : "int");
    int32_t call = dsp_make_call(g, name.c_str(), value);
    cdfg_set_int(g, call, DfgFuncCall_FUNC_RETTYPE,
                 to_fixed ? (lng ? dsp_opt.dwordType : DECL_VALTYPE_INT) : DECL_VALTYPE_DOUBLE);
    dsp_append_arg(g, call, dsp_make_arg(g, value, value));
    const int numbers[4] = {f->widthMode, f->fracBits, f->shift, f->roundMode};
    for (int i = 0; i < (to_fixed ? 4 : 3); ++i) dsp_append_arg(g, call, const_arg(g, numbers[i], value));
    return call;
}

bool stays_float(const OperandFormat *f) { return f->widthMode == 3; }

bool same_format(const OperandFormat *a, const OperandFormat *b) {
    return a->fixed == b->fixed && a->fracBits == b->fracBits && a->widthMode == b->widthMode &&
           a->shift == b->shift;
}

} // namespace

// ---- Calls with arguments ----------------------------------------------------------------

int32_t dsp_make_call(CdfgGraph *g, const char *name, int32_t position) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, position);
    cdfg_set_string(g, call, DfgFuncCall_NAME, name);
    return call;
}

int32_t dsp_make_arg(CdfgGraph *g, int32_t value, int32_t position) {
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, position);
    dsp_set_child(g, info, DfgPortInfo_SIGNAL, value);
    return info;
}

void dsp_append_arg(CdfgGraph *g, int32_t call, int32_t arg) {
    int32_t first = cdfg_get_node(g, call, DfgFuncCall_ARGLIST);
    if (!first) dsp_set_child(g, call, DfgFuncCall_ARGLIST, arg);
    else dsp_set_next(g, cdx_chain_last(g, first), arg);
}

// ---- Literals in the shift forms -----------------------------------------------------------

int dsp_scale_constant_shifted(CdfgGraph *g, int32_t literal, int P, int widthMode, int shift, int mode) {
    const char *text = cdfg_get_string(g, literal, DfgInputCnst_STRVALUE);
    double x = text ? std::atof(text) : 0;
    int32_t sign = 0;
    if (dsp_opt.grunFloat || cdx_literal_type(g, literal, &sign) == DECL_VALTYPE_FLOAT) x = static_cast<float>(x);
    if (x == 0) {
        cdfg_set_string(g, literal, DfgInputCnst_STRVALUE, "0");
        cdfg_set_int(g, literal, DfgInputCnst_INTVALUE, 0);
        return 0;
    }
    int64_t r;
    int k;
    if (widthMode == 2) {
        r = dsp_round_scaled(x / pow2(shift), mode, 0, 0);
        k = P;
    } else {
        k = P + shift;
        r = dsp_round_scaled(x, mode, k, k);
    }
    bool is_long = dsp_has_ll_suffix(text) || r > 2147483647 || r < -2147483647;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld%s", static_cast<long long>(r),
                  constTargetWidth > 32 || is_long || (widthMode == 0 && k > 31) ? "LL" : "");
    cdfg_set_string(g, literal, DfgInputCnst_STRVALUE, buf);
    return 1;
}

// ---- The conversion calls ---------------------------------------------------------------

int32_t dsp_to_double_call(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng) {
    return conversion_call(g, 0, value, f, lng);
}

int32_t dsp_to_fixed_call(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng) {
    return conversion_call(g, 1, value, f, lng);
}

int32_t dsp_to_double_unless_float(CdfgGraph *g, int32_t value, const OperandFormat *f) {
    return stays_float(f) ? value : dsp_to_double_call(g, value, f, dsp_needs_dword(f, nullptr));
}

int32_t dsp_to_fixed_value(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng) {
    return dsp_to_fixed_call(g, value, f, lng);
}

// A shift-form integer scaled as the double it holds, then rounded into the
// plain format of the same fraction: the to-fixed helper alone would scale
// the integer as if it were the real value.
int32_t dsp_shift_form_to_plain(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng) {
    OperandFormat plain = *f;
    plain.widthMode = 0;
    plain.shift = 0;
    return dsp_to_fixed_call(g, dsp_to_double_call(g, value, f, lng), &plain, lng);
}

// ---- Boundary rules ---------------------------------------------------------------------

namespace {

bool shift_form(const OperandFormat *f) { return f->widthMode == 1 || f->widthMode == 2; }

// Neither side floating, the formats differ and one is a shift form: no
// shift aligns the stored integers, so the value goes through double (an
// integer value or target is read or assigned as the number it holds).
// 0 when the case does not apply.
int32_t between_shift_forms(CdfgGraph *g, int32_t value, const OperandFormat *T, const OperandFormat *S) {
    if (stays_float(T) || stays_float(S) || same_format(T, S) || (!shift_form(T) && !shift_form(S))) return 0;
    if (!T->fixed && !S->fixed) return 0;
    int32_t v = S->fixed ? dsp_to_double_call(g, value, S, dsp_needs_dword(S, nullptr)) : value;
    return T->fixed ? dsp_to_fixed_call(g, v, T, dsp_needs_dword(T, nullptr)) : v;
}

} // namespace

// A: an assigned value.
int32_t dsp_convert_assigned_value(CdfgGraph *g, int32_t value, const OperandFormat *T, const OperandFormat *S) {
    if (same_format(T, S)) return value;
    if (stays_float(T) && !stays_float(S))
        return S->fixed ? dsp_to_double_call(g, value, S, dsp_needs_dword(S, nullptr)) : value;
    if (!stays_float(T) && stays_float(S) && T->fixed)
        return dsp_to_fixed_call(g, value, T, dsp_needs_dword(T, nullptr));
    if (int32_t v = between_shift_forms(g, value, T, S)) return v;
    return value;
}

// B: an assigned literal with a format of its own.
int32_t dsp_convert_assigned_literal(CdfgGraph *g, int32_t literal, const OperandFormat *T, OperandFormat S) {
    int32_t result = literal;
    if (stays_float(T) && !stays_float(&S) && S.fixed) {
        DspVarRecord *r = S.record;
        int recordF = r ? r->fracBits : S.fracBits, recordF0 = r ? r->ownFracBits : S.ownFracBits;
        S.fracBits = recordF0;
        constTargetWidth = r ? r->intBits + r->fracBits : S.intBits + S.fracBits;
        if (S.widthMode) dsp_scale_constant_shifted(g, literal, S.ownFracBits, S.widthMode, S.shift, S.roundMode);
        else dsp_scale_constant(g, literal, recordF, recordF0, S.roundMode);
        result = dsp_to_double_call(g, literal, &S, dsp_needs_dword(&S, nullptr));
    } else if (!stays_float(T) && stays_float(&S)) {
        OperandFormat T2 = *T;
        if (!T->fixed && S.fixed) T2.roundMode = 0;
        result = dsp_to_fixed_call(g, literal, &T2, dsp_needs_dword(T, nullptr));
    }
    constTargetWidth = 0;
    return result;
}

// C: a result for a target outside plain fixed point.
int32_t dsp_to_double_if_float(CdfgGraph *g, int32_t value, const OperandFormat *f) {
    if (!stays_float(f)) return value;
    int lng = f->roundMode != 0 && dsp_expr_valtype(g, value) == dsp_opt.dwordType ? 1 : 0;
    return dsp_to_double_call(g, value, f, lng);
}

// D: a literal at its own scale.
int dsp_scale_own_literal(CdfgGraph *g, int32_t literal, const OperandFormat *f) {
    if (stays_float(f) || !f->fixed || !f->isConstant || cdfg_kind(g, literal) != DFG_INPUT_CONST) return 0;
    constTargetWidth = f->intBits + f->fracBits;
    dsp_scale_constant_shifted(g, literal, f->ownFracBits, f->widthMode, f->shift, f->roundMode);
    constTargetWidth = 0;
    return 0;
}

// E: the fixed operands of an operation to double.
int dsp_operands_to_double(CdfgGraph *g, int32_t op, int32_t left, int32_t right, const OperandFormat *L,
                           const OperandFormat *R) {
    if (left && !stays_float(L) && L->fixed)
        dsp_set_child(g, op, DfgOpe_LEFT, dsp_to_double_call(g, left, L, dsp_needs_dword(L, nullptr)));
    if (right && !stays_float(R) && R->fixed)
        dsp_set_child(g, op, DfgOpe_RIGHT, dsp_to_double_call(g, right, R, dsp_needs_dword(R, nullptr)));
    return 0;
}

// F: an operation with a side outside plain fixed point.
int32_t dsp_float_operation(CdfgGraph *g, int32_t op, int32_t left, int32_t right, const OperandFormat *T,
                            const OperandFormat *L, const OperandFormat *R, int division, bool additive) {
    int lng = dsp_needs_dword(L, R);
    dsp_scale_own_literal(g, left, L);
    dsp_scale_own_literal(g, right, R);
    // A sum of two values in the target's own format is already in it.
    if (!division && additive && same_format(L, R) && same_format(L, T) && !stays_float(L)) return op;
    // Otherwise the operation computes in double: the raw integers of a
    // shift form meeting another format have no scale the helper could read.
    dsp_operands_to_double(g, op, left, right, L, R);
    if (T->fixed && !stays_float(T)) return dsp_to_fixed_call(g, op, T, lng);
    return op;
}

int32_t dsp_float_additive(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                           const OperandFormat *L, const OperandFormat *R) {
    return dsp_float_operation(g, op, l, r, T, L, R, 0, true);
}

int32_t dsp_float_multiplication(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                                 const OperandFormat *L, const OperandFormat *R) {
    return dsp_float_operation(g, op, l, r, T, L, R, 0, false);
}

int32_t dsp_float_division(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                           const OperandFormat *L, const OperandFormat *R) {
    return dsp_float_operation(g, op, l, r, T, L, R, 1, false);
}

// G: the operand of a unary operator.
int32_t dsp_convert_unary_value(CdfgGraph *g, int32_t value, const OperandFormat *T, const OperandFormat *S) {
    if (same_format(T, S) || (stays_float(T) && stays_float(S))) return value;
    if (stays_float(T)) return S->fixed ? dsp_to_double_call(g, value, S, dsp_needs_dword(S, nullptr)) : value;
    if (stays_float(S) && T->fixed) return dsp_to_fixed_call(g, value, T, dsp_needs_dword(T, nullptr));
    if (int32_t v = between_shift_forms(g, value, T, S)) return v;
    return value;
}

// H: a value into a given format.
int32_t dsp_convert_value_to(CdfgGraph *g, const OperandFormat *T, int32_t value, const OperandFormat *S) {
    if (stays_float(T) && stays_float(S)) return value;
    if (S->isConstant) dsp_scale_own_literal(g, value, S);
    if (same_format(T, S)) return value;
    if (stays_float(T)) return dsp_to_double_call(g, value, S, dsp_needs_dword(S, nullptr));
    if (int32_t v = between_shift_forms(g, value, T, S)) return v;
    if (!stays_float(S)) return value;
    return dsp_to_fixed_call(g, value, T, dsp_needs_dword(T, nullptr));
}

// I: a value into a floating target.
int32_t dsp_convert_to_float_target(CdfgGraph *g, const OperandFormat *T, int32_t value, const OperandFormat *S) {
    if (!stays_float(T) || stays_float(S) || same_format(T, S)) return value;
    dsp_scale_own_literal(g, value, S);
    return dsp_to_double_call(g, value, S, dsp_needs_dword(S, nullptr));
}
