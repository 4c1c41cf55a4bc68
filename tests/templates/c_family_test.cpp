// The ANSI-C templates, assembled into qel_math_hw.h as the ANSI-C back end
// assembles it (the .def or the TBL_INT line, then the template, no
// separator), compiled in the output's dialects and run on random calls: every
// result must equal the core's, saturated to the value type.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "tmpl_harness.h"

namespace {

using namespace tmpl;

// The unsuffixed names. Their order is the order of sections in the assembled header, and
// function_of() also uses the list to tell a real function name from a suffixed one.
const char *const kCalled[] = {"fabs", "pow", "ldexp", "modf", "frexp", "fmod", "sqrt", "exp", "log10", "log",
                               "cos", "sin", "tan", "acos", "asin", "atan", "atan2", "sinh", "cosh", "tanh",
                               "floor", "ceil"};
// Float-suffixed names, which add templates to the header but get no case in dispatcher(). sinh,
// cosh and tanh have no entry here, so the list is three shorter than kCalled.
const char *const kCalledF[] = {"acosf", "asinf", "atan2f", "atanf", "ceilf", "cosf", "expf", "fabsf", "floorf",
                                "fmodf", "frexpf", "ldexpf", "log10f", "logf", "modff", "powf", "sinf", "sqrtf",
                                "tanf"};

// Maps a called name to its base function. The list is searched before the last letter is dropped
// because modf itself ends in f: "modf" stays as it is, while "modff" becomes "modf" and "atan2f"
// becomes "atan2".
std::string function_of(const std::string &called) {
    for (const char *f : kCalled)
        if (called == f) return called;
    return called.substr(0, called.size() - 1);
}

// The ostrin-like section of one called name: with -max <= 32 the functions
// without a table get a TBL_INT line instead of their .def.
std::string section(const std::string &called, bool tables, bool max32) {
    static const std::set<std::string> int_kind = {"ceil", "fabs", "floor", "fmod", "ldexp", "modf"};
    std::string f = function_of(called), s;
    // The macro is built from the called name, not the base function, so floorf gets "#define
    // FLOORFTBL_INT" and floor gets its own line. Other functions take a .def guarded by base
    // function, so when cos and cosf are both present the second .def is skipped and they share
    // one table.
    if (int_kind.count(f))
        s = max32 ? "#define " + upper(called) + "TBL_INT\n" : "";
    else
        s = def_text(called, f, tables);
    return s + template_text("qel_" + called + "_c.tmpl");
}

// Joins the sections in the given order inside one guard. Nothing is put between them, so each
// template has to end with its own newline or the next directive would land on its last line.
std::string header(const std::vector<std::string> &order, bool tables, bool max32) {
    std::string s = "#ifndef __QEL_MATH_HEAD__\n#define __QEL_MATH_HEAD__\n\n\n";
    for (const std::string &c : order) s += section(c, tables, max32);
    return s + "#endif /* !__QEL_MATH_HEAD__ */\n\n\n";
}

// math.c: one dispatcher over every function; main.c reads calls and prints.
std::string dispatcher() {
    std::string s = "#include \"fix_b.h\"\n#include \"qel_math_hw.h\"\n"
                    "long long call(int k, long long a, int fa, long long b, int fb, int fr, long long *s);\n"
                    "long long call(int k, long long a, int fa, long long b, int fb, int fr, long long *s) {\n"
                    "    __FIX_VALUE_T p = 0, q = 0;\n    switch (k) {\n";
    // The case label is the index into functions(), the same number that Call::k and the input
    // lines carry. Reordering functions() shifts these labels, and hand-written input must follow.
    for (size_t k = 0; k < functions().size(); ++k) {
        const Fn &fn = functions()[k];
        std::string f = fn.f, c = "    case " + std::to_string(k) + ": q = qel_" + f + "_hw((__FIX_VALUE_T)a, fa, ";
        if (fn.kind == ONE) c += "fr); break;\n";
        if (fn.kind == TWO) c += "(__FIX_VALUE_T)b, fb, fr); break;\n";
        // Here fb is the fraction of the result stored through p, not of an operand. The other
        // kinds leave p at 0, so their second printed result is 0.
        if (fn.kind == SPLIT) c += "&p, fb, fr); break;\n";
        s += c;
    }
    return s + "    }\n    *s = p;\n    return q;\n}\n";
}

// Clamps a 64-bit core result to the 32-bit range, so 2147483648 becomes 2147483647. At 64 bits
// the value already has the result's width and passes through.
long long saturate(long long q, int bits) {
    if (bits == 64) return q;
    return q > INT_MAX ? INT_MAX : (q < INT_MIN ? INT_MIN : q);
}

// One build of the test program. fix64 picks the value type and also turns off the TBL_INT lines;
// tables fills the .def files; f_first puts the suffixed templates ahead of the plain ones.
struct Config {
    const char *name;
    const char *compile; // compiler and dialect
    // Kept apart from compile because "-x c++" would make the driver read the object files as C++
    // source.
    const char *link;
    bool fix64, tables, f_first;
};

class CFamily : public ::testing::TestWithParam<Config> {};

// Builds the two-unit program of a configuration in dir; returns the build's result.
testutil::RunResult build(const Config &cfg, const testutil::ScratchDir &dir) {
    std::vector<std::string> order;
    std::vector<std::string> base(std::begin(kCalled), std::end(kCalled)), fs(std::begin(kCalledF), std::end(kCalledF));
    if (cfg.f_first) std::swap(base, fs);
    order.insert(order.end(), base.begin(), base.end());
    order.insert(order.end(), fs.begin(), fs.end());
    testutil::write_file(dir.file("qel_math_hw.h"), header(order, cfg.tables, !cfg.fix64));
    testutil::write_file(dir.file("math.c"), dispatcher());
    testutil::write_file(dir.file("main.c"), driver_main("#include \"fix_b.h\"\n#include \"qel_math_hw.h\"\n"));
    // The copy is found before the 32-bit fix_b.h because the scratch directory is searched ahead
    // of TEMPLATES_INCLUDE.
    if (cfg.fix64) // the driver copies fix_b64.h under the name fix_b.h
        testutil::write_file(dir.file("fix_b.h"), testutil::read_file(std::string(TEMPLATES_INCLUDE) + "/fix_b64.h"));
    // Both units include the whole header, so a template that defined a plain external function
    // would fail at link, and -Werror turns a warning in either unit into a failed build.
    std::string cc = std::string(cfg.compile) + " -Wall -Wextra -Werror -I . -I '" + TEMPLATES_INCLUDE + "' ";
    return testutil::run(cc + "-c math.c -o math.o && " + cc + "-c main.c -o main.o && " + cfg.link + " math.o main.o -o t",
                         dir.path());
}

TEST_P(CFamily, AssembledHeaderComputesTheCoreResults) {
    const Config &cfg = GetParam();
    testutil::ScratchDir dir;
    auto b = build(cfg, dir);
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    int bits = cfg.fix64 ? 64 : 32;
    std::vector<Call> calls = random_calls(60, bits, 7u + bits);
    // The reference must use the same tables setting as the header. core_call() fills s before it
    // is clamped, so the order of the two statements matters.
    expect_results(dir, calls, [&](const Call &c, long long *q, long long *s) {
        *q = saturate(core_call(functions()[c.k].f, c.a, c.fa, c.b, c.fb, c.fr, cfg.tables, s), bits);
        *s = saturate(*s, bits);
    });
    if (!cfg.fix64) expect_no_fp(dir, "math.o"); // the math unit holds no floating point at all
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, CFamily,
    ::testing::Values(Config{"m32_gnu89_tables", "gcc -m32 -O1 -std=gnu89", "gcc -m32", false, true, false},
                      Config{"native_c99_tables", "gcc -O2 -std=c99 -pedantic", "gcc", false, true, true},
                      Config{"cxx11_fix64_no_tables", "g++ -x c++ -std=c++11", "g++", true, false, true}),
    [](const ::testing::TestParamInfo<Config> &i) { return std::string(i.param.name); });

// Values known without the core: argument order, the second results, and
// saturation to the 32-bit value type. Within 1 LSB of long double libm.
TEST(CFamily, KnownValues) {
    // Operands are integers with a count of fraction bits, while value and second are the real
    // results. For pow, 9 at 2 bits is 2.25 and 1 at 1 bit is 0.5, giving 1.5.
    struct Case {
        const char *f;
        long long a;
        int fa;
        long long b;
        int fb, fr;
        long double value, second;
    };
    const long double pi = 3.14159265358979323846264338327950288L;
    const Case cases[] = {
        {"atan2", 1, 0, 0, 0, 40, pi / 2, 0},          {"atan2", -1, 0, -1, 0, 40, -3 * pi / 4, 0},
        {"atan2", 0, 0, -1, 0, 40, pi, 0},             {"pow", 2, 0, 10, 0, 8, 1024, 0},
        {"pow", 9, 2, 1, 1, 30, 1.5L, 0},              {"fmod", 15, 1, 2, 0, 4, 1.5L, 0},
        {"fmod", -15, 1, 2, 0, 4, -1.5L, 0},           {"ldexp", 3, 0, -2, 0, 8, 0.75L, 0},
        {"frexp", 5, 0, 0, 0, 16, 0.625L, 3},          {"modf", -11, 2, 0, 0, 8, -0.75L, -2},
        {"sqrt", 2, 0, 0, 0, 60, std::sqrt(2.0L), 0},  {"exp", 1, 0, 0, 0, 58, std::exp(1.0L), 0},
        {"log", 10, 0, 0, 0, 60, std::log(10.0L), 0},  {"sin", 1, 0, 0, 0, 62, std::sin(1.0L), 0},
        {"acos", -1, 1, 0, 0, 60, 2 * pi / 3, 0},      {"floor", -5, 1, 0, 0, 3, -3, 0},
        {"ceil", -5, 1, 0, 0, 3, -2, 0},               {"tanh", 1, 0, 0, 0, 62, std::tanh(1.0L), 0},
    };
    testutil::ScratchDir dir;
    // The 64-bit value type is needed because some cases ask for up to 62 fraction bits, and
    // tables are off so that results have full precision.
    auto b = build(Config{"known", "g++ -x c++ -std=c++11", "g++", true, false, true}, dir);
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    std::string in;
    for (const Case &c : cases) {
        // The search has no end check, so each case must name a function listed in functions().
        size_t k = 0;
        while (std::string(functions()[k].f) != c.f) ++k;
        in += std::to_string(k) + " " + std::to_string(c.a) + " " + std::to_string(c.fa) + " " + std::to_string(c.b) +
              " " + std::to_string(c.fb) + " " + std::to_string(c.fr) + "\n";
    }
    testutil::write_file(dir.file("in.txt"), in);
    auto r = testutil::run("./t < in.txt", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    for (const Case &c : cases) {
        long long q, s;
        ASSERT_TRUE(out >> q >> s);
        long double want = std::ldexp(c.value, c.fr);
        // The second term allows for relative error in large results. sin(1) at 62 bits may differ
        // by about 55 units, while 1024 at 8 bits gets barely more than 1.
        EXPECT_LE(std::fabs((long double)q - want), 1 + std::ldexp(std::fabs(want), -56)) << c.f << " " << q;
        EXPECT_EQ(s, (long long)c.second) << c.f;
    }
}

TEST(CFamily, ResultsSaturateToThe32BitValueType) {
    testutil::ScratchDir dir;
    auto b = build(Config{"sat", "gcc -O1 -std=c99", "gcc", false, false, false}, dir);
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    // exp(20) at 16 fraction bits, ldexp(-1, 40) at 0, pow(-2, 31) at 0, log(0) at 20
    testutil::write_file(dir.file("in.txt"), "7 20 0 0 0 16\n2 -1 0 40 0 0\n1 -2 0 31 0 0\n1 -2 0 30 0 0\n9 0 0 0 0 20\n");
    auto r = testutil::run("./t < in.txt", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // pow(-2, 31) is exactly the lowest 32-bit value, and pow(-2, 30) fits, showing that in-range
    // results are left alone.
    EXPECT_EQ(r.out, "2147483647 0\n-2147483648 0\n-2147483648 0\n1073741824 0\n-2147483648 0\n");
}

// Each template alone, after only its own .def (or TBL_INT line): any subset compiles.
TEST(CFamily, EachTemplateCompilesAlone) {
    testutil::ScratchDir dir;
    std::string files;
    std::vector<std::string> all(std::begin(kCalled), std::end(kCalled));
    all.insert(all.end(), std::begin(kCalledF), std::end(kCalledF));
    for (const std::string &c : all)
        for (int tables = 0; tables < 2; ++tables) {
            // The digit keeps the two variants of a name apart: 0 has an empty .def or no extra
            // line, 1 has a table or the TBL_INT line.
            std::string name = c + std::to_string(tables) + ".c";
            testutil::write_file(dir.file(name), header({c}, tables, tables));
            files += " " + name;
        }
    auto r = testutil::run(std::string("gcc -fsyntax-only -std=c99 -Wall -Wextra -Werror -I '") + TEMPLATES_INCLUDE +
                               "'" + files,
                           dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
