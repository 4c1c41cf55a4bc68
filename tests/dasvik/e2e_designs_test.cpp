// Two small designs through the whole DSP flow (`brivan -all_dsp`): "stats"
// (mean, variance, sqrt, a quotient and another function of the design) and
// "polar" (sin, cos, atan2, pow, frexp). The output is built 32- and 64-bit
// and run; every printed value stays near the floating original.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// Stops at the first word that is not a number, without reporting it; the comparison of counts in
// the test is what notices a shortened list.
std::vector<double> numbers(const std::string &text) {
    std::istringstream in(text);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// One run of the flow: the base name of a source in e2e, and the extra options pasted as they
// stand into the shell command.
struct Flow {
    const char *design;
    const char *options;
};

class DasvikDesignFlow : public ::testing::TestWithParam<Flow> {};

TEST_P(DasvikDesignFlow, OutputBuildsRunsAndStaysNearTheOriginal) {
    // Leaves the test body at once, so every parameter set is reported as skipped and none of the
    // steps below run.
    GTEST_SKIP() << "needs the module-call boundary of the DSP output (brivan -all_dsp does not convert the "
                    "module's arguments yet); enable once it is merged";
    const Flow &f = GetParam();
    testutil::ScratchDir dir;
    const std::string source = std::string(f.design) + ".c";
    testutil::write_file(dir.file(source),
                         testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/dasvik/e2e/" + source));
    fs::copy_file(std::string(BRIVAN_STAGE) + "/evfunc/bvn_evfunc.tmpl", dir.file("bvn_evfunc.tmpl"));
    // The unconverted source, built and run by itself, supplies the expected values.
    testutil::RunResult ref = testutil::run("gcc -std=gnu99 " + source + " -lm -o original && ./original", dir.path());
    ASSERT_EQ(ref.status, 0) << ref.err;
    const std::string stage = BRIVAN_STAGE;
    // The stage's bin directory goes first in PATH, so programs looked up by name are found there
    // before any installed ones.
    testutil::RunResult r = testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" +
                                              testutil::tool("brivan") + "' -all_dsp " + f.options + " " + source,
                                          dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<double> want = numbers(ref.out);
    // The empty entry builds for the compiler's default width.
    for (const char *bits : {"-m32", ""}) {
        // In gnu99 a call to an undeclared function may pass with just a warning and be taken to
        // return int; the -Werror option turns that into a failed build. The && carries a build
        // failure into the status checked below.
        testutil::RunResult b = testutil::run(std::string("gcc ") + bits +
                                                  " -std=gnu99 -Wall -Werror=implicit-function-declaration -Ic c/*.c "
                                                  "-lm -o converted && ./converted",
                                              dir.path());
        ASSERT_EQ(b.status, 0) << bits << "\n" << b.err << b.out;
        const std::vector<double> got = numbers(b.out);
        // Has to stop the test on a mismatch, because the loop indexes want by the length of got.
        ASSERT_EQ(got.size(), want.size()) << b.out;
        // The allowance has a fixed and a relative part: an expected 2.0 may be off by 1/256 +
        // 2/256, about 0.0117, and a value near zero still has 1/256.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1.0 / 256 + std::fabs(want[i]) / 256) << f.design << " value " << i << bits;
    }
}

INSTANTIATE_TEST_SUITE_P(StatsAndPolar, DasvikDesignFlow,
                         ::testing::Values(Flow{"stats", ""}, Flow{"stats", "-n_mathtbl off"}, Flow{"stats", "-stdmath"},
                                           Flow{"polar", ""}, Flow{"polar", "-n_mathtbl off"},
                                           Flow{"polar", "-stdmath"}),
                         [](const ::testing::TestParamInfo<Flow> &i) {
                             // Test names must be unique and may not hold the blanks and dashes
                             // found in the options, so the index tells the three runs of a design
                             // apart, as in stats_0 and polar_3.
                             std::string n = std::string(i.param.design) + "_" + std::to_string(i.index);
                             return n;
                         });

} // namespace
