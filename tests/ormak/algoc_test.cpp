// ormak's declarations, struct variants, global copies and prototypes on
// real designs: the C that gastor writes from its graph, compiled with g++
// against the AC Datatypes headers and run beside the original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "testutil.h"

namespace {


// Drives brivan, ormak and gastor over small C programs and checks the result twice: by texts that
// the written C must or must not hold, and by running it against the original. Each Design holds
// one program with the value formats given for it, and the parameterised test takes one by its
// index. The tools pass their data on through files under qel_work in the scratch directory, so
// they have to run in that order, with the tables and formats in place before ormak starts.
struct Design {
    const char *what;
    std::vector<std::pair<std::string, std::string>> sources;
    // One line for each value to convert: '!' and its name, its bits and kind, and further on its
    // function or _GLOBAL_ and its file. A sfloat line has integer bits, then fraction bits, so '4
    // 12' becomes ac_fixed<16,4,true,...> with 4 + 12 = 16 bits in all. A sint line has just the
    // width, so '40' becomes ac_int<40,true>.
    const char *result; // result.pfl
    // Per written file, texts that must stand in it (blanks ignored), in this order.
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    // Pairs of a written file and a text that must stand nowhere in it, blanks ignored. The second
    // design uses them to show that a pointer global is declared but copied in neither direction.
    std::vector<std::pair<std::string, std::string>> absent;
};

// Two expected texts follow from the numbers. p1 and p2 have '4 12' for both members and share
// struct pt_ac_, while p3.y has '5 11', so p3 needs the variant pt_ac__000. For i = a * b, two
// 15-bit factors give 30 bits, 12 + 12 = 24 of them fraction; dividing by 2^24 = 16777216 leaves
// the 6 integer bits. So 3.375 gives 3, and -3.375 would give -3 where an arithmetic shift gives
// -4.
const Design kDesigns[] = {
    {"struct variants, initialisers and copy loops",
     {{"d.c", R"(#include <stdio.h>
struct pt { double x; double y; };
struct pt p1 = {1.5, 2.5};
struct pt p2;
struct pt p3;
double w[4] = {1.0, 2.0};
double m[2][3] = {{1.0}, {4.0, 5.0}};
double v[5];
long long big = 3;
void filter(double x, double s[2], double *out) {
    double y;
    y = w[0] * x + s[0] * 0.25 - s[1] * 0.125 + p1.x;
    s[1] = s[0];
    s[0] = y;
    *out = y;
}
int main(int argc, char *argv[]) {
    double s[2] = {0.0, 0.0};
    double y;
    int k;
    for (k = 0; k < 4; k++) {
        filter((double)k, s, &y); //brivan module
        printf("%f %f %f %lld\n", y, m[1][1], p2.y, big);
    }
    return 0;
}
)"}},
     "!p1.x 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!p1.y 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!p2.x 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!p2.y 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!p3.x 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!p3.y 5 11 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!w 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!m 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!v 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!big 40 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n",
     {{"d.c",
       {"struct pt { double x; double y; };",
        "struct pt_ac_ { ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> x; ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> y; };",
        "struct pt_ac__000 {", "ac_fixed<16,5,true,AC_TRN_ZERO,AC_WRAP> y;",
        "struct pt_ac_ p1_ac_", "struct pt_ac_ p2_ac_;", "struct pt_ac__000 p3_ac_;",
        "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> w_ac_[4] = {1.0, 2.0, 0.000000, 0.000000};",
        "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> m_ac_[2][3] = {1.0, 0.000000, 0.000000, 4.0, 5.0, 0.000000};",
        "ac_int<40,true> big_ac_ = 3;",
        "void __AC_GLOBAL_VAR_CPIN_4_d_c(){ int __brivan_loop_ac_00; int __brivan_loop_ac_01;",
        "for( __brivan_loop_ac_00 = 0; (__brivan_loop_ac_00 < 4); __brivan_loop_ac_00++ ){"
        " w_ac_[__brivan_loop_ac_00] = w[__brivan_loop_ac_00] ;",
        "for( __brivan_loop_ac_00 = 0; (__brivan_loop_ac_00 < 2); __brivan_loop_ac_00++ ){"
        " for( __brivan_loop_ac_01 = 0; (__brivan_loop_ac_01 < 3); __brivan_loop_ac_01++ ){",
        "for( __brivan_loop_ac_01 = 0; (__brivan_loop_ac_01 < 5); __brivan_loop_ac_01++ ){"
        " v_ac_[__brivan_loop_ac_01] = v[__brivan_loop_ac_01] ;",
        "void __AC_GLOBAL_VAR_CPOUT_4_d_c(){ int __brivan_loop_ac_00; int __brivan_loop_ac_01;",
        "p1.x = p1_ac_.x.to_double() ;", "big = big_ac_.to_int64() ;"}}},
     {}},
    {"file names, externs, pointer globals and prototypes",
     {{"main.c", R"(#include <stdio.h>
extern double g;
void show(double v);
void step(double *out) {
    *out = *out * 0.5 + 1.0;
}
int main(int argc, char *argv[]) {
    double y = 1.0;
    int k;
    for (k = 0; k < 3; k++) {
        step(&y); //brivan module
        show(y);
    }
    return 0;
}
)"},
      {"my-file.c", R"(#include <stdio.h>
struct pt { double x; double y; };
double g = 1.5;
double *gp;
struct pt q = {0.5, 0.25};
int n = 2;
void show(double v) { printf("%f %f %f %d\n", v, g, q.x, n + 1); }
)"}},
     "!g 4 12 sfloat 3 _GLOBAL_ my-file.c 1 1 1 1 ;\n!gp 4 12 sfloat 3 _GLOBAL_ my-file.c 1 1 1 1 ;\n"
     "!q.x 2 12 sfloat 3 _GLOBAL_ my-file.c 1 1 1 1 ;\n!n 8 sint 3 _GLOBAL_ my-file.c 1 1 1 1 ;\n",
     {{"main.c",
       {"void __AC_GLOBAL_VAR_CPOUT_4_my_file_c(", "void __AC_GLOBAL_VAR_CPIN_4_my_file_c(", "extern double g;", "extern ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> g_ac_;", "void show("}},
      {"my-file.c",
       {"struct pt_ac_ { ac_fixed<14,2,true,AC_TRN_ZERO,AC_WRAP> x; };",
        "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> *gp_ac_;", "struct pt_ac_ q_ac_;",
        "void __AC_GLOBAL_VAR_CPIN_4_my_file_c(){ g_ac_ = g ; q_ac_.x = q.x ; n_ac_ = n ; }",
        "void __AC_GLOBAL_VAR_CPOUT_4_my_file_c(){ g = g_ac_.to_double() ; q.x = q_ac_.x.to_double() ;"
        " n = n_ac_.to_int() ; }"}}},
     {{"my-file.c", "gp_ac_ ="}, {"my-file.c", "gp ="}}},
    {"expressions, calls of outside and converted functions and returns into C",
     {{"d.c", R"(#include <stdio.h>
double g[3] = {0.5, 1.5, 2.5};
long long big = 3;
double half(double v) { return v * 0.5; }
void f(double a, double b)
{
    int i;
    double p;
    double h;
    i = a * b;
    p = a * 3;
    h = half(a);
    fwrite(g, sizeof(double), 3, stderr);
    printf("%d %f %f %lld %f %f\n", i, p, a, big, g[1], h);
}
int main(int argc, char *argv[])
{
    f(1.5, 2.25); //brivan module
    printf("%f %f\n", g[0], g[2]);
    return 0;
}
)"}},
     // half has no record of its value: its return type stays double.
     "!g 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!big 40 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!a 3 12 sfloat 3 f d.c 1 1 1 1 ;\n!b 3 12 sfloat 3 f d.c 1 1 1 1 ;\n!i 8 sint 3 f d.c 1 1 1 1 ;\n"
     "!p 6 12 sfloat 3 f d.c 1 1 1 1 ;\n!h 3 12 sfloat 3 f d.c 1 1 1 1 ;\n"
     "!__brivan_mul_000002 3 12 sfloat 3 f d.c 1 1 1 1 ;\n!__brivan_mul_000003 3 12 sfloat 3 f d.c 1 1 1 1 ;\n"
     "!__brivan_mul_000004 3 12 sfloat 3 f d.c 1 1 1 1 ;\n!v 3 12 sfloat 3 half d.c 1 1 1 1 ;\n"
     "!__brivan_mul_000000 3 12 sfloat 3 half d.c 1 1 1 1 ;\n!__brivan_mul_000001 3 12 sfloat 3 half d.c 1 1 1 1 ;\n"
     "!__brivan_tmp_000000 3 12 sfloat 3 half d.c 1 1 1 1 ;\n",
     {{"d.c",
       {"double half( ac_fixed<15,3,true,AC_TRN_ZERO,AC_WRAP> v ){",
        "return __brivan_tmp_000000.to_double() ;",
        "void f( ac_fixed<15,3,true,AC_TRN_ZERO,AC_WRAP> a, ac_fixed<15,3,true,AC_TRN_ZERO,AC_WRAP> b ){",
        "ac_fixed<6,6,true,AC_TRN_ZERO,AC_WRAP> __brivan_cast_ac_000000;",
        "ac_int<2,false> __brivan_cast_ac_000001;", "double __brivan_cast_ac_000002[3];",
        // the product's fraction dropped toward zero by an integer division
        "__brivan_cast_ac_000000 = ac_fixed<6,6,true,AC_TRN_ZERO,AC_WRAP>().set_slc( 0, ac_int<6,true>( "
        "(((__brivan_mul_000002 * __brivan_mul_000003)).slc<30>(0).to_int() / 16777216) ) ) ;",
        "i = __brivan_cast_ac_000000.to_ac_int() ;", "__brivan_cast_ac_000001 = 3 ;",
        "p = (__brivan_mul_000004 * __brivan_cast_ac_000001) ;", "h = half( a ) ;",
        "__brivan_cast_ac_000002[__brivan_loop_ac_00] = g_ac_[__brivan_loop_ac_00].to_double() ;",
        "fwrite( __brivan_cast_ac_000002, sizeof( double ), 3, stderr ) ;",
        "g_ac_[__brivan_loop_ac_00] = __brivan_cast_ac_000002[__brivan_loop_ac_00] ;",
        "printf( \"%d %f %f %lld %f %f\\n\", i.to_int(), p.to_double(), a.to_double(), big_ac_.to_int64(), "
        "g_ac_[1].to_double(), h.to_double() ) ;",
        "__brivan_port_000000 = 1.5 ;", "__brivan_port_000000_ac_ = __brivan_port_000000 ;",
        "__brivan_port_000001 = 2.25 ;", "__brivan_port_000001_ac_ = __brivan_port_000001 ;",
        "__AC_GLOBAL_VAR_CPIN_4_d_c() ;", "f( __brivan_port_000000_ac_, __brivan_port_000001_ac_ )",
        "__AC_GLOBAL_VAR_CPOUT_4_d_c() ;"}}},
     {}},
    {"static locals move in front of their function, renamed after it",
     {{"d.c", R"(#include <stdio.h>
int ra;
int rb;
void tick(int x)
{
    static int n = 1;
    n = n + x;
    if (x > 1) {
        static int seen = -2;
        seen = seen + n;
        ra = seen;
    } else {
        ra = n;
    }
}
void tock(int x)
{
    static int n = 5;
    n = n - x;
    rb = n;
}
void step(int x)
{
    tick(x);
    tock(x);
}
int main(int argc, char *argv[])
{
    int k;
    for (k = 0; k < 5; k++) {
        step(k); //brivan module
        printf("%d %d\n", ra, rb);
    }
    return 0;
}
)"}},
     "!ra 8 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n!rb 8 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
     "!x 8 sint 3 tick d.c 1 1 1 1 ;\n!n 8 sint 3 tick d.c 1 1 1 1 ;\n!seen 8 sint 3 tick d.c 1 1 1 1 ;\n"
     "!x 8 sint 3 tock d.c 1 1 1 1 ;\n!n 8 sint 3 tock d.c 1 1 1 1 ;\n!x 8 sint 3 step d.c 1 1 1 1 ;\n",
     {{"d.c",
       {"static ac_int<8,true> __brivan_static_tick_n = 1;", "static ac_int<8,true> __brivan_static_tick_seen = -2;",
        "void tick(", "__brivan_static_tick_n = (__brivan_static_tick_n + x) ;",
        "__brivan_static_tick_seen = (__brivan_static_tick_seen + __brivan_static_tick_n) ;",
        "static ac_int<8,true> __brivan_static_tock_n = 5;", "void tock(",
        "__brivan_static_tock_n = (__brivan_static_tock_n - x) ;"}}},
     {{"d.c", "static ac_int<8,true> n"}, {"d.c", "static ac_int<8,true> seen"}}},
};

class OrmakAlgoc : public testing::TestWithParam<int> {};

// A failed tool ends the test through ASSERT, since the next step needs its output. The texts are
// checked with EXPECT, so one run can report several that are missing.
TEST_P(OrmakAlgoc, WrittenCompiledAndRun) {
    const Design &d = kDesigns[GetParam()];
    testutil::ScratchDir dir;
    std::string names;
    for (auto &[name, text] : d.sources) {
        testutil::write_file(dir.file(name), text);
        names += " " + q(name);
    }
    auto run = [&](const std::string &command) { return testutil::run(env() + command, dir.path()); };
    testutil::RunResult r = run("brivan -amdl -s" + names);
    ASSERT_EQ(r.status, 0) << d.what << r.out << r.err;
    testutil::write_file(dir.file("qel_work/vartab.lst"), "");
    testutil::write_file(dir.file("qel_work/ptrtab.lst"), "");
    testutil::write_file(dir.file("qel_work/blktab.lst"), "3 1\n");
    // The formats come from the design and not from a run of the program, which is why exact type
    // names can be expected below.
    testutil::write_file(dir.file("qel_work/result.pfl"), d.result);
    // Made beforehand because two steps write here: ormak puts the converted graph in it, and
    // gastor then adds the C, under the same file names as the sources.
    std::filesystem::create_directories(dir.file("qel_work/c"));
    r = run("ormak -ic qel_work/elb/elb_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32");
    ASSERT_EQ(r.status, 0) << d.what << r.out << r.err;
    r = run("gastor -notitle -algoc -mfile qel_work/c/ qel_work/c/algoc_norvik.cdfg");
    ASSERT_EQ(r.status, 0) << d.what << r.out << r.err;

    std::string objects;
    for (auto &[name, text] : d.sources) {
        std::string written = testutil::read_file(dir.file("qel_work/c/" + name));
        for (auto &[file, texts] : d.expected) {
            if (file != name) continue;
            size_t at = 0;
            for (const std::string &t : texts) {
                // Starting where the last text was found is what enforces the order. The offset
                // counts in the squeezed text and marks the start of that match, not its end, so
                // neighbouring texts may overlap.
                size_t found = squeezed(written).find(squeezed(t), at);
                EXPECT_NE(found, std::string::npos) << d.what << ": " << t << "\n" << written;
                // A miss leaves the offset where it was; with npos as the start, the later
                // searches would fail as well and hide which text is really absent.
                if (found != std::string::npos) at = found;
            }
        }
        for (auto &[file, t] : d.absent) {
            if (file == name) {
                EXPECT_EQ(squeezed(written).find(squeezed(t)), std::string::npos) << t << written;
            }
        }
        // d.c becomes out_d.c.cpp, so the original d.c stays as it is for the gcc build, and the
        // converted text, which uses templates, is taken as C++.
        testutil::write_file(dir.file("out_" + name + ".cpp"), written);
        objects += " " + q("out_" + name + ".cpp");
    }

    const std::string kAcTypes = ac_types_dir();
    // Stands after the text checks so that they also run on a machine without the headers.
    // GTEST_SKIP leaves the test at once, and a text found missing above still counts as a
    // failure.
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes
                     << ": the written C is checked, not compiled";
    r = run("g++ -w -I " + q(kAcTypes) + " -include stdio.h -include ac_fixed.h -o converted" + objects);
    ASSERT_EQ(r.status, 0) << d.what << r.err;
    r = run("gcc -w -o original" + names);
    ASSERT_EQ(r.status, 0) << r.err;
    testutil::RunResult converted = run("timeout 20 ./converted"), original = run("timeout 20 ./original");
    EXPECT_EQ(converted.status, 0);
    // Compared as text with no tolerance, so the values must fit their formats exactly: in the
    // third design 1.5 * 3 = 4.5 and 1.5 * 0.5 = 0.75 need far fewer than 12 fraction bits. The
    // fourth prints ra as 1, 2, 2, 9, 20 and rb as 5, 4, 2, -1, -5, which needs the two n and seen
    // to be three variables that last from call to call.
    EXPECT_EQ(converted.out, original.out) << d.what;
}

// Range leaves out its upper bound, so a design added to the table is run without a change here.
// The cast gives both bounds the same type, as Range needs.
INSTANTIATE_TEST_SUITE_P(Designs, OrmakAlgoc, testing::Range(0, static_cast<int>(std::size(kDesigns))));

} // namespace
