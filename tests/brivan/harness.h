// Runs the real brivan in a scratch directory: a work directory, a small
// installation tree that BRIVAN names, and a bin directory put first on PATH
// (where stub tools go).
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace brivan_test {

// Replaces every date in asctime form by "<date>", so output compares exactly.
inline std::string mask_dates(const std::string &text) {
    static const std::regex date("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(text, date, "<date>");
}

inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The command lines a BVM=1 run traced, in order.
inline std::vector<std::string> traced_commands(const std::string &out) {
    std::vector<std::string> commands;
    for (const std::string &line : lines_of(out))
        if (line.rfind("=>", 0) == 0) commands.push_back(line.substr(2));
    return commands;
}

// The output after the echo of the command line, without the trace frames,
// dates masked.
inline std::string progress_text(const std::string &out) {
    std::vector<std::string> lines = lines_of(mask_dates(out));
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(">>> Checking option", 0) == 0) {
            start = i + 3; // the date line, the arguments, a blank line
            break;
        }
    std::string text;
    for (size_t i = start; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line == std::string(89, '-') || line.rfind("cmd start:", 0) == 0 || line.rfind("=>", 0) == 0) continue;
        text += line + "\n";
    }
    return text;
}

class DriverHarness {
public:
    DriverHarness() {
        namespace fs = std::filesystem;
        work_ = scratch_.file("work");
        log_ = scratch_.file("stub.log");
        install_ = scratch_.file("install");
        bin_ = scratch_.file("bin");
        fs::create_directories(work_);
        fs::create_directories(bin_);
        fs::create_directories(install_ + "/libbrivan/include/stdinclude");
        fs::create_directories(install_ + "/libbrivan/lib");
        testutil::write_file(install_ + "/libbrivan/include/stdinclude/stdio.h", "/* stdio */\n");
        testutil::write_file(install_ + "/libbrivan/include/fix_b.h", "/* fix_b 32 */\n");
        testutil::write_file(install_ + "/libbrivan/include/fix_b64.h", "/* fix_b 64 */\n");
    }

    // Puts the stand-in of every program brivan runs on PATH, the compilers
    // included; `except` names programs left to the real PATH.
    void install_stubs(const std::vector<std::string> &except = {}) const {
        static const char *const kNames[] = {"norvik", "tessel", "brivanChk", "hedrin", "marnox", "dumaro",
                                             "gastor", "lumbra", "pendor", "pardel", "selvik", "selvad",
                                             "rumbel", "bvn_erep", "dasvik", "ostrin", "ormak", "g++", "gcc"};
        std::string stub = std::string(BRIVAN_TESTS_SRC) + "/brivan/stubs/stubtool.sh";
        for (const char *name : kNames) {
            bool skip = false;
            for (const std::string &e : except) skip = skip || e == name;
            if (!skip) std::filesystem::create_symlink(stub, bin_ + "/" + name);
        }
    }

    // Every line the stubs logged: the name, then each argument in <>.
    std::vector<std::string> stub_log() const { return lines_of(testutil::read_file(log_)); }
    void clear_stub_log() const { std::filesystem::remove(log_); }

    const std::string &work() const { return work_; }
    const std::string &install() const { return install_; }
    const std::string &bin() const { return bin_; }
    std::string in_work(const std::string &name) const { return work_ + "/" + name; }

    // Runs brivan with the arguments (already shell words) and extra
    // environment assignments (such as "BVM=1").
    testutil::RunResult brivan(const std::string &args, const std::string &env = "") const {
        std::string command = "env BRIVAN='" + install_ + "' PATH='" + bin_ + "':\"$PATH\" STUB_LOG='" + log_ +
                              "' " + env + " '" +
                              testutil::tool("brivan") + "' " + args;
        testutil::RunResult r = testutil::run(command, work_);
        // Whatever brivan started ended with it.
        EXPECT_EQ(r.survivors, std::vector<std::string>{}) << "brivan " << args;
        return r;
    }

    // Runs a shell script in the work folder with brivan's environment set
    // (the program itself is "$BRIVAN_EXE"), for runs that need more than
    // one command, such as two runs at once or a signal.
    testutil::RunResult script(const std::string &text) const {
        std::string command = "export BRIVAN='" + install_ + "' PATH='" + bin_ + "':\"$PATH\" STUB_LOG='" + log_ +
                              "' BRIVAN_EXE='" + testutil::tool("brivan") + "'; " + text;
        testutil::RunResult r = testutil::run(command, work_);
        EXPECT_EQ(r.survivors, std::vector<std::string>{}) << text;
        return r;
    }

private:
    testutil::ScratchDir scratch_;
    std::string work_, install_, bin_, log_;
};

// A scratch folder with the stubs on PATH, the sources a.c and b.c and,
// unless fresh, the work folder of a plain run holding the tables that the
// later phases of earlier runs leave.
struct StubFolder {
    DriverHarness h;
    explicit StubFolder(bool prepared = true) {
        h.install_stubs();
        testutil::write_file(h.in_work("a.c"), "int a;\n");
        testutil::write_file(h.in_work("b.c"), "int b;\n");
        if (!prepared) return;
        auto r = h.brivan("a.c b.c");
        EXPECT_EQ(r.status, 0) << r.out;
        testutil::write_file(h.in_work("qel_work/vartab.lst"), "earlier pointer profile\n");
        testutil::write_file(h.in_work("qel_work/ptrtab.lst"), "earlier pointer profile\n");
        testutil::write_file(h.in_work("qel_work/profile.pfl"), "earlier profile\n");
        testutil::write_file(h.in_work("qel_work/result.pfl"), "earlier result\n");
        testutil::write_file(h.in_work("qel_work/fix/fix_norvik.cdfg"), "earlier graph\n");
        h.clear_stub_log();
    }
    // A run with every command traced (BVM=1).
    testutil::RunResult traced(const std::string &args, const std::string &env = "") const {
        return h.brivan(args, "BVM=1 " + env);
    }
    std::string read(const std::string &name) const { return testutil::read_file(h.in_work(name)); }
};

} // namespace brivan_test
