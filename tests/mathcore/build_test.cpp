// The core is pasted into C output and compiled by the user's compilers: it
// must compile in the C and C++ dialects, twice in a unit and in two units,
// warning-free, and hold no floating-point instruction.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "testutil.h"

namespace {

const char kUnit[] = "#include \"qel_core.h\"\n#include \"qel_core.h\"\n"
                     "long long f_%s(long long a) { long long t[65]; int j;\n"
                     "  for (j = 0; j <= 64; j++) t[j] = qel_core_tbl_entry(QEL_TBL_SIN, j, 64, 16, 90);\n"
                     "  return qel_core_sin(a, 20, 30) + qel_core_pow(a, 20, a, 10, 30) + qel_core_sqrt(a, 3, 9)\n"
                     "       + qel_core_sin_t(a, 20, 30, t, 64, 16, 90) + qel_core_atan2(a, 1, a, 2, 30); }\n";

std::string unit(const char *name) {
    std::string text = kUnit;
    return text.replace(text.find("%s"), 2, name);
}

TEST(MathCoreBuild, CompilesAsCAndCxxInTwoUnits) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), unit("a"));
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
        auto r = testutil::run(std::string(line) + inc + "a.c b.c -o t && ./t", dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST(MathCoreBuild, HoldsNoFloatingPointInstruction) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), unit("a"));
    const std::string inc = std::string(" -I '") + BRIVAN_MATHCORE_DIR + "' ";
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
            size_t tab1 = line.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string::npos) continue;
            std::string mnemonic = line.substr(tab2 + 1);
            mnemonic = mnemonic.substr(0, mnemonic.find(' '));
            ++instructions;
            EXPECT_FALSE(std::regex_match(mnemonic, fp)) << line;
        }
        EXPECT_GT(instructions, 100);
    }
}

} // namespace
