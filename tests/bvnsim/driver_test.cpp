// The simulation program through the driver: stub tools stand in for the
// inserters, the compiler and the run are real. The program's exit status
// decides the phase: 0 copies result.pfl out; 1 fails the phase and, with
// -erep, leads to the error report; 2 fails it without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../brivan/harness.h"

namespace {

namespace fs = std::filesystem;

const char kSimvar[] = "$FMT_2_0$\n"
                       "0 0 0 st 4 12 0 0 0 0 1 5 step m.c double 0 1\n"
                       "1 0 0 x 4 28 0 0 0 0 1 5 step m.c double 0\n"
                       "2 0 0 out 4 28 0 0 0 0 1 5 step m.c double 0 2\n"
                       "3 0 0 __brivan_cnst_000000 2 30 0 0 0 0 1 8 step m.c double 0\n"
                       "4 2 0 __brivan_mul_000001 2 30 0 0 0 0 1 7 step m.c double 0\n"
                       "5 2 0 __brivan_mul_000000 4 28 0 0 0 0 1 7 step m.c double 0\n"
                       "6 0 0 src 4 28 0 0 0 0 1 12 mean m.c double 0 3\n"
                       "7 0 0 n 6 0 0 0 0 0 0 12 mean m.c int 0\n"
                       "8 4 0 __brivan_div_000000 4 28 0 0 0 0 1 14 mean m.c double 0\n"
                       "9 1 0 s 4 28 0 0 0 0 1 14 mean m.c double 0\n"
                       "10 0 0 i 6 0 0 0 0 0 0 15 mean m.c int 0\n"
                       "11 0 0 res 4 28 0 0 0 0 1 12 mean m.c double 0 4\n"
                       "12 0 0 st 4 12 0 0 0 0 1 33 main m.c double 0 1\n"
                       "13 0 0 y 4 28 0 0 0 0 1 36 main m.c double 0 2\n"
                       "14 0 0 in 4 28 0 0 0 0 1 34 main m.c double 0 3\n"
                       "15 0 0 m 4 28 0 0 0 0 1 37 main m.c double 0 4\n";

struct Row {
    const char *what, *args, *simopt, *simvar;
    int status;
    bool result_copied, error_report;
};

TEST(DriverRunsTheSimulation, StatusDecidesThePhase) {
    const Row rows[] = {
        {"passes", "-g x.c", "-max 32\n", kSimvar, 0, true, false},
        {"over the rate, error report", "-g -erep x.c", "-max 32\n-erate 0.1\n", kSimvar, 251, false, true},
        {"setup error, error report asked", "-g -erep x.c", "-max 32\n", "$FMT_1_0$\n", 251, false, false},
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
        testutil::write_file(h.in_work("qel_work/simopt.txt"), r.simopt);
        testutil::write_file(h.in_work("qel_work/simvar.lst"), r.simvar);

        auto run = h.brivan(r.args);
        EXPECT_EQ(run.status, r.status) << run.out << run.err;
        EXPECT_EQ(fs::exists(h.in_work("result.pfl")), r.result_copied);
        if (r.result_copied) {
            EXPECT_EQ(testutil::read_file(h.in_work("result.pfl")), testutil::read_file(h.in_work("qel_work/result.pfl")));
        }
        bool erep = false;
        for (const std::string &line : h.stub_log()) erep = erep || line.rfind("bvn_erep", 0) == 0;
        EXPECT_EQ(erep, r.error_report);
        EXPECT_EQ(fs::exists(h.in_work("qel_work/varsOfBits_error.txt")), r.status != 0 && r.simvar == kSimvar);
    }
}

} // namespace
