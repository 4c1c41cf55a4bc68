// The AlgorithmicC templates, assembled into qel_math_hw.h as the AlgorithmicC
// back end assembles it, compiled with g++ against the real AC Datatypes
// headers (which a user of that output installs; the tests are skipped where
// they are absent) and run on random calls: every result must be the
// long double libm value within double accuracy, kept in the wide return
// type (exact for fabs, floor, fmod, ldexp and modf), so that the assignment
// of the call's value rounds it by its target's own mode.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "tmpl_harness.h"

namespace {

using namespace tmpl;

bool have_ac_types() { return testutil::file_exists(std::string(AC_TYPES_INCLUDE) + "/ac_fixed.h"); }

#define SKIP_WITHOUT_AC_TYPES()                                                                                      \
    if (!have_ac_types())                                                                                          \
    GTEST_SKIP() << "the AC Datatypes headers are not in " AC_TYPES_INCLUDE                                        \
                    " (set BRIVAN_AC_TYPES_INCLUDE): the AlgorithmicC templates cannot be compiled"

const char *const kAcFunctions[] = {"acos", "asin", "atan", "atan2", "cos", "sin", "tan", "sqrt", "exp",
                                    "log", "log10", "pow", "frexp", "fabs", "floor", "fmod", "ldexp", "modf"};
const std::set<std::string> kIntKind = {"fabs", "floor", "fmod", "ldexp", "modf"};

// The section of one function as the back end writes it: the .def (none for
// the integer kinds), the -max <= 32 defines, then the template of its mode.
std::string section(const std::string &f, bool max32, bool tables) {
    std::string s;
    if (!kIntKind.count(f)) s += def_text(f, f, tables);
    if (max32 && kIntKind.count(f)) s += "#define " + upper(f) + "TBL_INT\n";
    if (f == "frexp") s += "#define FREXPTBL_ARG2_ISIZE 8\n";
    if (f == "modf") s += "#define MODFTBL_Y_QMODE AC_TRN_ZERO\n";
    std::string variant = "_ac";
    if (tables && (has_table(f) || f == "sqrt")) variant = f == "sqrt" ? "_ac_n2" : "_ac_n";
    return s + template_text("qel_" + f + variant + ".tmpl");
}

std::string header(const std::vector<std::string> &order, bool max32, bool tables) {
    std::string s = "#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n\n";
    for (const std::string &f : order) s += section(f, max32, tables);
    return s + "#endif /* !__QEL_MATH_HEAD */\n\n\n";
}

// One call in the program: the C++ expression, its expected value(s).
struct AcCall {
    std::string expr, second; // second: a statement printing modf's or frexp's second result
    long double want, want2;
    long double tol;
};

std::string lit(long double v) {
    char b[64];
    snprintf(b, sizeof b, "%.21Lg", v);
    return b;
}

long double r128(long double v) {
    if (std::isnan(v)) return 0;
    long double hi = std::ldexp(1.0L, 63);
    return v >= hi ? hi - std::ldexp(1.0L, -64) : (v < -hi ? -hi : v);
}

std::vector<AcCall> calls(unsigned seed) {
    std::mt19937_64 rng(seed);
    std::vector<AcCall> out;
    auto value = [&](int I) { // a random ac_fixed<32, I, true> value
        long long raw = (long long)(int)(unsigned)(rng() >> 32);
        return std::ldexp((long double)raw, I - 32);
    };
    auto fx = [&](int I, long double v) { return "ac_fixed<32, " + std::to_string(I) + ", true>(" + lit(v) + ")"; };
    for (const char *fp : kAcFunctions) {
        std::string f = fp;
        for (int i = 0; i < 25; ++i) {
            int I = (int)(rng() % 6) + 1, R = (int)(rng() % 4) * 8;
            long double x = value(I), y = value(4), dbl = std::ldexp(1.0L, -51);
            AcCall c;
            c.want2 = 0;
            c.tol = 0;
            if (f == "log" || f == "log10" || f == "sqrt") x = std::fabs(x) + (i == 0 ? 0 : std::ldexp(1.0L, -20));
            if (f == "pow") x = std::fabs(x);
            if (f == "fabs" || f == "floor") {
                c.expr = "qel_" + f + "_hw<0, " + std::to_string(R) + ">(" + fx(I, x) + ")";
                c.want = r128(f == "fabs" ? std::fabs(x) : std::floor(x));
            } else if (f == "fmod") {
                c.expr = "qel_fmod_hw<0, 0, " + std::to_string(R) + ">(" + fx(I, x) + ", " + fx(4, y) + ")";
                c.want = r128(y == 0 ? 0 : std::fmod(x, y));
            } else if (f == "ldexp") {
                int e = (int)(rng() % 13) - 6;
                c.expr = "qel_ldexp_hw<0, 0, " + std::to_string(R) + ">(" + fx(I, x) + ", ac_int<8, true>(" +
                         std::to_string(e) + "))";
                c.want = r128(std::ldexp(x, e));
            } else if (f == "modf") {
                long double ip;
                c.expr = "qel_modf_hw<0, 16, 8, " + std::to_string(R) + ">(" + fx(I, x) + ", &ip)";
                c.second = "ip.to_double()";
                c.want = r128(std::modf(x, &ip));
                c.want2 = ip;
            } else if (f == "frexp") {
                int e;
                c.expr = "qel_frexp_hw(" + fx(I, x) + ", &e)";
                c.second = "e.to_double()";
                c.want = std::frexp(x, &e);
                c.want2 = e;
            } else if (f == "atan2" || f == "pow") {
                c.expr = "qel_" + f + "_hw(" + fx(I, x) + ", " + fx(4, y) + ")";
                c.want = r128(f == "pow" ? std::pow(x, y) : std::atan2(x, y));
                c.tol = std::ldexp(1.0L, -64) + dbl * std::fabs(c.want);
            } else {
                long double v = f == "asin" || f == "acos" ? std::fmax(-1.0L, std::fmin(1.0L, x)) : x;
                static const std::map<std::string, long double (*)(long double)> fn = {
                    {"acos", acosl}, {"asin", asinl}, {"atan", atanl}, {"cos", cosl}, {"sin", sinl},
                    {"tan", tanl},   {"sqrt", sqrtl}, {"exp", expl},   {"log", logl}, {"log10", log10l}};
                c.expr = "qel_" + f + "_hw(" + fx(I, x) + ")";
                c.want = r128(fn.at(f)(v));
                c.tol = std::ldexp(1.0L, -64) + dbl * std::fabs(c.want);
            }
            out.push_back(c);
        }
    }
    return out;
}

std::string program(const std::vector<AcCall> &cs) {
    std::string s = "#include <ac_fixed.h>\n#include <stdio.h>\n#include \"qel_math_hw.h\"\n";
    // the integer kinds are as wide as the others whatever -max is: they do
    // not round, the assignment of their value does
    for (const char *f : {"fabs", "floor"})
        s += std::string("static_assert(decltype(qel_") + f + "_hw<0, 8>(1.0))::width == 128, \"width\");\n";
    s += "static_assert(decltype(qel_sin_hw(1.0))::width == 128, \"width\");\n";
    s += "int main() {\n    ac_fixed<32, 16, true> ip;\n    ac_int<8, true> e;\n";
    for (const AcCall &c : cs) {
        s += "    printf(\"%.21g\", " + c.expr + ".to_double());\n";
        s += "    printf(\" %.21g\\n\", " + (c.second.empty() ? std::string("0.0") : c.second) + ");\n";
    }
    return s + "    return 0;\n}\n";
}

struct AcConfig {
    const char *name;
    const char *compile;
    bool max32, tables;
};

class AcFamily : public ::testing::TestWithParam<AcConfig> {};

TEST_P(AcFamily, AssembledHeaderGivesLibmResultsInTheReturnTypes) {
    SKIP_WITHOUT_AC_TYPES();
    const AcConfig &cfg = GetParam();
    testutil::ScratchDir dir;
    std::vector<std::string> order(std::begin(kAcFunctions), std::end(kAcFunctions));
    if (cfg.tables) std::reverse(order.begin(), order.end());
    testutil::write_file(dir.file("qel_math_hw.h"), header(order, cfg.max32, cfg.tables));
    std::vector<AcCall> cs = calls(cfg.max32 ? 3u : 4u);
    testutil::write_file(dir.file("t.cpp"), program(cs));
    // the AC headers are the user's: their own warnings are not ours
    auto b = testutil::run(std::string(cfg.compile) + " -Wall -Wextra -Werror -isystem '" + AC_TYPES_INCLUDE +
                               "' -I . t.cpp -o t",
                           dir.path());
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    auto r = testutil::run("./t", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    for (const AcCall &c : cs) {
        long double got, got2;
        ASSERT_TRUE(out >> got >> got2) << "output ends early";
        EXPECT_LE(std::fabs(got - c.want), c.tol) << c.expr << " gives " << lit(got) << ", want " << lit(c.want);
        EXPECT_EQ(got2, c.want2) << c.expr;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AcFamily,
                         ::testing::Values(AcConfig{"max32_tables", "g++ -std=c++11", true, true},
                                           AcConfig{"max64_no_tables", "g++ -std=c++17 -O1", false, false}),
                         [](const ::testing::TestParamInfo<AcConfig> &i) { return std::string(i.param.name); });


// Each template on its own, as the only section of its kind: every one is
// put in a namespace of its own after every macro of the others is undefined,
// so a template that leans on another's text does not compile; the unit is
// compiled twice and linked, so a definition that is not static fails the
// link. Plain, table and sqrt variants, and the integer kinds with and
// without their -max 32 define.
struct AloneSection {
    std::string tmpl, defines, call, want;
    bool def, tables;
};

std::vector<AloneSection> alone_sections() {
    std::vector<AloneSection> out;
    const std::string x = "ac_fixed<16, 2, true>(0.5)", y = "ac_fixed<16, 2, true>(0.75)",
                      v = "ac_fixed<16, 8, true>(-2.5)";
    for (const char *f : {"acos", "asin", "atan", "cos", "exp", "log", "log10", "sin", "tan", "sqrt"})
        out.push_back({std::string("qel_") + f + "_ac.tmpl", "", std::string("qel_") + f + "_hw(" + x + ")",
                       std::string(f) + "(0.5)", true, false});
    for (const char *f : {"acos", "asin", "atan", "cos", "sin", "tan", "sqrt"})
        out.push_back({std::string("qel_") + f + "_ac_n.tmpl", "", std::string("qel_") + f + "_hw(" + x + ")",
                       std::string(f) + "(0.5)", true, true});
    for (const char *f : {"atan2", "pow"}) {
        out.push_back({std::string("qel_") + f + "_ac.tmpl", "", std::string("qel_") + f + "_hw(" + x + ", " + y + ")",
                       std::string(f) + "(0.5, 0.75)", true, false});
    }
    out.push_back({"qel_atan2_ac_n.tmpl", "", "qel_atan2_hw(" + x + ", " + y + ")", "atan2(0.5, 0.75)", true, true});
    out.push_back({"qel_sqrt_ac_n2.tmpl", "", "qel_sqrt_sw_long(" + x + ") + qel_sqrt_hw(" + x + ")",
                   "2 * sqrt(0.5)", true, true});
    out.push_back({"qel_frexp_ac.tmpl", "#define FREXPTBL_ARG2_ISIZE 8\n",
                   "qel_frexp_hw(ac_fixed<16, 2, true>(1.5), &e) + e", "1.75", true, false});
    for (bool max32 : {true, false}) {
        auto defines = [&](const std::string &f) { return max32 ? "#define " + upper(f) + "TBL_INT\n" : std::string(); };
        out.push_back({"qel_fabs_ac.tmpl", defines("fabs"), "qel_fabs_hw<8, 8>(" + v + ")", "2.5", false, false});
        out.push_back({"qel_floor_ac.tmpl", defines("floor"), "qel_floor_hw<8, 8>(" + v + ")", "-3", false, false});
        out.push_back({"qel_fmod_ac.tmpl", defines("fmod"), "qel_fmod_hw<8, 8, 8>(" + v + ", " + y + ")", "-0.25",
                       false, false});
        out.push_back({"qel_ldexp_ac.tmpl", defines("ldexp"), "qel_ldexp_hw<8, 0, 8>(" + v + ", ac_int<8, true>(3))",
                       "-20", false, false});
        out.push_back({"qel_modf_ac.tmpl", defines("modf") + "#define MODFTBL_Y_QMODE AC_TRN_ZERO\n",
                       "qel_modf_hw<8, 8, 0, 8>(" + v + ", &ip) + ip", "-2.5", false, false});
    }
    return out;
}

TEST(AcFamilyAlone, EachTemplateCompilesAloneAndLinksTwice) {
    SKIP_WITHOUT_AC_TYPES();
    std::vector<AloneSection> sections = alone_sections();
    std::vector<std::string> texts;
    std::set<std::string> macros;
    for (const AloneSection &a : sections) {
        std::string f = a.tmpl.substr(4); // qel_<f>_ac...
        f = f.substr(0, f.find("_ac"));
        texts.push_back(a.defines + (a.def ? def_text(f, f, a.tables) : std::string()) + template_text(a.tmpl));
        std::regex define(R"(#define (\w+))");
        for (std::sregex_iterator m(texts.back().begin(), texts.back().end(), define), end; m != end; ++m)
            macros.insert((*m)[1]);
    }
    std::string unit = "#include <math.h>\n#include <stdio.h>\n#include <ac_fixed.h>\n";
    for (size_t i = 0; i < sections.size(); ++i) {
        for (const std::string &m : macros) unit += "#undef " + m + "\n";
        unit += "namespace alone" + std::to_string(i) + " {\n" + texts[i] + "static double use() {\n" +
                "    ac_int<8, true> e = 0;\n    ac_fixed<8, 8, true> ip = 0;\n    (void)e;\n    (void)ip;\n" +
                "    return (" + sections[i].call + ").to_double();\n}\n}\n";
    }
    unit += "#ifdef FIRST_UNIT\nint second();\nint main() {\n    int bad = second();\n";
    for (size_t i = 0; i < sections.size(); ++i)
        unit += "    if (fabs(alone" + std::to_string(i) + "::use() - (" + sections[i].want +
                ")) > 1e-2) { printf(\"" + sections[i].tmpl + " %.17g\\n\", alone" + std::to_string(i) +
                "::use()); ++bad; }\n";
    unit += "    return bad;\n}\n#else\nint second() {\n    return (int)(";
    for (size_t i = 0; i < sections.size(); ++i) unit += "alone" + std::to_string(i) + "::use() * 0 + ";
    unit += "0);\n}\n#endif\n";
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("unit.cpp"), unit);
    auto r = testutil::run(std::string("g++ -std=c++11 -Wall -Wextra -Werror -isystem '") + AC_TYPES_INCLUDE +
                               "' -c -DFIRST_UNIT unit.cpp -o a.o && g++ -std=c++11 -w -isystem '" + AC_TYPES_INCLUDE +
                               "' -c unit.cpp -o b.o && g++ a.o b.o -o t && ./t",
                           dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err.substr(0, 3000);
}

} // namespace
