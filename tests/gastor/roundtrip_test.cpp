// The designs under tests/designs/ go from C through the front end
// (norvik, tessel) to a graph and back through gastor (and hedrin for the
// includes) to C. The written program must compile and print what the
// original prints, with the same exit status; written again from its own
// graph, it must give the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;
using testutil::tool;

std::string designs_dir() { return std::string(BRIVAN_TESTS_SRC) + "/designs"; }

std::vector<std::string> design_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(designs_dir(), ec))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> c_files(const std::string &dir) {
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".c") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string joined(const std::vector<std::string> &words, const std::string &before = "",
                   const std::string &after = "") {
    std::string s;
    for (const std::string &w : words) s += " '" + before + w + after + "'";
    return s;
}

// gastor's text without the lines that depend on where it was written from
// (the file banners, and the include lines with the empty line written
// after such a raw-text line) and without trailing blanks: a branch written
// with braces of its own ("}") reads back as a block, whose end is "} ".
std::string comparable(const std::string &text) {
    std::istringstream in(text);
    std::string line, kept;
    bool after_include = false;
    while (std::getline(in, line)) {
        bool include = line.rfind("#include", 0) == 0;
        bool skip = include || line.rfind("// FILE = ", 0) == 0 || (after_include && line.empty());
        after_include = include;
        if (skip) continue;
        line.erase(line.find_last_not_of(' ') + 1);
        kept += line + "\n";
    }
    return kept;
}

// Front end, writer and include restorer, in dir: the sources go to the
// graph <tag>.cdfg, the writer writes <tag>_<source> and the restorer
// <tag>_<source>.c. Returns the names of the compilable files.
std::vector<std::string> write_back(const std::string &dir, const std::vector<std::string> &sources,
                                    const std::string &tag) {
    std::string stdinclude = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
    std::string cfi = tag + ".cfi", cdfg = tag + ".cdfg", icd = tag + ".icd";
    RunResult r = run(tool("norvik") + " -notitle -o " + cfi + joined(sources) + " -i '" + stdinclude + "'", dir);
    EXPECT_EQ(r.status, 0) << "norvik: " << r.out;
    if (r.status) return {};
    r = run(tool("tessel") + " -notitle -o " + cdfg + " " + cfi, dir);
    EXPECT_EQ(r.status, 0) << "tessel: " << r.out;
    if (r.status) return {};
    r = run(tool("hedrin") + " -read -inc " + icd + joined(sources), dir);
    EXPECT_EQ(r.status, 0) << "hedrin -read: " << r.out;
    r = run(tool("gastor") + " -notitle -mfile " + tag + "_ " + cdfg, dir);
    EXPECT_EQ(r.status, 0) << "gastor: " << r.out;
    EXPECT_EQ(r.out, "") << "gastor reported nodes it cannot write";
    r = run(tool("hedrin") + " -write -inc " + icd + " -s .c" + joined(sources, tag + "_"), dir);
    EXPECT_EQ(r.status, 0) << "hedrin -write: " << r.out;
    std::vector<std::string> written;
    for (const std::string &s : sources) written.push_back(tag + "_" + s + ".c");
    return written;
}

RunResult build_and_run(const std::string &dir, const std::vector<std::string> &sources, const std::string &program) {
    RunResult built = run("gcc -m32 -O0 -w" + joined(sources) + " -lm -o " + program, dir);
    EXPECT_EQ(built.status, 0) << program << " does not compile:\n" << built.err;
    if (built.status) return built;
    return run("./" + program, dir);
}

class RoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTripTest, WrittenProgramBehavesLikeTheOriginal) {
    ScratchDir dir;
    fs::copy(designs_dir() + "/" + GetParam(), dir.path(), fs::copy_options::recursive);
    std::vector<std::string> sources = c_files(dir.path());
    ASSERT_FALSE(sources.empty());

    RunResult original = build_and_run(dir.path(), sources, "original");
    ASSERT_NE(original.status, -1);

    std::vector<std::string> first = write_back(dir.path(), sources, "rt");
    ASSERT_EQ(first.size(), sources.size());
    RunResult again = build_and_run(dir.path(), first, "roundtrip");
    EXPECT_EQ(again.status, original.status);
    EXPECT_EQ(again.out, original.out);

    // Written again from its own graph, the program reads the same.
    std::vector<std::string> second = write_back(dir.path(), first, "rt2");
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(comparable(read_file(dir.file("rt2_" + first[i]))), comparable(read_file(dir.file("rt_" + sources[i]))))
            << sources[i];
}

INSTANTIATE_TEST_SUITE_P(Designs, RoundTripTest, ::testing::ValuesIn(design_names()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RoundTripTest);

} // namespace
