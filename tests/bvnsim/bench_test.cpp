// A design whose own main is the test bench (the default variant): argument
// copies of arrays and of a pointer with their shadow transfers around the
// target calls, an evaluation call or-ed into __bvnsim_error, a loop guard,
// exit() inside the design; the verdicts against the error rate and what
// each leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "profile_result.h"
#include "bench_tables.h"
#include "sim_program.h"

namespace {

using bvnsim_test::SimProgram;

const char *const kSimvar = bvnsim_test::kBenchSimvar;

// verify the table's formats only: these cases are about the values, not the search
const char kSimopt[] = "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level 0\n";

struct Row {
    const char *what, *args, *simopt_extra;
    int status;
    bool result_pfl, error_file;
    const char *out;  // a line the program printed (replayed by the run-time)
    const char *err;  // a line of the run-time's verdict on standard error, or ""
};

// The error measure of a port as the search log states it.
double port_error(const std::string &log, int port) {
    size_t at = log.find("port " + std::to_string(port) + " ");
    if (at == std::string::npos) return -1;
    size_t e = log.find(" error ", at);
    return std::atof(log.c_str() + e + 7);
}

// One build, one run per row.
TEST(Bench, VerdictsAndWhatEachLeaves) {
    SimProgram p("bench");
    p.put("simvar.lst", kSimvar);
    p.put("simexp.lst", "div 11:res 8:__brivan_div_000000 7:n ;\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    const Row rows[] = {
        {"passes", "", "", 0, true, false, "y 0x1.99p-2", ""},
        {"exit(0) inside the design", "exit", "", 0, true, false, "leaving", ""},
        {"the loop guard fires", "long", "", 1, false, true, "Sim Warning : Over profile loop counter 'm.c:18', 8",
         "bvnsim: __bvnsim_error = 1 (loop guard or evaluation)"},
        {"the evaluation fails", "strict", "", 1, false, true, "check 1",
         "bvnsim: __bvnsim_error = 1 (loop guard or evaluation)"},
        {"over the rate", "", "-erate 0.1\n", 1, false, true, "check 0",
         "bvnsim: port st (main, m.c): error 0.00117187 > 0.001 x 0.8 (relative)"},
        {"absolute rate", "", "-erate 0.01:a\n", 0, true, false, "check 0", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        p.put("result.pfl", "stale\n");
        p.put("sim/erate.lst", "");
        p.put("varsOfBits_error.txt", "");
        p.put("simopt.txt", std::string(kSimopt) + r.simopt_extra);
        auto run = p.run(r.args);
        EXPECT_EQ(run.status, r.status) << run.out << run.err;
        EXPECT_NE(("\n" + run.out).find(std::string("\n") + r.out + "\n"), std::string::npos) << run.out;
        if (*r.err) {
            EXPECT_NE(run.err.find(std::string(r.err) + "\n"), std::string::npos) << run.err;
        }
        EXPECT_EQ(p.exists("result.pfl"), r.result_pfl); // a stale one never survives a failure
        EXPECT_EQ(p.exists("varsOfBits_error.txt"), r.error_file);
        if (r.result_pfl) {
            // the rate for the output phase, only when the options gave one
            if (*r.simopt_extra) {
                EXPECT_EQ(p.read("sim/erate.lst"), "0.01");
            } else {
                EXPECT_FALSE(p.exists("sim/erate.lst"));
            }
            ProfileTable *t = prof_read(p.work("result.pfl").c_str());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->keys->count, 16);
            tk_hash_free(t);
        }
    }

    // st goes through the test bench unchanged between the calls: a round
    // trip must keep its exact reference, so the truncation errors of the
    // eight additions of 0.1 at 12 fraction bits add up (each is about 0.6
    // LSB); a reference reset at every copy-in would keep the error below
    // one LSB.
    p.put("simopt.txt", kSimopt);
    auto run = p.run();
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log = p.read("sim/search.log");
    EXPECT_GT(port_error(log, 12), 4.0 / 4096) << log;
    EXPECT_LT(port_error(log, 12), 8.0 / 4096) << log;
    // the pointer argument's target copy is observed on the way out too
    EXPECT_GE(port_error(log, 14), 0) << log;
    // the division by the integer n, rounded once at res's format (toward zero)
    EXPECT_NE(run.out.find("mean 0x1.999999p-4\n"), std::string::npos) << run.out;

    // the error file of a port over the rate
    p.put("simopt.txt", std::string(kSimopt) + "-erate 0.1\n");
    ASSERT_EQ(p.run().status, 1);
    EXPECT_EQ(p.read("varsOfBits_error.txt"),
              "# bit-size simulation failed: widest formats (-max 32) exceed the error rate\n"
              "$varsofbits_error\n$erate 0.001\n$etype m\n"
              "$var st m.c main 4 12 12 1 sti 1\n"
              "$var y m.c main 4 28 13 1 sti 2\n"
              "$exp mul 12 1 st 4 12 sti __brivan_mul_000000 4 28 sti __brivan_mul_000001 2 30 sti\n"
              "$end_varsofbits_error\n");
    // with the search on, run 1's probes also name the group that makes up
    // the excess: st, in step and in main (one group)
    p.put("simopt.txt", "-max 32\n-erate 0.1\n");
    auto failed = p.run();
    ASSERT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("bvnsim: major contributor to port st (main, m.c): group 0 (st@step st@main)\n"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(p.read("varsOfBits_error.txt"),
              "# bit-size simulation failed: widest formats (-max 32) exceed the error rate\n"
              "$varsofbits_error\n$erate 0.001\n$etype m\n"
              "$var st m.c step 4 12 0 4 sti 1\n"
              "$var st m.c main 4 12 12 5 sti 1\n"
              "$var y m.c main 4 28 13 1 sti 2\n"
              "$exp mul 12 5 st 4 12 sti __brivan_mul_000000 4 28 sti __brivan_mul_000001 2 30 sti\n"
              "$end_varsofbits_error\n");

    // setup errors: exit 2, the design does not run, no error file
    p.put("simopt.txt", kSimopt);
    p.put("varsOfBits_error.txt", "");
    struct {
        const char *what, *simvar, *err;
    } setup_rows[] = {
        {"bad table header", "$FMT_1_0$\n", "bvnsim: 'qel_work/simvar.lst' does not begin with $FMT_2_0$\n"},
        {"no table", "", "bvnsim: cannot open 'qel_work/simvar.lst': No such file or directory\n"},
    };
    for (const auto &r : setup_rows) {
        SCOPED_TRACE(r.what);
        p.put("simvar.lst", r.simvar);
        auto run = p.run();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(run.out, ""); // the design did not run
        EXPECT_FALSE(p.exists("varsOfBits_error.txt"));
        EXPECT_FALSE(p.exists("result.pfl"));
    }
    // a result file that cannot be written: exit 2, no error file
    p.put("simvar.lst", kSimvar);
    std::system(("mkdir -p '" + p.work("result.pfl.tmp") + "'").c_str());
    run = p.run();
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bvnsim: cannot write 'qel_work/result.pfl'"), std::string::npos) << run.err;
    EXPECT_FALSE(p.exists("varsOfBits_error.txt"));
    EXPECT_FALSE(p.exists("result.pfl"));
}

} // namespace
