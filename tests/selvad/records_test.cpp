// Declaration records and constant temporaries of real C: the rows of
// simvar.lst and simconst.lst that selvad writes for a converted design.
#include <gtest/gtest.h>

#include <string>

#include "selvad_harness.h"

namespace {

using namespace selvad_test;

// The rows of the named records, without their variable numbers.
std::string rows(const std::string &table, std::initializer_list<const char *> names) {
    std::string text;
    for (const char *n : names) text += after_number(var_line(table, n)) + "\n";
    return text;
}

TEST(SelvadRecords, ConstantsOfConvertedArithmetic) {
    Design d(Sources{{"c.c", fixture("constants.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "$port_def f_1 {\n}\n");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    // Only the literal beyond every width is an error; the run writes everything.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "selvik error : Over bit width c.c:f:16 '0x7fffffffffff'\n");
    // Floating literals anywhere, integer literals only as operands of
    // floating arithmetic; nothing from `i + 1`, `y = 3`, `return 0` or the
    // translate_off block.
    std::string literals;
    for (const std::string &line : lines_of(d.table("simconst.lst"))) literals += line.substr(0, line.find(' ')) + " ";
    EXPECT_EQ(literals, "0x7fffffffffff 2.5 2u 3.0 4 2 0.5 1.0 ");
    std::string var = d.table("simvar.lst");
    EXPECT_EQ(rows(var, {"__brivan_cnst_000001", "__brivan_cnst_000002", "__brivan_cnst_000005",
                         "__brivan_cnst_000006", "__brivan_cnst_000007"}),
              "0 0 __brivan_cnst_000001 2 30 0 0 0 0 1 4 half c.c double 0\n"
              "0 0 __brivan_cnst_000002 3 29 0 0 0 0 0 9 f c.c int 0\n"
              "0 0 __brivan_cnst_000005 3 29 0 0 0 1 0 14 f c.c int 0\n"
              "0 0 __brivan_cnst_000006 3 29 0 0 0 0 1 15 f c.c double 0\n"
              "0 0 __brivan_cnst_000007 48 0 0 0 0 1 0 16 f c.c int 0\n");
    std::string values = d.table("simvaldata.txt");
    std::string number = var_line(var, "__brivan_cnst_000002");
    number = number.substr(0, number.find(' '));
    EXPECT_NE(values.find("\n" + number + " 2 2 2 2\n"), std::string::npos) << values;
    const std::string &f = c["c.c"];
    for (const char *text : {"y = (__brivan_mul_000000 * __brivan_cnst_000002) ;", "i = (i + 1) ;", "y = 3 ;",
                             "z = __brivan_cnst_000004 ;", "y = _bvn_FNC_g2 = g2( __brivan_cnst_000006 ) ;", "return 0 ;",
                             "return __brivan_cnst_000001 ;", "z = (x + 7.5) ;"})
        EXPECT_NE(f.find(text), std::string::npos) << text << "\n" << f;

    // Rounding to nearest (the driver's -rnd r) gives floating literals one
    // integer bit more than their magnitude needs.
    std::string nearest = kDriverArgs;
    nearest.replace(nearest.find(" 1 1 a "), 7, " 1 0 a ");
    d.selvad(nearest);
    EXPECT_EQ(rows(d.table("simvar.lst"), {"__brivan_cnst_000001", "__brivan_cnst_000002", "__brivan_cnst_000006"}),
              "0 0 __brivan_cnst_000001 3 29 0 0 0 0 1 4 half c.c double 0\n"
              "0 0 __brivan_cnst_000002 3 29 0 0 0 0 0 9 f c.c int 0\n"
              "0 0 __brivan_cnst_000006 4 28 0 0 0 0 1 15 f c.c double 0\n");
}

TEST(SelvadRecords, ClassesStructsReturnsAndRegions) {
    Design d(Sources{{"r.c", R"(#include <stdio.h>
struct In { int b; };
struct S { double a; struct In in; };
struct S s;
int ia, ib, ic;
FILE *log_file;
double sq(double v) { return v * v; }
void m(int u, int v, double w)
{
    int x, y, p, q, unused;
    x = u * v;
    y = x * u;
    q = u + v;
    p = u * v;
    ia = q + p;
    s.a = sq(w);
    s.in.b = y / v;
    log_file = 0;
    //brivan translate_off
    {
        ib = u - v;
        if (u) ic = v;
    }
    //brivan translate_on
}
int main(int argc, char *argv[])
{
    m(3, 4, 0.5); //brivan module
    printf("%d %d %f %d\n", ia, s.in.b, s.a, ib);
    return 0;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "$port_def m_1 {\n}\n");
    RunResult r;
    d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string var = d.table("simvar.lst");
    // x = u*v directly followed by a multiplication: class 3; y and p are
    // followed by additions: class 2. Member records take the class of the
    // statement that first meets their struct variable (s.a = sq(w)). The
    // return value is listed under its function's name. The never-used
    // local has no record; the argument w has one.
    EXPECT_EQ(rows(var, {"x", "y", "p", "q", "ia", "s.a", "s.in.b", "sq", "w"}),
              "3 0 x 0 0 0 0 0 0 0 10 m r.c int 0\n"
              "2 0 y 0 0 0 0 0 0 0 10 m r.c int 0\n"
              "2 0 p 0 0 0 0 0 0 0 10 m r.c int 0\n"
              "1 0 q 0 0 0 0 0 0 0 10 m r.c int 0\n"
              "1 0 ia 0 0 0 0 0 0 0 5 $ r.c int 0\n"
              "0 0 s.a 0 0 0 0 0 0 1 3 $ r.c double 1\n"
              "0 0 s.in.b 0 0 0 0 0 0 0 2 $ r.c int 0\n"
              "0 0 sq 0 0 0 0 0 0 1 7 sq r.c double 1\n"
              "0 0 w 0 0 0 0 0 0 1 8 m r.c double 1\n");
    for (const char *absent : {" unused ", " s ", " ib ", " ic ", " log_file "})
        EXPECT_EQ(var.find(absent), std::string::npos) << absent << "\n" << var;
}

// A global defined in a.c and updated through `extern` in b.c is one
// variable: one record, known under its defining file.
TEST(SelvadRecords, ExternGlobalOfAnotherFileIsTheDefiningOne) {
    Design d(Sources{{"a.c", R"(#include <stdio.h>
double gain = 1.5;
void scale(double x);
int main(int argc, char *argv[])
{
    scale(2.0); //brivan module
    printf("%f\n", gain);
    return 0;
}
)"},
              {"b.c", R"(extern double gain;
void scale(double x)
{
    gain = gain * x;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("!gain 3 sfloat 2 _GLOBAL_ a.c 3 1.5 0 0 ;\n", "$port_def scale_1 {\n}\n");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string var = d.table("simvar.lst");
    int count = 0;
    for (const std::string &line : lines_of(var)) count += line.find(" gain ") != std::string::npos;
    EXPECT_EQ(count, 1) << var;
    EXPECT_EQ(after_number(var_line(var, "gain")).substr(0, 11), "2 0 gain 4 ") << var;
    EXPECT_NE(var_line(var, "gain").find(" 2 $ a.c double 0"), std::string::npos) << var;
    // b.c declares the simulated global and, at the end of its chain, the plain one.
    const std::string &b = c["b.c"];
    size_t sim = b.find("extern bvn_Fixed _bvntmp_gain;"), plain = b.find("extern double gain;");
    EXPECT_NE(sim, std::string::npos) << b;
    EXPECT_NE(plain, std::string::npos) << b;
    EXPECT_LT(sim, plain) << b;
    EXPECT_TRUE(d.compiles_as_simulation({"a.c", "b.c"}));
}

} // namespace
