// The fixedp directive parser and the constant-file reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "testutil.h"
#include "toolkit.h"

namespace {

// Keeps the parser's return code beside the directive it filled, because neither tells the whole
// story: a refused total returns 1, a missing fraction returns -1, and both leave the format
// unset.
struct Parsed {
    int result;
    FixedDirective f;
};

// Splits like the directive reader (blanks, tabs, colons, equals signs).
Parsed parse_fixedp(const std::string &text) {
    // The words handed to the parser are plain char pointers, so the text is split in a writable
    // copy that lives until the parse is done.
    std::vector<char> buffer(text.begin(), text.end());
    // The range copied above leaves out the string's terminator, and the splitter gets no length,
    // so the zero has to be added by hand.
    buffer.push_back(0);
    char *w[30] = {};
    // The colon separates words here, so 16:8 arrives as two words and 16:8:e as three, while the
    // point does not, so s.r stays one word for the parser to take apart.
    int n = tk_split(30, w, buffer.data(), " \t:=\n");
    Parsed p{0, FixedDirective{}};
    p.result = dsp_parse_fixedp_directive(&p.f, n, w);
    return p;
}

TEST(DasvikFixedp, Table) {
    struct Case {
        const char *text;
        // The sign, overflow and rounding columns hold the letter itself in lower case, as U
        // becomes 'u', and 0 where none was taken. A total of 8 with fraction 10 keeps 1 integer
        // and 7 fraction bits and records the excess 10 - 8 = 2 as shift under mode 1. Fraction -3
        // keeps 8 and 0 bits with shift 3 under mode 2.
        int result, set, sign, intBits, fracBits, shiftMode, shift, overflow, rounding;
    };
    const Case cases[] = {
        {"fixedp s 16:8 s.r", 0, 1, 's', 8, 8, 0, 0, 's', 'r'},
        {"fixedP U 16:8", 0, 1, 'u', 8, 8, 0, 0, 0, 0},
        {"fixedp 8:10", 0, 1, 0, 1, 7, 1, 2, 0, 0},      // fraction wider than the total
        {"fixedp 8:-3", 0, 1, 0, 8, 0, 2, 3, 0, 0},      // negative fraction
        {"fixedp 16:16", 0, 1, 0, 0, 16, 0, 0, 0, 0},
        {"fixedp 0:0 s r", 1, 0, 0, 0, 0, 0, 0, 0, 0},   // bad total: letters not taken
        {"fixedp 65:8", 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"fixedp 16:65", -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"fixedp 16:8:e", 0, 1, 0, 8, 8, 0, 0, 0, 0},    // e where the overflow letter goes
        {"fixedp 16:8 .e", 0, 1, 0, 8, 8, 0, 0, 0, 'e'},
        {"fixedp 16:8 i.", 0, 1, 0, 8, 8, 0, 0, 'i', 0},
        {"fixedp 16:8 i t", 0, 1, 0, 8, 8, 0, 0, 'i', 't'},
        {"fixedp 16:8_x s", 0, 1, 0, 8, 8, 0, 0, 's', 0}, // fraction cut at _
        {"fixedp 16", -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"fixedp s 16", -1, 0, 's', 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Parsed p = parse_fixedp(c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        EXPECT_EQ(p.f.set, c.set) << c.text;
        EXPECT_EQ(p.f.sign, c.sign) << c.text;
        // The sign is compared before this point because it can be taken although the format is
        // refused, as in "fixedp s 16". The remaining zeros in unset rows are fillers and are not
        // compared.
        if (!c.set) continue;
        EXPECT_EQ(p.f.int_bits, c.intBits) << c.text;
        EXPECT_EQ(p.f.frac_bits, c.fracBits) << c.text;
        EXPECT_EQ(p.f.shift_mode, c.shiftMode) << c.text;
        EXPECT_EQ(p.f.shift, c.shift) << c.text;
        EXPECT_EQ(p.f.overflow, c.overflow) << c.text;
        EXPECT_EQ(p.f.rounding, c.rounding) << c.text;
    }
}

TEST(DasvikFixedp, LettersApplied) {
    struct Case {
        const char *text;
        // Expected record codes: sign s gives 0 and u gives 2, overflow i gives 0 and s gives 1,
        // rounding r gives 1 and e gives 2.
        int sign, overflowMode, roundMode;
    };
    // Starting from an unsigned, wrapping, truncating record.
    const Case cases[] = {
        {"fixedp s 16:8 s.r", 0, 1, 1},
        {"fixedp u 16:8 i.e", 2, 0, 2},
        {"fixedp 0:0 s s.r", 2, 0, 0}, // not set: nothing applied
    };
    for (const Case &c : cases) {
        DspVarRecord r{};
        // Starting at 2 makes the letter s visible, since it must bring the sign down to 0. In a
        // zeroed record it would look the same as a directive that was not applied.
        r.sign = 2;
        DirectiveSpec spec{};
        Parsed p = parse_fixedp(c.text);
        spec.fixed_format = p.f;
        dsp_apply_directive(&r, &spec);
        EXPECT_EQ(r.sign, c.sign) << c.text;
        EXPECT_EQ(r.overflowMode, c.overflowMode) << c.text;
        EXPECT_EQ(r.roundMode, c.roundMode) << c.text;
    }
    // The integer format goes through the same apply call. From a zeroed record, u must raise the
    // sign to 2 and s the overflow mode to 1.
    DspVarRecord r{};
    DirectiveSpec spec{};
    spec.int_format = IntDirective{1, 'u', 12, 's'};
    dsp_apply_directive(&r, &spec);
    EXPECT_EQ(r.sign, 2);
    EXPECT_EQ(r.overflowMode, 1);
}

// (file text) -> entries newest first as "node literal name", and the printed warning.
TEST(DasvikConstFile, Table) {
    struct Case {
        const char *text;
        std::vector<std::string> entries;
        // Holds %s where the warning names the file, since the scratch path is known only at run
        // time.
        std::string printed;
    };
    // A line with fewer than three words ends the reading: entries before it stay, and "0.75 d 9"
    // after it is not taken. Words beyond the third are ignored, and so is a line whose second
    // character is a slash. Two lines for one node both stay in the list.
    const std::vector<Case> cases = {
        {"0.5 __brivan_cnst_000001 42\n1.25 __brivan_cnst_000002 57 extra\n",
         {"57 1.25 __brivan_cnst_000002", "42 0.5 __brivan_cnst_000001"}, ""},
        {"# comment\n/ slash\nx/ second slash\n\n   \n0.5 c 7\n", {"7 0.5 c"}, ""},
        {"0.5 c 7\n0.25 only_two\n0.75 d 9\n", {"7 0.5 c"}, "dasvik Warning : syntax error '%s' line = 2\n"},
        {"0.5 c 7\r\n0.5 d 7\r\n", {"7 0.5 d", "7 0.5 c"}, ""},
    };
    for (const Case &c : cases) {
        testutil::ScratchDir dir;
        std::string path = dir.file("simconst.lst");
        testutil::write_file(path, c.text);
        testing::internal::CaptureStdout();
        // The return value is 0 even for the file with the syntax error, so the printed warning is
        // the only sign of it.
        EXPECT_EQ(dsp_read_const_file(path.c_str()), 0);
        std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> got;
        for (ConstEntry *e = dsp_const_list; e; e = e->next)
            got.push_back(std::to_string(e->nodeId) + " " + e->literal + " " + e->declName);
        EXPECT_EQ(got, c.entries) << c.text;
        std::string expected = c.printed;
        if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(out, expected) << c.text;
        // The list is global, so it is emptied after each case to keep entries out of the next
        // comparison.
        dsp_const_list_free();
    }
    // The later line wins a lookup; a missing file is no error and prints nothing.
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("c.lst"), "0.5 first 7\n0.5 second 7\n");
    dsp_read_const_file(dir.file("c.lst").c_str());
    ASSERT_NE(dsp_const_find(7), nullptr);
    EXPECT_STREQ(dsp_const_find(7)->declName, "second");
    // Emptying the list here lets the null check at the end speak for the missing file alone.
    dsp_const_list_free();
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_read_const_file(dir.file("none.lst").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dsp_const_list, nullptr);
}

// Directive nodes read with this tool's fixedp parser, also inside a port directive.
TEST(DasvikFixedp, DirectiveNodes) {
    CdfgGraph *g = cdfg_new();
    // In the port directive the int part carries its own letters, u and s. The fixed format must
    // show overflow 'i' from its own part, and 12:4 leaves 12 - 4 = 8 integer bits.
    struct Case {
        const char *text;
        int recognised, set, sign, overflow, rounding, intBits, fracBits;
    } cases[] = {
        {"input varname=q fixedP s 16:8 s.r", 1, 1, 's', 's', 'r', 8, 8},
        {"fixedP 8:10", 1, 1, 0, 0, 0, 1, 7}, // accepted here: the fraction wider than the total
        {"output varname=q int u 12 s fixedp u 12:4 i", 1, 1, 'u', 'i', 0, 8, 4},
        {"float", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int32_t d = cdx_create_node_like(g, INFO_DIRECTIVE, 0);
        cdfg_set_int(g, d, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
        cdfg_set_string(g, d, DfgDirective_STR, c.text);
        // Left uninitialised on purpose of the check: the reader has to fill the fixed format even
        // when it returns 0, or the zeros expected for "float" would not hold.
        DirectiveSpec spec;
        EXPECT_EQ(dsp_read_directive(g, d, &spec), c.recognised) << c.text;
        EXPECT_EQ(spec.fixed_format.set, c.set) << c.text;
        EXPECT_EQ(spec.fixed_format.sign, c.sign) << c.text;
        EXPECT_EQ(spec.fixed_format.overflow, c.overflow) << c.text;
        EXPECT_EQ(spec.fixed_format.rounding, c.rounding) << c.text;
        EXPECT_EQ(spec.fixed_format.int_bits, c.intBits) << c.text;
        EXPECT_EQ(spec.fixed_format.frac_bits, c.fracBits) << c.text;
        sim_directive_spec_release(&spec);
    }
    cdfg_free(g);
}

} // namespace
