// Additions, subtractions, comparisons, unary, conditional and the other
// operators of converted code.
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "rewrite.h"

namespace {

bool is_literal(CdfgGraph *g, int32_t n) { return cdfg_kind(g, n) == DFG_INPUT_CONST; }

// Bits of the double word: long long, or long on a 16-bit word.
int dword_bits() { return dsp_opt.wordBits <= 16 ? 32 : 64; }

// The operand on `side` (last node n, format X) brought up to f fraction
// bits (f is at least its own): literals rescaled, variables shifted left,
// in the double word when `dw`.
void raise_operand(CdfgGraph *g, int32_t op, int side, int32_t n, const OperandFormat &X, int f, int dw) {
    if (is_literal(g, n)) {
        if (X.fixed) dsp_scale_constant(g, n, f, X.ownFracBits, X.roundMode);
        else dsp_scale_int_up(g, n, f);
    } else if ((X.fixed ? X.fracBits : 0) < f) {
        dsp_set_child(g, op, side, dsp_make_lshift(g, n, f - (X.fixed ? X.fracBits : 0), dw));
    } else if (dw && dsp_expr_valtype(g, n) != dsp_opt.dwordType) {
        dsp_set_child(g, op, side, dsp_cast_to_dword(g, n));
    }
}

// Both operands of a sum or comparison at the larger of their fraction
// widths: the exact result, as the simulation computes it, in the double
// word when it needs more than the word. 0 when even that is too narrow.
bool align_sum_operands(CdfgGraph *g, int32_t op, int32_t Ln, int32_t Rn, const OperandFormat &T,
                        const OperandFormat &L, const OperandFormat &R, int f, int c) {
    const int W = dsp_opt.wordBits;
    if (c + f >= dword_bits()) return false;
    // Both variables go to the double word when the sum needs it (the type
    // of a member reached through a pointer may still read as floating, so
    // one cast operand would not make the whole expression a double word).
    int wide = c + f > W || dsp_needs_dword(&L, &R) ? 1 : 0;
    raise_operand(g, op, DfgOpe_LEFT, Ln, L, f, wide);
    raise_operand(g, op, DfgOpe_RIGHT, Rn, R, f, wide);
    if (!dsp_comparison_flag) dsp_widen_operand(g, op, Ln, DfgOpe_LEFT, &T);
    return true;
}

struct TypeSign {
    int valtype;
    bool is_unsigned;
};

TypeSign type_sign(CdfgGraph *g, int32_t n) {
    if (is_literal(g, n)) {
        int32_t sign = 0;
        int t = cdx_literal_type(g, n, &sign);
        return {t, sign == 2};
    }
    DspVarRecord *r = dsp_decl_record(g, cdfg_get_node(g, dsp_last_member(g, n), DfgPort_DECL));
    if (!r) return {DECL_VALTYPE_INT, false};
    return {r->valtype, r->declSign == 2};
}

int sub_result_sign(CdfgGraph *g, int32_t Ln, int32_t Rn) {
    TypeSign a = type_sign(g, Ln), b = type_sign(g, Rn);
    auto floating = [](int t) { return t == 8 || t == 9 || t == 11 || t == 10; };
    if (floating(a.valtype) || floating(b.valtype)) return 0;
    if (a.valtype == 6 || b.valtype == 6)
        return (a.valtype == 6 && a.is_unsigned) || (b.valtype == 6 && b.is_unsigned) ? 2 : 0;
    auto word = [](int t) { return t == 4 || t == 5; };
    if (word(a.valtype) || word(b.valtype))
        return (word(a.valtype) && a.is_unsigned) || (word(b.valtype) && b.is_unsigned) ? 2 : 0;
    return 0;
}

bool declared_unsigned_word(const OperandFormat &X) {
    return X.record && X.record->declSign == 2 &&
           (X.record->valtype == 4 || X.record->valtype == 5 || X.record->valtype == 6);
}

} // namespace

int32_t dsp_convert_additive(CdfgGraph *g, int32_t holder, int32_t target, int32_t op) {
    (void)holder;
    int32_t Ln, Rn;
    OperandFormat L, R, T;
    if (!dsp_binary_formats(g, op, target, &Ln, &Rn, &L, &R, &T)) return 0;
    // Shift forms and floating values meet through the conversion calls.
    if (L.widthMode || R.widthMode) return dsp_float_additive(g, op, Ln, Rn, &T, &L, &R);
    int f = 0;
    int c = L.intBits > R.intBits ? L.intBits : R.intBits;
    if (L.fixed || R.fixed) {
        int lf = L.fixed ? L.fracBits : 0, rf = R.fixed ? R.fracBits : 0;
        f = lf > rf ? lf : rf;
        if (!align_sum_operands(g, op, Ln, Rn, T, L, R, f, c))
            dsp_report_too_wide(g, "a sum or comparison", c + f, Ln);
    }
    if (!target) return 0;
    int type = cdfg_get_int(g, op, DfgOpe_TYPE);
    if (type == CALC_Add || type == CALC_Sub) {
        if (T.widthMode) {
            if (T.widthMode == 3) T.fracBits = T.ownFracBits = f;
            return dsp_to_double_if_float(g, op, &T);
        }
    } else if (T.widthMode == 3) {
        T.fracBits = T.ownFracBits = T.widthMode = 0;
    }
    if (type == CALC_Add) {
        int s = L.sign == 2 && R.sign == 2 ? 2 : 0;
        if ((declared_unsigned_word(L) && R.sign == 2) || (declared_unsigned_word(R) && L.sign == 2)) {
            s = 2;
            unsignedRoundEnabled = 1;
        }
        int32_t e = dsp_align_result(g, target, 1, op, T, f, s);
        unsignedRoundEnabled = 0;
        return e;
    }
    if (type == CALC_Sub) return dsp_align_result(g, target, 1, op, T, f, sub_result_sign(g, Ln, Rn));
    if (T.fixed && T.fracBits > 0) return dsp_make_lshift(g, op, T.fracBits, 0);
    return 0;
}

int32_t dsp_convert_unary(CdfgGraph *g, int32_t target, int32_t op) {
    const int W = dsp_opt.wordBits, max = dsp_opt.maxBits;
    int32_t Sn = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_LEFT));
    OperandFormat S{}, T{};
    dsp_format_of_node(g, Sn, &S);
    if (!target) return 0;
    dsp_format_of_node(g, target, &T);
    if (T.pointerDepth || S.pointerDepth) return 0;
    int type = cdfg_get_int(g, op, DfgOpe_TYPE);
    if (type != CALC_Not && (T.widthMode || S.widthMode)) return dsp_convert_unary_value(g, op, &T, &S);
    if (type == CALC_Not) {
        S.fracBits = S.ownFracBits = S.widthMode = 0;
        S.fixed = 0;
        if (T.widthMode == 3) T.fracBits = T.ownFracBits = T.widthMode = 0;
    }
    // A literal under - or + is rescaled in place, as a constant assignment
    // rescales it: a shift of a negative literal would not be C.
    if ((type == CALC_Minus || type == CALC_Plus) && is_literal(g, Sn) && (T.fixed || S.fixed)) {
        constTargetWidth = T.intBits + T.fracBits;
        if (T.fixed && S.fixed) dsp_scale_constant(g, Sn, T.fracBits, T.ownFracBits, T.roundMode);
        else if (T.fixed) dsp_scale_int_up(g, Sn, T.fracBits);
        else dsp_scale_constant(g, Sn, 0, 0, 0);
        constTargetWidth = 0;
        return T.overflowMark ? dsp_emit_overflow(g, op, &T, 0) : 0;
    }
    int32_t r = 0;
    int dw = dsp_needs_dword(&T, &S);
    if (T.intBits + T.fracBits > W && max > W) dw = 1;
    if (T.fixed && S.fixed) {
        if (S.fracBits < T.fracBits) r = dsp_make_lshift(g, op, T.fracBits - S.fracBits, dw);
        else if (S.fracBits > T.fracBits) r = dsp_emit_lsft(g, &T, op, S.fracBits - T.fracBits, dsp_needs_dword(&T, &S));
        if (T.ownFracBits < S.ownFracBits)
            r = dsp_emit_mask(g, &T, r ? r : op, T.fracBits - T.ownFracBits, T.intBits + T.fracBits > W ? 1 : 0);
    } else if (!T.fixed && S.fixed && S.fracBits > 0) {
        r = dsp_emit_lsft(g, &T, op, S.fracBits, dsp_needs_dword(&T, &S));
    } else if (T.fixed && !S.fixed && T.fracBits > 0) {
        r = dsp_make_lshift(g, op, T.fracBits, dw);
    }
    if (T.overflowMark) r = dsp_emit_overflow(g, r ? r : op, &T, 0);
    return r == op ? 0 : r;
}

namespace {

// A branch value reaches the target as an assignment of it would: the
// simulation quantises the chosen value once, into the target's format.
void align_cond_branch(CdfgGraph *g, int32_t op, int side, OperandFormat &T, const OperandFormat &S, int32_t Sn) {
    if (T.widthMode || S.widthMode) {
        int32_t e = dsp_convert_value_to(g, &T, Sn, &S);
        if (e != Sn) dsp_set_child(g, op, side, e);
        return;
    }
    if (is_literal(g, Sn)) {
        dsp_scale_literal_to(g, Sn, T, S);
    } else if (int32_t e = dsp_align_value(g, Sn, T, S)) {
        dsp_set_child(g, op, side, e);
    }
    if (T.overflowMark && cdfg_get_node(g, op, side))
        dsp_set_child(g, op, side, dsp_emit_overflow(g, cdfg_get_node(g, op, side), &T, 0));
}

} // namespace

int32_t dsp_convert_conditional(CdfgGraph *g, int32_t holder, int32_t target, int32_t op, int converted) {
    (void)holder;
    if (!target) return 0;
    int32_t Ln = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_LEFT));
    int32_t Rn = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_RIGHT));
    OperandFormat L{}, R{}, T{};
    dsp_format_of_node(g, Ln, &L);
    dsp_format_of_node(g, Rn, &R);
    dsp_format_of_node(g, target, &T);
    if (!(converted & 1)) align_cond_branch(g, op, DfgOpe_LEFT, T, L, Ln);
    if (!(converted & 2)) align_cond_branch(g, op, DfgOpe_RIGHT, T, R, Rn);
    return 0;
}

int32_t dsp_convert_other_operator(CdfgGraph *g, int32_t target, int32_t op) {
    if (!target) return 0;
    OperandFormat T{};
    dsp_format_of_node(g, target, &T);
    if (T.pointerDepth) return 0;
    if (T.widthMode) {
        OperandFormat Z{};
        return dsp_convert_value_to(g, &T, op, &Z);
    }
    if (T.fixed && T.fracBits > 0)
        return dsp_make_lshift(g, op, T.fracBits, T.intBits + T.fracBits > dsp_opt.wordBits ? 1 : 0);
    return 0;
}
