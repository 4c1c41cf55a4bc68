// The report library's quantisation, compiled for the host: scale, round by
// the mode letter, wrap or saturate, as the simulation does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quantise.h"

namespace {

struct Case {
    double x;
    int integer_bits, fraction_bits;
    const char *word; // sign, rounding, overflow
    double q;
    int overflowed;
};

const double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    // The five rounding modes on and between the steps of s2.2.
    Case{0.3125, 2, 2, "sti", 0.25, 0}, Case{0.3125, 2, 2, "sri", 0.25, 0}, Case{0.3125, 2, 2, "sei", 0.25, 0},
    Case{0.3125, 2, 2, "sci", 0.5, 0}, Case{0.3125, 2, 2, "sfi", 0.25, 0}, Case{-0.375, 2, 2, "sti", -0.25, 0},
    Case{-0.375, 2, 2, "sri", -0.5, 0}, Case{-0.375, 2, 2, "sei", -0.5, 0}, Case{-0.375, 2, 2, "sci", -0.25, 0},
    Case{-0.375, 2, 2, "sfi", -0.5, 0}, Case{0.625, 2, 2, "sti", 0.5, 0}, Case{0.625, 2, 2, "sri", 0.75, 0},
    Case{0.625, 2, 2, "sei", 0.5, 0}, Case{0.625, 2, 2, "sci", 0.75, 0}, Case{0.625, 2, 2, "sfi", 0.5, 0},
    Case{-2.5, 4, 0, "sei", -2, 0}, Case{-3.5, 4, 0, "sei", -4, 0}, Case{-2.5, 4, 0, "sri", -3, 0},
    // Wrap and saturate, signed and unsigned.
    Case{5.0, 3, 0, "sti", -3, 1}, Case{5.0, 3, 0, "sts", 3, 1}, Case{-1.0, 3, 0, "uti", 7, 1},
    Case{-1.0, 3, 0, "uts", 0, 1}, Case{-4.0, 3, 0, "sti", -4, 0}, Case{21.0, 3, 0, "sti", -3, 1},
    Case{1.75, 2, 2, "sti", 1.75, 0}, Case{2.0, 2, 2, "sti", -2.0, 1},
    // Integer records truncate whatever the rounding letter.
    Case{3.7, 8, -1, "sri", 3, 0}, Case{-3.7, 8, -1, "sri", -3, 0}, Case{200.0, 8, -1, "sti", -56, 1},
    Case{200.0, 8, -1, "sts", 127, 1}, Case{255.9, 8, -1, "uti", 255, 0},
    // Values no format holds.
    Case{std::nan(""), 2, 2, "sti", 0, 1}, Case{kInf, 2, 2, "sti", 1.75, 1}, Case{-kInf, 2, 2, "sts", -2, 1},
    // No width: kept as it is. A word "-" reads as s, t, i.
    Case{0.1, 0, 0, "sti", 0.1, 0}, Case{0.3125, 2, 2, "-", 0.25, 0},
    // 64 bits.
    Case{1.5, 33, 31, "sti", 1.5, 0}, Case{1e20, 64, 0, "sti", 7766279631452241920.0, 1},
    Case{-1e20, 64, 0, "sts", -9223372036854775808.0, 1}};

TEST(Quantise, ValueAndOverflow) {
    for (const Case &c : kCases) {
        BvneFormat f = bvne_format(c.integer_bits, c.fraction_bits, c.word);
        int overflowed = -1;
        long double q = bvne_quantise(&f, c.x, &overflowed);
        EXPECT_EQ(static_cast<double>(q), c.q)
            << c.x << " " << c.integer_bits << "." << c.fraction_bits << " " << c.word;
        EXPECT_EQ(overflowed, c.overflowed) << c.x << " " << c.word;
    }
}

TEST(QuantiseBits, RangeAndFractionNeeds) {
    BvneFormat s22 = bvne_format(2, 2, "sti");
    EXPECT_EQ(bvne_bits_for_range(&s22, 0.75L, 2.25L), 3);
    EXPECT_EQ(bvne_bits_for_range(&s22, -2.0L, 1.75L), 2);
    EXPECT_EQ(bvne_bits_for_range(&s22, -2.25L, 0.0L), 3);
    BvneFormat u = bvne_format(3, -1, "uti");
    EXPECT_EQ(bvne_bits_for_range(&u, 0.0L, 255.0L), 8);
    // Truncation may lose a whole step, rounding half of one.
    EXPECT_EQ(bvne_fraction_bits_for(&s22, 0.01L), 7);
    BvneFormat rounding = bvne_format(2, 2, "sri");
    EXPECT_EQ(bvne_fraction_bits_for(&rounding, 0.01L), 6);
    EXPECT_EQ(bvne_fraction_bits_for(&rounding, 0.5L), 0);
}

} // namespace
