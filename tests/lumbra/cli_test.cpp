// lumbra as a program: its command line and failures, the graph it hands on
// (the input with main renamed, node for node) and the same files on every
// run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumbra_run.h"

namespace {

namespace fs = std::filesystem;
using lumbra_test::q;

const lumbra_test::Files kTwoFiles = {
    {"a.c", "#include <stdio.h>\n"
            "struct P { double re; double *q; };\n"
            "double buf[8];\n"
            "void scale(double *v, int n);\n"
            "int main(int argc, char *argv[])\n{\n"
            "    struct P pt[2];\n    double *p;\n"
            "    pt[0].q = &buf[1];\n    p = buf + 2;\n"
            "    scale(p, 4); //brivan module\n"
            "    printf(\"%f\\n\", buf[2]);\n    return 0;\n}\n"},
    {"b.c", "void scale(double *v, int n)\n{\n    int i;\n    for (i = 0; i < n; i++)\n        v[i] = v[i] * 0.5;\n}\n"},
};

TEST(LumbraProgram, OutputGraphIsTheInputWithMainRenamed) {
    lumbra_test::Run run;
    lumbra_test::elaborate(run, kTwoFiles);
    ASSERT_EQ(run.chain.status, 0) << run.chain.out << run.chain.err;
    lumbra_test::run_lumbra(run);
    ASSERT_EQ(run.lumbra.status, 0) << run.lumbra.err;
    EXPECT_EQ(run.lumbra.err, "");
    std::vector<std::string> differences =
        lumbra_test::dump_differences(run.path("elb.cdfg"), run.path("pa.cdfg"), run.dir.path());
    // The dumps are compared line by line at the same position, so a node added or dropped would
    // shift what follows and show up as many differences. A graph that cannot be read or dumped
    // adds an entry of its own. The assertion also guards the index below.
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0], "  AttrId/Kind/value : 4(CfgFunc_NAME)/5(ATTR_STRING)/main | "
                              "  AttrId/Kind/value : 4(CfgFunc_NAME)/5(ATTR_STRING)/__bvnpa_main");
}

// The design is elaborated once and lumbra runs twice in the same directory, so the second pass
// also meets the tables and graph left by the first.
TEST(LumbraProgram, TwoRunsWriteTheSameFiles) {
    lumbra_test::Run run;
    lumbra_test::elaborate(run, kTwoFiles);
    ASSERT_EQ(run.chain.status, 0) << run.chain.out << run.chain.err;
    std::vector<std::string> first;
    for (int pass = 0; pass < 2; ++pass) {
        lumbra_test::run_lumbra(run);
        ASSERT_EQ(run.lumbra.status, 0) << run.lumbra.err;
        std::vector<std::string> files;
        for (const char *name : {"qel_work/vartab.lst", "qel_work/ptrtab.lst", "pa.cdfg"})
            files.push_back(testutil::read_file(run.path(name)));
        // Pass 0 only stores the contents; pass 1 compares all three files byte for byte.
        if (pass == 0) first = files;
        else EXPECT_EQ(files, first);
    }
    // Two empty tables would compare equal too, so this checks that ptrtab.lst, second in the list
    // above, has content.
    EXPECT_NE(first[1], "");
    // Nothing is left beside the tables.
    for (const auto &e : fs::directory_iterator(run.path("qel_work")))
        EXPECT_EQ(e.path().extension(), ".lst") << e.path();
}

struct Failure {
    const char *name;
    // Pasted unquoted before the tool's path, so a non-empty value must end in its own "&& ".
    std::string setup;   // shell commands first, in a directory holding elb.cdfg, junk.cdfg and qel_work/
    // Appended directly to the quoted tool path, hence the leading space in each non-empty value.
    std::string args;
    std::string message;
    // Whether vartab.lst exists after the failed run. It is true where only the graph's path is
    // bad, since the tables are written by then.
    bool tables_written;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Failure &f, std::ostream *os) { *os << f.name; }

class LumbraFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(LumbraFailure, MessageAndStatusOne) {
    const Failure &f = GetParam();
    lumbra_test::Run run;
    lumbra_test::elaborate(run, kTwoFiles);
    // Stops here if the front end failed, so the status checked below comes from a run on a valid
    // elb.cdfg.
    ASSERT_EQ(run.chain.status, 0) << run.chain.out << run.chain.err;
    testutil::write_file(run.path("junk.cdfg"), "not a graph\n");
    testutil::RunResult r = testutil::run(f.setup + q(testutil::tool("lumbra")) + f.args, run.dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    EXPECT_EQ(testutil::file_exists(run.path("qel_work/vartab.lst")), f.tables_written);
    EXPECT_FALSE(testutil::file_exists(run.path("out.cdfg")));
}

const Failure kFailures[] = {
    {"no_arguments", "", "", "usage: lumbra <input_cdfg> <output_cdfg>\n", false},
    {"one_argument", "", " elb.cdfg", "usage: lumbra <input_cdfg> <output_cdfg>\n", false},
    {"three_arguments", "", " elb.cdfg out.cdfg x", "usage: lumbra <input_cdfg> <output_cdfg>\n", false},
    {"missing_input", "", " none.cdfg out.cdfg", "lumbra: cannot read 'none.cdfg'\n", false},
    {"input_not_a_graph", "", " junk.cdfg out.cdfg", "lumbra: cannot read 'junk.cdfg'\n", false},
    {"no_work_directory", "rm -r qel_work && ", " elb.cdfg out.cdfg", "lumbra: cannot write 'qel_work/vartab.lst'\n",
     false},
    {"output_not_writable", "", " elb.cdfg nodir/out.cdfg", "lumbra: cannot write 'nodir/out.cdfg'\n", true},
};

// The name becomes part of the test's name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LumbraFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure> &i) { return std::string(i.param.name); });

} // namespace
