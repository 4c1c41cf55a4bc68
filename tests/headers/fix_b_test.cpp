// fix_b.h and fix_b64.h against the exact reference: exhaustive over small
// formats, random over full widths (also on -m32 and on the forced multiword
// path without 128-bit integers), the documented corner rules, and the
// conversions from and to double.
#include "oracle.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ref::Z;
using oracle::Batch;
using oracle::fmt;

struct Fmt {
    int s, w, f;
};

std::string hexd(double d) { return fmt("%a", d); }

// The rules of the header, written out once more over exact integers.
struct FixRef {
    int bits; // 32 for fix_b.h, 64 for fix_b64.h

    Z read(long long x, int s) const { return s ? ref::from_ll(x) : ref::wrap_unsigned(ref::from_ll(x), bits); }
    static int mode(int rnd) { return rnd == 1 ? 2 : (rnd == 2 ? 1 : (rnd == 3 ? 4 : 0)); }
    static int cf(int f) { return f < -128 ? -128 : (f > 128 ? 128 : f); }
    int width(int w) const { return w < 1 ? 1 : (w > bits ? bits : w); }

    long long store(const Z &n, int s, int w, int ovf) const {
        int wp = width(w);
        Z r;
        if (ovf == 1)
            r = ref::clamp(n, s ? Z(-ref::pow2(wp - 1)) : Z(0), s ? Z(ref::pow2(wp - 1) - 1) : Z(ref::pow2(wp) - 1));
        else
            r = s ? ref::wrap_signed(n, wp) : ref::wrap_unsigned(n, wp);
        return ref::to_ll(ref::wrap_signed(r, bits));
    }

    long long set(bool minus, long long x, Fmt S, Fmt D, int ovf, int rnd) const {
        Z v = read(x, S.s);
        if (minus) v = -v;
        return store(ref::round_scaled(v, cf(D.f) - cf(S.f), mode(rnd)), D.s, D.w, ovf);
    }

    long long arith(char op, long long a, Fmt A, long long b, Fmt B, Fmt R, int ovf, int rnd) const {
        Z va = read(a, A.s), vb = read(b, B.s);
        int fa = cf(A.f), fb = cf(B.f), fr = cf(R.f), m = mode(rnd);
        if (op == '+' || op == '-') {
            int e = std::max(fa, fb);
            Z sum = va * ref::pow2(e - fa) + (op == '+' ? 1 : -1) * vb * ref::pow2(e - fb);
            return store(ref::round_scaled(sum, fr - e, m), R.s, R.w, ovf);
        }
        if (op == '*') return store(ref::round_scaled(va * vb, fr - fa - fb, m), R.s, R.w, ovf);
        if (vb == 0) { // the extreme of the result range with the dividend's sign
            if (va == 0) return 0;
            int wp = width(R.w);
            Z n = va > 0 ? Z(R.s ? Z(ref::pow2(wp - 1) - 1) : Z(ref::pow2(wp) - 1)) : Z(R.s ? Z(-ref::pow2(wp - 1)) : Z(0));
            return ref::to_ll(ref::wrap_signed(n, bits));
        }
        int k = fr - fa + fb;
        Z num = va * ref::pow2(std::max(k, 0)), den = vb * ref::pow2(std::max(-k, 0));
        if (den < 0) {
            num = -num;
            den = -den;
        }
        return store(ref::round_q(num, den, m), R.s, R.w, ovf);
    }

    int cmp(long long a, Fmt A, long long b, Fmt B) const {
        int fa = cf(A.f), fb = cf(B.f), e = std::max(fa, fb);
        return ::cmp(Z(read(a, A.s) * ref::pow2(e - fa)), Z(read(b, B.s) * ref::pow2(e - fb)));
    }

    // x * 2^f rounded, clamped into [-2^(w-1), 2^w - 1] or wrapped to w bits.
    long long ftoi(double x, int f, int rnd, int w, int ovf) const {
        int wp = width(w);
        Z lo = -ref::pow2(wp - 1), hi = ref::pow2(wp) - 1, n;
        if (std::isnan(x)) return 0;
        if (std::isinf(x))
            n = x > 0 ? hi : lo;
        else {
            Z num, den;
            ref::exact(x, num, den);
            f = cf(f);
            n = f >= 0 ? ref::round_q(num * ref::pow2(f), den, mode(rnd))
                       : ref::round_q(num, den * ref::pow2(-f), mode(rnd));
            n = ovf == 1 ? ref::clamp(n, lo, hi) : ref::wrap_signed(n, wp);
        }
        return ref::to_ll(ref::wrap_signed(n, bits));
    }

    std::string itof(long long x, int f) const { return hexd(ref::nearest_double(ref::from_ll(x), cf(f))); }
};

std::string req_set(bool minus, long long x, Fmt S, Fmt D, int ovf, int rnd) {
    return fmt("%c %lld %d %d %d %d %d %d %d %d", minus ? 'M' : 'S', x, S.s, S.w, S.f, D.s, D.w, D.f, ovf, rnd);
}

std::string req_arith(char op, long long a, Fmt A, long long b, Fmt B, Fmt R, int ovf, int rnd) {
    return fmt("%c %lld %d %d %d %lld %d %d %d %d %d %d %d %d", op, a, A.s, A.w, A.f, b, B.s, B.w, B.f, R.s, R.w, R.f,
               ovf, rnd);
}

std::string req_cmp(char op, long long a, Fmt A, long long b, Fmt B) {
    return fmt("%c %lld %d %d %d %lld %d %d %d", op, a, A.s, A.w, A.f, b, B.s, B.w, B.f);
}

std::string req_cond(int c, long long a, Fmt A, long long b, Fmt B, Fmt R, int ovf, int rnd) {
    return fmt("? %d %lld %d %d %d %lld %d %d %d %d %d %d %d %d", c, a, A.s, A.w, A.f, b, B.s, B.w, B.f, R.s, R.w,
               R.f, ovf, rnd);
}

bool cmp_holds(char op, int c) {
    switch (op) {
    case '<': return c < 0;
    case '[': return c <= 0;
    case '>': return c > 0;
    case ']': return c >= 0;
    case '=': return c == 0;
    default: return c != 0;
    }
}

// Every small format: width 1..5, fraction -2..6, both signs.
std::vector<Fmt> small_formats() {
    std::vector<Fmt> v;
    for (int s = 0; s <= 1; ++s)
        for (int w = 1; w <= 5; ++w)
            for (int f = -2; f <= 6; ++f) v.push_back({s, w, f});
    return v;
}

std::vector<long long> values_of(Fmt F) {
    std::vector<long long> v;
    long long lo = F.s ? -(1LL << (F.w - 1)) : 0, hi = F.s ? (1LL << (F.w - 1)) - 1 : (1LL << F.w) - 1;
    for (long long x = lo; x <= hi; ++x) v.push_back(x);
    return v;
}

const int kOvf[] = {0, 1};
const int kRnd[] = {0, 1, 2, 3};

TEST(FixB, SetAndMinusExhaustiveOverSmallFormats) {
    FixRef r{32};
    Batch b;
    std::vector<Fmt> fs = small_formats();
    for (Fmt S : fs)
        for (long long x : values_of(S))
            for (Fmt D : fs)
                for (int ovf : kOvf)
                    for (int rnd : kRnd)
                        for (int minus = 0; minus <= 1; ++minus)
                            b.add(req_set(minus, x, S, D, ovf, rnd), r.set(minus, x, S, D, ovf, rnd));
    b.run("fix_set/fix_minus", ORACLE_FIX32_NATIVE);
}

// Random (A, B, R) triples from the small formats, every value pair, every mode.
void binary_exhaustive(const char *program, int triples) {
    FixRef r{32};
    Batch b;
    std::vector<Fmt> fs = small_formats();
    std::mt19937 gen(12345);
    std::uniform_int_distribution<size_t> pick(0, fs.size() - 1);
    const char ops[] = {'+', '-', '*', '/'};
    for (int t = 0; t < triples; ++t) {
        Fmt A = fs[pick(gen)], B = fs[pick(gen)], R = fs[pick(gen)];
        char op = ops[t % 4];
        for (long long x : values_of(A))
            for (long long y : values_of(B)) {
                for (int ovf : kOvf)
                    for (int rnd : kRnd) b.add(req_arith(op, x, A, y, B, R, ovf, rnd), r.arith(op, x, A, y, B, R, ovf, rnd));
                for (char c : std::string("<[>]=!")) b.add(req_cmp(c, x, A, y, B), cmp_holds(c, r.cmp(x, A, y, B)));
                int cond = static_cast<int>((x + y) % 3);
                int ovf = t % 2, rnd = (t / 2) % 4;
                b.add(req_cond(cond, x, A, y, B, R, ovf, rnd),
                      cond != 0 ? r.set(false, x, A, R, ovf, rnd) : r.set(false, y, B, R, ovf, rnd));
            }
    }
    b.run("binary calls", program);
}

TEST(FixB, BinaryCallsExhaustiveValuesOverSmallFormats) { binary_exhaustive(ORACLE_FIX32_NATIVE, 240); }

TEST(FixB, BinaryCallsOnTheForcedMultiwordPath) { binary_exhaustive(ORACLE_FIX32_WIDE, 120); }

// A value for a format of w bits: edges and powers of two more often than not,
// sometimes any pattern of the value type at all.
long long edge_value(std::mt19937_64 &g, int s, int w, int bits) {
    unsigned long long u = g();
    long long lo = s ? -(long long)((w >= 64 ? 0x8000000000000000ULL : 1ULL << (w - 1))) : 0;
    unsigned long long span = w >= 64 ? ~0ULL : (1ULL << w) - 1;
    long long v;
    switch (u % 10) {
    case 0: v = 0; break;
    case 1: v = (u >> 8) % 2 ? 1 : -1; break;
    case 2: v = lo; break;
    case 3: v = (long long)((unsigned long long)lo + span); break;
    case 4: {
        int k = static_cast<int>((u >> 8) % static_cast<unsigned>(w));
        unsigned long long p = (1ULL << k) + (u >> 16) % 3 - 1;
        if ((u >> 20) % 2 && s) p = 0 - p;
        v = (long long)p;
        break;
    }
    case 5: v = (long long)g(); break; // any pattern of the value type
    default: v = (long long)((unsigned long long)lo + (g() & span)); break;
    }
    return ref::to_ll(ref::wrap_signed(ref::from_ll(v), bits));
}

int edge_fraction(std::mt19937_64 &g, int w) {
    unsigned long long u = g();
    switch (u % 6) {
    case 0: return 0;
    case 1: return w;
    case 2: return w + static_cast<int>((u >> 8) % 70);
    case 3: return -static_cast<int>((u >> 8) % 70);
    default: return static_cast<int>((u >> 8) % 257) - 128;
    }
}

Fmt random_format(std::mt19937_64 &g, int bits) {
    int s = static_cast<int>(g() % 2);
    int w = g() % 4 == 0 ? bits : 1 + static_cast<int>(g() % static_cast<unsigned>(bits));
    if (g() % 16 == 0) w = bits + 1 + static_cast<int>(g() % 40); // wider than the value type
    return {s, w, edge_fraction(g, w)};
}

void random_full_width(int bits, const char *program, int per_call) {
    FixRef r{bits};
    Batch b;
    std::mt19937_64 g(bits * 7919 + per_call);
    auto val = [&](Fmt F) { return edge_value(g, F.s, std::min(F.w, bits), bits); };
    for (int i = 0; i < per_call; ++i) {
        Fmt A = random_format(g, bits), B = random_format(g, bits), R = random_format(g, bits);
        int ovf = static_cast<int>(g() % 2), rnd = static_cast<int>(g() % 4);
        long long x = val(A), y = val(B);
        b.add(req_set(i % 2, x, A, R, ovf, rnd), r.set(i % 2, x, A, R, ovf, rnd));
        for (char op : std::string("+-*/")) {
            // Fractions near each other make the fast paths run, far ones the multiword path.
            Fmt A2 = A, B2 = B;
            if (g() % 2) {
                B2.f = A.f + static_cast<int>(g() % 9) - 4;
                R.f = A.f + static_cast<int>(g() % 9) - 4;
            }
            b.add(req_arith(op, x, A2, y, B2, R, ovf, rnd), r.arith(op, x, A2, y, B2, R, ovf, rnd));
        }
        char c = "<[>]=!"[i % 6];
        if (i % 3 == 0) B.f = A.f;
        b.add(req_cmp(c, x, A, y, B), cmp_holds(c, r.cmp(x, A, y, B)));
    }
    b.run(fmt("random full width, %d bits", bits), program);
}

TEST(FixB, RandomFullWidth32) { random_full_width(32, ORACLE_FIX32_NATIVE, 6000); }
TEST(FixB, RandomFullWidth64) { random_full_width(64, ORACLE_FIX64_NATIVE, 6000); }
TEST(FixB, RandomFullWidth32MultiwordPath) { random_full_width(32, ORACLE_FIX32_WIDE, 3000); }
TEST(FixB, RandomFullWidth64MultiwordPath) { random_full_width(64, ORACLE_FIX64_WIDE, 6000); }
TEST(FixB, RandomFullWidth32On32BitTarget) { random_full_width(32, ORACLE_FIX32_M32, 300); }
TEST(FixB, RandomFullWidth64On32BitTarget) { random_full_width(64, ORACLE_FIX64_M32, 300); }

// The corner rules, with the expected numbers written down by hand.
TEST(FixB, CornerRules) {
    const Fmt S8f2{1, 8, 2}, S8f0{1, 8, 0}, U8f0{0, 8, 0}, S32{1, 32, 0}, U32{0, 32, 0}, S8f4{1, 8, 4};
    struct Case {
        std::string req;
        long long want;
    } cases[] = {
        // Ties of x.5 at the four rounding codes (0 toward zero, 1 even, 2 away, 3 floor) and code 7 (as 0).
        {req_set(false, 10, S8f2, S8f0, 1, 0), 2},   // 2.5
        {req_set(false, 10, S8f2, S8f0, 1, 1), 2},
        {req_set(false, 10, S8f2, S8f0, 1, 2), 3},
        {req_set(false, 10, S8f2, S8f0, 1, 3), 2},
        {req_set(false, -10, S8f2, S8f0, 1, 0), -2}, // -2.5
        {req_set(false, -10, S8f2, S8f0, 1, 1), -2},
        {req_set(false, -10, S8f2, S8f0, 1, 2), -3},
        {req_set(false, -10, S8f2, S8f0, 1, 3), -3},
        {req_set(false, -10, S8f2, S8f0, 1, 7), -2},
        {req_set(false, -6, S8f2, S8f0, 1, 1), -2},  // -1.5: even is -2
        {req_set(false, -6, S8f2, S8f0, 1, 0), -1},
        {req_set(false, -7, S8f2, S8f0, 1, 3), -2},  // -1.75 floor
        // Negating the minimum: saturated to the maximum, wrapped to itself.
        {req_set(true, -2147483648LL, S32, S32, 1, 0), 2147483647},
        {req_set(true, -2147483648LL, S32, S32, 0, 0), -2147483648LL},
        {req_set(true, -128, S8f0, S8f0, 1, 0), 127},
        {req_set(true, -128, S8f0, S8f0, 0, 0), -128},
        // Unsigned 32-bit values live in the int's bit pattern and are read back unsigned.
        {req_set(false, -1, U32, U32, 1, 0), -1},
        {req_set(false, -1, U32, S32, 1, 0), 2147483647}, // 2^32 - 1 saturates into S 32
        {req_set(false, -1, U32, {0, 32, 1}, 1, 0), -1},  // 2^33 - 2 saturates to 2^32 - 1
        {req_set(false, -1, S32, U32, 1, 0), 0},          // -1 into unsigned saturates to 0
        {req_set(false, -1, S32, U8f0, 0, 0), 255},       // and wraps to 255
        {req_arith('+', -1, U32, 1, S32, U32, 0, 0), 0},  // 2^32 wraps to 0
        {req_arith('+', -1, U32, 1, S32, {1, 34, 0}, 1, 0), 2147483647}, // result wider than int: int's range
        // Wrap keeps the low bits of the exact result and sign-extends them.
        {req_set(false, 100, S8f0, {1, 6, 0}, 0, 0), -28},
        {req_set(false, 100, S8f0, {1, 6, 0}, 1, 0), 31},
        {req_set(false, 100, S8f0, {1, 0, 0}, 1, 0), 0}, // width 0 acts as 1: range [-1, 0]
        {req_set(false, -100, S8f0, {1, 0, 0}, 1, 0), -1},
        // Division by zero: the extreme of the result range with the dividend's sign; 0 / 0 is 0.
        {req_arith('/', 5, S8f4, 0, S8f4, S8f4, 0, 0), 127},
        {req_arith('/', -5, S8f4, 0, S8f4, S8f4, 0, 0), -128},
        {req_arith('/', -5, S8f4, 0, S8f4, U8f0, 0, 0), 0},
        {req_arith('/', 5, S8f4, 0, S8f4, U8f0, 1, 0), 255},
        {req_arith('/', 0, S8f4, 0, S8f4, S8f4, 1, 2), 0},
        // Exact result, rounded once: 1/3 at 4 bits is 0.3125 (5), 2/3 is 0.6875 (11) nearest, 10 toward zero.
        {req_arith('/', 16, S8f4, 48, S8f4, S8f4, 1, 2), 5},
        {req_arith('/', 32, S8f4, 48, S8f4, S8f4, 1, 2), 11},
        {req_arith('/', 32, S8f4, 48, S8f4, S8f4, 1, 0), 10},
        {req_arith('/', -32, S8f4, 48, S8f4, S8f4, 1, 3), -11},
        // 1.5 * -1.5 = -2.25 into 1 fraction bit: -4.5 -> -4 even, -5 away, -4 toward zero, -5 floor.
        {req_arith('*', 24, S8f4, -24, S8f4, {1, 8, 1}, 1, 1), -4},
        {req_arith('*', 24, S8f4, -24, S8f4, {1, 8, 1}, 1, 2), -5},
        {req_arith('*', 24, S8f4, -24, S8f4, {1, 8, 1}, 1, 0), -4},
        {req_arith('*', 24, S8f4, -24, S8f4, {1, 8, 1}, 1, 3), -5},
        // Mixed fractions and signs compare exactly.
        {req_cmp('<', -1, U8f0, 0, S8f0), 0},   // 255 < 0 is false
        {req_cmp('=', 16, S8f4, 1, S8f0), 1},   // 1.0 == 1
        {req_cmp('<', 17, S8f4, 1, S8f0), 0},
        {req_cmp('>', 17, S8f4, 1, S8f0), 1},
    };
    Batch b;
    for (const Case &c : cases) b.add(c.req, c.want);
    b.run("corner rules, fix_b.h", ORACLE_FIX32_NATIVE);

    Batch b64;
    b64.add(req_set(true, std::numeric_limits<long long>::min(), {1, 64, 0}, {1, 64, 0}, 1, 0),
            std::numeric_limits<long long>::max());
    b64.add(req_set(true, std::numeric_limits<long long>::min(), {1, 64, 0}, {1, 64, 0}, 0, 0),
            std::numeric_limits<long long>::min());
    b64.add(req_set(false, -1, {0, 64, 0}, {1, 64, 0}, 1, 0), std::numeric_limits<long long>::max());
    b64.add(req_arith('*', -1, {0, 64, 0}, -1, {0, 64, 0}, {0, 64, 64}, 1, 0), -1); // (2^64-1)^2 / 2^64 saturates
    b64.add(req_arith('*', -1, {0, 64, 0}, -1, {0, 64, 0}, {0, 64, -64}, 1, 2), -2); // 2^64 - 2 exactly, rounded up
    b64.run("corner rules, fix_b64.h", ORACLE_FIX64_NATIVE);
}

// Tie-breaking with both argument orders: __syn_ftoi2 takes rounding, then overflow.
TEST(FixB, DoubleConversions) {
    for (int bits : {32, 64}) {
        FixRef r{bits};
        Batch b;
        const double specials[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1e300, -1e300, 5e-324, -5e-324,
                                   2.2250738585072014e-308, 0.1, -0.1, 4294967295.5, 2147483647.5, -2147483648.5,
                                   9.2233720368547758e18, -9.2233720368547758e18, 1.8446744073709552e19};
        auto add_all = [&](double x, int f, int w_int) {
            for (int rnd : {0, 1, 2, 3}) {
                b.add(fmt("F %a %d %d", x, f, rnd), r.ftoi(x, f, rnd, bits, 1));
                for (int ovf : {0, 1})
                    b.add(fmt("T %a %d %d %d %d", x, w_int, f, rnd, ovf), r.ftoi(x, f, rnd, w_int + f, ovf));
            }
        };
        for (int f = 0; f <= 62; f += (f < 4 ? 1 : 7))
            for (int k = 0; k < 12; ++k) {
                double h = std::ldexp(k + 0.5, -f); // ties exactly at f fraction bits
                add_all(h, f, 4);
                add_all(-h, f, 4);
            }
        for (double x : specials)
            for (int f : {-3, 0, 8, 31, 64})
                for (int w : {1, 2, 8, 16, 31, 32, 33, 63, 64}) add_all(x, f, w - f);
        // The argument order: 2.5 with 3 integer bits and none of fraction. Read in the right order,
        // (away, saturate) gives 3 and (even, code 2 = wrap) gives 2; swapped, the answers swap too.
        b.add("T 0x1.4p+1 3 0 2 1", 3);
        b.add("T 0x1.4p+1 3 0 1 2", 2);
        // The union range of 16 bits is [-32768, 65535].
        b.add("T 0x1p+0 0 16 0 1", 65535);
        b.add("T -0x1p+0 0 16 0 1", -32768);
        std::mt19937_64 g(bits);
        for (int i = 0; i < 4000; ++i) {
            double x;
            unsigned long long u = g();
            memcpy(&x, &u, sizeof x);
            if (std::isnan(x)) continue;
            int f = static_cast<int>(g() % 200) - 70;
            int e = std::ilogb(x == 0 ? 1.0 : x);
            if (i % 2) f = std::max(-128, std::min(128, -e + static_cast<int>(g() % 60))); // land inside the type
            int wi = static_cast<int>(g() % 80) - 10;
            add_all(x, f, wi);
        }
        for (long long x : {0LL, 1LL, -1LL, 3LL, -3LL, (long long)INT32_MIN, (long long)INT32_MAX})
            for (int f : {-128, -5, 0, 1, 12, 31, 64, 128}) b.add(fmt("I %lld %d", x, f), r.itof(x, f));
        if (bits == 64)
            for (long long x : {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
                                (1LL << 53) + 1, (1LL << 54) + 2, (1LL << 54) + 6, -((1LL << 55) + 12)})
                for (int f : {-20, 0, 40}) b.add(fmt("I %lld %d", x, f), r.itof(x, f));
        b.run(fmt("double conversions, %d bits", bits), bits == 32 ? ORACLE_FIX32_NATIVE : ORACLE_FIX64_NATIVE);
        b.run(fmt("double conversions, %d bits, -m32", bits), bits == 32 ? ORACLE_FIX32_M32 : ORACLE_FIX64_M32);
    }
}

} // namespace
