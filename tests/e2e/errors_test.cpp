// Bad input on the way through the whole driver with the real tools: each
// run ends with a message and the failing phase's status, never a crash,
// and leaves no fixed-point output behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;

std::string design(const std::string &name) { return std::string(BRIVAN_TESTS_SRC) + "/designs/" + name; }

std::string env(const std::string &stage) {
    return "export BRIVAN='" + stage + "' PATH='" + stage + "/bin':/usr/bin:/bin; ";
}

// A work directory that cannot be created: the run stops before any phase.
TEST(EndToEndErrors, UnwritableWorkDirectory) {
    // /proc refuses new directories even to root, which a permission bit would not stop
    std::string src = design("shared_globals");
    RunResult r = run(env(BRIVAN_STAGE) + "brivan -all_ansic '" + src + "/main.c' '" + src + "/smooth.c'", "/proc");
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Error : The pretreatment is not performed."), std::string::npos) << r.out << r.err;
}

// An installation without the C front end: the shell's message names it and
// the check phase fails; nothing of a graph is left.
TEST(EndToEndErrors, MissingTool) {
    ScratchDir dir;
    fs::create_directories(dir.file("inst/bin"));
    for (const char *sub : {"libbrivan", "evfunc"})
        fs::create_directory_symlink(std::string(BRIVAN_STAGE) + "/" + sub, dir.file("inst/" + std::string(sub)));
    for (const auto &e : fs::directory_iterator(std::string(BRIVAN_STAGE) + "/bin"))
        if (e.path().filename() != "tessel")
            fs::create_symlink(e.path(), dir.file("inst/bin/" + e.path().filename().string()));
    fs::copy(design("shared_globals"), dir.file("d"), fs::copy_options::recursive);
    RunResult r = run(env(dir.file("inst")) + "brivan -all_ansic main.c smooth.c", dir.file("d"));
    EXPECT_EQ(r.status, 254) << r.out << r.err;
    EXPECT_NE(r.err.find("tessel: not found"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("brivan: the check phase stopped: the program tessel was not found; check that "
                         "$BRIVAN/bin is on PATH and that the installation is complete.\ncommand stopped."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir.file("d/qel_work/elb/norvik.cdfg")));
    EXPECT_FALSE(fs::exists(dir.file("d/c")));
}

// Formats of at most 8 bits cannot meet 0.01% of the peak: the bit-size
// phase fails after the simulation, leaves the error file naming the failing
// port, and with -erep the error report runs and prints its suggestions; no
// result table and no output are written.
TEST(EndToEndErrors, RateThatCannotBeMet) {
    ScratchDir dir;
    fs::copy(design("shared_globals"), dir.path(), fs::copy_options::recursive);
    RunResult r = run(env(BRIVAN_STAGE) + "brivan -all_ansic -max 8 -erate 0.01 -erep main.c smooth.c", dir.path());
    EXPECT_EQ(r.status, 251) << r.out << r.err;
    std::string said = r.out + r.err;
    EXPECT_NE(said.find("bvnsim: widen -max, relax -erate, or add fixedP directives"), std::string::npos) << said;
    EXPECT_NE(said.find("command stopped."), std::string::npos);
    std::string errors = testutil::read_file(dir.file("qel_work/varsOfBits_error.txt"));
    EXPECT_NE(errors.find("$var y2 main.c main "), std::string::npos) << errors;
    // the report: the listed variables, then what their formats would need
    EXPECT_TRUE(fs::exists(dir.file("qel_work/run_erep")));
    EXPECT_NE(said.find("suggestions:"), std::string::npos) << said;
    EXPECT_NE(said.find("relax -erate"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir.file("result.pfl")));
    EXPECT_FALSE(fs::exists(dir.file("qel_work/result.pfl")));
    EXPECT_FALSE(fs::exists(dir.file("c")));
}

} // namespace
