// The driver with the real tools when a run does not go as planned: the
// design's program fails, loops or is stopped, an earlier phase is missing,
// a phase fails after a good run, or the design reads its input from a pipe.
// Each stop ends with one line that says what stopped, why and what to do,
// and no process of the run outlives brivan.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

// Does what its first argument says after the module and evaluation calls:
// r returns 3, z divides by zero, l loops for ever (leaving a file "looping"
// first), anything else ends well.
const char kChoosy[] = R"(#include <stdio.h>

void scale(float *x, int n)
{
    int i;
    for (i = 0; i < n; i++)
        x[i] = x[i] * 0.5f + 0.25f;
}

int show(const float *x, int n)
{
    int i;
    for (i = 0; i < n; i++)
        printf("x %f\n", x[i]);
    return 0;
}

int main(int argc, char *argv[])
{
    float x[4];
    volatile int zero = 0, spin = 1;
    FILE *mark;
    int i;

    for (i = 0; i < 4; i++)
        x[i] = (float)i;
    scale(x, 4); //brivan module
    show(x, 4); //brivan evFunc
    if (argc > 1 && argv[1][0] == 'r')
        return 3;
    if (argc > 1 && argv[1][0] == 'z')
        printf("%d\n", 7 / zero);
    if (argc > 1 && argv[1][0] == 'l') {
        mark = fopen("looping", "w");
        if (mark)
            fclose(mark);
        while (spin)
            ;
    }
    return 0;
}
)";

// The line before "command stopped.".
std::string stop_line(const std::string &out) {
    size_t stopped = out.find("command stopped.");
    if (stopped == std::string::npos || stopped == 0) return "(no stop)";
    size_t start = out.rfind('\n', stopped - 2);
    start = start == std::string::npos ? 0 : start + 1;
    return out.substr(start, stopped - 1 - start);
}

RunResult brivan(const std::string &args, const std::string &dir) {
    RunResult r = run(env() + "brivan " + args, dir);
    EXPECT_EQ(r.survivors, std::vector<std::string>{}) << args;
    return r;
}

TEST(DriverStops, EachStopSaysWhyAndWhatToDo) {
    const struct {
        const char *what;
        std::vector<std::string> before; // runs that come first
        const char *args;
        int status;
        std::string line;
    } rows[] = {
        {"main returns 3", {}, "-all_ansic -arg r d.c", 252,
         "brivan: the profile phase stopped: the design's profiling program run_pfl ended with exit status 3: the "
         "design's main returned 3 (or called exit(3)); brivan needs the design to end with 0 on the input it is "
         "given; fix that and run `brivan -i` again."},
        {"a division by zero", {}, "-all_ansic -arg z d.c", 252,
         "brivan: the profile phase stopped: the design's profiling program run_pfl was killed by signal 8 (SIGFPE: "
         "an arithmetic fault such as an integer division by zero); run the float program on the same input to find "
         "the fault (a debugger shows the line), fix it and run `brivan -i` again."},
        {"output without bit sizes", {"d.c"}, "-ansic d.c", 248,
         "brivan: the ANSI-C output phase needs the bit sizes from an earlier run, and qel_work/fix/fix_norvik.cdfg "
         "is missing: run `brivan -g` first."},
        {"bit sizes without a profile", {"d.c"}, "-g d.c", 251,
         "brivan: the bit-size phase needs the profile from an earlier run, and qel_work/profile.pfl is missing: run "
         "`brivan -i` first."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        testutil::write_file(dir.file("d.c"), kChoosy);
        for (const std::string &earlier : row.before) ASSERT_EQ(brivan(earlier, dir.path()).status, 0);
        RunResult r = brivan(row.args, dir.path());
        EXPECT_EQ(r.status, row.status) << r.out << r.err;
        EXPECT_EQ(stop_line(r.out), row.line) << r.out;
    }
}

TEST(DriverStops, AnEndlessLoopIsStoppedOnItsTimeLimit) {
    ScratchDir dir;
    testutil::write_file(dir.file("d.c"), kChoosy);
    auto start = std::chrono::steady_clock::now();
    RunResult r = brivan("-all_ansic -arg l -time_limit 2 d.c", dir.path());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 252) << r.out << r.err;
    EXPECT_LT(took, 300);
    EXPECT_EQ(stop_line(r.out), "brivan: the profile phase stopped: the design's profiling program run_pfl reached "
                                "its time limit of 2 s (set by -time_limit) and was stopped; if the design needs "
                                "longer, give -time_limit <seconds> (or set BRIVAN_TIME_LIMIT), otherwise look for a "
                                "loop that does not end with this input, then run `brivan -i` again.");
    // The folder is free again, and the design without the loop converts.
    EXPECT_EQ(brivan("-all_ansic d.c", dir.path()).status, 0);
}

TEST(DriverStops, SigtermStopsTheDesignsProgramToo) {
    ScratchDir dir;
    testutil::write_file(dir.file("d.c"), kChoosy);
    RunResult r = run(env() + "brivan -all_ansic -arg l d.c > run.out 2>&1 & p=$!; n=0; "
                              "while [ ! -e looping ] && [ $n -lt 3000 ]; do sleep 0.1; n=$((n+1)); done; "
                              "kill -TERM $p; wait $p; echo $? > run.status",
                      dir.path());
    EXPECT_EQ(r.survivors, std::vector<std::string>{}); // the looping program went with brivan
    std::string out = testutil::read_file(dir.file("run.out"));
    EXPECT_EQ(testutil::read_file(dir.file("run.status")), "252\n") << out;
    EXPECT_EQ(stop_line(out), "brivan: the profile phase stopped: brivan received signal 15 (SIGTERM: asked to stop "
                              "from outside) and stopped run_pfl; the tables of the last completed phase stay in "
                              "qel_work, run `brivan -i` to go on from there.");
}

// The numbers of the "y" lines of a stretch of output.
std::vector<double> y_values(const std::string &text) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("y ", 0) == 0) values.push_back(std::stod(line.substr(2)));
    return values;
}

std::string between(const std::string &text, const std::string &from, const std::string &to) {
    size_t start = text.find(from);
    if (start == std::string::npos) return "";
    start += from.size();
    size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void expect_close(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), want.size());
    double peak = 0;
    for (double w : want) peak = std::max(peak, std::fabs(w));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_LE(std::fabs(got[i] - want[i]), 0.005 * peak) << "y " << i;
}

// The samples come from a pipe: the profiling run, the simulation and the
// converted program all see them (the design's own samples differ).
TEST(DriverInput, PipedInputReachesEveryRunOfTheDesign) {
    ScratchDir dir;
    fs::copy(std::string(BRIVAN_TESTS_SRC) + "/designs/piped_input", dir.path(), fs::copy_options::recursive);
    const std::string samples = "printf '5 -3 2.5 8 -7 1 0 4 -2 6 3 -5 7 -1 2 -4\\n'";
    RunResult original = run("gcc -m32 -O0 main.c -o original && " + samples + " | ./original", dir.path());
    ASSERT_EQ(original.status, 0) << original.err;
    std::vector<double> want = y_values(original.out);
    ASSERT_EQ(want.size(), 16u);

    RunResult r = run(env() + samples + " | brivan -all_ansic main.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.survivors, std::vector<std::string>{});
    expect_close(y_values(between(r.out, ">>> -i :Getting profile.", ">>> -g")), want, "profiling run");
    expect_close(y_values(between(r.out, ">>> -g :Fixing bitsize.", "bvnsim:")), want, "simulation");

    RunResult built = run("gcc -m32 -O0 -I c c/*.c -lm -o converted && " + samples + " | ./converted", dir.path());
    ASSERT_EQ(built.status, 0) << built.err;
    expect_close(y_values(built.out), want, "converted program");
}

// A bit-size phase that fails after a good run leaves that run's tables,
// so its output can still be made.
TEST(DriverTables, AFailedBitSizePhaseKeepsTheLastGoodTables) {
    ScratchDir dir;
    fs::copy_file(fs::path(BRIVAN_TESTS_SRC).parent_path() / "examples/fir/fir.c", dir.file("fir.c"));
    ASSERT_EQ(brivan("-all_ansic fir.c", dir.path()).status, 0);
    std::string result = testutil::read_file(dir.file("qel_work/result.pfl"));
    std::string constants = testutil::read_file(dir.file("qel_work/simconst.lst"));
    std::string output = testutil::read_file(dir.file("c/result_fir.c"));

    RunResult failed = brivan("-g -erate 0.00001 fir.c", dir.path());
    EXPECT_EQ(failed.status, 251) << failed.out << failed.err;
    EXPECT_NE(stop_line(failed.out).find("found no formats within -max that meet the error rate"), std::string::npos)
        << failed.out;
    EXPECT_EQ(testutil::read_file(dir.file("qel_work/result.pfl")), result);
    EXPECT_EQ(testutil::read_file(dir.file("qel_work/simconst.lst")), constants);

    RunResult again = brivan("-ansic fir.c", dir.path());
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(testutil::read_file(dir.file("c/result_fir.c")), output);
}

} // namespace
