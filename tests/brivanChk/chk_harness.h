// What the checker's tests share: C designs turned into the front end's graph
// in a scratch directory, runs of the staged brivanChk there, and the
// information file it leaves.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testutil.h"

namespace chktest {

using testutil::RunResult;
using testutil::ScratchDir;

using SourceFiles = std::vector<std::pair<std::string, std::string>>; // (file name, C text)

// The front end's graph of the sources, as <dir>/<cdfg> (norvik then tessel,
// as the driver runs them). Fails the test when the front end refuses them.
inline std::string compile(const ScratchDir &dir, const SourceFiles &files, const std::string &cdfg = "norvik.cdfg") {
    std::string names;
    for (const auto &[name, text] : files) {
        testutil::write_file(dir.file(name), text);
        names += " '" + name + "'";
    }
    std::string stdinclude = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
    RunResult r = testutil::run(testutil::tool("norvik") + " -notitle -o design.cfi" + names + " -i '" + stdinclude + "'",
                                dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = testutil::run(testutil::tool("tessel") + " -notitle -o '" + cdfg + "' design.cfi", dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dir.file(cdfg);
}

inline std::string compile(const ScratchDir &dir, const std::string &source, const std::string &cdfg = "norvik.cdfg") {
    return compile(dir, SourceFiles{{"a.c", source}}, cdfg);
}

// brivanChk with the arguments, run in the directory.
inline RunResult check(const ScratchDir &dir, const std::string &args) {
    return testutil::run(testutil::tool("brivanChk") + " " + args, dir.path());
}

// The exit status as the shell sees it: -1 is 255.
constexpr int kFailed = 255;

// The output with every date text of the banner and finish lines as <date>.
inline std::string undated(const std::string &out) {
    static const std::regex date("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(out, date, "<date>");
}

// The information file without its header comment (the records only).
inline std::string records(const std::string &info_text) {
    size_t first = info_text.find("%%\n");
    size_t second = first == std::string::npos ? first : info_text.find("%%\n", first + 3);
    return second == std::string::npos ? info_text : info_text.substr(second + 3);
}

} // namespace chktest
