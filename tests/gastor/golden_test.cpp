// Graphs written as dump text go through cdfgtool asm and gastor; the C text
// must equal the golden file byte for byte, must compile, and where the graph
// holds a main, the compiled program must print what the golden run printed.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

using testutil::file_exists;
using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;

enum class Check {
    Run,        // compile as 32-bit C and run; golden/<name>.out holds the expected output
    SyntaxC,    // gcc -fsyntax-only
    SyntaxAlgoc // g++ -fsyntax-only against a stand-in for the AlgorithmicC types
};

struct GoldenCase {
    const char *name;    // golden/<name>.c (and .out, .stdout)
    const char *graph;   // graphs/<graph>.txt
    const char *options; // gastor options besides -notitle
    Check check;
};

std::ostream &operator<<(std::ostream &os, const GoldenCase &c) { return os << c.name; }

const GoldenCase kCases[] = {
    {"declarations", "declarations", "-inc", Check::Run},
    {"expressions", "expressions", "-inc", Check::Run},
    {"statements", "statements", "-inc", Check::Run},
    {"directives", "directives", "-inc", Check::Run},
    {"toff", "toff", "-inc", Check::Run},
    {"toff_toff", "toff", "-inc -toff", Check::Run},
    {"algoc", "algoc", "-algoc", Check::SyntaxAlgoc},
    {"headers", "headers", "", Check::SyntaxC},
    {"headers_no_incldef", "headers", "-no_incldef", Check::SyntaxC},
    {"warnings", "warnings", "-debug", Check::SyntaxC},
};

std::string src(const std::string &rel) { return std::string(BRIVAN_TESTS_SRC) + "/gastor/" + rel; }

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, WritesTheGoldenTextWhichCompiles) {
    const GoldenCase &c = GetParam();
    ScratchDir dir;
    std::string cdfg = dir.file("in.cdfg"), out = dir.file("out.c");
    auto assembled = run(tool("cdfgtool") + " asm '" + src("graphs/") + c.graph + ".txt' '" + cdfg + "'");
    ASSERT_EQ(assembled.status, 0) << assembled.err;

    auto written = run(tool("gastor") + " -notitle " + c.options + " '" + cdfg + "' '" + out + "'");
    EXPECT_EQ(written.status, 0);
    std::string stdout_golden = src("golden/") + c.name + ".stdout";
    EXPECT_EQ(written.out, file_exists(stdout_golden) ? read_file(stdout_golden) : "");
    EXPECT_EQ(read_file(out), read_file(src("golden/") + c.name + ".c"));

    std::string compile;
    switch (c.check) {
    case Check::SyntaxC: compile = "gcc -m32 -fsyntax-only -x c '" + out + "'"; break;
    case Check::SyntaxAlgoc:
        compile = "g++ -m32 -fsyntax-only -include '" + src("graphs/ac_types_stub.h") + "' -x c++ '" + out + "'";
        break;
    case Check::Run: compile = "gcc -m32 -w -x c '" + out + "' -o prog"; break;
    }
    auto compiled = run(compile, dir.path());
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    if (c.check == Check::Run) {
        auto ran = run("./prog", dir.path());
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, read_file(src("golden/") + c.name + ".out"));
    }
}

INSTANTIATE_TEST_SUITE_P(Gastor, GoldenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &i) { return std::string(i.param.name); });

} // namespace
