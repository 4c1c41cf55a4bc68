// Which calls of the test bench become target and evaluation calls: the
// directive decides by its first word, and only statements of the bench's
// bodies count (not returns, loop conditions or call arguments).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cdfg.h"
#include "selvik_harness.h"

namespace {

using namespace selvik_test;

const char kDesign[] = R"(double g, h2, out;
void f(double v)
{
    out = v * g + h2;
}
int ev1(double v) { return v > 100.0; }
int ev2(double v) { return v > 200.0; }
int ev3(double v) { return v > 300.0; }
int ev4(double v) { return v > 400.0; }
int twice(int v) { return v * 2; }
int main(int argc, char *argv[])
{
    double r = 0.0;
    int k = 0;
    g = 0.5;
    h2 = 0.25;
    while (ev1(r)) //brivan evFunc
        r = r + 1.0;
    k = twice(ev2(r)); //brivan evFunc
    k = ev4(r); //brivan evFunc
                //brivan module
    f(g); //brivan module
          //brivan evFunc
    f(h2); //brivan Module
    if (k > 2)
        return ev3(r); //brivan evFunc
    return k;
}
)";

// The first call of the graph with that name.
int32_t find_call(CdfgGraph *g, const char *name) {
    for (int32_t id = 1; id <= g->last_id; ++id) {
        const char *n = cdfg_kind(g, id) == DFG_FUNC_CALL ? cdfg_get_string(g, id, DfgFuncCall_NAME) : nullptr;
        if (n && !std::strcmp(n, name)) return id;
    }
    return 0;
}

// Moves the directives of one call to another (the front end puts a line's
// directive on the outer call; the checker refuses it on an argument).
void move_directives(const std::string &path, const char *from, const char *to) {
    CdfgGraph *g = cdfg_read(path.c_str());
    ASSERT_NE(g, nullptr);
    int32_t a = find_call(g, from), b = find_call(g, to);
    ASSERT_TRUE(a && b);
    int32_t d = cdfg_get_node(g, a, DfgFuncCall_DIRECTIVE);
    cdfg_set_node(g, a, DfgFuncCall_DIRECTIVE, 0);
    cdfg_set_node(g, b, DfgFuncCall_DIRECTIVE, d);
    if (d) cdfg_set_prev(g, d, b);
    ASSERT_EQ(cdfg_write(g, path.c_str()), 0);
    cdfg_free(g);
}

TEST(SelvikScan, TargetAndEvaluationCallsOfTheBench) {
    Design d(Sources{{"a.c", kDesign}}, "-mev");
    ASSERT_TRUE(d.ok());
    move_directives(d.file("qel_work/elb/elb_norvik.cdfg"), "twice", "ev2");
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    struct Case {
        const char *text;
        bool wrapped;
    } cases[] = {
        {"ev1( r )", false},               // loop condition
        {"k = twice( ev2( r )", false},  // call argument
        {"return ev3( r )", false},        // return
        {"k = ev4( r )", true},            // evFunc first, then module
        {"f( g )", false},                 // module first, then evFunc
        {"f( h2 )", false},                // "Module" marks nothing
    };
    for (const Case &k : cases) {
        size_t at = c.find(k.text);
        ASSERT_NE(at, std::string::npos) << k.text << "\n" << c;
        size_t line = c.rfind('\n', at) + 1;
        bool wrapped = c.substr(line, at - line).find("__bvnsim_error |= ") != std::string::npos;
        EXPECT_EQ(wrapped, k.wrapped) << k.text << "\n" << c;
    }
    // Only f(g) is a target call: g takes the parameter's format link.
    std::string table = d.table("simvar.lst");
    EXPECT_EQ(word_count(var_line(table, "g")), 17u) << table;
    EXPECT_EQ(word_count(var_line(table, "h2")), 16u) << table;
    EXPECT_EQ(last_word(var_line(table, "g")), last_word(var_line(table, "v"))) << table;
}

// "module,prefix:p" has no keyword for the checker, so the information file
// does not name the callee and nothing converts it: its call is no target
// call (the module table would still read it as a module with a prefix).
TEST(SelvikScan, CallOfAFunctionTheInformationFileDoesNotNameIsNoTarget) {
    const char design[] = R"(double g, out;
double hv[2] = {0.25, 0.5}, ho[2];
void f(double v) { out = v * g; }
void f2(const double *v, double *o) { o[0] = v[0] * 2.0; o[1] = v[1]; }
int ev(double v) { return v > 100.0; }
int main(int argc, char *argv[])
{
    g = 0.5;
    f(g); //brivan module
    f2(hv, ho); //brivan module,prefix:p
    ev(out); //brivan evFunc
    return 0;
}
)";
    Design d(Sources{{"a.c", design}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string table = d.table("simvar.lst");
    EXPECT_EQ(word_count(var_line(table, "g")), 17u) << table;
    // f2 keeps its double parameters and gets the plain arrays, no converted copies
    EXPECT_NE(c.find("f2( hv, ho )"), std::string::npos) << c;
}

} // namespace
