// The core is pasted into C output and compiled by the user's compilers: it
// must compile in the C and C++ dialects, twice in a unit and in two units,
// warning-free, and hold no floating-point instruction.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "testutil.h"

namespace {

// The text includes the header twice on purpose, so a missing include guard breaks every build
// below. The %s makes the function name differ per unit. The table holds 65 entries because size
// 64 is filled for j from 0 to 64 inclusive, and declaring j at the top of the block keeps the
// text valid for gnu89.
const char kUnit[] = "#include \"qel_core.h\"\n#include \"qel_core.h\"\n"
                     "long long f_%s(long long a) { long long t[65]; int j;\n"
                     "  for (j = 0; j <= 64; j++) t[j] = qel_core_tbl_entry(QEL_TBL_SIN, j, 64, 16, 90);\n"
                     "  return qel_core_sin(a, 20, 30) + qel_core_pow(a, 20, a, 10, 30) + qel_core_sqrt(a, 3, 9)\n"
                     "       + qel_core_sin_t(a, 20, 30, t, 64, 16, 90) + qel_core_atan2(a, 1, a, 2, 30)\n"
                     "       + qel_core_exp(a, 20, 30) + qel_core_log(a, 20, 30); }\n";

std::string unit(const char *name) {
    std::string text = kUnit;
    // Replaces the two characters of the only %s in kUnit. If the placeholder were lost, find
    // would give npos and replace would throw.
    return text.replace(text.find("%s"), 2, name);
}

TEST(MathCoreBuild, CompilesAsCAndCxxInTwoUnits) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), unit("a"));
    // Both units hold the same function under two names, so linking them shows that the header can
    // live in two objects of one program. The exit status is 0 only if f_a(3) and f_b(3) agree.
    testutil::write_file(dir.file("b.c"), unit("b") + "long long f_a(long long);\nint main(void) { return f_a(3) == f_b(3) ? 0 : 1; }\n");
    const std::string inc = std::string(" -I '") + BRIVAN_MATHCORE_DIR + "' ";
    const char *lines[] = {
        "gcc -std=gnu89 -Wall -Wextra -Werror",
        "gcc -std=c99 -pedantic -Wall -Wextra -Werror",
        "g++ -x c++ -std=c++11 -Wall -Wextra -Werror",
        "gcc -m32 -O2 -std=c99 -Wall -Wextra -Werror",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        // With -Werror a warning also gives a nonzero status, and the && runs the program only
        // after a successful link. One status therefore covers compiling, linking and the result.
        auto r = testutil::run(std::string(line) + inc + "a.c b.c -o t && ./t", dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST(MathCoreBuild, HoldsNoFloatingPointInstruction) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), unit("a"));
    const std::string inc = std::string(" -I '") + BRIVAN_MATHCORE_DIR + "' ";
    // By default gcc uses x87 for floating point with -m32 and SSE on x86-64, so both targets are
    // disassembled.
    for (const char *flags : {"-m32 -O2", "-O2"}) {
        SCOPED_TRACE(flags);
        auto r = testutil::run(std::string("gcc -c ") + flags + inc + "a.c -o a.o && objdump -d a.o", dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        // x87 instructions, and the scalar and packed floating-point SSE ones
        // (integer code may still move data through xmm registers)
        static const std::regex fp("f[a-z]+|cvt[a-z0-9]*|(add|sub|mul|div|sqrt|min|max)[sp][sd]|u?comis[sd]");
        std::istringstream lines(r.out);
        std::string line;
        int instructions = 0;
        while (std::getline(lines, line)) {
            // objdump separates address, bytes and instruction by tabs, as in "4:", "55", "push
            // %ebp". Lines with fewer than two tabs, such as symbol headings, carry no mnemonic
            // and are skipped.
            size_t tab1 = line.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string::npos) continue;
            std::string mnemonic = line.substr(tab2 + 1);
            // An instruction without operands has no space; find then gives npos and substr keeps
            // the whole word.
            mnemonic = mnemonic.substr(0, mnemonic.find(' '));
            ++instructions;
            // regex_match must cover the whole mnemonic, so mulsd is caught while the integer mul
            // passes.
            EXPECT_FALSE(std::regex_match(mnemonic, fp)) << line;
        }
        // Without this floor, an empty or unparsed disassembly would pass with nothing checked.
        EXPECT_GT(instructions, 100);
    }
}

// Digests of the core's results over a dense set of arguments (core_digest.c),
// as the core computed them before its inner routines were made faster: a
// changed bit anywhere, in any build, changes a digest.
const char kDigests[] =
    "fabs c82c48b8296996ee\n"
    "floor 9a10b39d4047385b\n"
    "ceil 4c8be19701ff5a59\n"
    "sqrt 5d39a1c7226541d5\n"
    "modf 17f45f2d52bd7bd0\n"
    "frexp 4f24456cfd4439a5\n"
    "sin 4819a676533c141e\n"
    "cos c0ae889d837e39a4\n"
    "tan 4d907d6c9fc9fdb5\n"
    "asin d5ac130192b94fcb\n"
    "acos 61f1c48b7dc29186\n"
    "atan a41e2a68d5067f0f\n"
    "exp 358c0e20449dfdec\n"
    "exp_small 9095cee216c6010a\n"
    "log fbd80ec103dc16f4\n"
    "log_small 37c5049a2a2aa3b3\n"
    "log10 29323e6161cbba0f\n"
    "sinh 83c667afa8a6113b\n"
    "cosh fea0702c8035afad\n"
    "tanh 44596008cdb7f094\n"
    "fmod 9f7dc22939688fa0\n"
    "ldexp 97528d1dc22e15d3\n"
    "pow a9cae5a847cfc618\n"
    "pow_int dc7c3fbab2ba13a3\n"
    "atan2 adbf32e30c027a46\n"
    "table 0/90 d4d59c910f9f1988\n"
    "table 0/180 7055fd9cfdf137f5\n"
    "table 0/360 1664da81b070d7ce\n"
    "table 1/90 223ce3a2084014bb\n"
    "table 1/180 4ce8b058c5e8a3fa\n"
    "table 1/360 44419f2aa0f2d05c\n"
    "table 2/90 851da037c8e2d171\n"
    "table 2/180 d55bef98cb021622\n"
    "table 2/360 43d4fca12303d47b\n"
    "table 3/90 90955e27832488b0\n"
    "table 3/180 b481932b962d02b2\n"
    "table 3/360 f68b66dd68ea21fd\n"
    "table 4/90 c089306844a32351\n"
    "table 4/180 0ca0f530334f3d5e\n"
    "table 4/360 927ccc0d2dd1cab2\n";

// Builds core_digest.c in five ways and compares each output with the one pinned text. Line order
// and names count as well as the digests, so a function added to its main needs its line in
// kDigests at the same place.
TEST(MathCoreBuild, ResultsAreTheSameBitsInEveryBuild) {
    testutil::ScratchDir dir;
    const std::string inc = std::string(" -I '") + BRIVAN_MATHCORE_DIR + "' ";
    const std::string src = std::string(" '") + BRIVAN_MATHCORE_TEST_DIR + "/core_digest.c' ";
    const char *lines[] = {
        "gcc -O2 -std=c99",
        "gcc -O0 -std=gnu89 -DQEL_CORE_NO_BUILTINS",
        "gcc -O2 -DQEL_CORE_NO_INT128",
        "gcc -m32 -O2 -std=c99",
        "g++ -x c++ -O2",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        auto r = testutil::run(std::string(line) + inc + src + "-o d && ./d", dir.path());
        // A build that fails ends the test here, while a digest mismatch below lets the remaining
        // builds run.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kDigests);
    }
}

} // namespace
