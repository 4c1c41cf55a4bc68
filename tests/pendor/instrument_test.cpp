// What module calls reach is instrumented: functions compute through
// shadows, count their loops and blocks, hand plain values to library calls
// and shadow their heap blocks; module calls pass bound port temporaries.
#include <gtest/gtest.h>

#include <string>

#include "pendor_harness.h"

namespace {

using pendor_test::Design;
using pendor_test::holds;
using pendor_test::kFixtureA;
using pendor_test::Sources;
using pendor_test::squeezed;
using testutil::read_file;

// Looks up each pattern in the whole text on its own, so the order of the list proves nothing;
// only the order inside one pattern is checked. Steps that must follow each other therefore have
// to stand in the same string. A # in a pattern stands for a number the test does not fix, such as
// a node id. The checks are EXPECTs, so one run reports every missing pattern, each with the full
// text.
void expect_all(const std::string &text, const std::vector<std::string> &patterns) {
    for (const std::string &p : patterns) EXPECT_TRUE(holds(text, p)) << "missing: " << p << "\nin:\n" << text;
}

// Checks one small module from end to end: the rewritten source, the two tables written beside it,
// and the output of the built program. The numbers tie these together, since the first argument of
// each bind in the source is the row number of that variable in unitinfo.lst.
TEST(PendorInstrument, FilterAndItsModuleCall) {
    Design d(Sources{{"a.c", kFixtureA}});
    ASSERT_TRUE(d.elaborate());
    testutil::RunResult r = d.pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string c = d.written()["a.c"];
    // The first pattern covers the whole of filter, the second the port temporary with its shadow,
    // the third the call site. The third fixes an order: filter__x_P gets its value first, its
    // shadow is bound to it while watch 1 is on, and only then is filter called with the shadow.
    // The temporary is bound as 2, the same number as the parameter x it is passed to.
    expect_all(c, {
                      "void filter(PFL_D x$pfl_){ double x; x$pfl_.bind(2, &x, 2);"
                      " double __brivan_mul_000001; PFL_D __brivan_mul_000001$pfl_;"
                      " __brivan_mul_000001$pfl_.bind(3, &__brivan_mul_000001, 0);"
                      " double __brivan_mul_000000; PFL_D __brivan_mul_000000$pfl_;"
                      " __brivan_mul_000000$pfl_.bind(4, &__brivan_mul_000000, 0);"
                      " double y; //brivan fixedP S 16:8 i\n PFL_D y$pfl_; //brivan fixedP S 16:8 i\n"
                      " y$pfl_.bind(5, &y, 0); __PFL_BLOCK(#);"
                      " __brivan_mul_000000$pfl_ = x$pfl_; __brivan_mul_000001$pfl_ = gain$pfl_;"
                      " y$pfl_ = (__brivan_mul_000000$pfl_ * __brivan_mul_000001$pfl_);"
                      " result$pfl_ = (y$pfl_ + 0.25); }",
                      "static double filter__x_P; static PFL_D filter__x_P$pfl_;",
                      "v = (k * 0.5); filter__x_P = v; __PFL_WATCH_ON(1, \"filter_#.in.dat\"); //Port: filter.x\n"
                      " filter__x_P$pfl_.bind(2, &filter__x_P, 3); _$_a_c_bind(); __PFL_WATCH_OFF();"
                      " filter(filter__x_P$pfl_) //brivan module\n ;"
                      " __PFL_WATCH_ON(2, \"filter_#.out.dat\"); __PFL_WATCH_OFF(); printf(",
                  });
    // The watch files are named after the call node.
    std::smatch m;
    // The squeezed text has no blanks, so the searches below are written without them. It needs a
    // name of its own because std::smatch keeps iterators into the searched string; s has to
    // outlive both m and block.
    std::string s = squeezed(c);
    // An ASSERT, since m[1] is used right after and would be empty without a match.
    ASSERT_TRUE(std::regex_search(s, m, std::regex("filter_([0-9]+)\\.in\\.dat")));
    EXPECT_NE(s.find("filter_" + m[1].str() + ".out.dat"), std::string::npos);
    // The whole table is compared, so row order and column widths count too. Globals come first
    // (gain 0, result 1), then filter's variables in the order of their binds: x 2,
    // __brivan_mul_000001 3, __brivan_mul_000000 4, y 5. The row of y has the same format columns
    // as the others, although its declaration carries fixedP S 16:8.
    EXPECT_EQ(read_file(d.file("qel_work/unitinfo.lst")),
              "   0 a.c     -       gain    2     fixedP  S 1    32  0   - - - - -\n"
              "   1 a.c     -       result  3     fixedP  S 1    32  0   - - - - -\n"
              "   2 a.c     filter  x       4     fixedP  S 1    32  0   - - - - -\n"
              "   3 a.c     filter  __brivan_mul_000001 7     fixedP  S 1    32  0   - - - - -\n"
              "   4 a.c     filter  __brivan_mul_000000 7     fixedP  S 1    32  0   - - - - -\n"
              "   5 a.c     filter  y       6     fixedP  S 1    32  0   - - - - -\n");
    std::smatch block;
    ASSERT_TRUE(std::regex_search(s, block, std::regex("__PFL_BLOCK\\(([0-9]+)\\)")));
    // The block id is left-aligned in a field of eight characters: an id of 123 is followed by
    // five blanks and the line end. The body of filter has no branch or loop and so a single block
    // hook, and the exact comparison rules out a second line in the table.
    EXPECT_EQ(read_file(d.file("qel_work/blktab.lst")), block[1].str() + std::string(8 - block[1].length(), ' ') + "\n");

    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    EXPECT_EQ(profiled.out, d.original_run().out);
}

// One module reaching every construct the instrumentation rewrites.
const char *kFragments = "#include <stdio.h>\n"
                         "#include <stdlib.h>\n"
                         "#include <string.h>\n"
                         "#include <math.h>\n"
                         "struct S { double a; int b[2]; };\n"
                         "double result;\n"
                         "double twice(double t)\n"
                         "{\n"
                         "    double u;\n"
                         "    u = t * 2.0;\n"
                         "    return u;\n"
                         "}\n"
                         "void fill(double *v, int n)\n"
                         "{\n"
                         "    double whole;\n"
                         "    v[1] = n * 0.5 + 0.25;\n"
                         "    whole = modf(v[1], &v[2]);\n"
                         "    v[3] = whole;\n"
                         "}\n"
                         "void top(double x, int n)\n"
                         "{\n"
                         "    double acc; int i; int e; double w[4]; struct S s; struct S arr[3];\n"
                         "    float keep; //brivan float\n"
                         "    double *p; double *q;\n"
                         "    acc = 0;\n"
                         "    for (i = 0; i < n; i++) {\n"
                         "        acc = acc + x;\n"
                         "    }\n"
                         "    if (acc > 1.0) {\n"
                         "        acc = acc - 1.0;\n"
                         "    } else {\n"
                         "        acc = acc + 1.0;\n"
                         "    }\n"
                         "    switch (n) {\n"
                         "    case 1: acc = 2.0; break;\n"
                         "    default: acc = acc * 3.0; break;\n"
                         "    }\n"
                         "    acc = n > 5 ? 1.5 : acc;\n"
                         "    w[0] = twice(acc);\n"
                         "    w[1] = twice(x);\n"
                         "    printf(\"%f %f\\n\", acc, w[1]);\n"
                         "    fprintf(stderr, \"%f\\n\", w[0]);\n"
                         "    memset(w, 0, sizeof(w));\n"
                         "    w[2] = frexp(acc, &e);\n"
                         "    keep = acc;\n"
                         "    printf(\"%f %d %f\\n\", keep, e, w[2]);\n"
                         "    p = (double *)malloc(4 * sizeof(double));\n"
                         "    q = (double *)calloc(n, sizeof(double));\n"
                         "    p[0] = x;\n"
                         "    q[1] = p[0] + 1.0;\n"
                         "    free(p);\n"
                         "    p = (double *)realloc(NULL, 8 * sizeof(double));\n"
                         "    p[0] = q[1];\n"
                         "    free(q);\n"
                         "    free(p);\n"
                         "    s.a = x;\n"
                         "    s.b[1] = n;\n"
                         "    arr[1].a = s.a + s.b[1];\n"
                         "    fill(w, 4);\n"
                         "    printf(\"%f %f %f\\n\", arr[1].a, w[2], w[3]);\n"
                         "    result = acc + w[3];\n"
                         "}\n"
                         "int main(int argc, char *argv[])\n"
                         "{\n"
                         "    top(0.75, 3); //brivan module\n"
                         "    printf(\"%f\\n\", result);\n"
                         "    return 0;\n"
                         "}\n";

// Runs one module through the instrumentation, compares the rewritten text fragment by fragment,
// then builds it and compares both output streams with the original's. The text checks pin down
// how each construct is rewritten; the run shows that the pieces work together.
TEST(PendorInstrument, EveryConstructOfAModule) {
    Design d(Sources{{"f.c", kFragments}});
    // Allocation and memset inside a module pass the checker only without
    // its pointer checks.
    ASSERT_TRUE(d.elaborate("", "", "-s_nopv"));
    testutil::RunResult r = d.pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Nothing may be reported on the error stream either. A zero status alone would not show this,
    // as a warning such as the one graph_test.cpp expects for a call without a definition leaves
    // the status at 0.
    EXPECT_EQ(r.err, "");
    std::string c = d.written()["f.c"];
    // In the heap patterns the shadow block has one element for each double, found by dividing the
    // byte count by the element size: malloc(4 * sizeof(double)) gives 4, and calloc(n,
    // sizeof(double)) with n = 3 gives 3. The shadows come from new[], so the release has to be
    // delete [].
    expect_all(c, {
        // Loop hooks around and inside the loop, block hooks in both branches and each case.
        "__PFL_LOOP(#); for (i$pfl_ = 0; (i$pfl_ < n$pfl_); i$pfl_ = (i$pfl_ + 1)) {"
        " __PFL_LOOP_CNT(#); __PFL_BLOCK(#); acc$pfl_ = (acc$pfl_ + x$pfl_); }",
        "if ((acc$pfl_ > 1.0)) { __PFL_BLOCK(#); acc$pfl_ = (acc$pfl_ - 1.0); }"
        " else { __PFL_BLOCK(#); acc$pfl_ = (acc$pfl_ + 1.0); }",
        "case 1 : __PFL_BLOCK(#); acc$pfl_ = 2.0; break; default : __PFL_BLOCK(#);",
        // A constant branch of ?: takes the target's class; the condition stays.
        "acc$pfl_ = (__brivan_tmp_000001 ? PFL_D(1.5) : acc$pfl_);",
        // Returns through the return variable's shadow.
        "PFL_D twice(PFL_D t$pfl_){",
        "static double twice_r; static PFL_D twice_r$pfl_; twice_r$pfl_.bind(#, &twice_r, 0);",
        "twice_r$pfl_ = u$pfl_; return twice_r$pfl_; }",
        "w$pfl_[0] = twice(acc$pfl_); w$pfl_[1] = twice(x$pfl_);",
        // Library calls get plain values and plain addresses.
        "printf(\"%f %f\\n\", acc$pfl_.data(), w$pfl_[1].data());",
        "fprintf(stderr, \"%f\\n\", w$pfl_[0].data());",
        "memset(w$pfl_->c_addr(), 0, sizeof(w));",
        "w$pfl_[2] = frexp(acc$pfl_.data(), &e);",
        "printf(\"%f %d %f\\n\", keep, e$pfl_.data(), w$pfl_[2].data());",
        // Heap blocks: shadow blocks, registered and bound; free releases both.
        "p = (double*)malloc(__brivan_tmp_000002); __brivan_mc00000 = (__brivan_tmp_000002 / sizeof(double));"
        " p$pfl_ = new PFL_D[__brivan_mc00000]; __PFL_MAP_ADDR(p$pfl_, p); p$pfl_[0].bind(#, p, 0);",
        "q = (double*)calloc(n, sizeof(double)); __brivan_mc00001 = ((n * sizeof(double)) / sizeof(double));"
        " q$pfl_ = new PFL_D[__brivan_mc00001]; __PFL_MAP_ADDR(q$pfl_, q); q$pfl_[0].bind(#, q, 1);",
        "__PFL_GET_ADDR(p, p$pfl_); free(p); delete [](p$pfl_);",
        "__brivan_tmp_000003$pfl_ = (8 * sizeof(double)); p = (double*)realloc(0, __brivan_tmp_000003);"
        " __brivan_mc00002 = (__brivan_tmp_000003 / sizeof(double));",
        // Struct locals and an array of structs.
        "struct S s; struct S$pfl_ s$pfl_; s$pfl_.__pfl_raw.mmap(&s); s$pfl_.a.bind(#, &(s.a), 0);"
        " s$pfl_.b[0].bind(#, s.b, 0);",
        "struct S arr[3]; struct S$pfl_ arr$pfl_[3];"
        " for (__brivan_i00000 = 0; (__brivan_i00000 < 3); __brivan_i00000++) {"
        " arr$pfl_[__brivan_i00000].__pfl_raw.mmap(&arr[__brivan_i00000]);",
        "arr$pfl_[1].a = (s$pfl_.a + s$pfl_.b[1]);",
        // A pointer parameter: its plain local follows the shadow, and an
        // element address reaches the library through the shadow.
        "void fill(PFL_D *v$pfl_, PFL_I n$pfl_){ double *v; v = (v$pfl_ ? v$pfl_->c_addr() : 0);",
        "whole$pfl_ = modf(v$pfl_[1].data(), v$pfl_[2].c_addr());",
        "fill(w$pfl_, 4);",
    });
    // twice is instrumented once though called twice.
    std::string s = squeezed(c);
    // The first and last positions are equal only if the text occurs at most once; the pattern
    // list above has already shown that the definition is there.
    EXPECT_EQ(s.find("PFL_Dtwice("), s.rfind("PFL_Dtwice("));
    // NULL is written as 0 in the output, so a release step for the old block of this realloc
    // would begin with exactly this text.
    EXPECT_EQ(s.find("__PFL_GET_ADDR(0"), std::string::npos) << "realloc(NULL, m) has no old block";

    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    testutil::RunResult original = d.original_run();
    // With x = 0.75 and n = 3, acc goes 2.25 after the loop, 1.25 after the if, 3.75 after the
    // switch, and stays 3.75 as n > 5 is false. The first line is then 3.750000 1.500000. fill
    // leaves w[3] = 0.25, the fraction of 2.25, so the last line is 4.000000.
    EXPECT_EQ(profiled.out, original.out);
    // The value of w[0], twice(3.75) = 7.5, is printed on stderr only and then cleared by memset,
    // so this is the one comparison that sees it.
    EXPECT_EQ(profiled.err, original.err);
}

// Two module calls of f from one function; the call the walk meets first runs
// last, and f updates a global.
const char *kTwoSites = "#include <stdio.h>\n"
                        "double total;\n"
                        "void f(double x)\n"
                        "{\n"
                        "    total = total + x;\n"
                        "}\n"
                        "int main(int argc, char *argv[])\n"
                        "{\n"
                        "    int k;\n"
                        "    for (k = 0; k < 3; k++) {\n"
                        "        if (k == 2) f(0.5); //brivan module\n"
                        "        else f(2.0); //brivan module\n"
                        "        printf(\"%f\\n\", total);\n"
                        "    }\n"
                        "    return 0;\n"
                        "}\n";

// Both calls sit in main and pass their argument through the same port temporary, so each site has
// to store its own value just before its call.
TEST(PendorInstrument, TwoCallSitesOfOneModule) {
    Design d(Sources{{"t.c", kTwoSites}});
    ASSERT_TRUE(d.elaborate());
    testutil::RunResult r = d.pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string s = squeezed(d.written()["t.c"]);
    // A second declaration of the same name in one scope would not compile, so the temporary may
    // be declared once at most, however many sites use it.
    EXPECT_EQ(s.find("staticdoublef__x_P;"), s.rfind("staticdoublef__x_P;")) << s;
    EXPECT_NE(s.find("f__x_P=0.5;"), std::string::npos) << s;
    EXPECT_NE(s.find("f__x_P=2.0;"), std::string::npos) << s;
    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    // The text checks cannot show which value reaches which call, but the running total does: 2.0,
    // 4.0, then 4.5 when k is 2. If the last call got the other site's 2.0, the third line would
    // be 6.000000.
    EXPECT_EQ(profiled.out, d.original_run().out);
}

} // namespace
