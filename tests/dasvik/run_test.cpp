// dasvik on the fixture design: result lines in, declaration types,
// directive texts and dspout.pfl out; its failures on unreadable and
// unwritable files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

// Formats of a W = 32 run. cnt's bounds truncate toward zero to 3 0 0 0 (so
// it stays unsigned); q is found for _bvntmp_q; lone has no line.
const std::string kResult = "!x 10 20 sfloat 12 kernel a.c 500.5 0.5 -1 -2 ;\n"
                            "!h 4 20 sfloat 12 kernel a.c 1.5 0.5 -1 -2 ;\n"
                            "!acc 4 12 sfloat 14 kernel a.c 2.5 0.5 0 0 ;\n"
                            "!n 10 uint 15 kernel a.c 3 3 0 0 ;\n"
                            "!cnt 2 sint 18 kernel a.c 3.0 0.4 -0.4 0 ;\n"
                            "!q 3 10 sfloat 17 kernel a.c 2.5 0.5 0 0 ;\n"
                            "?g 4 12 sfloat 3 _GLOBAL_ a.c 2.5 0.5 -1.25 -1.5 ;\n"
                            "!wide 12 24 sfloat 4 _GLOBAL_ a.c 4.5 0.5 -1 -2 ;\n"
                            "!scale 3 16 sfloat 7 scale a.c 1.25 0.25 -1 -1 ;\n"
                            "!s 3 12 sfloat 7 scale a.c 2.5 0.5 -1 -1 ;\n"
                            "!u 12 16 sfloat 4 helper b.c 2.5 0.5 -1 -1 ;\n";

class DasvikRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { design = new DspDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
    static DspDesign *design;
};
DspDesign *DasvikRun::design = nullptr;

TEST_F(DasvikRun, DeclarationsDirectivesAndTableAtWord32) {
    ASSERT_TRUE(design->ok());
    RunResult r = design->dasvik(kResult, "-max 32 -maxt 32 -rnd 2 -ovf 0 -nogrp");
    ASSERT_EQ(r.status, 0) << r.out;
    // No constant table: each floating literal is reported once.
    EXPECT_EQ(r.out, "dasvik : Warning : no format for the constant '0.5' (b.c:6); scaled at the precision of its use\n"
                     "dasvik : Warning : no format for the constant '0.25' (a.c:23); scaled at the precision of its use\n"
                     "dasvik : Warning : no format for the constant '0.25' (a.c:22); scaled at the precision of its use\n"
                     "dasvik : Warning : no format for the constant '0.5' (a.c:11); scaled at the precision of its use\n");
    std::string c = design->output_c();
    const std::vector<std::pair<std::string, std::string>> declarations = {
        {"int x,", "int x, // brivan fixedA S 30:20 s.e"},
        // main prints g and wide: the converted code uses their fixed-point
        // declarations, main the floating shadows.
        {"long long _bvntmp_wide;", "long long _bvntmp_wide; // brivan fixedA S 36:24 s.e"},
        {"double wide;", "double wide;"},
        {"int _bvntmp_g;", "int _bvntmp_g; // brivan fixedA S 16:12 s.e"},
        {"double g;", "double g;"},
        // An existing fixedP directive's text is replaced.
        {"int acc;", "int acc; // brivan fixedA U 16:12 s.e"},
        // A port directive stays; the format comes as a second directive.
        {"unsigned int n;", "unsigned int n; // brivan input varname=n int u 10 i"},
        {"// brivan intA", "// brivan intA U 10 i"},
        {"int cnt;", "int cnt; // brivan intA U 2 s"},
        {"double keep;", "double keep; // brivan float"},
        {"double k //", "double k // brivan float"},
        {"int u //", "int u // brivan fixedA S 28:16 s.e"},
        // b.c's converted helper assigns the fixed-point global through an extern of its own.
        {"extern", "extern double wide;"},
        {"extern long long", "extern long long _bvntmp_wide;"},
        {"_bvntmp_wide = ((long long)((long long)__brivan_mul",
         "_bvntmp_wide = ((long long)((long long)__brivan_mul_000002 * __brivan_mul_000003) << 24) ;"},
        // The static prototype in b.c belongs to another function.
        {"static", "static double scale( "},
    };
    for (const auto &[prefix, line] : declarations) EXPECT_EQ(line_starting(c, prefix), line) << c;
    // The return type of the definition, then its prototypes.
    EXPECT_NE(c.find("\nint scale(\n    int s, // brivan fixedA S 15:12 s.e\n"), std::string::npos) << c;
    // The prototypes follow the definition, floating argument k included.
    size_t proto = c.find("int scale( \nint s, \ndouble k \n);");
    ASSERT_NE(proto, std::string::npos) << c;
    EXPECT_NE(c.find("int scale( \nint s, \ndouble k \n);", proto + 1), std::string::npos) << c;
    EXPECT_NE(c.find("static double scale( \ndouble s, \ndouble k \n);"), std::string::npos) << c;

    // Newest record first (the walk's order reversed), no literals.
    EXPECT_EQ(design->dspout(),
              "!__brivan_mul_000003 0 0 ufloat 6 helper b.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!u 12 16 sfloat 4 helper b.c 2.500000 0.500000 -1.000000 -1.000000 ;\n"
              "!__brivan_mul_000002 0 0 ufloat 6 helper b.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!wide 12 24 sfloat 4 _GLOBAL_ a.c 4.500000 0.500000 -1.000000 -2.000000 ;\n"
              "!__brivan_tmp_000006 0 0 ufloat 28 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000005 0 0 ufloat 28 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000004 0 0 ufloat 28 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000003 0 0 ufloat 28 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000002 0 0 ufloat 28 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!lone 0 0 ufloat 20 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!_bvntmp_q 3 10 ufloat 18 kernel a.c 2.500000 0.500000 0.000000 0.000000 ;\n"
              "!cnt 2 uint 19 kernel a.c 3 0 0 0 ;\n"
              "!n 10 uint 16 kernel a.c 3 3 0 0 ;\n"
              "!keep 0 0 ufloat 17 kernel a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "?g 4 12 sfloat 3 _GLOBAL_ a.c 2.500000 0.500000 -1.250000 -1.500000 ;\n"
              "!h 4 20 sfloat 13 kernel a.c 1.500000 0.500000 -1.000000 -2.000000 ;\n"
              "!x 10 20 sfloat 13 kernel a.c 500.500000 0.500000 -1.000000 -2.000000 ;\n"
              "!acc 4 12 ufloat 15 kernel a.c 2.500000 0.500000 0.000000 0.000000 ;\n"
              "!k 0 0 ufloat 8 scale a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000001 0 0 ufloat 11 scale a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_tmp_000000 0 0 ufloat 11 scale a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!__brivan_mul_000001 0 0 ufloat 11 scale a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!s 3 12 sfloat 7 scale a.c 2.500000 0.500000 -1.000000 -1.000000 ;\n"
              "!__brivan_mul_000000 0 0 ufloat 11 scale a.c 0.000000 0.000000 0.000000 0.000000 ;\n"
              "!scale 3 16 sfloat 7 scale a.c 1.250000 0.250000 -1.000000 -1.000000 ;\n");
}

TEST_F(DasvikRun, DoubleWordIsLongAtWord16) {
    ASSERT_TRUE(design->ok());
    RunResult r = design->dasvik("!x 6 8 sfloat 12 kernel a.c 1 1 -1 -1 ;\n!h 8 10 sfloat 12 kernel a.c 1 1 -1 -1 ;\n",
                                 "-max 16 -maxt 16 -rnd 1 -ovf 1 -nogrp");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string c = design->output_c();
    EXPECT_EQ(line_starting(c, "int x,"), "int x, // brivan fixedA S 14:8 i.t") << c;
    EXPECT_EQ(line_starting(c, "long h"), "long h // brivan fixedA S 18:10 i.t") << c;
}

// Buckets: _bvntmp_q opens one of width 20; lone (8:12) joins it since
// 20 + 8 < 32; x, a parameter of the module call, is pinned and keeps its
// own width; the product temporary of width 24 never joins, else the
// bucket would be pulled to 24.
TEST_F(DasvikRun, FractionWidthBuckets) {
    ASSERT_TRUE(design->ok());
    const std::string result = "!x 8 12 sfloat 12 kernel a.c 1 1 -1 -1 ;\n"
                               "!_bvntmp_q 4 20 sfloat 12 kernel a.c 1 1 -1 -1 ;\n"
                               "!lone 8 12 sfloat 20 kernel a.c 1 1 -1 -1 ;\n"
                               "!__brivan_mul_000000 2 24 sfloat 11 scale a.c 1 1 -1 -1 ;\n";
    RunResult r = design->dasvik(result, "-max 32 -maxt 32 -rnd 1 -ovf 1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string out = design->dspout();
    EXPECT_EQ(dspout_line(out, "_bvntmp_q").substr(0, 20), "!_bvntmp_q 4 20 sflo") << out;
    EXPECT_EQ(dspout_line(out, "lone").substr(0, 16), "!lone 8 20 sfloa") << out;
    EXPECT_EQ(dspout_line(out, "x").substr(0, 13), "!x 8 12 sfloa") << out;
    EXPECT_EQ(dspout_line(out, "__brivan_mul_000000").substr(0, 27), "!__brivan_mul_000000 2 24 s") << out;
    // lone keeps its own precision in the directive's total: 8 + 20.
    EXPECT_EQ(line_starting(design->output_c(), "int lone;"), "int lone; // brivan fixedA S 28:20 i.t");
}

TEST_F(DasvikRun, UnreadableAndUnwritableFiles) {
    ASSERT_TRUE(design->ok());
    // The pointer table.
    testutil::run("mv qel_work/ptrtab.lst qel_work/ptrtab.keep", design->path());
    RunResult r = design->dasvik(kResult, "-max 32");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("dasvik error : Can't read qel_work/ptrtab.lst\n"), std::string::npos) << r.out;
    testutil::run("mv qel_work/ptrtab.keep qel_work/ptrtab.lst", design->path());
    // An unreadable result table.
    r = testutil::run(testutil::tool("dasvik") + " -ip qel_work/none.pfl -ic qel_work/elb/elb_norvik.cdfg -oc x.cdfg "
                                                 "-inf qel_work/elaboration.inf -it c.lst",
                      design->path());
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("dasvik:Error:Can't read 'qel_work/none.pfl'.\n"), std::string::npos) << r.out;
    // The output graph cannot be written: the error, status -1, nothing under the name.
    r = testutil::run(testutil::tool("dasvik") + " -ip ./qel_work/result.pfl -ic qel_work/elb/elb_norvik.cdfg "
                                                 "-oc no/dir/out.cdfg -inf qel_work/elaboration.inf -it c.lst",
                      design->path());
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("dasvik : Error : Cat't open 'no/dir/out.cdfg'\n"), std::string::npos) << r.out;
    EXPECT_FALSE(testutil::file_exists(design->file("no")));
    // dspout.pfl cannot be put in place (a directory holds its name).
    testutil::run("rm -f qel_work/dspout.pfl && mkdir qel_work/dspout.pfl", design->path());
    r = design->dasvik(kResult, "-max 32");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("dasvik : Error : Cat't open 'qel_work/dspout.pfl'\n"), std::string::npos) << r.out;
    EXPECT_FALSE(testutil::file_exists(design->file("qel_work/dspout.pfl.tmp")));
    testutil::run("rmdir qel_work/dspout.pfl", design->path());
}

TEST_F(DasvikRun, DebugPrintsTheBannerProgressAndEndLines) {
    ASSERT_TRUE(design->ok());
    RunResult r = design->dasvik(kResult, "-max 32 -debug");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string shown;
    for (const std::string &l : brivan_test::lines_of(brivan_test::mask_dates(r.out)))
        if (l.rfind("dasvik : Warning", 0) != 0) shown += l + "\n";
    EXPECT_EQ(shown, "dasvik command (Ver. 0.01.08) started...\n<date>\n"
                     "--- Reading of 'qel_work/elaboration.inf' file ...\n"
                     "--- Reading of './qel_work/result.pfl' file ...\n"
                     "--- Reading of 'qel_work/simconst.lst' file ...\n"
                     "--- Reading of 'qel_work/elb/elb_norvik.cdfg' file ...\n"
                     "--- Makeing of name's table ...\n"
                     "--- Reading of pointer information ...\n"
                     "--- Makeing declare table ...\n"
                     "--- Updateing declare table ...\n"
                     "--- Float point Grouping ...\n"
                     "--- Change declation type (float to int) ...\n"
                     "--- Change exp ...\n"
                     "--- Change fixedP dhirective ...\n"
                     "--- Writeing of 'qel_work/c/dsp_norvik.cdfg' file ...\n"
                     "--- Makeing of qel_math.h ...\n"
                     "--- Writeing of 'qel_work/dspout.pfl' file ...\n"
                     "--- Deleteing of used memory ...\n"
                     "End of dasvik ...\n");
}

} // namespace
