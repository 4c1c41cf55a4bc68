// The real brivan in a scratch directory: start-up checks, usage and
// version texts, the work directory and the input list.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using brivan_test::DriverHarness;
using brivan_test::mask_dates;

// First line of the output in each run compared here. mask_dates puts <date> in place of the real
// time, so the texts can be compared whole.
const char kBanner[] = "Brivane(3.00.02) command started... <date>\n";

// What brivan prints on starting to read its options. The arguments are shown with a blank before
// each, so callers pass " --help" with the leading blank, and an empty string for a run without
// arguments.
std::string echo(const std::string &args) { return ">>> Checking option... <date>\n>" + args + "\n\n"; }

// Compared letter for letter, including the spacing and the blank at the end of the -arg line. A
// new or changed option in the driver's help needs the same change here.
const char kUsage[] =
    ">>brivan [option(s)] C-files ...\n"
    "option(s) :(default:-s)\n"
    "  -s :Checking and analyzing C-files.\n"
    "  -i :Getting profile.\n"
    "  -g :Fixing bitsize.\n"
    "  -all_dsp :Running all command for DSP.\n"
    "  -all_algoc :Running all command for AlgorithmicC.\n"
    "  -all_ansic :Running all command for ANSI-C.\n"
    "  -max <maxBitSize> :Specifying default maximum allowed bitsize.\n"
    "                     maxBitSize :Bitsize(1-64).\n"
    "  -maxt <maxBitSize>:Specifying mul maximum allowed bitsize.\n"
    "                     maxBitSize :Bitsize(1-64).\n"
    "  -p prefix :Specifying prefix of output file name(default:`result_').\n"
    "             prefix :Connected word ahead of output file name.\n"
    "  -dsp :Output in C for DSP format.\n"
    "  -algoc :Output in C for AlgorithmicC format.\n"
    "  -ansic :Output in ANSI-C format.\n"
    "  -rnd [t|e|r] :Specifying round(default:t).\n"
    "              t :Omitting lower than effective bits.\n"
    "              e :Even number rounding lower than effective bits.\n"
    "              r :Rounding lower than effective bits.\n"
    "  -ovf [i|s] :Specifying overflow(default:i).\n"
    "              i :Omitting upper than effective bits.\n"
    "              s :Setting `1' to all bit.\n"
    "  -arg \"design argument\" :The command argument of a target design is specified. \n"
    "  -ctf <fname> :Constraint condition file specification.\n"
    "  -erate <numOfrate> :Error rate specification. m:mul a:add\n"
    "  -O2, -O1 or -O0 :Getting profile & Fixing bitsize optimize option\n"
    "                         (default : -O2)\n"
    "  -nfloat_store   :float -> used register\n"
    "  -simmode    :Fixing bitsize order, div, mul start.  (default :div, mul last)\n"
    "  -mul_func :Mul left operation (DSP only)\n"
    "  -div_func :Division -> use subtraction function (DSP only)\n"
    "  --version :Displaying version information.\n"
    "  --help :Displaying help.\n"
    "other option(s) :(`man brivan' describes each)\n"
    "  run kinds  : -v -a -i_na -na -systemc-- -all_systemc--\n"
    "  sources    : -D<name>[=<value>] -ip <dir> -lp <dir>\n"
    "  check      : -s_nopv -avar_max_size <bytes> -p_tvar <prefix> -p_cvar <prefix>\n"
    "  programs   : -ffloat_store -g++ <3|4> -a_stack <bytes> -i_stack <bytes> -g_stack <bytes>\n"
    "               -all_stack <bytes> -stack_check -no_stack_check -run <program> -time_limit <seconds>\n"
    "  bit sizes  : -mev -amdl -rnd_w <bits> -grun_level <0|1|2> -grun_float -sim_nmleft -bsim_mode\n"
    "               -nbsim_mode -Ec -En -float -f2fx -ghbit <bits> -ghrate <rate> -gwl -gm0 -gm1 -gm2\n"
    "               -ex_mode -simple_mode -lite_mode -bx_mode -bx_mode2 -bx_byte <bits> -bx_short <bits>\n"
    "               -bx_int <bits> -bx_longlong <bits> -bx_accum <bits> -bx_bits <bits,...>\n"
    "               -simdbg -simdbg3 -simdbgf <function> -erep -no_erep -erep_o <file>\n"
    "  math       : -stdmath -s_mathtbl -n_mathtbl <..> -n_costbl <..> -n_tantbl <..> -n_acostbl <..>\n"
    "               -n_atantbl <..> -n_atan2tbl <..> -n_sqrttbl <on|off|1|2>\n"
    "  DSP output : -mul_dword -fdp <y|n|m> -fdp_rnd <t|r|e|c|f> -dsp_nogrp -dsp_tg\n"
    "  results    : -bvndat\n"
    "C-files :C-langage sorce files.\n";

const char kVersion[] = "*** Brivane version 3.00.02 ***\n\n";

TEST(DriverStartup, NoArgumentsIsAnError) {
    DriverHarness h;
    auto r = h.brivan("");
    EXPECT_EQ(r.status, 255);
    // The error is expected on the standard output, after the banner and the echoed options; the
    // error stream stays empty.
    EXPECT_EQ(mask_dates(r.out), kBanner + echo("") + "Error : No input files.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));
}

TEST(DriverStartup, HelpAndVersion) {
    DriverHarness h;
    auto help = h.brivan("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(mask_dates(help.out), kBanner + echo(" --help") + kUsage);
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));

    // The version comes before the usage although --help was given first, so the order of the
    // texts is fixed and does not follow the command line.
    auto both = h.brivan("--help --version");
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(mask_dates(both.out), kBanner + echo(" --help --version") + kVersion + kUsage);
}

// A source file turns --help from the whole job into an extra: the usage is printed first and the
// run then goes on to its normal end.
TEST(DriverStartup, HelpWithAFileStillRuns) {
    DriverHarness h;
    h.install_stubs();
    auto r = h.brivan("--help a.c");
    EXPECT_EQ(r.status, 0) << r.out;
    std::string out = mask_dates(r.out);
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // output begins and leaves the phases' own text open.
    EXPECT_EQ(out.rfind(kBanner + echo(" --help a.c") + kUsage, 0), 0u) << out;
    EXPECT_NE(out.find("command finished successfully. <date>\n\n"), std::string::npos) << out;
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/input.lst")), "a.c;");
}

TEST(DriverStartup, InstallationIsCheckedBeforeOptions) {
    DriverHarness h;
    // No option is parsed: the bad option and the missing file are not reported.
    auto unset = testutil::run("env -u BRIVAN '" + testutil::tool("brivan") + "' -bogus", h.work());
    EXPECT_EQ(unset.status, 255);
    // The banner has to be made a std::string first, since two character arrays cannot be joined
    // with +. Elsewhere echo() already returns a string.
    EXPECT_EQ(mask_dates(unset.out), std::string(kBanner) + "Error : The environment variable BRIVAN is not set up. \n");

    // The variable still names an existing folder, but without this header the folder is not
    // accepted as an installation.
    fs::remove(h.install() + "/libbrivan/include/stdinclude/stdio.h");
    auto wrong = h.brivan("-bogus a.c");
    EXPECT_EQ(wrong.status, 255);
    EXPECT_EQ(mask_dates(wrong.out),
              std::string(kBanner) + "Error : An error is in the value of an environment variable BRIVAN. \n");
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));
}

TEST(DriverStartup, OptionErrorsStopBeforeTheWorkDirectory) {
    DriverHarness h;
    testutil::write_file(h.in_work("a.c.p"), "x");
    // The two mistakes weigh differently: 100 is above 64 and only draws a warning, while the
    // unknown -zz ends the run. Both are reported, so reading goes on after the first.
    auto r = h.brivan("-max 100 -zz a.c");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(mask_dates(r.out), kBanner + echo(" -max 100 -zz a.c") +
                                     "Warning : option : '100' is too large(Maximum bitsize can allow [0-64]). "
                                     "The form is -max <numOfBit>, a whole number from 1 to 64.\n"
                                     "Error : option : '-zz' No such option.\n"
                                     "Displaying help: `--help'.\n");
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));
    EXPECT_TRUE(fs::exists(h.in_work("a.c.p"))); // intermediates are removed only after the phases ran

    // Here both options are known, and it is the pair that is refused. This too has to happen
    // before the work directory is made.
    auto combo = h.brivan("-dsp -Ec a.c");
    EXPECT_EQ(combo.status, 255);
    EXPECT_EQ(mask_dates(combo.out), kBanner + echo(" -dsp -Ec a.c") + "Error : -Ec option has not supported DSP.\n");
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));
}

// Directories that a fresh run must leave in qel_work. The test below looks into each one, so a
// directory added to the driver is not covered until it is named here.
const char *const kSubDirs[] = {"elb", "pfl", "sim", "fix", "c", "brivaner_work", "pa", "erep"};

TEST(DriverWorkDir, FreshRunRecreatesTheWorkDirectory) {
    DriverHarness h;
    h.install_stubs();
    // The leftovers cover three cases: a file deep inside a directory that will be made again, an
    // old input list, and a file that belongs to no directory in the list above.
    fs::create_directories(h.in_work("qel_work/elb/deep"));
    testutil::write_file(h.in_work("qel_work/elb/deep/old.cdfg"), "old");
    testutil::write_file(h.in_work("qel_work/input.lst"), "old.c;");
    testutil::write_file(h.in_work("qel_work/stray"), "x");

    // The first tool fails, so the phases leave nothing in the directories.
    auto r = h.brivan("a.c b.c", "STUB_FAIL=norvik");
    EXPECT_EQ(r.status, 254) << r.out;
    for (const char *sub : kSubDirs) {
        SCOPED_TRACE(sub);
        fs::path p = h.in_work(std::string("qel_work/") + sub);
        EXPECT_TRUE(fs::is_directory(p));
        EXPECT_TRUE(fs::is_empty(p));
        // The expected mode is 0755: the owner may do everything, group and others may read and
        // enter. The mask leaves only permission bits in the comparison.
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
    }
    EXPECT_FALSE(fs::exists(h.in_work("qel_work/stray")));
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/input.lst")), "a.c;b.c;");
}

TEST(DriverWorkDir, RemovalNeverFollowsSymbolicLinks) {
    DriverHarness h;
    h.install_stubs();
    fs::create_directories(h.in_work("outside/keep"));
    testutil::write_file(h.in_work("outside/keep/precious"), "x");
    fs::create_directories(h.in_work("qel_work/elb"));
    // The target is relative to qel_work/elb, two levels down, and so names the outside directory
    // made above. A removal that went through the link would delete the file precious.
    fs::create_directory_symlink("../../outside", h.in_work("qel_work/elb/link"));

    ASSERT_EQ(h.brivan("a.c").status, 0);
    EXPECT_TRUE(fs::exists(h.in_work("outside/keep/precious")));
    // symlink_status looks at the link itself. A plain exists() would follow it, and would miss a
    // link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.in_work("qel_work/elb/link"))));

    // The work directory itself a link: the link goes, the target stays whole.
    fs::remove_all(h.in_work("qel_work"));
    fs::create_directory_symlink("outside", h.in_work("qel_work"));
    ASSERT_EQ(h.brivan("a.c").status, 0);
    EXPECT_TRUE(fs::exists(h.in_work("outside/keep/precious")));
    EXPECT_FALSE(fs::is_symlink(h.in_work("qel_work")));
    EXPECT_TRUE(fs::is_directory(h.in_work("qel_work/elb")));
}

TEST(DriverWorkDir, LaterRunsWorkOnTheStoredList) {
    DriverHarness h;
    h.install_stubs();
    ASSERT_EQ(h.brivan("a.c b.c").status, 0);
    testutil::write_file(h.in_work("qel_work/fix/keep"), "x");
    testutil::write_file(h.in_work("qel_work/profile.pfl"), "profile\n"); // as an earlier -i leaves it
    // x.c is named only because the command wants a file. The sources come from the list stored by
    // the first run, which must stay a.c and b.c.
    auto r = h.brivan("-g x.c");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/input.lst")), "a.c;b.c;");
    EXPECT_TRUE(fs::exists(h.in_work("qel_work/fix/keep"))); // not a fresh run

    // -na keeps the work directory even for a run that would re-create it.
    ASSERT_EQ(h.brivan("-na -s x.c").status, 0);
    EXPECT_TRUE(fs::exists(h.in_work("qel_work/fix/keep")));
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/input.lst")), "a.c;b.c;");
}

TEST(DriverWorkDir, ListWrittenWhenMissing) {
    DriverHarness h;
    h.install_stubs();
    // Without a work directory, -g has nothing to build on and is refused. The second half makes
    // an empty one, and that alone changes the outcome: the list is written from the command line.
    auto none = h.brivan("-g a.c");
    EXPECT_EQ(none.status, 255);
    EXPECT_EQ(mask_dates(none.out), kBanner + echo(" -g a.c") + "Error : The pretreatment is not performed.\n");

    // A written list starts the run with the check phase, whatever the option.
    fs::create_directory(h.in_work("qel_work"));
    auto r = h.brivan("-g a.c", "STUB_FAIL=norvik");
    // 254 is the status of a failed check phase, so the run stopped there and never reached the
    // bit-size phase that -g asks for.
    EXPECT_EQ(r.status, 254) << r.out;
    EXPECT_NE(r.out.find(">>> -s :Checking and analyzing C-files.\n"), std::string::npos) << r.out;
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/input.lst")), "a.c;");
}

TEST(DriverWorkDir, StoredListForms) {
    DriverHarness h;
    h.install_stubs();
    fs::create_directory(h.in_work("qel_work"));
    testutil::write_file(h.in_work("a.c.p"), "x");
    testutil::write_file(h.in_work("my file.c.p"), "x");
    testutil::write_file(h.in_work("lost.c.p"), "x");
    // The name after the last ';' is no name; blanks belong to names.
    testutil::write_file(h.in_work("qel_work/input.lst"), "a.c;my file.c;lost.c");
    auto r = h.brivan("-systemc-- z.c");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(h.in_work("a.c.p")));
    EXPECT_FALSE(fs::exists(h.in_work("my file.c.p")));
    EXPECT_TRUE(fs::exists(h.in_work("lost.c.p")));

    // An empty list leaves nothing to run: no phase, no final line.
    testutil::write_file(h.in_work("qel_work/input.lst"), "");
    auto empty = h.brivan("-systemc-- z.c");
    EXPECT_EQ(empty.status, 0);
    // The output ends with the echoed options, and the status is still 0: an empty list is not an
    // error.
    EXPECT_EQ(mask_dates(empty.out), kBanner + echo(" -systemc-- z.c"));
}

// A stored name is removed as a file name: nothing in it runs. (Names like
// it are refused on the command line, but an input list is read as it is.)
TEST(DriverWorkDir, IntermediatesRemovedWithoutRunningNames) {
    DriverHarness h;
    h.install_stubs();
    // If this name ever reached a shell, the part in $( ) would run and create PWNED, and the file
    // removed would be x.c.p. The two checks at the end catch both effects: the file with the
    // literal name must be gone, and PWNED must not appear.
    const std::string evil = "x$(touch PWNED).c";
    fs::create_directory(h.in_work("qel_work"));
    testutil::write_file(h.in_work("qel_work/input.lst"), evil + ";");
    testutil::write_file(h.in_work(evil + ".p"), "x");
    auto r = h.brivan("-systemc-- a.c");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(h.in_work(evil + ".p")));
    EXPECT_FALSE(fs::exists(h.in_work("PWNED")));
}

} // namespace
