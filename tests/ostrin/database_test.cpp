// The profile database read from result.pfl, the text of a format and the
// quantisation of constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ostrin.h"
#include "testutil.h"

namespace {

// The pointers find() returns are reached through context, so a test keeps its Loaded alive for as
// long as it looks at a record.
struct Loaded {
    AnsiConverter context;
    int status = 0;
    std::string out;
};

// Reads the text as result.pfl into a fresh context, capturing what it prints.
void load(Loaded &l, const std::string &text, int overflow = 0, int rounding = 0) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("result.pfl"), text);
    // The defaults have to be in place before the read, because a record takes its overflow and
    // rounding from them: with 1 and 2 set here, the `24 sint` line ends up as 0/24/0/s/1/2.
    l.context.defaultOverflow = overflow;
    l.context.defaultRounding = rounding;
    // Only standard output is captured. What the shared reader writes to the standard error stream
    // never reaches l.out, so a test can tell its messages from the converter's own.
    testing::internal::CaptureStdout();
    l.status = ansi_read_result_pfl(l.context, dir.file("result.pfl").c_str());
    l.out = testing::internal::GetCapturedStdout();
}

// A null function selects the file's globals. An unknown file or path gives nullptr, but the
// function is looked up with at(), so it must exist in the file. The path is the full dotted name,
// such as "s.re".
ProfileVariable *find(AnsiConverter &c, const char *file, const char *function, const char *path) {
    ProfileFile *f = ansi_find_file(c, file);
    if (!f) return nullptr;
    auto &scope = function ? f->functions.at(function)->variables : f->globals;
    auto it = scope.find(path);
    return it == scope.end() ? nullptr : it->second;
}

// Puts the whole format in one string so that a mismatch shows every field at once. A missing
// record becomes "none" and fails the comparison instead of being dereferenced.
std::string format_of(const ProfileVariable *v) {
    if (!v) return "none";
    const FixedFormat &f = v->format;
    return std::to_string(f.kind) + "/" + std::to_string(f.integer_bits) + "/" + std::to_string(f.fraction_bits) +
           "/" + (f.isSigned ? "s" : "u") + "/" + std::to_string(f.overflow) + "/" + std::to_string(f.rounding);
}

// In the expected strings, kind 0 comes from sint and uint lines with one width, and kind 1 from
// sfloat and ufloat lines with integer and fraction widths. Kind 2 is the parent that a dotted
// name brings into being: `s.re` makes both "s", with zero widths, and "s.re", which carries 4/12.
TEST(OstrinResultPfl, LinesGiveRecords) {
    struct Case {
        const char *text;
        const char *file, *function, *path;
        const char *format; // kind/int/frac/sign/ovf/rnd
        int overflow = 0, rounding = 0;
    } cases[] = {
        {"!acc 24 sint 12 main a.c 0 0 0 0 ;\n", "a.c", "main", "acc", "0/24/0/s/0/0"},
        {"!acc 24 sint 12 main a.c 0 0 0 0 ;\n", "a.c", "main", "acc", "0/24/0/s/1/2", 1, 2},
        {"!x 4 12 ufloat 7 f a.c 1 1 1 1 ;\n", "a.c", "f", "x", "1/4/12/u/0/0"},
        // The last line for a variable is its record.
        {"!x 4 12 sfloat 7 f a.c 1 1 1 1 ;\n!x 9 uint 7 f a.c 1 1 1 1 ;\n", "a.c", "f", "x", "0/9/0/u/0/0"},
        {"\n!g 2 30 sfloat 1 _GLOBAL_ b.c 1 1 1 1 ;\n\n", "b.c", nullptr, "g", "1/2/30/s/0/0"},
        {"!s.re 4 12 sfloat 7 _GLOBAL_ b.c 0.5 0.1 -0.1 -0.9 ;\n", "b.c", nullptr, "s", "2/0/0/u/0/0"},
        {"!s.re 4 12 sfloat 7 _GLOBAL_ b.c 0.5 0.1 -0.1 -0.9 ;\n", "b.c", nullptr, "s.re", "1/4/12/s/0/0"},
        // The shared reader takes tabs as blanks.
        {"!x\t4\t12\tsfloat\t7\tf\ta.c\t1\t1\t1\t1\t;\n", "a.c", "f", "x", "1/4/12/s/0/0"},
    };
    for (const Case &c : cases) {
        Loaded l;
        load(l, c.text, c.overflow, c.rounding);
        EXPECT_EQ(l.status, 0) << c.text;
        EXPECT_EQ(format_of(find(l.context, c.file, c.function, c.path)), c.format) << c.text;
    }
}

// Lines the simulation never writes fail the read before any record is made;
// the shared reader says why on the standard error stream.
TEST(OstrinResultPfl, BadLinesFailTheRead) {
    // Each text must fail as a whole. The third one shows that a good first line does not rescue
    // the read.
    const char *texts[] = {
        "!x 4 12 sfloat 7 f a.c 1 1 1 1 1 ;\n",                      // a number after the bounds
        "!x 4 sfloat 7 f a.c 1 1 1 ;\n",                             // three bounds
        "!a 4 sint 1 f a.c 1 1 1 1 ;\n!x 4 sfloat 7 f a.c 1 1 1 ;\n", // after a good line
        "!x -5 sint 7 f a.c 1 1 1 1 ;\n",                            // it wrote fixedP S -2:3 and succeeded
        "!x 99999999999 sint 7 f a.c 1 1 1 1 ;\n",                   // past int: wrapped in the width sums
        "!x 3 70 sfloat 7 f a.c 1 1 1 1 ;\n",                        // wider than 64 bits
        "!x 3 sfloat 7 f a.c 1 1 1 1 ;\n",                           // a fixed-point record without fraction
        "!x 4 12 sint 7 f a.c 1 1 1 1 ;\n",                          // an integer record with a fraction
        "!v x1 y2 double 3 f a.c 1 1 1 1 ;\n",                       // words where numbers stand
        "!x 4.5 sint 7 f a.c 1 1 1 1 ;\n",                           // a width that is no whole number
    };
    for (const char *t : texts) {
        Loaded l;
        load(l, t);
        EXPECT_EQ(l.status, -1) << t;
        EXPECT_EQ(l.out, "") << t;
    }
    // Kept out of the table because this refusal is printed on standard output, with the line
    // number, whereas the rows above must leave that stream empty.
    Loaded l;
    load(l, "!x 4 12 1 3 sfloat 7 f a.c 1 1 1 1 ;\n");
    EXPECT_EQ(l.status, -1);
    EXPECT_NE(l.out.find(":1: 'x' has a width mode, which the ANSI-C output does not take."), std::string::npos) << l.out;
    // Calls the reader directly, since load() always writes a file first; a path that cannot be
    // opened also gives -1.
    AnsiConverter context;
    EXPECT_EQ(ansi_read_result_pfl(context, "/nonexistent/result.pfl"), -1);
}

TEST(OstrinResultPfl, OverflowMarkWarnsAndGoesOn) {
    Loaded l;
    // The leading `?` in place of `!` marks the overflow. The variable still gets its record, the
    // next line is still read and the status stays 0.
    load(l, "?s.re 4 12 sfloat 7 _GLOBAL_ b.c 0.5 0.1 -0.1 -0.9 ;\n!t 3 sint 1 _GLOBAL_ b.c 1 1 1 1 ;\n");
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.out, "warning: found overflowed variable 's.re' in 'result.pfl'.\n");
    ProfileVariable *s = find(l.context, "b.c", nullptr, "s");
    ProfileVariable *re = find(l.context, "b.c", nullptr, "s.re");
    ASSERT_TRUE(s && re);
    // Parent and member are linked both ways. The members map is keyed by the last part, "re",
    // while the scope's map uses the whole path "s.re".
    EXPECT_EQ(re->parent, s);
    EXPECT_EQ(s->members.at("re"), re);
    EXPECT_EQ(format_of(find(l.context, "b.c", nullptr, "t")), "0/3/0/s/0/0");
}

// The return value is the very record held in the function's variables, not a second one. For
// `g.re` it is the parent "g", and in f the later line for x does not displace it.
TEST(OstrinResultPfl, VariableNamedLikeItsFunctionIsTheReturnValue) {
    Loaded l;
    load(l, "!f 4 12 sfloat 7 f a.c 1 1 1 1 ;\n!x 4 12 sfloat 7 f a.c 1 1 1 1 ;\n"
            "!g.re 4 12 sfloat 7 g a.c 1 1 1 1 ;\n");
    ProfileFunction *f = ansi_find_function(l.context, "a.c", "f");
    ProfileFunction *g = ansi_find_function(l.context, "a.c", "g");
    ASSERT_TRUE(f && g);
    ASSERT_NE(f->return_value, nullptr);
    EXPECT_EQ(f->return_value->name, "f");
    ASSERT_NE(g->return_value, nullptr);
    EXPECT_EQ(g->return_value, g->variables.at("g"));
}

// The text gives the total width before the fraction, so 4 integer and 12 fraction bits read
// 16:12. Overflow 1 is s and 0 is i; rounding 0, 1 and 2 are t, e and r. An unknown value drops
// its letter but keeps the dot. Kind 0 prints neither fraction nor modes, and kind 2 has no text
// at all.
TEST(OstrinFormatText, Table) {
    struct Case {
        FixedFormat f;
        const char *text; // null: no text
    } cases[] = {
        {{1, 4, 12, 1, 1, 1, nullptr}, "fixedP S 16:12 s.e"},
        {{1, 0, 8, 0, 0, 0, nullptr}, "fixedP U 8:8 i.t"},
        {{1, 2, 6, 1, 0, 2, nullptr}, "fixedP S 8:6 i.r"},
        {{1, 2, 6, 1, 0, 3, nullptr}, "fixedP S 8:6 i."},
        {{1, 2, 6, 1, 7, 0, nullptr}, "fixedP S 8:6 .t"},
        {{0, 8, 0, 0, 0, 0, nullptr}, "int U 8"},
        {{0, 24, 0, 1, 1, 1, nullptr}, "int S 24"},
        {{2, 8, 0, 1, 0, 0, nullptr}, nullptr},
    };
    for (const Case &c : cases) {
        std::string buffer;
        const char *t = ansi_format_text(c.f, buffer);
        if (!c.text)
            EXPECT_EQ(t, nullptr);
        else
            EXPECT_STREQ(t, c.text);
    }
}

TEST(OstrinQuantize, RoundingTable) {
    // value 2^-4 * v, so the scaled value is v exactly.
    struct Case {
        double v;
        // Mode 0 cuts toward zero, mode 1 rounds to nearest with ties to even, and mode 2 rounds
        // to nearest with ties away from zero. So 2.5 gives 2, 2, 3 but 3.5 gives 3, 4, 4, and the
        // negative rows mirror this.
        int32_t mode0, mode1, mode2;
    } cases[] = {
        {2.5, 2, 2, 3},  {3.5, 3, 4, 4},  {2.6, 2, 3, 3},  {2.4, 2, 2, 2},
        {-2.5, -2, -2, -3}, {-3.5, -3, -4, -4}, {-2.6, -2, -3, -3}, {0.5, 0, 0, 1}, {-0.5, 0, 0, -1},
    };
    for (const Case &c : cases) {
        // Dividing by a power of two changes only the exponent, so 2.5 becomes 0.15625 and comes
        // back as exactly 2.5; a tie stays a tie.
        double value = c.v / 16.0;
        EXPECT_EQ(ansi_quantize_constant(value, 4, 0), c.mode0) << c.v;
        EXPECT_EQ(ansi_quantize_constant(value, 4, 1), c.mode1) << c.v;
        EXPECT_EQ(ansi_quantize_constant(value, 4, 2), c.mode2) << c.v;
        EXPECT_EQ(ansi_quantize_constant64(value, 4, 1), c.mode1) << c.v;
        EXPECT_EQ(ansi_quantize_constant(value, 4, 3), c.mode0) << "unknown mode truncates " << c.v;
    }
}

TEST(OstrinQuantize, Edges) {
    EXPECT_EQ(ansi_quantize_constant(0.15625, 4, 0), 2);
    EXPECT_EQ(ansi_quantize_constant(0.15625, 4, 1), 2);
    EXPECT_EQ(ansi_quantize_constant(0.15625, 4, 2), 3);
    EXPECT_EQ(ansi_quantize_constant(-0.15625, 4, 2), -3);
    // 0.75 * 2^31 is 3 * 2^29, which still fits in 32 bits.
    EXPECT_EQ(ansi_quantize_constant(0.75, 31, 0), 3 << 29);
    for (int mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(ansi_quantize_constant(1.0, 0, mode), 1);
        EXPECT_EQ(ansi_quantize_constant(-0.0, 0, mode), 0);
    }
    EXPECT_EQ(ansi_quantize_constant64(0.5, 40, 0), int64_t(1) << 39);
    EXPECT_EQ(ansi_quantize_constant64(-0.75, 62, 2), -(int64_t(3) << 60));
    // Out of the form: clamped and flagged, never an undefined conversion.
    bool clamped = false;
    // 1.0 * 2^31 is one more than INT32_MAX, so it clamps.
    EXPECT_EQ(ansi_quantize_constant(1.0, 31, 0, &clamped), INT32_MAX);
    EXPECT_TRUE(clamped);
    // -2^31 is exactly INT32_MIN and needs no clamping. The flag was true from the call before, so
    // this also checks that each call writes it afresh, false included.
    EXPECT_EQ(ansi_quantize_constant(-1.0, 31, 0, &clamped), INT32_MIN);
    EXPECT_FALSE(clamped);
    EXPECT_EQ(ansi_quantize_constant(-2.0, 31, 0, &clamped), INT32_MIN);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(ansi_quantize_constant64(4.0, 62, 0, &clamped), INT64_MAX);
    EXPECT_TRUE(clamped);
    // NaN has no nearest limit, so it becomes 0 and is flagged like a clamped value.
    EXPECT_EQ(ansi_quantize_constant(std::nan(""), 4, 0, &clamped), 0);
    EXPECT_TRUE(clamped);
    // Fraction widths outside 0..63 scale exactly.
    EXPECT_EQ(ansi_quantize_constant(96.0, -5, 0, &clamped), 3);
    EXPECT_FALSE(clamped);
    EXPECT_EQ(ansi_quantize_constant64(0x1p-70, 70, 0), 1);
}

} // namespace

namespace {

std::string parsed(const char *text) {
    AnsiConverter context;
    DirectiveFormat f;
    // The splitter takes a writable buffer, so the literal is copied; the copy stays alive until
    // the parse is done because words may point into it.
    std::string copy = text;
    char *words[30];
    // The colon is a separator, so `16:12` and `16 12` reach the parser as the same two words. The
    // dot is not one, so `s.t` arrives as a single word and `i r` as two.
    int n = be_split_directive_words(30, words, copy.data(), " \t:=\n");
    int status = ansi_parse_fixedp_words(context, f, n, words);
    // A field is printed only when its given flag is set and shows as "-" otherwise, so the rows
    // also pin down which fields the parser left alone.
    std::string out = std::to_string(status != 0) + " given=" + std::to_string(f.formatGiven) +
                      " sign=" + (f.signGiven ? (f.isUnsigned ? "u" : "s") : "-") +
                      " width=" + (f.widthGiven ? std::to_string(f.intBits) + ":" + std::to_string(f.fracBits) : "-") +
                      " ovf=" + (f.overflowGiven ? std::to_string(f.overflow) : "-") +
                      " rnd=" + (f.roundingGiven ? std::to_string(f.rounding) : "-");
    return out;
}

// The words give total width, then fraction: `16 8` becomes 8:8 and `12 12` becomes 0:12. A
// fraction above the total, a total of 70 or a negative fraction fails with no width recorded,
// although given is already 1; a lone width fails with given at 0. In `x.e` the unknown overflow
// letter is passed over and the rounding is still taken.
TEST(OstrinFixedp, Words) {
    struct Case {
        const char *text, *expected; // failure flag, then the fields written
    } cases[] = {
        {"fixedp s 16 8 s.t", "0 given=1 sign=s width=8:8 ovf=1 rnd=0"},
        {"fixedp 16 8 i r", "0 given=1 sign=- width=8:8 ovf=0 rnd=2"},
        {"fixedp U 12 12", "0 given=1 sign=u width=0:12 ovf=- rnd=-"},
        {"fixedp 16 20 s.t", "1 given=1 sign=- width=- ovf=- rnd=-"},
        {"fixedp 70 8 s.t", "1 given=1 sign=- width=- ovf=- rnd=-"},
        {"fixedp 16", "1 given=0 sign=- width=- ovf=- rnd=-"},
        {"fixedp 16 8_2 x.e", "0 given=1 sign=- width=8:8 ovf=- rnd=1"},
        {"fixedP S 16:12 s.e", "0 given=1 sign=s width=4:12 ovf=1 rnd=1"},
        {"fixedp 16 -1 s.t", "1 given=1 sign=- width=- ovf=- rnd=-"},
    };
    for (const Case &c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

} // namespace
