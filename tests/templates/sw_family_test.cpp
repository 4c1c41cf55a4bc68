// The DSP templates, assembled into qel_math_sw.h as the DSP back end
// assembles it (table order; .def, template, blank line; after the copied
// DSP headers), compiled in C and C++ and run on random calls: every result
// must equal the core's, the plain templates at full precision whatever the
// .def says, the table ones through the .def's table.
#include <gtest/gtest.h>

#include <cstdint>

#include "tmpl_harness.h"

namespace {

using namespace tmpl;

struct SwConfig {
    const char *name;
    const char *compile, *link;
    bool table_variants; // _n templates (and sqrt _n2) instead of the plain ones
    bool def_tables;     // the .def files hold tables
    const char *pointee; // the type frexp and modf store into
    bool bits16;         // the 16-bit block before the sections
};

std::string variant(const std::string &f, bool table_variants) {
    if (!table_variants || !(has_table(f) || f == "sqrt")) return "_sw";
    return f == "sqrt" ? "_sw_n2" : "_sw_n";
}

std::string header(const SwConfig &cfg) {
    std::string s = "\n#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n";
    if (cfg.bits16) s += "#define __BVN_MAX_16BIT\n";
    for (const Fn &fn : functions()) // functions() is the back end's table order
        s += def_text(fn.f, fn.f, cfg.def_tables) +
             template_text(std::string("qel_") + fn.f + variant(fn.f, cfg.table_variants) + ".tmpl") + "\n";
    return s + "\n#endif\n";
}

std::string dispatcher(const SwConfig &cfg) {
    std::string s = "#include \"dsp_rnd.h\"\n#include \"qel_math_sw.h\"\n"
                    "long long call(int k, long long a, int fa, long long b, int fb, int fr, long long *s);\n"
                    "long long call(int k, long long a, int fa, long long b, int fb, int fr, long long *s) {\n"
                    "    long long q = 0;\n    " + std::string(cfg.pointee) + " p = 0;\n    switch (k) {\n";
    for (size_t k = 0; k < functions().size(); ++k) {
        const Fn &fn = functions()[k];
        std::string f = fn.f, c = "    case " + std::to_string(k) + ": q = qel_" + f + "_sw(a, ";
        if (f == "sqrt" && cfg.table_variants) // odd operands go to the double-word name
            c = "    case " + std::to_string(k) + ": q = (a & 1 ? qel_sqrt_sw_long : qel_sqrt_sw)(a, 3, fa, fr); break;\n";
        else if (fn.kind == ONE)
            c += "fa, fr); break;\n";
        else if (fn.kind == TWO)
            c += "fa, b, fb, fr); break;\n";
        else
            c += "fa, &p, fb, fr); break;\n";
        s += c;
    }
    return s + "    }\n    *s = (long long)p;\n    return q;\n}\n";
}

// The second result as the pointee keeps it.
long long as_pointee(long long v, const std::string &type) {
    if (type == "signed char") return (int8_t)v;
    if (type == "short") return (int16_t)v;
    if (type == "int") return (int32_t)v;
    return v;
}

class SwFamily : public ::testing::TestWithParam<SwConfig> {};

TEST_P(SwFamily, AssembledHeaderComputesTheCoreResults) {
    const SwConfig &cfg = GetParam();
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("qel_math_sw.h"), header(cfg));
    testutil::write_file(dir.file("math.c"), dispatcher(cfg));
    testutil::write_file(dir.file("main.c"), driver_main("#include \"dsp_rnd.h\"\n#include \"qel_math_sw.h\"\n"));
    std::string cc = std::string(cfg.compile) + " -Wall -Wextra -Werror -I . -I '" + TEMPLATES_INCLUDE + "' ";
    auto b = testutil::run(cc + "-c math.c -o math.o && " + cc + "-c main.c -o main.o && " + cfg.link +
                               " math.o main.o -o t",
                           dir.path());
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    bool tables = cfg.table_variants && cfg.def_tables;
    expect_results(dir, random_calls(50, 64, 11u + cfg.table_variants), [&](const Call &c, long long *q, long long *s) {
        *q = core_call(functions()[c.k].f, c.a, c.fa, c.b, c.fb, c.fr, tables, s);
        *s = as_pointee(*s, cfg.pointee);
    });
    if (std::string(cfg.compile).find("-x c++") == std::string::npos) expect_no_fp(dir, "math.o");
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SwFamily,
    ::testing::Values(SwConfig{"m32_gnu89_tables", "gcc -m32 -O1 -std=gnu89", "gcc -m32", true, true, "int", true},
                      // plain templates ignore the tables a .def holds
                      SwConfig{"native_c99_plain", "gcc -O2 -std=c99 -pedantic", "gcc", false, true, "long long", false},
                      // table templates after a .def without tables: full precision
                      SwConfig{"cxx11_tables_off", "g++ -x c++ -std=c++11", "g++", true, false, "short", false}),
    [](const ::testing::TestParamInfo<SwConfig> &i) { return std::string(i.param.name); });

// Each template alone, after only its own .def (with tables): any subset compiles.
TEST(SwFamily, EachTemplateCompilesAlone) {
    testutil::ScratchDir dir;
    std::string files;
    for (const Fn &fn : functions())
        for (const char *v : {"_sw", "_sw_n", "_sw_n2"}) {
            std::string f = fn.f, name = "qel_" + f + v + ".tmpl";
            if (!testutil::file_exists(std::string(TEMPLATES_DIR) + "/" + name)) continue;
            testutil::write_file(dir.file(name + ".c"), def_text(f, f, true) + template_text(name));
            files += " " + name + ".c";
        }
    auto r = testutil::run("gcc -fsyntax-only -std=c99 -Wall -Wextra -Werror" + files, dir.path());
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
}

} // namespace
