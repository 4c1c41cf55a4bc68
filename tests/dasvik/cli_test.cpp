// The command line: the settings a word list gives (in process), and what
// the program prints and returns for the failing ones (run as a process).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../brivan/harness.h"
#include "dasvik.h"
#include "testutil.h"

namespace {

// The five file options that the in-process tests put before their own words. With them present,
// the parse is expected to return 0 for each row, so a row can look at one setting alone. The
// in-process tests create none of the named files.
const char kRequired[] = "-ic in.cdfg -oc out.cdfg -inf a.inf -ip r.pfl -it c.lst";

// Cuts the text in place: each blank becomes a zero byte and the returned pointers lead into the
// caller's string, which therefore has to outlive them. Only blanks separate words and there is no
// quoting, so "dasvik -rnd 1" gives three words.
std::vector<char *> words_of(std::string &text) {
    std::vector<char *> words;
    char *p = text.data();
    while (*p) {
        while (*p == ' ') *p++ = 0;
        // Blanks at the end of the text leave p on the final zero; without this check an empty
        // word would be added.
        if (!*p) break;
        words.push_back(p);
        while (*p && *p != ' ') ++p;
    }
    return words;
}

// Parses "dasvik <args>" in process; the printed text in *out.
int parse(const std::string &args, std::string *out) {
    static std::vector<std::string> keep; // the settings point into the words
    keep.push_back("dasvik " + args);
    std::vector<char *> w = words_of(keep.back());
    // The settings are global, so they go back to their defaults before each parse. Rows rely on
    // this: "-n_atan2tbl off" expects cosTable to be 1 although it never sets it.
    dsp_options_reset();
    // The capture spans only the parser call, so the result holds just the parser's messages.
    // GoogleTest allows one stdout capture at a time, so it has to be ended before the next parse.
    testing::internal::CaptureStdout();
    // Unlike the argv of main, the word list has no null entry after its last word; the count
    // marks the end.
    int rc = dsp_parse_options(static_cast<int>(w.size()), w.data());
    *out = testing::internal::GetCapturedStdout();
    return rc;
}

// Each row is parsed from fresh defaults and judged by three things: the return value, the exact
// printed text and the state left in dsp_opt. A rejected option value prints a message, yet the
// parse still returns 0.
TEST(DasvikOptions, SettingsOfWordLists) {
    struct Case {
        std::string args;
        std::string printed;
        // Reads the global dsp_opt when called, so it has to run after its own row's parse and
        // before the next one.
        std::function<bool()> holds;
        const char *what;
    };
    // Command-line numbers are not always the stored ones: -rnd swaps 0 and 1 but keeps 3, and
    // -ovf stores 1 for 0 and 0 for both 1 and 5. Some rows differ only in word order: -mul_dword
    // after "-fdp m" leaves mulMode 2, while the reverse order leaves 0, with fdpMode 2 both
    // times. In "-max 24 -maxt 20" the smaller maxt is lifted to 24, and the d in "40d" sets
    // maxtDword to 100 beside the width of 40.
    const std::vector<Case> cases = {
        {"-rnd 1", "", [] { return dsp_opt.roundMode == 0; }, "the command line's 1 truncates"},
        {"-rnd 0", "", [] { return dsp_opt.roundMode == 1; }, "0 rounds"},
        {"-rnd 3", "", [] { return dsp_opt.roundMode == 3; }, "3 is taken over"},
        {"-ovf 0", "", [] { return dsp_opt.overflowMode == 1; }, "-ovf 0 saturates"},
        {"-ovf 1", "", [] { return dsp_opt.overflowMode == 0; }, "-ovf 1 wraps"},
        {"-ovf 5", "", [] { return dsp_opt.overflowMode == 0; }, "-ovf 5 wraps"},
        {"-max 24 -maxt 20", "", [] { return dsp_opt.maxBits == 24 && dsp_opt.maxtBits == 24; }, "maxt raised to max"},
        {"-maxt 40d", "", [] { return dsp_opt.maxtBits == 40 && dsp_opt.maxtDword == 100; }, "maxt double word"},
        {"-fdp m -mul_dword", "", [] { return dsp_opt.mulMode == 2 && dsp_opt.fdpMode == 2; }, "later -mul_dword wins"},
        {"-mul_dword -fdp m", "", [] { return dsp_opt.mulMode == 0 && dsp_opt.fdpMode == 2; }, "later -fdp m wins"},
        {"-fdp n -mul_func", "", [] { return dsp_opt.mulMode == 0 && dsp_opt.fdpMode == 0; }, "-fdp n then -mul_func"},
        {"-fdp_rnd 0", "", [] { return dsp_opt.fdpRndSet == 1 && dsp_opt.fdpRnd == 1; }, "fdp_rnd swapped"},
        {"-n_costbl xx", "dasvik error : -n_costbl option\n", [] { return dsp_opt.cosTable == 1; }, "bad table value"},
        {"-n_atan2tbl off", "", [] { return dsp_opt.atan2Table == 0 && dsp_opt.cosTable == 1; }, "one table off"},
        {"-n_mathtbl off -n_sqrttbl 2", "", [] { return dsp_opt.tanTable == 0 && dsp_opt.sqrtMode == 2; }, "tables"},
        {"-s_mathtbl", "", [] { return dsp_opt.cosTable == 0 && dsp_opt.sqrtMode == 0; }, "-s_mathtbl"},
        // An option takes the next word whatever it is: -prefix eats -nogrp.
        {"-prefix -nogrp", "", [] { return dsp_opt.noGroup == 0 && std::string(dsp_opt.outputPrefix) == "-nogrp"; },
         "value consumed"},
        {"-n_costbl -nogrp", "dasvik error : -n_costbl option\n", [] { return dsp_opt.noGroup == 0; },
         "rejected value consumed"},
        {"-h -debug2 -bogus 7 -tg -grun_float -stdmath -div_func -nogrp", "",
         [] { return dsp_opt.tg && dsp_opt.grunFloat && dsp_opt.stdMath && dsp_opt.divFunc && dsp_opt.noGroup; },
         "flags; unknown words skipped"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(parse(std::string(kRequired) + " " + c.args, &out), 0) << c.args;
        EXPECT_EQ(out, c.printed) << c.args;
        EXPECT_TRUE(c.holds()) << c.what << ": " << c.args;
    }
    // The value-taking option as the last word.
    std::string out;
    // With no word left to take as its value, the option is reported and fdpRndSet stays 0, but
    // the parse as a whole still succeeds.
    EXPECT_EQ(parse(std::string(kRequired) + " -fdp_rnd", &out), 0);
    EXPECT_EQ(out, "dasvik error : -fdp_rnd option\n");
    EXPECT_EQ(dsp_opt.fdpRndSet, 0);
}

// Tests both sides of the 16-bit limit: a max of 16 keeps a 16-bit word with a long double word,
// while 17 moves to a 32-bit word with a long long one.
TEST(DasvikOptions, WordTypesFollowTheWidth) {
    std::string out;
    // The first tuple fixes the element type for the whole list, and the int casts make its third
    // member a plain int that compares with dwordType.
    for (auto [max, word, dword] : {std::tuple{16, 16, int(DECL_VALTYPE_LONG)}, {17, 32, int(DECL_VALTYPE_LONGLONG)}}) {
        ASSERT_EQ(parse(std::string(kRequired) + " -max " + std::to_string(max), &out), 0);
        // The derivation is a separate call that works on the settings just parsed, so it has to
        // follow the parse.
        dsp_derive_word_types();
        EXPECT_EQ(dsp_opt.wordBits, word) << max;
        EXPECT_EQ(dsp_opt.dwordType, dword) << max;
    }
}

// Compared character by character, including the blank last line and the spellings "Overfloaw" and
// "warp", so a change to the program's help text has to be repeated here.
std::string usage() {
    return "usage : dasvik -ic <input-cdfg> -inf <inf-file> -ip <result.pfl> -oc <output-cdfg> -it <const-file>\n"
           "        -max <max_bit> -maxt <maxt_bit> [-stdmath] [-h]\n"
           "\n"
           "    -ic <input-cdfg>  : input cdfg file\n"
           "    -inf <inf-file>   : input inf file\n"
           "    -ip <result.pfl>  : result.pfl  file\n"
           "    -oc <output-cdfg> : output cdfg file\n"
           "    -it <const-cdfg>  : input const file\n"
           "    -max <max_bit>    : Max bitsize\n"
           "    -maxt <maxt_bit>  : Maxt bitsize\n"
           "    -rnd <mode>       : Rnd mode 1:trn 0:rnd 2:even 3:ceiling 4:floor\n"
           "    -ovf <mode>       : Overfloaw mode 1:warp 0:sat\n"
           "    -stdmath          : Math function -> standard library\n"
           "    -h                : display help\n"
           "\n";
}

TEST(DasvikCommandLine, MessagesAndStatus) {
    testutil::ScratchDir dir;
    // Makes a.inf and r.pfl as empty files, while in.cdfg and c.lst stay absent. The missing.inf
    // row thus also shows that the inf file is reported ahead of the absent graph, and the
    // missing.cdfg row that the graph is reported ahead of the absent constant file.
    testutil::run("mkdir qel_work && : > a.inf && : > r.pfl", dir.path());
    // The date changes from run to run, so the output goes through mask_dates before it is
    // compared with this placeholder.
    const std::string banner = "dasvik command (Ver. 0.01.08) started...\n<date>\n";
    struct Case {
        std::string args;
        std::string out;
        int status;
    };
    // Only the first missing file option is named: no arguments at all complain about -ic alone.
    // In "-maxt d" no digits precede the d, so the width counts as 0 and falls below the limit of
    // 1. Errors in the arguments end with the usage text, while the two unreadable files give just
    // their own message.
    const std::vector<Case> cases = {
        {"-ic in.cdfg", "dasvik error:No output cdfg file. (-oc option)\n" + usage(), 255},
        {"", "dasvik error:No input cdfg file. (-ic option)\n" + usage(), 255},
        {"-ic a -oc b -inf c -ip d", "dasvik error:No const file. (-it option)\n" + usage(), 255},
        {std::string(kRequired) + " -maxt d", "dasvik error :MaxT bitsize `0' is too small(Limit is 1).\n" + usage(),
         255},
        {std::string(kRequired) + " -max 0", "dasvik error :Max bitsize `0' is too small(Limit is 1).\n" + usage(), 255},
        // The banner follows the parse, so it stands between the message and the usage.
        {"-title -ic in.cdfg", "dasvik error:No output cdfg file. (-oc option)\n" + banner + usage(), 255},
        {"-oc out.cdfg -ic", "dasvik error : -ic option\n" + usage(), 255},
        {"-ic in.cdfg -oc out.cdfg -ip r.pfl -it c.lst -inf missing.inf", "dasvik:Error:Can't read 'missing.inf'.\n",
         255},
        {"-ic missing.cdfg -oc out.cdfg -inf a.inf -ip r.pfl -it c.lst", "dasvik : Error : Cat't open 'missing.cdfg'\n",
         255},
    };
    for (const Case &c : cases) {
        testutil::RunResult r = testutil::run(testutil::tool("dasvik") + " " + c.args, dir.path());
        EXPECT_EQ(brivan_test::mask_dates(r.out), c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
}

} // namespace
