// The constraint file's option section applied to the settings before the
// command line: echo lines, slot order, command-line overrides.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_file.h"
#include "driver.h"
#include "driver_texts.h"
#include "harness.h"

namespace {

// One run of the table test: `options` is wrapped in the section markers and written to the file,
// `words` follow "-ctf F" on the command line, `echo` is compared with what applying the file
// prints, and `check` looks at the settings only after both steps have run.
struct Case {
    const char *label;
    std::string options;             // the option section's lines
    std::vector<std::string> words;  // the command line after "-ctf F"
    std::string echo;                // lines printed while applying the file
    std::function<void(const DriverSettings &)> check;
};

const std::vector<Case> &cases() {
    static const std::vector<Case> c = {
        {"the command line overrides", "-max 24\n-p file_\n", {"-max", "16", "a.c"}, "-max 24\n-p file_\n",
         [](auto &s) { EXPECT_EQ(s.max_bits, 16); EXPECT_EQ(s.prefix, "file_"); EXPECT_TRUE(s.prefix_given); }},
        {"-max from the file leaves -maxt alone", "-max 24\n", {"a.c"}, "-max 24\n",
         [](auto &s) { EXPECT_EQ(s.max_bits, 24); EXPECT_EQ(s.maxt_bits, 32); }},
        {"-maxt with its letter", "-maxt 16d\n", {"a.c"}, "-maxt xxd\n-maxt 16d\n", [](auto &s) {
             // The trailing letter is split from the number, so 16d gives a width of 16 and the
             // suffix 'd'.
             EXPECT_EQ(s.maxt_bits, 16); EXPECT_EQ(s.maxt_suffix, 'd'); EXPECT_TRUE(s.maxt_given);
         }},
        {"-maxt from the file is kept by -max", "-maxt 20\n", {"-max", "12", "a.c"}, "-maxt 20\n",
         [](auto &s) { EXPECT_EQ(s.maxt_bits, 20); EXPECT_EQ(s.max_bits, 12); }},
        {"-ex_mode2 prints nothing", "-ex_mode2\n", {"a.c"}, "", [](auto &s) { EXPECT_EQ(s.ex_mode, 2); }},
        {"slots apply in slot order", "-amdl\n-mev\n-En\n-Ec\n-nbsim_mode\n-bsim_mode\n-bx_mode\n-ex_mode\n", {"a.c"},
         "-mev\n-amdl\n-ex_mode\n-bx_mode\n-Ec\n-En\n-bsim_mode\n-nbsim_mode\n", [](auto &s) {
             // The file lists each pair in the reverse of slot order. The echo shows -mev applied
             // before -amdl, so mev ends at 0; in file order -mev would come last. In the same way
             // -En follows -Ec, -nbsim_mode follows -bsim_mode, and -bx_mode follows -ex_mode.
             EXPECT_EQ(s.mev, 0); EXPECT_EQ(s.ec, 0); EXPECT_FALSE(s.bsim_mode); EXPECT_EQ(s.ex_mode, 2);
         }},
        {"letters and codes", "-rnd e\n-ovf s\n-o0\n-fdp Y\n-fdp_rnd f\n-n_sqrttbl on\n-erep\n", {"a.c"},
         "-rnd e\n-ovf s\n-O0\n-fdp y\n-fdp_rnd f\n-n_sqrttbl on\n-erep\n", [](auto &s) {
             // Letters are stored as numbers: e becomes 2, s becomes 0, Y becomes 1 and f becomes
             // 4. The echo prints the normalized spelling, so -o0 comes back as -O0 and Y as y.
             EXPECT_EQ(s.rnd_mode, 2); EXPECT_EQ(s.ovf_mode, 0); EXPECT_EQ(s.opt_level, 0); EXPECT_EQ(s.fdp, 1);
             EXPECT_EQ(s.fdp_rnd, 4); EXPECT_TRUE(s.fdp_rnd_given); EXPECT_EQ(s.n_sqrttbl, 2); EXPECT_TRUE(s.erep);
         }},
        {"lists before the command line's", "-D A B\n-lp L1\n-ip I1\n", {"-DC", "-ip", "I2", "a.c"},
         "-D A\n-D B\n-lp L1\n-ip I1\n", [](auto &s) {
             // Lists are extended, not replaced. The single line "-D A B" gives two macros and two
             // echo lines, and -DC from the command line then lands behind them; I2 follows I1 in
             // the same way.
             EXPECT_EQ(s.macros, (std::vector<std::string>{"A", "B", "C"}));
             EXPECT_EQ(s.lib_dirs, (std::vector<std::string>{"L1"}));
             EXPECT_EQ(s.include_dirs, (std::vector<std::string>{"I1", "I2"}));
         }},
        {"texts and numbers",
         "-p_tvar t_\n-erate 0.5:a\n-simdbgf fn\n-rnd_w 3\n-avar_max_size 9\n-g++ 3\n-ghbit 4\n-ghrate 2\n"
         "-bx_int 12\n-bx_bits 8,16\n-grun_level 0\n-erep_o rep.txt\n-no_erep\n",
         {"a.c"},
         "-p_tvar t_\n-erate 0.5:a\n-simdbgf fn\n-rnd_w 3\n-avar_max_size 9\n-g++\n-ghbit 4\n-ghrate 2\n"
         "-bx_int 12\n-bax_bits 8,16\n-grun_level 0\n-erep_o rep.txt\n-no_erep\n",
         [](auto &s) {
             // Some values stay text (erate, ghrate, bx_bits) while others become numbers. The
             // file name from -erep_o is kept even though -no_erep leaves erep false.
             EXPECT_EQ(s.p_tvar, "t_"); EXPECT_EQ(s.erate, "0.5:a"); EXPECT_TRUE(s.simdbgf);
             EXPECT_EQ(s.simdbgf_func, "fn"); EXPECT_EQ(s.rnd_w, 3); EXPECT_EQ(s.avar_max_size, 9);
             EXPECT_EQ(s.gpp_major, 3); EXPECT_EQ(s.ghbit, 4); EXPECT_TRUE(s.ghbit_given); EXPECT_EQ(s.ghrate, "2");
             EXPECT_EQ(s.bx_int, 12); EXPECT_EQ(s.bx_bits, "8,16"); EXPECT_EQ(s.grun_level, 0);
             EXPECT_EQ(s.erep_o, "rep.txt"); EXPECT_FALSE(s.erep);
         }},
        {"math tables", "-n_mathtbl 512:24:180\n-n_atantbl 64:8\n", {"a.c"},
         "-n_mathtbl 512:24:180\n-n_atantbl 64:8\n", [](auto &s) {
             // Giving numbers sets mode 2, the same mode as the word "on". The first table takes
             // size:bits:angle, the second only size:bits.
             EXPECT_EQ(s.n_mathtbl.mode, 2); EXPECT_EQ(s.n_mathtbl.angle, 180);
             EXPECT_EQ(s.n_atantbl.mode, 2); EXPECT_EQ(s.n_atantbl.size, 64);
         }},
        {"flags", "-nfloat_store\n-simmode\n-sim_nmleft\n-mul_dword\n-div_func\n-simdbg\n-stdmath\n-s_mathtbl\n"
                  "-simdbg3\n-gwl\n-gm2\n-f2fx\n-grun_float\n-float\n-dsp_tg\n",
         {"-ffloat_store", "a.c"},
         "-nfloat_store\n-simmode\n-sim_nmleft\n-mul_dword\n-div_func\n-simdbg\n-stdmath\n-s_mathtbl\n"
         "-simdbg3\n-gwl\n-gm2\n-f2fx\n-grun_float\n-float\n-dsp_tg\n",
         [](auto &s) {
             // float_store ends true because -ffloat_store on the command line is handled after
             // the file's -nfloat_store.
             EXPECT_TRUE(s.float_store); EXPECT_TRUE(s.simmode); EXPECT_TRUE(s.sim_nmleft); EXPECT_EQ(s.mul_func, 2);
             EXPECT_TRUE(s.div_func); EXPECT_TRUE(s.simdbg); EXPECT_TRUE(s.stdmath); EXPECT_TRUE(s.s_mathtbl);
             EXPECT_TRUE(s.simdbg3); EXPECT_TRUE(s.gwl); EXPECT_TRUE(s.gm2); EXPECT_TRUE(s.f2fx);
             EXPECT_TRUE(s.grun_float); EXPECT_TRUE(s.float_opt); EXPECT_TRUE(s.dsp_tg);
         }},
    };
    return c;
}

TEST(DriverConstraintOptions, AppliedBeforeTheCommandLine) {
    testutil::ScratchDir dir;
    std::string path = dir.file("F");
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.label);
        testutil::write_file(path, "$def_start_option\n" + c.options + "$end_start_option\n");
        std::vector<std::string> words = {"brivan", "-ctf", path};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char *> argv;
        // The pointers refer to the characters inside `words`, so that vector must not grow or
        // change while argv is in use.
        for (std::string &w : words) argv.push_back(w.data());
        int argc = static_cast<int>(argv.size());

        // The settings are global and both steps write into them. Without this reset, macros or
        // flags from one case would carry over into the next.
        g_settings = DriverSettings{};
        ctf_free_all();
        testing::internal::CaptureStdout();
        // This has to come before drv_parse_options: the later step wins, which is how "-max 16"
        // replaces the file's "-max 24".
        ASSERT_EQ(drv_apply_constraint_options(argc, argv.data()), 0);
        std::string echo = testing::internal::GetCapturedStdout();
        // The misspelling is part of the expected text, since the output is compared exactly.
        EXPECT_EQ(echo, ">>> Checking constarint file ... '" + path + "'\n" + c.echo);
        // A second capture keeps the parser's own echo out of the comparison above. Its text is
        // fetched and dropped, because googletest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        EXPECT_EQ(drv_parse_options(argc, argv.data()), 0);
        testing::internal::GetCapturedStdout();
        c.check(g_settings);
    }
    ctf_free_all();
}

TEST(DriverConstraintOptions, NothingAppliedFromABadFile) {
    testutil::ScratchDir dir;
    std::string path = dir.file("F");
    testutil::write_file(path, "$def_start_option\n-max 8\n-rnd q\n");
    std::vector<std::string> words = {"brivan", "-ctf", path, "a.c"};
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    g_settings = DriverSettings{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(drv_apply_constraint_options(4, argv.data()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              ">>> Checking constarint file ... '" + path + "'\nError:" + path + ":3:Syntx error :-rnd <t|r|e>\n" +
                  "Reading of a file went wrong. '" + path + "'\n");
    EXPECT_EQ(g_settings.max_bits, 32);
    EXPECT_EQ(g_settings.error_count, 0); // the reader's lines are not counted errors
    ctf_free_all();
}

namespace fs = std::filesystem;
using brivan_test::DriverHarness;
using brivan_test::mask_dates;

TEST(DriverConstraintOptions, ProcessLevel) {
    DriverHarness h;
    testutil::write_file(h.in_work("bad.ctf"), "$def_start_option\n-max 99\n");
    // A bad file stops the run before the command line is parsed.
    auto bad = h.brivan("-ctf bad.ctf -zz a.c");
    // An exit status holds eight bits, so -1 is seen as 255.
    EXPECT_EQ(bad.status, 255);
    // The whole output is compared, so the "No such option" line that -zz would cause cannot be
    // there. The value 99 is a syntax error in a file, whereas the command line cuts a width above
    // 64 down to 64 and adds a warning.
    EXPECT_EQ(mask_dates(bad.out), "Brivane(3.00.02) command started... <date>\n"
                                   ">>> Checking constarint file ... 'bad.ctf'\n"
                                   "Error:bad.ctf:2:Syntx error :-max <numOfBit>\n"
                                   "Reading of a file went wrong. 'bad.ctf'\n");

    auto missing = h.brivan("-ctf none.ctf a.c");
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.out.find("Error:constarint:Cat't open 'none.ctf'\nReading of a file went wrong. 'none.ctf'\n"),
              std::string::npos)
        << missing.out;

    // With -ctf as the last word there is no file name to take. The option is refused before any
    // "Checking" line for a file is printed.
    auto last = h.brivan("a.c -ctf");
    EXPECT_EQ(last.status, 255);
    EXPECT_EQ(mask_dates(last.out), std::string("Brivane(3.00.02) command started... <date>\n") +
                                    brivan_test::bad_option("-ctf <fname>", std::nullopt) + "\n");

    // A folder opens for reading but is no constraint file.
    fs::create_directory(h.in_work("dir.ctf"));
    auto folder = h.brivan("-ctf dir.ctf a.c");
    EXPECT_EQ(folder.status, 255);
    EXPECT_NE(folder.out.find("Error:constarint:Cat't open 'dir.ctf': it is a folder, not a file\n"
                              "Reading of a file went wrong. 'dir.ctf'\n"),
              std::string::npos)
        << folder.out;
    // The runs share one work directory, so this covers all four above: none of them got as far as
    // creating qel_work.
    EXPECT_FALSE(fs::exists(h.in_work("qel_work")));

    // Only the file after the first -ctf is read; the second name is skipped.
    testutil::write_file(h.in_work("good.ctf"), "$def_start_option\n-Ec\n$end_start_option\n");
    // bad.ctf still exists from the first run, and reading it would print its -max error. The -Ec
    // from the file also meets -dsp from the command line here.
    auto two = h.brivan("-ctf good.ctf -ctf bad.ctf -dsp a.c");
    EXPECT_EQ(two.status, 255);
    // The final error needs both sources: the combination check sees the file's settings and the
    // command line's merged. It comes after the option echo, so parsing itself went through.
    EXPECT_EQ(mask_dates(two.out), "Brivane(3.00.02) command started... <date>\n"
                                   ">>> Checking constarint file ... 'good.ctf'\n"
                                   "-Ec\n"
                                   ">>> Checking option... <date>\n"
                                   "> -ctf good.ctf -ctf bad.ctf -dsp a.c\n\n"
                                   "Error : -Ec option has not supported DSP.\n");
}

} // namespace
