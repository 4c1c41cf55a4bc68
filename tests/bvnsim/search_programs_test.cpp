// The format search on a small design (fixtures/tiny: a three-tap moving sum
// with four free groups): how many times the program runs, what it writes,
// and how close that comes to the best formats an exhaustive search finds
// with an oracle of its own that mirrors the design's statements and the
// quantisation, without the run-time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "moving_sum_oracle.h"
#include "profile_result.h"
#include "sim_program.h"

namespace {

using bvnsim_test::SimProgram;
using moving_sum::Errors;
using moving_sum::ld;
using moving_sum::oracle;
using moving_sum::samples;
using moving_sum::Vec; // F of h, x, y (with out), s

// The table with every free group at F (the widest formats: 16 each).
std::string simvar(const Vec &F = {16, 16, 16, 16}) {
    auto line = [](const std::string &head, int I, int f, const std::string &tail) {
        return head + " " + std::to_string(I) + " " + std::to_string(f) + " " + tail + "\n";
    };
    return "$FMT_2_0$\n" + line("0 0 0 h", 2, F[0], "0 0 0 0 1 3 ma t.c double 0 1") +
           line("1 0 0 x", 2, F[1], "0 0 0 0 1 3 ma t.c double 0") +
           line("2 0 0 out", 3, F[2], "0 0 0 0 1 3 ma t.c double 0 2") +
           line("3 0 0 s", 3, F[3], "0 0 0 0 1 5 ma t.c double 0") +
           line("4 0 0 h", 2, F[0], "0 0 0 0 1 12 main t.c double 0 1") +
           line("5 0 0 y", 3, F[2], "0 0 0 0 1 13 main t.c double 0 2");
}

// --- reading what the run left ----------------------------------------------------

Vec written(const SimProgram &p) {
    Vec F = {-1, -1, -1, -1};
    ProfileTable *t = prof_read(p.work("result.pfl").c_str());
    EXPECT_NE(t, nullptr);
    if (!t) return F;
    const char *names[4][2] = {{"h", "main"}, {"x", "ma"}, {"y", "main"}, {"s", "ma"}};
    for (int g = 0; g < 4; ++g)
        if (ProfileRecord *r = prof_lookup(t, names[g][0], names[g][1], "t.c")) F[g] = r->frac_bits;
    tk_hash_free(t);
    return F;
}

std::string text(const Vec &F) {
    std::ostringstream s;
    s << "[" << F[0] << " " << F[1] << " " << F[2] << " " << F[3] << "]";
    return s.str();
}

int lines_of(const std::string &s, const std::string &line) {
    int n = 0;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

int run_files(const SimProgram &p) {
    int n = 0;
    for (int k = 1; k <= 7; ++k) n += p.exists("sim/run" + std::to_string(k) + ".out");
    return n;
}

// D of lane `lane` (1 = control) at port `port` in run<k>.res
ld res_error(const SimProgram &p, int run, int port, int lane) {
    std::istringstream in(p.read("sim/run" + std::to_string(run) + ".res"));
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        std::string key, N, R, D;
        int level, no;
        if (!(w >> key) || key != "port" || !(w >> level >> no >> N >> R) || no != port) continue;
        for (int i = 1; i <= lane; ++i) w >> D;
        return std::strtold(D.c_str(), nullptr);
    }
    return -1;
}

class TinySearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        program_ = new SimProgram("tiny");
        program_->put("simvar.lst", simvar());
        auto build = program_->build();
        ASSERT_EQ(build.status, 0) << build.err;
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    // One execution of run_sim; runs.txt starts empty.
    testutil::RunResult run(const std::string &simopt, const std::string &args = "", const std::string &pre = "",
                            const Vec &F = {16, 16, 16, 16}) {
        SimProgram &p = *program_;
        p.put("simvar.lst", simvar(F));
        p.put("simopt.txt", "-max 32\n" + simopt);
        p.put("result.pfl", "");
        std::remove((p.path() + "/runs.txt").c_str());
        return testutil::run(pre + "./qel_work/run_sim " + args + (pre.empty() ? " </dev/null" : ""), p.path());
    }
    int executions() { return lines_of(testutil::read_file(program_->path() + "/runs.txt"), "run"); }
    static SimProgram *program_;
};
SimProgram *TinySearch::program_ = nullptr;

TEST_F(TinySearch, NearTheBestFormatsInAtMostThreeRuns) {
    SimProgram &p = *program_;
    auto r = run("");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GE(executions(), 2);
    EXPECT_LE(executions(), 3);
    EXPECT_EQ(run_files(p), executions());
    EXPECT_EQ(lines_of(r.out, "done"), 1); // the program's output once
    Vec F = written(p);
    std::string log = p.read("sim/search.log");
    for (const char *part : {"floor: least uniform width 10 ", "run 2 lanes: the floor", "lane 2 [8 10 10 10] group 0",
                             "descent ["})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

    // the oracle agrees that the written formats meet the rate, and measures
    // what the run-time measured at them
    const std::vector<double> x = samples(300);
    Errors at = oracle(F, x);
    for (int i = 0; i < 2; ++i) EXPECT_LE(at.D[i], 0.005L * at.R[i]) << text(F);

    // every vector in [0, 16]^4: those of least sum that pass; one of them
    // is at most a bit below the written formats in every group
    Errors ref = oracle({16, 16, 16, 16}, x);
    ld limit[2] = {0.005L * ref.R[0], 0.005L * ref.R[1]};
    int least = 1 << 30;
    std::vector<Vec> best;
    for (int a = 0; a <= 16; ++a)
        for (int b = 0; b <= 16; ++b)
            for (int c = 0; c <= 16; ++c)
                for (int d = 0; d <= 16; ++d) {
                    Vec v = {a, b, c, d};
                    int sum = a + b + c + d;
                    if (sum > least) continue;
                    Errors e = oracle(v, x, limit);
                    if (e.D[0] > limit[0] || e.D[1] > limit[1]) continue;
                    if (sum < least) best.clear(), least = sum;
                    best.push_back(v);
                }
    ASSERT_FALSE(best.empty());
    bool near = false;
    std::string minima;
    for (const Vec &m : best) {
        bool ok = true;
        for (int g = 0; g < 4; ++g) ok = ok && F[g] <= m[g] + 1;
        near = near || ok;
        minima += text(m) + " ";
    }
    EXPECT_TRUE(near) << "written " << text(F) << ", least sums " << minima;

    // the written formats, verified alone: one run, within the rate, and the
    // run-time's errors are the oracle's
    r = run("-grun_level 0\n", "", "", F);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(executions(), 1);
    EXPECT_EQ(res_error(p, 1, 4, 1), at.D[0]);
    EXPECT_EQ(res_error(p, 1, 5, 1), at.D[1]);

    // with every record under a directive nothing is free: run 1 verifies
    // the table's formats and is the only run, and they are what is written
    std::string fixed = simvar();
    for (size_t pos; (pos = fixed.find(" 0 0 0 0 1 ")) != std::string::npos;) fixed.replace(pos, 11, " 0 0 1 0 1 ");
    p.put("simvar.lst", fixed);
    p.put("simopt.txt", "-max 32\n");
    std::remove((p.path() + "/runs.txt").c_str());
    r = testutil::run("./qel_work/run_sim </dev/null", p.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(executions(), 1);
    EXPECT_EQ(run_files(p), 1);
    EXPECT_NE(r.out.find("bvnsim: 1 run, 0 free groups"), std::string::npos) << r.out;
    EXPECT_EQ(text(written(p)), "[16 16 16 16]");

    // -grun_level 2 goes on while a further run would pay: at most 6 runs,
    // never wider, and unless the runs ran out no group measured with a bit
    // to spare is left
    r = run("-grun_level 2\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LE(executions(), 6);
    Vec more = written(p);
    for (int g = 0; g < 4; ++g) EXPECT_LE(more[g], F[g]) << text(more) << " against " << text(F);
    log = p.read("sim/search.log");
    if (log.find("run limit reached") == std::string::npos) {
        EXPECT_EQ(log.find("one bit less passes (exact)", log.rfind("verify [")), std::string::npos) << log;
    }

    // a tighter rate never gives a group fewer bits
    r = run("-erate 0.1\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LE(executions(), 3);
    Vec tight = written(p);
    for (int g = 0; g < 4; ++g) EXPECT_GE(tight[g], F[g]) << text(tight) << " against " << text(F);
}

// An exact lane (no divergence, no taint) predicts what a run of its formats
// as the control measures.
TEST_F(TinySearch, ExactLanesMeasureWhatControlRunsMeasure) {
    SimProgram &p = *program_;
    ASSERT_EQ(run("").status, 0);
    std::string log = p.read("sim/search.log");
    size_t from = log.find("\nrun 2:");
    ASSERT_NE(from, std::string::npos) << log;
    std::string run2 = log.substr(from, log.find("\ndescent") - from);
    std::regex lane_re("  lane ([0-9]+) \\[([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)\\]");
    std::vector<std::pair<int, Vec>> lanes; // a probe two bits down, one one bit down
    for (std::sregex_iterator it(run2.begin(), run2.end(), lane_re), end; it != end; ++it) {
        int lane = std::stoi((*it)[1]);
        if (lane == 2 || lane == 10)
            lanes.push_back({lane, Vec{std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])}});
    }
    ASSERT_EQ(lanes.size(), 2u) << log;
    std::vector<std::array<ld, 2>> predicted;
    for (const auto &l : lanes) {
        EXPECT_NE(p.read("sim/run2.res").find("lane " + std::to_string(l.first) + " 0 0\n"), std::string::npos)
            << "lane " << l.first << " is not exact";
        predicted.push_back({res_error(p, 2, 4, l.first), res_error(p, 2, 5, l.first)});
    }
    for (size_t i = 0; i < lanes.size(); ++i) {
        SCOPED_TRACE(text(lanes[i].second));
        ASSERT_NE(run("-grun_level 0\n", "", "", lanes[i].second).status, 2); // passing or not
        EXPECT_EQ(res_error(p, 1, 4, 1), predicted[i][0]);
        EXPECT_EQ(res_error(p, 1, 5, 1), predicted[i][1]);
    }
}

struct RobustRow {
    const char *what, *args, *pre, *log; // pre: before the program on the command line
    int min_executions, max_executions;
};

// What the user's program may do to a run: leave through exit(0), read
// piped input, crash or hang only at narrow formats (the floor, uniform
// width 10, is one of them: its control is then the first to fail).
TEST_F(TinySearch, RobustAgainstWhatTheProgramDoes) {
    SimProgram &p = *program_;
    const RobustRow rows[] = {
        {"exit(0) inside the design", "exit", "", "final: floor ", 2, 3},
        {"piped input reaches every run", "stdin", "printf '300\\n' | ", "final: floor ", 2, 3},
        {"a crash at narrow formats", "crash", "", "the floor failed as the control", 3, 3},
        {"an endless loop at narrow formats", "loop", "BVNSIM_DEADLINE=2 ", "run 2 killed at its deadline", 3, 3},
        // 0.3 MB holds the lanes of S alone, not those of the uniform widths;
        // the first try ends before the design runs
        {"lanes exhausted", "", "BVNSIM_MEM=0.3 ", "lanes exhausted: run 1 again with S alone", 1, 1},
    };
    for (const RobustRow &r : rows) {
        SCOPED_TRACE(r.what);
        auto res = run("", r.args, r.pre);
        EXPECT_EQ(res.status, 0) << res.out << res.err;
        EXPECT_GE(executions(), r.min_executions);
        EXPECT_LE(executions(), r.max_executions);
        std::string log = p.read("sim/search.log");
        EXPECT_NE(log.find(r.log), std::string::npos) << log;
        // the formats written ran as the control and passed
        Vec F = written(p);
        Errors e = oracle(F, samples(300));
        for (int i = 0; i < 2; ++i) EXPECT_LE(e.D[i], 0.005L * e.R[i]) << text(F);
        // the output shown once is the run whose formats were written
        EXPECT_EQ(lines_of(res.out, "done"), 1) << res.out;
        if (std::string(r.args) == "stdin") {
            for (int k = 1; k <= executions(); ++k)
                EXPECT_NE(p.read("sim/run" + std::to_string(k) + ".out").find("samples 300\n"), std::string::npos) << k;
        }
    }
}

} // namespace

namespace {

// Lanes that the test bench could not follow: a callee in unconverted code
// sees only the control value (the lanes that differed from it are
// tainted); a comparison decides by the control value (the lanes that would
// decide otherwise diverge). Run 1's lanes: S (16 bits), then every uniform
// width from 15 down to 0 (lane 2 is 15 bits, lane 17 none); v starts at
// 0.296875 + 2^-20, which S holds as 0.296875.
TEST(Lanes, TaintsAndDivergencesCounted) {
    SimProgram p("lanes");
    p.put("simvar.lst", "$FMT_2_0$\n"
                        "0 0 0 v 2 16 0 0 0 0 1 5 g l.c double 0 1\n"
                        "1 0 0 out 2 16 0 0 0 0 1 5 g l.c double 0 2\n"
                        "2 0 0 __brivan_cnst_000000 2 16 0 0 1 0 1 6 g l.c double 0\n"
                        "3 0 0 v 2 16 0 0 0 0 1 10 main l.c double 0 1\n"
                        "4 0 0 y 2 16 0 0 0 0 1 10 main l.c double 0 2\n");
    p.put("simopt.txt", "-max 32\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    auto r = p.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // 0.59375 at the widest formats: the control lane decided
    EXPECT_NE(p.read("sim/run1.out").find("y 0x1.3p-1\n"), std::string::npos) << p.read("sim/run1.out");
    std::string res = p.read("sim/run1.res");
    struct {
        const char *line, *why;
    } rows[] = {
        {"lane 2 0 0\n", "v at 15 bits held what the control held: exact"},
        {"lane 11 0 0\n", "at 6 bits 0.296875 is still whole: exact"},
        {"lane 12 0 1\n", "at 5 bits v held 0.28125, which the callee never saw: tainted; 0.59375 > 0.5 alike"},
        {"lane 14 1 1\n", "at 3 bits 0.59375 comes back as 0.5, and 0.5 > 0.5 decides otherwise"},
    };
    for (const auto &row : rows) EXPECT_NE(res.find(row.line), std::string::npos) << row.why << "\n" << res;
}

} // namespace

namespace {

// A divisor that the formats of a lane make 0 (d = 0.375 below 2 fraction
// bits) fails the lane however small the output error: the output built
// from those formats would divide by zero. The formats written keep d
// nonzero. Run 1's lanes as above: lane 15 is 2 bits, lane 16 is 1, lane 17 none.
TEST(Lanes, ZeroDivisorFailsTheLane) {
    SimProgram p("zero_divisor");
    p.put("simvar.lst", "$FMT_2_0$\n"
                        "0 0 0 v 2 16 0 0 0 0 1 5 g z.c double 0 1\n"
                        "1 0 0 out 2 16 0 0 0 0 1 5 g z.c double 0 2\n"
                        "2 0 0 d 2 16 0 0 0 0 1 6 g z.c double 0\n"
                        "3 0 0 q 3 16 0 0 0 0 1 6 g z.c double 0\n"
                        "4 0 0 p 2 16 0 0 0 0 1 6 g z.c double 0\n"
                        "5 0 0 __brivan_cnst_000000 2 16 0 0 1 0 1 6 g z.c double 0\n"
                        "6 0 0 v 2 16 0 0 0 0 1 10 main z.c double 0 1\n"
                        "7 0 0 y 2 16 0 0 0 0 1 10 main z.c double 0 2\n");
    p.put("simopt.txt", "-max 32\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    auto r = p.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string res = p.read("sim/run1.res");
    EXPECT_EQ(res.find("zdiv 15 "), std::string::npos) << "2 bits hold 0.25\n" << res;
    EXPECT_NE(res.find("zdiv 16 1\n"), std::string::npos) << "1 bit leaves 0\n" << res;
    EXPECT_NE(res.find("zdiv 17 1\n"), std::string::npos) << res;
    std::string log = p.read("sim/search.log");
    ProfileTable *t = prof_read(p.work("result.pfl").c_str());
    ASSERT_NE(t, nullptr);
    ProfileRecord *d = prof_lookup(t, "d", "g", "z.c");
    ASSERT_NE(d, nullptr);
    EXPECT_GE(d->frac_bits, 2) << log;
    tk_hash_free(t);
}

} // namespace
