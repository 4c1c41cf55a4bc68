// The source binding on real C: the design elaborated by the driver, selvad
// run with the driver's line, its graph written back as C by gastor, and the
// lines the binding wrote checked; the sources compiled against the
// run-time header, and a small design run through run_sim.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cdfg.h"
#include "selvad_harness.h"
#include "sim_bind.h"
#include "sim_ports.h"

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

// The variable number of a record in simvar.lst; with a function, of the
// record of that function (the test bench's copy of an argument has the
// parameter's name too).
std::string number_of(const Design &d, const std::string &name, const std::string &function = "") {
    for (const std::string &line : lines_of(d.table("simvar.lst"))) {
        std::string rest = " " + after_number(line) + " ";
        size_t a = rest.find(' ', 1), b = rest.find(' ', a + 1);
        if (b == std::string::npos || rest.substr(b + 1, name.size() + 1) != name + " ") continue;
        if (function.empty() || rest.find(" " + function + " ", b + name.size()) != std::string::npos)
            return line.substr(0, line.find(' '));
    }
    return "";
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

// The id of the first node of the kind in a graph.
int32_t first_of_kind(const std::string &path, int32_t kind) {
    CdfgGraph *g = cdfg_read(path.c_str());
    int32_t found = 0;
    for (int32_t id = 1; g && id <= g->last_id && !found; ++id)
        if (cdfg_kind(g, id) == kind) found = id;
    cdfg_free(g);
    return found;
}

// Records the module calls of a.c with the profiling run (port list, watch
// files, profile; a loop count table the test wrote is kept), runs selvad and
// builds the simulation program, whose test bench _main replays the recorded
// calls through the simulated targets.
RunResult build_and_run(const Design &d, std::string *source_text, const std::string &options = "") {
    std::string loops = d.file("qel_work/loop.lst");
    bool own_loops = std::filesystem::exists(loops);
    std::string loop_text = own_loops ? read_file(loops) : "";
    RunResult rec = d.brivan("-amdl -i a.c");
    EXPECT_EQ(rec.status, 0) << rec.out << rec.err;
    if (own_loops) write_file(loops, loop_text);
    RunResult r;
    d.simulate(options, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string text = read_file(d.file("qel_work/sim/sim_a.c"));
    if (source_text) *source_text = text;
    EXPECT_NE(text.find("\nint __main("), std::string::npos) << text;
    EXPECT_NE(text.find("\nint _main("), std::string::npos) << text;
    RunResult built = build_simulation(d, {"a.c"}, false);
    EXPECT_EQ(built.status, 0) << built.err;
    return testutil::run("./qel_work/run_sim </dev/null", d.path());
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
    d.write_inputs("", "");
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
                        "x.bind(" + number_of(d, "x", "f") + ", 0, 0, (void*)&_bvntmp_x) ;",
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
    EXPECT_NE(f.find("(p + (int)i)"), std::string::npos) << f;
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
    d.write_inputs("", "");
    RunResult run = build_and_run(d, nullptr);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The search prints at the formats it chose: each value stays within 1% of
    // its column's peak in the double-precision run.
    const double expected[2][3] = {{0.239713, 0.057462, 0.038308}, {0.061851, 0.003826, 0.003060}};
    double got[2][3] = {};
    ASSERT_EQ(std::sscanf(run.out.c_str(), "%lf %lf %lf %lf %lf %lf", &got[0][0], &got[0][1], &got[0][2], &got[1][0],
                          &got[1][1], &got[1][2]),
              6)
        << run.out;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(got[row][col], expected[row][col], 0.01 * expected[0][col]) << run.out;
    EXPECT_NE(read_file(d.file("qel_work/result.pfl")).find("!w "), std::string::npos);
}

} // namespace

namespace {

const char kProgramLevel[] = R"(#include <stdio.h>
#include <stdlib.h>
double sq(double u) { return u * u; }
void f(double x)
{
    static double acc = 0.5;
    static double acc2 = 0.25;
    double *p;
    double y;
    int n, k;
    n = 8;
    p = (double *)malloc(n * sizeof(double));
    for (k = 0; k < n; k++) {
        p[k] = sq(x) + acc;
    }
    y = sq(p[1]) + acc2;
    acc = acc + y;
    printf("%f %f\n", y, acc);
    free(p);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    f(0.25); //brivan module
    return 0;
}
)";

// Statics, an allocation, a loop and calls between converted functions: the
// lines written for each, the record order, and the program run.
TEST(SelvadBind, StaticsAllocationLoopAndCallResultsRun) {
    Design d(Sources{{"a.c", kProgramLevel}}, "-s_nopv");
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    int32_t loop = first_of_kind(d.file("qel_work/elb/elb_norvik.cdfg"), CFG_LOOP_BEGIN);
    ASSERT_NE(loop, 0);
    write_file(d.file("qel_work/loop.lst"), "# loop counts\n" + std::to_string(loop) + " 8\n");
    std::string c;
    RunResult run = build_and_run(d, &c);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The chosen run's lines: the search may take any formats within the
    // default rate, half a percent of each printed column's peak.
    {
        std::istringstream printed(run.out.substr(0, run.out.find("bvnsim:")));
        const double want[2][2] = {{0.8125, 1.3125}, {2.140625, 3.453125}};
        for (int row = 0; row < 2; ++row) {
            double y = 0, acc = 0;
            ASSERT_TRUE(printed >> y >> acc) << run.out;
            EXPECT_NEAR(y, want[row][0], 0.005 * want[1][0]) << run.out;
            EXPECT_NEAR(acc, want[row][1], 0.005 * want[1][1]) << run.out;
        }
    }
    std::string p = number_of(d, "p");
    expect_in_order(c, {"    static bvn_Fixed acc = 0.5;\n    double _GBIND_acc = 0.5;\n",
                        "    extern int _STATIC_INIT_Sw_var_0;\n", "_BVNSIM_SttPush() ;",
                        "    if( _STATIC_INIT_Sw_var_0 ){\n    acc = _GBIND_acc ;\n",
                        "    acc2 = _GBIND_acc2 ;\n", "    _STATIC_INIT_Sw_var_0 = 0;\n    }\n",
                        "    _bvntmp_p = (double*)malloc( (unsigned int)__brivan_tmp_000001 ) ;\n"
                        "    p = (bvn_Fixed *)malloc( (unsigned int)__brivan_tmp_000001 ) ;\n"
                        "    p->bind( " + p + ", (__brivan_tmp_000001 / sizeof( bvn_Fixed  )), 0, 0, (void*)_bvntmp_p ) ;\n"
                        "    __fp$Cnt0000 = 0 ;\n    for(",
                        "        __brivan_tmp_000002 = _bvn_FNC_sq = sq( x ) ;\n        _BVNSIM_SttPop() ;\n",
                        "        ++__fp$Cnt0000 ;\n        if( __fp$Cnt0000 == 9 ){ printf( \"Sim Warning : Over profile "
                        "loop counter 'a.c:13', 8\\n\" ); }\n        if( __fp$Cnt0000 >= 13 ){ __bvnsim_error |= 1; break; }\n    }",
                        "    __brivan_tmp_000003 = _bvn_FNC_sq = sq( p[1] ) ;\n",
                        "int _STATIC_INIT_Sw_var_0;\n", "    _STATIC_INIT_Sw_var_0 = 1 ;\n"});
    // One shared temporary; the size variable is an integer of its width.
    EXPECT_EQ(count_of(c, "bvn_Fixed _bvn_FNC_sq;"), 1u) << c;
    EXPECT_NE(var_line(d.table("simvar.lst"), "__brivan_tmp_000001").find(" 32 0 0 0 "), std::string::npos);
    // simvar.lst: class (second column) never rises along the table.
    int last = 5;
    for (const std::string &line : lines_of(d.table("simvar.lst"))) {
        if (line.empty() || line[0] == '$') continue;
        int cls = std::stoi(line.substr(line.find(' ') + 1));
        EXPECT_LE(cls, last) << d.table("simvar.lst");
        last = cls;
    }

    // A count below the real trip count: the warning, the guard, a failed run.
    write_file(d.file("qel_work/loop.lst"), std::to_string(loop) + " 1\n");
    d.write_inputs("", "");
    run = build_and_run(d, nullptr);
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sim Warning : Over profile loop counter 'a.c:13', 1\n"), std::string::npos) << run.out;
}

} // namespace

namespace {

// The handler and its set-up, put into the design's main, compiled natively
// with a function that recurses without end: the overflow is reported.
TEST(SelvadBind, StackOverflowIsReported) {
    Design d(Sources{{"a.c", R"(#include <stdio.h>
double g0;
void f(double x) { g0 = x * 2.0; }
int down(int n)
{
    int buf[64];
    buf[0] = n;
    buf[63] = down(n + 1);
    return buf[0] + buf[63];
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    printf("%d\n", down(argc));
    return 0;
}
)"}});
    ASSERT_TRUE(d.ok());
    CdfgGraph *g = cdfg_read(d.file("qel_work/elb/elb_norvik.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    sim_find_main(g);
    ASSERT_NE(sim_main_function, 0);
    int32_t main_fn = sim_main_function;
    sim_make_signal_handler(g, main_fn);
    sim_insert_sigaction_setup(g, main_fn);
    sim_main_function = 0;
    ASSERT_EQ(cdfg_write(g, d.file("qel_work/sim/stk.cdfg").c_str()), 0);
    cdfg_free(g);
    std::string c = d.gastor_c("qel_work/sim/stk.cdfg", "a.c", "stk_");
    expect_in_order(c, {"static void signal_handler(\n    int sig, siginfo_t* sig_info, void* sig_data\n)", "int main(",
                        "struct sigaction newAct, oldAct;", "printf("});
    write_file(d.file("stk.c"), "#include <signal.h>\n#include <stdio.h>\n#include <stdlib.h>\n" + c);
    RunResult built = testutil::run("gcc -O0 -w stk.c -o stk", d.path());
    ASSERT_EQ(built.status, 0) << built.err << c;
    RunResult run = testutil::run("./stk", d.path());
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    EXPECT_EQ(run.err, "Error:Stack overflow occurred. \n");
    RunResult cxx = testutil::run("g++ -m32 -x c++ -fsyntax-only stk.c", d.path());
    EXPECT_EQ(cxx.status, 0) << cxx.err;
}

} // namespace

namespace {

const char kDebugDesign[] = R"(#include <stdio.h>
struct S { double a; double b; };
double h2(double u) { return u + 1.0; }
void f(double y)
{
    double x, z, a, b, w;
    double *p, *q;
    int k, c;
    struct S s, t;
    z = 0.5;
    a = y; b = z;
    c = 1;
    x = y + z;
    k = 3;
    p = &a;
    q = p;
    x = c ? a : b;
    w = h2(y);
    s.a = x;
    t = s;
    x = -y;
    printf("%f %f %f\n", x, w, *q);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    return 0;
}
)";

// The debug forms, in the order they stand around their statements; the
// program still runs.
TEST(SelvadBind, DebugCallsAroundAssignmentsAndCalls) {
    Design d(Sources{{"a.c", kDebugDesign}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("-simdbg", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string &a = c["a.c"];
    expect_in_order(a, {"    _BVNSIM_debug_asgn( \"c\", \"1\", \"a.c\", 12 ) ;\n    c = 1 ;\n    _BVNSIM_debug_var( &c ) ;\n",
                        "    _BVNSIM_debug_exp( 14, \"x\", \"y\", \"z\", \"a.c\", 13 ) ;\n"
                        "    _BVNSIM_debug_var( &y ) ;\n    _BVNSIM_debug_var( &z ) ;\n    x = (y + z) ;\n"
                        "    _BVNSIM_debug_var( &x ) ;\n",
                        "    _BVNSIM_debug_asgn( \"k\", \"3\", \"a.c\", 14 ) ;\n    k = 3 ;\n    _BVNSIM_debug_var( &k ) ;\n"
                        "    p = &a ;\n    q = p ;\n",
                        "    _BVNSIM_debug_exp( \"x\", \"c\", \"a\", \"b\", \"a.c\", 17 ) ;\n    _BVNSIM_debug_var( &c ) ;\n"
                        "    _BVNSIM_debug_var( &a ) ;\n    _BVNSIM_debug_var( &b ) ;\n    x = (",
                        "    _BVNSIM_debug_call( 0, \"w\", \"h2\", \"a.c\", 18 ) ;\n    w = _bvn_FNC_h2 = h2( y ) ;\n"
                        "    _BVNSIM_debug_call( 1, \"w\", \"h2\", \"a.c\", 18 ) ;\n    _BVNSIM_debug_var( &w ) ;\n",
                        "    _BVNSIM_debug_var( &(s.a) ) ;\n",
                        "    _BVNSIM_debug_asgn( \"t\", \"s\", \"a.c\", 20 ) ;\n    t = s ;\n",
                        "    _BVNSIM_debug_exp( 2, \"x\", \"y\", \"a.c\", 21 ) ;\n    _BVNSIM_debug_var( &y ) ;\n"});
    // Bind texts and calls without definition or target get nothing.
    EXPECT_EQ(count_of(a, "_BVNSIM_debug_call"), 2u) << a;
    EXPECT_EQ(a.find("_BVNSIM_debug_var( &s )"), std::string::npos) << a;
    EXPECT_NE(d.table("simopt.txt").find("-debug\n"), std::string::npos);
    RunResult run = build_and_run(d, nullptr, "-simdbg");
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    // -simdbgf: only the named converted function.
    c = d.simulate("-simdbgf h2", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    size_t h2 = c["a.c"].find("h2(");
    size_t f = c["a.c"].find("void f(");
    EXPECT_NE(c["a.c"].find("_BVNSIM_debug_exp( 14, \"__brivan_tmp_000000\""), std::string::npos) << c["a.c"];
    EXPECT_LT(h2, f);
    EXPECT_EQ(c["a.c"].find("_BVNSIM_debug", f), std::string::npos) << c["a.c"];
    c = d.simulate("-simdbgf main", &r);
    EXPECT_EQ(c["a.c"].find("_BVNSIM_debug"), std::string::npos) << c["a.c"];
}

} // namespace

namespace {

// The id of the first declaration of that name in a graph.
int32_t decl_id(const std::string &path, const char *name) {
    CdfgGraph *g = cdfg_read(path.c_str());
    int32_t found = 0;
    for (int32_t id = 1; g && id <= g->last_id && !found; ++id) {
        const char *n = cdfg_kind(g, id) == CFG_DECLARE ? cdfg_get_string(g, id, CfgDecl_NAME) : nullptr;
        if (n && !std::strcmp(n, name)) found = id;
    }
    cdfg_free(g);
    return found;
}

// One pointer reaching two variables: the three records share group 1 in
// simvar.lst; without pointer relations no record has a group.
TEST(SelvadBind, PointerLinkedVariablesShareOneGroup) {
    Design d(Sources{{"a.c", R"(#include <stdio.h>
void f(double x)
{
    double a, b, c;
    double *p;
    a = x;
    b = x * 0.5;
    c = x + 1.0;
    p = &a;
    *p = c;
    p = &b;
    printf("%f %f\n", a, *p);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    return 0;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    RunResult r;
    d.simulate("", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"p", "a", "b", "c"}) {
        std::string line = var_line(d.table("simvar.lst"), name);
        EXPECT_EQ(line.substr(line.size() - 9), " double 1") << line; // no group column
    }
    std::string graph = d.file("qel_work/elb/elb_norvik.cdfg");
    std::string p = std::to_string(decl_id(graph, "p")), a = std::to_string(decl_id(graph, "a")),
                b = std::to_string(decl_id(graph, "b"));
    write_file(d.file("qel_work/vartab.lst"), "1 a.c 1 f 1 p " + p + " auto - 1 - -\n2 a.c 1 f 1 a " + a +
                                                  " auto - 0 - -\n3 a.c 1 f 1 b " + b + " auto - 0 - -\n");
    write_file(d.file("qel_work/ptrtab.lst"), "i a.c 1 f 1 x " + p + " 1 - 2 - " + p + " 1 - 3 -\n");
    d.simulate("", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"p", "a", "b"}) {
        std::string line = var_line(d.table("simvar.lst"), name);
        EXPECT_EQ(line.substr(line.size() - 11), " double 1 1") << line;
    }
    std::string c = var_line(d.table("simvar.lst"), "c");
    EXPECT_EQ(c.substr(c.size() - 9), " double 1") << c;
}

} // namespace

namespace {

// A global used through `extern` in another file is the one converted global
// there too; a float variant of a math function is simulated as its double
// function for every output style, since every back end converts it so.
TEST(SelvadBind, ExternGlobalOfAnotherFileAndFloatMathVariants) {
    Design d(Sources{{"a.c", R"(#include <math.h>
#include <stdio.h>
double gain = 1.5;
void g2(double x);
void f(double x)
{
    double y;
    y = sinf(x);
    y = sinf(y);
    g2(y);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    printf("%f\n", gain);
    return 0;
}
)"},
                     {"b.c", R"(extern double gain;
void g2(double x)
{
    double z;
    z = x * gain;
    gain = z;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    expect_in_order(c["b.c"], {"extern bvn_Fixed _bvntmp_gain;", " = _bvntmp_gain ;", "    _bvntmp_gain = z ;"});
    expect_in_order(c["a.c"], {"y = bvnMath_sin( x, y.f_width ) ;", "y = bvnMath_sin( y, y.f_width ) ;",
                               "printf( \"%f\\n\", gain ) ;"});
    RunResult built = build_simulation(d, {"a.c", "b.c"}, true);
    EXPECT_EQ(built.status, 0) << built.err;

    c = d.simulate("-ansic", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    expect_in_order(c["a.c"], {"y = bvnMath_sin( x, y.f_width ) ;", "y = bvnMath_sin( y, y.f_width ) ;"});
    built = build_simulation(d, {"a.c", "b.c"}, true);
    EXPECT_EQ(built.status, 0) << built.err;
}

} // namespace

namespace {

// Struct blocks are bound member by member in element loops with numbers of
// their own, which the loop counters leave alone (eight elements, more than
// a guard without a count would allow).
TEST(SelvadBind, AllocatedStructsAreBoundElementByElement) {
    Design d(Sources{{"a.c", R"(#include <stdio.h>
#include <stdlib.h>
struct P { double v; double w[2]; };
void f(double x)
{
    struct P *s;
    struct P *t;
    double y;
    int n;
    n = 8;
    s = (struct P *)malloc(n * sizeof(struct P));
    t = (struct P *)malloc(n * sizeof(struct P));
    s[7].v = x;
    s[7].w[1] = x * 2.0;
    t[6].v = s[7].w[1];
    y = t[6].v + s[7].v;
    printf("%f\n", y);
    free(s);
    free(t);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    return 0;
}
)"}},
             "-s_nopv");
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    std::string c;
    RunResult run = build_and_run(d, &c);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("bvnsim:")), "1.500000\n") << run.out;
    expect_in_order(c, {"    _bvntmp_s = (struct P *)malloc(", "    s = (struct _bvn_P *)malloc(",
                        "for( int _bvn_D0 = 0; (_bvn_D0 < (__brivan_tmp_000000 / sizeof( struct _bvn_P  ))); _bvn_D0++ ){",
                        "        s[_bvn_D0].v.bind( " + number_of(d, "s.v") + ", 0, 0, (void*)&(_bvntmp_s[_bvn_D0].v) ) ;",
                        "        s[_bvn_D0].w->bind( " + number_of(d, "s.w") + ", 2, 0, 0, (void*)_bvntmp_s[_bvn_D0].w ) ;",
                        "for( int _bvn_D1 = 0;", "t[_bvn_D1].v.bind("});
    EXPECT_EQ(c.find("__fp$Cnt"), std::string::npos) << c;
}

} // namespace

namespace {

// Structs handed to unconverted code: member transfers (nested struct and
// array members included), the address the run-time gives as the argument,
// transfers back only after a pass by address; the sources compile.
TEST(SelvadBind, StructsPassedToUnconvertedCode) {
    Design d(Sources{{"a.c", R"(#include <stdio.h>
struct S { double a; double b[2]; struct T { double c; } t; };
typedef struct { double re, im; } C;
void show(struct S s);
void fill(struct S *s);
void showc(C c);
void f(double x)
{
    struct S s;
    C z;
    s.a = x;
    s.b[1] = x * 2.0;
    s.t.c = x;
    z.re = x;
    show(s);
    fill(&s);
    showc(z);
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    return 0;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string transfer = "    s.a.ToShadowData(0) ;\n    s.b->ToShadowData(0) ;\n    s.t.c.ToShadowData(0) ;\n";
    expect_in_order(c["a.c"], {"    _BVNSIM_SttSetAddr((void*)&s.t, (void*)&_bvntmp_s.t) ;\n",
                               transfer + "    show( (struct S )_BVNSIM_SttGetAddr( (void*)&s ) ) ;\n",
                               transfer + "    fill( (struct S *)_BVNSIM_SttGetAddr( (void*)&s ) ) ;\n"
                                          "    s.a.FromShadowData(0) ;\n    s.b->FromShadowData(0) ;\n"
                                          "    s.t.c.FromShadowData(0) ;\n",
                               "    z.re.ToShadowData(0) ;\n    z.im.ToShadowData(0) ;\n"
                               "    showc( (C )_BVNSIM_SttGetAddr( (void*)&z ) ) ;\n"});
    EXPECT_EQ(count_of(c["a.c"], "FromShadowData"), 3u) << c["a.c"];
    RunResult built = build_simulation(d, {"a.c"}, true);
    EXPECT_EQ(built.status, 0) << built.err;
}

} // namespace

namespace {

// -bs_mode: the constant listed in simconst.lst is handed on under its
// declaration's name; a syntax error keeps the blocks read so far.
TEST(SelvadBind, BlockInformationNamesConstantDeclarations) {
    Design d(Sources{{"a.c", R"(void f(double x)
{
    double y;
    y = x * 0.25;
}
int main(int argc, char *argv[])
{
    f(0.5); //brivan module
    return 0;
}
)"}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("", "");
    RunResult r = d.selvad();
    ASSERT_EQ(r.status, 0) << r.out;
    std::string consts = d.table("simconst.lst"); // "0.25 __brivan_cnst_000000 <id>"
    ASSERT_FALSE(consts.empty());
    std::string id = consts.substr(consts.rfind(' ') + 1);
    id.pop_back();
    write_file(d.file("qel_work/bs_info.txt"), "$block_begin 1\n$type 2\n$func f\n$file a.c\n$line 3\n$var_begin\n"
                                               "y a b 1\n$var_end\n$const_begin\nk s t 4 " + id + "\nk s t 5 99999\n"
                                               "$const_end\n$block_end\n$block_begin 2\n$Type 1\n");
    r = d.selvad(kDriverArgs + " -bs_mode");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "selvik:syntax error './qel_work/bs_info.txt' line=15\n");
    EXPECT_EQ(d.table("bs2_info.txt"),
              "$block_begin : 1 ;\n  $type : 2 ;\n  $func : f ;\n  $file : a.c ;\n  $line : 3 ;\n  $input_begin ;\n"
              "  $input_end ;\n  $output_begin ;\n  $output_end ;\n  $var_begin ;\n    y a b 1 ;\n"
              "    __brivan_cnst_000000 s t 4 ;\n  $var_end ;\n$block_end ;\n"
              "$block_begin : 2 ;\n  $type : 0 ;\n  $func : - ;\n  $file : - ;\n  $line : 0 ;\n  $input_begin ;\n"
              "  $input_end ;\n  $output_begin ;\n  $output_end ;\n  $var_begin ;\n  $var_end ;\n$block_end ;\n");
}

} // namespace
