// The profile-record writer: plain decimals that read back exactly through
// the profile reader, the record forms, names it refuses, and the file write
// through a temporary name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pfl_write.h"
#include "profile_result.h"
#include "testutil.h"

namespace {

using pflhost::PflRecord;
using testutil::ScratchDir;

std::string float_text(double v) {
    std::string s;
    pflhost::pfl_append_float(v, s);
    return s;
}

// Bit-exact comparison: -0 and 0 differ, as they must after a round trip.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Parses text as a profile file; null and the reader's messages on failure.
ProfileTable *read_back(const std::string &text, std::string *err = nullptr) {
    ScratchDir dir;
    std::string path = dir.file("p.pfl");
    testutil::write_file(path, text);
    // Google Test allows one stderr capture at a time, so it is ended right after prof_read and
    // before any return. The caller frees a non-null table with tk_hash_free.
    testing::internal::CaptureStderr();
    ProfileTable *t = prof_read(path.c_str());
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return t;
}

TEST(PflWrite, NumberTexts) {
    // The exact field is the expected return value: true when the text reads back as the same
    // double, false when another value had to be written, as "0" for NaN.
    struct Row { double v; const char *text; bool exact; } rows[] = {
        {1e-7, "0.0000001", true},
        {0.1, "0.1", true},
        {123, "123", true},
        {-3, "-3", true},
        {1.5, "1.5", true},
        {-0.0, "-0", true},
        {0, "0", true},
        {9007199254740993.0, "9007199254740992", true}, // 2^53 + 1 is not a double
        {std::nan(""), "0", false},
    };
    for (const Row &r : rows) {
        std::string s;
        EXPECT_EQ(pflhost::pfl_append_float(r.v, s), r.exact) << r.text;
        EXPECT_EQ(s, r.text);
    }
    // Infinity has no plain decimal form, so the largest finite double of the same sign is written
    // and the result is false.
    std::string inf;
    EXPECT_FALSE(pflhost::pfl_append_float(-INFINITY, inf));
    EXPECT_EQ(inf, float_text(-DBL_MAX));
}

TEST(PflWrite, IntegerTexts) {
    // A double would round 18446744073709551615 up to 2^64; the 64-bit significand of long double
    // on x86 holds it exactly.
    struct Row { long double v; const char *text; } rows[] = {
        {8, "8"}, {-128, "-128"}, {4294967295.0L, "4294967295"},
        {18446744073709551615.0L, "18446744073709551615"}, {-9223372036854775808.0L, "-9223372036854775808"},
    };
    for (const Row &r : rows) {
        std::string s;
        EXPECT_TRUE(pflhost::pfl_append_integer(r.v, s));
        EXPECT_EQ(s, r.text);
    }
}

// Random doubles of every kind written as record bounds come back bit for
// bit through the reader, and every text is a plain NUMBER token.
TEST(PflWrite, BoundsReadBackExactly) {
    std::mt19937_64 rng(20240611);
    std::vector<double> values = {0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                                  1e-7, 0.1, 1.0 / 3, 2.0 / 3, 1e22, 1e23, 5e-324, 123456789.125};
    // Doubles are 1 apart just below 2^53 and 2 apart above it. The step of 2 stays exact on both
    // sides; in the second push an odd k above zero is a tie and rounds to the even neighbour, so
    // 2^53 + 1 becomes 2^53.
    for (int k = -40; k <= 40; ++k) {
        values.push_back(9007199254740992.0 + 2.0 * k); // integers near 2^53
        values.push_back(-(9007199254740992.0 + k));
    }
    // One value is added at a time, so the size ends at exactly 4000, a multiple of 4, and
    // values[i + b] below stays in range. The size modulo 4 is also the bound the next value will
    // fill: here bound 0 gets subnormals and bound 1 huge values.
    while (values.size() < 4000) {
        uint64_t bits = rng();
        switch (values.size() % 4) {
        case 0: bits &= 0x800fffffffffffffull; break; // subnormal
        // Sets the ten upper exponent bits and clears the lowest, giving exponent field 0x7fe, the
        // largest a finite double has; sign and fraction stay random.
        case 1: bits |= 0x7fe0000000000000ull; bits &= ~0x0010000000000000ull; break; // huge
        default: break; // any
        }
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // A random pattern with all exponent bits set is infinity or NaN and is dropped; the size
        // does not change, so the next draw is of the same kind.
        if (std::isfinite(v)) values.push_back(v);
    }
    std::string text;
    for (size_t i = 0; i < values.size(); i += 4) {
        PflRecord r;
        r.name = "v" + std::to_string(i);
        r.function = "f";
        r.file = "a.c";
        r.is_float = true;
        for (int b = 0; b < 4; ++b) r.bound[b] = values[i + b];
        ASSERT_TRUE(pflhost::pfl_append_record(r, text));
    }
    for (double v : values) {
        // An exponent form must not appear: "1e5" counts as a name, as RefusesTextsThatAreNotNames
        // shows, so pfl_is_name has to refuse each text here.
        std::string t = float_text(v);
        ASSERT_EQ(t.find_first_not_of("-0123456789."), std::string::npos) << t;
        ASSERT_NE(t[0], '.') << t;
        ASSERT_FALSE(pflhost::pfl_is_name(t)) << t;
    }
    std::string err;
    ProfileTable *table = read_back(text, &err);
    ASSERT_NE(table, nullptr) << err;
    for (size_t i = 0; i < values.size(); i += 4) {
        std::string name = "v" + std::to_string(i);
        ProfileRecord *r = prof_lookup(table, name.c_str(), "f", "a.c");
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->mark, 0);
        double got[4] = {r->max_pos, r->min_pos, r->max_neg, r->min_neg};
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(same_bits(got[b], values[i + b])) << name << " bound " << b << ": " << float_text(values[i + b]);
    }
    tk_hash_free(table);
}

TEST(PflWrite, RecordForms) {
    PflRecord x;
    x.name = "x";
    x.function = "f";
    x.file = "a.c";
    x.line = 11;
    x.int_bits = 3;
    x.frac_bits = 29;
    x.is_float = true;
    x.bound[0] = 1.5;
    x.bound[1] = 0.5;
    x.bound[2] = -3;
    x.bound[3] = -3;
    PflRecord n;
    n.name = "s.n";
    n.function = "_GLOBAL_";
    n.file = "b.c";
    n.line = 5;
    n.int_bits = 8;
    n.is_unsigned = true;
    n.bound[0] = 200;
    n.bound[1] = 1;
    PflRecord w = x;
    w.name = "w";
    // A width mode puts two more fields, mode and shift, before the type: "2 -3 sfloat".
    w.width_mode = 2;
    w.shift = -3;
    w.overflow = true;
    // Copied from x, which is written with "!", so the "?" in the expected text comes from the two
    // bounds that do not fit a double.
    PflRecord big = x;
    big.name = "big";
    big.bound[0] = 1e400L; // beyond double: written as the largest double, marked
    big.bound[3] = -INFINITY;

    std::string text;
    for (const PflRecord *r : {&x, &n, &w, &big}) ASSERT_TRUE(pflhost::pfl_append_record(*r, text));
    std::string max = float_text(DBL_MAX);
    EXPECT_EQ(text, "!x 3 29 sfloat 11 f a.c 1.5 0.5 -3 -3 ;\n"
                    "!s.n 8 uint 5 _GLOBAL_ b.c 200 1 0 0 ;\n"
                    "?w 3 29 2 -3 sfloat 11 f a.c 1.5 0.5 -3 -3 ;\n"
                    "?big 3 29 sfloat 11 f a.c " + max + " 0.5 -3 -" + max + " ;\n");

    ProfileTable *table = read_back(text);
    ASSERT_NE(table, nullptr);
    ProfileRecord *rn = prof_lookup(table, "s.n", "_GLOBAL_", "b.c");
    ASSERT_NE(rn, nullptr);
    EXPECT_EQ(rn->int_bits, 8);
    // The text for n has no fraction field, since frac_bits was left at its default; the reader
    // reports that as -1.
    EXPECT_EQ(rn->frac_bits, -1);
    EXPECT_EQ(rn->sign, 1);
    EXPECT_EQ(rn->is_float, 0);
    ProfileRecord *rw = prof_lookup(table, "w", "f", "a.c");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->mark, 1);
    EXPECT_EQ(rw->frac_bits, 29);
    EXPECT_EQ(rw->width_mode, 2);
    EXPECT_EQ(rw->shift, -3);
    EXPECT_EQ(rw->is_float, 1);
    ProfileRecord *rb = prof_lookup(table, "big", "f", "a.c");
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->max_pos, DBL_MAX);
    EXPECT_EQ(rb->min_neg, -DBL_MAX);
    tk_hash_free(table);
}

TEST(PflWrite, RefusesTextsThatAreNotNames) {
    struct Row { const char *text; bool name; } rows[] = {
        {"x", true}, {"s.m", true}, {"m$77", true}, {"_$_a_c_verify", true}, {"-", true}, {"1e5", true},
        {"12a", true}, {"", false}, {"12", false}, {"-3.5", false}, {"5.", false}, {"a b", false}, {"x;", false},
        {"+1", false},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(pflhost::pfl_is_name(r.text), r.name) << r.text;
        // Only the function field carries the tested text; name and file are valid, so a refusal
        // can come from nothing else.
        PflRecord rec;
        rec.name = "v";
        rec.function = r.text;
        rec.file = "a.c";
        // Text already in the output must survive a refused record, so no part of that record may
        // be left behind.
        std::string out = "kept";
        EXPECT_EQ(pflhost::pfl_append_record(rec, out), r.name) << r.text;
        if (!r.name) {
            EXPECT_EQ(out, "kept");
        }
    }
}

TEST(PflWrite, FileThroughTemporaryName) {
    ScratchDir dir;
    std::string path = dir.file("profile.pfl");
    testutil::write_file(path, "old");
    EXPECT_EQ(pflhost::pfl_write_file(path.c_str(), "new\n"), 0);
    EXPECT_EQ(testutil::read_file(path), "new\n");
    EXPECT_FALSE(testutil::file_exists(path + ".tmp"));

    // A directory in the target's place makes the final rename fail with EISDIR; the temporary
    // file must be gone afterwards.
    std::string blocked = dir.file("blocked");
    std::filesystem::create_directory(blocked);
    EXPECT_EQ(pflhost::pfl_write_file(blocked.c_str(), "x"), EISDIR);
    EXPECT_FALSE(testutil::file_exists(blocked + ".tmp"));
    EXPECT_EQ(pflhost::pfl_write_file(dir.file("none/p.pfl").c_str(), "x"), ENOENT);
}

} // namespace
