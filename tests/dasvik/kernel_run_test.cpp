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

} // namespace
