// The installed run-time archives: every library the driver's compile lines
// name exists under both names as one 32-bit archive, and the lines link.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

std::string lib_dir() { return std::string(BRIVAN_STAGE) + "/libbrivan/lib"; }

// The "file format" word objdump gives each member.
std::vector<std::string> member_formats(const std::string &archive) {
    std::vector<std::string> formats;
    std::istringstream in(testutil::run("objdump -f '" + archive + "'").out);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("file format ");
        if (at != std::string::npos) formats.push_back(line.substr(at + 12));
    }
    return formats;
}

TEST(RuntimeArchives, BothNamesOneThirtyTwoBitArchive) {
    for (const char *name : {"bvnpa", "kolmar", "bvnsim", "bvnerep"}) {
        std::string plain = lib_dir() + "/lib" + name + ".a", g4 = lib_dir() + "/lib" + name + "_g4.a";
        ASSERT_TRUE(testutil::file_exists(plain)) << plain;
        EXPECT_EQ(testutil::read_file(g4), testutil::read_file(plain)) << name;
        std::vector<std::string> formats = member_formats(plain);
        EXPECT_FALSE(formats.empty()) << name;
        for (const std::string &f : formats) EXPECT_EQ(f, "elf32-i386") << name;
    }
    EXPECT_TRUE(testutil::file_exists(std::string(BRIVAN_STAGE) + "/libbrivan/include/bvnptr.h"));
}

// The pointer-profile library brings the program's main; the profiling and
// simulation lines link a design that has its own.
TEST(RuntimeArchives, CompileLinesLink) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("design.c"), "#include \"bvnptr.h\"\n_Bool flag;\nint __bvnpa_main(void) { return flag; }\n");
    testutil::write_file(dir.file("profiled.c"), "int main(void) { return 0; }\n");
    std::string lines = "export BRIVAN='" + std::string(BRIVAN_STAGE) + "' && ";
    lines += "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib design.c -o run_bvnpa -lm -lbvnpa_g4";
    lines += " && g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib profiled.c -o run_pfl -lm "
             "-lkolmar_g4 -lbvnsim_g4";
    lines += " && gcc -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib profiled.c -o run_erep -lm "
             "-lbvnerep";
    testutil::RunResult r = testutil::run(lines, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
