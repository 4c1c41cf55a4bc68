// The expression rewrite on real C: formats written as result lines, dasvik
// with the driver's line, and the C lines gastor writes from its graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

// Binds the shared conversion harness to rewrite.c, so a test supplies only result lines and
// options and gets the converted C back as text.
class RewriteDesign : public ConvertDesign {
public:
    RewriteDesign() : ConvertDesign("rewrite.c") {}
};

// One design serves the whole suite, and its working directory keeps what earlier runs wrote. A
// test therefore has to write its own formats before it looks at any output.
RewriteDesign *design = nullptr;

class DasvikRewrite : public ::testing::Test {
protected:
    // Runs once before the first test. Whether the design could be built is asked later through
    // ok(), at the start of each test.
    static void SetUpTestSuite() { design = new RewriteDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
};

// Adds a newline to every entry. Entries that already end in one, as those made by line() below
// do, leave an empty line between records.
std::string lines(const std::vector<std::string> &l) {
    std::string s;
    for (const std::string &x : l) s += x + "\n";
    return s;
}

// One run per format table; the statements each table is about.
TEST_F(DasvikRewrite, GoldenStatements) {
    ASSERT_TRUE(design->ok());
    // The negative lower bounds mark a variable as signed. Cases about unsigned variables write
    // their bounds out as 0 0 instead.
    const std::string signed_bounds = " 1 1 -1 -1 ;\n";
    auto line = [&](const std::string &head) { return head + signed_bounds; };
    struct Case {
        const char *what;
        // In a result line such as "!x 4 12 sfloat" the two numbers are integer and fraction bits,
        // so x is stored as its value times 4096. Integer records carry a single width, and a
        // leading ? in place of ! marks a variable that overflowed.
        std::string result;
        // Without -nogrp, variables are aligned in buckets, which changes the statement. Copying
        // 12 fraction bits to a variable with 10 then masks the two low bits and keeps the scale,
        // where -nogrp would shift them out.
        std::string options;
        // Only these statements are looked for; the rest of the output is not compared.
        std::vector<std::string> expected; // statements, as gastor writes them
    };
    // Shifts are differences of fraction bits. For a with 12, b with 8 and x with 10, b moves up
    // by 4 to match a, and the sum then drops 12 - 10 = 2. With a at 6:26 and b at 8:8 the aligned
    // sum needs 8 + 26 = 34 bits, so it is computed in long long. Literals are scaled by their
    // target: 0.25 at 12 fraction bits is 1024, and -2.5 at 8 is -640.
    const std::vector<Case> cases = {
        {"widening and narrowing copies, returns, initialisers",
         lines({line("!y 4 8 sfloat 1 assign a.c"), line("!x 4 12 sfloat 1 assign a.c"),
                line("!up 4 12 sfloat 1 up a.c"), line("!y 4 8 sfloat 1 up a.c"),
                line("!quarter 4 12 sfloat 1 quarter a.c"), line("!g 4 12 sfloat 1 _GLOBAL_ a.c"),
                line("!t 4 12 sfloat 1 _GLOBAL_ a.c")}),
         "-rnd 0 -ovf 1 -nogrp",
         {"x = (y << 4) ;", "return (y << 4) ;", "return 1024 ;", "int g = 2048;",
          "int t[2][2] = {{2048, 4096}, {6144, 8192}};"}},
        {"a narrowing copy rounds",
         lines({line("!y 4 12 sfloat 1 assign a.c"), line("!x 4 8 sfloat 1 assign a.c")}), "-rnd 0 -ovf 1 -nogrp",
         {"x = _fixedIntLsftRnd( y, 4 ) ;"}},
        {"a bucket gives x two bits below its precision: the copy is masked",
         lines({line("!y 4 12 sfloat 1 assign a.c"), line("!x 4 10 sfloat 1 assign a.c")}), "-rnd 0 -ovf 1",
         {"x = _fixedIntMaskRnd( y, 2 ) ;"}},
        {"to integers: truncation whatever the mode; an overflowed 16-bit target wraps",
         lines({line("!y 4 10 sfloat 1 to_int a.c"), line("!i 12 sint 1 to_int a.c"),
                line("?s 16 sint 1 to_int a.c")}),
         "-rnd 0 -ovf 1 -nogrp",
         {"i = _fixedIntLsftTrn( y, 10 ) ;", "s = _fixedInt32Wrp( _fixedIntLsftTrn( y, 10 ), 16 ) ;"}},
        {"a sum dropped with rounding",
         lines({line("!a 4 12 sfloat 1 sum a.c"), line("!b 4 8 sfloat 1 sum a.c"), line("!x 5 10 sfloat 1 sum a.c")}),
         "-rnd 0 -ovf 1 -nogrp", {"x = _fixedIntLsftRnd( _fixedIntMaskRnd( (a + (b << 4)), 2 ), 2 ) ;"}},
        {"a sum wider than the word: exact in the double word, rounded once",
         lines({line("!a 6 26 sfloat 1 sum a.c"), line("!b 8 8 sfloat 1 sum a.c"), line("!x 8 24 sfloat 1 sum a.c")}),
         "-rnd 0 -ovf 1 -nogrp", {"x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)a + ((long long)b << 18)), 2 ), 2 ) ;"}},
        {"comparisons: no widening of the left operand; a fixed 0/1 result is scaled",
         lines({line("!a 4 12 sfloat 1 compare a.c"), line("!b 4 8 sfloat 1 compare a.c"),
                line("!fl 4 8 sfloat 1 compare a.c")}),
         "-rnd 0 -ovf 1 -nogrp", {"if( (a < (b << 4)) ){", "fl = ((a < (b << 4)) << 8) ;"}},
        {"conditional branches and an integer operator for a fixed target",
         lines({line("!a 4 12 sfloat 1 choose a.c"), line("!x 4 10 sfloat 1 choose a.c"),
                line("!z 8 8 sfloat 1 choose a.c")}),
         "-rnd 0 -ovf 1 -nogrp", {"x = (c ? _fixedIntLsftRnd( a, 2 ) : 512) ;", "z = ((ia % ib) << 8) ;"}},
        {"the mask put around the statement when nothing new was built",
         lines({line("!a 4 12 sfloat 1 sum a.c"), line("!b 4 12 sfloat 1 sum a.c"), line("!x 4 10 sfloat 1 sum a.c")}),
         "-rnd 0 -ovf 1", {"x = _fixedIntMaskRnd( (a + b), 2 ) ;"}},
        {"a wide sum widens its left operand; a comparison never does",
         lines({line("!a 4 12 sfloat 1 sum a.c"), line("!b 4 8 sfloat 1 sum a.c"), line("!x 20 20 sfloat 1 sum a.c"),
                line("!a 4 12 sfloat 1 compare a.c"), line("!b 4 8 sfloat 1 compare a.c"),
                line("!fl 20 20 sfloat 1 compare a.c")}),
         "-max 40 -rnd 0 -ovf 1 -nogrp",
         {"x = ((long long)((long long)a + (b << 4)) << 8) ;", "fl = ((a < (b << 4)) << 20) ;"}},
        {"a negated literal is rescaled in place; a negated variable is dropped with rounding",
         lines({line("!x 4 8 sfloat 1 neg a.c"), line("!y 4 12 sfloat 1 neg a.c")}), "-rnd 0 -ovf 1 -nogrp",
         {"x = -640 ;", "x = _fixedIntLsftRnd(  -y, 4 ) ;"}},
        {"unsigned rounding names for the one addition with a declared unsigned int",
         lines({"!a 4 12 ufloat 1 usum a.c 1 1 0 0 ;\n", "!u 4 uint 1 usum a.c 3 3 0 0 ;\n",
                "!b 4 12 ufloat 1 usum a.c 1 1 0 0 ;\n", "!x 8 8 ufloat 1 usum a.c 1 1 0 0 ;\n",
                "!y 8 8 ufloat 1 usum a.c 1 1 0 0 ;\n"}),
         "-rnd 0 -ovf 1 -nogrp",
         {"x = _fixedUIntLsftRnd( _fixedIntMaskRnd( (a + (u << 12)), 4 ), 4 ) ;",
          "y = _fixedIntLsftRnd( _fixedIntMaskRnd( (a + b), 4 ), 4 ) ;"}},
        {"an unsigned overflowed target wraps modulo its width; a long literal gets LL",
         lines({"?x 20 20 ufloat 1 assign a.c 1 1 0 0 ;\n", "!y 20 20 ufloat 1 assign a.c 1 1 0 0 ;\n",
                line("!g 20 20 sfloat 1 _GLOBAL_ a.c")}),
         "-rnd 0 -ovf 1 -nogrp", {"x = _fixedUInt64Wrp( y, 40 ) ;", "long long g = 524288LL;"}},
    };
    // The cases reuse the same design with new formats and options. A missing statement does not
    // stop the loop, and the message carries the case and the full output.
    for (const Case &c : cases) {
        std::string out = design->convert(c.result, c.options);
        for (const std::string &statement : c.expected)
            EXPECT_TRUE(has_statement(out, statement)) << c.what << ": " << statement << "\n" << out;
    }
}

// A sum whose aligned operands do not fit the double word (40 integer and 30
// fraction bits under -max 64) cannot be computed as simulated: the run says
// so and fails, the other statements still written.
TEST_F(DasvikRewrite, SumWiderThanTheDoubleWordFailsTheRun) {
    ASSERT_TRUE(design->ok());
    // The 40 integer bits come from a and the 30 fraction bits from b, which makes 70 after
    // alignment. The target x has 40 + 24 = 64 bits and would fit, so the failure comes from the
    // operands.
    testutil::write_file(design->file("qel_work/result.pfl"),
                         lines({"!a 40 0 sfloat 1 sum a.c 1 1 -1 -1 ;", "!b 10 30 sfloat 1 sum a.c 1 1 -1 -1 ;",
                                "!x 40 24 sfloat 1 sum a.c 1 1 -1 -1 ;"}));
    // Written empty so that no constant entries from an earlier run take part.
    testutil::write_file(design->file("qel_work/simconst.lst"), "");
    // The tool is started directly here because the test needs its exit status, while convert()
    // hands back only the text.
    RunResult run = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                      kDriverLine + "-rnd 0 -ovf 1 -nogrp -max 64 -maxt 64",
                                  design->path());
    // An exit status keeps eight bits, so 255 is also how an exit with -1 appears.
    EXPECT_EQ(run.status, 255) << run.out;
    EXPECT_NE(run.out.find("dasvik error : a sum or comparison in 'sum' (line 30) needs 70 bits, more than the "
                           "double word holds"),
              std::string::npos)
        << run.out;
}

// dsp_rnd.h is copied exactly when the output calls one of its helpers.
TEST_F(DasvikRewrite, HelperHeaderOnlyWhenCalled) {
    ASSERT_TRUE(design->ok());
    // Every value only widens: shifts, no helper.
    design->convert("!y 4 8 sfloat 1 assign a.c 1 1 -1 -1 ;\n!x 4 8 sfloat 1 assign a.c 1 1 -1 -1 ;\n"
                    "!out 4 8 sfloat 1 _GLOBAL_ a.c 1 1 -1 -1 ;\n",
                    "-rnd 0 -ovf 1 -nogrp -max 32");
    // The directory is shared with runs that do call helpers, so this also shows that no header
    // from such a run is left behind.
    for (const char *h : {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_mul_dw.h", "dsp_arith.h", "dsp_ecalc.h"})
        EXPECT_FALSE(testutil::file_exists(design->file(std::string("qel_work/c/") + h))) << h;
    // Going from 12 to 8 fraction bits drops four bits with rounding, which takes a helper call
    // and so brings in the header.
    design->convert("!y 4 12 sfloat 1 assign a.c 1 1 -1 -1 ;\n!x 4 8 sfloat 1 assign a.c 1 1 -1 -1 ;\n",
                    "-rnd 0 -ovf 1 -nogrp");
    // Stops the test if the header is absent, since the comparison below reads it.
    ASSERT_TRUE(testutil::file_exists(design->file("qel_work/c/dsp_rnd.h")));
    // The copy must equal the staged header in full, so a change to the helpers belongs in the
    // staged file.
    EXPECT_EQ(testutil::read_file(design->file("qel_work/c/dsp_rnd.h")),
              testutil::read_file(std::string(BRIVAN_STAGE) + "/libbrivan/include/dsp_rnd.h"));
}

} // namespace
