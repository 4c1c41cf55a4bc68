// The checker's run: command line, summary and exit statuses, the graph
// written back over its input, the reset of file names.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"
#include "chk_harness.h"
#include "graph_text.h"

namespace {

using namespace chktest;
using testutil::file_exists;
using testutil::read_file;

const char *kDesign = R"(#include <stdio.h>
void filter(float x, float *y)
{
    *y = x * 0.5f;
}
int main(int argc, char *argv[])
{
    float v = 1.0f, r;
    filter(v, &r); //brivan module
    printf("%f\n", r);
    return 0;
}
)";

const char *kNoMain = R"(void filter(float x, float *y)
{
    *y = x * 0.5f;
}
)";

const std::string kUsage = "usage : brivanChk [option's] <cdfg name> <inf name>\n"
                           "  <cdfg name>  : input cdfg file name\n"
                           "  <inf name>   : output inf file name\n"
                           "  <option's>\n"
                           "    -nochk           : Only output inf file\n"
                           "    -title           : display of the title\n"
                           "    -version         : display of the version\n"
                           "    -help            : display of the usage\n"
                           "\n";
const std::string kBanner = "brivanChk [Style check] command (Ver. 0.01.08) started...\n<date>\n";
const std::string kSuccess = "brivanChk command finished successfully. <date>\n\n";

TEST(CheckerRun, CommandLineSummaryAndStatus) {
    struct Row {
        const char *args;
        std::string out;
        int status;
        bool info; // a.inf written
    } rows[] = {
        {"-version x y", "    brivanChk        : Ver.0.01.08\n", 0, false},
        {"-foo a.cdfg a.inf -version", "    brivanChk        : Ver.0.01.08\n", 0, false},
        {"-help a.cdfg a.inf", kUsage, 0, false},
        {"-title -help", kBanner + kUsage + "\n0 error(s), 0 warning(s).\n" + kSuccess, 0, false},
        {"-foo a.cdfg a.inf",
         "E461:Error:::Invalid option name '-foo'.\n" + kUsage + "\n1 error(s), 0 warning(s).\n", 1, false},
        {"-title -foo a.cdfg a.inf",
         kBanner + "E461:Error:::Invalid option name '-foo'.\n" + kUsage + "\n1 error(s), 0 warning(s).\n" +
             "brivanChk command terminated with error. <date>\n\n",
         1, false},
        {"a.cdfg", "E463:Error:::Please specify an output INF file. \n" + kUsage + "\n1 error(s), 0 warning(s).\n", 1,
         false},
        {"", "E462:Error:::Please specify an input CDFG file. \nE463:Error:::Please specify an output INF file. \n" +
                 kUsage + "\n2 error(s), 0 warning(s).\n",
         1, false},
        {"missing.cdfg a.inf", "E452:Error:::Reading of a file went wrong. 'missing.cdfg'\n\n1 error(s), 0 warning(s).\n",
         kFailed, false},
        // A value option at the end counts an error; the run goes on but writes no information file.
        {"a.cdfg a.inf -ctf", "E461:Error:::Invalid option name '-ctf'.\n\n1 error(s), 0 warning(s).\n", kFailed, false},
        {"-nochk a.cdfg a.inf -max", "E461:Error:::Invalid option name '-max'.\n\n1 error(s), 0 warning(s).\n", kFailed,
         false},
        // With -nochk the constraint file is not read (it does not exist here).
        {"-nochk -ctf c.txt a.cdfg a.inf", "", 0, true},
        {"a.cdfg a.inf third.word", "", 0, true},
        // The value word is taken whatever it is, and a limit of 0 or below is not kept.
        {"-avar_max_size 0 -max -5 a.cdfg a.inf", "", 0, true},
        {"-avar_max_size -nochk a.cdfg a.inf", "", 0, true},
        {"-dsp -algoc -ansic -nopv -Ec -debug a.cdfg a.inf",
         "--- Reading of 'a.cdfg' file ...\n--- Reset of file name ...\n--- Checking of proto function ...\n"
         "--- Makeing of function tree ...\n--- Checking of function ...\n--- Deleteing of used memory ...\n"
         "End of brivanChk ...\n",
         0, true},
        {"-title a.cdfg a.inf", kBanner + "End of brivanChk ...\n\n0 error(s), 0 warning(s).\n" + kSuccess, 0, true},
        {"-nochk nomain.cdfg a.inf", "E501:Error:::A main function is not found.\n\n1 error(s), 0 warning(s).\n",
         kFailed, false},
    };
    ScratchDir designs;
    std::string design = compile(designs, kDesign, "a.cdfg");
    std::string no_main = compile(designs, kNoMain, "nomain.cdfg");
    for (const Row &r : rows) {
        ScratchDir dir;
        testutil::write_file(dir.file("a.cdfg"), read_file(design));
        testutil::write_file(dir.file("nomain.cdfg"), read_file(no_main));
        RunResult res = check(dir, r.args);
        EXPECT_EQ(undated(res.out), r.out) << r.args;
        EXPECT_EQ(res.status, r.status) << r.args;
        EXPECT_EQ(file_exists(dir.file("a.inf")), r.info) << r.args;
    }
}

TEST(CheckerRun, AnErrorLeavesAnExistingInformationFileAlone) {
    ScratchDir dir;
    compile(dir, kDesign, "a.cdfg");
    testutil::write_file(dir.file("a.inf"), "old");
    EXPECT_EQ(check(dir, "a.cdfg a.inf -ctf").status, kFailed);
    EXPECT_EQ(read_file(dir.file("a.inf")), "old");
}

// Both runs give every top-level element the name of its file and write the
// graph back over the input; what lies inside the elements keeps its name,
// and an element without a name stays without one.
TEST(CheckerRun, ResetsFileNamesOfTopLevelElementsAndWritesTheGraphBack) {
    const char *graph = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="a.c" @a.c:1:1
3 CFG_FUNCTION p=2 n=6 CfgFunc_NAME="helper" CfgFunc_RETTYPE=1 CfgFunc_STARTCFG=#4 @inc/helper.h:3:1
4 CFG_STATE_DATAPATH p=3 @inc/helper.h:4:5
6 CFG_DECLARE_DEF p=3 n=7
7 CFG_FUNCTION p=6 CfgFunc_NAME="main" CfgFunc_RETTYPE=4 @a.c:9:1
)";
    for (const char *mode : {"-nochk ", ""}) {
        ScratchDir dir;
        {
            graphtext::Graph g(graph);
            ASSERT_EQ(cdfg_write(g, dir.file("a.cdfg").c_str()), 0);
        }
        check(dir, std::string(mode) + "a.cdfg a.inf");
        CdfgGraph *back = cdfg_read(dir.file("a.cdfg").c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(cdfg_file_name(back, 3), "a.c") << mode;
        EXPECT_STREQ(cdfg_file_name(back, 4), "inc/helper.h") << mode;
        EXPECT_EQ(cdfg_file_name(back, 6), nullptr) << mode;
        EXPECT_STREQ(cdfg_file_name(back, 7), "a.c") << mode;
        cdfg_free(back);
    }
}

// A graph or information file that cannot be written fails the run: the
// later tools would read a stale graph or none.
TEST(CheckerRun, FilesThatCannotBeWrittenFailTheRun) {
    ScratchDir dir;
    compile(dir, kDesign, "a.cdfg");
    RunResult r = check(dir, "-nochk a.cdfg missing/dir/a.inf");
    EXPECT_EQ(r.out, "E453:Error:::Writing of a file went wrong. 'missing/dir/a.inf'\n\n1 error(s), 0 warning(s).\n");
    EXPECT_EQ(r.status, kFailed);
    // The input read through a descriptor name: it can be read, but nothing
    // can be created beside it to write it back.
    r = check(dir, "-nochk /proc/self/fd/3 a.inf 3<a.cdfg");
    EXPECT_EQ(r.out, "E453:Error:::Writing of a file went wrong. '/proc/self/fd/3'\n\n1 error(s), 0 warning(s).\n");
    EXPECT_EQ(r.status, kFailed);
    EXPECT_FALSE(file_exists(dir.file("a.inf")));
}

} // namespace
