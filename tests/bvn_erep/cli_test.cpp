// bvn_erep's command line: usage and option errors, the banner and progress
// lines, unreadable inputs, the option file, and failed writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "cdfg.h"
#include "graph_text.h"
#include "testutil.h"

namespace {

using testutil::run;
using testutil::tool;

// Compared in full with the program's output, so spacing and the final empty line count.
const char kUsage[] = "usage : bvn_erep <cdfgFile> <In-varsOfBitFile>  <Out-cdfgFile> [-o <Out-errReportFile>]\n"
                      "   <cdfgFile>      : input cdfg file\n"
                      "   <varsOfBitFile> : variable bit error file\n"
                      "   <Out-cdfgFile>  : output cdfg file\n"
                      "   [-o errReportFile] : Report dump file. default display\n"
                      "\n";
// The program prints the current time here; mask_date puts this marker in its place before the
// comparison.
const char kBanner[] = "bvn_erep command (Ver. 0.00.00) started...\n<date>\n";
const char kEnd[] = "End of bvn_erep ...\n";
// The file names are part of the text, so it fits only a run on in.cdfg, e.txt and out.cdfg.
const char kProgress[] = "--- Reading of 'in.cdfg' file ...\n"
                         "--- Reading of 'e.txt' file ...\n"
                         "--- Linking of variable to cdfg ...\n"
                         "--- Inserting Expectation function  ...\n"
                         "--- Writeing of 'out.cdfg' file ...\n"
                         "--- Deleteing of used memory ...\n";

// A small graph with one file and one function. Each #n names a child node and p= the parent, so
// the two directions must agree when a node is added. The function is called main because the last
// test looks at its renaming.
const char kGraph[] = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="m.c"
3 CFG_FUNCTION p=2 CfgFunc_NAME="main"
)";

// Matches the layout of ctime, where a one-digit day is padded with a blank. Text without a date
// comes back unchanged, so every case can pass through it. The expression is static and built only
// once.
std::string mask_date(const std::string &text) {
    static const std::regex date("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(text, date, "<date>");
}

// One command line with all that it should leave behind: output, exit status, option file and
// graph.
struct Case {
    const char *args;
    std::string out;
    int status;
    const char *options; // the option file, null when none is written
    bool output;         // out.cdfg written
};

// Must stand before kCases, whose rows add to it: objects of one source file are initialised in
// the order of their definition. The message for the error file begins differently and is written
// out in its row.
const std::string kOpen = "bvn_erep : Error : Cat't open ";

// The rows also fix the order of the steps. An illegal option is reported before the banner, and
// -help ends the run before the absent graph is opened. A failed write of the graph leaves no
// option file, so that file comes after it.
const Case kCases[] = {
    {"", kUsage, 255, nullptr, false},
    {"in.cdfg e.txt out.cdfg -o", std::string("bvn_erep:Error:Illegal option '-o'\n") + kUsage, 255, nullptr, false},
    {"-title in.cdfg e.txt out.cdfg -o", std::string("bvn_erep:Error:Illegal option '-o'\n") + kBanner + kUsage, 255,
     nullptr, false},
    {"-title -help missing.cdfg e.txt out.cdfg", std::string(kBanner) + kUsage, 255, nullptr, false},
    {"-x in.cdfg e.txt out.cdfg", std::string("bvn_erep:Error:Illegal option '-x'\n") + kUsage, 255, nullptr, false},
    {"in.cdfg e.txt", kUsage, 255, nullptr, false},
    {"missing.cdfg e.txt out.cdfg", kOpen + "'missing.cdfg'\n", 255, nullptr, false},
    {"in.cdfg missing.txt out.cdfg", "bvnerep : Error : Cat't open 'missing.txt'\n", 255, nullptr, false},
    {"in.cdfg bad.txt out.cdfg", "bvnerep:syntax error 'bad.txt' line=3\n", 255, nullptr, false},
    {"in.cdfg e.txt out.cdfg", "", 0, "-vars_file e.txt\n", true},
    {"in.cdfg e.txt out.cdfg -o rep.txt -debug", std::string(kBanner) + kProgress + kEnd, 0,
     "-debug\n-vars_file e.txt\n-out_file rep.txt\n", true},
    {"-title in.cdfg e.txt out.cdfg fourth.cdfg", std::string(kBanner) + kEnd, 0, "-vars_file e.txt\n", true},
    {"in.cdfg e.txt nodir/out.cdfg", "bvn_erep : Error : Can't write 'nodir/out.cdfg'\n", 255, nullptr, false},
};

TEST(ErepCli, CommandLines) {
    for (const Case &c : kCases) {
        // A new directory for each row, so an option file or graph left by one run cannot satisfy
        // or break the checks of the next.
        testutil::ScratchDir dir;
        // The option file goes in here, so the directory must exist before the run.
        std::filesystem::create_directories(dir.file("qel_work"));
        graphtext::Graph graph(kGraph);
        ASSERT_EQ(cdfg_write(graph, dir.file("in.cdfg").c_str()), 0);
        testutil::write_file(dir.file("e.txt"), "$varsofbits_error\n$end_varsofbits_error\n");
        // The comment line counts too, which puts the incomplete $var line at 3, the number in the
        // expected message.
        testutil::write_file(dir.file("bad.txt"), "$varsofbits_error\n# next\n$var x\n");
        testutil::RunResult r = run(tool("bvn_erep") + " " + c.args, dir.path());
        EXPECT_EQ(mask_date(r.out), c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
        std::string options = dir.file("qel_work/bvnerep_opt.txt");
        // A null pointer means that the file must not exist, which is stricter than an empty one.
        if (c.options)
            EXPECT_EQ(testutil::read_file(options), c.options) << c.args;
        else
            EXPECT_FALSE(testutil::file_exists(options)) << c.args;
        EXPECT_EQ(testutil::file_exists(dir.file("out.cdfg")), c.output) << c.args;
        // Only one row passes a fourth name; the check shows that it is not taken as a further
        // output.
        EXPECT_FALSE(testutil::file_exists(dir.file("fourth.cdfg"))) << c.args;
    }
}

// Without a work directory the option file cannot be made: the graph is
// written all the same.
TEST(ErepCli, OptionFileThatCannotBeMade) {
    // Unlike the other tests, this one creates no qel_work, and that alone makes the option file
    // fail.
    testutil::ScratchDir dir;
    graphtext::Graph graph(kGraph);
    ASSERT_EQ(cdfg_write(graph, dir.file("in.cdfg").c_str()), 0);
    testutil::write_file(dir.file("e.txt"), "");
    testutil::RunResult r = run(tool("bvn_erep") + " in.cdfg e.txt out.cdfg", dir.path());
    EXPECT_EQ(r.out, kOpen + "'./qel_work/bvnerep_opt.txt'\n");
    // The run counts as failed although the graph is complete, so a caller cannot tell from the
    // status alone that out.cdfg is absent.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(testutil::file_exists(dir.file("out.cdfg")));
}

// An error file that lists nothing: no call is inserted, main still
// becomes _main.
TEST(ErepCli, EmptyErrorFileRenamesMainOnly) {
    testutil::ScratchDir dir;
    std::filesystem::create_directories(dir.file("qel_work"));
    graphtext::Graph graph(kGraph);
    ASSERT_EQ(cdfg_write(graph, dir.file("in.cdfg").c_str()), 0);
    // There is no $varsofbits_error section at all, only a comment, and the run must still
    // succeed.
    testutil::write_file(dir.file("e.txt"), "# nothing failed\n");
    testutil::RunResult r = run(tool("bvn_erep") + " in.cdfg e.txt out.cdfg", dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    CdfgGraph *out = cdfg_read(dir.file("out.cdfg").c_str());
    // Stops here on a failed read, so that the null pointer is not passed on.
    ASSERT_NE(out, nullptr);
    // The whole text is compared, so an added node or a changed link would show as well as the new
    // name.
    EXPECT_EQ(graphtext::lines(out, 1), "1 CFG_ROOT CfgRoot_ELEMENT=#2\n"
                                        "2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME=\"m.c\"\n"
                                        "3 CFG_FUNCTION p=2 CfgFunc_NAME=\"_main\"\n");
    // The graph from cdfg_read is released by the test; the EXPECT above does not leave the
    // function, so this is reached on a mismatch too.
    cdfg_free(out);
}

} // namespace
