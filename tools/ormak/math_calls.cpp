// Math calls in converted code become calls of hardware math functions
// whose definitions the math header collects: functions with a definition
// file from the simulation, template functions named by the fraction widths
// of their operands, and ceil, written out in full once per call.
#include <cstdio>
#include <cstring>
#include <string>

#include "cdfg_temps.h"
#include "conversion.h"
#include "math_calls.h"

namespace {

// The order of the use counters.
const char *const kMathNames[] = {"acos", "asin",  "atan2", "atan",  "ceil", "cos", "exp",
                                  "fabs", "fmod",  "floor", "frexp", "ldexp", "log", "log10",
                                  "modf", "pow",   "sin",   "sqrt",  "tan"};
constexpr int kMathCount = static_cast<int>(sizeof kMathNames / sizeof kMathNames[0]);

int &use_count(AcConverter &ctx, const char *name) {
    if (ctx.mathUse.size() < static_cast<size_t>(kMathCount)) ctx.mathUse.resize(kMathCount, 0);
    for (int i = 0; i < kMathCount; ++i)
        if (std::strcmp(kMathNames[i], name) == 0) return ctx.mathUse[i];
    static int unused = 0; // callers only pass the names above
    return unused;
}

bool is(const char *name, const char *other) { return std::strcmp(name, other) == 0; }

void set_call_name(AcConverter &ctx, int call, const std::string &name) {
    ctx.cdfg.set_string_copy(call, DfgFuncCall_NAME, name.c_str());
}

// The hardware functions return AC values; a double receiver needs the value
// as a double, which the AC types give only on request.
void convert_result_for(AcConverter &ctx, int call, const FixedFormat &resultFormat) {
    if (resultFormat.widthMode == 3 && resultFormat.kind != 2) acb_hang_member(ctx, call, "to_double()");
}

// A call whose hardware function has no pieces stays the library's: its
// arguments are handed over as for any outside function. The result is -1,
// so that the caller adds nothing that expects an AC value.
int keep_library_call(AcConverter &ctx, ProfileFunction *function, NodePosition position, int call,
                      const std::string &missing) {
    CdfgAccess &c = ctx.cdfg;
    const char *name = c.get_string(call, DfgFuncCall_NAME);
    std::printf("ormak warning : can not read '%s': %s stays a call of the math library\n", missing.c_str(),
                name ? name : "");
    acb_convert_outside_call_arguments(ctx, function, position, call);
    return -1;
}

// Variable arguments read the converted copies (globals are read through
// their "_ac_" copies inside converted code).
void rename_arguments(AcConverter &ctx, int call) {
    CdfgAccess &c = ctx.cdfg;
    for (int arg = c.get_node(call, DfgFuncCall_ARGLIST); arg; arg = c.next(arg)) {
        int ref = c.skip_precedence(c.get_node(arg, DfgPortInfo_SIGNAL));
        if (acb_is_variable_ref(ctx, ref)) acb_rename_reference(ctx, ref);
    }
}

// Constant arguments the simulation held in variables are read from those
// variables: the function then sees the constant at its format, as in the
// simulation, not the literal's exact value.
void constant_arguments(AcConverter &ctx, ProfileFunction *function, const NodePosition &position, int call) {
    CdfgAccess &c = ctx.cdfg;
    for (int arg = c.get_node(call, DfgFuncCall_ARGLIST); arg; arg = c.next(arg))
        acb_constant_argument(ctx, function, position, arg, DfgPortInfo_SIGNAL);
}

// The pieces of a function with a definition file, on its first use: 0 when
// they are in the header (now or before).
int ensure_pieces(AcConverter &ctx, const char *name, bool table, bool variant2, std::string *missing) {
    if (use_count(ctx, name) > 0) return 0;
    return table ? acb_append_math_table_pieces(ctx, name, variant2, missing)
                 : acb_append_math_pieces(ctx, name, missing);
}

} // namespace

int acb_convert_math_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement, int call,
                          const FixedFormat &resultFormat) {
    CdfgAccess &c = ctx.cdfg;
    acb_open_math_header(ctx);
    const char *called = c.get_string(call, DfgFuncCall_NAME);
    if (!called || !be_is_math_function(ctx, called)) return -1;
    // A float spelling becomes its double function's hardware call.
    if (const char *base = cdx_math_double_name(called)) {
        set_call_name(ctx, call, base);
        called = base;
    }
    const std::string name = called;
    constant_arguments(ctx, function, {owner, slot, statement}, call);
    if (acb_is_generic_math_function(ctx, name.c_str()))
        return acb_convert_generic_math_call(ctx, function, owner, slot, statement, call, resultFormat);
    if (ctx.mathFailed) return -1;

    const MathSettings &m = acb_math_settings;
    const char *n = name.c_str();
    std::string missing;
    int status = 0;
    if (is(n, "frexp")) {
        if (use_count(ctx, n) == 0) {
            FixedFormat exponent;
            int second = c.call_argument(call, 2);
            if (!acb_is_variable_ref(ctx, second) || acb_reference_format(ctx, second, nullptr, exponent) != 0 ||
                exponent.kind != 0)
                return -1;
            status = acb_append_frexp_pieces(ctx, n, exponent.intBits, &missing);
        }
    } else if (is(n, "sin") || is(n, "asin")) {
        // With the table on, sin's table is read with cos's and asin's with acos's.
        const char *partner = is(n, "sin") ? "cos" : "acos";
        bool table = (is(n, "sin") ? m.cosTable : m.acosTable) != 0;
        if (table && ensure_pieces(ctx, partner, true, false, nullptr) == 0) ++use_count(ctx, partner);
        status = ensure_pieces(ctx, n, table, false, &missing);
    } else if (is(n, "sqrt")) {
        status = ensure_pieces(ctx, n, m.sqrtTableMode != 0, m.sqrtTableMode == 1, &missing);
    } else if (is(n, "exp") || is(n, "log") || is(n, "log10") || is(n, "pow")) {
        status = ensure_pieces(ctx, n, false, false, &missing);
    } else {
        int table = is(n, "acos") ? m.acosTable
                    : is(n, "atan") ? m.atanTable
                    : is(n, "atan2") ? m.atan2Table
                    : is(n, "cos") ? m.cosTable
                                   : m.tanTable;
        status = ensure_pieces(ctx, n, table != 0, false, &missing);
    }
    if (ctx.mathFailed) return -1;
    if (status != 0) return keep_library_call(ctx, function, {owner, slot, statement}, call, missing);

    ++use_count(ctx, n);
    std::string hardware = "qel_" + name + "_hw";
    if (is(n, "sqrt") && m.sqrtTableMode == 1 && ctx.maxBits > 32) {
        FixedFormat argument;
        if (acb_reference_format(ctx, c.call_argument(call, 1), nullptr, argument) != 0) return -1;
        if (argument.intBits + argument.fracBits > 32) hardware = "qel_sqrt_sw_long";
    }
    set_call_name(ctx, call, hardware);
    rename_arguments(ctx, call);
    convert_result_for(ctx, call, resultFormat);
    return 0;
}

int acb_convert_generic_math_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement, int call,
                                  const FixedFormat &resultFormat) {
    CdfgAccess &c = ctx.cdfg;
    if (ctx.mathFailed) return -1;
    MathOperand operands[4];
    int count = 0;
    for (int arg = c.get_node(call, DfgFuncCall_ARGLIST); arg; arg = c.next(arg)) {
        if (count == 4) return -1;
        MathOperand &op = operands[count++];
        op.argument = arg;
        op.expression = c.skip_precedence(c.get_node(arg, DfgPortInfo_SIGNAL));
        if (acb_is_variable_ref(ctx, op.expression)) {
            if (acb_reference_format(ctx, op.expression, nullptr, op.format) != 0) return -1;
            acb_rename_reference(ctx, op.expression);
        }
    }
    const std::string name = c.get_string(call, DfgFuncCall_NAME);
    const char *n = name.c_str();
    bool one = is(n, "ceil") || is(n, "fabs") || is(n, "floor");
    bool two = is(n, "fmod") || is(n, "ldexp") || is(n, "modf");
    if ((!one && !two) || count != (one ? 1 : 2)) return -1;

    const FixedFormat &a1 = operands[0].format, &a2 = operands[1].format;
    const int r = resultFormat.fracBits;
    char text[160];
    if (is(n, "ceil")) {
        int &next = use_count(ctx, n);
        std::snprintf(text, sizeof text, "qel_%s%05d_hw", n, next);
        if (acb_write_ceil_function(ctx, text, a1.fracBits, r) != 0)
            return keep_library_call(ctx, function, {owner, slot, statement}, call, ctx.mathHeaderPath);
        ++next;
    } else {
        int &used = use_count(ctx, n);
        if (used == 0) {
            std::string missing;
            int status = is(n, "modf") ? acb_append_modf_template(ctx, n, a2.rounding, &missing)
                                       : acb_append_generic_math_template(ctx, n, &missing);
            if (ctx.mathFailed) return -1;
            if (status != 0) return keep_library_call(ctx, function, {owner, slot, statement}, call, missing);
            used = 1;
        }
        if (is(n, "fabs") || is(n, "floor")) {
            std::snprintf(text, sizeof text, "qel_%s_hw<%d,%d>", n, a1.fracBits, r);
        } else if (is(n, "modf")) {
            // An integer part of no width at all still takes one bit.
            int i2 = a2.intBits == 0 && a2.fracBits == 0 ? 1 : a2.intBits;
            std::snprintf(text, sizeof text, "qel_%s_hw<%d,%d,%d,%d>", n, a1.fracBits, i2, a2.fracBits, r);
        } else {
            std::snprintf(text, sizeof text, "qel_%s_hw<%d,%d,%d>", n, a1.fracBits, a2.fracBits, r);
        }
    }
    set_call_name(ctx, call, text);
    convert_result_for(ctx, call, resultFormat);
    return 0;
}
