// A hand-written simulation program (sources as the inserter and hedrin
// write them, tables as the inserter writes them) in a scratch work
// directory, built with the driver's run_sim line and run.
#pragma once

#include <filesystem>
#include <string>

#include "testutil.h"

namespace bvnsim_test {

class SimProgram {
public:
    // Copies tests/bvnsim/fixtures/<fixture>/ (the _bvn_*.c sources and what
    // they include) into qel_work/brivaner_work/; none for "".
    explicit SimProgram(const std::string &fixture) {
        namespace fs = std::filesystem;
        fs::create_directories(dir_.path() + "/qel_work/brivaner_work");
        fs::create_directories(dir_.path() + "/qel_work/sim");
        if (fixture.empty()) return;
        std::string from = std::string(BRIVAN_TESTS_SRC) + "/bvnsim/fixtures/" + fixture;
        for (const auto &e : fs::directory_iterator(from))
            fs::copy_file(e.path(), dir_.path() + "/qel_work/brivaner_work/" + e.path().filename().string());
    }

    // Writes a source file into qel_work/brivaner_work/.
    void source(const std::string &name, const std::string &text) const {
        testutil::write_file(dir_.path() + "/qel_work/brivaner_work/" + name, text);
    }

    // Writes qel_work/<name> (a table, a data file); an empty text removes it.
    void put(const std::string &name, const std::string &text) const {
        std::string path = work(name);
        if (text.empty())
            std::filesystem::remove(path);
        else
            testutil::write_file(path, text);
    }

    // The driver's compile line for run_sim; for="run_pfl" the profiling
    // program's line, which links the same libraries.
    testutil::RunResult build(const std::string &program = "run_sim") const {
        return testutil::run("BRIVAN='" + std::string(BRIVAN_STAGE) + "' && g++ -m32 -O2 -I $BRIVAN/libbrivan/include " +
                                 (program == "run_sim" ? "-I . " : "") +
                                 "-L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c -o qel_work/" + program +
                                 " -lm -lkolmar -lbvnsim ",
                             dir_.path());
    }

    testutil::RunResult run(const std::string &args = "", const std::string &program = "run_sim") const {
        return testutil::run("./qel_work/" + program + (args.empty() ? "" : " " + args) + " </dev/null", dir_.path());
    }

    std::string work(const std::string &name) const { return dir_.path() + "/qel_work/" + name; }
    std::string read(const std::string &name) const { return testutil::read_file(work(name)); }
    bool exists(const std::string &name) const { return std::filesystem::exists(work(name)); }
    const std::string &path() const { return dir_.path(); }

private:
    testutil::ScratchDir dir_;
};

} // namespace bvnsim_test
