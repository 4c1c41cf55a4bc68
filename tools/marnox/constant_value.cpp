// Reading literal texts, computing on them in the system's widths, and
// printing the results as literals.
//
// Integers are held as 64-bit patterns (a signed operand sign-extended, an
// unsigned one zero-extended) and computed in unsigned arithmetic masked to
// the computation's width, so no input can overflow a host type. Floating
// operands are held exactly in long double and computed in their own type.
#include "constant_value.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cdfg_vocab.h"

namespace {

bool is_floating(FoldType t) { return t == FoldType::Float || t == FoldType::Double || t == FoldType::LDouble; }
bool is_unsigned(FoldType t) { return t == FoldType::UInt || t == FoldType::ULong || t == FoldType::ULLong; }
bool is_64(FoldType t) { return t == FoldType::LLong || t == FoldType::ULLong; }
bool is_long(FoldType t) { return t == FoldType::Long || t == FoldType::ULong; }
unsigned width_of(FoldType t) { return is_64(t) ? 64 : 32; }
uint64_t mask_of(FoldType t) { return is_64(t) ? UINT64_MAX : UINT32_MAX; }

// The pattern read as a signed value of the type's width.
int64_t as_signed(uint64_t bits, FoldType t) {
    return is_64(t) ? static_cast<int64_t>(bits) : static_cast<int32_t>(static_cast<uint32_t>(bits));
}

const char *suffix_of(FoldType t) {
    switch (t) {
    case FoldType::UInt: return "U";
    case FoldType::Long: return "L";
    case FoldType::ULong: return "LU";
    case FoldType::LLong: return "LL";
    case FoldType::ULLong: return "LLU";
    default: return "";
    }
}

// printf into a string of whatever length the text needs: a long double
// of large magnitude prints thousands of digits.
__attribute__((format(printf, 1, 2))) std::string format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (size > 0) {
        out.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<size_t>(size));
    }
    va_end(again);
    return out;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool only_letters(const char *p, const char *letters) {
    for (; *p; ++p)
        if (!std::strchr(letters, *p)) return false;
    return true;
}

// The integer a literal text holds, as a 64-bit pattern extended by the
// type's signedness. Nothing when the text is not an integer literal (only
// suffix letters may follow the digits) or its value does not fit the type:
// C would give such a literal a wider type than its text says, so a result
// computed in the narrower one would be wrong. A leading minus sign (texts
// of earlier folds) goes with decimal digits only.
std::optional<uint64_t> read_integer(const char *text, FoldType type) {
    if (!text) return std::nullopt;
    const char *p = text;
    bool negative = *p == '-';
    if (negative) ++p;
    unsigned radix = 10;
    if (!negative && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    } else if (!negative && p[0] == '0') {
        radix = 8;
    }
    uint64_t value = 0;
    bool digits = false, too_big = false;
    for (int d; (d = digit_value(*p)) < static_cast<int>(radix); ++p) {
        digits = true;
        uint64_t digit = static_cast<uint64_t>(d);
        if (value > (UINT64_MAX - digit) / radix) too_big = true;
        else value = value * radix + digit;
    }
    if (!digits || too_big || !only_letters(p, "uUlL")) return std::nullopt;
    if (is_unsigned(type)) {
        if (negative || value > mask_of(type)) return std::nullopt;
        return value;
    }
    if (value > mask_of(type) >> 1) return std::nullopt;
    return negative ? 0 - value : value;
}

// A floating literal's value by the C library's reading of its type. Nothing
// for a text that is not a finite number followed by suffix letters.
std::optional<long double> read_floating(const char *text, FoldType type) {
    if (!text) return std::nullopt;
    char *end = nullptr;
    long double value = 0;
    switch (type) {
    case FoldType::Float: value = std::strtof(text, &end); break;
    case FoldType::Double: value = std::strtod(text, &end); break;
    default: value = std::strtold(text, &end); break;
    }
    if (end == text || !only_letters(end, "fFlL") || !std::isfinite(value)) return std::nullopt;
    return value;
}

struct Value {
    FoldType type;
    uint64_t bits = 0;    // integers
    long double real = 0; // every type: the value as a floating computation sees it
    int32_t base = 3;
};

std::optional<Value> read_operand(const FoldOperand &o) {
    Value v{o.type};
    v.base = cfold_text_base(o.text);
    if (is_floating(o.type)) {
        std::optional<long double> real = read_floating(o.text, o.type);
        if (!real) return std::nullopt;
        v.real = *real;
        return v;
    }
    std::optional<uint64_t> bits = read_integer(o.text, o.type);
    if (!bits) return std::nullopt;
    v.bits = *bits;
    v.real = is_unsigned(o.type) ? static_cast<long double>(v.bits) : static_cast<long double>(static_cast<int64_t>(v.bits));
    return v;
}

// The type two operands are computed in.
FoldType pair_type(FoldType l, FoldType r) {
    for (FoldType t : {FoldType::LDouble, FoldType::Double, FoldType::Float})
        if (l == t || r == t) return t;
    bool uns = is_unsigned(l) || is_unsigned(r);
    if (is_64(l) && is_64(r)) return uns ? FoldType::ULLong : FoldType::LLong;
    // A long long with a 32-bit operand holds every value of it, so the long
    // long operand alone decides the signedness.
    if (is_64(l)) return l;
    if (is_64(r)) return r;
    if (is_long(l) || is_long(r)) return uns ? FoldType::ULong : FoldType::Long;
    return uns ? FoldType::UInt : FoldType::Int;
}

FoldResult truth(bool value) {
    FoldResult r;
    r.text.push_back(value ? '1' : '0');
    r.int_value = value ? 1 : 0;
    return r;
}

// The literal of an integer result. A negative signed value is printed in
// decimal whatever the operands' bases: a hexadecimal or octal literal with
// the top bit set has an unsigned type in C. The most negative value has no
// literal of its own type at all (its digits alone do not fit), so it is not
// folded.
std::optional<FoldResult> integer_text(FoldType t, uint64_t bits, int32_t base) {
    bits &= mask_of(t);
    int64_t value = as_signed(bits, t);
    if (!is_unsigned(t) && value < 0) {
        if (bits == (mask_of(t) >> 1) + 1) return std::nullopt;
        base = 3;
    }
    const char *suffix = suffix_of(t);
    const unsigned long long u = bits;
    FoldResult r;
    switch (base) {
    case 4: r.text = format("0x%llx%s", u, suffix); break;
    case 2: r.text = format("0%llo%s", u, suffix); break;
    default:
        base = 3;
        r.text = is_unsigned(t) ? format("%llu%s", u, suffix) : format("%lld%s", static_cast<long long>(value), suffix);
        break;
    }
    r.base = base;
    r.int_value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return r;
}

int32_t truncated(long double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The literal of a floating result, in the fixed notations of each type
// (a long double quotient with 32 decimals, other long double results with
// six). A text that does not read back as exactly the value (digits lost
// to the fixed decimals) or an infinity is not folded.
std::optional<FoldResult> floating_text(long double value, FoldType t, bool quotient) {
    if (!std::isfinite(value)) return std::nullopt;
    FoldResult r;
    switch (t) {
    case FoldType::Float: r.text = format("%.32f", static_cast<double>(value)) + "F"; break;
    case FoldType::Double: r.text = format("%.32f", static_cast<double>(value)); break;
    default: r.text = (quotient ? format("%.32Lf", value) : format("%Lf", value)) + "L"; break;
    }
    std::optional<long double> back = read_floating(r.text.c_str(), t);
    if (!back || *back != value || std::signbit(*back) != std::signbit(value)) return std::nullopt;
    r.int_value = truncated(value);
    return r;
}

// Division and remainder by zero give the zero of the type: the program
// would have no defined value there.
std::optional<FoldResult> integer_pair(int32_t op, FoldType t, uint64_t a, uint64_t b, int32_t base) {
    const uint64_t mask = mask_of(t);
    const bool uns = is_unsigned(t);
    const int64_t sa = as_signed(a, t), sb = as_signed(b, t);
    const unsigned count = static_cast<unsigned>(b & (width_of(t) - 1));
    a &= mask;
    b &= mask;
    uint64_t r = 0;
    bool by_zero = false;
    switch (op) {
    case CALC_Mul: r = a * b; break;
    case CALC_Add: r = a + b; break;
    case CALC_Sub: r = a - b; break;
    case CALC_Div:
    case CALC_Mod:
        if (b == 0) {
            by_zero = true;
        } else if (uns) {
            r = op == CALC_Div ? a / b : a % b;
        } else if (sb == -1) {
            // By -1: the negation, which wraps the most negative value back
            // to itself, and no remainder.
            r = op == CALC_Div ? 0 - a : 0;
        } else {
            r = static_cast<uint64_t>(op == CALC_Div ? sa / sb : sa % sb);
        }
        break;
    case CALC_RightShift: r = uns ? a >> count : static_cast<uint64_t>(sa >> count); break;
    case CALC_LeftShift: r = a << count; break;
    case CALC_Les: return truth(uns ? a < b : sa < sb);
    case CALC_LesEq: return truth(uns ? a <= b : sa <= sb);
    case CALC_Gre: return truth(uns ? a > b : sa > sb);
    case CALC_GreEq: return truth(uns ? a >= b : sa >= sb);
    case CALC_Eq: return truth(a == b);
    case CALC_NotEq: return truth(a != b);
    case CALC_LogAnd: return truth(a != 0 && b != 0);
    case CALC_LogOr: return truth(a != 0 || b != 0);
    case CALC_And: r = a & b; break;
    case CALC_Or: r = a | b; break;
    case CALC_Xor: r = a ^ b; break;
    default: return std::nullopt;
    }
    std::optional<FoldResult> out = integer_text(t, r, base);
    if (out) out->divided_by_zero = by_zero;
    return out;
}

// The operands are converted to T and every result is held in T before it
// is printed, so a float sum is rounded to single precision.
template <typename T>
std::optional<FoldResult> floating_pair(int32_t op, FoldType t, long double left, long double right) {
    const T a = static_cast<T>(left), b = static_cast<T>(right);
    switch (op) {
    case CALC_Mul: return floating_text(static_cast<T>(a * b), t, false);
    case CALC_Add: return floating_text(static_cast<T>(a + b), t, false);
    case CALC_Sub: return floating_text(static_cast<T>(a - b), t, false);
    case CALC_Div: {
        if (b != 0) return floating_text(static_cast<T>(a / b), t, true);
        std::optional<FoldResult> zero = floating_text(T(0), t, false);
        if (zero) zero->divided_by_zero = true;
        return zero;
    }
    case CALC_Les: return truth(a < b);
    case CALC_LesEq: return truth(a <= b);
    case CALC_Gre: return truth(a > b);
    case CALC_GreEq: return truth(a >= b);
    case CALC_Eq: return truth(a == b);
    case CALC_NotEq: return truth(a != b);
    case CALC_LogAnd: return truth(a != 0 && b != 0);
    case CALC_LogOr: return truth(a != 0 || b != 0);
    default: return std::nullopt;
    }
}

std::optional<FoldResult> floating_pair_of(int32_t op, FoldType t, long double left, long double right) {
    switch (t) {
    case FoldType::Float: return floating_pair<float>(op, t, left, right);
    case FoldType::Double: return floating_pair<double>(op, t, left, right);
    default: return floating_pair<long double>(op, t, left, right);
    }
}

long double negated(FoldType t, long double value) {
    switch (t) {
    case FoldType::Float: return -static_cast<float>(value);
    case FoldType::Double: return -static_cast<double>(value);
    default: return -value;
    }
}

} // namespace

FoldType fold_type_of(int32_t valtype, int32_t sign) {
    const bool uns = sign == DECL_UNSIGNED;
    switch (valtype) {
    case DECL_VALTYPE_LONG: return uns ? FoldType::ULong : FoldType::Long;
    case DECL_VALTYPE_LONGLONG: return uns ? FoldType::ULLong : FoldType::LLong;
    case DECL_VALTYPE_FLOAT: return FoldType::Float;
    case DECL_VALTYPE_DOUBLE: return FoldType::Double;
    case CDFG_VALTYPE_LONGDOUBLE: return FoldType::LDouble;
    default: return uns ? FoldType::UInt : FoldType::Int;
    }
}

int32_t cfold_text_base(const char *text) {
    if (!text) return 3;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return 4;
    if (text[0] == '0') return 2;
    return 3;
}

int32_t cfold_merge_base(int32_t left, int32_t right) {
    if (left == 4 || right == 4) return 4;
    if (left == 2 || right == 2) return 2;
    return 3;
}

std::optional<FoldResult> fold_unary_value(int32_t op, const FoldOperand &operand) {
    std::optional<Value> v = read_operand(operand);
    if (!v) return std::nullopt;
    const FoldType t = operand.type;
    if (op == CALC_Not) return truth(is_floating(t) ? v->real == 0 : v->bits == 0);
    if (is_floating(t)) {
        if (op == CALC_Minus) return floating_text(negated(t, v->real), t, false);
        return std::nullopt;
    }
    // An unsigned operand keeps its type: -5U is the unsigned 4294967291U.
    switch (op) {
    case CALC_Minus: return integer_text(t, 0 - v->bits, 3);
    case CALC_BitNot: return integer_text(t, ~v->bits, 3);
    default: return std::nullopt;
    }
}

std::optional<FoldResult> fold_pair_value(int32_t op, const FoldOperand &left, const FoldOperand &right) {
    if (op < CALC_Mul || op > CALC_Xor) return std::nullopt;
    const bool shift = op == CALC_RightShift || op == CALC_LeftShift;
    FoldOperand count = right;
    if (shift) {
        // The left operand alone gives a shift its type; the count is an int.
        // Floating operands make no shift C accepts.
        if (is_floating(left.type) || is_floating(right.type)) return std::nullopt;
        count.type = FoldType::Int;
    }
    std::optional<Value> l = read_operand(left), r = read_operand(count);
    if (!l || !r) return std::nullopt;
    const FoldType t = shift ? left.type : pair_type(left.type, count.type);
    if (is_floating(t)) return floating_pair_of(op, t, l->real, r->real);
    return integer_pair(op, t, l->bits, r->bits, cfold_merge_base(l->base, r->base));
}
