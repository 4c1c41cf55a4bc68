// The two-file fixture design elaborated by the real driver, with the
// result and constant tables written by hand, dasvik run with the driver's
// line and its graph written back as C by gastor.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../brivan/harness.h"
#include "../selvad/selvad_harness.h"
#include "testutil.h"

namespace dasvik_test {

using testutil::RunResult;

inline std::string fixture(const std::string &name) {
    return testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/dasvik/" + name);
}

// The driver's dasvik line before its options.
inline const std::string kDriverLine = "-ip ./qel_work/result.pfl -ic qel_work/elb/elb_norvik.cdfg "
                                       "-oc qel_work/c/dsp_norvik.cdfg -inf qel_work/elaboration.inf "
                                       "-it qel_work/simconst.lst ";

class DspDesign : public selvad_test::Design {
public:
    DspDesign()
        : selvad_test::Design(selvad_test::Sources{{"a.c", fixture("design_a.c")}, {"b.c", fixture("design_b.c")}}) {}

    // Writes the tables and runs dasvik with the options.
    RunResult dasvik(const std::string &result, const std::string &options, const std::string &consts = "") const {
        testutil::write_file(file("qel_work/result.pfl"), result);
        testutil::write_file(file("qel_work/simconst.lst"), consts);
        return testutil::run(testutil::tool("dasvik") + " " + kDriverLine + options, path());
    }

    // gastor's C of the output graph.
    std::string output_c() const {
        RunResult r = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg qel_work/c/out.c",
                                    path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return testutil::read_file(file("qel_work/c/out.c"));
    }

    std::string dspout() const { return table("dspout.pfl"); }
};

// The line of a text that begins with the prefix after leading blanks.
inline std::string line_starting(const std::string &text, const std::string &prefix) {
    for (const std::string &line : brivan_test::lines_of(text)) {
        size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, prefix.size(), prefix) == 0) return line.substr(at);
    }
    return "";
}

// The dspout.pfl line of a name.
inline std::string dspout_line(const std::string &text, const std::string &name) {
    for (const std::string &line : brivan_test::lines_of(text))
        if (line.size() > name.size() + 1 && line.compare(1, name.size() + 1, name + " ") == 0) return line;
    return "";
}

// A one-file design whose conversion is read back as C: the tables written
// by hand (and sim_usedflg.txt when given), dasvik run with the driver's line
// and the installation of the build, gastor's C of its graph.
class ConvertDesign : public selvad_test::Design {
public:
    explicit ConvertDesign(const std::string &source, const std::string &mode = "-amdl ")
        : selvad_test::Design(selvad_test::Sources{{"a.c", fixture(source)}}, "", mode) {}
    // Several files: each name (as the tables give it) with its source text.
    explicit ConvertDesign(const selvad_test::Sources &sources) : selvad_test::Design(sources) {}
    std::string convert(const std::string &result, const std::string &options, RunResult *run = nullptr,
                        const std::string &used = "") const {
        testutil::write_file(file("qel_work/result.pfl"), result);
        testutil::write_file(file("qel_work/simconst.lst"), "");
        testutil::run("rm -f qel_work/c/dsp_*.h qel_work/sim/sim_usedflg.txt", path());
        if (!used.empty()) testutil::write_file(file("qel_work/sim/sim_usedflg.txt"), used);
        RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                        kDriverLine + options,
                                    path());
        EXPECT_EQ(r.status, 0) << r.out;
        if (run) *run = r;
        RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg qel_work/c/out.c",
                                    path());
        EXPECT_EQ(w.status, 0) << w.out;
        return testutil::read_file(file("qel_work/c/out.c"));
    }
};

// The lines of the text, each without indentation, directive comment and trailing blanks.
inline std::vector<std::string> statements(const std::string &text) {
    std::vector<std::string> out;
    for (std::string l : brivan_test::lines_of(text)) {
        l.erase(0, l.find_first_not_of(' '));
        if (size_t c = l.find(" //"); c != std::string::npos) l.erase(c);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// A line of the text is the statement, after its indentation (and before
// a directive comment).
inline bool has_statement(const std::string &text, const std::string &statement) {
    for (const std::string &l : statements(text))
        if (l == statement) return true;
    return false;
}

} // namespace dasvik_test
