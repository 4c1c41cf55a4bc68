// The declaration type change and the float-kept and shifted groups on real
// C: the declarations gastor writes for the simulation graph, the format
// columns of simvar.lst, and the simulation sources compiled against the
// test stand-in of the run-time header.
#include <gtest/gtest.h>

#include <string>

#include "selvad_harness.h"

namespace {

using namespace selvad_test;

// Columns 5 to 8 (integer bits, fraction bits, shift mode, shift) of a record.
std::string format_columns(const std::string &table, const std::string &name) {
    std::string line = var_line(table, name);
    std::vector<std::string> words;
    for (size_t at = 0, next; at <= line.size(); at = next + 1) {
        next = line.find(' ', at);
        if (next == std::string::npos) next = line.size();
        words.push_back(line.substr(at, next - at));
    }
    if (words.size() < 8) return "";
    return words[4] + " " + words[5] + " " + words[6] + " " + words[7];
}

// Each text occurs, in this order.
void expect_in_order(const std::string &c, std::initializer_list<const char *> texts) {
    size_t at = 0;
    for (const char *t : texts) {
        size_t found = c.find(t, at);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << t << "\n" << c;
        if (found != std::string::npos) at = found + 1;
    }
}

TEST(SelvadRetype, FixtureDeclarationsAndCompile) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("!x 2 sfloat 4 filter a.c 1.5 0.5 0 0 ;\n", "");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string &a = c["a.c"];
    expect_in_order(a, {"bvn_Fixed _bvntmp_gain = 1.5;\ndouble gain = 1.5;\n",
                        "bvn_Fixed _bvntmp_result;\ndouble result;\n", "void filter(\n    bvn_Fixed x\n){\n",
                        "    static double _bvntmp_x;\n", "    bvn_Fixed y; // brivan fixedP S 16:8 i\n    double _bvntmp_y;\n"});
    // Constants get no shadow.
    EXPECT_EQ(a.find("_bvntmp___brivan_cnst"), std::string::npos) << a;
    EXPECT_TRUE(d.compiles_as_simulation({"a.c"}));
}

TEST(SelvadRetype, ShiftedAndFloatKeptFormatsOfTheFixture) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    const std::string wide = "!x 33 sfloat 4 filter a.c 3000000000.0 0.5 0 0 ;\n";
    d.write_inputs(wide, "");
    RunResult r;
    d.simulate("-Ec -algoc", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(format_columns(d.table("simvar.lst"), "x"), "32 0 2 1");

    d.simulate("-float -Ec -algoc", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "selvik:Warning:The value of an integer part may exceed the maximum bit. Therefore, it does "
                     "not change into a fixed decimal point. 'a.c:4:x'\n");
    EXPECT_EQ(format_columns(d.table("simvar.lst"), "x"), "32 0 3 0");

    std::string max16 = kDriverArgs;
    max16.replace(max16.find(" 32 0 1 1 "), 10, " 16 0 1 1 ");
    struct Case {
        const char *bounds, *style, *format;
    } cases[] = {
        {"0.1 0.01 0 0", "-algoc", "1 15 1 2"},
        {"0.3 0.3 0 0", "-algoc", "2 14 0 0"},
        {"0.1 0.01 0 0", "-dsp", "1 15 0 0"},
    };
    for (const Case &k : cases) {
        d.write_inputs(std::string("!x 1 sfloat 4 filter a.c ") + k.bounds + " ;\n", "");
        r = d.selvad(max16 + " -Ec " + k.style);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(format_columns(d.table("simvar.lst"), "x"), k.format) << k.bounds << " " << k.style;
    }
}

TEST(SelvadRetype, DeclarationsStructCopiesExternsAndPrototypes) {
    Design d(Sources{{"h.h", "double f2(double v);\n"},
                     {"a.c", R"(#include <stdio.h>
#include "h.h"
struct In { double w; };
struct S { double a; int b; struct In in; };
struct Outer { struct Nest { double q; } n; int c; };
typedef struct { double re; double im; } T;
double gain = 1.5;
struct S s;
double f3(double v) { return v + 1.0; }
void inner(double a[], double b8[8])
{
    double f3(double);
    b8[1] = f3(a[0]);
}
void m(unsigned int u0)
{
    unsigned int u;
    const double k = 0.5;
    double a[2], b8[8];
    T t1, t2;
    struct Outer o;
    a[0] = u0;
    inner(a, b8);
    u = u0 + 1;
    t1.re = a[0] * k;
    t2.im = t1.re + b8[1];
    s.a = f2(t2.im) + gain;
    s.b = u;
    s.in.w = s.a;
    o.n.q = s.in.w;
    o.c = s.b;
    gain = o.n.q + o.c;
}
double f2(double v) { return v * 2.0; }
int main(int argc, char *argv[])
{
    m(3u); //brivan module
    printf("%f %f %d\n", gain, s.a, s.b);
    return 0;
}
)"},
                     {"b.c", R"(extern double gain;
static double f2(double);
double other(void) { return gain; }
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "$port_def m_1 {\n}\n");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string &a = c["a.c"], &b = c["b.c"];
    // The header's prototype of a converted function returns the class.
    expect_in_order(a, {"bvn_Fixed f2( \nbvn_Fixed v \n);"});
    // Struct copies follow their originals, members retyped; a member's own
    // struct type (Nest, met only while Outer is copied) is copied too.
    expect_in_order(a, {"struct In {\n    double w;\n};", "struct _bvn_In {\n    bvn_Fixed w;\n};",
                        "struct S {\n    double a;\n    int b;\n    struct In in;\n};",
                        "struct _bvn_S {\n    bvn_Fixed a;\n    bvn_Int b;\n    struct _bvn_In in;\n};",
                        "struct _bvn_Nest {\n    bvn_Fixed q;\n};",
                        "struct _bvn_Outer {\n    struct _bvn_Nest n;\n    bvn_Int c;\n};"});
    // Two variables of one typedef'd struct: one struct copy, one typedef copy.
    size_t first = a.find("typedef struct _bvn_");
    EXPECT_NE(first, std::string::npos) << a;
    EXPECT_EQ(a.find("typedef struct _bvn_", first + 1), std::string::npos) << a;
    expect_in_order(a, {" _bvn_T ;", "    _bvn_T t1;\n    T _bvntmp_t1;\n    _bvn_T t2;\n    T _bvntmp_t2;\n"});
    // Globals: the converted declaration takes the prefixed name.
    expect_in_order(a, {"bvn_Fixed _bvntmp_gain = 1.5;\ndouble gain = 1.5;\n", "struct _bvn_S _bvntmp_s;\nstruct S s;\n"});
    // Parameters: sized arrays keep their size, unsized ones become pointers.
    expect_in_order(a, {"void inner(\n    bvn_Fixed a[],\n    bvn_Fixed b8[8]\n){\n", "static double *_bvntmp_a;",
                        "bvn_Fixed f3( \n    bvn_Fixed  \n);"});
    EXPECT_NE(a.find("static double _bvntmp_b8[8];"), std::string::npos) << a;
    expect_in_order(a, {"void m(\n    bvn_UInt u0\n){\n    static unsigned int _bvntmp_u0;\n",
                        "    bvn_UInt u;\n    unsigned int _bvntmp_u;\n",
                        "    bvn_Fixed k = 0.5;\n    double _bvntmp_k = 0.5;\n",
                        "    struct _bvn_Outer o;\n    struct Outer _bvntmp_o;\n"});
    expect_in_order(a, {"bvn_Fixed f2(\n    bvn_Fixed v\n){\n"});
    // Return values and struct members get no shadow; main is not converted.
    for (const char *absent : {"_bvntmp__bvn_FNC", "_bvntmp_s.a;", "const double", "_bvntmp_argc"})
        EXPECT_EQ(a.find(absent), std::string::npos) << absent << "\n" << a;
    // b.c: the simulated global, the plain one at the end of the chain; the
    // static prototype of another source keeps its type.
    expect_in_order(b, {"extern bvn_Fixed _bvntmp_gain;\nextern double gain;\nstatic double f2( \ndouble  \n);"});
    EXPECT_TRUE(d.compiles_as_simulation({"a.c", "b.c"}));
}

} // namespace
