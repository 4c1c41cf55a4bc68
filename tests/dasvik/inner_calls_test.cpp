// Calls in converted code on real C: calls of the design's own functions,
// of library functions and of the math library, and values in the shift
// forms or kept floating; formats written as result lines, dasvik with the
// driver's line, and the C lines gastor writes from its graph.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

// Hand-made definition files: the guard and no table, as a simulation with
// the tables off leaves them.
const char *const kMathFunctions[] = {"sqrt", "pow", "frexp", "modf", "sin", "cos", "atan2", "asin", "acos"};

// Upper-cases f for the macro names, so "sqrt" gives the guard QEL_DEF_SQRT and the line "#define
// QEL_SQRT_TBL 0". The same text serves twice: it is written as the definition file before a
// conversion, and the header tests expect it again at the head of that function's section. A
// change here therefore moves both sides of those comparisons together. The cast to unsigned char
// is needed because toupper is undefined for negative values other than EOF.
std::string def_text(const std::string &f) {
    std::string u;
    for (char c : f) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "#ifndef QEL_DEF_" + u + "\n#define QEL_DEF_" + u + " 1\n#define QEL_" + u + "_TBL 0\n#endif\n";
}

// A design built from inner_calls.c with a definition file for each name in kMathFunctions. The
// base class is constructed first, so the files are written into a design that has already been
// set up. write_defs stays public because one test deletes a definition file and has to put it
// back.
class CallsDesign : public ConvertDesign {
public:
    CallsDesign() : ConvertDesign("inner_calls.c") { write_defs(); }
    void write_defs() const {
        for (const char *f : kMathFunctions)
            testutil::write_file(file(std::string("qel_work/sim/qel_") + f + "_sw.def"), def_text(f));
    }
    // Deletes old math headers before converting, so a header found afterwards was made by this
    // run and a missing one was really not made. The wildcard in front of the name also catches
    // prefixed headers such as p_qel_math_sw.h. Other files in qel_work/c are left as they were.
    std::string run(const std::string &result, const std::string &options, RunResult *r = nullptr) const {
        testutil::run("rm -f qel_work/c/*qel_math_sw.h", path());
        return convert(result, options, r);
    }
};

// Shared by the tests of the fixture below and null outside their lifetime. Since they all convert
// in the same directory, a test that removes an input must restore it for the ones that follow.
CallsDesign *design = nullptr;

// Builds the design once for the whole suite, before its first test, and deletes it after the
// last. The tests assert design->ok() themselves, so a failed setup is reported by each of them.
class DasvikInnerCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { design = new CallsDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }
};

// Result lines of one function, signed bounds: "name I F" or "name I F wm shift",
// or "name I int" for an integer.
std::string formats(const std::string &function, const std::vector<std::string> &vars) {
    std::string s;
    for (const std::string &v : vars) {
        std::istringstream in(v);
        std::vector<std::string> w;
        for (std::string x; in >> x;) w.push_back(x);
        std::string fn = function;
        // A last word such as "@take" replaces the default function for this one line, which lets
        // a single list describe a function together with the parameters and return values of
        // those it calls. It has to be removed before the words are counted below, or "n 8 int @f"
        // would not be seen as an integer.
        if (w.size() > 1 && w.back().find('@') == 0) {
            fn = w.back().substr(1);
            w.pop_back();
        }
        std::string mark = "!";
        // A leading '?' becomes the mark of the result line in place of '!', and is cut from the
        // name: "?p 4 12 @take" starts its line with "?p 4 12". The golden cases use it for the
        // overflow mark.
        if (w[0][0] == '?') {
            mark = "?";
            w[0].erase(0, 1);
        }
        // Integers have exactly three words and carry no fraction bits, so "n 8 int" for user
        // becomes "!n 8 sint 1 user a.c 1 1 -1 -1 ;". The word "int" itself is not copied into the
        // line.
        bool integer = w.size() == 3 && w[2] == "int";
        std::string numbers = integer ? w[1] : w[1] + " " + w[2];
        // Appends the two optional shift-form numbers after the fraction bits: "k 1 10 1 3" yields
        // "!k 1 10 1 3 sfloat 1" and so on. With three words the loop does nothing.
        for (size_t i = 3; i < w.size(); ++i) numbers += " " + w[i];
        s += mark + w[0] + " " + numbers + (integer ? " sint 1 " : " sfloat 1 ") + fn + " a.c 1 1 -1 -1 ;\n";
    }
    return s;
}

// The line numbers of the statements in the text (-1 when missing).
int line_of(const std::string &text, const std::string &statement) {
    // Counts lines from zero and returns the first match, so two results that differ by one stand
    // directly below each other. Indentation and a trailing comment are cut off before the
    // comparison, but the rest must match exactly, spaces included.
    int n = 0;
    for (std::string l : brivan_test::lines_of(text)) {
        l.erase(0, l.find_first_not_of(' '));
        if (size_t c = l.find(" //"); c != std::string::npos) l.erase(c);
        if (l == statement) return n;
        ++n;
    }
    return -1;
}

// The formats are chosen to differ across each call. x has 8 fraction bits and y has 10 where the
// parameter of take has 12, and the 12 bits that take and give return go to q with 16 and r with
// 8. This forces a shift on the way in as well as on the way out.
const std::vector<std::string> kUser = {"x 4 8", "y 4 10", "r 4 8", "q 4 16", "n 8 int", "p 4 12 @take",
                                        "take 4 12 @take", "give 4 12 @give", "p 4 12 @twice"};

// One conversion and what must appear in it. The text in what is only printed on failure, to tell
// the cases apart.
struct Case {
    const char *what;
    std::string result;
    std::string options;
    std::vector<std::string> expected; // statements, as gastor writes them
};

// Looks for single statements in the converted text, one conversion per case. Neither their order
// nor additional statements are checked here; the test after this one covers order.
TEST_F(DasvikInnerCalls, GoldenStatements) {
    ASSERT_TRUE(design->ok());
    // The shifts follow from the difference in fraction bits. In the first case x goes from 8 to
    // 12 bits, hence x << 4; y goes from 10 to 12, hence y << 2; the integer n has none, hence n
    // << 12; and the constant 1.5 becomes 1.5 * 4096 = 6144. The library cases scale by the same
    // powers of two: 12 bits divide or multiply by 4096, 14 bits by 16384 and 16 bits by 65536.
    const std::vector<Case> cases = {
        {"arguments aligned to the parameters; results to the targets", formats("user", kUser), "-rnd 0 -nogrp",
         {"take( (x << 4) ) ;", "take( (n << 12) ) ;", "takei( _fixedIntLsftRnd( y, 10 ) ) ;", "take( 6144 ) ;",
          "r = give() ;", "r = _fixedIntLsftRnd( r, 4 ) ;", "q = take( (y << 2) ) ;", "q = (q << 4) ;",
          "twice( &x ) ;"}},
        {"a parameter with an overflow mark wraps the argument of its format",
         formats("user", {"x 4 12", "?p 4 12 @take"}), "-rnd 0 -nogrp", {"take( _fixedInt32Wrp( x, 16 ) ) ;"}},
        {"library calls get doubles; results come back through RET_",
         formats("library", {"y 4 12", "z 4 12", "w 4 16", "u 4 12", "ip 4 12"}), "-rnd 0 -nogrp -stdmath",
         {"printf( \"%f\\n\", ((double)y / 4096) ) ;", "_bvntmp_RET_w = sinf( ((double)z / 4096) ) ;",
          "w = (int)(_bvntmp_RET_w * 65536) ;", "double _bvntmp_LIB_ip;", "double _bvntmp_RET_w;",
          "_bvntmp_RET_u = modf( ((double)z / 4096), &_bvntmp_LIB_ip ) ;", "u = (int)(_bvntmp_RET_u * 4096) ;",
          "_bvntmp_LIB_ip = ((double)ip / 4096) ;", "ip = (int)(_bvntmp_LIB_ip * 4096) ;"}},
        {"a library result stored at 16 bits with 12 of its own is masked",
         formats("library", {"z 4 16", "w 4 12"}), "-rnd 0 -stdmath",
         {"w = _fixedIntMaskRnd( (int)(_bvntmp_RET_w * 65536), 4 ) ;"}},
        {"math calls: fractions after the arguments, the result's last",
         formats("math", {"y 3 12", "a 4 11", "v 4 12", "x 4 14", "p 8 9", "m 2 14", "s 2 14", "e 8 int", "c 2 14"}),
         "-rnd 0 -nogrp",
         {"c = qel_asin_sw( a, 11, 14 ) ;", "x = qel_sqrt_sw( y, 3, 12, 14 ) ;", "p = qel_pow_sw( a, 11, 2, 0, 9 ) ;",
          "m = qel_frexp_sw( v, 12, &e, 0, 14 ) ;", "s = qel_sin_sw( a, 11, 14 ) ;", "qel_sin_sw( a, 11, 0 ) ;"}},
        {"above -max 32 frexp's integer goes through a long long and back",
         formats("math", {"y 3 12", "a 4 11", "v 4 12", "x 4 14", "p 8 9", "m 2 14", "s 2 14", "e 8 int"}),
         "-rnd 0 -nogrp -max 40",
         {"long long __mTmp_e;", "m = qel_frexp_sw( v, 12, &__mTmp_e, 0, 14 ) ;", "e = __mTmp_e ;"}},
        {"sqrt reads its operand at its own precision; a wider target keeps its own",
         formats("math", {"y 3 10", "v 4 12", "x 4 12"}), "-rnd 0", {"x = qel_sqrt_sw( (y >> 2), 3, 10, 12 ) ;"}},
        {"sqrt of a wide operand above -max 32", formats("math", {"y 20 16", "x 20 16", "v 4 12"}),
         "-rnd 0 -nogrp -max 64", {"x = qel_sqrt_sw_long( y, 20, 16, 16 ) ;"}},
        {"sqrt mode 2 has no long form", formats("math", {"y 20 16", "x 20 16", "v 4 12"}),
         "-rnd 0 -nogrp -max 64 -n_sqrttbl 2", {"x = qel_sqrt_sw( y, 20, 16, 16 ) ;"}},
        {"sqrt mode 0: no integer bits", formats("math", {"y 3 12", "x 4 14"}), "-rnd 0 -nogrp -n_sqrttbl off",
         {"x = qel_sqrt_sw( y, 12, 14 ) ;"}},
        {"-stdmath: math functions are library calls", formats("math", {"y 3 12", "x 4 14"}),
         "-rnd 0 -nogrp -stdmath", {"_bvntmp_RET_x = sqrt( ((double)y / 4096) ) ;", "x = (int)(_bvntmp_RET_x * 16384) ;"}},
        {"a value kept floating and one in a shift form",
         formats("modes", {"v 4 12", "d 4 12", "keep 4 12", "k 1 10 1 3", "__brivan_div_000001 4 12"}),
         "-rnd 2 -nogrp",
         {"keep = _bvn_to_double_int( v, 0, 12, 0 ) ;", "k = _bvn_to_fixed_int( d, 1, 10, 3, 2 ) ;",
          // A floating dividend into a floating target: the fixed divisor is read as a double.
          "keep = (__brivan_div_000000 / _bvn_to_double_int( __brivan_div_000001, 0, 12, 0 )) ;",
          // A floating value meets a shift form in a sum for a plain target.
          "out = _bvn_to_fixed_int( (keep + _bvn_to_double_int( k, 1, 10, 3 )), 0, 0, 0, 2 ) ;"}},
        {"shift forms cross library calls through the helpers, truncating into fixed point",
         formats("library", {"y 4 12 1 2", "z 4 12", "w 4 16 1 3", "u 4 12", "ip 4 12 2 1"}), "-rnd 2 -nogrp -stdmath",
         {"printf( \"%f\\n\", _bvn_to_double_int( y, 1, 12, 2 ) ) ;", "w = _bvn_to_fixed_int( _bvntmp_RET_w, 1, 16, 3, 0 ) ;",
          "_bvntmp_RET_w = tanhf( _bvn_to_double_int( w, 1, 16, 3 ) ) ;",
          "_bvntmp_LIB_ip = _bvn_to_double_int( ip, 2, 12, 1 ) ;", "ip = _bvn_to_fixed_int( _bvntmp_LIB_ip, 2, 12, 1, 0 ) ;"}},
        {"24 integer bits: the long form",
         formats("modes", {"v 24 12", "d 4 12", "keep 4 12", "k 1 10 1 3"}), "-rnd 2 -nogrp",
         {"keep = _bvn_to_double_long( v, 0, 12, 0 ) ;"}},
    };
    // Every case converts the same design again with its own result table and options. A failure
    // prints the whole converted text, since the nearest wrong statement is usually what explains
    // it.
    for (const Case &c : cases) {
        std::string out = design->run(c.result, c.options);
        for (const std::string &s : c.expected) EXPECT_TRUE(has_statement(out, s)) << c.what << ": " << s << "\n" << out;
    }
}

// Copies around a call stand in the order the call needs them.
TEST_F(DasvikInnerCalls, CopiesStandBeforeAndAfterTheirCall) {
    ASSERT_TRUE(design->ok());
    std::string out = design->run(formats("user", kUser), "-rnd 0 -nogrp");
    // x passed by address to a parameter at 12 bits: converted in, then back.
    // take is converted for the other calls, so the call marked unmodule
    // float reaches that form and is aligned to it as they are.
    EXPECT_NE(out.find("    take( (x << 4) )  // brivan unmodule float\n"), std::string::npos) << out;
    // The three statements must be direct neighbours. twice reads and writes x through the pointer
    // at 12 fraction bits, so x has to be shifted up before the call and rounded back to its own 8
    // bits before anything else reads it. The check on in rules out a missing first statement,
    // which line_of reports as -1.
    int in = line_of(out, "x = (x << 4) ;"), call = line_of(out, "twice( &x ) ;"),
        back = line_of(out, "x = _fixedIntLsftRnd( x, 4 ) ;");
    EXPECT_TRUE(in >= 0 && in + 1 == call && call + 1 == back) << out;
    out = design->run(formats("library", {"y 4 12", "z 4 12", "w 4 16", "u 4 12", "ip 4 12"}), "-rnd 0 -nogrp -stdmath");
    // modf returns one value and stores another through its pointer, so four lines have to follow
    // one another: ip is copied into the double temporary, the call runs, its return value is
    // converted into u, and the temporary is converted back into ip.
    int fill = line_of(out, "_bvntmp_LIB_ip = ((double)ip / 4096) ;");
    int lib = line_of(out, "_bvntmp_RET_u = modf( ((double)z / 4096), &_bvntmp_LIB_ip ) ;");
    int result = line_of(out, "u = (int)(_bvntmp_RET_u * 4096) ;");
    int copy = line_of(out, "ip = (int)(_bvntmp_LIB_ip * 4096) ;");
    EXPECT_TRUE(fill >= 0 && fill + 1 == lib && lib + 1 == result && result + 1 == copy) << out;
    // Two library results assigned to w share one RET_ temporary.
    EXPECT_TRUE(has_statement(out, "_bvntmp_RET_w = tanhf( ((double)w / 65536) ) ;")) << out;
    // The second search starts one character past the first hit, so it finds only a repeated
    // declaration, which would not compile in the same scope.
    size_t first = out.find("double _bvntmp_RET_w;");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("double _bvntmp_RET_w;", first + 1), std::string::npos) << out;
}

// Reads a file of the shared design, so it is usable only while the suite's design exists.
std::string read(const std::string &name) { return testutil::read_file(design->file(name)); }

// Takes the template from the staged installation that the tool is pointed at through BRIVAN, so
// the expected header follows the installed text instead of a copy kept in the test.
std::string installed_template(const std::string &name) {
    return testutil::read_file(std::string(BRIVAN_STAGE) + "/libbrivan/template/" + name);
}

// Compares the assembled math header with sections put together here from the definition text and
// the installed templates. Three conversions cover the default table variants, the tables switched
// off together with a file prefix, and -stdmath.
TEST_F(DasvikInnerCalls, MathHeaderSectionsInTableOrder) {
    ASSERT_TRUE(design->ok());
    // modf is called only in library, so both functions need formats for its section to be wanted.
    const std::string math = formats("math", {"y 3 12", "a 4 11", "v 4 12", "x 4 14", "p 8 9", "m 2 14", "s 2 14"});
    const std::string lib = formats("library", {"z 4 12", "u 4 12", "ip 4 12"});
    RunResult r;
    design->run(math + lib, "-rnd 0 -nogrp", &r);
    std::string h = read("qel_work/c/qel_math_sw.h");
    ASSERT_FALSE(h.empty()) << r.out;
    // A section is the definition text, then the template, then one newline. The variant is the
    // suffix of the template's file name, such as "_n2" for sqrt in the default mode and empty
    // when the tables are off.
    auto section = [](const std::string &f, const std::string &variant) {
        return def_text(f) + installed_template("qel_" + f + "_sw" + variant + ".tmpl") + "\n";
    };
    // pow modf frexp sqrt cos sin: the cos section comes with sin, both table variants.
    std::string want = "\n#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n" + section("pow", "") + section("modf", "") +
                       section("frexp", "") + section("sqrt", "_n2") + section("cos", "_n") + section("sin", "_n") +
                       section("acos", "_n") + section("asin", "_n") + "\n#endif\n";
    // Compares the complete file, so the order of the sections and the blank lines between them
    // count too.
    EXPECT_EQ(h, want);
    // The sqrt template of mode 1 calls for dsp_arith.h.
    EXPECT_TRUE(testutil::file_exists(design->file("qel_work/c/dsp_arith.h")));

    // With the tables off, the plain templates are expected and sin and asin no longer bring in
    // cos and acos. The prefix goes in front of the header's name, so the name without it must not
    // exist.
    design->run(math, "-rnd 0 -nogrp -n_mathtbl off -prefix p_", &r);
    EXPECT_FALSE(testutil::file_exists(design->file("qel_work/c/qel_math_sw.h")));
    h = read("qel_work/c/p_qel_math_sw.h");
    // Searching for the sqrt and sin sections as one string also proves that nothing stands
    // between them, where the cos section was in the first run.
    EXPECT_NE(h.find(section("sqrt", "") + section("sin", "")), std::string::npos) << h;
    EXPECT_EQ(h.find("QEL_DEF_COS"), std::string::npos);
    EXPECT_EQ(h.find("QEL_DEF_ACOS"), std::string::npos);
    EXPECT_NE(h.find(section("asin", "")), std::string::npos);

    // Under -stdmath the math functions stay library calls, so no header is expected.
    design->run(math, "-rnd 0 -nogrp -stdmath", &r);
    EXPECT_FALSE(testutil::file_exists(design->file("qel_work/c/qel_math_sw.h")));
}

// A section that cannot be made fails the run and names the file; nothing
// is left under the header's name.
TEST_F(DasvikInnerCalls, MathHeaderThatCannotBeMadeFailsTheRun) {
    ASSERT_TRUE(design->ok());
    const std::string math = formats("math", {"y 3 12", "x 4 14"});
    // Any header from an earlier test has to go first, or the check that none exists would find
    // that one. The table names only y and x, yet the definition of frexp is still required,
    // because math calls it.
    testutil::run("rm -f qel_work/c/qel_math_sw.h qel_work/sim/qel_frexp_sw.def", design->path());
    testutil::write_file(design->file("qel_work/result.pfl"), math);
    RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                    kDriverLine + "-rnd 0 -nogrp",
                                design->path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("qel_work/sim/qel_frexp_sw.def"), std::string::npos) << r.out;
    EXPECT_FALSE(testutil::file_exists(design->file("qel_work/c/qel_math_sw.h")));
    // Puts the deleted definition back, so that the unset BRIVAN is the only thing left to make
    // the second run fail, and so that later tests find their inputs complete.
    design->write_defs();
    r = testutil::run("env -u BRIVAN " + testutil::tool("dasvik") + " " + kDriverLine + "-rnd 0 -nogrp", design->path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("qel_math_sw.h"), std::string::npos) << r.out;
    EXPECT_FALSE(testutil::file_exists(design->file("qel_work/c/qel_math_sw.h")));
}

// The first run gives v 24 integer and 12 fraction bits, 36 together and too many for a 32-bit
// int, which calls for the long long helpers and the define in front of the header. At 4 and 12
// bits the second run needs neither. run does not delete dsp_ecalc.h, so the second comparison
// also shows that the header is rewritten and does not keep the define.
TEST_F(DasvikInnerCalls, LongConversionsCopyTheEcalcHeaderWithItsDefine) {
    ASSERT_TRUE(design->ok());
    const std::string installed = testutil::read_file(std::string(BRIVAN_STAGE) + "/libbrivan/include/dsp_ecalc.h");
    design->run(formats("modes", {"v 24 12", "d 4 12", "keep 4 12", "k 1 10 1 3"}), "-rnd 2 -nogrp");
    EXPECT_EQ(read("qel_work/c/dsp_ecalc.h"), "\n#define _BVN_ECALC_FUNC_LONGLONG\n\n" + installed);
    design->run(formats("modes", {"v 4 12", "d 4 12", "keep 4 12", "k 1 10 1 3"}), "-rnd 2 -nogrp");
    EXPECT_EQ(read("qel_work/c/dsp_ecalc.h"), installed);
}

} // namespace

namespace {

// A kernel of math, user and library calls converted, compiled 32- and
// 64-bit with the math header dasvik assembled and the headers it copied,
// and run by a hand driver that compares every result with the math library.
TEST(DasvikInnerCallsKernel, ConvertedCallsComputeTheirValues) {
    // Uses a design of its own with kcall.c and its test bench, apart from the one the fixture
    // shares.
    selvad_test::Design d(selvad_test::Sources{{"kcall.c", fixture("kcall.c")}, {"main.c", fixture("kcall_main.c")}});
    ASSERT_TRUE(d.ok());
    for (const char *f : kMathFunctions)
        testutil::write_file(d.file(std::string("qel_work/sim/qel_") + f + "_sw.def"), def_text(f));
    // The return value of half has 10 fraction bits although a has 14 and res_scaled 12. That is
    // why the driver accepts an error of 1/1024 for this result, wider than the last bit of
    // res_scaled.
    std::string result = formats("kcall", {"a 4 14", "b 4 12", "r 3 14", "q 8 10", "s 2 14", "t 3 14", "m 2 14",
                                           "h 4 12", "l 4 14", "e 8 int", "p 4 12 @half", "half 4 10 @half"});
    result += formats("_GLOBAL_", {"res_root 3 14", "res_pow 8 10", "res_sin 2 14", "res_ang 3 14", "res_mant 2 14",
                                   "res_scaled 4 12", "res_lib 4 14", "res_exp 8 int"});
    // formats writes a.c as the source file, while these functions live in kcall.c. The search
    // resumes at the replaced position, and it still ends because "kcall.c" does not itself
    // contain "a.c".
    for (const char *from : {"a.c"}) {
        for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at))
            result.replace(at, 3, "kcall.c");
    }
    testutil::write_file(d.file("qel_work/result.pfl"), result);
    testutil::write_file(d.file("qel_work/simconst.lst"), "");
    RunResult r = testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") + " " +
                                    kDriverLine + "-rnd 0 -nogrp",
                                d.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // gastor turns the converted graph back into C. The prefix dsp_ joined to the source name
    // gives dsp_kcall.c, which is read and compiled below.
    RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg -mfile qel_work/c/dsp_",
                                d.path());
    ASSERT_EQ(w.status, 0) << w.out;
    // The source's own #include lines are the driver's to restore; math.h for tanhf, which stays a library call.
    std::string includes = " -include math.h";
    // Which helper headers get copied depends on the conversion, so only those present are passed
    // to gcc. The math header is mandatory, as the assertion after the loop states.
    for (const char *h : {"dsp_rnd.h", "dsp_arith.h", "dsp_ecalc.h", "qel_math_sw.h"})
        if (testutil::file_exists(d.file(std::string("qel_work/c/") + h))) includes += std::string(" -include qel_work/c/") + h;
    ASSERT_NE(includes.find("qel_math_sw.h"), std::string::npos);
    testutil::write_file(d.file("driver.c"), fixture("kcall_driver.c"));
    const std::string kernel = testutil::read_file(d.file("qel_work/c/dsp_kcall.c"));
    // Builds and runs the kernel as 32-bit code and then for gcc's default target. Undeclared
    // functions are made errors because gcc may otherwise accept a call to a missing helper with a
    // warning and assume that it returns int.
    for (const char *bits : {"-m32", ""}) {
        RunResult b = testutil::run(std::string("gcc ") + bits + " -std=c99 -Wall -Werror=implicit-function-declaration" +
                                        includes + " qel_work/c/dsp_kcall.c driver.c -lm -o kernel_run",
                                    d.path());
        ASSERT_EQ(b.status, 0) << bits << "\n" << b.err << kernel;
        RunResult run = testutil::run("./kernel_run", d.path());
        EXPECT_EQ(run.status, 0) << bits << "\n" << run.out << kernel;
        // The driver prints a line for each mismatch before its verdict, so comparing the entire
        // output accepts only a run without one.
        EXPECT_EQ(run.out, "OK\n") << bits;
    }
}

} // namespace
