// Module calls on real C: formats written as result lines, dasvik with the
// driver's line, the C that gastor writes from its graph; and the pieces of
// the call boundary that need no design.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "dasvik_harness.h"
#include "sim_model_index.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace {

using namespace dasvik_test;

int index_of(const std::vector<std::string> &lines, const std::string &line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

int count_of(const std::vector<std::string> &lines, const std::string &line) {
    int n = 0;
    for (const std::string &l : lines) n += l == line;
    return n;
}

// Each line is found after the one before it.
void expect_in_order(const std::string &out, const std::vector<std::string> &expected) {
    std::vector<std::string> lines = statements(out);
    size_t from = 0;
    for (const std::string &e : expected) {
        int at = index_of(lines, e, from);
        ASSERT_GE(at, 0) << "missing or out of order: " << e << "\n" << out;
        from = static_cast<size_t>(at) + 1;
    }
}

// The numbers a program prints, in order.
std::vector<double> printed_numbers(const std::string &text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The converted program in qel_work/c/out.c (with the rounding helpers and
// the extra flags), built for 32 bits with the extra sources, prints the
// numbers the float program a.c (with the same sources) prints, within the bound.
void expect_runs_like_float(const std::string &dir, const std::string &flags, const std::string &sources,
                            double bound) {
    RunResult reference = testutil::run("gcc -O1 a.c " + sources + " -o float_prog && ./float_prog", dir);
    ASSERT_EQ(reference.status, 0) << reference.err;
    RunResult build = testutil::run("gcc -m32 -O1 -Wall -Werror=implicit-function-declaration -include "
                                    "qel_work/c/dsp_rnd.h " + flags + " qel_work/c/out.c " + sources + " -o prog",
                                    dir);
    ASSERT_EQ(build.status, 0) << build.out << build.err;
    RunResult prog = testutil::run("./prog", dir);
    ASSERT_EQ(prog.status, 0) << prog.err;
    std::vector<double> want = printed_numbers(reference.out), got = printed_numbers(prog.out);
    ASSERT_FALSE(want.empty()) << reference.out;
    ASSERT_EQ(got.size(), want.size()) << prog.out;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], bound) << "value " << i << ": " << prog.out << " float: " << reference.out;
}

class CallsDesign : public ConvertDesign {
public:
    CallsDesign() : ConvertDesign("calls.c") {}
};

CallsDesign *design = nullptr;

class DasvikCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { design = new CallsDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
};

std::string lines(const std::vector<std::string> &l) {
    std::string s;
    for (const std::string &x : l) s += x + " 1 1 -1 -1 ;\n";
    return s;
}

const std::vector<std::string> kParams12 = {"!v 4 12 sfloat 1 f a.c", "!f 6 10 sfloat 1 f a.c",
                                            "!g 6 10 sfloat 1 _GLOBAL_ a.c", "!a 4 12 sfloat 1 io a.c",
                                            "!b 4 12 sfloat 1 io a.c", "!c 4 12 sfloat 1 io a.c",
                                            "!e 4 12 sfloat 1 io a.c", "!p 4 12 sfloat 1 fill a.c",
                                            "!q 2 20 sfloat 1 fill a.c"};

// Rounding mode 1, parameters at 12 fraction bits: every argument kind, the
// order of the statements around each call, and the global's functions.
TEST_F(DasvikCalls, ArgumentsResultsAndGlobalsAroundEachCall) {
    ASSERT_TRUE(design->ok());
    std::string out = design->convert(lines(kParams12), "-rnd 0 -nogrp");
    expect_in_order(out, {
                             // One group per call site in front of main; the last call's first.
                             "int _bvntmp_buf[8];",
                             "int _bvntmp_d1;",
                             "int _bvntmp_d2;",
                             "int _bvntmp_d3;",
                             // The design declares _bvntmp_e already.
                             "int _bvntmp_e_000;",
                             "int main(",
                             "_BVN_GLOBAL_DtoF__bvntmp_g() ;",
                             "f( _doubleToInt32Rnd( (d * 4096) ) )",
                             "_BVN_GLOBAL_FtoD__bvntmp_g() ;",
                             "f( (n << 12) )",
                             "f( 2048 )",
                             "f( 12288 )",
                             "_bvntmp_RET_x = f( _doubleToInt32Rnd( (d * 4096) ) )",
                             "_BVN_GLOBAL_FtoD__bvntmp_g() ;",
                             "x = ((double)_bvntmp_RET_x / 1024) ;",
                             // Fills in argument order (b is output only) ...
                             "_bvntmp_d1 = _doubleToInt32Rnd( (d1 * 4096) ) ;",
                             "_bvntmp_d3 = _doubleToInt32Rnd( (d3 * 4096) ) ;",
                             "_bvntmp_e_000 = _doubleToInt32Rnd( (e * 4096) ) ;",
                             "io( &_bvntmp_d1, &_bvntmp_d2, &_bvntmp_d3, &_bvntmp_e_000 )",
                             // ... copies back in reverse (a is input only).
                             "e = ((double)_bvntmp_e_000 / 4096) ;",
                             "d3 = ((double)_bvntmp_d3 / 4096) ;",
                             "d2 = ((double)_bvntmp_d2 / 4096) ;",
                             "for( _bvnCNT_0 = 0; _bvnCNT_0 < 8; _bvnCNT_0++ ){",
                             "_bvntmp_buf[_bvnCNT_0] = _doubleToInt32Rnd( (buf[_bvnCNT_0] * 4096) ) ;",
                             "fill( _bvntmp_buf )",
                             "for( _bvnCNT_1 = 0; _bvnCNT_1 < 8; _bvnCNT_1++ ){",
                             "buf[_bvnCNT_1] = ((double)_bvntmp_buf[_bvnCNT_1] / 4096) ;",
                             // The conversion functions at the end of g's file.
                             "void _BVN_GLOBAL_DtoF__bvntmp_g(",
                             "_bvntmp_g = _doubleToInt32Rnd( (g * 1024) ) ;",
                             "void _BVN_GLOBAL_FtoD__bvntmp_g(",
                             "g = ((double)_bvntmp_g / 1024) ;",
                         });
    std::vector<std::string> l = statements(out);
    EXPECT_EQ(index_of(l, "_bvntmp_d2 = _doubleToInt32Rnd( (d2 * 4096) ) ;"), -1) << "output parameter filled";
    EXPECT_EQ(index_of(l, "d1 = ((double)_bvntmp_d1 / 4096) ;"), -1) << "input parameter written back";
    // The fixed-point global, then its floating shadow for main.
    int fixed = index_of(l, "int _bvntmp_g;");
    ASSERT_GE(fixed, 0) << out;
    EXPECT_EQ(l[fixed + 1], "double g;");
    // f reads and assigns g: both functions declared again at each of its five call sites.
    EXPECT_EQ(count_of(l, "void _BVN_GLOBAL_DtoF__bvntmp_g("), 6);
    EXPECT_EQ(count_of(l, "void _BVN_GLOBAL_FtoD__bvntmp_g("), 6);
    EXPECT_EQ(count_of(l, "_BVN_GLOBAL_DtoF__bvntmp_g() ;"), 5);
    // q = p in the module function: the local pointer takes the pinned parameter's format.
    EXPECT_NE(out.find("int *q; // brivan fixedA S 16:12 i.r"), std::string::npos) << out;
    // main stays floating point.
    EXPECT_GE(index_of(l, "double d = 0.25;"), 0);
    EXPECT_GE(index_of(l, "double buf[8] = {0};"), 0);
}

// Formats of an argument and its parameter merged both ways; a merged
// format past the word width retypes the declarations it changed.
TEST_F(DasvikCalls, MergedFormatsRetypeBothSides) {
    ASSERT_TRUE(design->ok());
    std::vector<std::string> wide = kParams12;
    wide[0] = "!v 4 40 sfloat 1 f a.c";
    wide.push_back("!d1 10 26 sfloat 1 main a.c");
    RunResult run;
    std::string out = design->convert(lines(wide), "-rnd 1 -nogrp -max 48", &run);
    std::vector<std::string> l = statements(out);
    for (const char *line : {"long long v", "long long *a,", "long long _bvntmp_d1;",
                             "f( (long long)(d * 1099511627776LL) )", "f( ((long long)n << 40) )", "f( 549755813888LL )",
                             "_bvntmp_d1 = (long long)(d1 * 67108864LL) ;"})
        EXPECT_GE(index_of(l, line), 0) << line << "\n" << out;
    EXPECT_EQ(run.out.find("bit size over"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(l, "long long *a,"), 2) << out;

    // Within 32 bits the merge is cut at the largest width, with a warning for each side.
    std::string cut = design->convert(lines(wide), "-rnd 1 -nogrp", &run);
    EXPECT_NE(run.out.find("dasvik:Warning:bit size over 'a' (10:26) > MAXBIT(32)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dasvik:Warning:bit size over '_bvntmp_d1' (10:26) > MAXBIT(32)"), std::string::npos)
        << run.out;
    EXPECT_GE(index_of(statements(cut), "_bvntmp_d1 = (int)(d1 * 67108864) ;"), 0) << cut;

    // Too wide to unify before the declarations are typed (20 + 24 > 40), the
    // merge at the call widens a past the word: the parameter and the
    // prototype in front of main become long long after the fact.
    std::vector<std::string> late = kParams12;
    late[3] = "!a 4 24 sfloat 1 io a.c";
    late.push_back("!d1 20 20 sfloat 1 main a.c");
    std::string widened = design->convert(lines(late), "-rnd 1 -nogrp -max 40", &run);
    EXPECT_NE(run.out.find("dasvik:Warning:bit size over 'a' (20:24) > MAXBIT(40)"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(statements(widened), "long long *a,"), 2) << widened;
}

// Parameters and results in the shift forms cross the module call through
// the conversion helpers: v stores 10 fraction bits shifted by 3 (mode 1),
// f returns its value divided by 4 (mode 2), c of io is an inout scalar in
// mode 1; a result that stays floating (mode 3) passes as it is. Inside f a
// shift form meets plain fixed point through double.
TEST_F(DasvikCalls, ShiftFormsAndFloatingResults) {
    ASSERT_TRUE(design->ok());
    std::vector<std::string> modes = kParams12;
    modes[0] = "!v 4 10 1 3 sfloat 1 f a.c";
    modes[1] = "!f 6 10 2 2 sfloat 1 f a.c";
    modes[5] = "!c 4 12 1 2 sfloat 1 io a.c";
    std::string out = design->convert(lines(modes), "-rnd 2 -nogrp");
    expect_in_order(out, {// f's sum of the plain global and v goes through double.
                          "_bvntmp_g = _bvn_to_fixed_int( (_bvn_to_double_int( _bvntmp_g, 0, 10, 0 ) + "
                          "_bvn_to_double_int( v, 1, 10, 3 )), 0, 10, 0, 2 ) ;",
                          "f( _bvn_to_fixed_int( d, 1, 10, 3, 2 ) )",
                          "f( _bvn_to_fixed_int( n, 1, 10, 3, 2 ) )",
                          "f( _bvn_to_fixed_int( 0.5, 1, 10, 3, 2 ) )",
                          "f( _bvn_to_fixed_int( 3, 1, 10, 3, 2 ) )",
                          "_bvntmp_RET_x = f( _bvn_to_fixed_int( d, 1, 10, 3, 2 ) )",
                          "x = _bvn_to_double_int( _bvntmp_RET_x, 2, 10, 2 ) ;",
                          "_bvntmp_d1 = _doubleToInt32Even( (d1 * 4096) ) ;",
                          "_bvntmp_d3 = _bvn_to_fixed_int( d3, 1, 12, 2, 2 ) ;",
                          "io( &_bvntmp_d1, &_bvntmp_d2, &_bvntmp_d3, &_bvntmp_e_000 )",
                          "d3 = _bvn_to_double_int( _bvntmp_d3, 1, 12, 2 ) ;",
                          "d2 = ((double)_bvntmp_d2 / 4096) ;"});

    // With f's result in mode 1 and formats for the product's temporaries
    // the program prints what the float program prints: g accumulates a
    // plain and a shift-form value, v * 0.5 starts from v read through double.
    {
        std::vector<std::string> run = modes;
        run[1] = "!f 6 10 1 2 sfloat 1 f a.c";
        for (const char *t : {"!__brivan_mul_000000 4 12 sfloat 1 f a.c", "!__brivan_mul_000001 2 12 sfloat 1 f a.c",
                              "!__brivan_tmp_000000 6 12 sfloat 1 f a.c"})
            run.push_back(t);
        design->convert(lines(run), "-rnd 2 -nogrp");
        expect_runs_like_float(design->path(), "-include stdio.h -include qel_work/c/dsp_ecalc.h", "", 1.0 / 1024);
    }
    modes[1] = "!f 6 10 3 0 sfloat 1 f a.c";
    std::string kept = design->convert(lines(modes), "-rnd 2 -nogrp");
    expect_in_order(kept, {"double f(", "double _bvntmp_RET_x;", "_bvntmp_RET_x = f( _bvn_to_fixed_int( d, 1, 10, 3, 2 ) )",
                           "x = _bvntmp_RET_x ;"});
}

// Two conversions of one input write the same C.
TEST_F(DasvikCalls, SameInputSameOutput) {
    ASSERT_TRUE(design->ok());
    EXPECT_EQ(design->convert(lines(kParams12), "-rnd 0"), design->convert(lines(kParams12), "-rnd 0"));
}

// Struct variables of main cross the module call through integer copies of
// their struct types, member by member with the parameter's member formats
// (array members and arrays of structs in loops, int members as they are);
// the const parameter's struct is only filled. The struct global main
// shares gets conversion functions both ways (a member the module does not
// write still comes back with its value). Inside the module: the const
// local computed from the ports becomes an assignment; the product compared
// on the right of && is computed at lim's 10 fraction bits and the element
// raised to them; q = arr[1] is copied member by member (12 against 8 and 0
// fraction bits); bump(&q) passes _bvntmp_FNC_q in bump's 14 bits and
// copies it back; q = half(&q) assigns _bvntmp_RET_q, copied into q after
// the argument's copy-back (none for the const parameter); half returns
// _bvntmp_ret_h in its 11-bit return format.
TEST(DasvikStructCalls, StructArgumentsResultsGlobalsAndConditions) {
    ConvertDesign d("structs.c");
    ASSERT_TRUE(d.ok());
    const std::vector<std::string> formats = {
        "!p.x 3 9 sfloat 1 mv a.c",        "!p.y 3 9 sfloat 1 mv a.c",         "!s.a 3 9 sfloat 1 mv a.c",
        "!s.b 2 10 sfloat 1 mv a.c",       "!c.x 2 0 sfloat 1 mv a.c",         "!c.y 2 10 sfloat 1 mv a.c",
        "!arr.x 4 0 sfloat 1 mv a.c",      "!arr.y 4 8 sfloat 1 mv a.c",       "!lim 4 10 sfloat 1 mv a.c",
        "!q.x 4 12 sfloat 1 mv a.c",       "!q.y 4 12 sfloat 1 mv a.c",        "!t.x 4 14 sfloat 1 bump a.c",
        "!t.y 4 14 sfloat 1 bump a.c",     "!v.x 4 14 sfloat 1 half a.c",      "!v.y 4 14 sfloat 1 half a.c",
        "!h.x 3 13 sfloat 1 half a.c",     "!h.y 3 13 sfloat 1 half a.c",      "!half.x 3 11 sfloat 1 half a.c",
        "!half.y 3 11 sfloat 1 half a.c",  "!gp.x 2 10 sfloat 1 _GLOBAL_ a.c", "!gp.y 4 8 sfloat 1 _GLOBAL_ a.c",
        "!k 4 sint 1 mv a.c"};
    std::string out = d.convert(lines(formats), "-rnd 0 -nogrp");
    expect_in_order(out, {"struct _bvn_pt {",
                          "int x;",
                          "int y;",
                          "int n;",
                          // The untagged struct under the typedef: its definition's tag, then the typedef's copy.
                          "struct _bvn___tsl_tag_1 {",
                          "int a;",
                          "int b[2];",
                          "typedef struct _bvn___tsl_tag_1 _bvn_S ;",
                          // half returns its temporary in the return format.
                          "static struct _bvn_pt half(",
                          "struct _bvn_pt _bvntmp_ret_h;",
                          "_bvntmp_ret_h.x = _fixedIntLsftRnd( h.x, 2 ) ;",
                          "_bvntmp_ret_h.y = _fixedIntLsftRnd( h.y, 2 ) ;",
                          "_bvntmp_ret_h.n = h.n ;",
                          "return _bvntmp_ret_h ;",
                          "struct _bvn_pt *p,",
                          "_bvn_S *s,",
                          "const struct _bvn_pt *c,",
                          "struct _bvn_pt arr[2]",
                          "int lim;",
                          "struct _bvn_pt _bvntmp_FNC_q;",
                          "struct _bvn_pt _bvntmp_RET_q;",
                          "lim = ((p->x << 1) + c->y) ;",
                          // the && with float arithmetic on its right is a flag set before each test
                          "if( (k < 2) ){",
                          "if( (arr[k].x < __brivan_tmp_000001) ){",
                          "while( __brivan_tmp_000000){",
                          "q.x = (arr[1].x << 12) ;",
                          "q.y = (arr[1].y << 4) ;",
                          "q.n = arr[1].n ;",
                          "_bvntmp_FNC_q.x = (q.x << 2) ;",
                          "_bvntmp_FNC_q.n = q.n ;",
                          "bump( &_bvntmp_FNC_q ) ;",
                          "q.x = _fixedIntLsftRnd( _fixedIntMaskRnd( _bvntmp_FNC_q.x, 2 ), 2 ) ;",
                          "q.n = _bvntmp_FNC_q.n ;",
                          "_bvntmp_FNC_q.y = (q.y << 2) ;",
                          "_bvntmp_RET_q = half( &_bvntmp_FNC_q ) ;",
                          "q.x = (_bvntmp_RET_q.x << 1) ;",
                          "q.y = (_bvntmp_RET_q.y << 1) ;",
                          "q.n = _bvntmp_RET_q.n ;",
                          "_bvntmp_gp.y = _fixedIntLsftRnd( lim, 2 ) ;",
                          // main: the copies of the struct arguments.
                          "struct _bvn_pt _bvntmp_a;",
                          "_bvn_S _bvntmp_s;",
                          "struct _bvn_pt _bvntmp_c;",
                          "struct _bvn_pt _bvntmp_arr[2];",
                          "int main(",
                          "struct pt a;",
                          "_bvntmp_a.x = _doubleToInt32Rnd( (a.x * 512) ) ;",
                          "_bvntmp_a.n = a.n ;",
                          "_bvntmp_s.a = _doubleToInt32Rnd( (s.a * 512) ) ;",
                          "for( _bvnCNT_0 = 0; _bvnCNT_0 < 2; _bvnCNT_0++ ){",
                          "_bvntmp_s.b[_bvnCNT_0] = _doubleToInt32Rnd( (s.b[_bvnCNT_0] * 1024) ) ;",
                          "_bvntmp_c.y = _doubleToInt32Rnd( (c.y * 1024) ) ;",
                          "_bvntmp_arr[_bvnCNT_2].x = _doubleToInt32Rnd( arr[_bvnCNT_2].x ) ;",
                          "_bvntmp_arr[_bvnCNT_2].y = _doubleToInt32Rnd( (arr[_bvnCNT_2].y * 256) ) ;",
                          "_BVN_GLOBAL_DtoF__bvntmp_gp() ;",
                          "mv( &_bvntmp_a, &_bvntmp_s, &_bvntmp_c, _bvntmp_arr )",
                          "_BVN_GLOBAL_FtoD__bvntmp_gp() ;",
                          "arr[_bvnCNT_3].y = ((double)_bvntmp_arr[_bvnCNT_3].y / 256) ;",
                          "s.b[_bvnCNT_1] = ((double)_bvntmp_s.b[_bvnCNT_1] / 1024) ;",
                          "a.y = ((double)_bvntmp_a.y / 512) ;",
                          // The global's functions: truncating casts into fixed point.
                          "void _BVN_GLOBAL_DtoF__bvntmp_gp(",
                          "_bvntmp_gp.x = (int)(gp.x * 1024) ;",
                          "_bvntmp_gp.n = gp.n ;",
                          "void _BVN_GLOBAL_FtoD__bvntmp_gp(",
                          "gp.y = ((double)_bvntmp_gp.y / 256) ;",
                          "gp.n = _bvntmp_gp.n ;"});
    std::vector<std::string> l = statements(out);
    EXPECT_EQ(index_of(l, "c.y = ((double)_bvntmp_c.y / 1024) ;"), -1) << "const struct written back\n" << out;
    EXPECT_EQ(index_of(l, "const int lim;"), -1) << out;
    // One FNC_ declaration for both calls; no copy back from half's const parameter.
    EXPECT_EQ(count_of(l, "struct _bvn_pt _bvntmp_FNC_q;"), 1) << out;
    EXPECT_EQ(count_of(l, "q.x = _fixedIntLsftRnd( _fixedIntMaskRnd( _bvntmp_FNC_q.x, 2 ), 2 ) ;"), 1) << out;
}

// Structs whose nested members hold pointers (no pointer table here: the
// pointers are set to NULL), walked member by member by the directions:
// input filled only, output pointers set and written back only, by value
// filled only.
TEST(DasvikStructCalls, NestedStructsHoldingPointersByDirection) {
    // Checked as a plain run: -amdl refuses such arguments (its bench cannot
    // rebuild the data behind the inner pointers).
    ConvertDesign d("nestdir.c", "");
    ASSERT_TRUE(d.ok());
    std::vector<std::string> formats;
    for (const char *p : {"k", "o", "v"})
        for (const char *m : {".t.w", ".g", ".t.buf"}) formats.push_back(std::string("!") + p + m + " 4 12 sfloat 1 rd a.c");
    std::string out = d.convert(lines(formats), "-rnd 0 -nogrp");
    expect_in_order(out, {"_bvntmp_a.t.buf = NULL ;", "_bvntmp_a.t.w = _doubleToInt32Rnd( (a.t.w * 4096) ) ;",
                          "_bvntmp_a.g = _doubleToInt32Rnd( (a.g * 4096) ) ;", "_bvntmp_b.t.buf = NULL ;",
                          "_bvntmp_c.t.buf = NULL ;", "_bvntmp_c.t.w = _doubleToInt32Rnd( (c.t.w * 4096) ) ;",
                          "rd( &_bvntmp_a, &_bvntmp_b, _bvntmp_c )", "b.t.w = ((double)_bvntmp_b.t.w / 4096) ;",
                          "b.g = ((double)_bvntmp_b.g / 4096) ;"});
    std::vector<std::string> l = statements(out);
    for (const char *absent : {"_bvntmp_b.t.w = _doubleToInt32Rnd( (b.t.w * 4096) ) ;", "a.t.w = ((double)_bvntmp_a.t.w / 4096) ;",
                               "c.g = ((double)_bvntmp_c.g / 4096) ;"})
        EXPECT_EQ(index_of(l, absent), -1) << absent << "\n" << out;
}

// Arrays inside converted code: w (10 fraction bits) to twice's 14-bit
// pointer parameter is raised element by element before the call and
// rounded back after it; to the library function show it goes as a double
// array _bvntmp_LIB_w, filled before and copied back after; a pointer into w
// goes as a double array over the elements it reaches when the pointer
// relation gives it one array target.
TEST(DasvikStructCalls, ArraysToAParameterOfAnotherFormatAndToALibraryFunction) {
    ConvertDesign d("arrays.c");
    ASSERT_TRUE(d.ok());
    std::string out = d.convert(lines({"!x 4 12 sfloat 1 work a.c", "!w 4 10 sfloat 1 work a.c",
                                       "!v 4 14 sfloat 1 twice a.c", "!i 4 sint 1 work a.c"}),
                                "-rnd 0 -nogrp");
    expect_in_order(out, {"float _bvntmp_LIB_w[3];",
                          "w[_bvnCNT_2] = (w[_bvnCNT_2] << 4) ;",
                          "twice( w ) ;",
                          "w[_bvnCNT_3] = _fixedIntLsftRnd( _fixedIntMaskRnd( w[_bvnCNT_3], 4 ), 4 ) ;",
                          "_bvntmp_LIB_w[_bvnCNT_4] = ((double)w[_bvnCNT_4] / 1024) ;",
                          "show( _bvntmp_LIB_w, 3 ) ;",
                          "w[_bvnCNT_5] = (int)(_bvntmp_LIB_w[_bvnCNT_5] * 1024) ;"});
    // Without a pointer relation p = &w[1] reaches show as one value, with a warning.
    RunResult run;
    d.convert(lines({"!x 4 12 sfloat 1 work a.c", "!w 4 10 sfloat 1 work a.c", "!v 4 14 sfloat 1 twice a.c"}),
              "-rnd 0 -nogrp", &run);
    EXPECT_NE(run.out.find("dasvik : Warning : only the value 'p' points to reaches 'show'"), std::string::npos)
        << run.out;
    // With the relation (one array target, from element 1): the two reachable elements as a double array.
    RunResult tables = testutil::run(testutil::tool("lumbra") + " qel_work/elb/elb_norvik.cdfg qel_work/pa.cdfg", d.path());
    ASSERT_EQ(tables.status, 0) << tables.out << tables.err;
    std::string related = d.convert(lines({"!x 4 12 sfloat 1 work a.c", "!w 4 10 sfloat 1 work a.c",
                                           "!v 4 14 sfloat 1 twice a.c", "!p 4 10 sfloat 1 work a.c"}),
                                    "-rnd 0 -nogrp", &run);
    EXPECT_EQ(run.out.find("only the value 'p'"), std::string::npos) << run.out;
    expect_in_order(related, {"float _bvntmp_LIB_p[2];", "p = &w[1] ;",
                              "_bvntmp_LIB_p[_bvnCNT_4] = ((double)p[_bvnCNT_4] / 16384) ;", "show( _bvntmp_LIB_p, 2 ) ;",
                              "p[_bvnCNT_5] = (int)(_bvntmp_LIB_p[_bvnCNT_5] * 16384) ;"});
}

// Two pointer parameters handed on to design functions whose pointer
// parameters cannot take both formats (y's 30 fraction bits would widen the
// group past the word). Without a pointer relation the number of elements
// behind y is not known, so they cannot be brought into the callees' format:
// the run fails with a message rather than hand the callees elements they
// would read in the wrong format. (With the relation they go through a copy
// in the callee's format: the stats_pair end-to-end design.)
TEST(DasvikStructCalls, PointerOfUnknownLengthToAParameterOfAnotherFormatFailsTheRun) {
    ConvertDesign d("ptrhelper.c");
    ASSERT_TRUE(d.ok());
    testutil::write_file(d.file("qel_work/result.pfl"),
                         lines({"!x 4 12 sfloat 1 work a.c", "!y 2 30 sfloat 1 work a.c", "!out 4 12 sfloat 1 work a.c",
                                "!v 4 10 sfloat 1 halve a.c", "!v 4 14 sfloat 1 total a.c",
                                "!s 4 14 sfloat 1 total a.c", "!total 4 14 sfloat 1 total a.c"}));
    testutil::write_file(d.file("qel_work/simconst.lst"), "");
    RunResult run = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                      kDriverLine + "-rnd 0 -nogrp",
                                  d.path());
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("dasvik error : the elements of 'y' reach a parameter of another format in 'work' and "
                           "how many there are is not known"),
              std::string::npos)
        << run.out;
}

// Structs of converted code handed to library functions (the library half
// in libstruct_lib.c): pt_make's struct result comes through _bvntmp_RET_s,
// a double struct, truncated into s member by member; s by address is
// copied member by member into a double struct of its own type before
// pt_move and back after it (the int member as it is); by value to pt_sum
// it is only filled, into the same temporary;
// the pointer parameter q goes as the address of its copy, the array two
// as a double array of structs, its element two[1] by address at its index. free() of a converted pointer is left as it
// is. The output, linked with the library half, prints what the float
// program prints, to the formats' precision.
TEST(DasvikStructCalls, StructsToALibraryFunction) {
    ConvertDesign d("libstruct.c");
    ASSERT_TRUE(d.ok());
    std::string out = d.convert(lines({"!io 4 12 sfloat 1 work a.c", "!r 4 12 sfloat 1 work a.c",
                                       "!s.x 4 12 sfloat 1 work a.c", "!s.y 4 10 sfloat 1 work a.c",
                                       "!q.x 4 14 sfloat 1 work a.c", "!q.y 4 14 sfloat 1 work a.c",
                                       "!two.x 4 12 sfloat 1 work a.c", "!two.y 4 11 sfloat 1 work a.c",
                                       "!__brivan_tmp_000000 4 12 sfloat 1 work a.c"}),
                                "-rnd 0 -nogrp");
    expect_in_order(out, {"struct _bvn_pt s;",
                          "struct pt _bvntmp_RET_s;",
                          "struct pt _bvntmp_LIB_s;",
                          "struct pt _bvntmp_LIB_q;",
                          // The struct result: assigned to RET_s, truncated member by member into s.
                          "_bvntmp_RET_s = pt_make( ((double)io[0] / 4096), ((double)io[1] / 4096) ) ;",
                          "s.x = (int)(_bvntmp_RET_s.x * 4096) ;",
                          "s.y = (int)(_bvntmp_RET_s.y * 1024) ;",
                          "s.n = _bvntmp_RET_s.n ;",
                          "s.n = 3 ;",
                          "_bvntmp_LIB_s.x = ((double)s.x / 4096) ;",
                          "_bvntmp_LIB_s.y = ((double)s.y / 1024) ;",
                          "_bvntmp_LIB_s.n = s.n ;",
                          "pt_move( &_bvntmp_LIB_s ) ;",
                          "s.x = (int)(_bvntmp_LIB_s.x * 4096) ;",
                          "s.y = (int)(_bvntmp_LIB_s.y * 1024) ;",
                          "s.n = _bvntmp_LIB_s.n ;",
                          "_bvntmp_LIB_s.y = ((double)s.y / 1024) ;",
                          "_bvntmp_RET_r = pt_sum( _bvntmp_LIB_s ) ;",
                          "r = (int)(_bvntmp_RET_r * 4096) ;",
                          "_bvntmp_LIB_q.x = ((double)q->x / 16384) ;",
                          "_bvntmp_LIB_q.n = q->n ;",
                          "pt_move( &_bvntmp_LIB_q ) ;",
                          "q->y = (int)(_bvntmp_LIB_q.y * 16384) ;",
                          // The array whole: element by element, both ways.
                          "_bvntmp_LIB_two[_bvnCNT_2].y = ((double)two[_bvnCNT_2].y / 2048) ;",
                          "_bvntmp_LIB_two[_bvnCNT_2].n = two[_bvnCNT_2].n ;",
                          "pt_scale( _bvntmp_LIB_two, 2 ) ;",
                          "two[_bvnCNT_3].x = (int)(_bvntmp_LIB_two[_bvnCNT_3].x * 4096) ;",
                          // One element: the same temporary, at its index.
                          "_bvntmp_LIB_two[1].y = ((double)two[1].y / 2048) ;",
                          "pt_move( &_bvntmp_LIB_two[1] ) ;",
                          "two[1].y = (int)(_bvntmp_LIB_two[1].y * 2048) ;",
                          "free( io ) ;"});
    EXPECT_NE(out.find("struct pt _bvntmp_LIB_two[2];"), std::string::npos) << out;
    std::vector<std::string> l = statements(out);
    EXPECT_EQ(count_of(l, "struct pt _bvntmp_LIB_s;"), 1) << out;
    // By value: no copy back after pt_sum.
    EXPECT_EQ(count_of(l, "s.x = (int)(_bvntmp_LIB_s.x * 4096) ;"), 1) << out;
    EXPECT_EQ(out.find("_bvntmp_LIB_io"), std::string::npos) << "free() converted as a library call\n" << out;

    const std::string lib = "'" + std::string(BRIVAN_TESTS_SRC) + "/dasvik/libstruct_lib.c'";
    expect_runs_like_float(d.path(), "-include stdlib.h", lib, 1.0 / 1024);
}

// ---- Pieces without a design -------------------------------------------------------------------

int32_t directive(CdfgGraph *g, int type, const char *text) {
    int32_t d = cdfg_create_node(g, INFO_DIRECTIVE);
    cdfg_set_int(g, d, DfgDirective_TYPE, type);
    cdfg_set_string(g, d, DfgDirective_STR, text);
    return d;
}

TEST(DasvikCallPieces, DirectionOfADirectiveChain) {
    struct Row {
        std::vector<std::pair<int, const char *>> chain;
        int direction;
    };
    const std::vector<Row> rows = {
        {{}, 0},
        {{{55, "input"}}, 1},
        {{{55, "OUTPUT"}}, 2},
        {{{55, "InOut"}}, 0},
        {{{55, "input:all"}}, 1},
        {{{55, "output.x"}}, 2},
        {{{55, "input\tfixedP S 16:12"}}, 1},
        {{{55, "inputs"}}, 0},
        {{{55, "fixedP S 16:12"}}, 0},
        {{{56, "output"}}, 0},
        {{{55, "input"}, {55, "output"}}, 2},
        {{{55, "output"}, {55, "fixedP S 16:12"}}, 2},
        {{{55, "output"}, {55, "inout"}}, 0},
    };
    for (const Row &row : rows) {
        CdfgGraph *g = cdfg_new();
        int32_t first = 0, last = 0;
        for (const auto &[type, text] : row.chain) {
            int32_t d = directive(g, type, text);
            if (last) cdfg_insert_after(g, last, d);
            else first = d;
            last = d;
        }
        EXPECT_EQ(dsp_port_direction(g, first), row.direction) << (row.chain.empty() ? "" : row.chain[0].second);
        cdfg_free(g);
    }
}

TEST(DasvikCallPieces, UniqueNamesCountFromZero) {
    cdx_free_names();
    cdx_add_name("_bvntmp_d");
    cdx_add_name("_bvntmp_d_000");
    char *a = dsp_unique_name("_bvntmp_", "d");
    char *b = dsp_unique_name("_bvntmp_", "d");
    char *c = dsp_unique_name("_bvntmp_", "s_v");
    EXPECT_STREQ(a, "_bvntmp_d_001");
    EXPECT_STREQ(b, "_bvntmp_d_002");
    EXPECT_STREQ(c, "_bvntmp_s_v");
    tk_free(a);
    tk_free(b);
    tk_free(c);
    cdx_free_names();
}

// Nested loops over a 4 x 3 array: consecutive counters, both declared int
// in the scope, the index text outermost first; the next copy counts on.
TEST(DasvikCallPieces, CopyLoopsOverTwoDimensions) {
    CdfgGraph *g = cdfg_new();
    int32_t scope = cdfg_create_node(g, CFG_FUNCTION);
    int32_t d0 = cdfg_create_node(g, DFG_DIMENSION), d1 = cdfg_create_node(g, DFG_DIMENSION);
    cdfg_set_int(g, d0, DfgDim_CNT, 4);
    cdfg_set_int(g, d1, DfgDim_CNT, 3);
    cdfg_insert_after(g, d0, d1);
    int k = sim_index_loop_counter;
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dsp_make_copy_loops(g, scope, d0, &inner, &index);
    ASSERT_NE(outer, 0);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(std::string(index), "[_bvnCNT_" + std::to_string(k) + "][_bvnCNT_" + std::to_string(k + 1) + "]");
    std::free(index);
    int32_t first = cdfg_get_node(g, scope, CfgFunc_DECLARE);
    int32_t second = cdfg_next(g, first);
    EXPECT_EQ(std::string(cdfg_get_string(g, first, CfgDecl_NAME)), "_bvnCNT_" + std::to_string(k));
    EXPECT_EQ(std::string(cdfg_get_string(g, second, CfgDecl_NAME)), "_bvnCNT_" + std::to_string(k + 1));
    EXPECT_EQ(cdfg_get_int(g, second, CfgDecl_VALTYPE), DECL_VALTYPE_INT);
    dsp_make_copy_loops(g, scope, d1, &inner, &index);
    EXPECT_EQ(std::string(index), "[_bvnCNT_" + std::to_string(k + 2) + "]");
    std::free(index);
    EXPECT_EQ(dsp_make_copy_loops(g, scope, 0, &inner, &index), 0);
    EXPECT_EQ(index, nullptr);
    cdfg_free(g);
}

// Between two fixed-point formats: a drop of fraction bits rounds with the
// source's mode, a gain shifts left; each statement carries the generated mark.
TEST(DasvikCallPieces, TwoFormatCopies) {
    dsp_options_reset();
    dsp_derive_word_types();
    CdfgGraph *g = cdfg_new();
    int32_t scope = cdfg_create_node(g, CFG_FUNCTION);
    auto decl = [&](const char *name, int I, int F, int round) {
        int32_t d = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_string(g, d, CfgDecl_NAME, name);
        cdfg_set_int(g, d, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
        DspVarRecord *r = dsp_var_record_new(d, tk_strdup(name), 1, "f", "a.c");
        r->isFloat = 1;
        r->sign = 0;
        r->intBits = I;
        r->fracBits = r->ownFracBits = F;
        r->roundMode = round;
        cdfg_set_user(g, d, r);
        return d;
    };
    int32_t s8 = decl("s", 4, 8, 2), d4 = decl("d", 4, 4, 1);
    auto value_of = [&](int32_t statement) {
        int32_t manage = cdfg_get_node(g, statement, CfgDatapath_OPELIST);
        EXPECT_EQ(cdfg_get_int(g, manage, 5), 1);
        return cdfg_next(g, cdfg_get_node(g, manage, DfgOpeman_OPE));
    };
    CopyRequest drop{2, scope, 0, d4, 0, 0, s8, 0, 0};
    int32_t v = value_of(dsp_copy_value_between(g, &drop, nullptr));
    ASSERT_EQ(cdfg_kind(g, v), DFG_FUNC_CALL);
    EXPECT_STREQ(cdfg_get_string(g, v, DfgFuncCall_NAME), "_fixedIntLsftRndEven");
    int32_t count = cdfg_next(g, cdfg_get_node(g, v, DfgFuncCall_ARGLIST));
    EXPECT_STREQ(cdfg_get_string(g, cdx_chain_last(g, cdfg_get_node(g, count, DfgPortInfo_SIGNAL)), DfgInputCnst_STRVALUE),
                 "4");
    CopyRequest gain{2, scope, 0, s8, 0, 0, d4, 0, 0};
    v = value_of(dsp_copy_value_between(g, &gain, nullptr));
    ASSERT_EQ(cdfg_kind(g, v), DFG_OPERATION);
    EXPECT_EQ(cdfg_get_int(g, v, DfgOpe_TYPE), CALC_LeftShift);
    dsp_var_records_free(g);
    cdfg_free(g);
}

} // namespace

namespace {

// The struct types register users of the kinds that carry a struct (a
// declaration, a function, a cast); a user of any other kind is reported
// and left as it was, while the declaration beside it gets the copy.
TEST(DasvikCallPieces, StructUserOfAnUnexpectedKind) {
    for (bool typedefd : {false, true}) {
        SCOPED_TRACE(typedefd ? "through a typedef" : "by its tag");
        dsp_options_reset();
        dsp_derive_word_types();
        CdfgGraph *g = cdfg_new();
        int32_t def = cdfg_create_node(g, CFG_STRUCT);
        cdfg_set_string(g, def, CfgStruct_TAGNAME, "pt");
        int32_t x = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_string(g, x, CfgDecl_NAME, "x");
        cdfg_set_int(g, x, CfgDecl_VALTYPE, DECL_VALTYPE_FLOAT);
        dsp_set_child(g, def, CfgStruct_MEMBER, x);
        int32_t tdef = 0;
        if (typedefd) {
            tdef = cdfg_create_node(g, CFG_TYPEDEF);
            cdfg_set_string(g, tdef, CfgTDef_NAME, "P");
            cdfg_set_node(g, tdef, CfgTDef_STRUCTNODE, def);
        }
        int32_t odd = cdfg_create_node(g, DFG_INPUT_VAR);
        cdfg_set_string(g, odd, DfgPort_NAME, "v");
        int32_t var = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_string(g, var, CfgDecl_NAME, "p");
        cdfg_set_int(g, var, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        cdfg_set_node(g, var, CfgDecl_STRUCTORGNODE, def);
        if (tdef) cdfg_set_node(g, var, CfgDecl_TYPEDEFLINK, tdef);
        SimStructType *type = sim_struct_type_new(tdef, def, 0, 0);
        sim_struct_type_add_user(type, odd);
        sim_struct_type_add_user(type, var);
        int32_t attrs = cdfg_attr_count(g, odd);

        testing::internal::CaptureStdout();
        dsp_make_struct_copies(g);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();

        EXPECT_EQ(out, typedefd ? "  New struct illegal node 2\n" : "  New struct illegal node 1\n");
        EXPECT_EQ(cdfg_attr_count(g, odd), attrs);
        ASSERT_NE(type->copy, 0);
        if (typedefd) {
            EXPECT_EQ(cdfg_get_node(g, var, CfgDecl_TYPEDEFLINK), type->copy);
            EXPECT_STREQ(cdfg_get_string(g, type->copy, CfgTDef_NAME), "_bvn_P");
        } else {
            EXPECT_EQ(cdfg_get_node(g, var, CfgDecl_STRUCTORGNODE), type->copy);
            EXPECT_STREQ(cdfg_get_string(g, type->copy, CfgStruct_TAGNAME), "_bvn_pt");
        }
        sim_struct_types_free();
        cdfg_free(g);
    }
}

} // namespace
