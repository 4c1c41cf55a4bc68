// Products and quotients on real C: formats written as result lines, dasvik
// with the driver's line, and the C lines gastor writes from its graph.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "dasvik.h"
#include "dasvik_harness.h"
#include "rewrite.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

using namespace dasvik_test;

// Ties the conversion to products.c, whose order of operations fixes the operand names used below.
// Product copies are counted through the file: mul has 000000 and 000001, mul2 has 000002 to
// 000005, mulk has 000006. Quotients have their own count: divide has 000000 and 000001, divk has
// 000002. Moving or adding an operation there would upset the expected statements.
class ProductsDesign : public ConvertDesign {
public:
    ProductsDesign() : ConvertDesign("products.c") {}
};

// One design serves the whole suite. The tests write into the same directory, so none may rely on
// what another left there.
ProductsDesign *design = nullptr;

class DasvikProducts : public ::testing::Test {
protected:
    // Runs once, before the first test. A constructor cannot return a failure, so each test starts
    // by asserting design->ok() and stops there if the setup did not work.
    static void SetUpTestSuite() { design = new ProductsDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
};

// Result lines with signed bounds, or unsigned ones for a line ending in " u".
std::string lines(const std::vector<std::string> &l) {
    std::string s;
    for (std::string x : l) {
        // The length is tested first because x.size() - 2 would wrap around on a shorter string
        // and make compare throw.
        bool u = x.size() > 2 && x.compare(x.size() - 2, 2, " u") == 0;
        if (u) x.erase(x.size() - 2);
        // The tail carries the bounds, so "!i 10 sint 1 mulk a.c" becomes "!i 10 sint 1 mulk a.c 1
        // 1 -1 -1 ;" on a line of its own.
        s += x + (u ? " 1 1 0 0 ;\n" : " 1 1 -1 -1 ;\n");
    }
    return s;
}

// Result lines of the product in mul(): the operand copies m0 (left) and m1
// (right) and the target x.
std::string mul_formats(const std::string &m0, const std::string &m1, const std::string &x) {
    auto line = [](const std::string &name, std::string f) {
        // The mark ends the format here, but lines() looks for it at the end of the whole line, so
        // it is cut off and put back behind a.c. "8 12 u" for m0 gives "!__brivan_mul_000000 8 12
        // ufloat 1 mul a.c u", to which lines() then adds the bounds 0 0.
        bool u = f.size() > 2 && f.compare(f.size() - 2, 2, " u") == 0;
        if (u) f.erase(f.size() - 2);
        return "!" + name + " " + f + (u ? " ufloat 1 mul a.c u" : " sfloat 1 mul a.c");
    };
    return lines({line("__brivan_mul_000000", m0), line("__brivan_mul_000001", m1), line("x", x)});
}

// The same for the quotient in divide(): d0 dividend, d1 divisor.
std::string div_formats(const std::string &d0, const std::string &d1, const std::string &x) {
    // The type is fixed to sfloat and a " u" would not be moved to the line's end, so the three
    // formats must be signed ones.
    return lines({"!__brivan_div_000000 " + d0 + " sfloat 1 divide a.c",
                  "!__brivan_div_000001 " + d1 + " sfloat 1 divide a.c", "!x " + x + " sfloat 1 divide a.c"});
}

const char kA[] = "__brivan_mul_000000", kB[] = "__brivan_mul_000001";

// One table: formats and options in, the statement of the product or
// quotient out. A bucket at 16 fraction bits (the target's) gives 8:12
// operands a stored F of 16 and an own precision of 12.
TEST_F(DasvikProducts, GoldenForms) {
    ASSERT_TRUE(design->ok());
    // what only labels a failure. result and options go to convert() unchanged, and expected is
    // one statement to be found in the C text that comes back.
    struct Case {
        const char *what;
        std::string result;
        std::string options;
        std::string expected;
    };
    const std::string a = kA, b = kB;
    // In the quotient rows the shift is target F + divisor F - dividend F. For 8 16 by 8 8 into 8
    // 16 it is 16 + 8 - 16 = 8 and the dividend moves up; for 8 24 by 8 4 into 8 8 it is 8 + 4 -
    // 24 = -12 and the divisor moves up by 12. The literal 3 becomes 3 << 8 = 768 the same way. A
    // 48-bit dividend moved up by 8 + 24 - 8 = 24 would need 72 bits, more than the double word
    // has, so the helper is called.
    const std::string dA = "__brivan_div_000000", dB = "__brivan_div_000001";
    // A format is integer bits, then fraction bits. A product has the fraction bits of both
    // operands, and the shift is their sum less the target's: 12 + 12 - 16 = 8 in the first row.
    // Widths add up too: 8 12 by 8 12 needs 20 + 20 = 40 bits and takes the double word; under
    // -maxt 24, 4 12 by 3 12 needs 16 + 15 = 31 and stays in the word, while 4 12 by 4 12 needs 32
    // and does not. An integer adds no fraction bits, so 8 12 by an integer into 12 16 moves up by
    // 4.
    const std::vector<Case> cases = {
        {"fits: plain product, 24 fraction bits brought to 16", mul_formats("4 12", "4 12", "8 16"),
         "-rnd 1 -nogrp", "x = _fixedIntLsftTrn( _fixedIntMaskTrn( (" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"wider than maxt at the operands' own precision: the exact product in the double word, rounded once",
         mul_formats("8 12", "8 12", "12 16"), "-rnd 0 -nogrp",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * (long long)" + b + "), 8 ), 8 ) ;"},
        {"the same with -max 16 -maxt 16: a long product of the 16-bit word", mul_formats("4 12", "4 12", "4 12"),
         "-rnd 0 -nogrp -max 16 -maxt 16",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long)" + a + " * (long)" + b + "), 12 ), 12 ) ;"},
        {"wider than maxt 24 but within the 32-bit word with a bit to spare: the exact product in the word",
         mul_formats("4 12", "3 12", "8 16"), "-rnd 0 -nogrp -max 24 -maxt 24",
         "x = _fixedIntLsftRnd( _fixedIntMaskRnd( (" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"no bit to spare (32 bits): rounding up could leave the word, the double word",
         mul_formats("4 12", "4 12", "8 16"), "-rnd 0 -nogrp -max 24 -maxt 24",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * (long long)" + b + "), 8 ), 8 ) ;"},
        {"two unsigned operands need a bit more as a signed product: the double word",
         mul_formats("4 12 u", "3 12 u", "8 16"), "-rnd 0 -nogrp -max 24 -maxt 24",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * (long long)" + b + "), 8 ), 8 ) ;"},
        {"fixed by integer wider than maxt 24, within the word, shifted down: the word product",
         lines({"!__brivan_mul_000006 8 12 sfloat 1 mulk a.c", "!i 10 sint 1 mulk a.c", "!x 12 8 sfloat 1 mulk a.c"}),
         "-rnd 0 -nogrp -max 24 -maxt 24", "x = _fixedIntLsftRnd( _fixedIntMaskRnd( (__brivan_mul_000006 * i), 4 ), 4 ) ;"},
        {"fixed by integer shifted up into the target: the double word",
         lines({"!__brivan_mul_000006 8 12 sfloat 1 mulk a.c", "!i 10 sint 1 mulk a.c", "!x 12 16 sfloat 1 mulk a.c"}),
         "-rnd 0 -nogrp -max 24 -maxt 24", "x = ((long long)((long long)__brivan_mul_000006 * (long long)i) << 4) ;"},
        {"-mul_func: n = 12 + 12 - 16", mul_formats("8 12", "8 12", "12 16"), "-rnd 0 -nogrp -mul_func",
         "x = _BVNSIM_mulLeftCalcSS32( " + a + ", " + b + ", 8, 1 ) ;"},
        {"-mul_func into more fraction bits than the product keeps: n = 0, shifted up",
         mul_formats("8 4", "8 4", "4 12"), "-rnd 0 -nogrp -mul_func -max 16 -maxt 16",
         "x = (_BVNSIM_mulLeftCalcSS32( " + a + ", " + b + ", 0, 1 ) << 4) ;"},
        {"-mul_dword: operands as they stand", mul_formats("8 12", "8 12", "12 16"), "-rnd 0 -nogrp -mul_dword",
         "x = _BVNSIM_Mul32x2_SS32( " + a + ", " + b + ", 24, 16, 1 ) ;"},
        {"unsigned pair", mul_formats("8 12 u", "8 12 u", "12 16"), "-rnd 0 -nogrp -mul_dword",
         "x = _BVNSIM_Mul32x2_UU32( " + a + ", " + b + ", 24, 16, 1 ) ;"},
        {"unsigned left", mul_formats("8 12 u", "8 12", "12 16"), "-rnd 0 -nogrp -mul_func",
         "x = _BVNSIM_mulLeftCalcUS32( " + a + ", " + b + ", 8, 1 ) ;"},
        {"unsigned right", mul_formats("8 12", "8 12 u", "12 16"), "-rnd 0 -nogrp -mul_func",
         "x = _BVNSIM_mulLeftCalcSU32( " + a + ", " + b + ", 8, 1 ) ;"},
        {"a wide target: M = T.I + T.F = 40 > W and the 64-bit helper", mul_formats("16 12", "16 12", "24 16"),
         "-rnd 0 -nogrp -max 40 -maxt 40 -mul_dword", "x = _BVNSIM_Mul32x2_SS64( " + a + ", " + b + ", 24, 16, 1 ) ;"},
        {"M = T.I + T.F = 36 is still narrower than the product: the double word", mul_formats("8 12", "8 12", "20 16"),
         "-rnd 0 -nogrp", "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * (long long)" + b + "), 8 ), 8 ) ;"},
        {"-maxt 40d: the suffixed form at width max", mul_formats("8 12", "8 12", "8 16"), "-rnd 0 -nogrp -maxt 40d",
         "x = _BVNSIM_Mul32x2_SS32( " + a + ", " + b + ", 24, 16, 1 ) ;"},
        {"-maxt 40 without the suffix: the plain wide product", mul_formats("8 12", "8 12", "8 16"),
         "-rnd 0 -nogrp -maxt 40", "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"-maxt 40d with -fdp y: the product stays", mul_formats("8 12", "8 12", "8 16"),
         "-rnd 0 -nogrp -maxt 40d -fdp y",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"-maxt 40d with -fdp m", mul_formats("8 12", "8 12", "8 16"), "-rnd 0 -nogrp -maxt 40d -fdp m",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"-maxt 40d with -mul_func", mul_formats("8 12", "8 12", "8 16"), "-rnd 0 -nogrp -maxt 40d -mul_func",
         "x = _fixedInt64LsftRnd( _fixedInt64MaskRnd( ((long long)" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"-fdp y: the generated function's call", mul_formats("8 12", "8 12", "12 16"), "-rnd 0 -nogrp -fdp y",
         "x = _FDP_MUL_0000( " + a + ", " + b + " ) ;"},
        {"fixed by integer fits: the product keeps 12 bits and is shifted up",
         lines({"!__brivan_mul_000006 8 12 sfloat 1 mulk a.c", "!i 12 sint 1 mulk a.c", "!x 12 16 sfloat 1 mulk a.c"}),
         "-rnd 0 -nogrp", "x = ((__brivan_mul_000006 * i) << 4) ;"},
        {"fixed by a wide integer under -mul_func: n = 12 - 16 is cut to 0",
         lines({"!__brivan_mul_000006 8 12 sfloat 1 mulk a.c", "!i 20 sint 1 mulk a.c", "!x 12 16 sfloat 1 mulk a.c"}),
         "-rnd 0 -nogrp -mul_func", "x = (_BVNSIM_mulLeftCalcSS32( __brivan_mul_000006, i, 0, 1 ) << 4) ;"},
        {"truncating: dividend shifted", div_formats("8 16", "8 8", "8 16"), "-rnd 1 -nogrp",
         "x = ((" + dA + " << 8) / " + dB + ") ;"},
        {"truncating: divisor shifted", div_formats("8 24", "8 4", "8 8"), "-rnd 1 -nogrp",
         "x = (" + dA + " / (" + dB + " << 12)) ;"},
        {"truncating: a shift beyond max is made in the double word", div_formats("16 16", "8 12", "8 16"),
         "-rnd 1 -nogrp", "x = (((long long)" + dA + " << 12) / " + dB + ") ;"},
        {"truncating: a shift beyond the double word takes the exact helper", div_formats("40 8", "8 24", "32 8"),
         "-rnd 1 -nogrp -max 64", "x = _BVNSIM_divSS64( " + dA + ", 40, 8, " + dB + ", 8, 24, 64, 8 ) ;"},
        {"truncating -div_func", div_formats("16 16", "8 12", "8 16"), "-rnd 1 -nogrp -div_func",
         "x = _BVNSIM_divSS32( " + dA + ", 16, 16, " + dB + ", 8, 12, 32, 16 ) ;"},
        {"truncating -div_func -max 40: 64-bit helper", div_formats("16 16", "8 12", "8 16"),
         "-rnd 1 -nogrp -div_func -max 40 -maxt 40",
         "x = _BVNSIM_divSS64( " + dA + ", 16, 16, " + dB + ", 8, 12, 40, 16 ) ;"},
        {"rounding: the exact quotient rounded once by the helper", div_formats("16 16", "8 12", "8 16"),
         "-rnd 0 -nogrp", "x = _BVNSIM_divRndSS32( " + dA + ", 16, " + dB + ", 12, 16, 1 ) ;"},
        {"rounding to even, a 64-bit target", div_formats("16 16", "8 12", "24 16"), "-rnd 2 -nogrp",
         "x = _BVNSIM_divRndSS64( " + dA + ", 16, " + dB + ", 12, 16, 2 ) ;"},
        {"a quotient below the target's precision is masked by truncation",
         lines({"!__brivan_div_000000 8 16 sfloat 1 divide a.c", "!__brivan_div_000001 8 8 sfloat 1 divide a.c",
                "!x 8 12 sfloat 1 divide a.c", "!a 4 16 sfloat 1 divide a.c"}),
         "-rnd 1", "x = _fixedIntMaskTrn( ((" + dA + " << 8) / " + dB + "), 4 ) ;"},
        {"rounding into a stored width above the own precision: rounded there, then shifted up",
         lines({"!__brivan_div_000000 8 16 sfloat 1 divide a.c", "!__brivan_div_000001 8 8 sfloat 1 divide a.c",
                "!x 8 12 sfloat 1 divide a.c", "!a 4 16 sfloat 1 divide a.c"}),
         "-rnd 0", "x = (_BVNSIM_divRndSS32( " + dA + ", 16, " + dB + ", 8, 12, 1 ) << 4) ;"},
        {"an integer literal divisor is scaled", lines({"!__brivan_div_000002 8 16 sfloat 1 divk a.c", "!x 8 8 sfloat 1 divk a.c"}),
         "-rnd 1 -nogrp", "x = (__brivan_div_000002 / 768) ;"},
    };
    // The two quotient rows without -nogrp also give a line for a with 16 fraction bits, and x,
    // itself 8 12, is then stored with 16. Truncation divides to 16 bits and masks the lowest 16 -
    // 12 = 4. Rounding has the helper stop at 12 bits and shifts up by 4 afterwards, so the value
    // is rounded once, at its own precision.
    for (const Case &c : cases) {
        std::string out = design->convert(c.result, c.options);
        // EXPECT lets the remaining rows run after a mismatch, and the whole converted text is
        // printed to show what was written instead.
        EXPECT_TRUE(has_statement(out, c.expected)) << c.what << ": " << c.expected << "\n" << out;
    }
}

// Operands stored with more fraction bits than their own precision (as a
// shared format gives them): the rewrite run in process on records set by
// hand, its graph written back as C by gastor.
TEST_F(DasvikProducts, OperandsReducedToTheirOwnPrecision) {
    ASSERT_TRUE(design->ok());
    // own becomes ownFracBits of both operands while their stored fraction bits are set to 16, so
    // the expected shift is 16 - own: 4 for 12 and 8 for 8. With 8 integer bits each, the product
    // needs 2 * (8 + 12) = 40 or 2 * (8 + 8) = 32 bits.
    struct Case {
        const char *what;
        int own;
        std::string options;
        std::string expected;
    };
    const std::string a = kA, b = kB;
    // expected holds only the product and is looked up with find(), so the rounding wrapped around
    // it plays no part. The -mul_dword row passes 16 + 16 = 32 because its operands keep all their
    // stored bits.
    const std::vector<Case> cases = {
        {"own precision 12: w0 = 40 is wider than maxt: the double word", 12, "",
         "(((long long)" + a + " >> 4) * ((long long)" + b + " >> 4))"},
        {"own precision 8: w0 = 32 fits without fitting", 8, "", "((" + a + " >> 8) * (" + b + " >> 8))"},
        {"-mul_func: reduced operands, n = 12 + 12 - 16", 12, "-mul_func",
         "_BVNSIM_mulLeftCalcSS32( (" + a + " >> 4), (" + b + " >> 4), 8, 1 )"},
        {"-mul_dword: operands not reduced, L.F + R.F = 32", 12, "-mul_dword",
         "_BVNSIM_Mul32x2_SS32( " + a + ", " + b + ", 32, 16, 1 )"},
        {"-fdp y: the call takes the reduced operands", 12, "-fdp y",
         "_FDP_MUL_0000( (" + a + " >> 4), (" + b + " >> 4) )"},
    };
    // The calls in the loop use paths relative to the design's directory, so the starting
    // directory is kept to return to after each case.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    for (const Case &c : cases) {
        // With -nogrp this profile leaves the operands at 12 fraction bits; the stored 16 comes
        // from the loop over dsp_records below.
        testutil::write_file(design->file("qel_work/result.pfl"), mul_formats("8 12", "8 12", "12 16"));
        testutil::write_file(design->file("qel_work/simconst.lst"), "");
        ASSERT_EQ(chdir(design->path().c_str()), 0);
        // The parsed options outlive a case, so without the reset -mul_func from one row would
        // still hold in the next.
        dsp_options_reset();
        std::vector<std::string> words;
        std::istringstream line(kDriverLine + "-rnd 0 -nogrp " + c.options);
        for (std::string w; line >> w;) words.push_back(w);
        std::vector<char *> argv{const_cast<char *>("dasvik")};
        // The pointers lead into the strings of words, so all words are collected first: a later
        // push_back could move the strings and leave argv dangling. The first element stands in
        // the place of the program name, as in main().
        for (std::string &w : words) argv.push_back(w.data());
        ASSERT_EQ(dsp_parse_options(static_cast<int>(argv.size()), argv.data()), 0) << c.what;
        CdfgGraph *g = cdfg_read("qel_work/elb/elb_norvik.cdfg");
        InfoTable *info = inf_read("qel_work/elaboration.inf");
        ProfileTable *table = prof_read("qel_work/result.pfl");
        ASSERT_TRUE(g && info && table);
        dsp_read_const_file("qel_work/simconst.lst");
        dsp_make_declare_table(g, info);
        dsp_update_declare_table(g, table);
        // The precisions are set after the table has been updated from the profile, so that step
        // cannot replace them, and before the conversion that is to use them. Eighteen characters
        // match __brivan_mul_000000 to 000009, hence the second test on the function, which leaves
        // the copies of mul2 and mulk alone. function may be null and is checked before strcmp.
        for (DspVarRecord *r = dsp_records; r; r = r->next)
            if (!std::strncmp(r->name, "__brivan_mul_00000", 18) && r->function && !std::strcmp(r->function, "mul")) {
                r->fracBits = 16;
                r->ownFracBits = c.own;
            }
        // Keeps the conversion's own output out of the test log. GoogleTest allows one capture of
        // stdout at a time, so it is ended before the next case starts another.
        testing::internal::CaptureStdout();
        dsp_convert_expressions(g, info);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cdfg_write(g, "qel_work/c/inproc.cdfg"), 0);
        // Freeing the records still takes the graph, so it comes before cdfg_free. The records and
        // lists are global and would otherwise carry over into the next case.
        dsp_var_records_free(g);
        dsp_member_list_free();
        dsp_const_list_free();
        cdfg_free(g);
        tk_hash_free(info);
        tk_hash_free(table);
        // The working directory belongs to the whole process, so it is put back before gastor is
        // started with design->path() and before the next case or test.
        ASSERT_EQ(chdir(here), 0);
        RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/inproc.cdfg qel_work/c/inproc.c",
                                    design->path());
        ASSERT_EQ(w.status, 0) << w.out;
        std::string out = testutil::read_file(design->file("qel_work/c/inproc.c"));
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << ": " << c.expected << "\n" << out;
    }
}

// Two products in one function under -fdp y: two generated functions, numbered
// in order, standing right in front of the function that calls them.
TEST_F(DasvikProducts, GeneratedFunctionsStandBeforeTheirCaller) {
    ASSERT_TRUE(design->ok());
    // Both products have the same formats, yet each is expected to get a function of its own.
    std::string formats = lines({"!x 12 16 sfloat 1 mul2 a.c", "!y 12 16 sfloat 1 mul2 a.c"});
    // Copies 2 and 3 belong to a * b, 4 and 5 to b * a. Each is 8 + 12 = 20 bits wide, so moving
    // it to the top of 32 bits takes a shift of 12. That leaves 12 + 12 = 24 fraction bits in each
    // operand and 48 in the product, and 48 - 16 = 32 is the rounding shift checked at the end.
    for (int i = 2; i <= 5; ++i)
        formats += lines({"!__brivan_mul_00000" + std::to_string(i) + " 8 12 sfloat 1 mul2 a.c"});
    std::string out = design->convert(formats, "-rnd 0 -nogrp -fdp y");
    EXPECT_TRUE(has_statement(out, "x = _FDP_MUL_0000( __brivan_mul_000002, __brivan_mul_000003 ) ;")) << out;
    EXPECT_TRUE(has_statement(out, "y = _FDP_MUL_0001( __brivan_mul_000004, __brivan_mul_000005 ) ;")) << out;
    size_t f0 = out.find("static inline int _FDP_MUL_0000("), f1 = out.find("static inline int _FDP_MUL_0001(");
    // The parenthesis keeps the search for mul from stopping at mul2. Since mul() has to come
    // before the first generated function, the test also shows that these functions stand at their
    // caller and not at the top of the file.
    size_t caller = out.find("void mul2("), before = out.find("void mul(");
    // find() returns npos, the largest size_t, when the text is missing, and before < f0 would
    // then hold for a function that was never written.
    ASSERT_NE(f0, std::string::npos) << out;
    ASSERT_NE(f1, std::string::npos) << out;
    EXPECT_LT(before, f0);
    EXPECT_LT(f0, f1);
    EXPECT_LT(f1, caller);
    // The plain form: operands moved to the top of 32 bits, the 48-bit
    // fraction of the product rounded to the target's 16.
    for (const char *s : {"A = (A << 12) ;", "B = (B << 12) ;", "Y = ((long long)A * B) ;", "Y = _fixedInt64LsftRnd( Y, 32 ) ;",
                          "return Y ;"})
        EXPECT_TRUE(has_statement(out, s)) << s << "\n" << out;
}

// Operands wider than the word under -fdp y: the generated function takes
// double words and calls the multiply-and-shift helper on them, unreduced.
TEST_F(DasvikProducts, GeneratedFunctionOfDoubleWords) {
    ASSERT_TRUE(design->ok());
    // Each operand has 16 + 20 = 36 bits, too many for a 32-bit word. The helper's shift is 20 +
    // 20 - 16 = 24.
    std::string out = design->convert(mul_formats("16 20", "16 20", "24 16"), "-rnd 0 -nogrp -max 40 -maxt 40 -fdp y");
    EXPECT_TRUE(has_statement(out, "x = _FDP_MUL_0000( __brivan_mul_000000, __brivan_mul_000001 ) ;")) << out;
    EXPECT_NE(out.find("static inline long long _FDP_MUL_0000("), std::string::npos) << out;
    EXPECT_TRUE(has_statement(out, "Y = _BVNSIM_mulLeftCalcSS64( A, B, 24, 1 ) ;")) << out;
    // The helper is called from inside the generated function, and that call too must bring its
    // header along.
    EXPECT_TRUE(testutil::file_exists(design->file("qel_work/c/dsp_mul.h")));
}

// The headers copied next to the output: exactly those called or named in
// sim_usedflg.txt, with the define lines and the 16-bit block; every copy
// compiles in two translation units of one program.
TEST_F(DasvikProducts, HelperHeaderCopies) {
    ASSERT_TRUE(design->ok());
    const std::string installed = std::string(BRIVAN_STAGE) + "/libbrivan/include/";
    auto copied = [&](const char *name) { return testutil::read_file(design->file(std::string("qel_work/c/") + name)); };
    auto exists = [&](const char *name) { return testutil::file_exists(design->file(std::string("qel_work/c/") + name)); };
    // Builds the expected copy by putting the addition right behind the line of the first #define.
    // Comparing whole texts this way means that any other change to the installed header fails the
    // test.
    auto after_first_define = [](const std::string &text, const std::string &addition) {
        size_t at = text.find("#define");
        size_t end = text.find('\n', at) + 1;
        return text.substr(0, end) + addition + text.substr(end);
    };
    const char *all[] = {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_mul_dw.h", "dsp_arith.h", "dsp_ecalc.h"};
    // No product or quotient helper called (the quotients truncate), no
    // sim_usedflg.txt: none of their headers.
    design->convert(lines({"!x 4 12 sfloat 1 mul a.c"}), "-rnd 1 -nogrp");
    // dsp_rnd.h may be present or not after this run; the other five must be absent.
    for (const char *h : all) EXPECT_TRUE(!exists(h) || !std::strcmp(h, "dsp_rnd.h")) << h;

    // A word of sim_usedflg.txt raises the long long define of the header.
    design->convert(lines({"!x 4 12 sfloat 1 mul a.c"}), "-rnd 0 -nogrp", nullptr, "div_func_longlong=1\nother\n\n");
    // Only x of mul() has a format here, so no quotient is converted and the header can come only
    // from the word in the flag text. The word counts with =1 behind it, while the unknown word
    // and the empty line bring in none of the headers checked next.
    EXPECT_EQ(copied("dsp_div.h"),
              after_first_define(testutil::read_file(installed + "dsp_div.h"), "\n#define _BVN_DIV_FUNC_LONGLONG\n\n"));
    for (const char *h : {"dsp_mul.h", "dsp_mul_dw.h", "dsp_arith.h", "dsp_ecalc.h"}) EXPECT_FALSE(exists(h)) << h;

    // Calls raise their headers: the double-word product brings dsp_mul_dw.h
    // and dsp_arith.h, the 64-bit names their define lines.
    const std::string wide = mul_formats("16 12", "16 12", "24 16") + div_formats("16 16", "8 12", "8 16");
    // The target 24 16 needs 24 + 16 = 40 bits, which -max 40 admits, so the product takes the
    // 64-bit helper as in the table of forms.
    design->convert(wide, "-rnd 0 -nogrp -max 40 -maxt 40 -mul_dword -div_func");
    EXPECT_EQ(copied("dsp_mul_dw.h"), after_first_define(testutil::read_file(installed + "dsp_mul_dw.h"),
                                                          "\n#define _BVN_DWORD_MUL_LONGLONG\n\n"));
    EXPECT_EQ(copied("dsp_div.h"),
              after_first_define(testutil::read_file(installed + "dsp_div.h"), "\n#define _BVN_DIV_FUNC_LONGLONG\n\n"));
    EXPECT_EQ(copied("dsp_arith.h"), testutil::read_file(installed + "dsp_arith.h"));
    // The same formats under -mul_func use dsp_mul.h in place of dsp_mul_dw.h, and truncation
    // without -div_func needs no quotient helper. The two absence checks also show that copies
    // from the conversion just before do not stay behind.
    design->convert(wide, "-rnd 1 -nogrp -max 40 -maxt 40 -mul_func", nullptr, "rnd_func\n");
    EXPECT_EQ(copied("dsp_mul.h"),
              after_first_define(testutil::read_file(installed + "dsp_mul.h"), "\n#define _BVN_LEFT_MUL_LONGLONG\n\n"));
    EXPECT_FALSE(exists("dsp_mul_dw.h"));
    EXPECT_FALSE(exists("dsp_div.h"));
    EXPECT_EQ(copied("dsp_rnd.h"), testutil::read_file(installed + "dsp_rnd.h"));
    testutil::write_file(design->file("tu1.c"), "int main(void) { return 0; }\n");
    testutil::write_file(design->file("tu2.c"), "int tu2(void) { return 0; }\n");
    // Puts every copied header into both units and links them into one program, so a function
    // defined with external linkage in a header would clash. -Werror turns any warning from a
    // header into a failure, and -m32 repeats the check with a 32-bit long. The shell pattern is
    // resolved in the design's directory.
    auto compiles = [&](const std::string &what) {
        for (const char *bits : {"-m32", ""}) {
            RunResult b = testutil::run(std::string("gcc ") + bits +
                                            " -std=c99 -Wall -Wextra -Werror "
                                            "$(ls qel_work/c/dsp_*.h | sed 's/^/-include /') tu1.c tu2.c -o two_units",
                                        design->path());
            EXPECT_EQ(b.status, 0) << what << " " << bits << "\n" << b.err;
        }
    };
    // Every header with its define line, then every header at 16 bits.
    design->convert(wide, "-rnd 0 -nogrp -max 40 -maxt 40 -mul_dword -div_func", nullptr, "mul_func_longlong\nrnd_func\n");
    for (const char *h : {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_mul_dw.h", "dsp_arith.h"}) EXPECT_TRUE(exists(h)) << h;
    compiles("define lines");

    // All five headers get this block and are included in one unit, so the #ifndef keeps the macro
    // from being defined again by the second header.
    const std::string block = "\n#ifndef __BVN_MAX_16BIT\n#define __BVN_MAX_16BIT\n#endif\n\n";
    const std::string used = "mul_func\ndiv_func\nrnd_func\nmul_dword\n";
    design->convert(mul_formats("8 8", "8 8", "8 8"), "-rnd 0 -nogrp -max 16 -maxt 16 -tg -mul_dword", nullptr, used);
    for (const char *h : {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_mul_dw.h", "dsp_arith.h"})
        EXPECT_EQ(copied(h), after_first_define(testutil::read_file(installed + h), block)) << h;
    compiles("16-bit block");
    // With -tg kept but the width at 32, the copies must equal the installed headers: the block
    // depends on the 16-bit word, not on -tg alone.
    design->convert(mul_formats("8 8", "8 8", "8 8"), "-rnd 0 -nogrp -max 32 -tg -mul_dword", nullptr, used);
    for (const char *h : {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_arith.h"})
        EXPECT_EQ(copied(h), testutil::read_file(installed + h)) << h;
}

// A header that is needed and cannot be copied fails the run and leaves no
// file behind.
TEST_F(DasvikProducts, HeaderThatCannotBeCopiedFailsTheRun) {
    ASSERT_TRUE(design->ok());
    testutil::write_file(design->file("qel_work/result.pfl"), div_formats("16 16", "8 12", "8 16"));
    testutil::write_file(design->file("qel_work/simconst.lst"), "");
    // Earlier tests may have left copies, which would spoil the check for absence below. Removing
    // the flag text as well leaves the quotient's helper call as the reason dsp_div.h is needed.
    testutil::run("rm -f qel_work/c/dsp_*.h qel_work/sim/sim_usedflg.txt", design->path());
    struct Case {
        const char *what;
        std::string env;
    };
    // The program is started directly, because both its exit status and its message are examined
    // and its environment has to differ from the test's own. The first case takes the variable
    // away; the second points it at a directory that does not hold the header.
    for (const Case &c : {Case{"BRIVAN unset", "env -u BRIVAN "}, Case{"installation without it", "env BRIVAN=/nonexistent "}}) {
        RunResult r = testutil::run(c.env + testutil::tool("dasvik") + " " + kDriverLine + "-rnd 0 -nogrp -div_func",
                                    design->path());
        EXPECT_NE(r.status, 0) << c.what;
        // The message is looked for on standard output, not on the error stream.
        EXPECT_NE(r.out.find("dasvik : Error : "), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_FALSE(testutil::file_exists(design->file("qel_work/c/dsp_div.h"))) << c.what;
    }
}

} // namespace
