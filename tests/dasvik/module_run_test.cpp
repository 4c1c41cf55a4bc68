// Whole runs of `brivan -all_dsp` on small real designs: the fixed-point C
// compiles for 32 and 64 bits, runs, prints what the simulation's chosen run
// printed (within the formats' bound where the output truncates where the
// simulation rounds), keeps main floating point and its converted functions
// free of floating-point instructions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../brivan/harness.h"
#include "fp_instructions.h"
#include "testutil.h"

namespace {

using testutil::RunResult;

std::string fixture(const std::string &name) {
    return testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/dasvik/" + name);
}

struct Design {
    const char *what;
    std::map<std::string, std::string> sources; // name -> text
    std::vector<const char *> converted;       // functions that must be integer code
    double bound;                               // largest difference to the simulation's value
    std::vector<std::string> expected;          // lines of the output C (without indentation)
    std::string options = "";                   // of brivan, before the sources
    std::function<void(const testutil::ScratchDir &)> after = nullptr; // more checks in the run's folder
    bool against_float = false; // judged against the float program's output, not the simulation's
};

// The lines the driver replayed from the chosen simulation run.
std::string replayed_output(const std::string &driver_out) {
    std::string text;
    bool inside = false;
    for (const std::string &line : brivan_test::lines_of(driver_out)) {
        if (line.rfind(">>> -g ", 0) == 0) {
            inside = true;
            continue;
        }
        if (line.rfind("bvnsim:", 0) == 0) inside = false;
        if (inside) text += line + "\n";
    }
    return text;
}

// The numbers of a program's output, in order.
std::vector<double> numbers(const std::string &text) {
    std::vector<double> v;
    for (size_t i = 0; i < text.size();) {
        char *end = nullptr;
        const char *at = text.c_str() + i;
        if ((*at == '-' || (*at >= '0' && *at <= '9')) && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '=')) {
            double x = std::strtod(at, &end);
            if (end != at) {
                v.push_back(x);
                i += static_cast<size_t>(end - at);
                continue;
            }
        }
        ++i;
    }
    return v;
}

std::string trimmed_lines(const std::string &text) {
    std::string out;
    for (std::string l : brivan_test::lines_of(text)) {
        l.erase(0, l.find_first_not_of(' '));
        out += l + "\n";
    }
    return out;
}

void check_design(const Design &d) {
    SCOPED_TRACE(d.what);
    testutil::ScratchDir dir;
    std::string names;
    for (const auto &[name, text] : d.sources) {
        testutil::write_file(dir.file(name), text);
        names += " " + name;
    }
    std::string stage = BRIVAN_STAGE;
    RunResult r = testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" +
                                    testutil::tool("brivan") + "' -all_dsp " + d.options + names,
                                dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(testutil::file_exists(dir.file("dspout.pfl")));
    ASSERT_TRUE(testutil::file_exists(dir.file("c/dsp_rnd.h")));
    std::string sources, all_c;
    for (const auto &[name, text] : d.sources) {
        std::string out = "c/result_" + name;
        ASSERT_TRUE(testutil::file_exists(dir.file(out))) << out;
        sources += " " + out;
        all_c += testutil::read_file(dir.file(out));
    }
    std::string lines = trimmed_lines(all_c);
    for (const std::string &e : d.expected) EXPECT_NE(lines.find(e + "\n"), std::string::npos) << e << "\n" << all_c;

    std::vector<double> simulated = numbers(replayed_output(r.out));
    if (d.against_float) {
        std::string originals;
        for (const auto &[name, text] : d.sources) originals += " " + name;
        RunResult reference = testutil::run("gcc -O1" + originals + " -o float_prog -lm && ./float_prog", dir.path());
        ASSERT_EQ(reference.status, 0) << reference.err;
        simulated = numbers(reference.out);
    }
    ASSERT_FALSE(simulated.empty()) << r.out;
    const std::string flags = " -O1 -Wall -Werror=implicit-function-declaration -Werror=int-conversion -Ic";
    for (const char *bits : {"-m32", "-m64"}) {
        SCOPED_TRACE(bits);
        RunResult build = testutil::run(std::string("gcc ") + bits + flags + sources + " -o prog -lm", dir.path());
        ASSERT_EQ(build.status, 0) << build.out << build.err;
        RunResult prog = testutil::run("./prog", dir.path());
        ASSERT_EQ(prog.status, 0) << prog.out << prog.err;
        std::vector<double> printed = numbers(prog.out);
        ASSERT_EQ(printed.size(), simulated.size()) << prog.out;
        for (size_t i = 0; i < printed.size(); ++i)
            EXPECT_LE(std::fabs(printed[i] - simulated[i]), d.bound) << "value " << i << "\n" << prog.out;
        // Integer code in the converted functions; floating point only elsewhere.
        for (const auto &[name, text] : d.sources) {
            std::string object = name + ".o";
            RunResult cc = testutil::run(std::string("gcc ") + bits + " -O1 -c -Ic c/result_" + name + " -o " + object,
                                         dir.path());
            ASSERT_EQ(cc.status, 0) << cc.err;
            std::string dis = testutil::run("objdump -d --no-show-raw-insn " + object, dir.path()).out;
            for (const char *f : d.converted)
                EXPECT_EQ(fpcheck::floating_point_in(dis, f), "") << f << " in " << name;
        }
    }
    if (d.after) d.after(dir);
}

TEST(DasvikModuleRun, ExampleFirArraysAndASharedConstGlobal) {
    check_design({"the example FIR: arrays by address, a const global that the reference also reads",
                  {{"fir.c", testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/../examples/fir/fir.c")}},
                  {"fir"},
                  // Under the default truncation the output shows none of the
                  // simulation's rounding differences: the same digits.
                  0.0,
                  {"int _bvntmp_x[64]; // brivan fixedA S 12:10 i.t", "static float coef[8] = {0.0311f, 0.0854f, 0.1568f, "
                                                                        "0.2267f, 0.2267f, 0.1568f, 0.0854f, 0.0311f};",
                   "float x[64];", "double ref[64];", "fir( _bvntmp_x, _bvntmp_y, 64 )  // brivan module",
                   "_BVN_GLOBAL_DtoF__bvntmp_coef() ;"}});
}

TEST(DasvikModuleRun, ValueResultIntAndLiteralArguments) {
    // The product pre-shifts drop 14 of the argument's 28 fraction bits
    // (the plain product form), the simulation keeps them: at most
    // 0.75 * 2^-14 apart, plus the printed digits.
    check_design({"x = (double)scale(y, i, 0.5)",
                  {{"valcall.c", fixture("valcall.c")}},
                  {"scale"},
                  0.75 / 16384 + 1e-6,
                  {"_bvntmp_RET_x = scale( (int)(y * 268435456), i, 536870912 )  // brivan module",
                   "x = ((double)_bvntmp_RET_x / 268435456) ;", "double x;"}});
}

TEST(DasvikModuleRun, GlobalOfAnotherFileReadAndWritten) {
    check_design({"two files: step() reads and writes g, main prints it through extern",
                  {{"gshare_main.c", fixture("gshare_main.c")}, {"gshare_mod.c", fixture("gshare_mod.c")}},
                  {"step"},
                  0.0,
                  {"int _bvntmp_g = 8192; // brivan fixedA U 16:14 i.t", "float g = 0.5f;", "extern float g;",
                   "_BVN_GLOBAL_DtoF__bvntmp_g() ;", "step( 12288 )  // brivan module",
                   "_BVN_GLOBAL_FtoD__bvntmp_g() ;", "void _BVN_GLOBAL_FtoD__bvntmp_g(",
                   "g = ((double)_bvntmp_g / 16384) ;"}});
}

TEST(DasvikModuleRun, PointedToDataOfAStructMemberAndOfAPointerVariable) {
    // The module reads four coefficients through st.coef (pointing at
    // table[2]) and scales the first: an integer copy of the four reachable
    // elements, pointed at, filled and written back, at each of the two call
    // sites (the second, after main changed table[2], prints what only fresh
    // data gives). The module takes a helper's struct result by value. A
    // second module gets a float pointer variable pointing at table[4]; the
    // struct's pointer array st.hist reaches two more arrays, which a third
    // module gets again through main's array of pointers as a float **.
    // The simulation's chosen run (which moves the data at both sites too)
    // is the reference, to a thousandth; the inputs change sign.
    check_design({"struct holding a pointer into a global array, passed to a module",
                  {{"ptrstruct.c", fixture("ptrstruct.c")}},
                  {"apply", "scale", "mix"},
                  1.0 / 1024 + 1e-6,
                  {"int _bvntmp_table_000[4];", "_bvntmp_st_000.coef = _bvntmp_table_000 ;",
                   "_bvntmp_table_000[_bvnCNT_12] = (int)(st.coef[_bvnCNT_12] * 262144) ;",
                   "st.coef[_bvnCNT_15] = ((double)_bvntmp_table_000[_bvnCNT_15] / 262144) ;",
                   "_bvntmp_st.coef = _bvntmp_table_000 ;",
                   "_bvntmp_table_000[_bvnCNT_6] = (int)(st.coef[_bvnCNT_6] * 262144) ;",
                   "apply( &_bvntmp_st, (int)(x * 262144) )  // brivan module",
                   "st.coef[_bvnCNT_9] = ((double)_bvntmp_table_000[_bvnCNT_9] / 262144) ;",
                   // The pointer array: each element pointed at its own target's copy.
                   "int _bvntmp_h0[2];", "int _bvntmp_h1[2];", "_bvntmp_st.hist[0] = _bvntmp_h0 ;",
                   "_bvntmp_h0[_bvnCNT_7] = (int)(st.hist[0][_bvnCNT_7] * 262144) ;",
                   "_bvntmp_st.hist[1] = _bvntmp_h1 ;",
                   "st.hist[1][_bvnCNT_11] = ((double)_bvntmp_h1[_bvnCNT_11] / 262144) ;",
                   "static struct _bvn_pair combine(", "q = combine( acc, f->gain ) ;",
                   // The plain pointer variable: its own copy of the two elements from table[4].
                   "int _bvntmp_table[2];", "int *_bvntmp_tail;", "_bvntmp_tail = _bvntmp_table ;",
                   "_bvntmp_table[_bvnCNT_4] = (int)(tail[_bvnCNT_4] * 262144) ;",
                   "scale( _bvntmp_tail, (int)(x * 262144) )  // brivan module",
                   "tail[_bvnCNT_5] = ((double)_bvntmp_table[_bvnCNT_5] / 262144) ;",
                   // The array of pointers for a pointer to pointers.
                   "int *_bvntmp_rows[2];", "_bvntmp_rows[0] = _bvntmp_h1 ;",
                   "_bvntmp_h1[_bvnCNT_0] = (int)(rows[0][_bvnCNT_0] * 262144) ;", "_bvntmp_rows[1] = _bvntmp_h0 ;",
                   "mix( _bvntmp_rows )  // brivan module",
                   "rows[0][_bvnCNT_1] = ((double)_bvntmp_h1[_bvnCNT_1] / 262144) ;",
                   "rows[1][_bvnCNT_3] = ((double)_bvntmp_h0[_bvnCNT_3] / 262144) ;"},
                  "",
                  [](const testutil::ScratchDir &dir) {
                      // The same run with a second possible target (x) of st.coef
                      // in the pointer table: no copy can stand for both, the error
                      // is reported, every output is still written, status 255.
                      std::string table = testutil::read_file(dir.file("qel_work/ptrtab.lst"));
                      std::string source, x;
                      for (const std::string &l : brivan_test::lines_of(table))
                          if (l.find(",st.coef,") != std::string::npos) source = l;
                      for (const std::string &l : brivan_test::lines_of(testutil::read_file(dir.file("qel_work/vartab.lst"))))
                          if (l.find(",main,") != std::string::npos && l.find(",x,") != std::string::npos)
                              x = l.substr(0, l.find(','));
                      ASSERT_FALSE(source.empty() || x.empty()) << table;
                      // The same source line with x (element 0) as its target.
                      std::string second = source.substr(0, source.rfind(',', source.rfind(',') - 1)) + "," + x + ",0";
                      testutil::write_file(dir.file("qel_work/ptrtab.lst"), table + second + "\n");
                      testutil::run("rm -f qel_work/c/dsp_norvik.cdfg qel_work/dspout.pfl", dir.path());
                      RunResult r = testutil::run(
                          "env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") +
                              " -ip qel_work/result.pfl -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/dsp_norvik.cdfg"
                              " -inf qel_work/elaboration.inf -it qel_work/simconst.lst",
                          dir.path());
                      EXPECT_EQ(r.status, 255) << r.out << r.err;
                      EXPECT_NE(r.out.find("dasvik error : coef <- Multiple address assign\n"), std::string::npos) << r.out;
                      EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/c/dsp_norvik.cdfg")));
                      EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/dspout.pfl")));
                  }});
}

// Two small designs with calls inside converted code and math: "stats" (mean,
// variance, sqrt, quotients and another function of the design) and "polar"
// (sin, cos, atan2, pow, frexp), with the tables, without them and with the
// library's math. The integer math of the templates leaves no floating point
// in the converted functions.
// Each design with the default math tables, without tables and with the
// library's math functions; one case per run so they spread over the cores.
struct MathRun {
    const char *design;
    const char *options;
};

void PrintTo(const MathRun &r, std::ostream *os) { *os << r.design << " " << r.options; }

class DasvikMathRun : public ::testing::TestWithParam<MathRun> {};

TEST_P(DasvikMathRun, StatsAndPolarWithTheirMathCalls) {
    const std::string design = GetParam().design, options = GetParam().options;
    const bool library = options == "-stdmath";
    const std::string text = testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/dasvik/e2e/" + design + ".c");
    if (design == "stats") {
        check_design({"stats", {{"stats.c", text}}, library ? std::vector<const char *>{"square"}
                                                             : std::vector<const char *>{"stats", "square"},
                      1.0 / 256, {}, options});
        return;
    }
    // The output truncates where the simulation rounds: one step of the
    // result's own precision. Without tables the search keeps 2 fraction
    // bits of ang_out, so an atan2 one bit under 0.5 prints 0.25.
    const double polar_bound = options == "-n_mathtbl off" ? 0.25 : 1.0 / 128;
    check_design({"polar", {{"polar.c", text}}, library ? std::vector<const char *>{}
                                                         : std::vector<const char *>{"polar"},
                  polar_bound, {}, options});
}

INSTANTIATE_TEST_SUITE_P(Designs, DasvikMathRun,
                         ::testing::Values(MathRun{"stats", ""}, MathRun{"stats", "-n_mathtbl off"},
                                           MathRun{"stats", "-stdmath"}, MathRun{"polar", ""},
                                           MathRun{"polar", "-n_mathtbl off"}, MathRun{"polar", "-stdmath"}),
                         [](const ::testing::TestParamInfo<MathRun> &i) {
                             std::string name = std::string(i.param.design) + "_";
                             std::string o = i.param.options;
                             name += o.empty() ? "tables" : o == "-stdmath" ? "stdmath" : "no_tables";
                             return name;
                         });

} // namespace
