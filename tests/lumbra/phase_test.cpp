// The pointer-profile phase run by the driver on real designs: check and
// elaborate, then `brivan -a`, which runs lumbra, writes the C++ program,
// builds it against the staged run-time library and runs it. The tables
// must read back with the graph's ids, and the graph lumbra hands on must be
// the elaborated one with main renamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lumbra_run.h"

namespace {

namespace fs = std::filesystem;
using lumbra_test::q;
using Lines = std::vector<std::string>;

std::string source_root() { return fs::path(BRIVAN_TESTS_SRC).parent_path().string(); }

// The driver with the staged installation; `trace` prints every command it runs.
std::string brivan(const std::string &args, bool trace = false) {
    return "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\"" + (trace ? " BVM=1" : "") +
           " && brivan " + args;
}

// Copies the design's sources; returns the C files, sorted.
std::string copy_design(const std::string &from, const std::string &to) {
    std::vector<std::string> sources;
    for (const auto &e : fs::directory_iterator(source_root() + "/" + from)) {
        std::string ext = e.path().extension().string();
        if (ext != ".c" && ext != ".h") continue;
        fs::copy_file(e.path(), to + "/" + e.path().filename().string());
        if (ext == ".c") sources.push_back(e.path().filename().string());
    }
    std::sort(sources.begin(), sources.end());
    std::string words;
    for (const std::string &s : sources) words += " " + q(s);
    return words;
}

struct Design {
    const char *name;
    const char *dir;
    Lines pointers; // lines the pointer table must hold
};

void PrintTo(const Design &d, std::ostream *os) { *os << d.name; }

const Design kDesigns[] = {
    {"fir", "examples/fir", {"fir/x -> main/x[0]", "fir/y -> main/y[0]"}},
    {"block_locals", "tests/designs/block_locals", {}},
    {"module_clones", "tests/designs/module_clones", {}},
    {"pointer_ports",
     "tests/designs/pointer_ports",
     {"scale/v -> main/x[3]", "scale/g -> main/g", "process/x -> main/x[0]", "process/tail -> main/x[3]",
      "process/g -> main/g", "process/taps -> main/taps[0]", "evaluate/v -> main/x[0]"}},
};

class PointerProfilePhase : public ::testing::TestWithParam<Design> {};

TEST_P(PointerProfilePhase, TablesReadBackAndTheProgramRuns) {
    const Design &d = GetParam();
    testutil::ScratchDir dir;
    std::string sources = copy_design(d.dir, dir.path());
    testutil::RunResult check = testutil::run(brivan(sources), dir.path());
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    testutil::RunResult phase = testutil::run(brivan("-a" + sources, true), dir.path());
    ASSERT_EQ(phase.status, 0) << phase.out << phase.err;
    EXPECT_EQ(phase.err.find("lumbra:"), std::string::npos) << phase.err;
    // The driver's probe of g++ gives no version above 3 here: the plain name.
    EXPECT_NE(phase.out.find(" -o qel_work/run_bvnpa -lm -lbvnpa \n"), std::string::npos) << phase.out;
    EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/run_bvnpa")));

    std::string elaborated = dir.file("qel_work/elb/elb_norvik.cdfg");
    EXPECT_EQ(lumbra_test::dump_differences(elaborated, dir.file("qel_work/pa/bvnpa_norvik.cdfg"), dir.path()),
              Lines{"  AttrId/Kind/value : 4(CfgFunc_NAME)/5(ATTR_STRING)/main | "
                    "  AttrId/Kind/value : 4(CfgFunc_NAME)/5(ATTR_STRING)/__bvnpa_main"});
    lumbra_test::Tables tables(dir.path(), elaborated);
    ASSERT_NE(tables.get(), nullptr) << tables.reader_out();
    EXPECT_EQ(tables.id_faults(), Lines{});
    Lines pointers = tables.pointers();
    for (const std::string &line : d.pointers)
        EXPECT_NE(std::find(pointers.begin(), pointers.end(), line), pointers.end()) << line;
    if (std::string(d.name) == "pointer_ports") {
        EXPECT_EQ(pointers, d.pointers);
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, PointerProfilePhase, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design> &i) { return std::string(i.param.name); });

// A design using _Bool builds as C++ (the run-time header maps it), the _g4
// library name is linked for g++ 4 and later, and the program fails when a
// table is missing.
TEST(PointerProfileProgram, G4NameBoolAndMissingTable) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), "#include <stdio.h>\n"
                                          "void halve(float *v, int n)\n{\n    int i;\n"
                                          "    for (i = 0; i < n; i++)\n        v[i] = v[i] * 0.5f;\n}\n"
                                          "int evaluate(const float *v)\n{\n    printf(\"%f\\n\", v[0]);\n"
                                          "    return 0;\n}\n"
                                          "int main(int argc, char *argv[])\n{\n"
                                          "    float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};\n    _Bool ready;\n"
                                          "    ready = argc > 0;\n    halve(v, 4); //brivan module\n"
                                          "    evaluate(v); //brivan evFunc\n    return ready ? 0 : 1;\n}\n");
    testutil::RunResult check = testutil::run(brivan("a.c"), dir.path());
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    testutil::RunResult phase = testutil::run(brivan("-a -g++ 4 a.c", true), dir.path());
    ASSERT_EQ(phase.status, 0) << phase.out << phase.err;
    EXPECT_NE(phase.out.find(" -o qel_work/run_bvnpa -lm -lbvnpa_g4 \n"), std::string::npos) << phase.out;

    std::remove(dir.file("qel_work/ptrtab.lst").c_str());
    testutil::RunResult alone = testutil::run("./qel_work/run_bvnpa", dir.path());
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "bvnpa: cannot read qel_work/ptrtab.lst\n");
}

// -i goes on from the pointer profile to the profiling inserter and the
// profile run, which leaves the profile.
TEST(PointerProfileProgram, ProfileRunFollowsThePointerProfile) {
    testutil::ScratchDir dir;
    std::string sources = copy_design("tests/designs/pointer_ports", dir.path());
    ASSERT_EQ(testutil::run(brivan(sources), dir.path()).status, 0);
    testutil::RunResult r = testutil::run(brivan("-i" + sources, true), dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("=>./qel_work/run_bvnpa\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("=>pendor qel_work/elb/elb_norvik.cdfg"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("qel_work/profile.pfl")));
}

} // namespace
