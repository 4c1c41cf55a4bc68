// Products and quotients on real C: formats written as result lines, dasvik
// with the driver's line, and the C lines gastor writes from its graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

class ProductsDesign : public selvad_test::Design {
public:
    ProductsDesign() : selvad_test::Design(selvad_test::Sources{{"a.c", fixture("products.c")}}) {}
    std::string convert(const std::string &result, const std::string &options, RunResult *run = nullptr,
                        const std::string &used = "") const {
        testutil::write_file(file("qel_work/result.pfl"), result);
        testutil::write_file(file("qel_work/simconst.lst"), "");
        testutil::run("rm -f qel_work/c/dsp_*.h qel_work/sim/sim_usedflg.txt", path());
        if (!used.empty()) testutil::write_file(file("qel_work/sim/sim_usedflg.txt"), used);
        RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                        kDriverLine + options,
                                    path());
        EXPECT_EQ(r.status, 0) << r.out;
        if (run) *run = r;
        RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg qel_work/c/out.c",
                                    path());
        EXPECT_EQ(w.status, 0) << w.out;
        return testutil::read_file(file("qel_work/c/out.c"));
    }
};

ProductsDesign *design = nullptr;

class DasvikProducts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { design = new ProductsDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
};

bool has_statement(const std::string &text, const std::string &statement) {
    for (std::string l : brivan_test::lines_of(text)) {
        l.erase(0, l.find_first_not_of(' '));
        if (size_t c = l.find(" //"); c != std::string::npos) l.erase(c);
        if (l == statement) return true;
    }
    return false;
}

// Result lines with signed bounds, or unsigned ones for a line ending in " u".
std::string lines(const std::vector<std::string> &l) {
    std::string s;
    for (std::string x : l) {
        bool u = x.size() > 2 && x.compare(x.size() - 2, 2, " u") == 0;
        if (u) x.erase(x.size() - 2);
        s += x + (u ? " 1 1 0 0 ;\n" : " 1 1 -1 -1 ;\n");
    }
    return s;
}

// Result lines of the product in mul(): the operand copies m0 (left) and m1
// (right) and the target x.
std::string mul_formats(const std::string &m0, const std::string &m1, const std::string &x) {
    auto line = [](const std::string &name, std::string f) {
        bool u = f.size() > 2 && f.compare(f.size() - 2, 2, " u") == 0;
        if (u) f.erase(f.size() - 2);
        return "!" + name + " " + f + (u ? " ufloat 1 mul a.c u" : " sfloat 1 mul a.c");
    };
    return lines({line("__brivan_mul_000000", m0), line("__brivan_mul_000001", m1), line("x", x)});
}

// The same for the quotient in divide(): d0 dividend, d1 divisor.
std::string div_formats(const std::string &d0, const std::string &d1, const std::string &x) {
    return lines({"!__brivan_div_000000 " + d0 + " sfloat 1 divide a.c",
                  "!__brivan_div_000001 " + d1 + " sfloat 1 divide a.c", "!x " + x + " sfloat 1 divide a.c"});
}

const char kA[] = "__brivan_mul_000000", kB[] = "__brivan_mul_000001";

// One table: formats and options in, the statement of the product or
// quotient out. A bucket at 16 fraction bits (the target's) gives 8:12
// operands a stored F of 16 and an own precision of 12.
TEST_F(DasvikProducts, GoldenForms) {
    ASSERT_TRUE(design->ok());
    struct Case {
        const char *what;
        std::string result;
        std::string options;
        std::string expected;
    };
    const std::string a = kA, b = kB;
    const std::string dA = "__brivan_div_000000", dB = "__brivan_div_000001";
    const std::vector<Case> cases = {
        {"fits: plain product, 24 fraction bits brought to 16", mul_formats("4 12", "4 12", "8 16"),
         "-rnd 1 -nogrp", "x = _fixedIntLsftTrn( _fixedIntMaskTrn( (" + a + " * " + b + "), 8 ), 8 ) ;"},
        {"fitted with the target's 12 integer bits: both down to 10", mul_formats("8 12", "8 12", "12 16"),
         "-rnd 0 -nogrp", "x = _fixedIntLsftRnd( _fixedIntMaskRnd( ((" + a + " >> 2) * (" + b + " >> 2)), 4 ), 4 ) ;"},
        {"fitting lowers the left operand on a tie: (12,12) to (10,11)", mul_formats("8 12", "8 12", "11 16"),
         "-rnd 0 -nogrp", "x = _fixedIntLsftRnd( _fixedIntMaskRnd( ((" + a + " >> 2) * (" + b + " >> 1)), 5 ), 5 ) ;"},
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
        {"dividend shifted", div_formats("8 16", "8 8", "8 16"), "-rnd 0 -nogrp",
         "x = ((" + dA + " << 8) / " + dB + ") ;"},
        {"divisor shifted", div_formats("8 24", "8 4", "8 8"), "-rnd 0 -nogrp",
         "x = (" + dA + " / (" + dB + " << 12)) ;"},
        {"shift cut at max: the quotient takes the rest", div_formats("16 16", "8 12", "8 16"), "-rnd 0 -nogrp",
         "x = ((" + dA + " / " + dB + ") << 12) ;"},
        {"-div_func", div_formats("16 16", "8 12", "8 16"), "-rnd 0 -nogrp -div_func",
         "x = _BVNSIM_divSS32( " + dA + ", 16, 16, " + dB + ", 8, 12, 32, 16 ) ;"},
        {"-div_func -max 40: 64-bit helper", div_formats("16 16", "8 12", "8 16"), "-rnd 0 -nogrp -div_func -max 40 -maxt 40",
         "x = _BVNSIM_divSS64( " + dA + ", 16, 16, " + dB + ", 8, 12, 40, 16 ) ;"},
        {"a quotient below the target's precision is masked by truncation",
         lines({"!__brivan_div_000000 8 16 sfloat 1 divide a.c", "!__brivan_div_000001 8 8 sfloat 1 divide a.c",
                "!x 8 12 sfloat 1 divide a.c", "!a 4 16 sfloat 1 divide a.c"}),
         "-rnd 0", "x = _fixedIntMaskTrn( ((" + dA + " << 8) / " + dB + "), 4 ) ;"},
        {"an integer literal divisor is scaled", lines({"!__brivan_div_000002 8 16 sfloat 1 divk a.c", "!x 8 8 sfloat 1 divk a.c"}),
         "-rnd 0 -nogrp", "x = (__brivan_div_000002 / 768) ;"},
    };
    for (const Case &c : cases) {
        std::string out = design->convert(c.result, c.options);
        EXPECT_TRUE(has_statement(out, c.expected)) << c.what << ": " << c.expected << "\n" << out;
    }
}

} // namespace
