// marnox as a program: command line, banner, progress lines, exit statuses,
// and the output graph.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cbuild.h"
#include "elab_main.h"
#include "testutil.h"

namespace {

using testutil::run;
using testutil::ScratchDir;

// Runs marnox as a separate process in a scratch directory and compares its exit status, its
// printed text and the graph it leaves. write_design() makes the input graph, and without_date()
// replaces the one line of output that changes from run to run. Two tests call the code directly
// instead: the out-of-memory handler in a forked child, and the option parser on a hand-made
// argument list. The expected texts keep the program's own spelling.
const char kUsage[] = "usage : marnox <In-cdfg> <In-inffile> <Out-cdfg> <flg>\n\n\n";
// without_date() finds the banner by this text, so it must match the program's first line to the
// byte, newline included.
const char kBannerStart[] = "marnox [C Elabration] command (Ver. 0.01.22) started...\n";

// A small design: main calls top under `module prefix=p`, top calls g.
void write_design(const std::string &path) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t g = c.function(a, "g");
    int32_t top = c.function(a, "top");
    c.body(top, {c.expr_stmt(c.call(g, {}))});
    int32_t main_fn = c.function(a, "main");
    // The prefix on this directive is why the debug run expects a clone of g named p_g.
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module prefix=p"}))});
    // A failed assertion here returns only from this helper; the calling test goes on and fails
    // later for want of its input.
    ASSERT_EQ(cdfg_write(c.g, path.c_str()), 0);
}

// The arguments are appended as they stand, so one string can hold several, separated by spaces.
std::string marnox(const std::string &args) { return testutil::tool("marnox") + " " + args; }

// The banner's second line is the date; everything else is compared whole.
std::string without_date(const std::string &out) {
    // The banner is searched for rather than expected at the start, because an illegal option is
    // reported ahead of it. Text before the banner is kept for the comparison.
    size_t at = out.find(kBannerStart);
    if (at == std::string::npos) return out;
    // sizeof counts the terminating zero of the array, so one is taken off to land on the first
    // character of the date line.
    size_t date = at + sizeof kBannerStart - 1;
    size_t end = out.find('\n', date);
    return out.substr(0, date) + "<date>\n" + out.substr(end + 1);
}

struct CliCase {
    const char *args;
    int status;
    std::string out;
};

TEST(MarnoxCli, CommandLineErrors) {
    const std::string banner = std::string(kBannerStart) + "<date>\n";
    // The rows pin down how arguments are read. -title and -debug bring the banner, but a
    // complaint about an option comes before it. A prefix option takes the next word whatever it
    // is, so "-p_cvar -debug" prints no banner. Placed before the file names, -pointer is taken as
    // the input file, while the debug run accepts it after them.
    const CliCase cases[] = {
        {"", 255, kUsage},
        {"-debug", 255, banner + kUsage},
        {"-title in.cdfg x.inf", 255, banner + kUsage},
        {"in.cdfg x.inf out.cdfg -p_tvar", 255, std::string("marnox : Error Illegal option '-p_tvar <prifix>'\n") + kUsage},
        {"-title in.cdfg x.inf out.cdfg -p_cvar", 255,
         "marnox : Error Illegal option '-p_cvar <prifix>'\n" + banner + kUsage},
        {"-p_cvar -debug in.cdfg x.inf", 255, kUsage}, // -debug is taken as the prefix
        {"missing.cdfg x.inf out.cdfg", 255, "marnox : Error : Cat't open 'missing.cdfg'\n"},
        {"-pointer in.cdfg x.inf out.cdfg", 255, "marnox : Error : Cat't open '-pointer'\n"},
    };
    ScratchDir dir;
    // One valid input serves all rows, so each failure comes from its arguments alone.
    write_design(dir.file("in.cdfg"));
    for (const CliCase &k : cases) {
        testutil::RunResult r = run(marnox(k.args), dir.path());
        EXPECT_EQ(r.status, k.status) << k.args;
        EXPECT_EQ(without_date(r.out), k.out) << k.args;
        // The rows share a directory, so an output file left by one row would fail the rows after
        // it too.
        EXPECT_FALSE(testutil::file_exists(dir.file("out.cdfg"))) << k.args;
    }
}

TEST(MarnoxCli, DebugRunPrintsEveryStepAndWritesTheGraph) {
    ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    // The second file does not exist, and the run must still succeed; the unknown word "extra"
    // after the file names must not stop it either.
    testutil::RunResult r = run(marnox("in.cdfg no_such.inf out.cdfg -pointer extra -debug"), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_date(r.out), std::string(kBannerStart) + "<date>\n"
                                       "--- Reading of 'in.cdfg' file ...\n"
                                       "--- Makeing of module function list's ...\n"
                                       "--- Makeing of name's table ...\n"
                                       "--- Statement to block ...\n"
                                       "--- Modify structure ...\n"
                                       "--- Constant expression ...\n"
                                       "--- Function roll instance ...\n"
                                       "--- Divison  expression ...\n"
                                       "--- Remake dfg node ...\n"
                                       "--- Manage opration -> Datapath ...\n"
                                       "--- Mul | Div exp -> temporary variable ...\n"
                                       "--- Divison inout directive ...\n"
                                       "--- Writeing of 'out.cdfg' file ...\n"
                                       "--- Deleteing of used memory ...\n");
    // Reading the file back proves that the output is a complete graph, not merely that a file was
    // made. The test owns the result and frees it at the end.
    CdfgGraph *out = cdfg_read(dir.file("out.cdfg").c_str());
    ASSERT_NE(out, nullptr);
    // The prefixed clone is in the written graph, right after g.
    int32_t file = cdfg_get_node(out, cdfg_find_root(out), CfgRoot_ELEMENT);
    std::string names;
    // Reads a function name from each element in the file, which works because write_design() puts
    // nothing but functions there.
    for (int32_t e = cdfg_get_node(out, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(out, e))
        names += std::string(cdfg_get_string(out, e, CfgFunc_NAME)) + " ";
    EXPECT_EQ(names, "g p_g top main ");
    cdfg_free(out);
}

TEST(MarnoxCli, QuietRunPrintsNothing) {
    ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    testutil::RunResult r = run(marnox("-module in.cdfg x.inf out.cdfg"), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(testutil::file_exists(dir.file("out.cdfg")));
}

// A graph that cannot be written fails the run, so that no later phase
// reads a stale graph as if it were this run's.
TEST(MarnoxCli, UnwritableOutputIsAnError) {
    ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    testutil::RunResult r = run(marnox("in.cdfg x.inf no_dir/out.cdfg"), dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "marnox : Error : Can't write 'no_dir/out.cdfg'\n");
}

TEST(MarnoxCli, OutOfMemoryHandlerEndsTheRun) {
    ScratchDir dir;
    std::string out = dir.file("out.txt");
    // Text still buffered at the fork would exist in both processes and be printed twice, so it is
    // flushed first.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // _exit keeps the child from running the test program's own exit handlers, and status 1
        // cannot be mistaken for the expected 255.
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(1);
        // Has to end the process: if it returned, the child would run on into the parent's half of
        // the test.
        elab_out_of_memory();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(testutil::read_file(out), "marnox :Error : Short of memory\n");
}

TEST(MarnoxCli, LaterPrefixOptionReplacesTheEarlier) {
    // The count passed below includes the program name: ten entries, to be adjusted by hand when
    // the list changes.
    const char *argv[] = {"marnox", "-p_tvar", "t1_", "-p_cvar", "c1_", "a", "b", "c", "-p_tvar", "t2_"};
    // The settings are global, so they are put back to their defaults before parsing and again at
    // the end, which keeps tests in this process independent of their order.
    elab_settings = ElabSettings{};
    EXPECT_EQ(elab_parse_options(10, const_cast<char **>(argv)), 0);
    EXPECT_STREQ(elab_settings.tmp_prefix, "t2_");
    EXPECT_STREQ(elab_settings.cast_prefix, "c1_");
    EXPECT_STREQ(elab_settings.in_cdfg, "a");
    EXPECT_STREQ(elab_settings.in_inffile, "b");
    EXPECT_STREQ(elab_settings.out_cdfg, "c");
    elab_settings = ElabSettings{};
}

} // namespace
