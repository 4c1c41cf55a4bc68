// Products and quotients of converted code: plain integer arithmetic whose
// result carries a known number of fraction bits, with operand pre-shifts
// or a helper call when the plain product or quotient would not fit.
#include <cstdio>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "rewrite.h"

namespace {

bool is_literal(CdfgGraph *g, int32_t n) { return cdfg_kind(g, n) == DFG_INPUT_CONST; }

// "UU", "US", "SU" or "SS": the signs of the two operands.
std::string sign_pair(const OperandFormat &L, const OperandFormat &R) {
    return std::string(L.sign == 2 ? "U" : "S") + (R.sign == 2 ? "U" : "S");
}

int32_t number(CdfgGraph *g, int value, int32_t position) {
    return cdx_create_const(g, nullptr, value, 3, 32, position, 1);
}

// A helper call named `name` with the arguments in order; its value is the
// double word when `wide`.
int32_t helper_call(CdfgGraph *g, const std::string &name, const std::vector<int32_t> &args, int wide) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, args.front());
    cdfg_set_string(g, call, DfgFuncCall_NAME, name.c_str());
    cdfg_set_int(g, call, DfgFuncCall_FUNC_RETTYPE, wide ? dsp_opt.dwordType : DECL_VALTYPE_INT);
    int32_t last = 0;
    for (int32_t a : args) {
        int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, args.front());
        dsp_set_child(g, info, DfgPortInfo_SIGNAL, a);
        if (last) dsp_set_next(g, last, info);
        else dsp_set_child(g, call, DfgFuncCall_ARGLIST, info);
        last = info;
    }
    return call;
}

// The call stands where op stood, in whichever link of its prev held op;
// linked only when op has a prev.
void put_in_place(CdfgGraph *g, int32_t op, int32_t call) {
    int32_t p = cdfg_prev(g, op);
    if (!p) return;
    int kind = cdfg_kind(g, p);
    if (kind == DFG_MANAGE_OPERATION && cdfg_get_node(g, p, DfgOpeman_OPE) == op)
        dsp_set_child(g, p, DfgOpeman_OPE, call);
    else if (kind == DFG_OPERATION && cdfg_get_node(g, p, DfgOpe_LEFT) == op)
        dsp_set_child(g, p, DfgOpe_LEFT, call);
    else if (kind == DFG_OPERATION && cdfg_get_node(g, p, DfgOpe_RIGHT) == op)
        dsp_set_child(g, p, DfgOpe_RIGHT, call);
    else
        dsp_set_next(g, p, call);
}

// A fixed operand reduced to its own precision: a literal rescaled, a
// variable stored with more fraction bits shifted down.
int32_t reduce_to_own(CdfgGraph *g, int32_t n, const OperandFormat &X, int dw) {
    if (!X.fixed) return n;
    if (is_literal(g, n)) {
        dsp_scale_constant(g, n, X.ownFracBits, X.ownFracBits, X.roundMode);
        return n;
    }
    if (X.fracBits > X.ownFracBits) return dsp_make_rshift_always(g, n, X.fracBits - X.ownFracBits, dw);
    return n;
}

int own_frac(const OperandFormat &X) { return X.fixed ? X.ownFracBits : 0; }

// Whether a product formed at its operands' own precision (w0 bits, the
// given fraction bits) into the target T needs the double word. Two values
// of a and b bits, at least one of them signed, have a product of at most
// a + b bits; two unsigned ones need one bit more as a signed int. With a
// bit to spare in the word the product there is the exact product, the very
// value the double word would hold, for all operands that hold values of
// their formats (which every plain product here assumes as well); and so is
// every step after it: rounding to a multiple of 2^n with n <= W - 2 stays
// within the word, and a product that is only shifted down (into a target
// of the word) never grows. The word keeps the rounding and the loops
// around it cheaper.
bool own_product_needs_dword(int32_t target, int w0, int fraction, const OperandFormat &A, const OperandFormat &B,
                             const OperandFormat &T) {
    const int W = dsp_opt.wordBits;
    const int bits = w0 + (A.sign == 2 && B.sign == 2 ? 1 : 0);
    return !target || T.intBits + T.fracBits > W || bits > W - 1 || fraction > W - 2 ||
           (T.fixed && fraction < T.fracBits);
}

// Set while a generated multiplication function builds its own helper call.
int in_function = 0;
int fdp_counter = 0;

int32_t make_mul32x2_call(CdfgGraph *g, int32_t Ln, int32_t Rn, const OperandFormat &T, const OperandFormat &L,
                          const OperandFormat &R, int width, int *fraction) {
    dsp_header_flags.mul_dword = 1;
    dsp_header_flags.dword_mul = 1;
    int wide = width > dsp_opt.wordBits;
    if (wide) dsp_header_flags.dword_mul_longlong = 1;
    std::string name = "_BVNSIM_Mul32x2_" + sign_pair(L, R) + (wide ? "64" : "32");
    *fraction = T.ownFracBits;
    // The operands go as they are stored; a literal stands for its scaled integer.
    for (auto [n, X] : {std::pair<int32_t, const OperandFormat *>{Ln, &L}, {Rn, &R}})
        if (is_literal(g, n) && X->fixed) dsp_scale_constant(g, n, X->fracBits, X->ownFracBits, X->roundMode);
    return helper_call(g, name,
                       {Ln, Rn, number(g, (L.fixed ? L.fracBits : 0) + (R.fixed ? R.fracBits : 0), Ln),
                        number(g, T.ownFracBits, Ln), number(g, T.roundMode, Ln)},
                       wide);
}

int32_t make_mul_left_calc_call(CdfgGraph *g, int32_t Ln, int32_t Rn, const OperandFormat &T, const OperandFormat &L,
                                const OperandFormat &R, int width, int *fraction) {
    int wide = width > dsp_opt.wordBits;
    if (!in_function) {
        int dw = wide ? 1 : dsp_needs_dword(&L, &R);
        Ln = reduce_to_own(g, Ln, L, dw);
        Rn = reduce_to_own(g, Rn, R, dw);
    }
    // A product with fewer fraction bits than the target keeps them all; the
    // result alignment shifts it up.
    int n = own_frac(L) + own_frac(R) - T.ownFracBits;
    if (n < 0) n = 0;
    *fraction = own_frac(L) + own_frac(R) - n;
    dsp_header_flags.mul_func = 1;
    if (wide) dsp_header_flags.mul_func_longlong = 1;
    std::string name = "_BVNSIM_mulLeftCalc" + sign_pair(L, R) + (wide ? "64" : "32");
    return helper_call(g, name, {Ln, Rn, number(g, n, Ln), number(g, T.roundMode, Ln)}, wide);
}

// Bits of the double word: long long, or long on a 16-bit word.
int dword_bits() { return dsp_opt.wordBits <= 16 ? 32 : 64; }

int32_t make_fdp_mul_call(CdfgGraph *g, int32_t Ln, int32_t Rn, const OperandFormat &T, const OperandFormat &L,
                          const OperandFormat &R, int M, int *fraction);

struct Product {
    int fL = 0, fR = 0, sL = 0, sR = 0;
    int32_t call = 0;
};

// The helper form the options select for a product that does not fit even
// at its operands' own precision; 0 in mode 1.
int32_t helper_form(CdfgGraph *g, int32_t Ln, int32_t Rn, const OperandFormat &T, const OperandFormat &L,
                    const OperandFormat &R, int M, int *fraction) {
    if (dsp_opt.fdpMode == 1) return make_fdp_mul_call(g, Ln, Rn, T, L, R, M, fraction);
    if (dsp_opt.mulMode == 0) return make_mul_left_calc_call(g, Ln, Rn, T, L, R, M, fraction);
    if (dsp_opt.mulMode == 2) return make_mul32x2_call(g, Ln, Rn, T, L, R, M, fraction);
    return 0;
}

// The double-word helper taken under a maxt value ending in d when the
// product fits maxt but not max at the operands' own precision.
bool suffixed_maxt_form(const OperandFormat &T, const OperandFormat &L, const OperandFormat &R, int w, int M) {
    const int max = dsp_opt.maxBits, maxt = dsp_opt.maxtBits;
    return w <= M && dsp_opt.maxtDword && maxt > max &&
           L.intBits + own_frac(L) + R.intBits + own_frac(R) > max && dsp_opt.mulMode == 1 &&
           dsp_opt.fdpMode == 0 && T.intBits + T.fracBits <= max;
}

int suffixed_width(const OperandFormat &T, const OperandFormat &L, const OperandFormat &R) {
    const int maxt = dsp_opt.maxtBits;
    return T.intBits + T.fracBits <= maxt && L.intBits + L.fracBits <= maxt && R.intBits + R.fracBits <= maxt
               ? dsp_opt.maxBits
               : maxt;
}

} // namespace

// ---- Generated multiplication functions ---------------------------------------------------

namespace {

int32_t make_decl(CdfgGraph *g, const char *name, int valtype, int32_t position) {
    int32_t d = cdx_create_node_like(g, CFG_DECLARE, position);
    cdfg_set_string(g, d, CfgDecl_NAME, name);
    cdfg_set_int(g, d, CfgDecl_VALTYPE, valtype);
    return d;
}

int32_t decl_operand(CdfgGraph *g, int32_t decl, int kind) {
    int32_t v = cdx_create_node_like(g, kind, decl);
    cdfg_set_node(g, v, DfgPort_DECL, decl);
    cdfg_set_string(g, v, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    return v;
}

int32_t operation(CdfgGraph *g, int code, int32_t a, int32_t b) {
    int32_t o = cdx_create_node_like(g, DFG_OPERATION, a);
    cdfg_set_int(g, o, DfgOpe_TYPE, code);
    dsp_set_child(g, o, DfgOpe_LEFT, a);
    dsp_set_child(g, o, DfgOpe_RIGHT, b);
    return o;
}

// One statement: target = value.
int32_t assign_statement(CdfgGraph *g, int32_t target_decl, int32_t value) {
    int32_t target = decl_operand(g, target_decl, DFG_OUTPUT_VAR);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, target);
    dsp_set_next(g, target, edge);
    dsp_set_next(g, edge, value);
    int32_t m = cdx_create_node_like(g, DFG_MANAGE_OPERATION, target);
    dsp_set_child(g, m, DfgOpeman_OPE, target);
    return m;
}

void make_fdp_mul_function(CdfgGraph *g, const OperandFormat &T, const OperandFormat &L, const OperandFormat &R,
                           const char *name, int M) {
    const int W = dsp_opt.wordBits, D = dsp_opt.dwordType;
    const int wl = L.intBits + L.fracBits, wr = R.intBits + R.fracBits;
    int P;
    if (W <= 16) P = wl <= W && wr <= W ? DECL_VALTYPE_INT : D;
    else if (wl <= 16 && wr <= 16) P = CDFG_VALTYPE_SHORT;
    else P = wl <= W && wr <= W ? DECL_VALTYPE_INT : D;
    int Q = T.intBits + T.fracBits > W ? D : DECL_VALTYPE_INT;
    int Yt = Q == D || P == CDFG_VALTYPE_SHORT ? Q : D;
    int32_t at = dsp_current_function;
    int32_t f = cdx_create_node_like(g, CFG_FUNCTION, at);
    cdfg_set_string(g, f, CfgFunc_NAME, name);
    cdfg_set_int(g, f, CfgFunc_CLASS, 4);
    cdfg_set_int(g, f, CfgFunc_RETTYPE, Q);
    cdfg_set_int(g, f, CfgFunc_QUALITI, 3);
    int32_t A = make_decl(g, "A", P, at), B = make_decl(g, "B", P, at), Y = make_decl(g, "Y", Yt, at);
    dsp_set_next(g, A, B);
    dsp_set_child(g, f, CfgFunc_ARGLIST, A);
    dsp_set_child(g, f, CfgFunc_DECLARE, Y);
    OperandFormat Tp = T;
    if (dsp_opt.fdpRndSet) Tp.roundMode = dsp_opt.fdpRnd;
    std::vector<int32_t> statements;
    if (P == D) {
        in_function = 1;
        int fraction = 0;
        int32_t c = make_mul_left_calc_call(g, decl_operand(g, A, DFG_INPUT_VAR), decl_operand(g, B, DFG_INPUT_VAR),
                                            Tp, L, R, M, &fraction);
        in_function = 0;
        // A product keeping fewer fraction bits than the target is shifted up.
        if (fraction < Tp.ownFracBits) c = dsp_make_lshift(g, c, Tp.ownFracBits - fraction, Q == D);
        statements.push_back(assign_statement(g, Y, c));
    } else {
        // The operands arrive at their own precision; each is moved to the top
        // of N bits, so the product carries 2N - L.I - R.I fraction bits.
        int N = P == CDFG_VALTYPE_SHORT ? 16 : (W <= 16 ? 16 : 32);
        int nA = N - L.intBits - own_frac(L), nB = N - R.intBits - own_frac(R);
        int pf = 2 * N - L.intBits - R.intBits;
        if (nA > 0)
            statements.push_back(assign_statement(
                g, A, operation(g, CALC_LeftShift, decl_operand(g, A, DFG_INPUT_VAR), number(g, nA, at))));
        if (nB > 0)
            statements.push_back(assign_statement(
                g, B, operation(g, CALC_LeftShift, decl_operand(g, B, DFG_INPUT_VAR), number(g, nB, at))));
        int32_t a = decl_operand(g, A, DFG_INPUT_VAR);
        if (Yt == D) a = dsp_cast_to_dword(g, a);
        statements.push_back(assign_statement(g, Y, operation(g, CALC_Mul, a, decl_operand(g, B, DFG_INPUT_VAR))));
        if (pf < Tp.ownFracBits)
            statements.push_back(assign_statement(
                g, Y, operation(g, CALC_LeftShift, decl_operand(g, Y, DFG_INPUT_VAR), number(g, Tp.ownFracBits - pf, at))));
        else if (pf > Tp.ownFracBits)
            statements.push_back(
                assign_statement(g, Y, dsp_emit_lsft(g, &Tp, decl_operand(g, Y, DFG_INPUT_VAR), pf - Tp.ownFracBits, 0)));
    }
    int32_t body = cdx_create_node_like(g, CFG_STATE_DATAPATH, at);
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i) dsp_set_next(g, statements[i - 1], statements[i]);
        else dsp_set_child(g, body, CfgDatapath_OPELIST, statements[i]);
    }
    int32_t ret = cdx_create_node_like(g, CFG_RETURN, at);
    dsp_set_child(g, ret, CfgReturn_EXP, decl_operand(g, Y, DFG_INPUT_VAR));
    dsp_set_next(g, body, ret);
    dsp_set_child(g, f, CfgFunc_STARTCFG, body);
    if (!at) return;
    int32_t p = cdfg_prev(g, at);
    if (cdfg_kind(g, p) == CFG_FILEINFO && cdfg_get_node(g, p, CfgFileinfo_ELEMENT) == at)
        dsp_set_child(g, p, CfgFileinfo_ELEMENT, f);
    else
        dsp_set_next(g, p, f);
    dsp_set_next(g, f, at);
}

int32_t make_fdp_mul_call(CdfgGraph *g, int32_t Ln, int32_t Rn, const OperandFormat &T, const OperandFormat &L,
                          const OperandFormat &R, int M, int *fraction) {
    int dw = M > dsp_opt.wordBits ? 1 : dsp_needs_dword(&L, &R);
    Ln = reduce_to_own(g, Ln, L, dw);
    Rn = reduce_to_own(g, Rn, R, dw);
    *fraction = T.ownFracBits;
    char name[32];
    std::snprintf(name, sizeof name, "_FDP_MUL_%04d", fdp_counter++);
    int32_t call = helper_call(g, name, {Ln, Rn}, T.intBits + T.fracBits > dsp_opt.wordBits);
    make_fdp_mul_function(g, T, L, R, name, M);
    return call;
}

} // namespace

int32_t dsp_convert_multiplication(CdfgGraph *g, int32_t holder, int32_t target, int32_t op) {
    (void)holder;
    const int W = dsp_opt.wordBits;
    int32_t Ln, Rn;
    OperandFormat L, R, T;
    if (!dsp_binary_formats(g, op, target, &Ln, &Rn, &L, &R, &T)) return 0;
    int M = dsp_opt.maxtBits;
    if (T.intBits + T.fracBits > M) M = T.intBits + T.fracBits;
    // Shift forms and floating values meet through the conversion calls.
    if (L.widthMode || R.widthMode) return dsp_float_multiplication(g, op, Ln, Rn, &T, &L, &R);
    Product p;
    int32_t x = op;
    // A product wider than M even at its operands' own precision is formed
    // whole: in the word when it fits there, else in the double word (or,
    // wider still, by the exact helper): the simulation verified the formats
    // with the exact product, rounded once.
    bool in_dword = false;
    auto call_made = [&](int32_t c, int fraction) {
        p.fL = fraction;
        p.fR = 0;
        put_in_place(g, op, c);
        x = c;
    };
    if (L.fixed && R.fixed) {
        p.fL = L.fracBits;
        p.fR = R.fracBits;
        int w = L.intBits + L.fracBits + R.intBits + R.fracBits;
        int fraction = 0;
        if (suffixed_maxt_form(T, L, R, w, M)) {
            int32_t c = make_mul32x2_call(g, Ln, Rn, T, L, R, suffixed_width(T, L, R), &fraction);
            call_made(c, fraction);
        } else if (w > M) {
            int w0 = L.intBits + L.ownFracBits + R.intBits + R.ownFracBits;
            if (w0 <= M) {
                p.fL = L.ownFracBits;
                p.fR = R.ownFracBits;
            } else if (int32_t c = helper_form(g, Ln, Rn, T, L, R, M, &fraction)) {
                call_made(c, fraction);
            } else if (w0 > dword_bits()) {
                call_made(make_mul_left_calc_call(g, Ln, Rn, T, L, R, w0, &fraction), fraction);
            } else {
                p.fL = L.ownFracBits;
                p.fR = R.ownFracBits;
                in_dword = own_product_needs_dword(target, w0, p.fL + p.fR, L, R, T);
            }
            if (!p.call && x == op) {
                p.sL = L.fracBits - p.fL;
                p.sR = R.fracBits - p.fR;
            }
        }
        if (x == op) {
            int dw = M > W || in_dword ? 1 : dsp_needs_dword(&L, &R);
            if (is_literal(g, Ln)) dsp_scale_constant(g, Ln, p.fL, L.ownFracBits, L.roundMode);
            else if (p.sL > 0) dsp_set_child(g, op, DfgOpe_LEFT, dsp_make_rshift_always(g, Ln, p.sL, dw));
            else if ((M > W && w > W) || in_dword) dsp_set_child(g, op, DfgOpe_LEFT, dsp_cast_to_dword(g, Ln));
            if (is_literal(g, Rn)) dsp_scale_constant(g, Rn, p.fR, R.ownFracBits, R.roundMode);
            else if (p.sR > 0) dsp_set_child(g, op, DfgOpe_RIGHT, dsp_make_rshift_always(g, Rn, p.sR, dw));
            else if (in_dword) dsp_set_child(g, op, DfgOpe_RIGHT, dsp_cast_to_dword(g, Rn));
            dsp_widen_operand(g, op, Ln, DfgOpe_LEFT, &T);
        }
    } else if (L.fixed || R.fixed) {
        // One fixed operand F (side fs) and one integer operand I.
        const bool left = L.fixed;
        const OperandFormat &F = left ? L : R;
        const OperandFormat &I = left ? R : L;
        int32_t Fn = left ? Ln : Rn;
        const int fs = left ? DfgOpe_LEFT : DfgOpe_RIGHT;
        int f = F.fracBits, s = 0;
        int w = F.intBits + F.fracBits + I.intBits;
        int fraction = 0;
        if (suffixed_maxt_form(T, L, R, w, M)) {
            int32_t c = make_mul32x2_call(g, Ln, Rn, T, L, R, suffixed_width(T, L, R), &fraction);
            call_made(c, fraction);
        } else if (w > M) {
            int w0 = F.intBits + F.ownFracBits + I.intBits;
            if (w0 <= M) {
                f = F.ownFracBits;
                s = F.fracBits - F.ownFracBits;
            } else if (int32_t c = helper_form(g, Ln, Rn, T, L, R, M, &fraction)) {
                call_made(c, fraction);
            } else if (w0 > dword_bits()) {
                call_made(make_mul_left_calc_call(g, Ln, Rn, T, L, R, w0, &fraction), fraction);
            } else {
                f = F.ownFracBits;
                s = F.fracBits - f;
                in_dword = own_product_needs_dword(target, w0, f, F, I, T);
            }
        }
        if (x == op) {
            p.fL = left ? f : 0;
            p.fR = left ? 0 : f;
            if (is_literal(g, Fn)) {
                dsp_scale_constant(g, Fn, f, F.ownFracBits, F.roundMode);
                if (in_dword) {
                    const int is = left ? DfgOpe_RIGHT : DfgOpe_LEFT;
                    int32_t In = left ? Rn : Ln;
                    dsp_set_child(g, op, is, dsp_cast_to_dword(g, In));
                }
            } else {
                int dw = dsp_needs_dword(&L, &R);
                const int wide_target = T.intBits + T.fracBits > W;
                if (s > 0) {
                    if (!dw && (wide_target || in_dword || (M > W && F.intBits + F.fracBits + I.intBits - s > W)))
                        dw = 1;
                    dsp_set_child(g, op, fs, dsp_make_rshift_always(g, Fn, s, dw));
                } else if (!dw && (wide_target || in_dword || (M > W && w > W))) {
                    dsp_set_child(g, op, DfgOpe_LEFT, dsp_cast_to_dword(g, Ln));
                }
                // Both operands in the double word: a member reached through a
                // pointer may still type as floating.
                if (in_dword) {
                    const int is = left ? DfgOpe_RIGHT : DfgOpe_LEFT;
                    int32_t chain = cdfg_get_node(g, op, is);
                    if (dsp_expr_valtype(g, chain) != dsp_opt.dwordType)
                        dsp_set_child(g, op, is, dsp_cast_to_dword(g, chain));
                }
            }
            dsp_widen_operand(g, op, Fn, fs, &T);
        }
    }
    if (!target) return x == op ? 0 : 0;
    if (T.widthMode) {
        if (T.widthMode == 3) T.fracBits = T.ownFracBits = p.fL + p.fR;
        int32_t e = dsp_to_double_if_float(g, x, &T);
        return e == op ? 0 : e;
    }
    int s = L.sign == 2 && R.sign == 2 ? 2 : 0;
    int32_t e = dsp_align_result(g, target, 2, x, T, p.fL + p.fR, s);
    if (e) return e;
    return x == op ? 0 : x;
}

int32_t dsp_convert_division(CdfgGraph *g, int32_t holder, int32_t target, int32_t op) {
    (void)holder;
    if (!target) return 0;
    const int W = dsp_opt.wordBits, max = dsp_opt.maxBits;
    int32_t Ln, Rn;
    OperandFormat L, R, T;
    if (!dsp_binary_formats(g, op, target, &Ln, &Rn, &L, &R, &T)) return 0;
    // A floating dividend into a floating target cannot be shifted either.
    if (T.widthMode != L.widthMode || R.widthMode || T.widthMode == 3)
        return dsp_float_division(g, op, Ln, Rn, &T, &L, &R);
    const int LF = L.fixed ? L.fracBits : 0, RF = R.fixed ? R.fracBits : 0, TF = T.fixed ? T.fracBits : 0;
    const int TF0 = T.fixed ? T.ownFracBits : 0;
    const int mode = T.roundMode >= 1 && T.roundMode <= 4 ? T.roundMode : 0;
    const bool wide_target = T.intBits + T.fracBits > W;
    int32_t x = op;
    // A literal operand that is not shifted still stands for its scaled integer.
    auto scale_literal = [&](int32_t n, const OperandFormat &X, int F) {
        if (!is_literal(g, n)) return;
        if (X.fixed) dsp_scale_constant(g, n, F, X.ownFracBits, X.roundMode);
        else dsp_scale_int_up(g, n, F);
    };
    int32_t r = 0;
    if (mode != 0) {
        // The exact quotient rounded once to the target's own precision, as
        // every other result is and as the simulation computes it.
        scale_literal(Ln, L, LF);
        scale_literal(Rn, R, RF);
        int wide = max > W || wide_target || dsp_needs_dword(&L, &R);
        dsp_header_flags.div_func = 1;
        if (wide) dsp_header_flags.div_func_longlong = 1;
        int32_t c = helper_call(g, "_BVNSIM_divRnd" + sign_pair(L, R) + (wide ? "64" : "32"),
                                {Ln, number(g, LF, op), Rn, number(g, RF, op), number(g, TF0, op), number(g, mode, op)},
                                wide);
        put_in_place(g, op, c);
        x = c;
        if (TF > TF0) r = dsp_make_lshift(g, x, TF - TF0, wide_target ? 1 : 0);
    } else {
        int k = TF - LF + RF;
        auto div_call = [&]() {
            int dw = max > W ? 1 : dsp_needs_dword(&L, &R);
            int32_t a = reduce_to_own(g, Ln, L, dw), b = reduce_to_own(g, Rn, R, dw);
            dsp_header_flags.div_func = 1;
            int wide = max > W || wide_target;
            if (wide) dsp_header_flags.div_func_longlong = 1;
            // The operands arrive at their own precision; the helper is told so.
            int32_t c = helper_call(g, "_BVNSIM_div" + sign_pair(L, R) + (wide ? "64" : "32"),
                                    {a, number(g, L.intBits, op), number(g, own_frac(L), op), b,
                                     number(g, R.intBits, op), number(g, own_frac(R), op), number(g, max, op),
                                     number(g, TF, op)},
                                    wide);
            put_in_place(g, op, c);
            x = c;
        };
        // The dividend is shifted when the quotient needs more fraction bits,
        // the divisor when it needs fewer. A shifted operand wider than -max
        // is shifted in the double word (the quotient stays exact, as
        // simulated), wider than that it goes to the exact helper; h is the
        // width it needs for the target's own precision, the -div_func test.
        const bool dividend = k > 0;
        const OperandFormat &X = dividend ? L : R;
        const int32_t Xn = dividend ? Ln : Rn;
        const int XF = dividend ? LF : RF;
        if (!dividend) k = -k;
        const int need = X.intBits + XF + k;
        bool called = false;
        int d = TF0 - LF + RF;
        int h = dividend ? L.intBits + TF0 + RF : (d < 0 ? -d : d) + R.intBits + RF;
        if ((dsp_opt.divFunc && need > max && h > max) || need > dword_bits()) {
            div_call();
            called = true;
        }
        if (!called) {
            if (is_literal(g, Xn)) {
                if (X.fixed) dsp_scale_constant(g, Xn, k + XF, X.ownFracBits, X.roundMode);
                else dsp_scale_int_up(g, Xn, k + XF);
            } else if (k > 0) {
                int dw = dsp_needs_dword(&L, &R);
                if (need > W) dw = 1;
                dsp_set_child(g, op, dividend ? DfgOpe_LEFT : DfgOpe_RIGHT, dsp_make_lshift(g, Xn, k, dw));
            }
            if (dividend) scale_literal(Rn, R, RF);
            else scale_literal(Ln, L, LF);
        }
        int m = TF - TF0;
        if (m > 0) {
            T.sign = L.sign == 2 && R.sign == 2 ? 2 : 0;
            // The quotient truncates: so does the drop of its extra bits.
            T.roundMode = 0;
            r = dsp_emit_mask(g, &T, r ? r : x, m, wide_target ? 1 : 0);
        }
    }
    if (T.overflowMark) r = dsp_emit_overflow(g, r ? r : x, &T, 0);
    if (r) return r;
    return x == op ? 0 : x;
}
