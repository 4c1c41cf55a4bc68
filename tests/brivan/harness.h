// Runs the real brivan in a scratch directory: a work directory, a small
// installation tree that BRIVAN names, and a bin directory put first on PATH
// (where stub tools go).
#pragma once

#include <filesystem>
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

class DriverHarness {
public:
    DriverHarness() {
        namespace fs = std::filesystem;
        work_ = scratch_.file("work");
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

    const std::string &work() const { return work_; }
    const std::string &install() const { return install_; }
    const std::string &bin() const { return bin_; }
    std::string in_work(const std::string &name) const { return work_ + "/" + name; }

    // Runs brivan with the arguments (already shell words) and extra
    // environment assignments (such as "BVM=1").
    testutil::RunResult brivan(const std::string &args, const std::string &env = "") const {
        std::string command = "env BRIVAN='" + install_ + "' PATH='" + bin_ + "':\"$PATH\" " + env + " '" +
                              testutil::tool("brivan") + "' " + args;
        return testutil::run(command, work_);
    }

private:
    testutil::ScratchDir scratch_;
    std::string work_, install_, bin_;
};

} // namespace brivan_test
