// The DSP helper headers against the exact reference: rounding shifts and
// masks, wrap and saturate, double-to-integer rounding, the multiplication and
// division helpers, the width-mode conversions and the 128-bit primitives;
// natively, -m32 and on the forced multiword path without 128-bit integers.
#include "oracle.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using ref::Z;
using oracle::Batch;
using oracle::fmt;

std::string zs(const Z &z) { return z.get_str(); }

const oracle::Variant kVariants[] = {
    {"native", ORACLE_DSP_NATIVE, false}, {"-m32", ORACLE_DSP_M32, true}, {"multiword", ORACLE_DSP_WIDE, false}};

// Stems of the shift and mask helpers: signed or not, 32 or 64 bits.
struct Stem {
    bool sign;
    int bits;
};
const Stem kStems[] = {{true, 32}, {true, 64}, {false, 32}, {false, 64}};

Z stem_value(const Stem &s, const Z &x) { return s.sign ? ref::wrap_signed(x, s.bits) : ref::wrap_unsigned(x, s.bits); }

// x / 2^n by mode; n <= 0 gives x.
Z lsft(const Z &x, int n, int mode) { return n <= 0 ? x : ref::round_q(x, ref::pow2(n), mode); }

Z mask(const Stem &s, const Z &x, int n, int mode) {
    return n <= 0 ? x : stem_value(s, lsft(x, n, mode) * ref::pow2(n));
}

std::vector<Z> shift_operands(const Stem &s, std::mt19937_64 &g, int randoms) {
    std::vector<Z> v;
    Z lo = s.sign ? Z(-ref::pow2(s.bits - 1)) : Z(0), hi = s.sign ? Z(ref::pow2(s.bits - 1) - 1) : Z(ref::pow2(s.bits) - 1);
    for (long long x = -4096; x <= 4096; x += 37) v.push_back(stem_value(s, ref::from_ll(x)));
    for (int k = 0; k < 300; ++k) {
        v.push_back(lo + k);
        v.push_back(hi - k);
    }
    for (int k = 0; k < randoms; ++k) v.push_back(stem_value(s, ref::from_ull(g())));
    return v;
}

TEST(DspRnd, ShiftAndMaskAllNamesAgainstExactRounding) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(3);
        for (int st = 0; st < 4; ++st) {
            const Stem &s = kStems[st];
            std::vector<Z> xs = shift_operands(s, g, var.small ? 20 : 200);
            size_t step = var.small ? 7 : 1;
            for (size_t i = 0; i < xs.size(); i += step)
                for (int n = -2; n <= 70; n += (var.small ? 5 : 1)) {
                    int mode = static_cast<int>((i + static_cast<size_t>(n) * 3) % 5);
                    b.add(fmt("L %d %d %s %d", st, mode, zs(xs[i]).c_str(), n), zs(lsft(xs[i], n, mode)));
                    b.add(fmt("K %d %d %s %d", st, mode, zs(xs[i]).c_str(), n), zs(mask(s, xs[i], n, mode)));
                }
            // Every value of a small range through every name.
            for (long long x = -70; x <= 70; ++x)
                for (int n : {1, 2, 3})
                    for (int mode = 0; mode < 5; ++mode) {
                        Z v = stem_value(s, ref::from_ll(x));
                        b.add(fmt("L %d %d %s %d", st, mode, zs(v).c_str(), n), zs(lsft(v, n, mode)));
                        b.add(fmt("K %d %d %s %d", st, mode, zs(v).c_str(), n), zs(mask(s, v, n, mode)));
                    }
        }
        b.run(std::string("Lsft/Mask ") + var.name, var.path);
    }
}

// The literal 0.1 scaled at 12 fraction bits (410 = 0.1 * 4096 rounded) brought to 8 and 4 bits, and a
// mask followed by a shift, written down by hand: Trn toward zero, unlike a plain >>.
TEST(DspRnd, WorkedExamples) {
    Batch b;
    // 0.1 at 16 bits brought to 8: 25.6 gives 25 26 26 26 25 by mode 0..4.
    const char *want01[] = {"25", "26", "26", "26", "25"};
    const char *wantm01[] = {"-25", "-26", "-26", "-25", "-26"};
    for (int mode = 0; mode < 5; ++mode) {
        b.add(fmt("L 0 %d 6554 8", mode), want01[mode]);   // 0.1 * 65536 = 6553.6 -> 6554; / 2^8 = 25.6
        b.add(fmt("L 0 %d -6554 8", mode), wantm01[mode]); // and its negation
    }
    b.add("L 0 0 -24 4", "-1"); // -1.5 toward zero; a plain >> would give -2
    b.add("L 0 4 -24 4", "-2");
    b.add("L 2 0 4294967272 4", "268435454"); // the same bits read unsigned
    // A product at 20 fraction bits into 12, precision 10: the mask rounds the low 10 bits away, so the
    // shift by 8 that follows is exact.
    b.add("K 0 1 5000 10", "5120");
    b.add("L 0 1 5120 8", "20");
    b.add("K 0 1 2147483647 10", "-2147483648"); // rounding up past the type wraps
    b.add("K 2 3 4294967295 4", "0");
    b.run("worked examples", ORACLE_DSP_NATIVE);
}

TEST(DspRnd, WrapAndSaturateAtEveryWidth) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        for (int kind = 0; kind < 4; ++kind) {
            int bits = kind % 2 ? 64 : 32;
            bool uns = kind >= 2;
            std::vector<Z> xs;
            for (int k = 0; k <= bits; k += var.small ? 7 : 1)
                for (int d = -1; d <= 1; ++d) {
                    xs.push_back(ref::pow2(k) + d);
                    xs.push_back(-ref::pow2(k) + d);
                }
            for (int w = -1; w <= 70; w += var.small ? 3 : 1)
                for (const Z &x0 : xs) {
                    // The UInt32 pair reads any int or unsigned int by value; the others take their type.
                    Z x = (kind == 2) ? ref::wrap_signed(x0, 64) : ref::wrap_signed(x0, bits);
                    if (kind == 2 && (x < -ref::pow2(31) || x >= ref::pow2(32))) continue;
                    Z wr, sa;
                    if (w < 1 || w >= bits) {
                        wr = sa = uns ? ref::wrap_unsigned(x, bits) : x;
                    } else if (!uns) {
                        wr = ref::wrap_signed(x, w);
                        sa = ref::clamp(x, -ref::pow2(w - 1), ref::pow2(w - 1) - 1);
                    } else {
                        wr = ref::wrap_unsigned(x, w);
                        sa = ref::clamp(x, 0, ref::pow2(w) - 1);
                    }
                    b.add(fmt("W %d %s %d", kind, zs(x).c_str(), w), zs(wr));
                    b.add(fmt("X %d %s %d", kind, zs(x).c_str(), w), zs(sa));
                }
        }
        b.run(std::string("Wrp/Sat ") + var.name, var.path);
    }
}

// d rounded by mode (1..4) and clamped into the signed range of bits; NaN gives 0.
Z dtoi(double d, int mode, int bits, long k = 0) {
    if (std::isnan(d)) return 0;
    Z lo = -ref::pow2(bits - 1), hi = ref::pow2(bits - 1) - 1;
    if (std::isinf(d)) return d > 0 ? hi : lo;
    Z num, den;
    ref::exact(d, num, den);
    Z n = k >= 0 ? ref::round_q(num * ref::pow2(k), den, mode) : ref::round_q(num, den * ref::pow2(-k), mode);
    return ref::clamp(n, lo, hi);
}

std::vector<double> interesting_doubles(std::mt19937_64 &g, int randoms) {
    std::vector<double> v = {0.0, -0.0, NAN, INFINITY, -INFINITY, 5e-324, -5e-324, 1e300, -1e300,
                             2147483647.0, 2147483647.5, 2147483648.0, -2147483648.0, -2147483648.5,
                             -2147483649.0, 9223372036854774784.0, 9223372036854775808.0,
                             -9223372036854775808.0, -9223372036854777856.0, 0.49999999999999994};
    for (int k = 0; k < 40; ++k) {
        v.push_back(k + 0.5);
        v.push_back(-k - 0.5);
        v.push_back(std::ldexp(1.0, k) + 0.25);
    }
    for (int k = 0; k < randoms; ++k) {
        double d = std::ldexp(static_cast<double>(static_cast<long long>(g())), -static_cast<int>(g() % 100));
        v.push_back(d);
    }
    return v;
}

TEST(DspRnd, DoubleToIntegerRounding) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(5);
        for (double d : interesting_doubles(g, var.small ? 100 : 2000))
            for (int bits : {32, 64})
                for (int mode = 1; mode <= 4; ++mode)
                    b.add(fmt("D %d %d %a", bits, mode, d), zs(dtoi(d, mode, bits)));
        b.run(std::string("_doubleToInt ") + var.name, var.path);
    }
}

// Sign pairs of the multiplication and division names: UU, US, SU, SS.
Z operand(bool sign, int bits, unsigned long long u) {
    return sign ? ref::wrap_signed(ref::from_ull(u), bits) : ref::wrap_unsigned(ref::from_ull(u), bits);
}

unsigned long long edge_bits(std::mt19937_64 &g) {
    unsigned long long u = g();
    switch (u % 8) {
    case 0: return 0;
    case 1: return 1;
    case 2: return ~0ULL;
    case 3: return 1ULL << (g() % 64);
    case 4: return (1ULL << (g() % 64)) - 1;
    case 5: return g() >> (g() % 64);
    default: return g();
    }
}

TEST(DspMul, MulLeftCalcAndMul32x2OverSignPairsWidthsCountsAndModes) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(11);
        int step = var.small ? 9 : 1;
        for (int signs = 0; signs < 4; ++signs)
            for (int bits : {32, 64})
                for (int n = -3; n <= 130; n += step)
                    for (int mode = 0; mode < 5; ++mode) {
                        bool sa = signs >= 2, sb = signs % 2 == 1;
                        Z a = operand(sa, bits, edge_bits(g)), c = operand(sb, bits, edge_bits(g));
                        Z p = a * c;
                        b.add(fmt("m %d %d %s %s %d %d", signs, bits, zs(a).c_str(), zs(c).c_str(), n, mode),
                              zs(ref::wrap_signed(lsft(p, n, mode), bits)));
                        int fp = static_cast<int>(g() % 130), fr = fp - n;
                        Z q = fr >= fp ? Z(p * ref::pow2(fr - fp)) : lsft(p, fp - fr, mode);
                        b.add(fmt("x %d %d %s %s %d %d %d", signs, bits, zs(a).c_str(), zs(c).c_str(), fp, fr, mode),
                              zs(ref::wrap_signed(q, bits)));
                    }
        // Operands at 12 + 12 fraction bits reduced by 4 each, result at 16: 1.5 * -2.25 = -3.375.
        b.add("m 3 32 6144 -9216 8 1", "-221184");
        b.add("m 3 32 24 -36 4 1", "-54"); // -864 / 16 = -54
        b.add("m 3 32 3 -3 1 1", "-5");    // -4.5 away from zero
        b.add("m 3 32 3 -3 1 2", "-4");    // -4.5 to even
        b.add("m 3 32 3 -3 1 0", "-4");
        b.add("m 3 32 3 -3 1 3", "-4");
        b.add("m 3 32 3 -3 1 4", "-5");
        b.add("m 0 32 4294967295 4294967295 32 0", "-2"); // (2^32-1)^2 / 2^32 = 2^32 - 2, wrapped
        b.add("x 3 32 -3 5 2 0 1", "-4");
        b.add("x 3 32 -3 5 0 3 1", "-120"); // left shift when the result wants more fraction bits
        b.run(std::string("mulLeftCalc/Mul32x2 ") + var.name, var.path);
    }
}

TEST(DspDiv, QuotientsOverSignPairsShiftsAndZeroDivisors) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(13);
        int count = var.small ? 400 : 8000;
        for (int i = 0; i < count; ++i) {
            int signs = i % 4, bits = (i / 4) % 2 ? 64 : 32;
            bool sa = signs >= 2, sb = signs % 2 == 1;
            Z a = operand(sa, bits, edge_bits(g)), c = operand(sb, bits, i % 50 == 0 ? 0 : edge_bits(g));
            int k = static_cast<int>(g() % 201) - 70; // qF - aF + bF
            int aF = static_cast<int>(g() % 64), bF = static_cast<int>(g() % 64), qF = k + aF - bF;
            Z want;
            bool rs = sa || sb;
            if (a == 0)
                want = 0;
            else if (c == 0)
                want = !rs ? Z(-1) : (a > 0 ? Z(ref::pow2(bits - 1) - 1) : Z(-ref::pow2(bits - 1)));
            else
                want = ref::wrap_signed(k >= 0 ? ref::tdiv(a * ref::pow2(k), c) : ref::tdiv(a, c * ref::pow2(-k)), bits);
            b.add(fmt("d %d %d %s 5 %d %s 7 %d 32 %d", signs, bits, zs(a).c_str(), aF, zs(c).c_str(), bF, qF), zs(want));
            // The same quotient rounded by each mode: the numerator over a positive denominator.
            int mode = i % 5;
            if (a != 0 && c != 0) {
                Z num = k >= 0 ? Z(a * ref::pow2(k)) : a, den = k >= 0 ? c : Z(c * ref::pow2(-k));
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
                want = ref::wrap_signed(ref::round_q(num, den, mode), bits);
            }
            b.add(fmt("e %d %d %s %d %s %d %d %d", signs, bits, zs(a).c_str(), aF, zs(c).c_str(), bF, qF, mode),
                  zs(want));
        }
        // 1 / 3 at 2 fraction bits is 1.33: 1 (5) truncated, 1 to nearest; 5 / 2 = 2.5: 3 away, 2 to even.
        b.add("e 3 32 1 0 3 0 2 0", "1");
        b.add("e 3 32 1 0 3 0 2 1", "1");
        b.add("e 3 32 1 0 3 0 2 3", "2");
        b.add("e 3 32 -5 0 2 0 0 1", "-3");
        b.add("e 3 32 -5 0 2 0 0 2", "-2");
        b.add("e 3 32 -5 0 2 0 0 4", "-3");
        // A 16.16 dividend by an 8.12 divisor into 16 fraction bits: 1.0 / 0.5 = 2.0; -1.0 / 3 truncates.
        b.add("d 3 32 65536 16 16 2048 8 12 32 16", "131072");
        b.add("d 3 32 -65536 16 16 12288 8 12 32 16", "-21845");
        b.add("d 3 32 0 16 16 0 8 12 32 16", "0");
        b.add("d 3 32 -5 16 16 0 8 12 32 16", "-2147483648");
        b.add("d 0 32 5 16 16 0 8 12 32 16", "-1"); // all ones: the top of the unsigned range
        b.run(std::string("div ") + var.name, var.path);
    }
}

// The exact value of v in width mode wm: v * 2^-k.
long ecalc_scale(int wm, int F, int S) { return wm == 2 ? -S : (wm == 1 ? F + S : F); }

TEST(DspEcalc, WidthModesAndRoundingRoundTrip) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(17);
        int count = var.small ? 150 : 3000;
        for (int i = 0; i < count; ++i) {
            int wm = i % 4, rnd = (i / 4) % 5, lng = (i / 20) % 2, bits = lng ? 64 : 32;
            int F = static_cast<int>(g() % 40), S = static_cast<int>(g() % 12);
            long k = ecalc_scale(wm, F, S);
            Z x = ref::wrap_signed(ref::from_ull(edge_bits(g)), bits);
            double d = ref::nearest_double(x, k);
            b.add(fmt("t %d %s %d %d %d", lng, zs(x).c_str(), wm, F, S), fmt("%a", d));
            // Back again: exact when the value fits a double, and rounding by the mode otherwise.
            b.add(fmt("f %d %a %d %d %d %d", lng, d, wm, F, S, rnd), zs(dtoi(d, rnd, bits, k)));
            double e = std::ldexp(static_cast<double>(static_cast<long long>(g())), -static_cast<int>(g() % 90));
            b.add(fmt("f %d %a %d %d %d %d", lng, e, wm, F, S, rnd), zs(dtoi(e, rnd, bits, k)));
        }
        b.add("f 0 0x1.8p+0 1 10 3 2", "12288");  // 1.5 at 10 fraction bits, shift 3
        b.add("f 0 0x1.4p+4 2 0 3 1", "3");       // 20 / 8 = 2.5 away from zero
        b.add("f 0 0x1.4p+4 2 0 3 2", "2");       // to even
        b.add("t 0 3 2 0 3", "0x1.8p+4");         // 3 * 2^3
        b.add("t 0 4096 0 12 0", "0x1p+0");
        b.add("t 0 4096 3 12 5", "0x1p+0");       // width mode 3 reads like 0
        b.add("f 0 nan 0 4 0 1", "0");
        b.add("f 0 inf 0 4 0 1", "2147483647");
        b.run(std::string("ecalc ") + var.name, var.path);
    }
}

std::string s128(const Z &v) { // "hi lo" of v modulo 2^128
    Z m = ref::wrap_unsigned(v, 128), hi, lo;
    hi = m >> 64;
    lo = ref::wrap_unsigned(m, 64);
    return zs(hi) + " " + zs(lo);
}

TEST(DspArith, PrimitivesOf128Bits) {
    for (const oracle::Variant &var : kVariants) {
        Batch b;
        std::mt19937_64 g(19);
        int count = var.small ? 200 : 3000;
        for (int i = 0; i < count; ++i) {
            unsigned long long a = edge_bits(g), c = edge_bits(g);
            b.add(fmt("u %lld %lld", (long long)a, (long long)c), s128(ref::from_ull(a) * ref::from_ull(c)));
            b.add(fmt("s %lld %lld", (long long)a, (long long)c), s128(ref::from_ll((long long)a) * ref::from_ll((long long)c)));
            Z x = ref::from_ull(a) * ref::pow2(64) + ref::from_ull(c);
            int n = static_cast<int>(g() % 140) - 5, mode = i % 5;
            b.add(fmt("r %llu %llu %d %d", a, c, n, mode), s128(lsft(x, n, mode)));
            Z xs = ref::wrap_signed(x, 128);
            b.add(fmt("R %llu %llu %d %d", a, c, n, mode), s128(lsft(xs, n, mode)));
            b.add(fmt("l %llu %llu %d", a, c, n), s128(n <= 0 ? x : Z(x * ref::pow2(std::min(n, 200)))));
            unsigned long long d = i % 40 == 0 ? 0 : edge_bits(g);
            std::string want;
            if (d == 0)
                want = x == 0 ? "0 0 0" : s128(ref::pow2(128) - 1) + " 0";
            else {
                Z q = x / ref::from_ull(d), r = x % ref::from_ull(d);
                want = s128(q) + " " + zs(r);
            }
            b.add(fmt("q %llu %llu %llu", a, c, d), want);
        }
        b.run(std::string("128-bit primitives ") + var.name, var.path);
    }
}

} // namespace
