// The command-line parser and the option-combination checks: option words
// in, settings or messages out.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "driver_texts.h"
#include "harness.h"

namespace {

using Check = std::function<void(const DriverSettings &)>;

// What one parse returned and printed. The parsed values are not in here: they stay in g_settings,
// where a caller reads them until the next parse resets it.
struct ParseResult {
    int status;
    std::vector<std::string> messages; // the lines after the echo of the command line
};

// Runs the real parser on a list of words. The list is taken by value because a program name is
// inserted in front, as argv[0], and because the parser needs writable char pointers.
ParseResult parse(std::vector<std::string> words) {
    g_settings = DriverSettings{};
    // The insertion must come before the pointers are collected, since it can move the strings and
    // leave pointers dangling.
    words.insert(words.begin(), "brivan");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    int status = drv_parse_options(static_cast<int>(argv.size()), argv.data());
    std::vector<std::string> lines = brivan_test::lines_of(testing::internal::GetCapturedStdout());
    // The echo takes three lines: the date line, the arguments, a blank line.
    EXPECT_GE(lines.size(), 3u);
    // The expectation above does not stop the function, so the count is limited: with only two
    // lines captured, two are erased instead of running past the end.
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(3, lines.size()));
    return {status, lines};
}

// One row of the parser table. An empty message list also means that status 0 is expected, and a
// filled one means -1. `check` may be nullptr when the messages alone are enough; it is then an
// empty function that the loop skips.
struct OptionCase {
    std::vector<std::string> words;
    std::vector<std::string> messages; // empty: the parse succeeds
    Check check;
};

// This must stay above kOptionCases. Objects in one source file are initialized in order, and
// failing() copies this string while that table is being built.
const std::string kHelp = "Displaying help: `--help'.";

// Builds the expected output of a refused command line: the given lines, then the help hint once
// at the end. Two refused options therefore give three lines, not four.
std::vector<std::string> failing(std::initializer_list<std::string> lines) {
    std::vector<std::string> v(lines);
    v.push_back(kHelp);
    return v;
}

using Files = std::vector<std::string>;

// Each row is a separate parse from default settings. The first two show how the widths are
// linked: "-max 16" alone also moves maxt_bits to 16, but after "-maxt 20" it leaves maxt_bits at
// 20. Rows with messages and a check show what a refused word leaves behind, for example that
// parsing goes on and a.c is still collected.
const OptionCase kOptionCases[] = {
    {{"-max", "16", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.max_bits, 16); EXPECT_EQ(s.maxt_bits, 16); }},
    {{"-maxt", "20", "-max", "16", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.max_bits, 16); EXPECT_EQ(s.maxt_bits, 20); }},
    // A width takes the next word whatever it is: a mistyped one stops the run
    // instead of becoming a source file.
    {{"-max", "x", "a.c"}, failing({brivan_test::bad_option("-max", "x")}),
     [](auto &s) { EXPECT_EQ(s.max_bits, 32); EXPECT_EQ(s.input_files, (Files{"a.c"})); }},
    {{"-max", "0", "a.c"}, failing({brivan_test::bad_option("-max", "0")}), nullptr},
    {{"-max", "16.5", "a.c"}, failing({brivan_test::bad_option("-max", "16.5")}), nullptr},
    {{"a.c", "-max"}, failing({brivan_test::bad_option("-max", std::nullopt)}), nullptr},
    {{"-maxt", "24d", "a.c"}, {}, [](auto &s) {
         // The link between the widths goes one way: -maxt changes its own width and suffix, and
         // max_bits stays at 32.
         EXPECT_EQ(s.maxt_bits, 24); EXPECT_EQ(s.maxt_suffix, 'd'); EXPECT_TRUE(s.maxt_given); EXPECT_EQ(s.max_bits, 32);
     }},
    {{"-maxt", "2x4", "a.c"}, failing({brivan_test::bad_option("-maxt", "2x4")}),
     [](auto &s) { EXPECT_EQ(s.maxt_bits, 32); EXPECT_FALSE(s.maxt_given); }},
    {{"-max", "100", "a.c"},
     failing({"Warning : option : '100' is too large(Maximum bitsize can allow [0-64]). The form is " +
              std::string(drv_option_form("-max")) + "."}),
     [](auto &s) { EXPECT_EQ(s.max_bits, 64); EXPECT_EQ(s.warning_count, 1); }},
    {{"-maxt", "65", "a.c"},
     failing({"Warning : option : '65' is too large(Maximum-T bitsize can allow [0-64]). The form is " +
              std::string(drv_option_form("-maxt")) + "."}),
     [](auto &s) { EXPECT_EQ(s.maxt_bits, 64); }},
    {{"-rnd", "q", "a.c"}, failing({brivan_test::bad_option("-rnd", "q")}),
     [](auto &s) { EXPECT_EQ(s.rnd_mode, 1); EXPECT_EQ(s.input_files, (Files{"a.c"})); }},
    {{"-rnd", "c", "-ovf", "s", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.rnd_mode, 3); EXPECT_EQ(s.ovf_mode, 0); }},
    {{"-ovf", "x.c"}, failing({brivan_test::bad_option("-ovf", "x.c")}),
     [](auto &s) { EXPECT_EQ(s.ovf_mode, 1); EXPECT_TRUE(s.input_files.empty()); }},
    {{"-ansic", "-dsp", "a.c"},
     failing({"Error : An ANSI-C output and a DSP output cannot be specified simultaneously."}), nullptr},
    {{"-all_ansic", "-algoc", "-dsp", "a.c"},
     failing({"Error : An ANSI-C output and an AlgorithmicC output cannot be specified simultaneously."}), nullptr},
    {{"-algoc", "-all_dsp", "a.c"},
     failing({"Error : An AlgorithmicC output and a DSP output cannot be specified simultaneously."}), nullptr},
    {{"-systemc--", "-dsp", "a.c"}, {}, [](auto &s) { EXPECT_TRUE(s.opt_systemc); EXPECT_TRUE(s.opt_dsp); }},
    {{"./a.c", "../b.c", ".c"}, {}, [](auto &s) { EXPECT_EQ(s.input_files, (Files{"a.c", "../b.c", ".c"})); }},
    {{"-DX", "-D", "Y", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.macros, (Files{"X", "Y"})); }},
    {{"-D", "-x", "a.c"}, failing({brivan_test::bad_option("-D", "-x")}),
     [](auto &s) { EXPECT_TRUE(s.macros.empty()); EXPECT_EQ(s.input_files, (Files{"a.c"})); }},
    {{"a.c", "-D"}, failing({brivan_test::bad_option("-D", std::nullopt)}), nullptr},
    {{"-bx_bits", "8,16 32", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.bx_bits, "8,16 32"); }},
    {{"-bx_bits", "8,8", "a.c"}, failing({brivan_test::bad_option("-bx_bits", "8,8")}), nullptr},
    {{"-bx_bits", "0,8", "a.c"}, failing({brivan_test::bad_option("-bx_bits", "0,8")}), nullptr},
    {{"-n_mathtbl", "256:16", "a.c"},
     failing({brivan_test::bad_option("-n_mathtbl", "256:16")}),
     [](auto &s) { EXPECT_EQ(s.n_mathtbl.mode, 0); }},
    {{"-n_tantbl", "256:16:90", "-n_costbl", "1024 8:360", "a.c"}, {}, [](auto &s) {
         // Colon and space both separate the numbers, so "1024 8:360" reads as 1024, 8 and 360.
         // The tangent table takes no angle: the 90 is accepted but its angle stays 0.
         EXPECT_EQ(s.n_tantbl.mode, 2); EXPECT_EQ(s.n_tantbl.size, 256); EXPECT_EQ(s.n_tantbl.bits, 16);
         EXPECT_EQ(s.n_tantbl.angle, 0);
         EXPECT_EQ(s.n_costbl.mode, 2); EXPECT_EQ(s.n_costbl.size, 1024); EXPECT_EQ(s.n_costbl.bits, 8);
         EXPECT_EQ(s.n_costbl.angle, 360);
     }},
    {{"-n_mathtbl", "off", "-n_atantbl", "on", "a.c"}, {}, [](auto &s) {
         // The word "off" gives mode 1 and "on" gives mode 2, while 0 means the option was not
         // set. With "on" no numbers are given, so size remains 0.
         EXPECT_EQ(s.n_mathtbl.mode, 1); EXPECT_EQ(s.n_atantbl.mode, 2); EXPECT_EQ(s.n_atantbl.size, 0);
     }},
    {{"-n_acostbl", "100:16", "-n_atan2tbl", "a.c"},
     failing({brivan_test::bad_option("-n_acostbl", "100:16"),
              brivan_test::bad_option("-n_atan2tbl", "a.c")}),
     [](auto &s) { EXPECT_TRUE(s.input_files.empty()); }},
    {{"-n_sqrttbl", "2", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.n_sqrttbl, 3); }},
    {{"-n_sqrttbl", "1", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.n_sqrttbl, 2); }},
    {{"-n_sqrttbl", "x", "a.c"}, failing({brivan_test::bad_option("-n_sqrttbl", "x")}), nullptr},
    {{"-a_stack", "1023999", "a.c"}, failing({brivan_test::bad_option("-a_stack", "1023999")}), nullptr},
    {{"-a_stack", "1024000", "-all_stack", "2000000", "-g_stack", "3000000", "a.c"}, {}, [](auto &s) {
         // Words are applied from left to right. -all_stack replaces the 1024000 given by -a_stack
         // and also sets i_stack; -g_stack comes last and so has the final say for g_stack.
         EXPECT_EQ(s.a_stack, 2000000); EXPECT_EQ(s.i_stack, 2000000); EXPECT_EQ(s.g_stack, 3000000);
     }},
    {{"-grun_level", "2", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.grun_level, 2); }},
    {{"-grun_level", "21", "a.c"}, failing({brivan_test::bad_option("-grun_level <level>", "21")}), nullptr},
    {{"-grun_level", "3", "a.c"}, failing({brivan_test::bad_option("-grun_level <level>", "3")}), nullptr},
    {{"-s", "-ansic", "a.c"}, {}, [](auto &s) { EXPECT_FALSE(s.pointer_mode); }},
    {{"-ansic", "-s", "a.c"}, {}, [](auto &s) { EXPECT_TRUE(s.pointer_mode); }},
    {{"-all_dsp", "a.c"}, {}, [](auto &s) { EXPECT_TRUE(s.pointer_mode); EXPECT_TRUE(s.opt_dsp); }},
    {{"-i", "a.c"}, {}, [](auto &s) { EXPECT_TRUE(s.opt_a); EXPECT_TRUE(s.opt_i_na); }},
    {{"-fdp", "Yes", "-fdp_rnd", "f", "a.c"}, {}, [](auto &s) {
         // The full word "Yes" is taken as well as a single letter.
         EXPECT_EQ(s.fdp, 1); EXPECT_TRUE(s.fdp_rnd_given); EXPECT_EQ(s.fdp_rnd, 4);
     }},
    {{"-fdp", "q", "-fdp_rnd", "x", "a.c"},
     failing({brivan_test::bad_option("-fdp", "q"),
              brivan_test::bad_option("-fdp_rnd", "x")}), nullptr},
    {{"-g++", "4", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.gpp_major, 4); }},
    {{"-g++", "5", "a.c"}, failing({brivan_test::bad_option("-g++", "5")}), nullptr},
    {{"-ghbit", "16", "-ghrate", "0.5", "a.c"}, {}, [](auto &s) {
         // The rate is kept as the text that was typed, while the bit count is converted to a
         // number.
         EXPECT_EQ(s.ghbit, 16); EXPECT_TRUE(s.ghbit_given); EXPECT_EQ(s.ghrate, "0.5");
     }},
    {{"-ghbit", "12", "a.c"}, failing({brivan_test::bad_option("-ghbit", "12")}), nullptr},
    {{"-bx_byte", "0", "-bx_accum", "a.c"},
     failing({brivan_test::bad_option("-bx_type", "0", "-bx_byte"),
              brivan_test::bad_option("-bx_accum", "a.c")}), nullptr},
    {{"-bx_short", "4", "-bx_int", "8", "-bx_longlong", "16", "a.c"}, {}, [](auto &s) {
         EXPECT_EQ(s.bx_short, 4); EXPECT_EQ(s.bx_int, 8); EXPECT_EQ(s.bx_longlong, 16);
     }},
    {{"a.c", "-erate"}, failing({brivan_test::bad_option("-erate", std::nullopt)}), nullptr},
    // The rate as the constraint file takes it: a number above 0, then m or a.
    {{"-erate", "0.5:a", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.erate, "0.5:a"); }},
    {{"-erate", "-1", "a.c"}, failing({brivan_test::bad_option("-erate", "-1")}), nullptr},
    {{"-erate", "abc", "a.c"}, failing({brivan_test::bad_option("-erate", "abc")}), nullptr},
    {{"-erate", "0", "a.c"}, failing({brivan_test::bad_option("-erate", "0")}), nullptr},
    {{"-erate", "1.2.3", "a.c"}, failing({brivan_test::bad_option("-erate", "1.2.3")}), nullptr},
    {{"-erate", "0.5:x", "a.c"}, failing({brivan_test::bad_option("-erate", "0.5:x")}), nullptr},
    {{"-time_limit", "30", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.time_limit, 30); }},
    {{"-time_limit", "0", "a.c"}, failing({brivan_test::bad_option("-time_limit", "0")}), nullptr},
    {{"a.c", "-ghrate"}, failing({brivan_test::bad_option("-ghrate", std::nullopt)}), nullptr},
    {{"a.c", "-p_tvar"}, failing({brivan_test::bad_option("-p_tvar <nameOfPrefix>", std::nullopt)}), nullptr},
    {{"a.c", "-p_cvar"}, failing({brivan_test::bad_option("-p_cvar <nameOfPrefix>", std::nullopt)}), nullptr},
    {{"a.c", "-erep_o"}, failing({brivan_test::bad_option("-erep_o <nameOfFile>", std::nullopt)}), nullptr},
    {{"-zz", "a.c", "-s_", "--x"},
     failing({"Error : option : '-zz' No such option.", "Error : option : '-s_' No such option.",
              "Error : option : '--x' No such option."}), nullptr},
    {{"-simdbgf", "a.c"}, {}, [](auto &s) {
         // -simdbgf takes the next word as a function name, even one that looks like a source
         // file. That leaves no input files, and the parse still succeeds, so an empty file list
         // is not an error at this stage.
         EXPECT_TRUE(s.simdbgf); EXPECT_EQ(s.simdbgf_func, "a.c"); EXPECT_TRUE(s.input_files.empty());
     }},
    {{"-ctf", "f.ctf", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.input_files, (Files{"a.c"})); }},
    {{"-rnd_w", "3", "-avar_max_size", "12", "a.c"}, {}, [](auto &s) {
         // Both values are stored as numbers. The next row has the values that are refused: a
         // negative rnd_w, and 65 for avar_max_size.
         EXPECT_EQ(s.rnd_w, 3); EXPECT_EQ(s.avar_max_size, 12);
     }},
    {{"-rnd_w", "-3", "-avar_max_size", "65", "a.c"},
     failing({brivan_test::bad_option("-rnd_w", "-3"), brivan_test::bad_option("-avar_max_size", "65")}), nullptr},
    {{"-p", "-s", "-run", "prog", "-arg", "1 2", "a.c"}, {}, [](auto &s) {
         // -p takes the following word even when it starts with a dash, so "-s" becomes the prefix
         // and does not switch on opt_s. The value of -arg stays one string, with its space.
         EXPECT_EQ(s.prefix, "-s"); EXPECT_TRUE(s.prefix_given); EXPECT_FALSE(s.opt_s);
         EXPECT_EQ(s.run_program, "prog"); EXPECT_EQ(s.design_args, "1 2");
     }},
    {{"a.c", "-p", "-run", "-arg"}, {}, [](auto &s) {
         // -p has already used up "-run" as its value, so no program is set. The closing -arg has
         // no value, yet the parse succeeds, unlike a closing -max or -D.
         EXPECT_EQ(s.prefix, "-run"); EXPECT_TRUE(s.run_program.empty()); EXPECT_TRUE(s.design_args.empty());
     }},
    {{"-lp", "L1", "-ip", "I1", "-lp", "L2", "a.c"}, {}, [](auto &s) {
         // Repeated options add to their list in the order given, and the two kinds of directory
         // are kept apart even when mixed.
         EXPECT_EQ(s.lib_dirs, (Files{"L1", "L2"})); EXPECT_EQ(s.include_dirs, (Files{"I1"}));
     }},
    {{"-amdl", "-Ec", "-bx_mode2", "-O0", "-ffloat_store", "-no_stack_check", "-erep", "-bvndat", "a.c"}, {},
     [](auto &s) {
         // These switches take no value, so a.c at the end is not swallowed by any of them.
         EXPECT_EQ(s.mev, 0); EXPECT_EQ(s.ec, 1); EXPECT_EQ(s.ex_mode, 3); EXPECT_EQ(s.opt_level, 0);
         EXPECT_TRUE(s.float_store); EXPECT_FALSE(s.stack_check); EXPECT_TRUE(s.erep); EXPECT_TRUE(s.bvndat);
     }},
    {{"-amdl", "-mev", "-Ec", "-En", "-bsim_mode", "-nbsim_mode", "-erep", "-no_erep", "a.c"}, {}, [](auto &s) {
         // For opposite switches the later word wins: -amdl then -mev gives mev 1. The constraint
         // file differs, as it applies its options in a fixed slot order whatever order they are
         // written in.
         EXPECT_EQ(s.mev, 1); EXPECT_EQ(s.ec, 0); EXPECT_FALSE(s.bsim_mode); EXPECT_FALSE(s.erep);
     }},
    {{"-mul_dword", "-lite_mode", "a.c"}, {}, [](auto &s) { EXPECT_EQ(s.mul_func, 2); EXPECT_EQ(s.ex_mode, 1); }},
};

// Runs every row and labels failures with its words, so a failing row can be found without
// counting.
TEST(DriverOptions, ParseTable) {
    for (const OptionCase &c : kOptionCases) {
        std::string label;
        for (const std::string &w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        ParseResult r = parse(c.words);
        // A warning counts as a failure here too: "-max 100" stores 64 but still expects -1,
        // because its message list is not empty.
        EXPECT_EQ(r.status, c.messages.empty() ? 0 : -1);
        EXPECT_EQ(r.messages, c.messages);
        // This must run before the next parse, which resets g_settings.
        if (c.check) c.check(g_settings);
    }
}

// The echo joins the words with single spaces and adds no quotes, so the one word "a b.c" looks
// like two in the output.
TEST(DriverOptions, EchoesTheCommandLine) {
    g_settings = DriverSettings{};
    std::vector<std::string> words = {"brivan", "-max", "16", "a b.c"};
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    drv_parse_options(4, argv.data());
    EXPECT_EQ(brivan_test::mask_dates(testing::internal::GetCapturedStdout()),
              ">>> Checking option... <date>\n> -max 16 a b.c\n\n");
}

// Option words that parse without error on their own, with the message that checking them together
// should give. The "Error : " lead and the line end are added by the test.
struct ComboCase {
    std::vector<std::string> words;
    std::string message; // empty: accepted
};

// Where several rules are broken, the expected message is that of a single one: "-dsp -Ec
// -ex_mode" reports only -Ec. The messages name a mode by one fixed spelling, so -simple_mode is
// reported as -ex_mode and -bx_mode2 as -ex_mode2.
const ComboCase kComboCases[] = {
    {{"-dsp", "-Ec", "-ex_mode"}, "-Ec option has not supported DSP."},
    {{"-all_dsp", "-float", "-bx_mode"}, "-float option has not supported DSP."},
    {{"-dsp", "-bx_mode"}, ""},
    {{"-algoc", "-ex_mode"}, "-ex_mode option has not supported AlgorithmicC."},
    {{"-all_algoc", "-bx_mode"}, ""},
    {{"-algoc", "-bx_mode", "-Ec"}, "Combined use of '-bx_mode' and '-Ec' option has not been supported."},
    {{"-all_ansic", "-bx_mode"}, "-bx_mode option has not supported ANSI-C."},
    {{"-ansic", "-simple_mode"}, "-ex_mode option has not supported ANSI-C."},
    {{"-ansic", "-Ec"}, "-Ec option has not supported ANSI-C."},
    {{"-ansic", "-float"}, "-float option has not supported ANSI-C."},
    {{"-ansic", "-bx_mode2", "-float"}, "-float option has not supported ANSI-C."},
    {{"-bx_mode2", "-float"}, "Combined use of '-ex_mode2' and '-float' option has not been supported."},
    {{"-bx_mode2", "-Ec", "-float"}, "Combined use of '-ex_mode2' and '-Ec' option has not been supported."},
    {{"-ex_mode", "-Ec"}, "Combined use of '-ex_mode' and '-Ec' option has not been supported."},
    {{"-ex_mode", "-float"}, "Combined use of '-ex_mode' and '-float' option has not been supported."},
    {{"-bx_mode", "-float"}, "Combined use of '-bx_mode' and '-float' option has not been supported."},
    {{"-Ec", "-float"}, ""},
    {{"-systemc--", "-Ec", "-float"}, ""},
};

TEST(DriverOptions, CombinationChecks) {
    for (const ComboCase &c : kComboCases) {
        std::string label;
        for (const std::string &w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        std::vector<std::string> words = c.words;
        // The rows hold options only, so a source file is added at the end.
        words.push_back("a.c");
        // The check below takes no arguments and works on the g_settings this parse leaves. A
        // failed parse would make its result meaningless, so the test stops here.
        ASSERT_EQ(parse(words).status, 0);
        testing::internal::CaptureStdout();
        int status = drv_check_option_combination();
        std::string out = testing::internal::GetCapturedStdout();
        if (c.message.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(status, -1);
            // Unlike a parse error, this output has no help line after it.
            EXPECT_EQ(out, "Error : " + c.message + "\n");
        }
    }
}

TEST(DriverOptions, MathTableValues) {
    struct Case {
        const char *text;
        bool with_angle;
        // After the status come the fields expected afterwards. Rows with -1 expect zeros
        // throughout, so a refused text must leave the setting untouched.
        int status, mode, size, bits, angle;
    } cases[] = {
        {"4096:32:180", true, 0, 2, 4096, 32, 180},
        {"64:24", false, 0, 2, 64, 24, 0},
        {"64:24:junk", false, 0, 2, 64, 24, 0},
        {"0:0:0", true, -1, 0, 0, 0, 0},
        {"64:24:45", true, -1, 0, 0, 0, 0},
        {"63:24", false, -1, 0, 0, 0, 0},
        {"64:12", false, -1, 0, 0, 0, 0},
        {"", false, -1, 0, 0, 0, 0},
        {nullptr, false, -1, 0, 0, 0, 0},
    };
    // The flag decides whether a third number is read. "64:24:junk" passes without the angle
    // because nothing after the bits is looked at, while "64:24:45" fails with it because 45 is
    // not an accepted angle. Size and bits are limited as well: 63 and 12 are refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        // A new setting for each row keeps an earlier row's numbers from hiding a missing write.
        MathTableSetting setting;
        EXPECT_EQ(drv_parse_math_table(c.text, setting, c.with_angle), c.status);
        EXPECT_EQ(setting.mode, c.mode);
        EXPECT_EQ(setting.size, c.size);
        EXPECT_EQ(setting.bits, c.bits);
        EXPECT_EQ(setting.angle, c.angle);
    }
    // The values are mode, size, bits and angle, in that order.
    MathTableSetting kept{2, 256, 16, 90};
    EXPECT_EQ(drv_parse_math_table("on", kept, true), 0);
    EXPECT_EQ(kept.size, 256); // "on" keeps the numbers given before
}

TEST(DriverOptions, EnvironmentSwitchesCountOnlyOne) {
    // Only the exact text "1" switches a flag on. "01" has the same numeric value but counts as
    // off, so the comparison is on text, not on a number.
    struct Case {
        const char *value;
        bool on;
    } cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            // The final 1 asks setenv to overwrite. Without it the "1" of the first row would stay
            // in place for the rows after it.
            setenv("BVM", c.value, 1);
            setenv("BVDUMP", c.value, 1);
        } else {
            // The row with nullptr is last, so both variables are also left unset for tests that
            // run later in this process.
            unsetenv("BVM");
            unsetenv("BVDUMP");
        }
        // The flags are cleared for each row; otherwise one switched on by the first row could
        // still be on when an "off" row is checked.
        g_settings = DriverSettings{};
        // Each reader handles one variable: BVM ends up in trace and BVDUMP in dump_step. Both get
        // the same value here, so one row tests both.
        drv_read_env_trace();
        drv_read_env_dump();
        EXPECT_EQ(g_settings.trace, c.on);
        EXPECT_EQ(g_settings.dump_step, c.on);
    }
}

} // namespace
