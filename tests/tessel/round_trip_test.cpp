// The main test of the front end: real C programs go through the whole
// chain C -> norvik/tessel -> gastor -> hedrin -> gcc -m32, and the program
// built from the written sources must print what the original prints. The
// written sources must also compile as C++ (the later stages compile them so),
// and reading them back must give the same gastor text (a fixed point).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

struct Design {
    const char *name;
    const char *dir; // relative to the source tree
    std::vector<std::string> sources;
    std::vector<std::string> defines;
};

const Design kDesigns[] = {
    {"int_ops", "tests/designs/int_ops", {"main.c"}, {}},
    {"float_ops", "tests/designs/float_ops", {"main.c"}, {}},
    {"assign_ops", "tests/designs/assign_ops", {"main.c"}, {}},
    {"control_flow", "tests/designs/control_flow", {"main.c"}, {}},
    {"arrays", "tests/designs/arrays", {"main.c"}, {}},
    {"pointers", "tests/designs/pointers", {"main.c"}, {}},
    {"structs", "tests/designs/structs", {"main.c"}, {}},
    {"typedefs_enums", "tests/designs/typedefs_enums", {"main.c"}, {}},
    {"unions_bitfields", "tests/designs/unions_bitfields", {"main.c"}, {}},
    {"functions", "tests/designs/functions", {"main.c"}, {}},
    {"two_files", "tests/designs/two_files", {"main.c", "filter.c"}, {}},
    {"globals_strings", "tests/designs/globals_strings", {"main.c"}, {}},
    {"macros_math", "tests/designs/macros_math", {"main.c"}, {"GAIN=0.5f"}},
    {"decls_casts", "tests/designs/decls_casts", {"main.c"}, {}},
    {"limits_64", "tests/designs/limits_64", {"main.c"}, {}},
    {"empty_forward", "tests/designs/empty_forward", {"main.c"}, {}},
    {"biquad_state", "tests/designs/biquad_state", {"main.c"}, {}},
    {"directives_all", "tests/designs/directives_all", {"main.c"}, {}},
    {"block_locals", "tests/designs/block_locals", {"main.c"}, {}},
    {"module_clones", "tests/designs/module_clones", {"dsp.c", "main.c"}, {}},
    {"const_fold", "tests/designs/const_fold", {"main.c"}, {}},
    {"const_fold_clone", "tests/designs/const_fold_clone", {"clip.c", "main.c"}, {}},
    {"side_effects", "tests/designs/side_effects", {"main.c"}, {}},
    {"pointer_ports", "tests/designs/pointer_ports", {"main.c"}, {}},
    {"fir_example", "examples/fir", {"fir.c"}, {}},
};

void PrintTo(const Design &d, std::ostream *os) { *os << d.name; }

std::string q(const std::string &s) { return "'" + s + "'"; }

std::string source_root() { return fs::path(BRIVAN_TESTS_SRC).parent_path().string(); }

// The gastor text without what legitimately changes between the passes: the
// include lines (hedrin's), the file line, blank lines and trailing blanks.
std::string normalized(const std::string &text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("#include", 0) == 0 || line.rfind("// FILE =", 0) == 0) continue;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        out += line + "\n";
    }
    return out;
}

void copy_design(const Design &d, const std::string &to) {
    fs::create_directories(to);
    for (const auto &e : fs::directory_iterator(source_root() + "/" + d.dir)) {
        std::string ext = e.path().extension().string();
        if (ext == ".c" || ext == ".h") fs::copy_file(e.path(), to + "/" + e.path().filename().string());
    }
}

// norvik, tessel and gastor in dir: the written sources are <out><source>.
testutil::RunResult front_end_and_writer(const Design &d, const std::string &dir, const std::string &out) {
    std::string cmd = q(testutil::tool("norvik")) + " -notitle -o d.cfi";
    for (const std::string &s : d.sources) cmd += " " + q(s);
    cmd += " -i " + q(std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude");
    for (const std::string &def : d.defines) cmd += " -d " + q(def);
    cmd += " && " + q(testutil::tool("tessel")) + " -pf -notitle -o d.cdfg d.cfi";
    cmd += " && " + q(testutil::tool("gastor")) + " -notitle d.cdfg -mfile " + q(out);
    return testutil::run(cmd, dir);
}

class RoundTrip : public ::testing::TestWithParam<Design> {};

TEST_P(RoundTrip, SameOutputAndFixedPoint) {
    const Design &d = GetParam();
    testutil::ScratchDir scratch;
    std::string src = scratch.file("src");
    copy_design(d, src);
    std::string expected = testutil::read_file(source_root() + "/" + d.dir + "/expected.out");
    ASSERT_FALSE(expected.empty());

    // The original, compiled directly, prints the expected output.
    std::string gcc = "gcc -m32 -O0 -w";
    std::string cmd = gcc;
    for (const std::string &def : d.defines) cmd += " " + q("-D" + def);
    for (const std::string &s : d.sources) cmd += " " + q(s);
    testutil::RunResult orig = testutil::run(cmd + " -lm -o orig && ./orig", src);
    ASSERT_EQ(orig.status, 0) << orig.err;
    ASSERT_EQ(orig.out, expected);

    // Through the chain.
    fs::create_directories(src + "/out");
    testutil::RunResult fe = front_end_and_writer(d, src, "out/rt_");
    ASSERT_EQ(fe.status, 0) << fe.out << fe.err;
    std::string hedrin = q(testutil::tool("hedrin"));
    cmd = hedrin + " -read -inc info.icd";
    for (const std::string &s : d.sources) cmd += " " + q(s);
    cmd += " && " + hedrin + " -write -inc info.icd";
    for (const std::string &s : d.sources) cmd += " " + q("out/rt_" + s);
    cmd += " -s _rt.c";
    testutil::RunResult hr = testutil::run(cmd, src);
    ASSERT_EQ(hr.status, 0) << hr.out << hr.err;
    std::string written;
    for (const std::string &s : d.sources) written += " " + q("out/rt_" + s + "_rt.c");
    testutil::RunResult rt = testutil::run(gcc + written + " -lm -o rt && ./rt", src);
    ASSERT_EQ(rt.status, 0) << rt.err;
    EXPECT_EQ(rt.out, expected);
    for (const std::string &s : d.sources) {
        testutil::RunResult cxx =
            testutil::run("g++ -m32 -x c++ -fsyntax-only -w " + q("out/rt_" + s + "_rt.c"), src);
        EXPECT_EQ(cxx.status, 0) << s << " as C++:\n" << cxx.err;
    }

    // The written sources read back give the same text again.
    std::string again = scratch.file("again");
    fs::create_directories(again + "/out");
    for (const auto &e : fs::directory_iterator(src))
        if (e.path().extension() == ".h") fs::copy_file(e.path(), again + "/" + e.path().filename().string());
    for (const std::string &s : d.sources) fs::copy_file(src + "/out/rt_" + s + "_rt.c", again + "/" + s);
    testutil::RunResult fe2 = front_end_and_writer(d, again, "out/rt_");
    ASSERT_EQ(fe2.status, 0) << fe2.out << fe2.err;
    for (const std::string &s : d.sources)
        EXPECT_EQ(normalized(testutil::read_file(again + "/out/rt_" + s)),
                  normalized(testutil::read_file(src + "/out/rt_" + s)))
            << s;
}

INSTANTIATE_TEST_SUITE_P(Designs, RoundTrip, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// An empty branch (if (c) ;) has no body in the graph; gastor writes it as
// "{ ; }", which reads back as a block. The text settles after that: the
// second and third passes agree, and the program still behaves the same.
TEST(RoundTrip, EmptyBranchSettlesOnePassLater) {
    testutil::ScratchDir scratch;
    std::string code = "#include <stdio.h>\n"
                       "int main(int argc, char *argv[]) {\n"
                       "  int y = 0;\n"
                       "  if (argc > 0) ; else y = 1;\n"
                       "  if (argc > 9) y = 2; else ;\n"
                       "  printf(\"%d\\n\", y);\n"
                       "  return 0;\n"
                       "}\n";
    Design d{"empty_branch", "", {"main.c"}, {}};
    std::string previous;
    std::vector<std::string> texts;
    for (int pass = 0; pass < 3; ++pass) {
        std::string dir = scratch.file("pass" + std::to_string(pass));
        fs::create_directories(dir + "/out");
        testutil::write_file(dir + "/main.c", code);
        testutil::RunResult fe = front_end_and_writer(d, dir, "out/rt_");
        ASSERT_EQ(fe.status, 0) << fe.out << fe.err;
        std::string written = testutil::read_file(dir + "/out/rt_main.c");
        testutil::RunResult run =
            testutil::run("gcc -m32 -w -include stdio.h out/rt_main.c -o rt && ./rt", dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "0\n");
        texts.push_back(normalized(written));
        code = "#include <stdio.h>\n" + written;
    }
    EXPECT_EQ(texts[1], texts[2]);
}

} // namespace
