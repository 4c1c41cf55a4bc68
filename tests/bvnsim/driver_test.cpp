// The simulation program through the driver: stub tools stand in for the
// inserters, the compiler and the run are real. The program's exit status
// decides the phase: 0 copies result.pfl out; 1 fails the phase and, with
// -erep, leads to the error report; 2 fails it without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../brivan/harness.h"
#include "bench_tables.h"

namespace {

namespace fs = std::filesystem;

const char *const kSimvar = bvnsim_test::kBenchSimvar;

struct Row {
    const char *what, *args;
    std::string simopt;
    const char *simvar;
    int status;
    bool result_copied, error_report;
    const char *message = nullptr; // in the run's output, when given
};

TEST(DriverRunsTheSimulation, StatusDecidesThePhase) {
    const Row rows[] = {
        {"passes", "-g x.c", "-max 32\n", kSimvar, 0, true, false},
        {"over the rate, error report", "-g -erep x.c", "-max 32\n-erate 0.1\n", kSimvar, 251, false, true},
        {"setup error, error report asked", "-g -erep x.c", "-max 32\n", "$FMT_1_0$\n", 251, false, false},
        // Damaged option files in the program the driver builds (-m32 -O2):
        // a NUL byte crashed it; a width past 32 bits wrapped to 32.
        {"NUL byte in the options", "-g -erep x.c", std::string("-max 32\n\0\n", 9), kSimvar, 251, false, false,
         "qel_work/simopt.txt:2: a NUL byte in the line"},
        {"width past 32 bits", "-g x.c", "-max 4294967328\n", kSimvar, 251, false, false,
         "qel_work/simopt.txt:1: the -max width \"4294967328\" is not a whole number from 1 to 64"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        brivan_test::DriverHarness h;
        h.install_stubs({"g++", "gcc"});
        // the real run-time in the installation the driver compiles against
        std::string stage = std::string(BRIVAN_STAGE) + "/libbrivan/";
        fs::copy_file(stage + "include/bvnsim2.h", h.install() + "/libbrivan/include/bvnsim2.h");
        for (const char *lib : {"libbvnsim.a", "libbvnsim_g4.a", "libkolmar.a", "libkolmar_g4.a"})
            fs::copy_file(stage + "lib/" + lib, h.install() + "/libbrivan/lib/" + lib);
        // the source as the inserter would have written it (the stub gastor copies it)
        fs::copy_file(std::string(BRIVAN_TESTS_SRC) + "/bvnsim/fixtures/bench/_bvn_m.c", h.in_work("m.c"));
        auto prepared = h.brivan("m.c");
        ASSERT_EQ(prepared.status, 0) << prepared.out;
        h.clear_stub_log();
        testutil::write_file(h.in_work("qel_work/profile.pfl"), ""); // an earlier -i left it; the stubs ignore it
        testutil::write_file(h.in_work("qel_work/simopt.txt"), r.simopt);
        testutil::write_file(h.in_work("qel_work/simvar.lst"), r.simvar);

        auto run = h.brivan(r.args);
        EXPECT_EQ(run.status, r.status) << run.out << run.err;
        if (r.message) {
            EXPECT_NE((run.out + run.err).find(r.message), std::string::npos) << run.out << run.err;
        }
        EXPECT_EQ(fs::exists(h.in_work("result.pfl")), r.result_copied);
        if (r.result_copied) {
            EXPECT_EQ(testutil::read_file(h.in_work("result.pfl")), testutil::read_file(h.in_work("qel_work/result.pfl")));
        }
        bool erep = false;
        for (const std::string &line : h.stub_log()) erep = erep || line.rfind("bvn_erep", 0) == 0;
        EXPECT_EQ(erep, r.error_report);
        EXPECT_EQ(fs::exists(h.in_work("qel_work/varsOfBits_error.txt")), r.status != 0 && r.simvar == kSimvar && !r.message);
    }
}

} // namespace
