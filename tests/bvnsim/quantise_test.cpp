// The quantiser of the simulation, compiled natively from the run-time's own
// source: one table of rounding, overflow, range and width cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "quantise.h"

namespace {

using namespace bvnsim;
using ld = long double;

Format fixed(char sign, int I, int F, int mode = 0, int shift = 0) {
    Format f;
    f.kind = FK_FIXED;
    f.uns = sign == 'u';
    f.I = I;
    f.F = F;
    f.mode = (signed char)mode;
    f.shift = shift;
    return f;
}

Format integer(char sign, int I) {
    Format f = fixed(sign, I, 0);
    f.kind = FK_INT;
    return f;
}

struct Row {
    const char *what;
    ld x;
    Format f;
    int rnd, ovf;
    ld q;
    bool overflowed;
};

const ld kInf = std::numeric_limits<ld>::infinity();
const ld kNan = std::numeric_limits<ld>::quiet_NaN();

TEST(Quantiser, TableOfCases) {
    const Format s22 = fixed('s', 2, 2), s30 = fixed('s', 3, 0), u30 = fixed('u', 3, 0);
    const Row rows[] = {
        // the five roundings on a value between grid points and on ties of both signs
        {"0.3125 t", 0.3125L, s22, RND_TRN, 1, 0.25L, false},
        {"0.3125 r", 0.3125L, s22, RND_RND, 1, 0.25L, false},
        {"0.3125 e", 0.3125L, s22, RND_EVEN, 1, 0.25L, false},
        {"0.3125 c", 0.3125L, s22, RND_CEIL, 1, 0.5L, false},
        {"0.3125 f", 0.3125L, s22, RND_FLOOR, 1, 0.25L, false},
        {"-0.375 t", -0.375L, s22, RND_TRN, 1, -0.25L, false},
        {"-0.375 r", -0.375L, s22, RND_RND, 1, -0.5L, false},
        {"-0.375 e", -0.375L, s22, RND_EVEN, 1, -0.5L, false},
        {"-0.375 c", -0.375L, s22, RND_CEIL, 1, -0.25L, false},
        {"-0.375 f", -0.375L, s22, RND_FLOOR, 1, -0.5L, false},
        {"0.625 t", 0.625L, s22, RND_TRN, 1, 0.5L, false},
        {"0.625 r", 0.625L, s22, RND_RND, 1, 0.75L, false},
        {"0.625 e", 0.625L, s22, RND_EVEN, 1, 0.5L, false},
        {"0.625 c", 0.625L, s22, RND_CEIL, 1, 0.75L, false},
        {"0.625 f", 0.625L, s22, RND_FLOOR, 1, 0.5L, false},
        {"-0.625 r", -0.625L, s22, RND_RND, 1, -0.75L, false},
        {"-0.625 e", -0.625L, s22, RND_EVEN, 1, -0.5L, false},
        // range ends: wrap and saturate, signed and unsigned
        {"5 s3.0 wrap", 5, s30, RND_TRN, 0, -3, true},
        {"5 s3.0 sat", 5, s30, RND_TRN, 1, 3, true},
        {"-1 u3.0 wrap", -1, u30, RND_TRN, 0, 7, true},
        {"-1 u3.0 sat", -1, u30, RND_TRN, 1, 0, true},
        {"-4 s3.0 end", -4, s30, RND_TRN, 0, -4, false},
        {"7 u3.0 end", 7, u30, RND_TRN, 0, 7, false},
        {"1.875 s2.2 end", 1.875L, s22, RND_RND, 1, 1.75L, true}, // rounds up past the top
        {"1.875 s2.2 wrap", 1.875L, s22, RND_RND, 0, -2, true},
        {"1.8 s2.2 trn", 1.8L, s22, RND_TRN, 1, 1.75L, false},
        // W = 1
        {"W1 signed 0.6 r sat", 0.6L, fixed('s', 1, 0), RND_RND, 1, 0, true},
        {"W1 signed 0.6 r wrap", 0.6L, fixed('s', 1, 0), RND_RND, 0, -1, true},
        {"W1 unsigned 1.4", 1.4L, fixed('u', 1, 0), RND_RND, 1, 1, false},
        {"W1 unsigned 2 wrap", 2, fixed('u', 1, 0), RND_TRN, 0, 0, true},
        // W = 64, the widest raw value
        {"W64 2^63 wrap", std::ldexp(1.0L, 63), fixed('s', 64, 0), RND_TRN, 0, -std::ldexp(1.0L, 63), true},
        {"W64 2^63 sat", std::ldexp(1.0L, 63), fixed('s', 64, 0), RND_TRN, 1, std::ldexp(1.0L, 63) - 1, true},
        {"W64 -2^63", -std::ldexp(1.0L, 63), fixed('s', 64, 0), RND_TRN, 1, -std::ldexp(1.0L, 63), false},
        {"W64 u max", std::ldexp(1.0L, 64) - 1, fixed('u', 64, 0), RND_TRN, 0, std::ldexp(1.0L, 64) - 1, false},
        {"W64 u 2^64 wrap", std::ldexp(1.0L, 64), fixed('u', 64, 0), RND_TRN, 0, 0, true},
        {"W64 tie r", std::ldexp(1.0L, -25), fixed('s', 40, 24), RND_RND, 1, std::ldexp(1.0L, -24), false},
        {"W64 tie e", std::ldexp(1.0L, -25), fixed('s', 40, 24), RND_EVEN, 1, 0, false},
        // shift mode 1: W = F bits at LSB 2^-(F + shift); mode 2: W = I bits at LSB 2^shift
        {"mode1 0.1 t", 0.1L, fixed('s', 3, 8, 1, 2), RND_TRN, 1, 102 / 1024.0L, false},
        {"mode1 0.2 sat", 0.2L, fixed('s', 3, 8, 1, 2), RND_TRN, 1, 127 / 1024.0L, true},
        {"mode2 100 r", 100, fixed('s', 8, 0, 2, 3), RND_RND, 1, 104, false},
        {"mode2 100 e", 100, fixed('s', 8, 0, 2, 3), RND_EVEN, 1, 96, false},
        {"mode2 2000 wrap", 2000, fixed('s', 8, 0, 2, 3), RND_TRN, 0, 2000 - 2048, true},
        // not a number, infinities: the range's end with the sign, whatever the mode
        {"nan", kNan, s22, RND_RND, 0, 0, true},
        {"+inf wrap", kInf, s22, RND_RND, 0, 1.75L, true},
        {"-inf sat", -kInf, s22, RND_RND, 1, -2, true},
        {"+inf unsigned", kInf, u30, RND_TRN, 1, 7, true},
        // integer formats truncate toward zero first
        {"int 300.7 wrap", 300.7L, integer('s', 8), RND_RND, 0, 44, true},
        {"int 300.7 sat", 300.7L, integer('s', 8), RND_RND, 1, 127, true},
        {"int -3.9", -3.9L, integer('s', 8), RND_RND, 1, -3, false},
        {"uint -1 wrap", -1, integer('u', 8), RND_TRN, 0, 255, true},
        // a word has no negative zero: a negated zero and negatives that
        // round to zero give +0 (the row's loop compares the sign too)
        {"-0 t", -0.0L, s22, RND_TRN, 1, 0, false},
        {"-0.1 t", -0.1L, s22, RND_TRN, 1, 0, false},
        {"-0.1 r", -0.1L, s22, RND_RND, 1, 0, false},
        {"-0.1 c", -0.1L, s22, RND_CEIL, 1, 0, false},
        {"int -0.5", -0.5L, integer('s', 8), RND_TRN, 1, 0, false},
    };
    for (const Row &r : rows) {
        bool over = false;
        ld q = quantise(r.x, r.f, r.rnd, r.ovf, &over);
        EXPECT_EQ(q, r.q) << r.what << ": got " << (double)q;
        EXPECT_EQ(std::signbit(q), std::signbit(r.q)) << r.what << ": got " << (double)q;
        EXPECT_EQ(over, r.overflowed) << r.what;
    }
}

TEST(Quantiser, ExactAndReferenceConversions) {
    Format kept;
    kept.kind = FK_EXACT;
    kept.ctype = CT_FLOAT;
    bool over = false;
    EXPECT_EQ(quantise(0.1L, kept, RND_TRN, 0, &over), (ld)0.1f); // kept floating: rounded to its C type
    EXPECT_FALSE(over);
    EXPECT_EQ(to_ctype(0.1L, CT_DOUBLE, false), (ld)0.1);
    EXPECT_EQ(to_ctype(std::ldexp(1.0L, 31), CT_INT, false), -std::ldexp(1.0L, 31));
    EXPECT_EQ(to_ctype(300.9L, CT_CHAR, true), 44);
    EXPECT_EQ(to_ctype(-1, CT_SHORT, true), 65535);
    EXPECT_EQ(to_ctype(-7.5L, CT_LONG2, false), -7);
    EXPECT_EQ(to_ctype(0.2L, CT_BOOL, false), 1);
    EXPECT_EQ(lsb_exponent(fixed('s', 3, 8, 1, 2)), 10);
    EXPECT_EQ(raw_width(fixed('s', 3, 8, 1, 2)), 8);
    EXPECT_EQ(format_max(fixed('u', 2, 2)), 3.75L);
    EXPECT_EQ(format_min(fixed('s', 2, 2)), -2);
}

} // namespace
