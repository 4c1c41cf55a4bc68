// How a run is kept in hand, under stub tools: one run per folder, every
// command in a process group of its own that is stopped on its time limit
// and on a signal to brivan, the design's input replayed to each of its
// runs, the last good tables kept through a failed phase, and the one line
// every stop ends with. Every run here is checked to leave no process
// behind (the harness looks at the run's session once it has ended).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"
#include "time_limit.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;
using brivan_test::DriverHarness;

// Marker that stop_line searches for. The reason for a stop is expected on the line directly above
// it, so the tests can compare that one line whatever the tools printed earlier.
const char kStopped[] = "command stopped.";

using Folder = brivan_test::StubFolder;

// The line before "command stopped.", which says why.
std::string stop_line(const std::string &out) {
    // The reason is cut out by offsets. With "a\nwhy\ncommand stopped." the marker is at 6, the
    // search for a newline starts at 4, which skips the one at 5 that ends the reason, and finds
    // the one at 1. The result is substr(2, 3), "why". Output without the marker, or with nothing
    // before it, gives "(no stop)", which matches no expected line.
    size_t stopped = out.find(kStopped);
    if (stopped == std::string::npos || stopped == 0) return "(no stop)";
    size_t start = out.rfind('\n', stopped - 2);
    start = start == std::string::npos ? 0 : start + 1;
    return out.substr(start, stopped - 1 - start);
}

// Waits in a script until the stub named leaves its mark (at most 20 s).
std::string wait_for(const std::string &name) {
    // The loop gives up after 400 rounds of 0.05 s without an error of its own, so a stub that
    // never starts shows up as failed checks and not as a hung test. The text ends in "; " so that
    // the next command can be appended directly.
    return "n=0; while [ ! -e waiting." + name + " ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done; ";
}

// Tells whether a stub was started, by the first word of a log line. The blank after the name
// keeps a tool from matching a longer name that begins with it, and the equality covers a tool
// logged without arguments.
bool logged(const DriverHarness &h, const std::string &tool) {
    for (const std::string &line : h.stub_log())
        if (line.rfind(tool + " ", 0) == 0 || line == tool) return true;
    return false;
}

TEST(DriverRunControl, OneRunAtATimeInAFolder) {
    Folder f(false);
    // The first run is held inside run_pfl while the second is started in the foreground, so the
    // two surely overlap. Only after the second has ended does the script touch release and
    // collect the first one's status. Statuses and the process id go through files because the
    // script itself has just one exit status.
    auto r = f.h.script("STUB_WAIT=run_pfl \"$BRIVAN_EXE\" -all_ansic a.c b.c > first.out 2>&1 & first=$!; " +
                        wait_for("run_pfl") +
                        "\"$BRIVAN_EXE\" -all_dsp a.c b.c > second.out 2>&1; echo $? > second.status; "
                        "touch release; wait $first; echo $? > first.status; echo $first > first.pid");
    std::string pid = f.read("first.pid");
    // Drops the newline that echo added, since the number is placed in the middle of the expected
    // message.
    pid.pop_back();
    // brivan ends with -1 here, and the shell sees only the low eight bits of a status: 255.
    EXPECT_EQ(f.read("second.status"), "255\n");
    EXPECT_NE(f.read("second.out").find("Error : qel_work/ is in use by another brivan run in this folder (pid " + pid +
                                        "); wait until it ends, or stop it, then run this command again.\n"),
              std::string::npos)
        << f.read("second.out");
    // The first run went on undisturbed; the second wrote nothing.
    EXPECT_EQ(f.read("first.status"), "0\n") << f.read("first.out");
    EXPECT_TRUE(fs::exists(f.h.in_work("c/result_a.c")));
    // dspout.pfl would be a trace of the second run. The -all_dsp run at the end of this test does
    // leave it, which gives its absence here a meaning.
    EXPECT_FALSE(fs::exists(f.h.in_work("dspout.pfl")));
    EXPECT_FALSE(logged(f.h, "dasvik"));

    // Released when the run ends: the next one goes ahead.
    EXPECT_EQ(f.h.brivan("-all_dsp a.c b.c").status, 0);
    EXPECT_TRUE(fs::exists(f.h.in_work("dspout.pfl")));
}

TEST(DriverRunControl, TimeLimitStopsTheWholeGroup) {
    // Each row names where the limit came from, since the stop message must repeat it. The last
    // row sets both sources: the option's 1 s has to win over the 1000 s of the environment.
    const struct {
        const char *args, *env, *set_by;
    } rows[] = {
        {"-i -time_limit 1 x.c", "", "-time_limit"},
        {"-i x.c", "BRIVAN_TIME_LIMIT=1", "BRIVAN_TIME_LIMIT"},
        {"-i -time_limit 1 x.c", "BRIVAN_TIME_LIMIT=1000", "-time_limit"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args + std::string(" ") + row.env);
        Folder f;
        // A steady clock is used so that a change of the system time during the run cannot disturb
        // the measurement.
        auto start = std::chrono::steady_clock::now();
        auto r = f.h.brivan(row.args, std::string("STUB_HANG=run_pfl ") + row.env);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 252) << r.out;
        // The limit is 1 s, and the rest is room for a slow machine. A run that took the 1000 s of
        // the last row, or waited for the hanging stub to end by itself, would go past it.
        EXPECT_LT(took, 30);
        EXPECT_EQ(stop_line(r.out), std::string("brivan: the profile phase stopped: the design's profiling program "
                                                "run_pfl reached its time limit of 1 s (set by ") +
                                        row.set_by +
                                        ") and was stopped; if the design needs longer, give -time_limit <seconds> "
                                        "(or set BRIVAN_TIME_LIMIT), otherwise look for a loop that does not end "
                                        "with this input, then run `brivan -i` again.");
        // The folder is set up with this text in the profile, so finding it again shows that the
        // stopped phase left no partial table in its place.
        EXPECT_EQ(f.read("qel_work/profile.pfl"), "earlier profile\n");
    }

    Folder f;
    auto bad = f.h.brivan("-i x.c", "BRIVAN_TIME_LIMIT=soon");
    EXPECT_EQ(bad.status, 255);
    EXPECT_NE(bad.out.find("Error : The environment variable BRIVAN_TIME_LIMIT is 'soon'; the form is a whole number "
                           "of seconds above 0 (or leave it unset).\n"),
              std::string::npos)
        << bad.out;
    // No stub was started, so the bad value was refused before any phase began, not at the moment
    // the limit was first needed.
    EXPECT_TRUE(f.h.stub_log().empty());
}

// The limit of a run of the design: fixed before the profile run's time is
// known, then a multiple of it, never below a minute; an override wins.
TEST(DriverRunControl, TimeLimitFollowsTheProfileRun) {
    testutil::ScratchDir dir;
    fs::create_directory(dir.file("qel_work"));
    // The functions under test are called in this process and use paths relative to the current
    // folder, so the test has to move into the scratch folder. The current folder belongs to the
    // whole process. It is restored at the end, and the checks in between are EXPECTs because a
    // failed ASSERT would return early and leave later tests in the wrong place.
    std::string here = fs::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // 1000 times 0.01 s is only 10 s, so the minimum of 60 s applies; 1000 times 0.25 s is 250 s
    // and stands. An override of 5 s is taken as it is, even below the minimum, and 0 means that
    // no override is given.
    const struct {
        const char *profile_time; // nullptr: none recorded
        int override_seconds;
        double limit;
        const char *how;
    } rows[] = {
        {nullptr, 0, 600, "600 s (the limit before the profiling run's own time is known)"},
        {"0.010\n", 0, 60, "60 s (the larger of 60 s and 1000 times the profiling run's 0.01 s)"},
        {"0.250\n", 0, 250, "250 s (the larger of 60 s and 1000 times the profiling run's 0.25 s)"},
        {"0.250\n", 5, 5, "5 s (set by -time_limit)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        // Takes away the time written by the row before. Without this, a row that records none
        // would find an old value if it were placed after another one.
        fs::remove("qel_work/profile.time");
        if (row.profile_time) testutil::write_file("qel_work/profile.time", row.profile_time);
        // The settings are a global shared by the whole test program, so each row starts from the
        // defaults and changes just the override.
        g_settings = DriverSettings{};
        g_settings.time_limit = row.override_seconds;
        DesignTimeLimit limit = drv_design_time_limit();
        EXPECT_EQ(limit.seconds, row.limit);
        EXPECT_EQ(limit.how, row.how);
    }
    // The profiling run leaves its time for the runs after it.
    drv_record_profile_time(0.5);
    // Clears the override of 5 s left by the last row, which would otherwise win over the recorded
    // time.
    g_settings = DriverSettings{};
    EXPECT_EQ(drv_design_time_limit().seconds, 500);
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

TEST(DriverRunControl, SignalsStopTheRunningProgram) {
    const struct {
        const char *signal, *words;
    } rows[] = {
        {"INT", "signal 2 (SIGINT: interrupted (Ctrl-C))"},
        {"TERM", "signal 15 (SIGTERM: asked to stop from outside)"},
        {"HUP", "signal 1 (SIGHUP: its terminal went away)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.signal);
        Folder f;
        testutil::write_file(f.h.in_work("a.c.p"), "x");
        // The signal goes to the process id of brivan alone and not to a group, so run_pfl can
        // only be stopped by brivan passing it on. Waiting for the stub's mark first makes sure
        // that the signal arrives while the program is running.
        auto r = f.h.script("STUB_HANG=run_pfl \"$BRIVAN_EXE\" -i x.c > run.out 2>&1 & p=$!; " + wait_for("run_pfl") +
                            "kill -" + row.signal + " $p; wait $p; echo $? > run.status");
        std::string out = f.read("run.out");
        // brivan has to end by its own exit. Had the signal killed it, the shell would report 128
        // plus the signal number, such as 130 for INT or 143 for TERM.
        EXPECT_EQ(f.read("run.status"), "252\n") << out;
        EXPECT_EQ(stop_line(out), std::string("brivan: the profile phase stopped: brivan received ") + row.words +
                                      " and stopped run_pfl; the tables of the last completed phase stay in "
                                      "qel_work, run `brivan -i` to go on from there.");
        EXPECT_EQ(f.read("qel_work/profile.pfl"), "earlier profile\n");
        // The command names x.c, yet the intermediate of a.c goes: the files to remove follow the
        // stored input list and not the command line.
        EXPECT_FALSE(fs::exists(f.h.in_work("a.c.p"))); // the end of a run, also a stopped one
        // The lock went with the run.
        EXPECT_EQ(f.h.brivan("-i x.c").status, 0);
    }
}

// What a command leaves running in the background ends with it.
TEST(DriverRunControl, CommandsLeaveNothingBehind) {
    for (const char *program : {"gastor", "run_sim"}) {
        SCOPED_TRACE(program);
        Folder f(false);
        // The status is the only check made here; the search for leftover processes is the
        // harness's. A background process must be cleared away without turning a good run into a
        // failed one.
        auto r = f.h.brivan("-all_ansic a.c b.c", std::string("STUB_ORPHAN=") + program);
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

TEST(DriverRunControl, InputIsReadOnceForEveryRunOfTheDesign) {
    Folder f(false);
    // Each stub leaves the input it read in qel_work/in.<name>. Started through this link, the
    // same script serves as the user's program and leaves in.userprog.
    fs::create_symlink(std::string(BRIVAN_TESTS_SRC) + "/brivan/stubs/stubtool.sh", f.h.in_work("userprog"));
    // The same with the generated test bench of -amdl.
    for (const char *bench : {"", "-amdl "}) {
        // A pipe can be read only once, and three programs in turn need its content. If they
        // simply inherited brivan's input, the first would empty it and the later ones would find
        // nothing.
        auto r = f.h.script("printf '1 2 3\\n' | STUB_STDIN=1 \"$BRIVAN_EXE\" -all_ansic " + std::string(bench) +
                            "a.c b.c");
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char *program : {"run_bvnpa", "run_pfl", "run_sim"})
            EXPECT_EQ(f.read(std::string("qel_work/in.") + program), "1 2 3\n") << bench << program;
    }

    // The error report's run and a -run program get it too.
    auto erep = f.h.script("printf '4 5\\n' | STUB_STDIN=1 STUB_FAIL=run_sim STUB_VARSOFBITS=1 \"$BRIVAN_EXE\" "
                           "-g -erep x.c");
    EXPECT_EQ(erep.status, 251) << erep.out;
    EXPECT_EQ(f.read("qel_work/in.run_sim"), "4 5\n");
    EXPECT_EQ(f.read("qel_work/in.run_erep"), "4 5\n");
    auto user = f.h.script("printf '6\\n' | STUB_STDIN=1 \"$BRIVAN_EXE\" -i_na -run userprog x.c");
    EXPECT_EQ(user.status, 0) << user.out;
    EXPECT_EQ(f.read("qel_work/in.userprog"), "6\n");

    // A run that starts no program of the design leaves the input alone.
    auto plain = f.h.script("printf 'keep' | { \"$BRIVAN_EXE\" a.c b.c > /dev/null; cat > rest.txt; }");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(f.read("rest.txt"), "keep");
}

// A terminal is never read: the runs get the input an earlier run of the
// design stored, or none. (script gives brivan a terminal as its input.)
TEST(DriverRunControl, TerminalInputIsNeverRead) {
    if (testutil::run("command -v script").status != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    Folder f;
    // This run reads from a pipe and so stores the input. The next one, started on a terminal in
    // the same folder, has to find it there.
    auto stored = f.h.script("printf '7 8\\n' | STUB_STDIN=1 \"$BRIVAN_EXE\" -i x.c");
    EXPECT_EQ(stored.status, 0) << stored.out;
    EXPECT_EQ(f.read("qel_work/in.run_pfl"), "7 8\n");
    // With -e, script returns the exit status of the command it ran, so the check below sees
    // brivan's result and not that of script. /dev/null takes the typescript, and the output is
    // kept in tty.out.
    auto later = f.h.script("STUB_STDIN=1 script -qec '\"$BRIVAN_EXE\" -g x.c' /dev/null > tty.out");
    EXPECT_EQ(later.status, 0) << f.read("tty.out");
    EXPECT_EQ(f.read("qel_work/in.run_sim"), "7 8\n");

    Folder fresh(false);
    auto none = fresh.h.script("STUB_STDIN=1 script -qec '\"$BRIVAN_EXE\" -all_ansic a.c b.c' /dev/null > tty.out");
    EXPECT_EQ(none.status, 0) << fresh.read("tty.out");
    // With nothing stored, the program gets an empty input and ends normally; waiting for someone
    // to type would hang the run.
    EXPECT_EQ(fresh.read("qel_work/in.run_pfl"), "");
}

TEST(DriverRunControl, FailedPhasesKeepTheLastGoodTables) {
    // The last two rows break the same tool and look at different tables: the result and the graph
    // belong together, so both must be the earlier ones after a failure.
    const struct {
        const char *args, *env, *table, *kept;
    } rows[] = {
        {"-i x.c", "STUB_FAIL=run_pfl", "qel_work/profile.pfl", "earlier profile\n"},
        {"-g x.c", "STUB_FAIL=run_sim", "qel_work/result.pfl", "earlier result\n"},
        {"-g x.c", "STUB_FAIL=rumbel", "qel_work/result.pfl", "earlier result\n"},
        {"-g x.c", "STUB_FAIL=rumbel", "qel_work/fix/fix_norvik.cdfg", "earlier graph\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.args) + " " + row.env + " " + row.table);
        Folder f;
        auto r = f.h.brivan(row.args, row.env);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(f.read(row.table), row.kept);
        // Nothing may stay under this name once the run has ended, whether the phase failed, as
        // here, or completed, as at the end of the test.
        EXPECT_FALSE(fs::exists(f.h.in_work("qel_work/last_good")));
        // The output of the last good bit sizes can still be made.
        EXPECT_EQ(f.h.brivan("-ansic x.c").status, 0);
    }

    // A phase that completes replaces them.
    Folder f;
    EXPECT_EQ(f.h.brivan("-g x.c").status, 0);
    // The stub's new text differs from "earlier result", so this tells a replaced table from one
    // that was wrongly put back.
    EXPECT_EQ(f.read("qel_work/result.pfl"), "result\n");
    EXPECT_FALSE(fs::exists(f.h.in_work("qel_work/last_good")));
}

// When the output cannot be copied out whole, ./c stays as it was.
TEST(DriverRunControl, OutputCopiedWholeOrNotAtAll) {
    Folder f;
    // A folder sits where the temporary copy of result_b.c has to be written, and the file inside
    // keeps it from being removed as an empty folder. Copying therefore fails at this file, while
    // result_a.c could be copied without trouble.
    fs::create_directories(f.h.in_work("c/result_b.c.brivan-tmp"));
    testutil::write_file(f.h.in_work("c/result_b.c.brivan-tmp/x"), "in the way");
    testutil::write_file(f.h.in_work("c/result_a.c"), "old a\n");
    auto r = f.h.brivan("-ansic x.c");
    EXPECT_EQ(r.status, 248) << r.out;
    // result_a.c must keep its old text although its own copy was possible. No file may be put in
    // place until the copies are all complete, and a temporary copy already made has to be taken
    // away again.
    EXPECT_EQ(f.read("c/result_a.c"), "old a\n");
    EXPECT_FALSE(fs::exists(f.h.in_work("c/result_a.c.brivan-tmp")));
    EXPECT_FALSE(fs::exists(f.h.in_work("c/fix_b.h")));
    EXPECT_EQ(stop_line(r.out), "brivan: the ANSI-C output phase stopped: the output could not be copied into ./c "
                                "(c/result_b.c cannot be written); ./c was left as it was: make ./c a writable "
                                "folder and run `brivan -ansic` again.");
}

// One way for a run to stop: the command and stub settings that cause it, and the status and
// reason line it must end with. The status follows the phase: 254 for the check, 252 for either
// profile phase, 251 for the bit sizes and 248 for the ANSI-C output.
struct StopRow {
    const char *what, *args, *env;
    std::vector<const char *> remove; // files of the prepared folder taken away first
    int status;
    std::string line;
};

TEST(DriverRunControl, EveryStopSaysWhyAndWhatToDo) {
    // Ending for stops that the user's design did not cause, such as a failing tool or a generated
    // program that does not compile. The rows where the design is at fault tell the user what to
    // change instead.
    const std::string fault = "; this is a fault of brivan, not of the design: please report it with the design and "
                              "the qel_work folder.";
    const StopRow rows[] = {
        {"output before bit sizes", "-ansic x.c", "", {"qel_work/fix/fix_norvik.cdfg", "qel_work/result.pfl"}, 248,
         "brivan: the ANSI-C output phase needs the bit sizes from an earlier run, and qel_work/fix/fix_norvik.cdfg "
         "is missing: run `brivan -g` first."},
        {"bit sizes before the profile", "-g x.c", "", {"qel_work/profile.pfl"}, 251,
         "brivan: the bit-size phase needs the profile from an earlier run, and qel_work/profile.pfl is missing: run "
         "`brivan -i` first."},
        {"the profile without the pointer tables", "-i_na x.c", "", {"qel_work/vartab.lst"}, 252,
         "brivan: the profile phase needs the pointer profile from an earlier run, and qel_work/vartab.lst is "
         "missing: run `brivan -i` (without -na) first."},
        {"a tool's own message", "-ansic x.c", "STUB_FAIL=ostrin STUB_SAY='ostrin: cannot read qel_work/result.pfl'",
         {}, 248, "brivan: the ANSI-C output phase stopped: ostrin ended with exit status 1 (ostrin: cannot read "
              "qel_work/result.pfl)" + fault},
        {"the checker", "a.c b.c", "STUB_FAIL=brivanChk", {}, 254,
         "brivan: the check phase stopped: the checker refused the design: the E messages above give the file and "
         "line of each construct or directive brivan does not convert; change them and run brivan again."},
        {"a generated program that does not compile", "-i_na x.c",
         "STUB_FAIL=g++ STUB_SAY=\"qel_work/brivaner_work/_bvn_a.c:2:5: error: 'a' was not declared\"", {}, 252,
         "brivan: the profile phase stopped: the generated profiling program run_pfl did not compile (at "
         "qel_work/brivaner_work/_bvn_a.c:2: 'a' was not declared; the generated line there is `int a;`)" + fault},
        {"the design's exit status", "-i_na x.c", "STUB_FAIL=run_pfl", {}, 252,
         "brivan: the profile phase stopped: the design's profiling program run_pfl ended with exit status 1: the "
         "design's main returned 1 (or called exit(1)); brivan needs the design to end with 0 on the input it is "
         "given; fix that and run `brivan -i` again."},
        {"a design run inside the simulation", "-g x.c",
         "STUB_FAIL=run_sim STUB_SAY='bvnsim: run 1 ended with status 3'", {}, 251,
         "brivan: the bit-size phase stopped: the design's simulation program run_sim failed: the design's main "
         "returned 3 (or called exit(3)) on its first run; brivan needs main to end with 0; fix the design and run "
         "`brivan -g` again."},
        {"the error rate", "-g x.c", "STUB_FAIL=run_sim STUB_VARSOFBITS=1", {}, 251,
         "brivan: the bit-size phase stopped: the design's simulation program run_sim found no formats within -max "
         "that meet the error rate (qel_work/varsOfBits_error.txt names the variables that fail); widen -max, relax "
         "-erate or add fixedP directives, then run `brivan -g` again."},
        {"nothing to compile", "-i_na x.c", "STUB_HEDRIN_SKIP=1", {}, 252,
         "brivan: the profile phase stopped: the include restorer left no qel_work/pfl/pfl_<source>_pfl.cpp to "
         "compile" + fault},
    };
    for (const StopRow &row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        for (const char *file : row.remove) fs::remove(f.h.in_work(file));
        auto r = f.h.brivan(row.args, row.env);
        EXPECT_EQ(r.status, row.status) << r.out;
        // The whole line is compared, so a change to the wording in the driver has to be made here
        // as well.
        EXPECT_EQ(stop_line(r.out), row.line) << r.out;
    }

    // A program that is not there.
    Folder f;
    fs::remove(f.h.bin() + "/lumbra");
    // PATH is cut down to the stub folder and the system folders, so that a lumbra installed
    // elsewhere on the tester's machine cannot take the place of the removed one.
    auto r = f.h.brivan("-i x.c", "PATH=" + f.h.bin() + ":/usr/bin:/bin");
    EXPECT_EQ(r.status, 252);
    EXPECT_EQ(stop_line(r.out), "brivan: the pointer-profile phase stopped: the program lumbra was not found; check "
                                "that $BRIVAN/bin is on PATH and that the installation is complete.");
}

// A refused command and a part of the message it must print. The text is searched for within the
// output, so a row may give only the piece that sets its case apart.
struct RefusalRow {
    const char *args, *env, *message;
};

// Option values, the prefix and the source names are checked before the
// work folder is touched: a bad one stops with -1, naming the option, the
// value and the form, and an earlier run's folder stays as it was.
TEST(DriverRunControl, ValuesRefusedBeforeTheWorkFolder) {
    // The -p rows depend on the links made in the loop below. link/ looks like a folder inside the
    // current one but leads to /tmp, and c/up leads back to the work folder, so c/up/a.c is the
    // source a.c itself. Checking the text of the prefix alone would let both through.
    const RefusalRow rows[] = {
        {"-all_ansic -erate -1 a.c", "",
         "Error : A mistake is in specification of \"-erate\" option. '-1' was given; the form is -erate "
         "<numOfRate>[:<m|a>], a rate above 0: a percentage of each output's peak value, or with :a an absolute "
         "error."},
        {"-all_ansic -erate abc a.c", "", "option. 'abc' was given; the form is -erate <numOfRate>[:<m|a>]"},
        {"-all_ansic -max 0 a.c", "",
         "Error : A mistake is in specification of \"-max\" option. '0' was given; the form is -max <numOfBit>, a "
         "whole number from 1 to 64."},
        {"-all_ansic -rnd q a.c", "",
         "Error : A mistake is in specification of \"-rnd\" option. 'q' was given; the form is -rnd <t|r|e|c|f>."},
        {"-all_ansic -ctf dir a.c", "", "Error:constarint:Cat't open 'dir': it is a folder, not a file\n"},
        {"-all_ansic -time_limit soon a.c", "", "'soon' was given; the form is -time_limit <seconds>"},
        {"-all_ansic a.c", "BRIVAN_TIME_LIMIT=-5", "The environment variable BRIVAN_TIME_LIMIT is '-5'"},
        {"-all_ansic -p ../../ a.c", "",
         "Error : A mistake is in specification of \"-p\" option. '../../' was given, which would write the output "
         "outside the current folder; give a prefix such as out_, or a folder inside the current one such as "
         "out/."},
        {"-all_ansic -p ../ a.c", "", "'../' was given, which would write the output outside the current folder"},
        {"-all_ansic -p /tmp/x_ a.c", "", "'/tmp/x_' was given, which would write the output outside the current"},
        {"-all_ansic -p link/ a.c", "", "'link/' was given, which would write the output outside the current folder"},
        {"-all_ansic -p up/ a.c", "",
         "Error : A mistake is in specification of \"-p\" option. 'up/' was given, which would write c/up/a.c over "
         "the source a.c; choose another prefix."},
        {"-all_ansic -p '' a.c", "", "'' was given, which leaves the output files with the names of intermediate"},
        {"-all_ansic -p 'o\"_' a.c", "", "'o\"_' was given, which holds a double quote (\"); the form is -p"},
        {"-all_ansic 'my fir.c'", "",
         "Error : The source file name 'my fir.c' holds a blank, which brivan's work tables cannot carry: rename "
         "the file using letters, digits and _ . - # only (with / between folders)."},
    };
    for (const RefusalRow &row : rows) {
        SCOPED_TRACE(row.args + std::string(" ") + row.env);
        Folder f;
        fs::create_directory(f.h.in_work("dir"));
        fs::create_directory_symlink("/tmp", f.h.in_work("link"));
        fs::create_directories(f.h.in_work("c"));
        // The target of a link is taken relative to the folder that holds it, so ".." in c means
        // the work folder. c has to exist before the link can be made.
        fs::create_directory_symlink("..", f.h.in_work("c/up"));
        // A file that is not part of a run's results: it would be lost if qel_work were emptied
        // and made anew before the values were checked.
        testutil::write_file(f.h.in_work("qel_work/mark"), "earlier run\n");
        auto r = f.h.brivan(row.args, row.env);
        EXPECT_EQ(r.status, 255) << r.out;
        EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
        EXPECT_EQ(f.read("qel_work/mark"), "earlier run\n");
        EXPECT_TRUE(f.h.stub_log().empty());
    }
}

} // namespace
