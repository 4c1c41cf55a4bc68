// norvik: accepted command lines give the record tessel reads; refused ones a
// message, status 1 and no record.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

// Runs norvik in a fresh scratch directory and compares its exit status, its whole output and the
// record file with exact text. One test gives a good command line and reads back d.cfi; the other
// goes through a table of bad ones, each paired with the message it must give. The tool's path
// goes through q, which puts it in single quotes so that a path with blanks stays one word; the
// text given to q must hold no single quote itself.
std::string q(const std::string &s) { return "'" + s + "'"; }

TEST(Norvik, WritesTheRecordInCommandLineOrder) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), "int a;\n");
    std::filesystem::create_directories(dir.file("sub"));
    testutil::write_file(dir.file("sub/b.c"), "int b;\n");
    std::filesystem::create_directories(dir.file("inc"));
    testutil::RunResult r = testutil::run(
        q(testutil::tool("norvik")) + " -notitle -o d.cfi a.c sub/b.c -i inc -d N=64 -d DEBUG -i missing_dir",
        dir.path());
    EXPECT_EQ(r.status, 0);
    // A missing include directory is worth a warning but no refusal: the status stays 0 and the
    // name still goes into the record.
    EXPECT_EQ(r.out, "norvik: warning: include directory 'missing_dir' does not exist\n");
    // Options are grouped by kind, each group in its own order: -i missing_dir comes last on the
    // command line, yet stands before both defines.
    EXPECT_EQ(testutil::read_file(dir.file("d.cfi")),
              "cfi 1\nsource a.c\nsource sub/b.c\ninclude inc\ninclude missing_dir\ndefine N=64\ndefine DEBUG\n");
}

TEST(Norvik, RefusesWhatTheLaterToolsCannotUse) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), "int a;\n");
    testutil::write_file(dir.file("notes.txt"), "x\n");
    std::filesystem::create_directories(dir.file("sub"));
    testutil::write_file(dir.file("sub/a.c"), "int b;\n");
    testutil::write_file(dir.file("x;y.c"), "int c;\n");
    std::filesystem::create_directories(dir.file("dir.c"));
    const char *usage = "usage : norvik [-notitle] -o <cfi file> <C files...> [-i <include dir>]... [-d <macro>[=<value>]]...\n";
    struct {
        const char *args;
        std::string message;
    } cases[] = {
        {"a.c missing.c", "norvik: error: missing.c: no such file\n"},
        {"notes.txt", "norvik: error: notes.txt: not a C source (.c)\n"},
        {"dir.c", "norvik: error: dir.c: not a regular file\n"},
        {"a.c sub/a.c", "norvik: error: a.c and sub/a.c have the same file name; the generated sources would overwrite each other\n"},
        {"'x;y.c'", "norvik: error: x;y.c: the name holds ';', which the work files cannot carry\n"},
        {"a.c -d 9lives", "norvik: error: '9lives' is not a macro name\n"},
        {"a.c -z", std::string("norvik: error: unknown option '-z'\n") + usage},
        {"a.c -i", std::string("norvik: error: option '-i' needs a value\n") + usage},
    };
    for (const auto &c : cases) {
        testutil::RunResult r = testutil::run(q(testutil::tool("norvik")) + " -notitle -o d.cfi " + c.args, dir.path());
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.message) << c.args;
        // The cases share one directory, so a record left behind by one would also fail those
        // after it.
        EXPECT_FALSE(testutil::file_exists(dir.file("d.cfi"))) << c.args;
    }
    testutil::RunResult r = testutil::run(q(testutil::tool("norvik")) + " -notitle a.c", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("norvik: error: no output file given (-o)\n") + usage);
}

} // namespace
