// The compile line of a generated program against a real (tiny) 32-bit
// run-time library: the program is built by the real compiler and runs.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using brivan_test::DriverHarness;
using brivan_test::traced_commands;

// The extern "C" guard matters because gcc builds the library as C, while g++ compiles the
// program's .c files as C++. Without it the program would ask for a mangled bvnpa_note and the
// link would fail.
const char kHeader[] = R"(#ifndef BVNPTR_H
#define BVNPTR_H
#ifdef __cplusplus
extern "C" {
#endif
void bvnpa_note(int argc, char **argv);
#ifdef __cplusplus
}
#endif
#endif
)";

// Records the word size and the arguments the program got.
const char kLibrary[] = R"(#include <stdio.h>
#include "bvnptr.h"
void bvnpa_note(int argc, char **argv) {
    FILE *f = fopen("qel_work/pa_ran.txt", "w");
    if (!f) return;
    fprintf(f, "%d", (int)sizeof(long));
    for (int i = 1; i < argc; ++i) fprintf(f, " %s", argv[i]);
    fclose(f);
}
)";

const char kDesign[] = R"(#include "bvnptr.h"
int main(int argc, char **argv) {
    bvnpa_note(argc, argv);
    return 0;
}
)";

TEST(DriverCompile, PointerProfileProgramBuildsAndRuns) {
    DriverHarness h;
    h.install_stubs({"g++", "gcc"});
    std::string include = h.install() + "/libbrivan/include";
    std::string lib = h.install() + "/libbrivan/lib";
    testutil::write_file(include + "/bvnptr.h", kHeader);
    testutil::write_file(lib + "/bvnpa.c", kLibrary);
    // The archive must be 32-bit like the program, and its name must be libbvnpa.a in the -L
    // folder for -lbvnpa to find it.
    auto built = testutil::run("gcc -m32 -c -I '" + include + "' bvnpa.c -o bvnpa.o && ar rcs libbvnpa.a bvnpa.o", lib);
    ASSERT_EQ(built.status, 0) << built.out << built.err;

    testutil::write_file(h.in_work("a.c"), kDesign);
    ASSERT_EQ(h.brivan("a.c").status, 0);

    auto r = h.brivan("-a -arg 'one two' x.c", "BVM=1");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    auto commands = traced_commands(r.out);
    ASSERT_EQ(commands.size(), 5u) << r.out;
    // The trace shows $BRIVAN unexpanded, and the trailing space belongs to the expected text.
    EXPECT_EQ(commands[3], "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib "
                           "qel_work/brivaner_work/*.c -o qel_work/run_bvnpa -lm -lbvnpa ");
    // The quoted 'one two' is one word to brivan but stands unquoted here, so the program receives
    // two arguments.
    EXPECT_EQ(commands[4], "./qel_work/run_bvnpa one two");
    EXPECT_TRUE(fs::exists(h.in_work("qel_work/brivaner_work/_bvn_a.c")));
    // The 4 is sizeof(long) under -m32; a 64-bit Linux build would write 8.
    EXPECT_EQ(testutil::read_file(h.in_work("qel_work/pa_ran.txt")), "4 one two");
}

} // namespace
