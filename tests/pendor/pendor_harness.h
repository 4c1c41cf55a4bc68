// Designs through the real tool chain for pendor's tests: the driver's
// check and elaborate run (-amdl -s), then pendor on the elaborated graph,
// gastor on its output, and the profiling program built with g++ -m32.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace pendor_test {

inline std::string q(const std::string &s) { return "'" + s + "'"; }

inline std::string env() {
    return "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\" && ";
}

// The text without blanks, tabs and line ends: generated code is compared
// in this form, so the C writer's layout does not matter.
inline std::string squeezed(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// Whether the profiling run-time library (header and archive) is installed.
inline bool real_runtime() {
    return std::filesystem::exists(std::string(BRIVAN_STAGE) + "/libbrivan/include/bvnprofile.h");
}

// Whether the squeezed text holds the pattern, also squeezed, in which "#"
// stands for any number (node ids, unit ids) and everything else is literal.
inline bool holds(const std::string &text, const std::string &pattern) {
    std::string re;
    for (char ch : squeezed(pattern)) {
        if (ch == '#')
            re += "-?[0-9]+";
        else if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
            re += std::string("\\") + ch;
        else
            re += ch;
    }
    return std::regex_search(squeezed(text), std::regex(re));
}

// Source names with their texts; the names in this order are the driver's inputs.
using Sources = std::vector<std::pair<std::string, std::string>>;

// A design in a scratch directory.
class Design {
public:
    explicit Design(const Sources &sources) {
        for (const auto &[name, text] : sources) {
            names_.push_back(name);
            testutil::write_file(dir_.file(name), text);
        }
    }

    const std::string &dir() const { return dir_.path(); }
    std::string file(const std::string &name) const { return dir_.file(name); }
    const std::vector<std::string> &names() const { return names_; }

    testutil::RunResult run(const std::string &command) const { return testutil::run(env() + command, dir()); }

    // brivan -amdl -s (with the options), and empty variable and pointer
    // tables unless given.
    bool elaborate(const std::string &vartab = "", const std::string &ptrtab = "", const std::string &options = "") {
        std::string cmd = "brivan -amdl -s " + options;
        for (const std::string &n : names_) cmd += " " + q(n);
        testutil::RunResult r = run(cmd);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        testutil::write_file(file("qel_work/vartab.lst"), vartab);
        testutil::write_file(file("qel_work/ptrtab.lst"), ptrtab);
        return r.status == 0;
    }

    // pendor qel_work/elb/elb_norvik.cdfg qel_work/pfl/pfl_norvik.cdfg <arguments>
    testutil::RunResult pendor(const std::string &arguments) const {
        return run("pendor qel_work/elb/elb_norvik.cdfg qel_work/pfl/pfl_norvik.cdfg " + arguments);
    }

    // The C that gastor writes from pendor's graph, per source name.
    std::map<std::string, std::string> written() const {
        testutil::RunResult r = run("gastor -notitle -mfile qel_work/pfl/pfl_ qel_work/pfl/pfl_norvik.cdfg");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "") << "gastor reported nodes it cannot write";
        std::map<std::string, std::string> texts;
        for (const std::string &n : names_) texts[n] = testutil::read_file(file("qel_work/pfl/pfl_" + n));
        return texts;
    }

    // The profiling program (hedrin as the driver runs it, g++ -m32 with the
    // profiling run-time) run in the design directory.
    testutil::RunResult build_and_run() const {
        written();
        std::string cmd = "hedrin -write -inc qel_work/infoinclude.icd";
        for (const std::string &n : names_) cmd += " " + q("qel_work/pfl/pfl_" + n);
        testutil::RunResult r = run(cmd + " -s _pfl.cpp -add bvnprofile.h");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The driver's run_pfl line, on the staged run-time.
        cmd = "g++ -m32 -O0 -w -I " + q(std::string(BRIVAN_STAGE) + "/libbrivan/include") + " -L " +
              q(std::string(BRIVAN_STAGE) + "/libbrivan/lib");
        for (const std::string &n : names_) cmd += " " + q("qel_work/pfl/pfl_" + n + "_pfl.cpp");
        cmd += " -o qel_work/run_pfl -lm -lkolmar -lbvnsim";
        r = run(cmd);
        EXPECT_EQ(r.status, 0) << "the profiling program does not compile:\n" << r.err;
        if (r.status) return r;
        return run("./qel_work/run_pfl");
    }

    // The original design built with gcc -m32 and run.
    testutil::RunResult original_run() const {
        std::string cmd = "gcc -m32 -O0 -w";
        for (const std::string &n : names_) cmd += " " + q(n);
        testutil::RunResult r = run(cmd + " -o original -lm");
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status) return r;
        return run("./original");
    }

private:
    testutil::ScratchDir dir_;
    std::vector<std::string> names_;
};

// The fixture design of the profiling tests (line numbers matter).
inline const char *kFixtureA = "#include <stdio.h>\n"
                               "double gain = 1.5;\n"
                               "double result;\n"
                               "void filter(double x)\n"
                               "{\n"
                               "    double y; //brivan fixedP S 16:8 i\n"
                               "    y = x * gain;\n"
                               "    result = y + 0.25;\n"
                               "}\n"
                               "int main(int argc, char *argv[])\n"
                               "{\n"
                               "    double v; int k;\n"
                               "    for (k = 0; k < 4; k++) {\n"
                               "        v = k * 0.5;\n"
                               "        filter(v); //brivan module\n"
                               "        printf(\"%f\\n\", result);\n"
                               "    }\n"
                               "    return 0;\n"
                               "}\n";

} // namespace pendor_test
