// The phases under stub tools: which commands a run issues, with which
// arguments and in which order, its progress lines, its exit status and the
// files it copies out.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using brivan_test::DriverHarness;
using brivan_test::progress_text;
using brivan_test::traced_commands;
using Cmds = std::vector<std::string>;

// Both operands are plain std::vector, so this is found by ordinary lookup in this namespace and
// must stand before its first use. The left operand is a copy, so joining two shared lists leaves
// them as they were.
Cmds operator+(Cmds a, const Cmds &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The commands of each phase for the sources a.c and b.c and the default
// settings; `kind` is the output-kind option the checker and the simulation
// inserter get.
Cmds check(const std::string &kind) {
    // Blanks count here, because the tests compare whole strings: the first command ends in two
    // blanks and the others in one. "$BRIVAN" is literal text of the trace; the stub log shows the
    // real install path in that place.
    return {
        "norvik -notitle -o qel_work/elb/norvik.cfi a.c b.c -i $BRIVAN/libbrivan/include/stdinclude  ",
        "tessel -pf -notitle -o qel_work/elb/norvik.cdfg qel_work/elb/norvik.cfi ",
        "brivanChk qel_work/elb/norvik.cdfg qel_work/checkInput.inf " + kind + "-mev ",
        "hedrin -read -inc qel_work/infoinclude.icd a.c b.c ",
    };
}

// `marnox_options` closes the first command and brings its own trailing blank. It is "-pointer "
// for -s and -all_dsp, and empty for a run without a phase option or for -all_ansic.
Cmds elaborate(const std::string &kind, const std::string &marnox_options) {
    return {
        "marnox qel_work/elb/norvik.cdfg qel_work/checkInput.inf qel_work/elb/elb_norvik.cdfg " + marnox_options,
        "gastor -notitle qel_work/elb/elb_norvik.cdfg -mfile qel_work/elb/elb_  ",
        "brivanChk qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf -nochk " + kind + "-mev ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/elb/elb_a.c qel_work/elb/elb_b.c -s _elb.c -add  ",
    };
}

// The positions matter to other tests: GppVersionSelectsLibraries reads the link command at index
// 3, and RunProgramReplacesProfileAndSimulationPrograms swaps the last entry, the program run. A
// command added or moved here must be followed there.
const Cmds kPointerProfile = {
    "lumbra qel_work/elb/elb_norvik.cdfg qel_work/pa/bvnpa_norvik.cdfg",
    "gastor -notitle qel_work/pa/bvnpa_norvik.cdfg -mfile qel_work/pa/bvnpa_ -toff  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/pa/bvnpa_a.c qel_work/pa/bvnpa_b.c -s _bvnpa.c -add bvnptr.h ",
    "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c "
    "-o qel_work/run_bvnpa -lm -lbvnpa ",
    "./qel_work/run_bvnpa",
};

// Kept apart from the build and run below because -run drops those two commands and puts the
// user's program in their place, while these three still run.
const Cmds kProfileStage = {
    "pendor qel_work/elb/elb_norvik.cdfg qel_work/pfl/pfl_norvik.cdfg 32",
    "gastor -notitle qel_work/pfl/pfl_norvik.cdfg -mfile qel_work/pfl/pfl_ -toff  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/pfl/pfl_a.c qel_work/pfl/pfl_b.c -s _pfl.cpp "
    "-add bvnprofile.h ",
};
const Cmds kProfileRun = {
    "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c "
    "-o qel_work/run_pfl -lm -lkolmar -lbvnsim ",
    "./qel_work/run_pfl",
};
// Built while the program starts up. Objects of one source file are initialized in the order of
// their definitions, so this must stay below the two lists it joins.
const Cmds kProfile = kProfileStage + kProfileRun;

// Ends before the build, so that a test can append the normal build and run or a lone
// "./userprog". The kind option goes near the end of the selvik command, just before -stack_check.
Cmds simulation_stage(const std::string &kind) {
    return {
        "selvik qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
        "qel_work/sim/sim_norvik.cdfg 32 0 1 1 a 0 -maxt 32 " + kind + "-stack_check ",
        "gastor -notitle qel_work/sim/sim_norvik.cdfg -mfile qel_work/sim/sim_ -toff  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/sim/sim_a.c qel_work/sim/sim_b.c -s _sim.c "
        "-add stdlib.h -add signal.h -add bvnsim2.h ",
    };
}
// The include path has an extra "-I ." compared with the profile build; the libraries are the
// same. Kept separate from kFixed because a failed run_sim ends the phase before rumbel.
const Cmds kSimulationRun = {
    "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -I . -L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c "
    "-o qel_work/run_sim -lm -lkolmar -lbvnsim ",
    "./qel_work/run_sim",
};
const Cmds kFixed = {
    "rumbel qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl ./qel_work/result.pfl "
    "qel_work/fix/fix_norvik.cdfg 1 1 ",
    "gastor -notitle qel_work/fix/fix_norvik.cdfg -mfile qel_work/fix/fix_  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/fix/fix_a.c qel_work/fix/fix_b.c -s _fix.c -add  ",
};
// The whole fix phase in run order. `kind` shows up in the simulation stage alone, so "-g" and "-g
// -ansic" differ by one word of the selvik command.
Cmds fix(const std::string &kind) { return simulation_stage(kind) + kSimulationRun + kFixed; }

// Expected after a failed simulation when the error report is due. It follows the same pattern as
// the profile stages: transform, gastor, hedrin, build, run. The build uses gcc where the others
// use g++.
const Cmds kErrorReport = {
    "bvn_erep qel_work/elb/elb_norvik.cdfg qel_work/varsOfBits_error.txt qel_work/erep/erep_norvik.cdfg ",
    "gastor -notitle qel_work/erep/erep_norvik.cdfg -mfile qel_work/erep/erep_ -toff  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/erep/erep_a.c qel_work/erep/erep_b.c -s _erep.c "
    "-add stdlib.h -add signal.h -add bvnerep.h ",
    "gcc -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c "
    "-o qel_work/run_erep -lm -lbvnerep ",
    "./qel_work/run_erep",
};

// The three output kinds share the stage folder qel_work/c and the default prefix result_. They
// differ in the converter, its options and the header added at the end: none here, fix_b.h for
// -ansic, ac_fixed.h for -algoc.
const Cmds kDsp = {
    "dasvik -ip ./qel_work/result.pfl -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/dsp_norvik.cdfg "
    "-inf qel_work/elaboration.inf -max 32 -maxt 32 -it qel_work/simconst.lst -rnd 1 -ovf 1 ",
    "gastor -notitle qel_work/c/dsp_norvik.cdfg -mfile qel_work/c/  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c -p result_ ",
};
const Cmds kAnsic = {
    "ostrin -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/ansi_norvik.cdfg -rnd t -max 32 ",
    "gastor -notitle qel_work/c/ansi_norvik.cdfg -mfile qel_work/c/  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c -p result_ -add fix_b.h ",
};
const Cmds kAlgoc = {
    "ormak -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32 ",
    "gastor -notitle qel_work/c/algoc_norvik.cdfg -mfile qel_work/c/  ",
    "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c -p result_ -add ac_fixed.h ",
};

// These are char arrays, and two arrays cannot be joined with +. That is why the tables below wrap
// one operand in std::string before adding the next.
const char kCheckLine[] = ">>> -s :Checking and analyzing C-files.\n";
const char kElabLine[] = ">>>     Elaborating C-files.\n";
const char kPaLine[] = ">>> -i :Getting pointer profile.\n";
const char kPflLine[] = ">>> -i :Getting profile.\n";
const char kFixLine[] = ">>> -g :Fixing bitsize.\n";
// Times differ from run to run, so "<date>" stands in their place; the output has to be masked the
// same way before it is compared.
const char kSystemC[] = ">>> Making output code(SystemC)...  <date>\n... SystemC code was created.\n\n";
const char kFinished[] = "command finished successfully. <date>\n\n";
const char kStopped[] = "command stopped. <date>\n\n";

using StubRun = brivan_test::StubFolder;

// `prepared` goes to the StubFolder constructor. The rows that start after the check phase set it
// to true. There the command line says x.c, yet the expected commands still name a.c and b.c, so
// the sources of a prepared folder do not come from the command line.
struct PhaseRow {
    const char *args;
    bool prepared;
    Cmds commands;
    std::string progress;
};

TEST(DriverPipeline, PhasesEachRunCovers) {
    const std::string ok = kFinished;
    // Some rows pin how options combine: "-i_na" and "-i -na" mean the same, -na takes the pointer
    // profile out of "-i" and "-all_dsp" and leaves "-a" with nothing to do, and -systemc-- wins
    // over a -dsp beside it. A run without commands still ends with status 0 and the finished
    // line.
    const PhaseRow rows[] = {
        {"a.c b.c", false, check("-dsp ") + elaborate("-dsp ", ""), kCheckLine + std::string(kElabLine) + ok},
        {"-s a.c b.c", false, check("-dsp ") + elaborate("-dsp ", "-pointer "), kCheckLine + std::string(kElabLine) + ok},
        {"-v x.c", true, elaborate("-dsp ", ""), kElabLine + ok},
        {"-a x.c", true, kPointerProfile, kPaLine + ok},
        {"-i x.c", true, kPointerProfile + kProfile, kPaLine + std::string(kPflLine) + ok},
        {"-i_na x.c", true, kProfile, kPflLine + ok},
        {"-i -na x.c", true, kProfile, kPflLine + ok},
        {"-a -na x.c", true, {}, ok},
        {"-g x.c", true, fix("-dsp "), kFixLine + ok},
        {"-g -ansic x.c", true, fix("-ansic "), kFixLine + ok},
        {"-dsp x.c", true, kDsp, ok},
        {"-ansic x.c", true, kAnsic, ok},
        {"-algoc x.c", true, kAlgoc, ok},
        {"-systemc-- x.c", true, {}, kSystemC + ok},
        {"-systemc-- -dsp x.c", true, {}, kSystemC + ok},
        {"-all_dsp a.c b.c", false,
         check("-dsp ") + elaborate("-dsp ", "-pointer ") + kPointerProfile + kProfile + fix("-dsp ") + kDsp,
         kCheckLine + std::string(kElabLine) + kPaLine + kPflLine + kFixLine +
             ">>> -dsp :Output in C for DSP format.\n" + ok},
        {"-all_ansic a.c b.c", false,
         check("-ansic ") + elaborate("-ansic ", "") + kPointerProfile + kProfile + fix("-ansic ") + kAnsic,
         kCheckLine + std::string(kElabLine) + kPaLine + kPflLine + kFixLine + ">>> -ansic :Output in ANSI-C format.\n" +
             ok},
        {"-all_algoc a.c b.c", false,
         check("-algoc ") + elaborate("-algoc ", "") + kPointerProfile + kProfile + fix("-algoc ") + kAlgoc,
         kCheckLine + std::string(kElabLine) + kPaLine + kPflLine + kFixLine +
             "> -algoc :Output in C for AlgorithmicC format.\n" + ok},
        {"-all_dsp -na x.c", true, check("-dsp ") + elaborate("-dsp ", "-pointer ") + kProfile + fix("-dsp ") + kDsp,
         kCheckLine + std::string(kElabLine) + kPflLine + kFixLine + ">>> -dsp :Output in C for DSP format.\n" + ok},
        {"-all_systemc-- a.c b.c", false,
         check("-dsp ") + elaborate("-dsp ", "") + kPointerProfile + kProfile + fix("-dsp "),
         kCheckLine + std::string(kElabLine) + kPaLine + kPflLine + kFixLine + kSystemC + ok},
    };
    for (const PhaseRow &row : rows) {
        SCOPED_TRACE(row.args);
        // Constructed anew for each row, so that no row depends on what an earlier run left
        // behind.
        StubRun s(row.prepared);
        auto r = s.traced(row.args);
        EXPECT_EQ(r.status, 0) << r.out;
        // Compares the full lists, so a command that is extra, missing, out of order or
        // differently spaced fails the row.
        EXPECT_EQ(traced_commands(r.out), row.commands);
        EXPECT_EQ(progress_text(r.out), row.progress);
        EXPECT_EQ(r.err, "");
    }
}

TEST(DriverPipeline, WithoutTraceNothingButTheLines) {
    StubRun s(false);
    // Goes through the harness directly instead of traced(), so the output has no command lines.
    // The whole text is compared here, including the opening lines with the version and the
    // options, which progress_text leaves out in the other tests.
    auto r = s.h.brivan("-s a.c b.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(brivan_test::mask_dates(r.out), "Brivane(3.00.02) command started... <date>\n"
                                              ">>> Checking option... <date>\n"
                                              "> -s a.c b.c\n\n" +
                                                  std::string(kCheckLine) + kElabLine + kFinished);
}

// `env` holds assignments separated by blanks. STUB_FAIL takes the bare program name, while
// `last_command` is the word as traced, so a failing run_pfl is expected as "./qel_work/run_pfl".
struct FailureRow {
    const char *args;
    std::string env;
    int status;
    std::string last_command; // the first word of the last command run
};

TEST(DriverPipeline, FirstFailureEndsTheRunWithItsPhaseCode) {
    // The status belongs to the phase and not to the tool: gastor gives 253 in elaboration and 250
    // in DSP output, hedrin 254 in the check and 248 in ANSI-C output. The codes run down from 254
    // for the check through 253 elaboration, 252 both profiles, 251 fixing, 250 DSP and 249
    // AlgorithmicC to 248 ANSI-C.
    const FailureRow rows[] = {
        {"a.c b.c", "STUB_FAIL=norvik", 254, "norvik"},
        {"a.c b.c", "STUB_FAIL=tessel", 254, "tessel"},
        {"a.c b.c", "STUB_FAIL=brivanChk", 254, "brivanChk"},
        {"a.c b.c", "STUB_FAIL=hedrin", 254, "hedrin"},
        {"a.c b.c", "STUB_FAIL=marnox", 253, "marnox"},
        {"-v x.c", "STUB_FAIL=gastor", 253, "gastor"},
        {"-v x.c", "BVDUMP=1 STUB_FAIL=dumaro", 253, "dumaro"},
        {"-a x.c", "STUB_FAIL=lumbra", 252, "lumbra"},
        {"-a x.c", "STUB_FAIL=g++", 252, "g++"},
        {"-a x.c", "STUB_FAIL=run_bvnpa", 252, "./qel_work/run_bvnpa"},
        {"-a x.c", "STUB_HEDRIN_SKIP=1", 252, "hedrin"}, // the stage copy finds nothing to copy
        {"-i_na x.c", "STUB_FAIL=pendor", 252, "pendor"},
        {"-i_na x.c", "STUB_FAIL=run_pfl", 252, "./qel_work/run_pfl"},
        {"-i_na -run userprog x.c", "STUB_FAIL=userprog", 252, "./userprog"},
        {"-g -bsim_mode x.c", "STUB_FAIL=pardel", 251, "pardel"},
        {"-g x.c", "STUB_FAIL=selvik", 251, "selvik"},
        {"-g -amdl x.c", "STUB_FAIL=selvad", 251, "selvad"},
        {"-g x.c", "STUB_FAIL=run_sim", 251, "./qel_work/run_sim"},
        {"-g x.c", "STUB_FAIL=rumbel", 251, "rumbel"},
        {"-dsp x.c", "STUB_FAIL=dasvik", 250, "dasvik"},
        {"-dsp x.c", "STUB_FAIL=gastor", 250, "gastor"},
        {"-algoc x.c", "STUB_FAIL=ormak", 249, "ormak"},
        {"-ansic x.c", "STUB_FAIL=hedrin", 248, "hedrin"},
        {"-ansic x.c", "STUB_FAIL=ostrin", 248, "ostrin"},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(std::string(row.args) + " " + row.env);
        StubRun s;
        // Puts the stub script into the folder under the name userprog, which the -run row starts
        // and STUB_FAIL can then name. The other rows have no use for the link.
        fs::create_symlink(std::string(BRIVAN_TESTS_SRC) + "/brivan/stubs/stubtool.sh", s.h.in_work("userprog"));
        // Planted before the run, so that its absence at the end shows a removal and not merely
        // that the run made no such file.
        testutil::write_file(s.h.in_work("a.c.p"), "x");
        auto r = s.traced(row.args, row.env);
        EXPECT_EQ(r.status, row.status) << r.out;
        Cmds commands = traced_commands(r.out);
        // back() on an empty vector is undefined, so this has to be an ASSERT. It leaves the test
        // at once, and the remaining rows are then not tried.
        ASSERT_FALSE(commands.empty());
        // Cuts out the first word: "g++ -m32 ..." gives "g++". A command without a blank, such as
        // "./qel_work/run_pfl", makes find return npos, and substr then takes the whole string.
        EXPECT_EQ(commands.back().substr(0, commands.back().find(' ')), row.last_command);
        std::string progress = progress_text(r.out);
        // Looks at the tail alone, because the progress lines before it differ with the phases
        // that a row got through.
        EXPECT_EQ(progress.substr(progress.size() - std::string(kStopped).size()), kStopped) << progress;
        EXPECT_FALSE(fs::exists(s.h.in_work("a.c.p"))); // removed after a failed run too
    }
}

TEST(DriverPipeline, OutputDirectoryCopyFailureFailsTheKind) {
    StubRun s;
    // A regular file named c keeps the driver from making the directory c. The tools themselves
    // succeed, so the status 250 comes from the copying step.
    testutil::write_file(s.h.in_work("c"), "a file where the directory would go");
    auto r = s.traced("-dsp x.c");
    EXPECT_EQ(r.status, 250);
    EXPECT_FALSE(fs::exists(s.h.in_work("dspout.pfl"))); // later copies of the kind are not made
}

// An empty `after_simulation` means that the failed run_sim was the last command of the run.
struct ErepRow {
    const char *args;
    std::string env;
    bool stale_error_file;
    Cmds after_simulation; // the commands after the failed run_sim
};

TEST(DriverPipeline, ErrorReportBranch) {
    // The option -erep_o adds "-o rep.txt " to bvn_erep. That tool is made to fail in the same
    // row, so the list stops after this one command.
    const Cmds erep_with_o = {
        "bvn_erep qel_work/elb/elb_norvik.cdfg qel_work/varsOfBits_error.txt qel_work/erep/erep_norvik.cdfg -o rep.txt ",
    };
    // The report needs three things at once: -erep, a failed simulation and an error file written
    // by this very run. The first three rows each break one condition: no -erep, no file, a file
    // from before. STUB_VARSOFBITS=1 supplies the file in the other rows.
    const ErepRow rows[] = {
        {"-g x.c", "STUB_FAIL=run_sim STUB_VARSOFBITS=1", false, {}},
        {"-g -erep x.c", "STUB_FAIL=run_sim", false, {}},
        {"-g -erep x.c", "STUB_FAIL=run_sim", true, {}}, // an old error file is removed first
        {"-g -erep x.c", "STUB_FAIL=run_sim STUB_VARSOFBITS=1", false, kErrorReport},
        {"-g -erep -erep_o rep.txt x.c", "STUB_FAIL=run_sim,bvn_erep STUB_VARSOFBITS=1", false, erep_with_o},
        {"-g -erep x.c", "STUB_FAIL=run_sim,run_erep STUB_VARSOFBITS=1", false, kErrorReport},
    };
    for (const ErepRow &row : rows) {
        SCOPED_TRACE(std::string(row.args) + " " + row.env);
        StubRun s;
        if (row.stale_error_file) testutil::write_file(s.h.in_work("qel_work/varsOfBits_error.txt"), "old\n");
        auto r = s.traced(row.args, row.env);
        // The status stays that of the fix phase, whether the report then succeeds, as in the
        // fourth row, or fails, as in the last two.
        EXPECT_EQ(r.status, 251) << r.out;
        EXPECT_EQ(traced_commands(r.out), simulation_stage("-dsp ") + kSimulationRun + row.after_simulation);
    }

    // A failing -run program fails at once, without the error report.
    StubRun s;
    fs::create_symlink(std::string(BRIVAN_TESTS_SRC) + "/brivan/stubs/stubtool.sh", s.h.in_work("userprog"));
    auto r = s.traced("-g -erep -run userprog x.c", "STUB_FAIL=userprog STUB_VARSOFBITS=1");
    EXPECT_EQ(r.status, 251);
    EXPECT_EQ(traced_commands(r.out), simulation_stage("-dsp ") + Cmds{"./userprog"});
    // The error file is there and -erep is given, so the report was left out because of -run and
    // not for lack of its input.
    EXPECT_TRUE(fs::exists(s.h.in_work("qel_work/varsOfBits_error.txt")));
}

TEST(DriverPipeline, RunProgramReplacesProfileAndSimulationPrograms) {
    StubRun s;
    fs::create_symlink(std::string(BRIVAN_TESTS_SRC) + "/brivan/stubs/stubtool.sh", s.h.in_work("userprog"));
    auto pfl = s.traced("-i -run userprog -arg 'p q' x.c");
    EXPECT_EQ(pfl.status, 0) << pfl.out;
    Cmds pa = kPointerProfile;
    // -arg reaches the pointer profile program, which -run does not replace. The user's program is
    // started without these arguments, as the "./userprog" below shows.
    pa.back() = "./qel_work/run_bvnpa p q";
    EXPECT_EQ(traced_commands(pfl.out), pa + kProfileStage + Cmds{"./userprog"});
    // The text names its writer, which shows that the table handed out came from the user's
    // program and not from the stub of run_pfl.
    EXPECT_EQ(testutil::read_file(s.h.in_work("profile.pfl")), "profile by userprog\n");

    // Runs in the same folder, on top of what the profile run left. The build and the run of
    // run_sim both give way to the single "./userprog", and rumbel and its followers come after it
    // as usual.
    auto sim = s.traced("-g -run userprog x.c");
    EXPECT_EQ(sim.status, 0) << sim.out;
    EXPECT_EQ(traced_commands(sim.out), simulation_stage("-dsp ") + Cmds{"./userprog"} + kFixed);
}

TEST(DriverPipeline, DumpStepOnlyWhenAskedExactly) {
    StubRun s;
    auto on = s.traced("-v x.c", "BVDUMP=1");
    Cmds with_dump = elaborate("-dsp ", "");
    // The dump step has no arguments and sits between marnox, at index 0, and gastor.
    with_dump.insert(with_dump.begin() + 1, "dumaro ");
    EXPECT_EQ(traced_commands(on.out), with_dump);
    // Any text other than 1 should count as off; "true" is the tempting wrong spelling.
    auto off = s.traced("-v x.c", "BVDUMP=true");
    EXPECT_EQ(traced_commands(off.out), elaborate("-dsp ", ""));
    // BVM other than 1 traces nothing.
    auto quiet = s.h.brivan("-v x.c", "BVM=true");
    EXPECT_TRUE(traced_commands(quiet.out).empty());
}

// `probed` tells whether the driver had to ask g++ for its version, seen by the log it leaves. A
// reported 4.1.2 selects the _g4 library and 3.4.4 the plain one. In the last row "-g++ 4" wins
// over a reported 3.4.4, and no probe is made.
TEST(DriverPipeline, GppVersionSelectsLibraries) {
    struct Row {
        const char *args;
        std::string env;
        const char *library;
        bool probed;
    } rows[] = {
        {"-a x.c", "", "-lbvnpa ", true},
        {"-a x.c", "STUB_GPP_VERSION='g++ (GCC) 4.1.2'", "-lbvnpa_g4 ", true},
        {"-a x.c", "STUB_GPP_VERSION='g++ (GCC) 3.4.4'", "-lbvnpa ", true},
        {"-a -g++ 4 x.c", "STUB_GPP_VERSION='g++ (GCC) 3.4.4'", "-lbvnpa_g4 ", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.args) + " " + row.env);
        StubRun s;
        // A log already present would make the last check of the loop pass or fail for the wrong
        // reason. remove() returns false without an error if there is none.
        fs::remove(s.h.in_work("qel_work/gpp.log"));
        auto r = s.traced(row.args, row.env);
        Cmds commands = traced_commands(r.out);
        // Guards the index 3 below; a shorter list would make that access undefined.
        ASSERT_EQ(commands.size(), kPointerProfile.size());
        EXPECT_EQ(commands[3], "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib "
                               "qel_work/brivaner_work/*.c -o qel_work/run_bvnpa -lm " +
                                   std::string(row.library));
        EXPECT_EQ(fs::exists(s.h.in_work("qel_work/gpp.log")), row.probed);
    }
}

// Settings reach the tools as their command lines say.
TEST(DriverPipeline, OptionsReachTheTools) {
    StubRun s(false);
    fs::create_directory(s.h.in_work("inc"));
    // The blank in the file name forces quoting: the expected commands carry it as -ctf 'c f.ctf',
    // in one word.
    testutil::write_file(s.h.in_work("c f.ctf"), "# no options\n");
    // The three stack sizes differ on purpose, so a mix-up would show: 2000000 belongs to
    // run_bvnpa, 3000000 to run_pfl and 4000000 to run_sim. -O1 turns into -O on the g++ lines,
    // and "-ip inc" takes three forms: "-i inc" for norvik, "-ip inc" for tessel and "-Iinc" for
    // g++.
    auto r = s.traced("-all_algoc -ctf 'c f.ctf' -maxt 40d -rnd c -ovf s -n_costbl on -n_tantbl 64:8 -n_sqrttbl 2 "
                      "-stdmath -s_mathtbl -O1 -ffloat_store -a_stack 2000000 -i_stack 3000000 -g_stack 4000000 "
                      "-ip inc -lp lib -D M=1 -p_tvar t_ -rnd_w 3 -simmode -mul_func -fdp m -fdp_rnd e -bx_byte 8 "
                      "-bx_bits 8,16 -grun_level 1 -simdbgf fn -ghbit 16 -ghrate 0.1 -erate 0.01 -gwl -Ec -bsim_mode "
                      "-no_stack_check -avar_max_size 12 a.c b.c");
    EXPECT_EQ(r.status, 0) << r.out;
    Cmds commands = traced_commands(r.out);
    // One setting may be spelled differently for each tool. "-maxt 40d" is 40 for pendor and 40d
    // for selvik. "-n_costbl on" is 0:0:0 for selvik and on for ormak, whereas "64:8" stays for
    // selvik and becomes on for ormak. "-rnd c -ovf s" turns the default "1 1" into "0 3" for
    // selvik and rumbel, overflow first. -bsim_mode inserts pardel, whose prt_norvik.cdfg selvik
    // then reads, while rumbel keeps elb_norvik.cdfg. -no_stack_check also drops stdlib.h and
    // signal.h from the simulation's hedrin.
    const Cmds expected = {
        "norvik -notitle -o qel_work/elb/norvik.cfi a.c b.c -i $BRIVAN/libbrivan/include/stdinclude -d M=1 -i inc  ",
        "tessel -pf -notitle -o qel_work/elb/norvik.cdfg qel_work/elb/norvik.cfi -ip inc ",
        "brivanChk qel_work/elb/norvik.cdfg qel_work/checkInput.inf -algoc -ctf 'c f.ctf' -mev -Ec -avar_max_size 12 ",
        "hedrin -read -inc qel_work/infoinclude.icd a.c b.c ",
        "marnox qel_work/elb/norvik.cdfg qel_work/checkInput.inf qel_work/elb/elb_norvik.cdfg -p_tvar t_ ",
        "gastor -notitle qel_work/elb/elb_norvik.cdfg -mfile qel_work/elb/elb_  ",
        "brivanChk qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf -nochk -algoc -ctf 'c f.ctf' -mev -Ec "
        "-avar_max_size 12 ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/elb/elb_a.c qel_work/elb/elb_b.c -s _elb.c -add  ",
        "lumbra qel_work/elb/elb_norvik.cdfg qel_work/pa/bvnpa_norvik.cdfg",
        "gastor -notitle qel_work/pa/bvnpa_norvik.cdfg -mfile qel_work/pa/bvnpa_ -toff  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/pa/bvnpa_a.c qel_work/pa/bvnpa_b.c -s _bvnpa.c "
        "-add bvnptr.h ",
        "g++ -m32 -O -ffloat-store -Wl,-z,stack-size=2000000 -I $BRIVAN/libbrivan/include -Iinc "
        "-L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c -o qel_work/run_bvnpa -lm -lbvnpa lib/*.a ",
        "./qel_work/run_bvnpa",
        "pendor qel_work/elb/elb_norvik.cdfg qel_work/pfl/pfl_norvik.cdfg 40",
        "gastor -notitle qel_work/pfl/pfl_norvik.cdfg -mfile qel_work/pfl/pfl_ -toff  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/pfl/pfl_a.c qel_work/pfl/pfl_b.c -s _pfl.cpp "
        "-add bvnprofile.h ",
        "g++ -m32 -O -ffloat-store -I $BRIVAN/libbrivan/include -Iinc -Wl,-z,stack-size=3000000 "
        "-L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c -o qel_work/run_pfl -lm -lkolmar -lbvnsim lib/*.a ",
        "./qel_work/run_pfl",
        "pardel qel_work/elb/elb_norvik.cdfg qel_work/elb/prt_norvik.cdfg -out_info qel_work/bs_info.txt ",
        "selvik qel_work/elb/prt_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
        "qel_work/sim/sim_norvik.cdfg 32 0 0 3 a 0 -maxt 40d -rnd_w 3 -algoc -stdmath -s_mathtbl -n_costbl 0:0:0 "
        "-n_tantbl 64:8 -n_sqrttbl 2 -simturn -mul_func -fdp m -fdp_rnd 2 -bx_b 8:0:0:0:0 -bx_bits \"8,16\" "
        "-grun_level 1 -simdbgf fn -ghbit 16 -ghrate 0.1 -erate 0.01 -gwl  -bs_mode -Ec ",
        "gastor -notitle qel_work/sim/sim_norvik.cdfg -mfile qel_work/sim/sim_ -toff  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/sim/sim_a.c qel_work/sim/sim_b.c -s _sim.c "
        "-add bvnsim2.h ",
        "g++ -m32 -O -ffloat-store -I $BRIVAN/libbrivan/include -Iinc -I . -Wl,-z,stack-size=4000000 "
        "-L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c -o qel_work/run_sim -lm -lkolmar -lbvnsim lib/*.a ",
        "./qel_work/run_sim",
        "rumbel qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl ./qel_work/result.pfl "
        "qel_work/fix/fix_norvik.cdfg 0 3 ",
        "gastor -notitle qel_work/fix/fix_norvik.cdfg -mfile qel_work/fix/fix_  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/fix/fix_a.c qel_work/fix/fix_b.c -s _fix.c -add  ",
        "ormak -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -stdmath -rnd t -ovf s -max 32 "
        "-s_mathtbl -n_costbl on -n_tantbl on -n_sqrttbl 2 ",
        "gastor -notitle qel_work/c/algoc_norvik.cdfg -mfile qel_work/c/  ",
        "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c -p result_ -add ac_fixed.h ",
    };
    EXPECT_EQ(commands, expected);
}

TEST(DriverPipeline, DspOptionsAndModelVariant) {
    StubRun s(false);
    // These two files are planted so that their copying into c can be checked at the end.
    // ResultsCopiedOut plants my_eval.h too and expects no copy without -amdl.
    testutil::write_file(s.h.in_work("my_eval.h"), "/* eval */\n");
    testutil::write_file(s.h.in_work("bvn_evfunc.tmpl"), "/* template */\n");
    auto r = s.traced("-all_dsp -maxt 40d -rnd c -n_costbl on -dsp_nogrp -sim_nmleft -mul_dword -div_func -fdp y "
                      "-fdp_rnd t -p pp_ -dsp_tg -grun_float -amdl a.c b.c",
                      "STUB_DSP_HEADERS=dsp_mul.h,dsp_rnd.h STUB_MATH_HEADER=pp_qel_math_sw.h");
    EXPECT_EQ(r.status, 0) << r.out;
    Cmds commands = traced_commands(r.out);
    // Returns the first command whose whole first word is `tool`; the added blank rules out longer
    // names. For a tool that runs twice, such as brivanChk, this is the earlier call. A tool that
    // never ran yields "(none)", which shows up as an ordinary mismatch.
    auto find = [&](const std::string &tool) {
        for (const std::string &c : commands)
            if (c.rfind(tool + " ", 0) == 0) return c;
        return std::string("(none)");
    };
    // With these options the command has no -mev, which the default settings do pass.
    EXPECT_EQ(find("brivanChk"), "brivanChk qel_work/elb/norvik.cdfg qel_work/checkInput.inf -dsp ");
    // The 40 comes from "-maxt 40d" as in OptionsReachTheTools, but here an "m" follows it.
    EXPECT_EQ(find("pendor"), "pendor qel_work/elb/elb_norvik.cdfg qel_work/pfl/pfl_norvik.cdfg 40 m");
    // -amdl brings in selvad in place of selvik. "-rnd c" becomes the 3 before "a", the overflow
    // value before it keeps its default 1, and "-fdp_rnd t" becomes 1, where e gives 2 in
    // OptionsReachTheTools.
    EXPECT_EQ(find("selvad"), "selvad qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                              "qel_work/sim/sim_norvik.cdfg 32 0 1 3 a 0 -maxt 40d -dsp -n_costbl 0:0:0 -mul_noleft "
                              "-mul_dword -div_func -fdp y -fdp_rnd 1 -grun_float -stack_check ");
    // The same settings under other spellings: the rounding is "-rnd 3", "-n_costbl on" stays on,
    // and -dsp_nogrp and -dsp_tg lose their dsp_ part.
    EXPECT_EQ(find("dasvik"), "dasvik -ip ./qel_work/result.pfl -ic qel_work/fix/fix_norvik.cdfg "
                              "-oc qel_work/c/dsp_norvik.cdfg -inf qel_work/elaboration.inf -max 32 -maxt 40d "
                              "-it qel_work/simconst.lst -rnd 3 -ovf 1 -n_costbl on -nogrp -mul_noleft -mul_dword "
                              "-div_func -fdp y -fdp_rnd 1 -prefix pp_ -tg -grun_float ");
    // The stub is given dsp_mul.h before dsp_rnd.h, yet they are added the other way round, with
    // the math header last. The double blanks belong to the expected text.
    EXPECT_EQ(commands.back(), "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c -p pp_  "
                               "-add dsp_rnd.h  -add dsp_mul.h  -add pp_qel_math_sw.h");

    // Results: prefixed tables, no result table for DSP, the evaluation files.
    EXPECT_EQ(testutil::read_file(s.h.in_work("pp_profile.pfl")), "profile\n");
    EXPECT_EQ(testutil::read_file(s.h.in_work("pp_dspout.pfl")), "dspout\n");
    EXPECT_FALSE(fs::exists(s.h.in_work("pp_result.pfl")));
    EXPECT_TRUE(fs::exists(s.h.in_work("c/pp_a.c")));
    EXPECT_EQ(testutil::read_file(s.h.in_work("c/my_eval.h")), "/* eval */\n");
    EXPECT_FALSE(fs::exists(s.h.in_work("c/math.h")));
    EXPECT_EQ(testutil::read_file(s.h.in_work("c/bvn_evfunc.h")), "/* evaluation */\n");
    EXPECT_EQ(testutil::read_file(s.h.in_work("c/bvn_evfunc.tmpl")), "/* template */\n");
}

TEST(DriverPipeline, ResultsCopiedOut) {
    {
        SCOPED_TRACE("-all_dsp");
        StubRun s(false);
        // The output folder exists beforehand with a file of the user's in it. The run must add
        // its results without emptying the folder.
        fs::create_directory(s.h.in_work("c"));
        testutil::write_file(s.h.in_work("c/keep.txt"), "mine\n");
        testutil::write_file(s.h.in_work("my_eval.h"), "/* eval */\n");
        auto r = s.h.brivan("-all_dsp a.c b.c");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(testutil::read_file(s.h.in_work("c/result_a.c")), "int a;\n");
        EXPECT_TRUE(fs::exists(s.h.in_work("c/result_b.c")));
        // The default word size gives the 32 variant of fix_b.h; the block below asks for -max 40
        // and gets the 64 one.
        EXPECT_EQ(testutil::read_file(s.h.in_work("c/fix_b.h")), "/* fix_b 32 */\n");
        EXPECT_EQ(testutil::read_file(s.h.in_work("c/keep.txt")), "mine\n");
        // The generated sources leave the stage folder for c under their prefixed names, while the
        // intermediate cdfg stays behind in qel_work/c.
        EXPECT_FALSE(fs::exists(s.h.in_work("c/dsp_norvik.cdfg")));
        EXPECT_TRUE(fs::exists(s.h.in_work("qel_work/c/dsp_norvik.cdfg")));
        EXPECT_FALSE(fs::exists(s.h.in_work("qel_work/c/a.c")));
        EXPECT_EQ(testutil::read_file(s.h.in_work("profile.pfl")), "profile\n");
        EXPECT_EQ(testutil::read_file(s.h.in_work("dspout.pfl")), "dspout\n");
        EXPECT_FALSE(fs::exists(s.h.in_work("result.pfl")));
        EXPECT_FALSE(fs::exists(s.h.in_work("c/my_eval.h"))); // evaluation files only for the model variant
    }
    {
        SCOPED_TRACE("-all_ansic -max 40 -p out_");
        StubRun s(false);
        auto r = s.traced("-all_ansic -max 40 -p out_ a.c b.c", "STUB_MATH_HEADER=out_qel_math_hw.h");
        EXPECT_EQ(r.status, 0) << r.out;
        Cmds commands = traced_commands(r.out);
        EXPECT_EQ(commands.back(), "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c qel_work/c/b.c "
                                   "-p out_ -add fix_b.h -add out_qel_math_hw.h ");
        // The converter is third from the end, because gastor and hedrin follow it.
        EXPECT_EQ(commands[commands.size() - 3], "ostrin -ic qel_work/fix/fix_norvik.cdfg "
                                                 "-oc qel_work/c/ansi_norvik.cdfg -rnd t -max 40 -prefix out_ ");
        // With -p the tables take the prefix too, and the plain name must not appear beside them.
        EXPECT_EQ(testutil::read_file(s.h.in_work("out_profile.pfl")), "profile\n");
        EXPECT_EQ(testutil::read_file(s.h.in_work("out_result.pfl")), "result\n");
        EXPECT_TRUE(fs::exists(s.h.in_work("c/out_a.c")));
        EXPECT_TRUE(fs::exists(s.h.in_work("c/out_qel_math_hw.h")));
        EXPECT_EQ(testutil::read_file(s.h.in_work("c/fix_b.h")), "/* fix_b 64 */\n");
        EXPECT_FALSE(fs::exists(s.h.in_work("profile.pfl")));
    }
    {
        SCOPED_TRACE("-all_algoc -p result_");
        StubRun s(false);
        // Gives the default prefix explicitly. The sources are prefixed as before, but the tables
        // keep their plain names: profile.pfl and not result_profile.pfl.
        auto r = s.traced("-all_algoc -p result_ a.c b.c", "STUB_MATH_HEADER=result_qel_math_hw.h");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(traced_commands(r.out).back(), "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/a.c "
                                                 "qel_work/c/b.c -p result_ -add ac_fixed.h "
                                                 "-add result_qel_math_hw.h ");
        EXPECT_EQ(testutil::read_file(s.h.in_work("profile.pfl")), "profile\n");
        EXPECT_EQ(testutil::read_file(s.h.in_work("result.pfl")), "result\n");
    }
    {
        SCOPED_TRACE("-bvndat");
        StubRun s(false);
        // With -bvndat nothing is handed out and the progress line of the output kind is missing.
        // The sources are still renamed, but inside qel_work/c, where result_a.c takes the place
        // of a.c.
        auto r = s.h.brivan("-all_dsp -bvndat a.c b.c");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("-dsp :Output"), std::string::npos);
        EXPECT_FALSE(fs::exists(s.h.in_work("c")));
        EXPECT_FALSE(fs::exists(s.h.in_work("profile.pfl")));
        EXPECT_FALSE(fs::exists(s.h.in_work("dspout.pfl")));
        EXPECT_FALSE(fs::exists(s.h.in_work("qel_work/c/a.c")));
        EXPECT_TRUE(fs::exists(s.h.in_work("qel_work/c/result_a.c")));
    }
}

TEST(DriverPipeline, NamesAndValuesNeverRunAsCommands) {
    StubRun s(false);
    fs::create_directories(s.h.in_work("src"));
    testutil::write_file(s.h.in_work("src/my_file.c"), "int m;\n");
    testutil::write_file(s.h.in_work("src/my_file.c.p"), "x");
    // The single quotes keep $(...) from being expanded on the way to the driver, so it receives
    // the text as it stands. If the driver passed it on to a shell unquoted, touch would create
    // ARG or DEF, which the checks below look for.
    auto r = s.traced("-all_ansic -arg '1 $(touch ARG)' -ip 'inc dir' -D 'N=$(touch DEF)' -p out/p_ src/my_file.c");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(s.h.in_work("ARG")));
    EXPECT_FALSE(fs::exists(s.h.in_work("DEF")));
    EXPECT_FALSE(fs::exists(s.h.in_work("src/my_file.c.p")));
    Cmds commands = traced_commands(r.out);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "norvik -notitle -o qel_work/elb/norvik.cfi src/my_file.c "
                           "-i $BRIVAN/libbrivan/include/stdinclude -d 'N=$(touch DEF)' -i 'inc dir'  ");

    // The log records the words that the stubs received, one per pair of angle brackets. It shows
    // what the printed trace cannot: where one argument ends and the next begins.
    std::vector<std::string> log = s.h.stub_log();
    auto logged = [&](const std::string &start) {
        for (const std::string &line : log)
            if (line.rfind(start, 0) == 0) return line;
        return std::string("(none)");
    };
    EXPECT_EQ(logged("norvik"), "norvik <-notitle> <-o> <qel_work/elb/norvik.cfi> <src/my_file.c> <-i> <" +
                                    s.h.install() +
                                    "/libbrivan/include/stdinclude> <-d> <N=$(touch DEF)> <-i> <inc dir>");
    // Stage files are named by the sources' base names.
    EXPECT_EQ(logged("hedrin <-write> <-inc> <qel_work/infoinclude.icd> <qel_work/elb"),
              "hedrin <-write> <-inc> <qel_work/infoinclude.icd> <qel_work/elb/elb_my_file.c> <-s> <_elb.c> <-add>");
    // The -arg text is split at blanks and nothing more: "1 $(touch ARG)" arrives as three words,
    // with the dollar sign and the parentheses intact.
    EXPECT_EQ(logged("run_bvnpa"), "run_bvnpa <1> <$(touch> <ARG)>");
    // Matching the start is the actual check, with "-Iinc dir" as a single word. The substr merely
    // tells a line that was found from "(none)".
    EXPECT_EQ(logged("g++ <-m32> <-O2> <-I> <" + s.h.install() + "/libbrivan/include> <-Iinc dir>")
                  .substr(0, 3),
              "g++");
    // A prefix naming a folder inside the current one: the folders are made.
    EXPECT_TRUE(fs::exists(s.h.in_work("c/out/p_my_file.c")));
    EXPECT_TRUE(fs::exists(s.h.in_work("out/p_result.pfl")));
    EXPECT_TRUE(fs::exists(s.h.in_work("out/p_profile.pfl")));
}

// Source names the work tables cannot carry are refused before anything is
// written, each with what it holds; nothing of the name runs.
TEST(DriverPipeline, SourceNamesTheTablesCannotCarry) {
    // `holds` is the wording of the message for the offending character. The last name has two
    // bytes in UTF-8 that make up one character, and it is reported as one.
    const struct {
        const char *name, *holds;
    } rows[] = {
        {"my fir.c", "a blank"},
        {"a'b.c", "a quote (')"},
        {"a\"b.c", "a double quote (\")"},
        {"x$(touch PWNED).c", "'$'"},
        {"a;b.c", "';'"},
        {"fir\xc3\xa9.c", "a character outside ASCII"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StubRun s(false);
        // The file does exist, so the refusal can only be due to its name.
        testutil::write_file(s.h.in_work(row.name), "int a;\n");
        std::string quoted = "'";
        // Quotes the name for the shell: a quote inside closes the string, adds an escaped quote
        // and opens the string again. So a'b.c becomes 'a'\''b.c', with the last quote added in
        // the call below.
        for (char c : std::string(row.name)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        auto r = s.h.brivan("-all_ansic " + quoted + "'");
        EXPECT_EQ(r.status, 255) << r.out;
        EXPECT_NE(r.out.find("Error : The source file name '" + std::string(row.name) + "' holds " + row.holds +
                             ", which brivan's work tables cannot carry: rename the file"),
                  std::string::npos)
            << r.out;
        // Neither the work folder nor a log entry may exist: the name has to be refused before the
        // first tool starts.
        EXPECT_FALSE(fs::exists(s.h.in_work("qel_work")));
        EXPECT_FALSE(fs::exists(s.h.in_work("PWNED")));
        EXPECT_TRUE(s.h.stub_log().empty());
    }
}

} // namespace
