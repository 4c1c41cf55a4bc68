// The call shapes of the converted functions, end to end: a hand-written
// simulation program (binds of locals, arrays and structs, shadow transfers
// around unconverted calls, a struct passed by value, a malloc'ed block,
// math calls with widths, a call-result temporary, index casts, a global bind
// function, a static-initialisation switch, debug calls, the stack-overflow
// set-up) built with the run_sim line and run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "profile_result.h"
#include "sim_program.h"

namespace {

using bvnsim_test::SimProgram;

const char kSimvar[] = "$FMT_2_0$\n"
                       "0 2 0 kernel 4 28 0 0 0 0 1 47 kernel a.c double 0\n"
                       "1 2 0 y 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "2 1 0 t 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "3 1 0 acc 5 27 0 0 0 0 1 48 kernel a.c double 0\n"
                       "4 0 0 x 4 28 0 0 0 0 1 47 kernel a.c double 0\n"
                       "5 0 0 m 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "6 0 0 f 4 28 0 0 0 0 1 49 kernel a.c float 0\n"
                       "7 0 0 s.a 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "8 0 0 s.b 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "9 0 0 p 4 28 0 0 0 0 1 49 kernel a.c double 0\n"
                       "10 0 0 i 9 0 0 0 0 0 0 49 kernel a.c int 0\n"
                       "11 0 0 n 9 0 0 0 0 0 0 47 kernel a.c int 0\n"
                       "12 0 0 __brivan_cnst_000000 2 30 0 0 0 0 1 41 helper a.c double 0\n"
                       "13 0 0 u 4 28 0 0 0 0 1 41 helper a.c double 0\n"
                       "14 0 0 helper 4 28 0 0 0 0 1 41 helper a.c double 0\n"
                       "15 0 0 g_gain 2 30 0 0 0 0 1 38 $ a.c double 0\n"
                       "16 0 0 z 3 29 0 0 0 0 1 49 kernel a.c double 0\n"
                       "17 0 0 w 1 8 0 0 1 0 1 49 kernel a.c double 0\n" // tan(0.875) overflows it
                       "18 0 0 angle 4 28 0 0 0 0 1 44 angle a.c double 0\n"
                       "19 0 0 v 4 28 0 0 0 0 1 44 angle a.c double 0\n";

bool has_line(const std::string &text, const std::string &line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// One build, two runs: the program under the inserter's plain options, then with -debug.
TEST(Shapes, EveryShapeComputesWhatItShould) {
    SimProgram program("shapes");
    SimProgram *program_ = &program;
    program.put("simvar.lst", kSimvar);
    auto build = program.build();
    ASSERT_EQ(build.status, 0) << build.err;
    program_->put("simopt.txt", "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level 0\n");
    auto r = program_->run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string &o = r.out;
    // first call, x = 0.375: the static restored to 0.25 by its switch, then kept by every bind
    EXPECT_TRUE(has_line(o, "pair 0x1.2p-3 0x1.8p-2 0x1.2p-3 0x1.4p-1 0x1.8p-3")) << o; // struct by value
    EXPECT_TRUE(has_line(o, "fill 0x1.8p-2")) << o; // the float shadow got every element of the block
    EXPECT_TRUE(has_line(o, "fill 0x1.4p-1")) << o;
    EXPECT_TRUE(has_line(o, "m00 0x1.333334p-2")) << o; // what the library wrote came back
    EXPECT_TRUE(has_line(o, "p1 0x0p+0")) << o;         // a malloc'ed object nobody constructed reads 0
    EXPECT_TRUE(has_line(o, "sum 0x1.54p+0")) << o;     // the shadow of the block, all four elements
    EXPECT_TRUE(has_line(o, "t 0x1.8p-3")) << o;
    EXPECT_TRUE(has_line(o, "w 0x1.94p-2")) << o;       // tan(0.375) rounded to 8 fraction bits
    EXPECT_TRUE(has_line(o, "m12 0x1.2p-2")) << o;
    // second call, x = -0.625: acc = 0.625 - 0.625
    EXPECT_TRUE(has_line(o, "pair -0x1.ep-3 -0x1.4p-1 -0x1.ep-3 0x0p+0 -0x1.4p-2")) << o;
    // last call, x = -0.0: a word has no negative zero, so what the test
    // bench and the library see is +0, as the converted program prints it
    EXPECT_TRUE(has_line(o, "pair 0x0p+0 0x0p+0 0x0p+0 0x1p+0 0x0p+0")) << o;
    EXPECT_TRUE(has_line(o, "t 0x0p+0")) << o;
    EXPECT_TRUE(has_line(o, "last 0x0p+0")) << o;
    EXPECT_EQ(o.find("Sim Warning"), std::string::npos);
    EXPECT_NE(o.find("bvnsim: 1 run"), std::string::npos);

    // '?' exactly on the variable that overflowed
    std::string pfl = program_->read("result.pfl");
    size_t marks = 0;
    for (size_t at = pfl.find('?'); at != std::string::npos; at = pfl.find('?', at + 1)) ++marks;
    EXPECT_EQ(marks, 1u) << pfl;
    EXPECT_NE(pfl.find("\n?w 1 8 sfloat 49 kernel a.c "), std::string::npos) << pfl;
    // rounding to nearest was bound, and there was an overflow: the DSP output needs its rounding helpers
    EXPECT_EQ(program_->read("sim/sim_usedflg.txt"), "rnd_func\n");
    EXPECT_FALSE(program_->exists("sim/erate.lst")); // only with -erate

    ProfileTable *t = prof_read(program_->work("result.pfl").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->keys->count, 20);
    ProfileRecord *acc = prof_lookup(t, "acc", "kernel", "a.c");
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->max_pos, 1.0); // 0.25 + 0.375 - 0.625 + 0.875 + 0.125 at its largest
    ProfileRecord *tr = prof_lookup(t, "t", "kernel", "a.c");
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(tr->max_pos, 0.4375);  // assignments after the bind still reach its statistics
    ProfileRecord *g = prof_lookup(t, "g_gain", "_GLOBAL_", "a.c");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->max_pos, 0.5); // restored by the global bind function
    ProfileRecord *ang = prof_lookup(t, "angle", "angle", "a.c");
    ASSERT_NE(ang, nullptr);
    EXPECT_NEAR(ang->max_pos, std::tan(0.875), 1e-6); // the value angle returned to the test bench
    tk_hash_free(t);
    EXPECT_FALSE(program_->exists("sim/debug_run1.log")); // debug calls are silent without -debug

    program_->put("simopt.txt", "-max 32\n-maxt 32\n-min 0\n-debug\n-grun_level 0\n");
    r = program_->run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string log = program_->read("sim/debug_run1.log");
    EXPECT_NE(log.find("a.c:20: acc = acc + x (op 14)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  acc = 0.6250000000 q, 0.6250000000 r [v3 s5.27]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("a.c:21: calling helper for y\n"), std::string::npos) << log;
}

} // namespace
