// The shapes of converted C, one row each: a small design is checked and
// elaborated by brivan, its variables get hand-made formats (every variable
// the information file lists: the row's default, its integers, its extra
// lines), ostrin and gastor write the C, and the row's lines must appear in
// that order, its forbidden texts nowhere. No emulated run: the text is the
// fact; each output is only compiled (-fsyntax-only) against fix_b.h.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::run;

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

struct Shape {
    const char *name;
    const char *source;                 // a.c
    const char *integers;               // variables of integer type, blank separated
    const char *extra;                  // further result.pfl lines (globals, return values, members)
    const char *options;                // ostrin's modes
    std::vector<std::string> lines;     // in this order in the written C
    std::vector<std::string> absent;    // nowhere in it
    std::vector<std::string> messages;  // in ostrin's output
    int status = 0;                     // ostrin's; a failed run writes no graph
    const char *second = nullptr;       // b.c; the lines are then looked for in a.c, then b.c
};

void PrintTo(const Shape &s, std::ostream *os) { *os << s.name; }

// Common to every row: an evaluation function and main's loop around the
// module call.
const char kBench[] = R"(
int check(double y)
{
    return y > 100.0;
}
)";

// A constant for an int parameter reaches the callee as it is; the callee
// has a temporary of the same name as the caller's (its initialiser calls
// lvl), which the caller's temporary must not take the format of.
const char kConstantArgument[] = R"(#include <stdio.h>
double out_g;
static double lvl(double v) { return v < 0.0 ? -v : v; }
void f(double x, int n)
{
    const double a = lvl(x) + x;
    int k;
    out_g = 0.0;
    for (k = 0; k < n; k++)
        out_g = out_g + a;
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    f(x, 8); //brivan module
    f(0.5, 2); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";

// Initialisers computed from other values, at function level and in a
// block; a comparison with an arithmetic side in a loop condition; a local
// without format is reported and left as it is.
const char kInitialisers[] = R"(#include <stdio.h>
double out_g;
void f(double x)
{
    double g = x + 0.5;
    const double h = g;
    double unused_t;
    int k;
    out_g = h;
    k = 0;
    while (k < 3 && x < g * 2.0) {
        if (x > 0.0) {
            double v = out_g - x;
            out_g = v;
        }
        k = k + 1;
    }
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    f(x); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";

// The module call sits in a function that main only calls inside an
// expression; a second module's value is used inside an expression.
const char kUnderHelper[] = R"(#include <stdio.h>
double out_g;
void f(double x)
{
    out_g = x * 0.5;
}
double scale(double v)
{
    return v * 0.75;
}
double helper(double v)
{
    f(v); //brivan module
    return out_g;
}
int main(int argc, char *argv[])
{
    double x = 0.25, y, z;
    y = 1.0 + helper(x);
    z = 0.5 * scale(y); //brivan module
    check(y + z); //brivan evFunc
    printf("%g %g\n", y, z);
    return 0;
}
)";

// Two variables of one struct type with different formats: two variants
// right after the struct, a member-wise assignment between them; a struct
// defined inside the function gets variants of its own, numbered apart and
// placed after its definition there.
const char kVariants[] = R"(#include <stdio.h>
struct P { double x; double y; };
struct P p1, p2;
double out_g;
void f(double x)
{
    struct Q { double a; double b; } q1, q2;
    p1.x = x;
    p1.y = x * 0.5;
    p2 = p1;
    q1.a = p2.y;
    q1.b = x;
    q2 = q1;
    out_g = q2.a + q2.b;
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    f(x); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";

// Global arrays: filled by loops in the context function, whose counters
// are declared once and reused from one copy to the next (a new one only
// for a deeper nest); a saturating copy goes through __syn_ftoi2; a const
// table is copied in and never back; a library prototype stays as it is.
const char kGlobalArrays[] = R"(#include <stdio.h>
double tab1[3] = {0.5, 0.25, 0.125};
const double tab2[2][2] = {{0.5, 0.25}, {0.125, 0.0625}};
double out_g;
double lib_gain(double v);
void f(double x)
{
    double t;
    t = tab1[1] * x;
    out_g = t + tab2[1][0];
    tab1[0] = x;
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    f(x); //brivan module
    check(out_g); //brivan evFunc
    printf("%g %g\n", out_g, lib_gain(x));
    return 0;
}
)";

// A whole array passed to a library function: no floating copy of it is
// made, so the run stops and says where.
const char kLibraryArray[] = R"(#include <stdio.h>
double out_g;
double lib_sum(const double *v, int n);
void f(double x)
{
    double buf[3];
    buf[0] = x;
    buf[1] = x * 0.5;
    buf[2] = 0.25;
    out_g = lib_sum(buf, 3);
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    f(x); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";

// Two files: b.c reaches a.c's converted globals through extern and keeps a
// FILE global; a.c declares b.c's converted function and, as a prototype, a
// function that is static in b.c.
const char kTwoFilesA[] = R"(#include <stdio.h>
double tab_a[2];
double use_b(double v);
double sb(double v);
double out_g;
void f(double x)
{
    out_g = use_b(x) + tab_a[1];
}
int main(int argc, char *argv[])
{
    double x = 0.25;
    tab_a[1] = 0.5;
    f(x); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";
const char kTwoFilesB[] = R"(#include <stdio.h>
extern double out_g;
extern double tab_a[2];
FILE *log_file;
static double sb(double v)
{
    return v * 2.0;
}
double use_b(double v)
{
    double r;
    r = sb(v) + tab_a[0];
    return r;
}
)";

// Sums in loops: one read only behind its loop keeps the machine value's
// low bits at each step and wraps once behind the loop (also in an inner
// loop, and again in a later loop); one read inside its loop, one whose
// steps round (a finer operand) and a global wrap at every step.
const char kLoopSums[] = R"(#include <stdio.h>
double out_g;
double xs[4];
void f(int n)
{
    double up, run, fine, inner;
    int i, k;
    up = 0.0;
    for (i = 0; i < n; i++)
        up = up + xs[i];
    run = 0.0;
    for (i = 0; i < n; i++) {
        run = run - xs[i];
        out_g = run;
    }
    fine = 0.0;
    for (i = 0; i < n; i++)
        fine = fine + xs[i];
    for (i = 0; i < n; i++) {
        inner = 0.5;
        for (k = 0; k < i; k++)
            inner = xs[k] + inner;
        out_g = out_g + inner;
    }
    for (i = 0; i < n; i++)
        up = up - xs[i];
    out_g = out_g + up + fine;
}
int main(int argc, char *argv[])
{
    xs[0] = 0.25;
    xs[3] = 1.0;
    f(4); //brivan module
    check(out_g); //brivan evFunc
    printf("%g\n", out_g);
    return 0;
}
)";

const char kGlobalLines[] = "!out_g 8 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n";

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, WrittenC) {
    const Shape &s = GetParam();
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), std::string("int check(double y);\n") + s.source + kBench);
    std::string files = " a.c";
    if (s.second) {
        testutil::write_file(dir.file("b.c"), s.second);
        files += " b.c";
    }
    testutil::RunResult r = run(env() + "brivan" + files, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Formats: the row's integers, the default 4:12 for every other listed
    // variable, then the row's own lines; the row may leave a variable out
    // by listing it as "-name" among the integers.
    std::string awk = "cdfgtool inf qel_work/elaboration.inf | awk -v ints=' " + std::string(s.integers) +
                      " ' '$1 == \"function\" { fn = $2; file = $3; next }"
                      " $1 == \"var\" { if (index(ints, \" -\" $2 \" \")) next;"
                      " if (index(ints, \" \" $2 \" \")) print \"!\" $2 \" 16 sint 1 \" fn \" \" file \" 1 1 1 1 ;\";"
                      " else print \"!\" $2 \" 4 12 sfloat 1 \" fn \" \" file \" 1 1 1 1 ;\" }' > qel_work/result.pfl";
    r = run(env() + awk, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pfl = testutil::read_file(dir.file("qel_work/result.pfl")) + kGlobalLines + s.extra;
    testutil::write_file(dir.file("qel_work/result.pfl"), pfl);
    for (const char *name : {"blktab.lst", "vartab.lst", "ptrtab.lst"})
        testutil::write_file(dir.file(std::string("qel_work/") + name), "");
    r = run(env() + "cp qel_work/elb/elb_norvik.cdfg qel_work/fix/fix_norvik.cdfg && "
                    "ostrin -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/ansi_norvik.cdfg " +
                std::string(s.options),
            dir.path());
    ASSERT_EQ(r.status, s.status) << r.out << r.err << pfl;
    for (const std::string &m : s.messages) EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
    if (s.status != 0) {
        EXPECT_FALSE(testutil::file_exists(dir.file("qel_work/c/ansi_norvik.cdfg")));
        return;
    }
    r = run(env() + "gastor -notitle qel_work/c/ansi_norvik.cdfg -mfile qel_work/c/", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string c = testutil::read_file(dir.file("qel_work/c/a.c"));
    if (s.second) c += testutil::read_file(dir.file("qel_work/c/b.c"));
    size_t at = 0;
    for (const std::string &line : s.lines) {
        size_t found = c.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << c;
        if (found != std::string::npos) at = found + line.size();
    }
    for (const std::string &text : s.absent) EXPECT_EQ(c.find(text), std::string::npos) << text << "\n" << c;
    r = run("gcc -fsyntax-only -std=gnu99 -Werror=implicit-function-declaration -Werror=int-conversion "
            "-Werror=incompatible-pointer-types -include stdio.h -include '" +
                std::string(BRIVAN_STAGE) + "/libbrivan/include/fix_b.h' qel_work/c/a.c" +
                (s.second ? " qel_work/c/b.c" : ""),
            dir.path());
    EXPECT_EQ(r.status, 0) << r.err << c;
}

INSTANTIATE_TEST_SUITE_P(
    OstrinShapes, Shapes,
    ::testing::Values(
        Shape{"constant_int_argument",
              kConstantArgument,
              "n k __brivan_tmp_000000",
              "!lvl 4 12 sfloat 1 lvl a.c 1 1 1 1 ;\n",
              "-rnd t -ovf i",
              {"__brivan_temp_000000_c_ = lvl(", "a = fix_add( __brivan_temp_000000_c_, __FIX_SIGNED, 16, 12, x,",
               "__brivan_temp_000000_c_ = __syn_ftoi( x, 12, __FIX_TRN_ZERO ) ;",
               "__brivan_temp_000001_c_ = 8 ;", "f( __brivan_temp_000000_c_, __brivan_temp_000001_c_ )",
               "__brivan_temp_000002_c_ = __syn_ftoi( 0.5, 12, __FIX_TRN_ZERO ) ;",
               "__brivan_temp_000003_c_ = 2 ;"},
              {"__syn_ftoi( 8,", "__syn_ftoi( 2,"},
              {}},
        Shape{"saturating_argument",
              kConstantArgument,
              "n k __brivan_tmp_000000",
              "!lvl 4 12 sfloat 1 lvl a.c 1 1 1 1 ;\n",
              "-rnd t -ovf s",
              {"__brivan_temp_000000_c_ = __syn_ftoi2( x, 4, 12, __FIX_TRN_ZERO, __FIX_SAT ) ;",
               "__brivan_temp_000001_c_ = 8 ;"},
              {},
              {}},
        Shape{"computed_initialisers",
              kInitialisers,
              "k __brivan_tmp_000000 -unused_t",
              "",
              "-rnd t -ovf i",
              {"    int g; // brivan fixedP S 16:12", "    int h; // brivan fixedP S 16:12",
               "    g = fix_add( x, __FIX_SIGNED, 16, 12, __brivan_cnst_", "    h = g ;",
               // the loop's && with float arithmetic on its right is a flag computed before each test
               "fix_les( x, __FIX_SIGNED, 16, 12, __brivan_tmp_000001, __FIX_SIGNED, 16, 12 )",
               "            int v; // brivan fixedP S 16:12", "            v = fix_sub( out_g_c_,"},
              // the unread local has no format and leaves the converted function
              {"g = (x + 0.5)", "x < (g * 2.0)", "= (out_g_c_ - x)", "unused_t;"},
              {"warning: unused variable 'unused_t'."}},
        Shape{"module_under_helper",
              kUnderHelper,
              "",
              "!scale 4 12 sfloat 1 scale a.c 1 1 1 1 ;\n",
              "-rnd t -ovf i",
              {"double helper(", "__brivan_temp_000000_c_ = __syn_ftoi( v, 12, __FIX_TRN_ZERO ) ;",
               "f( __brivan_temp_000000_c_ )", "y = (1.0 + helper( x )) ;",
               "z = (0.5 * __syn_itof( scale( __brivan_temp_000000_c_ )"},
              {},
              {}},
        Shape{"struct_variants",
              kVariants,
              "-q1 -q2",
              "!p1.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n!p1.y 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
              "!p2.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n!p2.y 6 10 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
              "!q1.a 4 12 sfloat 1 f a.c 1 1 1 1 ;\n!q1.b 4 12 sfloat 1 f a.c 1 1 1 1 ;\n"
              "!q2.a 4 12 sfloat 1 f a.c 1 1 1 1 ;\n!q2.b 8 8 sfloat 1 f a.c 1 1 1 1 ;\n",
              "-rnd t -ovf i",
              {"struct P {", "struct P_c_000 {", "struct P_c_001 {", "int y; // brivan fixedP S 16:10",
               "struct P_c_000 p1_c_;", "struct P_c_001 p2_c_;", "void f(", "struct Q {", "struct Q_c_000 {",
               "struct Q_c_001 {", "int b; // brivan fixedP S 16:8", "struct Q_c_000 q1;", "struct Q_c_001 q2;",
               "p2_c_.x = p1_c_.x ;",
               "p2_c_.y = fix_set( p1_c_.y, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 16, 10,",
               "q2.b = fix_set( q1.b, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 16, 8,"},
              {"P_c_002", "Q_c_002"},
              {}},
        Shape{"global_arrays",
              kGlobalArrays,
              "",
              "!tab1 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n!tab2 2 14 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n",
              "-rnd t -ovf s",
              {"int tab1_c_[3]; // brivan fixedP S 16:12 s.t", "int tab2_c_[2][2]; // brivan fixedP S 16:14 s.t",
               "double lib_gain( \ndouble v \n);", "out_g_c_ = fix_add( t, __FIX_SIGNED, 16, 12, tab2_c_[1][0],",
               "void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c(\n){\n    int $i_00;\n    int $i_01;\n\n",
               "        tab1_c_[$i_00] = __syn_ftoi2( tab1[$i_00], 4, 12, __FIX_TRN_ZERO, __FIX_SAT ) ;",
               "    for( $i_00 = 0; ($i_00 < 2); $i_00++ ){\n        for( $i_01 = 0; ($i_01 < 2); $i_01++ ){\n"
               "            tab2_c_[$i_00][$i_01] = __syn_ftoi2( tab2[$i_00][$i_01], 2, 14, __FIX_TRN_ZERO, "
               "__FIX_SAT ) ;",
               "void __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_a_c(", "tab1[$i_00] = __syn_itof( tab1_c_[$i_00], 12 ) ;",
               "out_g = __syn_itof( out_g_c_, 12 ) ;"},
              {"tab2[$i_00][$i_01] = __syn_itof", "$i_02"},
              {}},
        // Line numbers count the prototype of check put in front.
        Shape{"whole_array_to_library",
              kLibraryArray,
              "",
              "",
              "-rnd t -ovf i",
              {},
              {},
              {"error: a.c:11: can not pass the whole array 'buf' to the library function 'lib_sum'.\n"
               "error: a.c:16: can not convert the module call of 'f'.\n"},
              255},
        Shape{"loop_sums",
              kLoopSums,
              "n i k __brivan_tmp_000000 __brivan_tmp_000001 -fine",
              "!fine 8 8 sfloat 1 f a.c 1 1 1 1 ;\n!xs 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n",
              "-rnd t -ovf i",
              {"up = fix_add( up, __FIX_SIGNED, 32, 12, xs_c_[i], __FIX_SIGNED, 16, 12, __FIX_SIGNED, 32, 12, __FIX_WRAP,",
               "up = fix_set( up, __FIX_SIGNED, 32, 12, __FIX_SIGNED, 16, 12, __FIX_WRAP, __FIX_TRN_ZERO ) ;",
               "run = fix_sub( run, __FIX_SIGNED, 16, 12, xs_c_[i], __FIX_SIGNED, 16, 12, __FIX_SIGNED, 16, 12,",
               "fine = fix_add( fine, __FIX_SIGNED, 16, 8, xs_c_[i], __FIX_SIGNED, 16, 12, __FIX_SIGNED, 16, 8,",
               "inner = fix_add( xs_c_[k], __FIX_SIGNED, 16, 12, inner, __FIX_SIGNED, 32, 12, __FIX_SIGNED, 32, 12,",
               "inner = fix_set( inner, __FIX_SIGNED, 32, 12, __FIX_SIGNED, 16, 12, __FIX_WRAP, __FIX_TRN_ZERO ) ;",
               "out_g_c_ = fix_add( out_g_c_, __FIX_SIGNED, 20, 12, inner, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 20,",
               "up = fix_sub( up, __FIX_SIGNED, 32, 12, xs_c_[i], __FIX_SIGNED, 16, 12, __FIX_SIGNED, 32, 12,",
               "up = fix_set( up, __FIX_SIGNED, 32, 12, __FIX_SIGNED, 16, 12, __FIX_WRAP, __FIX_TRN_ZERO ) ;"},
              {"run = fix_set( run,", "fine = fix_set( fine,", "out_g_c_ = fix_set( out_g_c_,", ", 32, 8,"},
              {}},
        Shape{"two_files",
              kTwoFilesA,
              "",
              "!tab_a 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n!use_b 4 12 sfloat 1 use_b b.c 1 1 1 1 ;\n"
              "!sb 4 12 sfloat 1 sb b.c 1 1 1 1 ;\n",
              "-rnd t -ovf i",
              {"// FILE = a.c", "int tab_a_c_[2]; // brivan fixedP S 16:12", "int use_b( \nint v ",
               "double sb( \ndouble v \n);", "__brivan_tmp_000000 = use_b( x ) ;",
               "void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c(\n)", "// FILE = b.c",
               "extern double out_g;\nextern int out_g_c_; // brivan fixedP S 20:12",
               "extern double tab_a[2];\nextern int tab_a_c_[2]; // brivan fixedP S 16:12",
               "FILE *log_file;", "static int sb(",
               "r = fix_add( __brivan_tmp_000002, __FIX_SIGNED, 16, 12, tab_a_c_[0],"},
              {"log_file_c_", "int out_g_c_;\n", "void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_b_c(", "double use_b( \n"},
              {},
              0,
              kTwoFilesB}),
    [](const ::testing::TestParamInfo<Shape> &i) { return std::string(i.param.name); });

} // namespace
