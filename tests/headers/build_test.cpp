// How the installed headers build: every C dialect and C++, 64-bit and -m32,
// two translation units in one program, warnings as errors; the DSP headers
// copied the way the DSP back end copies them; the text conventions the
// back ends rely on; and integer helpers that compile to integer code only.
#include "fp_instructions.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *kDsp[] = {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_mul_dw.h", "dsp_arith.h", "dsp_ecalc.h"};
const char *kAll[] = {"fix_b.h",      "fix_b64.h",   "dsp_rnd.h", "dsp_mul.h",
                      "dsp_div.h",    "dsp_mul_dw.h", "dsp_arith.h", "dsp_ecalc.h"};

std::string installed(const std::string &name) { return std::string(HEADERS_INCLUDE) + "/" + name; }

// A translation unit that uses every header of the set and defines use_<tag>().
std::string unit(const std::string &tag, bool fix64) {
    std::string s = fix64 ? "#include \"fix_b64.h\"\n" : "#include \"fix_b.h\"\n";
    for (const char *h : kDsp) s += std::string("#include \"") + h + "\"\n";
    s += "long long use_" + tag + "(long long v)\n{\n"
         "    __FIX_VALUE_T x = (__FIX_VALUE_T)v;\n"
         "    long long r = fix_add(x, __FIX_SIGNED, 16, 8, x, __FIX_UNSIGNED, 16, 4, __FIX_SIGNED, 20, 6, __FIX_SAT, __FIX_RND);\n"
         "    r += fix_cond(&r, x, __FIX_SIGNED, 16, 8, x, __FIX_SIGNED, 16, 4, __FIX_SIGNED, 20, 6, __FIX_WRAP, __FIX_TRN);\n"
         "    r += _fixedIntLsftRnd((int)v, 3) + _fixedInt64MaskFloor(v, 5) + _fixedUInt32Sat(v, 7);\n"
         "    r += _BVNSIM_mulLeftCalcSS32((int)v, 3, 1, 1) + _BVNSIM_divSS64(v, 8, 8, 3, 8, 0, 64, 8);\n"
         "    r += _BVNSIM_Mul32x2_US64(5u, v, 4, 2, 2) + _bvnArithMulS(v, v).lo;\n"
         "    r += _bvn_to_fixed_long(_bvn_to_double_int((int)v, 0, 4, 0), 1, 3, 2, 1);\n"
         "    return r + (long long)__syn_itof(__syn_ftoi2(1.5, 4, 4, __FIX_RND, __FIX_SAT), 4);\n}\n";
    return s;
}

std::string main_unit() {
    return "#include <stdio.h>\nlong long use_a(long long);\nlong long use_b(long long);\n"
           "int main(void) { printf(\"%lld\\n\", use_a(100) - use_b(100)); return 0; }\n";
}

struct Dialect {
    const char *compiler, *std, *lang;
};

// Two units and a main, compiled and linked; the program must print 0.
void build_and_run(const std::string &include_dir, const Dialect &d, bool m32, bool fix64, bool run) {
    testutil::ScratchDir dir;
    std::string ext = std::string(d.lang) == "c++" ? ".cpp" : ".c";
    testutil::write_file(dir.file("a" + ext), unit("a", fix64));
    testutil::write_file(dir.file("b" + ext), unit("b", fix64));
    testutil::write_file(dir.file("m" + ext), main_unit());
    std::string flags = std::string("-std=") + d.std + " -Wall -Wextra -Werror -I '" + include_dir + "'" +
                        (m32 ? " -m32" : "");
    testutil::RunResult r = testutil::run(std::string(d.compiler) + " " + flags + " a" + ext + " b" + ext + " m" +
                                              ext + " -o prog" + (run ? " && ./prog" : ""),
                                          dir.path());
    EXPECT_EQ(r.status, 0) << d.compiler << " " << flags << (fix64 ? " fix_b64.h" : " fix_b.h") << "\n" << r.err;
    if (run) {
        EXPECT_EQ(r.out, "0\n");
    }
}

TEST(HeaderBuild, DialectsTargetsAndTwoUnits) {
    const Dialect dialects[] = {{"gcc", "gnu89", "c"}, {"gcc", "c99", "c"},        {"gcc", "c11", "c"},
                                {"g++", "c++11", "c++"}, {"g++", "c++20", "c++"}};
    for (const Dialect &d : dialects)
        for (bool m32 : {false, true}) {
            std::string std = d.std;
            build_and_run(HEADERS_INCLUDE, d, m32, false, !m32 && std == "c99");
            if (std == "c99" || std == "c++20") build_and_run(HEADERS_INCLUDE, d, m32, true, !m32);
        }
}

// The conventions of the back ends that copy and paste these files.
TEST(HeaderBuild, TextConventions) {
    for (const char *h : kAll) {
        std::string text = testutil::read_file(installed(h));
        ASSERT_FALSE(text.empty()) << h;
        EXPECT_EQ(text.back(), '\n') << h;
        std::istringstream s(text);
        std::string line, first_define, guard;
        int n = 0;
        while (std::getline(s, line)) {
            ++n;
            EXPECT_LT(line.size(), 120u) << h << ":" << n;
            EXPECT_EQ(line.find('@'), std::string::npos) << h << ":" << n << " left unassembled";
            if (guard.empty() && line.rfind("#ifndef ", 0) == 0) guard = line.substr(8);
            if (first_define.empty() && line.rfind("#define", 0) == 0) first_define = line;
            EXPECT_EQ(line.rfind("#include \"", 0), std::string::npos) << h << ": no header includes another";
        }
        // dasvik adds its lines after the first line that starts with #define: it must be the guard's.
        EXPECT_EQ(first_define, "#define " + guard) << h;
    }
    // fix_b.h and fix_b64.h share one guard: the driver copies either under the name fix_b.h.
    EXPECT_NE(testutil::read_file(installed("fix_b64.h")).find("#ifndef __FIX_B_H__"), std::string::npos);
}

// The copy of the DSP back end: pieces of at most 255 characters; after the first piece that begins with
// "#define", the 16-bit block and then the header's long long define. dsp_ecalc.h gets its define on top.
std::string dsp_copy(const std::string &name, bool block16, bool longlong) {
    std::ifstream in(installed(name));
    std::string out, text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string define;
    if (name == "dsp_mul.h") define = "\n#define _BVN_LEFT_MUL_LONGLONG\n\n";
    if (name == "dsp_div.h") define = "\n#define _BVN_DIV_FUNC_LONGLONG\n\n";
    if (name == "dsp_mul_dw.h") define = "\n#define _BVN_DWORD_MUL_LONGLONG\n\n";
    if (name == "dsp_ecalc.h" && longlong) out = "\n#define _BVN_ECALC_FUNC_LONGLONG\n\n";
    bool done = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = std::min(nl == std::string::npos ? text.size() : nl + 1, pos + 255);
        std::string piece = text.substr(pos, end - pos);
        pos = end;
        out += piece;
        if (!done && piece.rfind("#define", 0) == 0) {
            done = true;
            if (block16) out += "\n#ifndef __BVN_MAX_16BIT\n#define __BVN_MAX_16BIT\n#endif\n\n";
            if (longlong) out += define;
        }
    }
    return out;
}

TEST(HeaderBuild, DspCopiesWithEveryAddition) {
    for (bool block16 : {false, true})
        for (bool longlong : {false, true}) {
            testutil::ScratchDir inc;
            for (const char *h : kDsp) testutil::write_file(inc.file(h), dsp_copy(h, block16, longlong));
            testutil::write_file(inc.file("fix_b.h"), testutil::read_file(installed("fix_b.h")));
            testutil::write_file(inc.file("fix_b64.h"), testutil::read_file(installed("fix_b64.h")));
            std::string div = testutil::read_file(inc.file("dsp_div.h"));
            if (longlong) {
                EXPECT_NE(div.find("#define __DSP_DIV_H__\n" + std::string(block16 ? "\n#ifndef __BVN_MAX_16BIT\n"
                                                                                      : "\n#define _BVN_DIV_FUNC")),
                          std::string::npos);
            }
            for (bool m32 : {false, true})
                build_and_run(inc.path(), {"gcc", "c99", "c"}, m32, false, false);
        }
}

using fpcheck::floating_point;

// Integer helpers must compile to integer code: no x87 and no SSE floating-point arithmetic or conversion.
TEST(HeaderBuild, IntegerHelpersHoldNoFloatingPointInstructions) {
    std::string src = "#include \"fix_b.h\"\n#include \"dsp_rnd.h\"\n#include \"dsp_mul.h\"\n"
                      "#include \"dsp_mul_dw.h\"\n#include \"dsp_div.h\"\n#include \"dsp_arith.h\"\n"
                      "typedef __FIX_VALUE_T V;\n";
    // Every fix_* call, once with formats known at compile time and once with formats passed in.
    for (const char *op : {"fix_add", "fix_sub", "fix_mul", "fix_div"}) {
        src += std::string("V k_") + op + "(V a, V b) { return " + op +
               "(a, 1, 16, 12, b, 0, 12, 4, 1, 24, 10, __FIX_SAT, __FIX_RND); }\n";
        src += std::string("V v_") + op + "(V a, int s, int w, int f, V b, int o, int r) { return " + op +
               "(a, s, w, f, b, s, w, f - 3, s, w, f + 70, o, r); }\n";
    }
    for (const char *op : {"fix_les", "fix_leq", "fix_gre", "fix_geq", "fix_eq", "fix_neq"})
        src += std::string("int c_") + op + "(V a, V b, int f) { return " + op + "(a, 1, 16, f, b, 0, 16, 3); }\n";
    src += "V s_set(V x, int f, int o, int r) { return fix_set(x, 1, 20, f, 0, 12, 3, o, r); }\n"
           "V s_minus(V x, int f, int o, int r) { return fix_minus(x, 0, 20, f, 1, 12, 3, o, r); }\n"
           "V s_cond(void *c, V x, int f) { return fix_cond(c, x, 1, 8, f, x, 0, 8, 2, 1, 8, 4, 0, 1); }\n"
           "int d1(int x, int n) { return _fixedIntLsftRndEven(x, n) + _fixedIntMaskCeiling(x, n); }\n"
           "long long d2(long long x, int n) { return _fixedInt64LsftFloor(x, n) + _fixedUInt64MaskTrn(x, n); }\n"
           "long long d3(long long x, int w) { return _fixedInt64Sat(x, w) + _fixedUInt32Wrp(x, w); }\n"
           "long long d4(long long a, long long b, int n, int r) {\n"
           "    return _BVNSIM_mulLeftCalcSS64(a, b, n, r) + _BVNSIM_Mul32x2_UU64(a, b, n, 3, r)\n"
           "         + _BVNSIM_divSU64(a, 8, n, b, 8, 4, 64, 20) + _bvnArithShrS(_bvnArithMulS(a, b), n, r).lo; }\n";
    for (bool m32 : {false, true}) {
        testutil::ScratchDir dir;
        testutil::write_file(dir.file("k.c"), src);
        testutil::RunResult r = testutil::run(std::string("gcc -std=c99 -O2 -Wall -Wextra -Werror") +
                                                  (m32 ? " -m32" : "") + " -I '" + HEADERS_INCLUDE +
                                                  "' -c k.c -o k.o && objdump -d --no-show-raw-insn k.o",
                                              dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.out.find("<k_fix_mul>"), std::string::npos);
        std::string fn;
        std::istringstream s(r.out);
        std::string line;
        int found = 0;
        while (std::getline(s, line)) {
            if (line.find(">:") != std::string::npos) fn = line;
            if (floating_point(line) && ++found <= 5)
                ADD_FAILURE() << (m32 ? "-m32 " : "") << fn << " " << line;
        }
        EXPECT_EQ(found, 0);
    }
    // The check itself sees floating point where there is some.
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("d.c"), "#include \"fix_b.h\"\ndouble d(int x) { return __syn_itof(x, 3); }\n");
    testutil::RunResult r = testutil::run(std::string("gcc -std=c99 -O2 -I '") + HEADERS_INCLUDE +
                                              "' -c d.c -o d.o && objdump -d --no-show-raw-insn d.o",
                                          dir.path());
    int found = 0;
    std::istringstream s(r.out);
    std::string line;
    while (std::getline(s, line)) found += floating_point(line);
    EXPECT_GT(found, 0) << r.out;
}

// Under -m32 -O2 the x87 keeps a product in an extended register, where a
// value beyond the double range is still finite (and one below it not 0):
// the conversions to integers saturate (or give 0) and end, where splitting
// the value into mantissa and exponent once looped without end on it.
TEST(HeaderBuild, ConversionsOfValuesBeyondTheDoubleRangeEnd) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("x.c"),
                         "#include <stdio.h>\n#include \"dsp_rnd.h\"\n"
                         "int main(void)\n{\n    volatile double big = 1e300, tiny = 1e-300;\n"
                         "    printf(\"%d %d %d %lld\\n\", _doubleToInt32Rnd(big * 1e10), _doubleToInt32Even(-big * 1e10),\n"
                         "           _doubleToInt32Rnd(tiny * 1e-100), (long long)_doubleToInt64Floor(-big * 1e10));\n"
                         "    return 0;\n}\n");
    testutil::RunResult r = testutil::run("gcc -m32 -O2 -I '" + std::string(HEADERS_INCLUDE) +
                                              "' x.c -o x && timeout 20 ./x",
                                          dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2147483647 -2147483648 0 -9223372036854775808\n");
}

} // namespace
