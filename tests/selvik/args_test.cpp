// The test bench's data around target calls: array and address arguments
// take converted file-scope copies with shadow transfers as the parameter's
// direction asks, and file-scope variables that the bench and the target
// share are converted around each call. The written program passes the C++
// compiler against the run-time header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selvik_harness.h"

namespace {

using namespace selvik_test;

// The statements of _main from the first line holding `from` to the line holding `to`.
std::string around(const std::string &c, const std::string &from, const std::string &to) {
    // Both searches start at _main because the same transfer statements can also stand in
    // functions elsewhere in the text. They run independently, so the closing text must not occur
    // in _main before the opening one. If _main or one of the two texts is missing the result is
    // empty, which fails the caller's comparison.
    size_t main_at = c.find("int _main(");
    size_t a = c.find(from, main_at), b = c.find(to, main_at);
    if (a == std::string::npos || b == std::string::npos) return "";
    // Widen both ends to whole lines. With no newline in front, rfind gives npos and adding 1
    // wraps to 0, the start of the text. The newline behind the last line is left out.
    a = c.rfind('\n', a) + 1;
    b = c.find('\n', b);
    return c.substr(a, b - a);
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool compiles(const Design &d) { return compiles_against_runtime(d); }

// Added to all designs below. Their main passes the target's results to ev, so the bench reads the
// variables after the target calls, and what ev returns becomes main's result.
const char kEv[] = "int ev(double v) { return v > 1.0; }\n";

TEST(SelvikArgs, ArrayArgumentsByDirection) {
    // The parameter out has no directive in the three cases, so b moves both ways throughout and
    // only the transfers of a change. No directive asks for both, input drops the ToShadowData
    // behind the call and output the FromShadowData in front. The semicolon has a line to itself
    // because the directive comment runs to the end of the call's line and would swallow it.
    struct Case {
        const char *directive; // on the parameter `in`
        std::vector<std::string> statements;
    } cases[] = {
        {"", {"    _bvntmp_a->FromShadowData(0) ;", "    _bvntmp_b->FromShadowData(0) ;",
              "    filt( _bvntmp_a, _bvntmp_b, 8 )  // brivan module", "     ;", "    _BVNSIM_SttPop() ;",
              "    _bvntmp_a->ToShadowData(1) ;", "    _bvntmp_b->ToShadowData(1) ;"}},
        {" //brivan input", {"    _bvntmp_a->FromShadowData(0) ;", "    _bvntmp_b->FromShadowData(0) ;",
                             "    filt( _bvntmp_a, _bvntmp_b, 8 )  // brivan module", "     ;", "    _BVNSIM_SttPop() ;",
                             "    _bvntmp_b->ToShadowData(1) ;"}},
        {" //brivan output", {"    _bvntmp_b->FromShadowData(0) ;",
                              "    filt( _bvntmp_a, _bvntmp_b, 8 )  // brivan module", "     ;", "    _BVNSIM_SttPop() ;",
                              "    _bvntmp_a->ToShadowData(1) ;", "    _bvntmp_b->ToShadowData(1) ;"}},
    };
    for (const Case &k : cases) {
        // The directive goes behind the comma and a newline follows at once, because the //
        // comment would otherwise take the next parameter with it.
        std::string source = std::string("void filt(double *in,") + k.directive +
                             "\n          double *out, int n)\n{\n    int i;\n    for (i = 0; i < n; i++)\n"
                             "        out[i] = in[i] * 0.5;\n}\n" +
                             kEv +
                             "int main(int argc, char *argv[])\n{\n    double a[8], b[8];\n    int i, k;\n"
                             "    for (i = 0; i < 8; i++)\n        a[i] = i;\n    filt(a, b, 8); //brivan module\n"
                             "    k = ev(b[1]); //brivan evFunc\n    return k;\n}\n";
        Design d(Sources{{"a.c", source}}, "-mev");
        ASSERT_TRUE(d.ok()) << source;
        RunResult r;
        std::string c = simulation_c(d, &r);
        EXPECT_EQ(r.status, 0) << r.out;
        std::string expected;
        for (const std::string &s : k.statements) expected += (expected.empty() ? "" : "\n") + s;
        // The first and last expected statements mark the range, so an extra statement between
        // them fails too: with the input directive, a ToShadowData of a between the pop and the
        // one of b would show up here.
        EXPECT_EQ(around(c, k.statements.front(), k.statements.back()), expected) << k.directive << "\n" << c;
        // The copies stand at file scope in front of _main.
        size_t copy = c.find("bvn_Fixed _bvntmp_a[8];");
        EXPECT_NE(copy, std::string::npos) << c;
        EXPECT_LT(copy, c.find("int _main(")) << c;
        EXPECT_TRUE(compiles(d)) << c;
    }
}

TEST(SelvikArgs, OneCopyForTwoCallsAndAddressesOfScalars) {
    // Two calls of filt use the same arrays with the counts 8 and 4, and a call with the address
    // of a scalar stands between them. The first line already takes the name that the copy of a
    // would get.
    const std::string source = std::string("double _bvntmp_a;\n") +
                               "void filt(double *in, double *out, int n)\n{\n    int i;\n    for (i = 0; i < n; i++)\n"
                               "        out[i] = in[i] * 0.5;\n}\n"
                               "void one(double *p)\n{\n    *p = *p * 0.25;\n}\n" +
                               kEv +
                               "int main(int argc, char *argv[])\n{\n    double a[8], b[8], s = 1.0;\n    int i, k;\n"
                               "    _bvntmp_a = 0.0;\n    for (i = 0; i < 8; i++)\n        a[i] = i;\n"
                               "    filt(a, b, 8); //brivan module\n    one(&s); //brivan module\n"
                               "    filt(a, b, 4); //brivan module\n"
                               "    k = ev(b[1] + s + _bvntmp_a); //brivan evFunc\n    return k;\n}\n";
    Design d(Sources{{"a.c", source}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    // The design's own _bvntmp_a moves the copy's name aside.
    EXPECT_EQ(count_of(c, "bvn_Fixed _bvntmp__a_000[8];"), 1u) << c;
    // The searched text ends before the count argument, since one call passes 8 and the other 4.
    // One declaration serves both calls, but the transfers are repeated around each: two copy-ins
    // and two copy-outs.
    EXPECT_EQ(count_of(c, "filt( _bvntmp__a_000, _bvntmp_b, "), 2u) << c;
    EXPECT_EQ(count_of(c, "_bvntmp__a_000->FromShadowData(0) ;"), 2u) << c;
    EXPECT_EQ(count_of(c, "_bvntmp__a_000->ToShadowData(1) ;"), 2u) << c;
    // A scalar's copy is a single object: its transfers use the dot where an array name needs the
    // arrow, and the call takes the address of the copy in place of &s.
    EXPECT_EQ(around(c, "_bvntmp_s.FromShadowData(0)", "_bvntmp_s.ToShadowData(1)"),
              "    _bvntmp_s.FromShadowData(0) ;\n    one( &_bvntmp_s )  // brivan module\n     ;\n    _BVNSIM_SttPop() ;\n"
              "    _bvntmp_s.ToShadowData(1) ;")
        << c;
    // The copy's record carries the copied variable's name and caller.
    std::string table = d.table("simvar.lst");
    EXPECT_NE(var_line(table, "a").find(" main a.c double "), std::string::npos) << table;
    EXPECT_NE(var_line(table, "s").find(" main a.c double "), std::string::npos) << table;
    EXPECT_TRUE(compiles(d)) << c;
}

TEST(SelvikArgs, GlobalsSharedWithTheBench) {
    // The variables differ in who uses them: filt reads g, gout, gonly, gs.im and what gp points
    // to, and among the globals assigns only gw. The bench does not mention gonly. Two target
    // calls make the expected counts 2 or 0.
    const std::string source = std::string("double g, gw, gonly, *gp;\ndouble gout; //brivan output\n") +
                               "struct pair { double re; double im; };\nstruct pair gs;\n" +
                               "void filt(double *in, double *out, int n)\n{\n    int i;\n    for (i = 0; i < n; i++)\n"
                               "        out[i] = in[i] * g + gout + gonly + *gp + gs.im;\n    gw = out[0];\n}\n" +
                               kEv +
                               "int main(int argc, char *argv[])\n{\n    double a[8], b[8];\n    int i, k;\n"
                               "    g = 0.5;\n    gout = 0.25;\n    gp = &g;\n    gs.re = 1.0;\n    gs.im = 2.0;\n    for (i = 0; i < 8; i++)\n        a[i] = i;\n"
                               "    filt(a, b, 8); //brivan module\n    filt(b, a, 8); //brivan module\n"
                               "    k = ev(a[1] + gw + gout + *gp); //brivan evFunc\n    return k;\n}\n";
    Design d(Sources{{"a.c", source}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string main_text = c.substr(c.find("int _main("));
    // The stack check's set-up block in _main closes at column 0 too.
    main_text = main_text.substr(0, main_text.find("\n}\n", main_text.find("return k")));
    // filt only reads gout, so its copy-out rests on the directive alone. The copy-in stays,
    // unlike that of a pointer parameter marked output, which loses it.
    struct Case {
        const char *call;
        size_t count; // calls in _main: one per target call, or none
    } cases[] = {
        {"_BVN_GLOBAL_DtoF__bvntmp_g() ;", 2},     // read by the target
        {"_BVN_GLOBAL_FtoD__bvntmp_g() ;", 0},
        {"_BVN_GLOBAL_FtoD__bvntmp_gw() ;", 2},    // assigned by the target
        {"_BVN_GLOBAL_FtoD__bvntmp_gout() ;", 2},  // an output directive
        {"_BVN_GLOBAL_DtoF__bvntmp_gout() ;", 2},
        {"_bvntmp_gonly", 0},                      // the bench does not use it
        {"_bvntmp_gp", 0},                         // a pointer
    };
    for (const Case &k : cases) EXPECT_EQ(count_of(main_text, k.call), k.count) << k.call << "\n" << main_text;
    // In front of the call come the copy-ins, behind it the copy-outs.
    size_t call = main_text.find("filt( _bvntmp_a");
    EXPECT_LT(main_text.find("_BVN_GLOBAL_DtoF__bvntmp_g()"), call) << main_text;
    EXPECT_GT(main_text.find("_BVN_GLOBAL_FtoD__bvntmp_gw()"), call) << main_text;
    // Two target calls share one function; it converts the variable's object.
    EXPECT_EQ(count_of(c, "void _BVN_GLOBAL_DtoF__bvntmp_g(\n){"), 1u) << c;
    // The names give the direction: DtoF functions hold FromShadowData(0) and run before the
    // target, FtoD functions hold ToShadowData(1) and run after it. The bodies are compared with
    // their line breaks, so a change in layout fails here as well.
    EXPECT_NE(c.find("void _BVN_GLOBAL_DtoF__bvntmp_g(\n){\n\n    _bvntmp_g.FromShadowData(0) ;\n}"), std::string::npos)
        << c;
    EXPECT_NE(c.find("void _BVN_GLOBAL_FtoD__bvntmp_gw(\n){\n\n    _bvntmp_gw.ToShadowData(1) ;\n}"), std::string::npos)
        << c;
    // A struct moves member by member.
    EXPECT_NE(c.find("void _BVN_GLOBAL_DtoF__bvntmp_gs(\n){\n\n    _bvntmp_gs.re.FromShadowData(0) ;\n"
                     "    _bvntmp_gs.im.FromShadowData(0) ;\n}"),
              std::string::npos)
        << c;
    EXPECT_TRUE(compiles(d)) << c;
}

TEST(SelvikArgs, StructArguments) {
    // Three ways to hand over a struct: by value, through a pointer marked output, and through an
    // unmarked pointer to a struct holding an array of structs. byptr reads v->im although v is
    // marked output, so the case also shows that the directive decides the transfers and not the
    // function's body.
    const std::string source = std::string("struct pair { double re; double im; };\n") +
                               "struct wrap { struct pair p[2]; double k; };\n"
                               "void byval(struct pair v, double *out)\n{\n    out[0] = v.re * v.im;\n}\n"
                               "void byptr(struct pair *v, //brivan output\n           int n)\n{\n"
                               "    v->re = v->im * 0.5;\n}\n"
                               "void nested(struct wrap *w)\n{\n    w->k = w->p[1].re + w->p[0].im;\n}\n" +
                               kEv +
                               "int main(int argc, char *argv[])\n{\n    struct pair a, b;\n    struct wrap w;\n"
                               "    double r[1];\n    int k;\n    a.re = 1.0;\n    a.im = 2.0;\n    b = a;\n"
                               "    w.p[0] = a;\n    w.p[1] = b;\n    w.k = 0.0;\n"
                               "    byval(a, r); //brivan module\n    byptr(&b, 1); //brivan module\n"
                               "    nested(&w); //brivan module\n    k = ev(r[0] + b.re + w.k); //brivan evFunc\n"
                               "    return k;\n}\n";
    Design d(Sources{{"a.c", source}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    // By value: the copy takes the bench's values, nothing comes back.
    EXPECT_EQ(around(c, "_bvntmp_a.re.FromShadowData(0)", "byval("),
              "    _bvntmp_a.re.FromShadowData(0) ;\n    _bvntmp_a.im.FromShadowData(0) ;\n"
              "    _bvntmp_r->FromShadowData(0) ;\n    byval( _bvntmp_a, _bvntmp_r )  // brivan module")
        << c;
    EXPECT_EQ(count_of(c, "_bvntmp_a.re.ToShadowData"), 0u) << c;
    // Through a pointer marked output: nothing in front, the results behind.
    EXPECT_EQ(count_of(c, "_bvntmp_b.re.FromShadowData"), 0u) << c;
    EXPECT_EQ(around(c, "byptr(", "_bvntmp_b.im.ToShadowData(1)"),
              "    byptr( &_bvntmp_b, 1 )  // brivan module\n     ;\n    _BVNSIM_SttPop() ;\n    _bvntmp_b.re.ToShadowData(1) ;\n"
              "    _bvntmp_b.im.ToShadowData(1) ;")
        << c;
    // An array of structs inside a struct, both ways.
    EXPECT_EQ(around(c, "_bvntmp_w.p[_bvn_i0].re.FromShadowData(0)", "nested("),
              "    _bvntmp_w.p[_bvn_i0].re.FromShadowData(0) ;\n    _bvntmp_w.p[_bvn_i0].im.FromShadowData(0) ;\n"
              "    }\n    _bvntmp_w.k.FromShadowData(0) ;\n    nested( &_bvntmp_w )  // brivan module")
        << c;
    // Two loops of transfers around the call, one of the copy's member binds.
    EXPECT_EQ(count_of(c, "for( int _bvn_i0 = 0; _bvn_i0 < 2; _bvn_i0++ ){"), 3u) << c;
    // The bench's w is a local of main, so its address can be taken by name only where w is in
    // scope. The loop pairs element 0 of the copy with w.p[0] and element 1 with w.p[1].
    EXPECT_NE(c.find("    for( int _bvn_i0 = 0; _bvn_i0 < 2; _bvn_i0++ ){\n"
                     "    _BVNSIM_SttSetAddr((void*)&_bvntmp_w.p[_bvn_i0], (void*)&w.p[_bvn_i0]) ;\n"),
              std::string::npos)
        << c;
    EXPECT_EQ(count_of(c, "_bvntmp_w.k.ToShadowData(1) ;"), 1u) << c;
    // The copies take the simulation copies of their struct types.
    EXPECT_LT(c.find("struct _bvn_pair _bvntmp_a;"), c.find("int _main(")) << c;
    // For a missing declaration find gives npos, which is less than no position, so the comparison
    // also proves that the declaration is there.
    EXPECT_LT(c.find("struct _bvn_wrap _bvntmp_w;"), c.find("int _main(")) << c;
    EXPECT_TRUE(compiles(d)) << c;
}

TEST(SelvikArgs, MemberArrayTakesABoundCopyWithItsDirectivesModes) {
    // The directive stands on a member inside the struct, not on a variable or parameter. 16:8 is
    // 16 bits with 8 of them behind the point, and the s and e of s.e reach the bind as 1 and 2.
    const std::string source = std::string("struct rec { double arr[8]; //brivan fixedP S 16:8 s.e\n") +
                               "             double gain; };\n"
                               "void filt(double *in, int n)\n{\n    int i;\n    for (i = 0; i < n; i++)\n"
                               "        in[i] = in[i] * 0.5;\n}\n" +
                               kEv +
                               "int main(int argc, char *argv[])\n{\n    struct rec s;\n    int i, k;\n"
                               "    for (i = 0; i < 8; i++)\n        s.arr[i] = i;\n    s.gain = 1.0;\n"
                               "    filt(s.arr, 8); //brivan module\n    k = ev(s.arr[1]); //brivan evFunc\n"
                               "    return k;\n}\n";
    Design d(Sources{{"a.c", source}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string line = var_line(d.table("simvar.lst"), "s.arr");
    ASSERT_NE(line, "") << d.table("simvar.lst");
    // The first field of the table row is the variable's number. Taking it from the table keeps
    // the test independent of how many variables are numbered before s.arr, while the bind must
    // still carry the same number.
    std::string number = line.substr(0, line.find(' '));
    // The directive's saturation and rounding reach the bind, made before the
    // update pass read them.
    EXPECT_EQ(around(c, "_bvntmp_s_arr->bind(", "filt("),
              "    _bvntmp_s_arr->bind( " + number + ", 8, 1, 2, (void*)s.arr ) ;\n"
              "    _bvntmp_s_arr->FromShadowData(0) ;\n    filt( _bvntmp_s_arr, 8 )  // brivan module")
        << c;
    EXPECT_NE(line.find(" s.arr 8 8 0 0 1 0 1 "), std::string::npos) << line;
    EXPECT_TRUE(compiles(d)) << c;
}

} // namespace
