// pendor's command line, the program entry, the file-scope shadows with their
// bind functions, and the tables, on designs through the real tool chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "pendor_harness.h"

namespace {

using pendor_test::Design;
using pendor_test::Sources;
using pendor_test::kFixtureA;
using pendor_test::squeezed;
using testutil::file_exists;
using testutil::read_file;

const char *kUsage = "usage pendor <input_cdfg> <output_cdfg> <bitwidth_limit>.\n";

// One elaborated a.c shared by the tests of a suite (elaboration is the
// slow part); every test starts from no pendor output.
class FixtureA : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        design_ = new Design(Sources{{"a.c", kFixtureA}});
        design_->elaborate();
    }
    static void TearDownTestSuite() {
        delete design_;
        design_ = nullptr;
    }
    void SetUp() override {
        for (const char *f : {"qel_work/pfl/pfl_norvik.cdfg", "qel_work/unitinfo.lst", "qel_work/blktab.lst",
                              "qel_work/portlist.txt"})
            std::filesystem::remove(design_->file(f));
        testutil::write_file(design_->file("qel_work/vartab.lst"), "");
    }
    bool wrote_nothing() const {
        return !file_exists(design_->file("qel_work/pfl/pfl_norvik.cdfg")) &&
               !file_exists(design_->file("qel_work/unitinfo.lst")) && !file_exists(design_->file("qel_work/blktab.lst"));
    }
    static Design *design_;
};

Design *FixtureA::design_ = nullptr;

TEST_F(FixtureA, CommandLines) {
    struct Case {
        const char *arguments; // after the two graph paths, or the whole line when it starts with '!'
        int status;
        const char *out;
        const char *err;
    } cases[] = {
        {"!pendor a b", 1, kUsage, ""},
        {"!pendor a b 32 m x", 1, kUsage, ""},
        {"0", 255, "", "error: invalid max bitwidth '0'.\n"},
        {"-3", 255, "", "error: invalid max bitwidth '-3'.\n"},
        {"x", 255, "", "error: invalid max bitwidth 'x'.\n"},
        {"32 x", 1, kUsage, "error: invalid option 'x'.\n"},
    };
    for (const Case &k : cases) {
        testutil::RunResult r = k.arguments[0] == '!' ? design_->run(k.arguments + 1) : design_->pendor(k.arguments);
        EXPECT_EQ(r.status, k.status) << k.arguments;
        EXPECT_EQ(r.out, k.out) << k.arguments;
        EXPECT_EQ(r.err, k.err) << k.arguments;
        EXPECT_TRUE(wrote_nothing()) << k.arguments;
    }
    // The program's own name heads the usage line.
    std::filesystem::copy_file(std::string(BRIVAN_BIN) + "/pendor", design_->file("profiler"));
    testutil::RunResult r = design_->run("./profiler");
    EXPECT_EQ(r.out, "usage profiler <input_cdfg> <output_cdfg> <bitwidth_limit>.\n");
}

TEST_F(FixtureA, WithoutTheVariableTableNothingIsWritten) {
    std::filesystem::remove(design_->file("qel_work/vartab.lst"));
    testutil::RunResult r = design_->pendor("32");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(wrote_nothing());
}

TEST_F(FixtureA, UnitsAndBlocks) {
    testutil::RunResult r = design_->pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string units = read_file(design_->file("qel_work/unitinfo.lst"));
    EXPECT_EQ(units.substr(0, 136), "   0 a.c     -       gain    2     fixedP  S 1    32  0   - - - - -\n"
                                    "   1 a.c     -       result  3     fixedP  S 1    32  0   - - - - -\n")
        << units;
    EXPECT_FALSE(file_exists(design_->file("qel_work/portlist.txt")));
    // One block hook, in filter: blktab.lst holds its id.
    std::string blocks = read_file(design_->file("qel_work/blktab.lst"));
    EXPECT_TRUE(std::regex_match(blocks, std::regex("[0-9]+ *\n"))) << blocks;
    EXPECT_EQ(blocks.size(), 9u) << blocks;
    // A limit with letters after the digits is read as its number.
    r = design_->pendor("24abc");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    units = read_file(design_->file("qel_work/unitinfo.lst"));
    EXPECT_EQ(units.substr(0, 136), "   0 a.c     -       gain    2     fixedP  S 1    24  0   - - - - -\n"
                                    "   1 a.c     -       result  3     fixedP  S 1    24  0   - - - - -\n")
        << units;
    EXPECT_EQ(units.find(" 32 "), std::string::npos) << units;
}

TEST_F(FixtureA, ProgramEntryAndBindFunction) {
    ASSERT_EQ(design_->pendor("32").status, 0);
    std::string c = squeezed(design_->written()["a.c"]);
    const std::string prototypes = "void_$_a_c_bind();void_$_a_c_recout();void_$_a_c_recin();void_$_a_c_verify();";
    EXPECT_EQ(c.find("//FILE=a.c" + prototypes), 0u) << c;
    EXPECT_NE(c.find("doublegain=1.5;PFL_Dgain$pfl_;doubleresult;PFL_Dresult$pfl_;"), std::string::npos) << c;
    EXPECT_NE(c.find("int__bvnpfl_main(intargc,char*argv[]){"), std::string::npos) << c;
    EXPECT_NE(c.find("intmain(intargc,char**argv){_$_a_c_bind();return__PFL_START(__bvnpfl_main,argc,argv);}"),
              std::string::npos)
        << c;
    const std::string bind = "void_$_a_c_bind(){gain$pfl_.bind(0,&gain,1);result$pfl_.bind(1,&result,1);}";
    EXPECT_EQ(c.rfind(bind), c.size() - bind.size()) << c;

    // With module evaluation the record and verify functions follow.
    ASSERT_EQ(design_->pendor("32 m").status, 0);
    c = squeezed(design_->written()["a.c"]);
    EXPECT_NE(c.find("void_$_a_c_bind(){gain$pfl_.bind(0,&gain,1);result$pfl_.bind(2,&result,1);}void_$_a_c_recin(){"),
              std::string::npos)
        << c;
    size_t recin = c.find("void_$_a_c_recin(){"), recout = c.find("void_$_a_c_recout(){"),
           verify = c.find("void_$_a_c_verify(){");
    EXPECT_LT(recin, recout);
    EXPECT_LT(recout, verify);
    EXPECT_NE(verify, std::string::npos);
}

TEST_F(FixtureA, ModuleEvaluation) {
    testutil::RunResult r = design_->pendor("32 m");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string c = design_->written()["a.c"];
    EXPECT_TRUE(pendor_test::holds(
        c, "filter__x_P = v; filter__x_P$pfl_.verify(4, &filter__x_P); _$_a_c_verify();"
           " if (__PFL_ISNOT_OVERFLOWED()) { __PFL_WATCH_ON(1, \"filter_#.in.dat\"); //Port: filter.x\n"
           " filter__x_P$pfl_.bind(4, &filter__x_P, 1); filter__x_P$pfl_.rec(4); _$_a_c_bind(); _$_a_c_recin();"
           " __PFL_WATCH_OFF(); filter(filter__x_P$pfl_) //brivan module\n ;"
           " __PFL_WATCH_ON(2, \"filter_#.out.dat\"); _$_a_c_recout(); __PFL_WATCH_OFF(); }"))
        << c;
    std::string s = squeezed(c);
    for (const char *f : {"void_$_a_c_recin(){gain$pfl_.rec(0);result$pfl_.rec(2);}",
                          "void_$_a_c_recout(){gain$pfl_.rec(0);result$pfl_.rec(2);}",
                          "void_$_a_c_verify(){gain$pfl_.verify(1,&gain);result$pfl_.verify(3,&result);}"})
        EXPECT_NE(s.find(f), std::string::npos) << f << "\nin\n" << s;
    std::string units = read_file(design_->file("qel_work/unitinfo.lst"));
    EXPECT_NE(units.find("   1 a.c     _$_a_c_verify gain    2 "), std::string::npos) << units;
    EXPECT_NE(units.find("   3 a.c     _$_a_c_verify result  3 "), std::string::npos) << units;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("filter_([0-9]+)\\.in\\.dat")));
    EXPECT_EQ(read_file(design_->file("qel_work/portlist.txt")),
              "$port_list {\n\t$port_def filter_" + m[1].str() +
                  " {\n\t\t$port : in x \n\t\t$global : inout gain a.c \n\t\t$global : inout result a.c \n\t}\n}\n");
}

TEST_F(FixtureA, FailedWritesLeaveNoFileAndFail) {
    // A directory where a table's temporary file goes makes its write fail,
    // whoever runs the test.
    std::filesystem::create_directory(design_->file("qel_work/unitinfo.lst.tmp"));
    testutil::RunResult r = design_->pendor("32");
    std::filesystem::remove(design_->file("qel_work/unitinfo.lst.tmp"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "error: cannot write 'qel_work/unitinfo.lst'.\n");
    EXPECT_FALSE(file_exists(design_->file("qel_work/unitinfo.lst")));
    EXPECT_FALSE(file_exists(design_->file("qel_work/pfl/pfl_norvik.cdfg")));

    r = design_->run("pendor qel_work/elb/elb_norvik.cdfg qel_work/no/such/dir/pfl.cdfg 32");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "error: cannot write 'qel_work/no/such/dir/pfl.cdfg'.\n");

    // The port list too, in module evaluation.
    std::filesystem::create_directory(design_->file("qel_work/portlist.txt.tmp"));
    r = design_->pendor("32 m");
    std::filesystem::remove(design_->file("qel_work/portlist.txt.tmp"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "error: cannot write 'qel_work/portlist.txt'.\n");
    EXPECT_FALSE(file_exists(design_->file("qel_work/portlist.txt")));
}

TEST_F(FixtureA, TheProgramPrintsWhatTheDesignPrints) {
    ASSERT_EQ(design_->pendor("32").status, 0);
    testutil::RunResult original = design_->original_run();
    testutil::RunResult profiled = design_->build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    EXPECT_EQ(profiled.out, original.out);
    EXPECT_EQ(original.out, "0.250000\n1.000000\n1.750000\n2.500000\n");
}

// filter in b.c updates a global defined in a.c through an extern; a.c also
// has a global only main reads and a pointer global.
const char *kTwoFileA = "#include <stdio.h>\n"
                        "double gain = 1.5;\n"
                        "double result;\n"
                        "double seen;\n"
                        "double *where;\n"
                        "void filter(double);\n"
                        "int main(int argc, char *argv[])\n"
                        "{\n"
                        "    double v; int k;\n"
                        "    where = &gain;\n"
                        "    for (k = 0; k < 4; k++) {\n"
                        "        v = k * 0.5;\n"
                        "        filter(v); //brivan module\n"
                        "        seen = result + *where;\n"
                        "        printf(\"%f %f\\n\", result, seen);\n"
                        "    }\n"
                        "    return 0;\n"
                        "}\n";
const char *kTwoFileB = "extern double gain;\n"
                        "extern double result;\n"
                        "void filter(double x)\n"
                        "{\n"
                        "    double y;\n"
                        "    y = x * gain;\n"
                        "    result = y + 0.25;\n"
                        "}\n";

TEST(PendorTwoFiles, ExternGlobalsAreTheDefiningGlobals) {
    Design d(Sources{{"a.c", kTwoFileA}, {"b.c", kTwoFileB}});
    ASSERT_TRUE(d.elaborate());
    testutil::RunResult r = d.pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto texts = d.written();
    std::string a = squeezed(texts["a.c"]), b = squeezed(texts["b.c"]);
    const std::string prototypes = "void_$_a_c_bind();void_$_a_c_recout();void_$_a_c_recin();void_$_a_c_verify();";
    EXPECT_EQ(a.find("//FILE=a.c" + prototypes), 0u) << a;
    EXPECT_EQ(b.find("//FILE=b.c" + prototypes), 0u) << b;
    EXPECT_NE(b.find("externdoublegain;externPFL_Dgain$pfl_;"), std::string::npos) << b;
    EXPECT_NE(b.find("externdoubleresult;externPFL_Dresult$pfl_;"), std::string::npos) << b;
    EXPECT_EQ(b.find("_$_b_c_"), std::string::npos) << "b.c has no globals of its own:\n" << b;
    // The prototype in a.c is rebuilt from the (instrumented) definition in b.c.
    EXPECT_NE(a.find("voidfilter(PFL_Dx$pfl_);"), std::string::npos) << a;
    // Every global gets a shadow; only those converted code uses get a bind
    // and a unit, the extern uses in b.c counting for a.c's definitions.
    EXPECT_NE(a.find("doubleseen;PFL_Dseen$pfl_;double*where;PFL_D*where$pfl_;"), std::string::npos) << a;
    EXPECT_NE(a.find("void_$_a_c_bind(){gain$pfl_.bind(0,&gain,1);result$pfl_.bind(1,&result,1);}"),
              std::string::npos)
        << a;
    std::string units = read_file(d.file("qel_work/unitinfo.lst"));
    EXPECT_EQ(units.substr(0, 136), "   0 a.c     -       gain    2     fixedP  S 1    32  0   - - - - -\n"
                                    "   1 a.c     -       result  3     fixedP  S 1    32  0   - - - - -\n")
        << units;
    EXPECT_EQ(units.find("seen"), std::string::npos) << units;
    // filter in b.c computes through a.c's shadows.
    EXPECT_NE(b.find("__brivan_mul_000001$pfl_=gain$pfl_;"), std::string::npos) << b;
    EXPECT_NE(b.find("result$pfl_=(y$pfl_+0.25);"), std::string::npos) << b;

    testutil::RunResult original = d.original_run();
    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    EXPECT_EQ(profiled.out, original.out);
}

} // namespace

namespace {

// Struct globals (one, and a two-dimensional array of them), a boolean, a
// constant, and a prototype of a function returning unsigned.
const char *kShapes = "#include <stdio.h>\n"
                      "#include <stdbool.h>\n"
                      "struct P { double re; int n[2]; };\n"
                      "struct P pt = {1.0, {2, 3}};\n"
                      "struct P pts[2][3];\n"
                      "_Bool flag = 1;\n"
                      "const double k = 2.0;\n"
                      "unsigned count(void);\n"
                      "void step(double x)\n"
                      "{\n"
                      "    pt.re = pt.re * x + k;\n"
                      "    pts[1][2].re = pt.re;\n"
                      "    if (flag) pts[0][1].n[1] = 7;\n"
                      "}\n"
                      "unsigned count(void) { return 3u; }\n"
                      "int main(int argc, char *argv[])\n"
                      "{\n"
                      "    step(0.5); //brivan module\n"
                      "    printf(\"%f %f %d %u\\n\", pt.re, pts[1][2].re, pts[0][1].n[1], count());\n"
                      "    return 0;\n"
                      "}\n";

TEST(PendorGlobals, ShadowsAndBindsOfEveryShape) {
    Design d(Sources{{"g.c", kShapes}});
    ASSERT_TRUE(d.elaborate());
    testutil::RunResult r = d.pendor("32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string c = squeezed(d.written()["g.c"]);
    const char *expected[] = {
        "structP{doublere;intn[2];};structP$pfl_{PFL_Dre;PFL_In[2];__PFL_RAW__pfl_raw;};",
        "structPpt={1.0,{2,3}};structP$pfl_pt$pfl_;structPpts[2][3];structP$pfl_pts$pfl_[2][3];",
        // No profiling class for a boolean; the constant loses const with its shadow.
        "_Boolflag=1;doublek=2.0;PFL_Dk$pfl_;",
        "unsignedintcount(void);",
        "pt$pfl_.__pfl_raw.mmap(&pt);pt$pfl_.re.bind(0,&(pt.re),1);pt$pfl_.n[0].bind(1,pt.n,1);",
        "for(__brivan_i00000=0;(__brivan_i00000<2);__brivan_i00000++){"
        "for(__brivan_i00001=0;(__brivan_i00001<3);__brivan_i00001++){"
        "pts$pfl_[__brivan_i00000][__brivan_i00001].__pfl_raw.mmap(&pts[__brivan_i00000][__brivan_i00001]);"
        "pts$pfl_[__brivan_i00000][__brivan_i00001].re.bind(2,&(pts[__brivan_i00000][__brivan_i00001].re),1);"
        "pts$pfl_[__brivan_i00000][__brivan_i00001].n[0].bind(3,pts[__brivan_i00000][__brivan_i00001].n,1);}}"
        "k$pfl_.bind(4,&k,1);}",
    };
    for (const char *e : expected) EXPECT_NE(c.find(e), std::string::npos) << e << "\nin\n" << c;
    std::string units = read_file(d.file("qel_work/unitinfo.lst"));
    EXPECT_EQ(units.substr(0, 5 * 68), "   0 g.c     -       pt.re   3     fixedP  S 1    32  0   - - - - -\n"
                                       "   1 g.c     -       pt.n    3     int     S 2    32  0   - - - - -\n"
                                       "   2 g.c     -       pts.re  3     fixedP  S 1    32  0   - - - - -\n"
                                       "   3 g.c     -       pts.n   3     int     S 2    32  0   - - - - -\n"
                                       "   4 g.c     -       k       7     fixedP  S 1    32  0   - - - - -\n")
        << units;
    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    EXPECT_EQ(profiled.out, d.original_run().out);
}

} // namespace
