// The integer math core against long double libm (the transcendental
// functions), against exact integer references (the exact ones), and its
// table variants against the bounds that follow from the table settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qel_core.h"

namespace {

using ld = long double;

// Turns a raw fixed-point number into its value a * 2^-f: val(3, 1) is 1.5. A negative f scales
// up, so val(3, -2) is 12.
ld val(long long a, int f) { return std::ldexp(static_cast<ld>(a), -f); }

// Random raw values whose magnitude stays below limit (a value), at fraction f.
long long raw_below(std::mt19937_64 &rng, ld limit, int f) {
    // The limit in raw units, held between 1 and 2^62 so that the cast at the end can't overflow.
    // With limit 1000 at fraction 60 the cap is 2^62, which means values only up to 4.
    ld cap = std::ldexp(limit, f);
    if (cap > std::ldexp(1.0L, 62)) cap = std::ldexp(1.0L, 62);
    if (cap < 1) cap = 1;
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // mix uniform values with log-uniform ones, so small magnitudes appear too
    ld m = (rng() & 1) ? cap * u(rng) : std::copysign(std::pow(static_cast<ld>(cap), std::fabs(u(rng))), u(rng));
    // The cast drops the fraction, so 0 is a possible result; callers that need a nonzero or
    // positive number adjust it themselves.
    return static_cast<long long>(m);
}

// One row of the table-driven test: a core function taking (raw argument, its fraction, result
// fraction), and the long double function that gives the expected value.
struct OneArg {
    const char *name;
    long long (*core)(long long, int, int);
    ld (*ref)(ld);
    ld limit;     // magnitude limit of the random arguments
    bool positive; // only arguments above 0
};

// The random arguments reach 1.1, where std::asin would give NaN. Clamping to [-1, 1] mirrors the
// core, which treats an argument beyond 1 as 1.
ld ref_asin(ld x) { return std::asin(std::fmax(-1.0L, std::fmin(1.0L, x))); }
ld ref_acos(ld x) { return std::acos(std::fmax(-1.0L, std::fmin(1.0L, x))); }

// The lambdas pick the long double overload of each libm function and, having no captures, convert
// to the plain pointer in ref.
const OneArg kOneArg[] = {
    {"sin", qel_core_sin, [](ld x) { return std::sin(x); }, 64, false},
    {"cos", qel_core_cos, [](ld x) { return std::cos(x); }, 64, false},
    {"tan", qel_core_tan, [](ld x) { return std::tan(x); }, 8, false},
    {"asin", qel_core_asin, ref_asin, 1.1L, false},
    {"acos", qel_core_acos, ref_acos, 1.1L, false},
    {"atan", qel_core_atan, [](ld x) { return std::atan(x); }, 1e4L, false},
    {"exp", qel_core_exp, [](ld x) { return std::exp(x); }, 40, false},
    {"log", qel_core_log, [](ld x) { return std::log(x); }, 1 << 20, true},
    {"log10", qel_core_log10, [](ld x) { return std::log10(x); }, 1 << 20, true},
    {"sinh", qel_core_sinh, [](ld x) { return std::sinh(x); }, 30, false},
    {"cosh", qel_core_cosh, [](ld x) { return std::cosh(x); }, 30, false},
    {"tanh", qel_core_tanh, [](ld x) { return std::tanh(x); }, 30, false},
};

// |q 2^-fr - f| <= 2^-fr + 2^-56 max(1, |f|), unless the result saturates.
::testing::AssertionResult within_bound(const char *name, long long q, int fr, ld f, const std::string &args) {
    // From 2^63 - 2 upward the scaled result is at the end of the long long range, so one of the
    // two limits is required instead of a close value. For example f = 8 at fr 60 scales to
    // exactly 2^63.
    if (std::fabs(f) * std::ldexp(1.0L, fr) >= std::ldexp(1.0L, 63) - 2) {
        if (q == QEL_LL_MAX || q == QEL_LL_MIN) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << "(" << args << ") should saturate, got " << q;
    }
    ld got = val(q, fr);
    // The first term is one step of the result, the second the core's own relative error. At fr 16
    // the step dominates; at fr 60 the 2^-56 term does, and allows about 16 steps for |f| up to 1.
    ld tol = std::ldexp(1.0L, -fr) + std::ldexp(1.0L, -56) * std::fmax(1.0L, std::fabs(f));
    if (std::fabs(got - f) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << "(" << args << ") at fr " << fr << ": got " << (double)got
                                         << ", expected " << (double)f << ", error " << (double)(got - f)
                                         << " > " << (double)tol;
}

// Used for arguments and results alike, from plain integers up to 60 fraction bits, where a long
// long holds values only just below 8.
const int kFractions[] = {0, 8, 16, 30, 48, 60};

TEST(MathCore, OneArgumentFunctionsAgainstLongDoubleLibm) {
    std::mt19937_64 rng(1234);
    for (const OneArg &fn : kOneArg) {
        for (int fa : kFractions)
            for (int fr : kFractions) {
                // Fixed raw values first: zero, the smallest steps, plus and minus 1.0, and one
                // near the top of the range. At fa 60 that last one is almost 4.0, at fa 0 almost
                // 2^62.
                std::vector<long long> args = {0, 1, -1, 1LL << fa, -(1LL << fa), 3, (1LL << 62) - 1};
                for (int i = 0; i < 14; ++i) args.push_back(raw_below(rng, fn.limit, fa));
                for (long long a : args) {
                    if (fn.positive && a <= 0) continue;
                    ld x = val(a, fa);
                    // Only functions with a limit under 100 drop arguments beyond it: exp skips
                    // 2^62 - 1 at fa 0, while atan, with limit 1e4, is still tested there.
                    if (!fn.positive && std::fabs(x) > fn.limit && fn.limit < 100) continue; // keep within the domain
                    EXPECT_TRUE(within_bound(fn.name, fn.core(a, fa, fr), fr, fn.ref(x),
                                             std::to_string(a) + "/2^" + std::to_string(fa)));
                }
            }
    }
}

TEST(MathCore, SpecialArguments) {
    // multiples of pi/2 as close as a 60-bit fraction gets, huge arguments, poles
    const ld pi2 = std::acos(-1.0L) / 2;
    for (int k = -8; k <= 8; ++k) {
        // At k = 8 the value is about 12.57, and 58 fraction bits leave room below 32, so the raw
        // number fits.
        long long a = std::llround(std::ldexp(pi2 * k, 58));
        // The reference is evaluated at the rounded argument, not at the exact multiple of pi/2,
        // so the rounding of a doesn't count as an error of the core.
        ld x = val(a, 58);
        EXPECT_TRUE(within_bound("sin", qel_core_sin(a, 58, 60), 60, std::sin(x), std::to_string(k) + " pi/2"));
        EXPECT_TRUE(within_bound("cos", qel_core_cos(a, 58, 60), 60, std::cos(x), std::to_string(k) + " pi/2"));
        // For odd k the tangent is near a pole and far beyond the 2^33 that fr 30 can hold, so
        // within_bound demands saturation there.
        EXPECT_TRUE(within_bound("tan", qel_core_tan(a, 58, 30), 30, std::tan(x), std::to_string(k) + " pi/2"));
    }
    // At fa -8 this argument stands for roughly 2^70, so the reduction by pi has to stay accurate
    // for values far larger than one period.
    long long big = (1LL << 62) + 12345;
    for (int fa : {0, -8})
        EXPECT_TRUE(within_bound("sin", qel_core_sin(big, fa, 60), 60, std::sin(val(big, fa)), "big"));
    // domain and range rules
    EXPECT_EQ(qel_core_log(0, 10, 20), QEL_LL_MIN);
    // Zero and negative arguments both give the lower limit for log, whereas the square root of a
    // negative number gives 0.
    EXPECT_EQ(qel_core_log(-5, 10, 20), QEL_LL_MIN);
    EXPECT_EQ(qel_core_sqrt(-4, 0, 10), 0);
    EXPECT_EQ(qel_core_asin(3 << 20, 20, 30), qel_core_asin(1 << 20, 20, 30)); // clamped to 1
    EXPECT_EQ(qel_core_atan2(0, 0, 0, 0, 30), 0);
    EXPECT_EQ(qel_core_exp(1000, 0, 10), QEL_LL_MAX);
    EXPECT_EQ(qel_core_exp(-1000, 0, 10), 0);
    // tanh(50) differs from 1 by about 2e^-100, far below one step at fr 20, so the rounded result
    // is exactly 1.0, raw 1 << 20.
    EXPECT_EQ(qel_core_tanh(50, 0, 20), 1 << 20);
    EXPECT_EQ(qel_core_tanh(-50, 0, 20), -(1 << 20));
}

TEST(MathCore, TwoArgumentFunctions) {
    std::mt19937_64 rng(99);
    for (int fa : {0, 16, 30, 60})
        for (int fb : {0, 16, 48})
            for (int fr : {0, 16, 30, 60})
                for (int i = 0; i < 10; ++i) {
                    // Each argument has its own fraction, so the scales of y and x are mixed
                    // independently.
                    long long y = raw_below(rng, 1000, fa), x = raw_below(rng, 1000, fb);
                    std::string args = std::to_string(y) + "/2^" + std::to_string(fa) + ", " + std::to_string(x) +
                                       "/2^" + std::to_string(fb);
                    EXPECT_TRUE(within_bound("atan2", qel_core_atan2(y, fa, x, fb, fr), fr,
                                             std::atan2(val(y, fa), val(x, fb)), args));
                    long long px = raw_below(rng, 16, fa), py = raw_below(rng, 8, fb);
                    // A negative base with a fractional exponent has no real power, so the base is
                    // made positive here. The + 1 also turns 0 into 1; a raw -5 becomes 6.
                    if (px <= 0) px = -px + 1;
                    args = std::to_string(px) + "/2^" + std::to_string(fa) + ", " + std::to_string(py) + "/2^" +
                           std::to_string(fb);
                    // The largest powers approach 16^8 = 2^32, which doesn't fit at fr 60;
                    // within_bound then expects a saturated result.
                    EXPECT_TRUE(within_bound("pow", qel_core_pow(px, fa, py, fb, fr), fr,
                                             std::pow(val(px, fa), val(py, fb)), args));
                }
    // integral exponents: any sign of x, square-and-multiply
    for (long long x : {-3LL << 20, -(1LL << 19), 5LL << 20})
        for (int y : {-5, -1, 0, 1, 2, 3, 7, 64, 65})
            EXPECT_TRUE(within_bound("pow", qel_core_pow(x, 20, y, 0, 30), 30, std::pow(val(x, 20), (ld)y),
                                     std::to_string(x) + ", " + std::to_string(y)));
    // Pins the rules at a zero base: a positive exponent gives 0, a negative one saturates upward,
    // and 0^0 is 1.0, raw 1 << 10.
    EXPECT_EQ(qel_core_pow(0, 0, 2, 0, 10), 0);
    EXPECT_EQ(qel_core_pow(0, 0, -2, 0, 10), QEL_LL_MAX);
    EXPECT_EQ(qel_core_pow(0, 0, 0, 0, 10), 1 << 10);
    EXPECT_EQ(qel_core_pow(-2, 0, 1, 1, 10), 0); // (-2)^0.5
}

// Exact reference: round(v * 2^s) for a rational v = num / 2^den_shift, ties away.
__int128 round_ties_away(__int128 num, int shift) { // num * 2^shift, shift may be negative
    if (shift >= 0) return num << shift;
    bool neg = num < 0;
    __int128 m = neg ? -num : num;
    // Adding half a unit to the magnitude before shifting sends ties away from zero for both
    // signs: -3 with shift -1 becomes (3 + 1) >> 1 = 2, so -1.5 gives -2.
    m = (m + ((__int128)1 << (-shift - 1))) >> -shift;
    return neg ? -m : m;
}

TEST(MathCore, ExactFunctionsMatchIntegerReferences) {
    std::mt19937_64 rng(7);
    for (int fa : {-4, 0, 3, 16, 40})
        for (int fr : {-2, 0, 5, 16, 40})
            for (int i = 0; i < 40; ++i) {
                long long a = raw_below(rng, 1000, fa), b = raw_below(rng, 50, fa / 2);
                // b is the divisor of the remainder below and must not be 0.
                if (b == 0) b = 3;
                int fb = fa / 2;
                std::string args = std::to_string(a) + "/2^" + std::to_string(fa) + " fr " + std::to_string(fr);
                // The negation is done in 128 bits, and the rescaling from fa to fr is the only
                // place where the expected value is rounded.
                EXPECT_EQ(qel_core_fabs(a, fa, fr), (long long)round_ties_away(a < 0 ? -(__int128)a : a, fr - fa)) << args;
                // floor and ceil: exact integers, then rescaled
                __int128 fl = fa <= 0 ? ((__int128)a << -fa) : ((__int128)a >> fa);
                // Ceil is computed as -floor(-x), with the right shift rounding down. For a = -20
                // at fa 3, which is -2.5, fl is -3 and ce is -(20 >> 3) = -2.
                __int128 ce = fa <= 0 ? fl : -((-(__int128)a) >> fa);
                EXPECT_EQ(qel_core_floor(a, fa, fr), (long long)round_ties_away(fl, fr)) << args;
                EXPECT_EQ(qel_core_ceil(a, fa, fr), (long long)round_ties_away(ce, fr)) << args;
                // fmod: both at fraction max(fa, fb)
                int f = std::max(fa, fb);
                // With both operands at fraction f, the integer remainder is the exact remainder
                // at f. C++'s % truncates toward zero, so it takes the sign of a, as fmod does.
                __int128 xa = (__int128)a << (f - fa), yb = (__int128)b << (f - fb);
                EXPECT_EQ(qel_core_fmod(a, fa, b, fb, fr), (long long)round_ties_away(xa % yb, fr - f)) << args;
                // ldexp by a small integer exponent
                int e = (int)(rng() % 21) - 10;
                // The exponent, from -10 to 10, is passed with 4 fraction bits, hence e << 4.
                // Multiplying by 2^e only adds e to the rescaling shift.
                EXPECT_EQ(qel_core_ldexp(a, fa, (long long)e << 4, 4, fr), (long long)round_ties_away(a, fr - fa + e)) << args;
                // modf: integer part toward zero, fraction with the sign of x
                long long ip = 0;
                // Shifting the magnitude truncates toward zero. With a = -20 at fa 3, ipart is -2
                // and fpart is -20 + 16 = -4, which is -0.5.
                __int128 ipart = fa <= 0 ? ((__int128)a << -fa) : (a < 0 ? -((-(__int128)a) >> fa) : ((__int128)a >> fa));
                __int128 fpart = fa <= 0 ? 0 : (__int128)a - (ipart << fa);
                EXPECT_EQ(qel_core_modf(a, fa, &ip, 6, fr), (long long)round_ties_away(fpart, fr - fa)) << args;
                // The integer part is returned at its own fraction, 6 in the call above,
                // independent of fr.
                EXPECT_EQ(ip, (long long)round_ties_away(ipart, 6)) << args;
                // frexp: x = m 2^e, m in [0.5, 1)
                long long ex = 0;
                // At fraction 62 a mantissa in [0.5, 1) still fits a long long, and the arguments
                // here have so few bits that none is rounded off. The last check can therefore ask
                // for exact equality.
                long long m = qel_core_frexp(a, fa, &ex, 0, 62);
                // Zero has no mantissa in [0.5, 1), so the normalisation checks don't apply to it.
                if (a != 0) {
                    EXPECT_GE(std::fabs(val(m, 62)), 0.5L) << args;
                    EXPECT_LT(std::fabs(val(m, 62)), 1.0L) << args;
                    EXPECT_EQ(std::ldexp(val(m, 62), (int)ex), val(a, fa)) << args;
                }
            }
}

// The long double root is only an estimate; the two loops move it down or up until r * r <= n < (r
// + 1) * (r + 1). The argument must be small enough that (r + 1) squared still fits 128 bits.
unsigned __int128 isqrt128(unsigned __int128 n) {
    unsigned __int128 r = (unsigned __int128)std::sqrt((long double)n);
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

TEST(MathCore, SqrtIsCorrectlyRoundedExhaustivelyOn16Bits) {
    for (int fa : {0, 5, 16})
        for (int fr : {0, 8, 20})
            for (long long a = 0; a < 65536; ++a) {
                // sqrt(a * 2^-fa) * 2^fr equals sqrt(a * 2^s), so the test reduces to a rounded
                // integer root. For a = 2, fa 0, fr 8 that is sqrt(131072), about 362.04, hence
                // 362.
                int s = 2 * fr - fa;
                unsigned __int128 expect;
                if (s >= 0) {
                    unsigned __int128 n = (unsigned __int128)a << s, r = isqrt128(n);
                    // The midpoint squared is r * r + r + 1/4, so an integer n rounds up exactly
                    // when n - r * r exceeds r, and no tie can occur. For n = 3, r is 1 and 2 > 1
                    // gives 2.
                    expect = (n - r * r > r) ? r + 1 : r;
                } else {
                    unsigned __int128 r = isqrt128((unsigned __int128)a >> -s);
                    // Compares a * 2^s with (r + 1/2)^2, both multiplied by 4 * 2^-s to keep the
                    // bits the shift above dropped. Ties exist here and round up: a = 8, fa 5, fr
                    // 0 is sqrt(0.25) = 0.5, and 32 >= 1 << 5 gives 1.
                    expect = ((unsigned __int128)(4 * a) >= ((2 * r + 1) * (2 * r + 1)) << -s) ? r + 1 : r;
                }
                ASSERT_EQ(qel_core_sqrt(a, fa, fr), (long long)expect) << a << " fa " << fa << " fr " << fr;
            }
    // 64-bit arguments against the 128-bit reference
    std::mt19937_64 rng(5);
    for (int i = 0; i < 2000; ++i) {
        // Dropping one bit keeps the argument nonnegative. With both fractions 30 the shift s is
        // again 30.
        long long a = (long long)(rng() >> 1);
        unsigned __int128 n = (unsigned __int128)a << 30, r = isqrt128(n);
        EXPECT_EQ(qel_core_sqrt(a, 30, 30), (long long)((n - r * r > r) ? r + 1 : r)) << a;
    }
}

// Settings of one table: which function, the number of intervals, the entry width in bits, and the
// span in degrees for sine and cosine. The other functions pass 0 as period.
struct TableCase {
    int func;
    int size, bits, period;
};

// A table of size intervals needs size + 1 entries, since interpolating in the last interval also
// reads its right end.
std::vector<long long> make_table(const TableCase &t) {
    std::vector<long long> tbl(t.size + 1);
    for (int j = 0; j <= t.size; ++j) tbl[j] = qel_core_tbl_entry(t.func, j, t.size, t.bits, t.period);
    return tbl;
}

TEST(MathCore, TableEntriesAreRoundedFunctionValues) {
    const ld pi = std::acos(-1.0L);
    for (int bits : {8, 16, 32})
        for (int j : {0, 1, 100, 511, 512}) {
            // Entries carry bits - 3 fraction bits. At 8 bits the scale is 32, so a sine of 1 is
            // stored as 32.
            ld s = std::ldexp(1.0L, bits - 3);
            // These formulas fix what a table spans: j = 512 stands for pi/2 for the 90-degree
            // sine, 2 pi for the 360-degree cosine, pi/4 for tan, 0.5 for asin and 1 for atan.
            EXPECT_EQ(qel_core_tbl_entry(QEL_TBL_SIN, j, 512, bits, 90), std::llround(std::sin(j * pi / 2 / 512) * s));
            EXPECT_EQ(qel_core_tbl_entry(QEL_TBL_COS, j, 512, bits, 360), std::llround(std::cos(j * 2 * pi / 512) * s));
            EXPECT_EQ(qel_core_tbl_entry(QEL_TBL_TAN, j, 512, bits, 0), std::llround(std::tan(j * pi / 4 / 512) * s));
            EXPECT_EQ(qel_core_tbl_entry(QEL_TBL_ASIN, j, 512, bits, 0), std::llround(std::asin(j / 1024.0L) * s));
            EXPECT_EQ(qel_core_tbl_entry(QEL_TBL_ATAN, j, 512, bits, 0), std::llround(std::atan(j / 512.0L) * s));
        }
}

// The table variants stay within 2^-fr + 2^-(BITS-3) + h^2 max|f''| / 8 (plus the
// error the reciprocal or half-angle step multiplies, bounded generously here).
TEST(MathCore, TableVariantsStayWithinTheirBounds) {
    const ld pi = std::acos(-1.0L);
    std::mt19937_64 rng(11);
    const TableCase cases[] = {{QEL_TBL_SIN, 1024, 32, 90}, {QEL_TBL_SIN, 64, 16, 180}, {QEL_TBL_SIN, 256, 24, 360},
                               {QEL_TBL_COS, 1024, 32, 90}, {QEL_TBL_COS, 128, 16, 180}, {QEL_TBL_COS, 4096, 32, 360},
                               {QEL_TBL_TAN, 1024, 32, 0},  {QEL_TBL_TAN, 64, 8, 0},     {QEL_TBL_ASIN, 1024, 32, 0},
                               {QEL_TBL_ASIN, 256, 16, 0},  {QEL_TBL_ATAN, 1024, 32, 0}, {QEL_TBL_ATAN, 64, 8, 0}};
    for (const TableCase &c : cases) {
        std::vector<long long> tbl = make_table(c);
        // The argument range the table covers, which must match the ranges pinned in the entry
        // test; divided by the size it gives the step h.
        ld span = c.func == QEL_TBL_SIN || c.func == QEL_TBL_COS ? c.period * pi / 180
                  : c.func == QEL_TBL_TAN                        ? pi / 4
                  : c.func == QEL_TBL_ASIN                       ? 0.5L
                                                                 : 1.0L;
        // m2 bounds the second derivative over the span. For tan it is 2 tan(x) / cos(x)^2, which
        // reaches 4 at pi/4; for the others it stays at or below 1.
        ld h = span / c.size, m2 = c.func == QEL_TBL_TAN ? 4 : 1;
        // Entry rounding, linear interpolation error and a small allowance. For the 64-interval,
        // 16-bit sine over 180 degrees, h is about 0.049, so the terms are roughly 1.2e-4 and
        // 3.0e-4.
        ld table_err = std::ldexp(1.0L, -(c.bits - 3)) + h * h * m2 / 8 + std::ldexp(1.0L, -30);
        for (int fr : {16, 40})
            for (int i = 0; i < 300; ++i) {
                int fa = 30;
                // tan stops at 1.4, short of its pole near 1.571, where no fixed bound would hold.
                long long a = raw_below(rng, c.func == QEL_TBL_TAN ? 1.4L : 8.0L, fa);
                ld x = val(a, fa), got, want, tol = std::ldexp(1.0L, -fr) + table_err;
                switch (c.func) {
                case QEL_TBL_SIN:
                    got = val(qel_core_sin_t(a, fa, fr, tbl.data(), c.size, c.bits, c.period), fr), want = std::sin(x);
                    break;
                case QEL_TBL_COS:
                    got = val(qel_core_cos_t(a, fa, fr, tbl.data(), c.size, c.bits, c.period), fr), want = std::cos(x);
                    break;
                case QEL_TBL_TAN:
                    got = val(qel_core_tan_t(a, fa, fr, tbl.data(), c.size, c.bits), fr), want = std::tan(x);
                    // An error in a reciprocal grows with the square of the result. At x = 1.4 the
                    // tangent is about 5.8, so this adds some 134 times table_err.
                    tol += table_err * want * want * 4; // the reciprocal beyond pi/4
                    break;
                case QEL_TBL_ASIN:
                    // Dividing by 8 maps the random range onto [-1, 1]; the raw argument is then
                    // rebuilt from the new x.
                    x = std::fmax(-1.0L, std::fmin(1.0L, x / 8));
                    a = std::llround(std::ldexp(x, fa));
                    got = val(qel_core_asin_t(a, fa, fr, tbl.data(), c.size, c.bits), fr), want = std::asin(x);
                    tol += 2 * table_err + (c.bits == 32 ? 1e-6L : 0) * 0;
                    // Beyond 0.5 the argument lies outside the table's span, and the half-angle
                    // step doubles the error of what is looked up.
                    if (std::fabs(x) > 0.5L) tol += 2 * table_err;
                    // acos reads the same table as asin, so it is held to the same tolerance.
                    EXPECT_NEAR((double)val(qel_core_acos_t(a, fa, fr, tbl.data(), c.size, c.bits), fr),
                                (double)std::acos(x), (double)tol)
                        << "acos " << (double)x;
                    break;
                default:
                    got = val(qel_core_atan_t(a, fa, fr, tbl.data(), c.size, c.bits), fr), want = std::atan(x);
                    // The second argument, 3 << 20 at fraction 20, is 3.0. A positive x keeps the
                    // angle between -pi/2 and pi/2 while the quotient varies with y.
                    EXPECT_NEAR((double)val(qel_core_atan2_t(a, fa, 3 << 20, 20, fr, tbl.data(), c.size, c.bits), fr),
                                (double)std::atan2(x, 3.0L), (double)tol)
                        << "atan2 " << (double)x;
                    break;
                }
                EXPECT_LE(std::fabs(got - want), tol) << "func " << c.func << " size " << c.size << " bits " << c.bits
                                                      << " period " << c.period << " x " << (double)x << " fr " << fr;
            }
    }
}

// The software float's inner routines against plain references: the general
// multiword shifts, adds and bit loops they were made faster than.  The cases
// mix random mantissas with the ones whose lowest limbs decide the result
// (cancellation, all ones, single bits) and every exponent distance around the
// limb boundaries.
int ref_bits(const qel_w *a, int n) {
    // Gives the bit length of an n-limb number, least significant limb first, or 0 for zero: {0,
    // 1} has length 65.
    for (int i = n * 64 - 1; i >= 0; --i)
        if ((a[i / 64] >> (i % 64)) & 1) return i + 1;
    return 0;
}

// Builds the float for w * 2^e0 by moving the leading one to bit 127 of the two-limb mantissa.
// Bits below the lowest of those 128 are shifted out.
qel_xf ref_from_w(int neg, const qel_w *w, int n, int e0) {
    // The zero fill matters for n = 1: the left shift works on at least two limbs, so t[1] must
    // start as 0.
    qel_w t[QEL_W_MAX] = {0};
    int bits = ref_bits(w, n);
    if (bits == 0) return qel_xf_zero();
    qel_w_copy(t, w, n);
    if (bits > 128)
        qel_w_shr(t, t, n, bits - 128);
    else
        qel_w_shl(t, t, n > 2 ? n : 2, 128 - bits);
    // exp is the weight of the leading bit. For w = 5 with e0 = 0, bits is 3 and exp is 2, since 5
    // = 1.25 * 2^2.
    return qel_xf_const(neg, e0 + bits - 1, t[1], t[0]);
}

qel_xf ref_add(qel_xf a, qel_xf b) {
    if (qel_xf_is0(a)) return b;
    if (qel_xf_is0(b)) return a;
    // With the larger magnitude in a, the exponent distance is never negative, the subtraction
    // can't borrow past the top, and the result takes a's sign.
    if (qel_xf_cmp_abs(a, b) < 0) std::swap(a, b);
    int d = a.exp - b.exp;
    // The lowest limb receives bits of b shifted below a's mantissa, and the highest takes the
    // carry of an addition.
    qel_w x[4] = {0, a.m[0], a.m[1], 0}, y[4] = {0, b.m[0], b.m[1], 0};
    if (d >= 192)
        qel_w_set(y, 4, 0);
    else
        qel_w_shr(y, y, 4, d);
    if (a.neg == b.neg)
        qel_w_add(x, x, y, 4);
    else
        qel_w_sub(x, x, y, 4);
    // Bit 0 of the mantissa weighs 2^(exp - 127), and the extra limb below it lowers the weight by
    // another 64.
    return ref_from_w(a.neg, x, 4, a.exp - 127 - 64);
}

qel_xf ref_mul(qel_xf a, qel_xf b) {
    qel_w p[4];
    if (qel_xf_is0(a) || qel_xf_is0(b)) return qel_xf_zero();
    qel_w_mul(p, a.m, 2, b.m, 2);
    // The full 256-bit product is kept and cut only in ref_from_w; the weights of the two lowest
    // bits add up.
    return ref_from_w(a.neg ^ b.neg, p, 4, a.exp - 127 + b.exp - 127);
}

qel_xf ref_div(qel_xf a, qel_xf b) {
    // Placing a's mantissa 128 bits higher gives the quotient enough bits; the exponent below
    // takes that 128 off again, while the two 127s cancel.
    qel_w n[4] = {0, 0, a.m[0], a.m[1]}, q[4];
    if (qel_xf_is0(a)) return qel_xf_zero();
    qel_w_divmod(q, 0, n, 4, b.m, 2);
    return ref_from_w(a.neg ^ b.neg, q, 4, a.exp - b.exp - 128);
}

qel_xf ref_div_small(qel_xf a, qel_w d) {
    if (qel_xf_is0(a)) return a;
    // Long division in two steps: the 128-bit mantissa first, then its remainder extended by 64
    // zero bits, giving a three-limb quotient.
    unsigned __int128 m = ((unsigned __int128)a.m[1] << 64) | a.m[0], hi = m / d, rem = m % d;
    unsigned __int128 lo = (rem << 64) / d; // rem < d < 2^32: no overflow
    qel_w q[3] = {(qel_w)lo, (qel_w)hi, (qel_w)(hi >> 64)};
    return ref_from_w(a.neg, q, 3, a.exp - 127 - 64);
}

long long ref_round_shift(int neg, qel_w mag, int shift) {
    qel_w w[QEL_W_MAX] = {mag, 0};
    if (mag == 0) return 0;
    if (shift >= 0) {
        // A nonzero magnitude shifted by 64 or more is at least 2^64, so the answer is the limit
        // of its sign. Smaller shifts fit in two limbs.
        if (shift >= 64) return neg ? QEL_LL_MIN : QEL_LL_MAX;
        qel_w_shl(w, w, 2, shift);
        return qel_w_round_signed(neg, w, 2, 0);
    }
    // With -shift taken as the number of fraction bits, the rounding is left to
    // qel_w_round_signed.
    return qel_w_round_signed(neg, w, 1, -shift);
}

qel_xf ref_floor_split(qel_xf a, long long *k) {
    qel_w t[2];
    long long ip = 0;
    // An exponent below 0 means |a| < 1, so the integer part is 0. Otherwise the shift leaves
    // exactly the integer bits, which requires an exponent small enough for a long long.
    if (!qel_xf_is0(a) && a.exp >= 0) {
        qel_w_shr(t, a.m, 2, 127 - a.exp);
        ip = (long long)t[0];
    }
    *k = a.neg ? -ip : ip;
    qel_xf f = ref_add(a, qel_xf_neg(qel_xf_int(*k)));
    // Turns truncation into floor: -2.25 first gives k = -2 and f = -0.25, then k = -3 and f =
    // 0.75.
    if (f.neg && !qel_xf_is0(f)) {
        *k -= 1;
        f = ref_add(f, qel_xf_int(1));
    }
    return f;
}

// The smallest k with 2^k >= size: 1 gives 0, 5 gives 3, 64 gives 6.
int ref_tbl_log2(int size) {
    int k = 0;
    while ((1 << k) < size) k++;
    return k;
}

qel_w ref_isqrt64(qel_w v, qel_w *rem) {
    qel_w root = (qel_w)isqrt128(v);
    *rem = v - root * root;
    return root;
}

qel_w pattern_limb(std::mt19937_64 &rng) {
    switch (rng() % 6) {
    case 0: return 0;
    case 1: return ~0ULL;
    case 2: return 1ULL << (rng() % 64);
    case 3: return rng() & rng(); // long runs of zeros
    case 4: return rng() | rng(); // long runs of ones
    default: return rng();
    }
}

// The top mantissa bit is forced on, so the value is normalised and never zero, which also keeps
// the divisions valid. Half of the exponents come from the list around limb boundaries, the rest
// from -200 to 199.
qel_xf random_xf(std::mt19937_64 &rng) {
    qel_w hi = pattern_limb(rng) | 0x8000000000000000ULL, lo = pattern_limb(rng);
    static const int near[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 191, 192, 193};
    int e = (rng() & 1) ? near[rng() % 12] : (int)(rng() % 400) - 200;
    return qel_xf_const((int)(rng() & 1), e, hi, lo);
}

// Two zeros count as equal whatever their sign and exponent; otherwise every bit must agree, with
// no tolerance.
bool same(qel_xf a, qel_xf b) {
    if (qel_xf_is0(a) && qel_xf_is0(b)) return true;
    return a.neg == b.neg && a.exp == b.exp && a.m[0] == b.m[0] && a.m[1] == b.m[1];
}

std::string show(qel_xf a) {
    char text[80];
    std::snprintf(text, sizeof text, "%c%016llx:%016llx e%d", a.neg ? '-' : '+', a.m[1], a.m[0], a.exp);
    return text;
}

TEST(MathCore, SoftwareFloatRoutinesMatchPlainReferences) {
    std::mt19937_64 rng(64);
    for (int i = 0; i < 200000; ++i) {
        qel_xf a = random_xf(rng), b = random_xf(rng);
        if (i % 3 == 0) { // near cancellation: b close to -a or to -a/2
            b = a;
            b.neg = !a.neg;
            b.exp = a.exp - (int)(rng() % 3);
            b.m[0] ^= pattern_limb(rng) >> (rng() % 64);
            // The flipped bit is one of 0 to 62, so the leading mantissa bit survives and b stays
            // normalised.
            if (rng() & 1) b.m[1] ^= 1ULL << (rng() % 63);
        }
        ASSERT_TRUE(same(qel_xf_add(a, b), ref_add(a, b))) << show(a) << " + " << show(b);
        ASSERT_TRUE(same(qel_xf_mul(a, b), ref_mul(a, b))) << show(a) << " * " << show(b);
        ASSERT_TRUE(same(qel_xf_div(a, b), ref_div(a, b))) << show(a) << " / " << show(b);
        qel_xf t = a;
        t.exp = (int)(rng() % 80) - 66; // the arguments e^x splits: below 2^14
        long long k = 0, rk = 0;
        qel_xf f = qel_xf_floor_split(t, &k), rf = ref_floor_split(t, &rk);
        ASSERT_TRUE(same(f, rf) && k == rk) << "floor_split " << show(t);
        // Alternates small divisors up to 200 with ones spread up to 2^32, within what
        // ref_div_small's second step can take.
        qel_w d = (i & 1) ? 1 + rng() % 200 : 1 + (rng() >> 32);
        ASSERT_TRUE(same(qel_xf_div_small(a, d), ref_div_small(a, d))) << show(a) << " / " << d;
        qel_w w[4] = {pattern_limb(rng), pattern_limb(rng), pattern_limb(rng), pattern_limb(rng)};
        // Only the lowest n limbs count, so a result influenced by the limbs above them shows up
        // as a mismatch.
        int n = 1 + (int)(rng() % 4);
        ASSERT_EQ(qel_w_bits(w, n), ref_bits(w, n));
        ASSERT_TRUE(same(qel_xf_from_w(0, w, n, 5), ref_from_w(0, w, n, 5))) << n;
        qel_w rem = 0, ref_rem = 0;
        ASSERT_EQ(qel_isqrt64(w[1], &rem), ref_isqrt64(w[1], &ref_rem)) << w[1];
        ASSERT_EQ(rem, ref_rem) << w[1];
        // Sizes from 1 to 2^19, not only powers of two, so the rounding up to the next power is
        // exercised as well.
        int size = 1 + (int)(rng() % (1u << (rng() % 20)));
        ASSERT_EQ(qel_tbl_log2(size), ref_tbl_log2(size)) << size;
        // From -80 to 79, which reaches past a whole limb in both directions: saturation on the
        // left, everything shifted out on the right.
        int shift = (int)(rng() % 160) - 80;
        ASSERT_EQ(qel_round_shift(i & 1, w[0], shift), ref_round_shift(i & 1, w[0], shift)) << w[0] << " " << shift;
    }
}

// e^x rounded at fr may stop its series once the rounding is settled: the
// result must be the one the whole series gives, also next to the rounding
// boundaries (many fractions, dense small arguments, random wide ones).
TEST(MathCore, ExpStopsEarlyOnlyWhereTheResultIsTheSame) {
    std::mt19937_64 rng(3);
    int i = 0;
    for (int fa : {0, 4, 9, 16, 30, 62})
        for (int fr : {-3, 0, 1, 6, 13, 24, 31, 47, 62, 64, 100})
            for (int n = 0; n < 900; ++n, ++i) {
                // The first 600 rounds take the consecutive raw values -300 to 299, the rest
                // random ones below 45. At fa 62 the former all lie extremely close to 0, where
                // e^x is nearly 1.
                long long a = n < 600 ? n - 300 : raw_below(rng, 45, fa);
                // The reference converts the unrounded exponential to fr only at the end, so it
                // never depends on the early stop.
                long long full = qel_xf_to_fix(qel_xf_exp(qel_xf_from_fix(a, fa)), fr);
                ASSERT_EQ(qel_core_exp(a, fa, fr), full) << a << "/2^" << fa << " fr " << fr;
            }
}

} // namespace
