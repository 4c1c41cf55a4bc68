// rumbel: the command line, unreadable inputs, failed writes, and the error
// rate put into the initialisers of brivan_error_rate.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cdfg.h"
#include "graph_text.h"
#include "rumbel.h"
#include "testutil.h"

namespace {

using testutil::run;
using testutil::tool;

const char kUsage[] = ">>rumbel <In-cdfg> <In-inf> <In-pfl> <In-pfl_sim> <Out_cdfg> <ovf> <rnd>\n";

// Two files. a.c: a file-scope rate, another initialised variable, and a rate
// local to f. b.c: a rate whose initialiser is a chain (a bracket, then the
// constant), one without initialiser, and one initialised from a variable.
const char kGraph[] = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 n=20 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="a.c"
3 CFG_DECLARE_DEF p=2 n=10 CfgDeclDef_DECL=#4
4 CFG_DECLARE p=3 n=6 CfgDecl_NAME="brivan_error_rate" CfgDecl_VALTYPE=9 CfgDecl_INIT=#5 @a.c:1:8
5 DFG_INPUT_CONST p=4 DfgInputCnst_STRVALUE="0.01"
6 CFG_DECLARE p=4 CfgDecl_NAME="other" CfgDecl_VALTYPE=9 CfgDecl_INIT=#7 @a.c:2:8
7 DFG_INPUT_CONST p=6 DfgInputCnst_STRVALUE="1.5"
10 CFG_FUNCTION p=3 CfgFunc_NAME="f" CfgFunc_DECLARE=#11
11 CFG_DECLARE p=10 CfgDecl_NAME="brivan_error_rate" CfgDecl_VALTYPE=9 CfgDecl_INIT=#12 @a.c:5:12
12 DFG_INPUT_CONST p=11 DfgInputCnst_STRVALUE="0.01"
20 CFG_FILEINFO p=2 CfgFileinfo_ELEMENT=#21 CfgFileinfo_NAME="b.c"
21 CFG_DECLARE_DEF p=20 CfgDeclDef_DECL=#22
22 CFG_DECLARE p=21 n=24 CfgDecl_NAME="brivan_error_rate" CfgDecl_VALTYPE=9 CfgDecl_INIT=#23 @b.c:1:8
23 DFG_EDGE_PRESEDENCE p=22 n=25
25 DFG_INPUT_CONST p=23 DfgInputCnst_STRVALUE="0.02"
24 CFG_DECLARE p=22 n=26 CfgDecl_NAME="brivan_error_rate" CfgDecl_VALTYPE=9 @b.c:2:8
26 CFG_DECLARE p=24 CfgDecl_NAME="brivan_error_rate" CfgDecl_VALTYPE=9 CfgDecl_INIT=#27 @b.c:7:8
27 DFG_INPUT_VAR p=26 DfgPort_NAME="x"
)";

const char kNotConstant[] =
    "warning:brivan_error_rate of `b.c' line 7: its initialiser is no constant; it is left unchanged.\n";

// A work directory with readable inputs and the graph above.
class RumbelRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.file("qel_work/sim"));
        testutil::write_file(dir_.file("e.inf"), "");
        testutil::write_file(dir_.file("p.pfl"), "");
        testutil::write_file(dir_.file("r.pfl"), "");
        graphtext::Graph graph(kGraph);
        ASSERT_EQ(cdfg_write(graph, dir_.file("in.cdfg").c_str()), 0);
    }

    testutil::RunResult rumbel(const std::string &args = "in.cdfg e.inf p.pfl r.pfl out.cdfg 1 1") {
        return run(tool("rumbel") + " " + args, dir_.path());
    }

    // The literal texts of the constants, in node order.
    std::string literals(const std::string &file) {
        CdfgGraph *g = cdfg_read(dir_.file(file).c_str());
        if (!g) return "(no graph)";
        std::string text;
        for (int32_t id : {5, 7, 12, 25}) text += std::string(cdfg_get_string(g, id, DfgInputCnst_STRVALUE)) + " ";
        cdfg_free(g);
        return text;
    }

    std::string dump(const std::string &file) {
        EXPECT_EQ(run(tool("cdfgtool") + " dump " + file + " " + file + ".txt", dir_.path()).status, 0);
        return testutil::read_file(dir_.file(file + ".txt"));
    }

    testutil::ScratchDir dir_;
};

TEST_F(RumbelRun, WrongArgumentCountsPrintTheUsageAndReadNothing) {
    for (const char *args : {"", "in.cdfg e.inf p.pfl r.pfl out.cdfg 1", "in.cdfg e.inf p.pfl r.pfl out.cdfg 1 1 x"}) {
        testutil::RunResult r = rumbel(args);
        EXPECT_EQ(r.status, 255) << args;
        EXPECT_EQ(r.err, kUsage) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_FALSE(testutil::file_exists(dir_.file("out.cdfg"))) << args;
    }
}

// The inputs are read in the order simulation result, profile, information
// file, graph; the first that fails is named and nothing is written.
TEST_F(RumbelRun, FirstUnreadableInputIsNamed) {
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {
        {"no.cdfg no.inf ./qel_work/profile.pfl ./qel_work/result.pfl out.cdfg 1 1",
         "error:`./qel_work/result.pfl' can not open file.\n"},
        {"in.cdfg e.inf missing.pfl r.pfl out.cdfg 1 1", "error:`missing.pfl' can not open file.\n"},
        {"in.cdfg missing.inf p.pfl r.pfl out.cdfg 1 1", "error:`missing.inf' can not open file.\n"},
        {"missing.cdfg e.inf p.pfl r.pfl out.cdfg 1 1", "error:`missing.cdfg' can not open file.\n"},
    };
    for (const Case &c : cases) {
        testutil::RunResult r = rumbel(c.args);
        EXPECT_EQ(r.status, 255) << c.args;
        ASSERT_GE(r.err.size(), std::strlen(c.message)) << c.args;
        EXPECT_EQ(r.err.substr(r.err.size() - std::strlen(c.message)), c.message) << c.args;
        // The message is rumbel's only own line: before it at most the reader's.
        EXPECT_EQ(r.err.find("error:`"), r.err.size() - std::strlen(c.message)) << r.err;
        EXPECT_FALSE(testutil::file_exists(dir_.file("out.cdfg"))) << c.args;
    }
}

TEST_F(RumbelRun, ProfileWithSyntaxErrorsIsUnreadable) {
    testutil::write_file(dir_.file("r.pfl"), "!y 3 zz sfloat ;\n");
    testutil::RunResult r = rumbel();
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("error:`r.pfl' can not open file.\n"), std::string::npos) << r.err;
    EXPECT_FALSE(testutil::file_exists(dir_.file("out.cdfg")));
}

TEST_F(RumbelRun, WithoutRateFileTheGraphIsWrittenAsRead) {
    testutil::RunResult r = rumbel("in.cdfg e.inf p.pfl r.pfl out.cdfg s zz");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dump("out.cdfg"), dump("in.cdfg"));
}

TEST_F(RumbelRun, FailedWriteIsReported) {
    testutil::RunResult r = rumbel("in.cdfg e.inf p.pfl r.pfl nodir/out.cdfg 1 1");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "error:`nodir/out.cdfg' can not write file.\n");
}

// The first line of the rate file against what the initialisers get: the
// file-scope rates of both files (nodes 5 and 25, the last node of its
// chain); never the other variable (7) or the local rate (12).
TEST_F(RumbelRun, ErrorRateTexts) {
    const std::string unchanged = "0.01 1.5 0.01 0.02 ";
    const std::string long_line(200, '1');
    struct Case {
        std::string file;
        std::string literals;
        std::string err;
    } cases[] = {
        {"0.005", "0.005 1.5 0.01 0.005 ", kNotConstant},
        {"0.01\n", "0.01 1.5 0.01 0.01 ", kNotConstant},
        {" 2.5e-3 \r\n0.9\n", "2.5e-3 1.5 0.01 2.5e-3 ", kNotConstant},
        {"5.\n", "5. 1.5 0.01 5. ", kNotConstant},
        {long_line, unchanged,
         "warning:`qel_work/sim/erate.lst' first line is longer than 127 characters; the error rate is not set.\n"},
        {"", unchanged, "warning:`qel_work/sim/erate.lst' holds no decimal number (''); the error rate is not set.\n"},
        {"abc", unchanged,
         "warning:`qel_work/sim/erate.lst' holds no decimal number ('abc'); the error rate is not set.\n"},
    };
    for (const Case &c : cases) {
        testutil::write_file(dir_.file("qel_work/sim/erate.lst"), c.file);
        testutil::RunResult r = rumbel();
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(literals("out.cdfg"), c.literals) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
}

// Rejected texts would put something other than one number into C.
TEST(RumbelRate, OnlyPlainDecimalLiteralsAreTaken) {
    struct Case {
        const char *text;
        bool taken;
    } cases[] = {{"0.005", true}, {"5", true},     {".5", true},     {"1e-3", true}, {"2E+2", true},
                 {"-0.5", false}, {"+1", false},   {"0.1.2", false}, {"1e", false},  {".", false},
                 {"1e+", false},  {"0.5f", false}, {"1 2", false},   {"0x10", false}, {"0.5;x", false}};
    for (const Case &c : cases) EXPECT_EQ(rum_is_decimal_literal(c.text), c.taken) << c.text;
}

} // namespace
