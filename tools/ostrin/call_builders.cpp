// The fix_*/__syn_* call nodes of the output, their macro and constant
// arguments, quantised constants and operand copies. The argument order is
// the contract with the installed fix_b.h.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "messages.h"
#include "ostrin.h"

namespace {

// A macro is represented as an input variable with nothing but a name. It has no declaration, so
// code that looks up DfgPort_DECL on such an argument must expect none.
int macro(AnsiConverter &context, const char *name) {
    int node = context.cdfg.create_node(DFG_INPUT_VAR);
    context.cdfg.set_string(node, DfgPort_NAME, name);
    return node;
}

// Collects the argument elements of one call in order.
class CallBuilder {
public:
    CallBuilder(AnsiConverter &context, const char *name) : context_(context) {
        CdfgAccess &g = context.cdfg;
        call_ = g.create_node(DFG_FUNC_CALL);
        g.set_string(call_, DfgFuncCall_NAME, name);
        g.set_int(call_, DfgFuncCall_FUNC_SIGNED, 0);
        g.set_int(call_, DfgFuncCall_FUNC_RETTYPE, DECL_VALTYPE_VOID);
    }
    // Takes the expression itself, not a copy, so it must not remain in use elsewhere in the
    // graph. The first element becomes the call's argument list and later ones are linked behind
    // `last_`, so the order of the calls is the order of the arguments.
    void add(int expression) {
        int element = context_.cdfg.new_argument(expression);
        if (last_)
            context_.cdfg.link(last_, element);
        else
            context_.cdfg.set_child(call_, DfgFuncCall_ARGLIST, element);
        last_ = element;
    }
    // A value operand is copied; false when it cannot be.
    bool operand(int expression) {
        int outer = 0, inner = 0;
        if (be_copy_operand(context_, expression, nullptr, &outer, &inner) != 0) return false;
        // `outer` is the head of the copied reference and brings its members along; `inner` is not
        // needed here.
        add(outer);
        return true;
    }
    // An operand, or a call built for this one (a fix_* value computed in
    // place), taken as it is.
    bool value(int expression) {
        // Copying is tried first, so variables and constants stay usable by the caller. Only a
        // function call is adopted as it stands, and it then belongs to this argument list.
        if (operand(expression)) return true;
        if (context_.cdfg.kind(expression) != DFG_FUNC_CALL) return false;
        add(expression);
        return true;
    }
    void integer(int value) { add(context_.cdfg.new_int_constant(value)); }
    // A format is passed as sign, total width and fraction bits: a signed value with 8 integer and
    // 8 fraction bits gives __FIX_SIGNED, 16, 8. The width includes the fraction, unlike the
    // integer bits that __syn_ftoi2 receives.
    void triple(const FixedFormat &f) {
        add(ansi_sign_macro(context_, f.isSigned));
        integer(f.width());
        integer(f.fraction_bits);
    }
    int call() const { return call_; }

private:
    AnsiConverter &context_;
    int call_ = 0;
    int last_ = 0;
};

// Into an integer result from a fixed-point value the fraction is cut toward
// zero, as a C conversion would; otherwise the result's own mode applies.
int result_rounding(const FixedFormat &result, std::initializer_list<const FixedFormat *> operands) {
    if (result.kind == FIX_KIND_INTEGER)
        for (const FixedFormat *f : operands)
            if (f->kind == FIX_KIND_FIXED) return FIX_ROUND_TRUNCATE;
    return result.rounding;
}

// The fix_* calls take overflow before rounding, whereas __syn_ftoi2 takes them the other way
// round, so this helper does not fit there.
void modes(CallBuilder &b, AnsiConverter &context, const FixedFormat &result, int rounding) {
    b.add(ansi_overflow_macro(context, result.overflow));
    b.add(ansi_rounding_macro(context, rounding));
}

} // namespace

int ansi_sign_macro(AnsiConverter &context, int isSigned) {
    return macro(context, isSigned ? "__FIX_SIGNED" : "__FIX_UNSIGNED");
}

int ansi_overflow_macro(AnsiConverter &context, int overflow) {
    return macro(context, overflow == 0 ? "__FIX_WRAP" : overflow == 1 ? "__FIX_SAT" : "");
}

int ansi_rounding_macro(AnsiConverter &context, int rounding) {
    // The position in the table is the rounding code, from 0 for __FIX_TRN_ZERO to 3 for
    // __FIX_TRN. Reordering the names would change the arithmetic of the output without any error.
    static const char *const names[] = {"__FIX_TRN_ZERO", "__FIX_RND_CONV", "__FIX_RND", "__FIX_TRN"};
    return macro(context, rounding >= 0 && rounding < 4 ? names[rounding] : "");
}

// For a format that is not fixed-point the caller gets the same node back, otherwise a new
// constant; the original is not changed in either case. With 8 fraction bits one step is 1/256, so
// 0.75 corresponds to the integer 192.
int ansi_quantized_constant(AnsiConverter &context, int constant, const FixedFormat &format) {
    if (format.kind != FIX_KIND_FIXED) return constant;
    CdfgAccess &g = context.cdfg;
    const char *text = g.get_string(constant, DfgInputCnst_STRVALUE);
    // A float literal stands for the float nearest its text, as in the float
    // program and the simulation; read as a double it can land on the other
    // side of a quantisation step (0.2f is 13421773/2^26, 0.2 just below it).
    int32_t sign = 0;
    // Also the value used when the constant has no text.
    double value = 0.0;
    if (text && cdx_literal_type(g.graph(), constant, &sign) == DECL_VALTYPE_FLOAT)
        value = std::strtof(text, nullptr);
    else if (text)
        value = std::strtod(text, nullptr);
    bool clamped = false;
    char buffer[64];
    int low;
    if (context.wide()) {
        int64_t q = ansi_quantize_constant64(value, format.fraction_bits, format.rounding, &clamped);
        std::snprintf(buffer, sizeof buffer, "%" PRId64 "LL", q);
        // The integer attribute holds only the low 32 bits, while the text keeps the full number:
        // 4294967301 is written as 4294967301LL and leaves 5 here. Going through unsigned types
        // makes the cut a plain modulo.
        low = int(int32_t(uint32_t(uint64_t(q))));
    } else {
        int32_t q = ansi_quantize_constant(value, format.fraction_bits, format.rounding, &clamped);
        std::snprintf(buffer, sizeof buffer, "%" PRId32, q);
        low = q;
    }
    // Clamping is reported but does not stop the conversion; the quantised value is used all the
    // same.
    if (clamped) std::printf(msg::kConstantClamped, text ? text : "");
    int node = g.create_node(DFG_INPUT_CONST);
    g.set_string(node, DfgInputCnst_STRVALUE, buffer);
    g.set_int(node, DfgInputCnst_INTVALUE, low);
    return node;
}

int ansi_call_syn_ftoi(AnsiConverter &context, int operand, int fraction_bits, int rounding) {
    CallBuilder b(context, "__syn_ftoi");
    // Zero means that the operand could not be copied. The other builders that copy operands
    // report failure in the same way, so their callers must test the result before linking it.
    if (!b.operand(operand)) return 0;
    b.integer(fraction_bits);
    b.add(ansi_rounding_macro(context, rounding));
    return b.call();
}

// Puts an already built expression into the call without copying it, so the caller must use the
// returned node in its place. Only saturation needs __syn_ftoi2, which adds the integer bits in
// front and the overflow mode at the end; __syn_ftoi is given no overflow mode.
int ansi_wrap_float_value(AnsiConverter &context, int expression, const FixedFormat &format) {
    if (format.kind != FIX_KIND_FIXED) return expression;
    bool saturate = format.overflow == FIX_OVERFLOW_SATURATE;
    CallBuilder b(context, saturate ? "__syn_ftoi2" : "__syn_ftoi");
    b.add(expression);
    if (saturate) b.integer(format.integer_bits);
    b.integer(format.fraction_bits);
    b.add(ansi_rounding_macro(context, format.rounding));
    if (saturate) b.add(ansi_overflow_macro(context, format.overflow));
    return b.call();
}

int ansi_call_syn_ftoi2(AnsiConverter &context, int operand, int integer_bits, int fraction_bits, int overflow,
                        int rounding) {
    CallBuilder b(context, "__syn_ftoi2");
    if (!b.operand(operand)) return 0;
    b.integer(integer_bits);
    b.integer(fraction_bits);
    b.add(ansi_rounding_macro(context, rounding));
    b.add(ansi_overflow_macro(context, overflow));
    return b.call();
}

int ansi_call_syn_itof(AnsiConverter &context, int operand, int fraction_bits) {
    CallBuilder b(context, "__syn_itof");
    if (!b.operand(operand)) return 0;
    b.integer(fraction_bits);
    return b.call();
}

// The counterpart of ansi_call_syn_itof for an expression that may be of any kind: it is taken
// over rather than copied, and so this cannot fail with 0.
int ansi_wrap_fixed_value(AnsiConverter &context, int expression, int fraction_bits) {
    CallBuilder b(context, "__syn_itof");
    b.add(expression);
    b.integer(fraction_bits);
    return b.call();
}

// Negation changes only the function's name; both calls take the operand, the source format, the
// destination format and the modes in the same order.
int ansi_call_fix_set(AnsiConverter &context, int operand, bool negate, const FixedFormat &source,
                      const FixedFormat &destination) {
    CallBuilder b(context, negate ? "fix_minus" : "fix_set");
    if (!b.operand(operand)) return 0;
    b.triple(source);
    b.triple(destination);
    modes(b, context, destination, result_rounding(destination, {&source}));
    return b.call();
}

// Builds thirteen arguments: each operand followed by its format, then the result format and the
// two modes. Code that reads these calls by argument position depends on this layout.
int ansi_call_fix_arith(AnsiConverter &context, int op, int a, const FixedFormat &fa, int b, const FixedFormat &fb,
                        const FixedFormat &result) {
    // Any operator other than the three tested becomes fix_sub, so callers may pass nothing beyond
    // the four arithmetic ones.
    const char *name = op == CALC_Mul ? "fix_mul" : op == CALC_Div ? "fix_div" : op == CALC_Add ? "fix_add" : "fix_sub";
    CallBuilder c(context, name);
    if (!c.operand(a)) return 0;
    c.triple(fa);
    if (!c.operand(b)) return 0;
    c.triple(fb);
    c.triple(result);
    modes(c, context, result, result_rounding(result, {&fa, &fb}));
    return c.call();
}

int ansi_call_fix_compare(AnsiConverter &context, int op, int a, const FixedFormat &fa, int b,
                          const FixedFormat &fb) {
    // As with the arithmetic names, the last case catches everything not listed, so only
    // comparison operators may come in.
    const char *name = op == CALC_Les     ? "fix_les"
                       : op == CALC_LesEq ? "fix_leq"
                       : op == CALC_Gre   ? "fix_gre"
                       : op == CALC_GreEq ? "fix_geq"
                       : op == CALC_Eq    ? "fix_eq"
                                          : "fix_neq";
    CallBuilder c(context, name);
    // A fix_* call computed in place is allowed as an operand here, while ansi_call_fix_arith
    // accepts only what can be copied. No result format or modes follow, as a comparison rounds
    // nothing.
    if (!c.value(a)) return 0;
    c.triple(fa);
    if (!c.value(b)) return 0;
    c.triple(fb);
    return c.call();
}

int ansi_call_fix_cond(AnsiConverter &context, int condition, int a, const FixedFormat &fa, int b,
                       const FixedFormat &fb, const FixedFormat &result) {
    CallBuilder c(context, "fix_cond");
    // The condition carries no format: any expression is copied whole (a
    // comparison, say), not only a variable or a constant.
    if (!c.operand(condition)) {
        int copy = cdx_copy_subtree(context.cdfg.graph(), condition);
        if (!copy) return 0;
        c.add(copy);
    }
    if (!c.operand(a)) return 0;
    c.triple(fa);
    if (!c.operand(b)) return 0;
    c.triple(fb);
    c.triple(result);
    // Only the two selected values count for the rounding choice; the condition has no format that
    // could contribute.
    modes(c, context, result, result_rounding(result, {&fa, &fb}));
    return c.call();
}
