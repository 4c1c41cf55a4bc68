// The source binding on real C: the design elaborated by the driver, selvad
// run with the driver's line, its graph written back as C by gastor, and the
// lines the binding wrote checked; the sources compiled against the
// run-time header, and a small design run through run_sim.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "selvad_harness.h"

namespace {

using namespace selvad_test;

// Each text occurs, in this order.
void expect_in_order(const std::string &c, std::initializer_list<std::string> texts) {
    size_t at = 0;
    for (const std::string &t : texts) {
        size_t found = c.find(t, at);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << t << "\n" << c;
        if (found != std::string::npos) at = found + t.size();
    }
}

size_t count_of(const std::string &c, const std::string &t) {
    size_t n = 0;
    for (size_t at = c.find(t); at != std::string::npos; at = c.find(t, at + 1)) ++n;
    return n;
}

// The variable number of a record in simvar.lst.
std::string number_of(const Design &d, const std::string &name) {
    std::string line = var_line(d.table("simvar.lst"), name);
    return line.substr(0, line.find(' '));
}

std::string stage_include() { return std::string(BRIVAN_STAGE) + "/libbrivan/include"; }

// The simulation sources (hedrin adds the run-time header) built with the
// driver's run_sim line; the design's main is the test bench _main.
RunResult build_simulation(const Design &d, const std::vector<std::string> &sources, bool syntax_only) {
    std::string names;
    for (const std::string &s : sources) names += " qel_work/sim/sim_" + s;
    RunResult h = testutil::run(testutil::tool("hedrin") + " -write -inc qel_work/infoinclude.icd" + names +
                                    " -s _sim.c -add stdlib.h -add signal.h -add bvnsim2.h",
                                d.path());
    EXPECT_EQ(h.status, 0) << h.out << h.err;
    std::string built;
    for (const std::string &s : sources) built += " qel_work/sim/sim_" + s + "_sim.c";
    std::string flags = "-I '" + stage_include() + "' -I . ";
    if (syntax_only) return testutil::run("g++ -m32 -x c++ -fsyntax-only " + flags + built, d.path());
    return testutil::run("g++ -m32 -O2 -x c++ " + flags + built + " -x none -L '" + std::string(BRIVAN_STAGE) +
                             "/libbrivan/lib' -o qel_work/run_sim -lm -lkolmar -lbvnsim",
                         d.path());
}

const char kConverted[] = R"(#include <math.h>
#include <stdio.h>
#include <stdlib.h>
struct St { double a; double b[4]; };
void h(double *a, double *y, double *p);
double res;
double q(double u) { return u + 0.5; }
int qi(int n) { return n; }
double sum2(double v[2]) { return v[0] + v[1]; }
void f(double x)
{
    double a;
    int k;
    double s[2];
    struct St st;
    double y, z, w;
    double *p;
    int i;
    k = 1;
    i = qi(k);
    p = s;
    s[0] = x;
    s[1] = sum2(s);
    a = s[i] * x;
    w = a / x;
    y = sin(x);
    z = tan(y);
    st.a = a;
    st.b[0] = st.a;
    h(s, &y, p);
    if (k) y = q(y);
    printf("%f\n", y);
    free(p + i);
    res = z + y + st.b[0] + w;
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    printf("%f\n", res);
    return 0;
}
)";

TEST(SelvadBind, ConvertedFunctionIsBoundAndItsCallsTreated) {
    Design d(Sources{{"a.c", kConverted}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "$port_def f_1 {\n}\n");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string &a = c["a.c"];
    size_t body = a.find("void f(");
    ASSERT_NE(body, std::string::npos) << a;
    std::string f = a.substr(body, a.find("\nint main", body) - body);
    // Push, argument binds (an array argument gets none), local binds (a
    // pointer gets none), a struct's address pair and member binds.
    expect_in_order(f, {"_BVNSIM_SttPush() ;",
                        "x.bind(" + number_of(d, "x") + ", 0, 0, (void*)&_bvntmp_x) ;",
                        "a.bind(" + number_of(d, "a") + ", 0, 0, (void*)&_bvntmp_a) ;",
                        "k.bind(" + number_of(d, "k") + ", 0, (void*)&_bvntmp_k) ;",
                        "s->bind(" + number_of(d, "s") + ", 2, 0, 0, (void*)_bvntmp_s) ;",
                        "_BVNSIM_SttSetAddr((void*)&st, (void*)&_bvntmp_st) ;",
                        "st.a.bind(" + number_of(d, "st.a") + ", 0, 0, (void*)&_bvntmp_st.a) ;",
                        "st.b->bind(" + number_of(d, "st.b") + ", 4, 0, 0, (void*)_bvntmp_st.b) ;"});
    size_t sum2 = a.find("sum2(");
    EXPECT_EQ(a.find("v->bind", sum2), std::string::npos) << a;
    EXPECT_NE(a.find("_BVNSIM_SttPush() ;", sum2), std::string::npos) << a;
    EXPECT_EQ(f.find("p.bind"), std::string::npos) << f;
    EXPECT_EQ(f.find("p->bind"), std::string::npos) << f;
    // Math calls take the widths of the assigned variable.
    EXPECT_NE(f.find("bvnMath_sin( x, y.f_width )"), std::string::npos) << f;
    EXPECT_NE(f.find("bvnMath_tan( y, z.i_width, z.f_width )"), std::string::npos) << f;
    // The unconverted call: transfers before, casts, transfers back at the end.
    expect_in_order(f, {"s->ToShadowData(0) ;", "y.ToShadowData(0) ;", "p->ToShadowData(0) ;",
                        "h( (double*)s->getadr(), (double*)y.getadr(), (double*)p->getadr() ) ;",
                        "s->FromShadowData(1) ;", "y.FromShadowData(1) ;", "p->FromShadowData(1) ;"});
    EXPECT_NE(f.find("printf( \"%f\\n\", (double)y ) ;"), std::string::npos) << f;
    EXPECT_EQ(count_of(f, "y.ToShadowData"), 1u) << f;
    EXPECT_EQ(f.find("free((double"), std::string::npos) << f;
    // A call of a converted function is followed by the pop.
    expect_in_order(f, {"y = _bvn_FNC_q = q( y ) ;\n        _BVNSIM_SttPop() ;"});
    // Index and condition casts; a returned value is not cast.
    EXPECT_NE(a.find("return n ;"), std::string::npos) << a;
    EXPECT_NE(f.find("s[(int)i]"), std::string::npos) << f;
    EXPECT_NE(f.find("if( (int)k ){"), std::string::npos) << f;
    // Products and quotients into floating variables are announced.
    expect_in_order(f, {"__bvnsim_calcResultVar( a.varNo, 0 ) ;\n    a = (", "__bvnsim_calcResultVar( w.varNo, 0 ) ;\n    w = ("});
    EXPECT_EQ(d.table("simexp.lst"), "div " + number_of(d, "w") + ":w " + number_of(d, "__brivan_div_000000") +
                                         ":__brivan_div_000000 " + number_of(d, "__brivan_div_000001") +
                                         ":__brivan_div_000001 ;\n");
    RunResult built = build_simulation(d, {"a.c"}, true);
    EXPECT_EQ(built.status, 0) << built.err;
}

// A test bench that passes scalars: the simulation program, built with the
// driver's line and the run-time libraries, runs to its end, prints what the
// design prints and leaves the profile result.
TEST(SelvadBind, ScalarDesignRunsThroughTheSimulation) {
    const char *design = R"(#include <math.h>
#include <stdio.h>
double sq(double u) { return u * u; }
void f(double x)
{
    double y, z, w;
    int k;
    double s[2];
    k = 1;
    s[0] = x;
    s[1] = sin(x);
    y = s[k] * x;
    z = sq(y);
    w = z / (x + 1.0);
    printf("%f %f %f\n", y, z, w);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    f(0.25); //brivan module
    return 0;
}
)";
    Design d(Sources{{"a.c", design}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "$port_def f_1 {\n}\n");
    RunResult r;
    d.simulate("", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    // The design's main is the test bench, which the run-time's main calls.
    std::string source = d.file("qel_work/sim/sim_a.c");
    std::string text = read_file(source);
    size_t main_at = text.find("\nint main(");
    ASSERT_NE(main_at, std::string::npos) << text;
    write_file(source, text.replace(main_at, 10, "\nint _main("));
    RunResult built = build_simulation(d, {"a.c"}, false);
    ASSERT_EQ(built.status, 0) << built.err;
    RunResult run = testutil::run("./qel_work/run_sim </dev/null", d.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("bvnsim:")), "0.239713 0.057462 0.038308\n0.061851 0.003826 0.003060\n")
        << run.out;
    EXPECT_NE(read_file(d.file("qel_work/result.pfl")).find("!w "), std::string::npos);
}

} // namespace
