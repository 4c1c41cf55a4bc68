// Operand formats, the scaling of literals and the shift builders.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "rewrite.h"
#include "sim_decl_table.h"
#include "sim_numbers.h"

int constTargetWidth = 0;

namespace {

double pow2(int k) { return static_cast<double>(uint64_t(1) << k); }

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }


// The value of a C integer literal (hexadecimal, octal or decimal; suffixes ignored).
int64_t integer_value(const char *text) {
    if (!text) return 0;
    const char *t = text;
    bool negative = *t == '-';
    if (negative) ++t;
    uint64_t v;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) v = std::strtoull(t + 2, nullptr, 16);
    else if (t[0] == '0') v = std::strtoull(t, nullptr, 8);
    else v = std::strtoull(t, nullptr, 10);
    int64_t s = static_cast<int64_t>(v);
    return negative ? -s : s;
}

// Even rounding of a non-negative value.
int64_t round_even(double y) {
    double whole = std::floor(y), fraction = y - whole;
    int64_t r = static_cast<int64_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (r & 1))) ++r;
    return r;
}

int64_t shifted_left(int64_t r, int n) {
    if (n <= 0) return r;
    if (n > 63) return 0;
    return static_cast<int64_t>(static_cast<uint64_t>(r) << n);
}

int64_t floor_rule(double x, int F, int P) {
    int64_t r = static_cast<int64_t>(std::floor(x * pow2(F)));
    if (P < F) {
        int n = F - P > 63 ? 63 : F - P;
        r &= ~static_cast<int64_t>((uint64_t(1) << n) - 1);
    }
    return r;
}

void set_text(CdfgGraph *g, int32_t literal, const char *text) {
    cdfg_set_string(g, literal, DfgInputCnst_STRVALUE, text);
}

const char *long_suffix() { return dsp_opt.wordBits <= 16 ? "L" : "LL"; }

// Steps 4 to 6 of the scaling of a literal: the text of r with its suffix.
void write_scaled(CdfgGraph *g, int32_t literal, const char *old_text, int64_t r, int F) {
    int is_long = dsp_has_ll_suffix(old_text);
    if (!is_long)
        is_long = magnitude(r) > 2147483647 || (dsp_opt.wordBits <= 16 && magnitude(r) > 32767);
    char buf[64];
    if (constTargetWidth > dsp_opt.wordBits || is_long)
        std::snprintf(buf, sizeof buf, "%lld%s", static_cast<long long>(r), long_suffix());
    else
        std::snprintf(buf, sizeof buf, "%lld%s", static_cast<long long>(r), F >= dsp_opt.wordBits ? long_suffix() : "");
    set_text(g, literal, buf);
}

} // namespace

// Operand fields from a record, or the defaults of a value without one.
void dsp_fill_operand_format(OperandFormat *f, DspVarRecord *r, int fixed_without) {
    if (r) {
        f->fixed = r->isFloat;
        f->sign = r->sign;
        f->intBits = r->intBits;
        f->fracBits = r->fracBits;
        f->ownFracBits = r->ownFracBits;
        f->widthMode = r->widthMode;
        f->shift = r->shift;
        f->roundMode = r->roundMode;
        f->overflowMode = r->overflowMode;
        f->overflowMark = r->overflowMark;
        f->record = r;
        return;
    }
    f->fixed = fixed_without;
    f->sign = 0;
    f->intBits = f->fracBits = f->ownFracBits = f->widthMode = f->shift = 0;
    f->roundMode = dsp_opt.roundMode;
    f->overflowMode = dsp_opt.overflowMode;
    f->overflowMark = 0;
    f->record = nullptr;
}

int32_t dsp_last_member(CdfgGraph *g, int32_t operand) {
    int32_t last = operand;
    for (int32_t s = cdfg_get_node(g, operand, DfgPort_STRSON); s; s = cdfg_get_node(g, s, DfgPort_STRSON)) last = s;
    return last;
}

DspVarRecord *dsp_decl_record(CdfgGraph *g, int32_t decl) { return dsp_record_of(g, sim_record_decl(g, decl)); }

int dsp_expr_valtype(CdfgGraph *g, int32_t node) {
    ExprType t{};
    return cdx_expr_type(g, node, &t);
}

int dsp_format_of_operand(CdfgGraph *g, int32_t node, OperandFormat *f) {
    f->node = node;
    f->isConstant = 0;
    int32_t last = dsp_last_member(g, node);
    int32_t decl = cdfg_get_node(g, last, DfgPort_DECL);
    dsp_fill_operand_format(f, dsp_decl_record(g, decl), sim_valtype_is_float(cdfg_get_int(g, decl, CfgDecl_VALTYPE)));
    ExprType t{};
    cdx_expr_type(g, node, &t);
    f->pointerDepth = t.pointer_depth;
    return f->pointerDepth;
}

OperandFormat *dsp_format_of_constant(CdfgGraph *g, int32_t node, OperandFormat *f) {
    f->node = node;
    f->isConstant = 1;
    if (DspVarRecord *r = dsp_record_of(g, node)) {
        dsp_fill_operand_format(f, r, 0);
    } else {
        int32_t sign = 0;
        int type = cdx_literal_type(g, node, &sign);
        const char *text = cdfg_get_string(g, node, DfgInputCnst_STRVALUE);
        dsp_fill_operand_format(f, nullptr, 0);
        if (sim_valtype_is_float(type)) {
            double x = text ? std::atof(text) : 0;
            f->fixed = 1;
            f->intBits = dsp_signed_width(static_cast<int64_t>(x)) + 1;
            f->sign = x >= 0 ? 2 : 0;
        } else {
            int64_t v = integer_value(text);
            f->fixed = 0;
            f->intBits = sim_bits_for_magnitude(static_cast<uint64_t>(magnitude(v))) + 1;
            f->sign = sign == 2 || v >= 0 ? 2 : 0;
        }
    }
    f->pointerDepth = 0;
    return f;
}

OperandFormat *dsp_format_of_return(CdfgGraph *g, int32_t function, OperandFormat *f) {
    dsp_fill_operand_format(f, dsp_record_of(g, function), 0);
    f->pointerDepth = 0;
    if (cdfg_get_int(g, function, CfgFunc_POINTERCNT) != 0) {
        ++f->pointerDepth;
        return f;
    }
    return nullptr;
}

void dsp_format_of_node(CdfgGraph *g, int32_t node, OperandFormat *f) {
    *f = OperandFormat{};
    // A negation inside an expression (an operand of a conditional's branch,
    // -g * v) is in its operand's format.
    if (cdfg_kind(g, node) == DFG_OPERATION && !cdfg_get_node(g, node, DfgOpe_RIGHT) &&
        (cdfg_get_int(g, node, DfgOpe_TYPE) == CALC_Minus || cdfg_get_int(g, node, DfgOpe_TYPE) == CALC_Plus)) {
        dsp_format_of_node(g, cdx_chain_last(g, cdfg_get_node(g, node, DfgOpe_LEFT)), f);
        return;
    }
    if (cdfg_kind(g, node) == DFG_INPUT_CONST) dsp_format_of_constant(g, node, f);
    else dsp_format_of_operand(g, node, f);
}

bool dsp_binary_formats(CdfgGraph *g, int32_t op, int32_t target, int32_t *Ln, int32_t *Rn, OperandFormat *L,
                        OperandFormat *R, OperandFormat *T) {
    *Ln = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_LEFT));
    *Rn = cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_RIGHT));
    dsp_format_of_node(g, *Ln, L);
    dsp_format_of_node(g, *Rn, R);
    *T = OperandFormat{};
    if (L->pointerDepth || R->pointerDepth) return false;
    if (target) dsp_format_of_node(g, target, T);
    return true;
}

int dsp_needs_dword(const OperandFormat *a, const OperandFormat *b) {
    return (a && a->intBits + a->fracBits > dsp_opt.wordBits) || (b && b->intBits + b->fracBits > dsp_opt.wordBits);
}

int64_t dsp_round_scaled(double x, int mode, int F, int P) {
    // No precision beyond the stored fraction bits: rounding at P > F would
    // leave the value 2^(P - F) times too large.
    if (P > F) P = F;
    switch (mode) {
    case 4:
        if (F <= 0) return static_cast<int64_t>(std::floor(x));
        return floor_rule(x, F, P);
    case 3: {
        if (F <= 0) return static_cast<int64_t>(std::ceil(x));
        int64_t r = static_cast<int64_t>(std::ceil(x * pow2(F)));
        if (P < F) {
            int n = F - P > 62 ? 62 : F - P;
            int64_t mask = static_cast<int64_t>((uint64_t(1) << n) - 1);
            bool dropped = (r & mask) != 0;
            r &= ~mask;
            if (dropped) r += int64_t(1) << n;
        }
        return r;
    }
    case 1: {
        int64_t r;
        if (F <= 0 || P <= 0) r = static_cast<int64_t>(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
        else {
            double y = x * pow2(P);
            r = x >= 0 ? static_cast<int64_t>(std::trunc(y + 0.5)) : -static_cast<int64_t>(std::trunc(-y + 0.5));
        }
        return F > P ? shifted_left(r, F - (P > 0 ? P : 0)) : r;
    }
    case 2: {
        int64_t r = (F <= 0 || P <= 0) ? round_even(std::fabs(x)) : round_even(std::fabs(x) * pow2(P));
        if (x < 0) r = -r;
        return F > P ? shifted_left(r, F - (P > 0 ? P : 0)) : r;
    }
    default:
        if (F <= 0) return static_cast<int64_t>(std::trunc(x));
        return x >= 0 ? floor_rule(x, F, P) : -floor_rule(-x, F, P);
    }
}

int dsp_signed_width(int64_t v) {
    uint64_t m = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int n = 1;
    while (n < 64 && (uint64_t(1) << (n - 1)) < m) ++n;
    return n + (v != 0 ? 1 : 0);
}

int dsp_has_ll_suffix(const char *text) {
    for (const char *p = text; p && p[0] && p[1]; ++p)
        if ((p[0] == 'l' || p[0] == 'L') && (p[1] == 'l' || p[1] == 'L')) return 1;
    return 0;
}

int dsp_scale_constant(CdfgGraph *g, int32_t literal, int F, int P, int mode) {
    const char *text = cdfg_get_string(g, literal, DfgInputCnst_STRVALUE);
    if (!text) return 0;
    double x = std::atof(text);
    int32_t sign = 0;
    if (dsp_opt.grunFloat || cdx_literal_type(g, literal, &sign) == DECL_VALTYPE_FLOAT) x = static_cast<float>(x);
    if (DspVarRecord *r = dsp_record_of(g, literal); r && r->noConstFormat) P = F;
    std::string old(text);
    write_scaled(g, literal, old.c_str(), dsp_round_scaled(x, mode, F, P), F);
    return 0;
}

int dsp_scale_int_down(CdfgGraph *g, int32_t literal, int n, int mode) {
    const char *text = cdfg_get_string(g, literal, DfgInputCnst_STRVALUE);
    if (n <= 0 || !text) return 0;
    double x = static_cast<double>(integer_value(text)) / pow2(n > 63 ? 63 : n);
    std::string old(text);
    write_scaled(g, literal, old.c_str(), dsp_round_scaled(x, mode, 0, 0), n);
    return 0;
}

int dsp_scale_int_up(CdfgGraph *g, int32_t literal, int n) {
    const char *text = cdfg_get_string(g, literal, DfgInputCnst_STRVALUE);
    if (n <= 0 || !text) return 0;
    int is_long = dsp_has_ll_suffix(text);
    if (!is_long && constTargetWidth > dsp_opt.wordBits) is_long = 1;
    char buf[64];
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t h = std::strtoull(text + 2, nullptr, 16);
        if (!is_long && n + dsp_signed_width(static_cast<int64_t>(h)) > dsp_opt.wordBits) is_long = 1;
        h = n > 63 ? 0 : h << n;
        if (std::strlen(text) > 10 || is_long || n >= 32)
            std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(h));
        else
            std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(h & 0xffffffffu));
    } else {
        int64_t v = shifted_left(integer_value(text), n);
        if (!is_long && (magnitude(v) > 2147483647 || dsp_signed_width(v) > dsp_opt.wordBits)) is_long = 1;
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    }
    std::string t(buf);
    if (n >= dsp_opt.wordBits || is_long) t += long_suffix();
    set_text(g, literal, t.c_str());
    return 0;
}

// ---- Links and shift builders -----------------------------------------------------------

void dsp_set_child(CdfgGraph *g, int32_t parent, int32_t attr, int32_t chain) {
    cdfg_set_node(g, parent, attr, chain);
    if (chain) cdfg_set_prev(g, chain, parent);
}

void dsp_set_next(CdfgGraph *g, int32_t node, int32_t chain) {
    cdfg_set_next(g, node, chain);
    if (chain) cdfg_set_prev(g, chain, node);
}

int32_t dsp_cast_to_dword(CdfgGraph *g, int32_t x) {
    int32_t spec = cdx_create_node_like(g, DFG_SPEC, x);
    cdfg_set_int(g, spec, DfgSpec_VALTYPE, dsp_opt.dwordType);
    dsp_set_next(g, spec, x);
    return spec;
}

namespace {

int32_t shift_node(CdfgGraph *g, int op, int32_t x, int n, int dw) {
    if (dw) x = dsp_cast_to_dword(g, x);
    int32_t s = cdx_create_node_like(g, DFG_OPERATION, x);
    cdfg_set_int(g, s, DfgOpe_TYPE, op);
    dsp_set_child(g, s, DfgOpe_LEFT, x);
    dsp_set_child(g, s, DfgOpe_RIGHT, cdx_create_const(g, nullptr, n, 3, 32, x, 1));
    return s;
}

} // namespace

int32_t dsp_make_rshift(CdfgGraph *g, int32_t x, int n, int dw) {
    return n == 0 ? x : shift_node(g, CALC_RightShift, x, n, dw);
}

int32_t dsp_make_lshift(CdfgGraph *g, int32_t x, int n, int dw) {
    return n == 0 ? x : shift_node(g, CALC_LeftShift, x, n, dw);
}

int32_t dsp_make_rshift_always(CdfgGraph *g, int32_t x, int n, int dw) {
    return shift_node(g, CALC_RightShift, x, n, dw);
}
