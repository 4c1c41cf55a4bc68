// A converted kernel in a file of its own, built with gcc (32 and 64 bits)
// against dsp_rnd.h and linked with a hand-written driver that passes
// integers in the result table's formats and predicts every result exactly.
#include <gtest/gtest.h>

#include <string>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

TEST(DasvikKernel, CompilesAndComputesWhatTheHelpersPredict) {
    selvad_test::Design d(selvad_test::Sources{{"kern.c", fixture("kern.c")}, {"main.c", fixture("kern_main.c")}});
    ASSERT_TRUE(d.ok());
    testutil::write_file(d.file("qel_work/result.pfl"),
                         "!a 4 12 sfloat 3 kern kern.c 7.9 0.1 -0.1 -7.9 ;\n"
                         "!b 4 8 sfloat 3 kern kern.c 7.9 0.1 -0.1 -7.9 ;\n"
                         "!c 4 10 sfloat 3 kern kern.c 7.9 0.1 -0.1 -7.9 ;\n"
                         "!s 5 10 sfloat 5 kern kern.c 15 0.1 -0.1 -15 ;\n"
                         "!d 6 10 sfloat 6 kern kern.c 30 0.1 -0.1 -30 ;\n"
                         "!acc_out 6 8 sfloat 1 _GLOBAL_ kern.c 30 0.1 -0.1 -30 ;\n"
                         "!level_out 6 10 sfloat 2 _GLOBAL_ kern.c 30 0.1 -0.1 -30 ;\n");
    testutil::write_file(d.file("qel_work/simconst.lst"), "");
    RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                    kDriverLine + "-max 32 -maxt 32 -rnd 0 -ovf 1 -nogrp",
                                d.path());
    ASSERT_EQ(r.status, 0) << r.out;
    RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg -mfile qel_work/c/dsp_",
                                d.path());
    ASSERT_EQ(w.status, 0) << w.out;
    ASSERT_TRUE(testutil::file_exists(d.file("qel_work/c/dsp_rnd.h")));
    testutil::write_file(d.file("driver.c"), fixture("kern_driver.c"));
    for (const char *bits : {"-m32", ""}) {
        RunResult b = testutil::run(std::string("gcc ") + bits +
                                        " -std=c99 -Wall -Werror=implicit-function-declaration -include "
                                        "qel_work/c/dsp_rnd.h qel_work/c/dsp_kern.c driver.c -o kernel_run",
                                    d.path());
        ASSERT_EQ(b.status, 0) << bits << "\n" << b.err << testutil::read_file(d.file("qel_work/c/dsp_kern.c"));
        RunResult run = testutil::run("./kernel_run", d.path());
        EXPECT_EQ(run.status, 0) << bits << "\n" << run.out << testutil::read_file(d.file("qel_work/c/dsp_kern.c"));
        EXPECT_EQ(run.out, "OK\n") << bits;
    }
}

// A product and a quotient whose formats force each form, converted under
// every option that selects one; the kernel file compiled 32- and 64-bit
// against the headers dasvik copied, and checked by a hand driver. Signed
// overflow traps; shifts of negative values are the arithmetic shifts gcc
// defines, which the integer output relies on.
TEST(DasvikKernel, ProductAndQuotientFormsComputeTheirPredictions) {
    selvad_test::Design d(selvad_test::Sources{{"kmul.c", fixture("kmul.c")}, {"main.c", fixture("kmul_main.c")}});
    ASSERT_TRUE(d.ok());
    const std::string bounds = " 1 1 -1 -1 ;\n";
    std::string result;
    for (const char *n : {"a", "b", "__brivan_mul_000000", "__brivan_mul_000001"})
        result += std::string("!") + n + " 8 12 sfloat 1 kmul kmul.c" + bounds;
    for (const char *n : {"d", "__brivan_div_000000"}) result += std::string("!") + n + " 16 16 sfloat 1 kmul kmul.c" + bounds;
    for (const char *n : {"c", "__brivan_div_000001"}) result += std::string("!") + n + " 8 12 sfloat 1 kmul kmul.c" + bounds;
    result += "!p_out 12 20 sfloat 1 _GLOBAL_ kmul.c" + bounds + "!q_out 8 16 sfloat 1 _GLOBAL_ kmul.c" + bounds;
    testutil::write_file(d.file("qel_work/result.pfl"), result);
    testutil::write_file(d.file("qel_work/simconst.lst"), "");
    testutil::write_file(d.file("driver.c"), fixture("kmul_driver.c"));
    struct Run {
        const char *options;
        const char *product;
        const char *quotient;
    };
    // Whatever form the options select, the product and the quotient are the
    // exact results rounded once by the target's mode (-rnd 0 rounds, -rnd 1
    // truncates), as the simulation computes them.
    for (const Run &run : {Run{"-rnd 0", "rnd", "rnd"}, Run{"-rnd 0 -mul_func", "rnd", "rnd"},
                           Run{"-rnd 0 -mul_dword", "rnd", "rnd"}, Run{"-rnd 0 -fdp y", "rnd", "rnd"},
                           Run{"-rnd 0 -fdp m", "rnd", "rnd"}, Run{"-rnd 0 -maxt 40d", "rnd", "rnd"},
                           Run{"-rnd 0 -div_func", "rnd", "rnd"}, Run{"-rnd 0 -max 40", "rnd", "rnd"},
                           Run{"-rnd 0 -max 40 -div_func", "rnd", "rnd"}, Run{"-rnd 1", "trn", "trn"},
                           Run{"-rnd 1 -div_func", "trn", "trn"}, Run{"-rnd 1 -max 40", "trn", "trn"},
                           Run{"-rnd 1 -mul_func", "trn", "trn"}}) {
        testutil::run("rm -f qel_work/c/dsp_*", d.path());
        RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                        kDriverLine + "-ovf 1 -nogrp " + run.options,
                                    d.path());
        ASSERT_EQ(r.status, 0) << run.options << "\n" << r.out;
        RunResult w = testutil::run(
            testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg -mfile qel_work/c/dsp_", d.path());
        ASSERT_EQ(w.status, 0) << w.out;
        const std::string c_file = testutil::read_file(d.file("qel_work/c/dsp_kmul.c"));
        for (const char *bits : {"-m32", ""}) {
            RunResult b = testutil::run(std::string("gcc ") + bits +
                                            " -std=c99 -Wall -Werror=implicit-function-declaration "
                                            "-fsanitize=undefined -fno-sanitize=shift-base -fno-sanitize-recover=all "
                                            "$(ls qel_work/c/dsp_*.h 2>/dev/null | sed 's/^/-include /') "
                                            "qel_work/c/dsp_kmul.c driver.c -o kernel_run",
                                        d.path());
            ASSERT_EQ(b.status, 0) << run.options << " " << bits << "\n" << b.err << c_file;
            RunResult x = testutil::run(std::string("./kernel_run ") + run.product + " " + run.quotient, d.path());
            EXPECT_EQ(x.out, "OK\n") << run.options << " " << bits << "\n" << x.err << c_file;
        }
    }
}

} // namespace
