// Whole runs of `brivan -all_dsp` on small real designs: the fixed-point C
// compiles for 32 and 64 bits, runs, prints what the simulation's chosen run
// printed (within the formats' bound where the output truncates where the
// simulation rounds), keeps main floating point and its converted functions
// free of floating-point instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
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
    // Lines of the output C (without indentation). The scales and formats
    // come from the format search, so "{n}" stands for any number there and
    // "{*}" for any text (a shift the formats call for); the values the
    // program prints are what checks them.
    std::vector<std::string> expected;
    std::string options = "";                   // of brivan, before the sources
    std::function<void(const testutil::ScratchDir &)> after = nullptr; // more checks in the run's folder
    bool against_float = false; // judged against the float program's output, not the simulation's
    // Variables whose format's step (one unit of their last fraction bit in
    // the run's result.pfl) may stand for the bound when it is larger.
    std::vector<std::string> step_bound = {};
};

// The expected line with its placeholders as a pattern.
std::regex line_pattern(const std::string &expected) {
    std::string pattern;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected.compare(i, 3, "{n}") == 0) {
            pattern += "[0-9]+";
            i += 2;
        } else if (expected.compare(i, 3, "{*}") == 0) {
            pattern += ".*";
            i += 2;
        } else {
            if (std::string("\\^$.|?*+()[]{}").find(expected[i]) != std::string::npos) pattern += '\\';
            pattern += expected[i];
        }
    }
    return std::regex(pattern);
}

// Where the first line of the text (its leading blanks removed) equal to the
// expected line with its placeholders stands; npos when none.
size_t line_at(const std::string &text, const std::string &line) {
    const std::regex re = line_pattern(line);
    size_t n = 0;
    for (const std::string &l : brivan_test::lines_of(text)) {
        size_t at = l.find_first_not_of(' ');
        if (at != std::string::npos && std::regex_match(l.substr(at), re)) return n;
        ++n;
    }
    return std::string::npos;
}

// Whether a line of the text ends with the expected line.
bool has_line(const std::string &lines, const std::string &expected) {
    const std::regex re = line_pattern("{*}" + expected);
    for (const std::string &l : brivan_test::lines_of(lines))
        if (std::regex_match(l, re)) return true;
    return false;
}

// The step of a variable's chosen format in the run's result.pfl (lines
// "!name int frac type ..."); 0 when it has none.
double format_step(const testutil::ScratchDir &dir, const std::string &name) {
    for (const std::string &l : brivan_test::lines_of(testutil::read_file(dir.file("qel_work/result.pfl")))) {
        std::istringstream in(l);
        std::string n, type;
        int whole = 0, fraction = 0;
        if (in >> n >> whole >> fraction >> type && n == "!" + name && type == "sfloat") return std::ldexp(1.0, -fraction);
    }
    return 0.0;
}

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
    for (const std::string &e : d.expected) EXPECT_TRUE(has_line(lines, e)) << e << "\n" << all_c;
    double bound = d.bound;
    for (const std::string &v : d.step_bound) {
        double step = format_step(dir, v);
        EXPECT_GT(step, 0.0) << v;
        bound = std::max(bound, step);
    }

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
            EXPECT_LE(std::fabs(printed[i] - simulated[i]), bound) << "value " << i << "\n" << prog.out;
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
                   "_BVN_GLOBAL_DtoF__bvntmp_coef() ;"},
                  "",
                  [](const testutil::ScratchDir &dir) {
                      // x is read through a pointer to const: its copy is
                      // filled, never written back over the caller's data.
                      for (const std::string &l : brivan_test::lines_of(
                               trimmed_lines(testutil::read_file(dir.file("c/result_fir.c"))))) {
                          EXPECT_FALSE(l.rfind("x[", 0) == 0 && l.find("_bvntmp_x") != std::string::npos) << l;
                      }
                      EXPECT_NE(testutil::read_file(dir.file("c/result_fir.c")).find("y[_bvnCNT_"), std::string::npos);
                  }});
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
                  {"int _bvntmp_g = {n}; // brivan fixedA U {n}:{n} i.t", "float g = 0.5f;", "extern float g;",
                   "_BVN_GLOBAL_DtoF__bvntmp_g() ;", "step( {n} )  // brivan module",
                   "_BVN_GLOBAL_FtoD__bvntmp_g() ;", "void _BVN_GLOBAL_FtoD__bvntmp_g(",
                   "g = ((double)_bvntmp_g / {n}) ;"}});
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
                   "_bvntmp_table_000[_bvnCNT_12] = (int)(st.coef[_bvnCNT_12] * {n}) ;",
                   "st.coef[_bvnCNT_15] = ((double)_bvntmp_table_000[_bvnCNT_15] / {n}) ;",
                   "_bvntmp_st.coef = _bvntmp_table_000 ;",
                   "_bvntmp_table_000[_bvnCNT_6] = (int)(st.coef[_bvnCNT_6] * {n}) ;",
                   "apply( &_bvntmp_st, (int)(x * {n}) )  // brivan module",
                   "st.coef[_bvnCNT_9] = ((double)_bvntmp_table_000[_bvnCNT_9] / {n}) ;",
                   // The pointer array: each element pointed at its own target's copy.
                   "int _bvntmp_h0[2];", "int _bvntmp_h1[2];", "_bvntmp_st.hist[0] = _bvntmp_h0 ;",
                   "_bvntmp_h0[_bvnCNT_7] = (int)(st.hist[0][_bvnCNT_7] * {n}) ;",
                   "_bvntmp_st.hist[1] = _bvntmp_h1 ;",
                   "st.hist[1][_bvnCNT_11] = ((double)_bvntmp_h1[_bvnCNT_11] / {n}) ;",
                   "static struct _bvn_pair combine(", "q = combine( acc, {*}f->gain{*} ) ;",
                   // The plain pointer variable: its own copy of the two elements from table[4].
                   "int _bvntmp_table[2];", "int *_bvntmp_tail;", "_bvntmp_tail = _bvntmp_table ;",
                   "_bvntmp_table[_bvnCNT_4] = (int)(tail[_bvnCNT_4] * {n}) ;",
                   "scale( _bvntmp_tail, (int)(x * {n}) )  // brivan module",
                   "tail[_bvnCNT_5] = ((double)_bvntmp_table[_bvnCNT_5] / {n}) ;",
                   // The array of pointers for a pointer to pointers.
                   "int *_bvntmp_rows[2];", "_bvntmp_rows[0] = _bvntmp_h1 ;",
                   "_bvntmp_h1[_bvnCNT_0] = (int)(rows[0][_bvnCNT_0] * {n}) ;", "_bvntmp_rows[1] = _bvntmp_h0 ;",
                   "mix( _bvntmp_rows )  // brivan module",
                   "rows[0][_bvnCNT_1] = ((double)_bvntmp_h1[_bvnCNT_1] / {n}) ;",
                   "rows[1][_bvnCNT_3] = ((double)_bvntmp_h0[_bvnCNT_3] / {n}) ;"},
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

TEST(DasvikModuleRun, PointersToPointersAndAllocatedBlocks) {
    // main's float ** variable reaches three row pointers: the integer copy
    // of the pointer array, each element pointed at its row's copy and
    // filled through the caller's pointer, the write-backs after the call in
    // element order. A struct's float ** member reaching two rows from
    // element 1 of an array of three row pointers: the copy's member is
    // pointed at element 1 of the pointer array's copy before its elements
    // (0 and 1 of the member) are set; element 0 of the array is left alone. Blocks from malloc: an eight-element copy for a block of eight
    // (behind a plain pointer), four for one of four (behind the struct's
    // pointer member), a scalar for a block of one.
    check_design(
        {"a float ** variable, a float ** struct member and allocated blocks at module calls",
         {{"ptrptr.c", fixture("ptrptr.c")}},
         {"smooth", "lift", "scale", "halve"},
         1.0 / 1024 + 1e-6,
         {"int *_bvntmp_rows[3];", "int _bvntmp_a0[3];", "int _bvntmp_a2[3];", "_bvntmp_rows[0] = _bvntmp_a0 ;",
          "_bvntmp_a0[_bvnCNT_8] = (int)(pp[0][_bvnCNT_8] * {n}) ;", "_bvntmp_rows[1] = _bvntmp_a1 ;",
          "_bvntmp_rows[2] = _bvntmp_a2 ;", "smooth( _bvntmp_rows )  // brivan module",
          "pp[2][_bvnCNT_13] = ((double)_bvntmp_a2[_bvnCNT_13] / {n}) ;",
          // The struct members.
          "int *_bvntmp_cols[3];", "_bvntmp_gr.rows = &_bvntmp_cols[1] ;", "_bvntmp_gr.rows[0] = _bvntmp_b0 ;",
          "_bvntmp_gr.rows[1] = _bvntmp_b1 ;", "_bvntmp_b1[_bvnCNT_3] = (int)(gr.rows[1][_bvnCNT_3] * {n}) ;",
          "lift( &_bvntmp_gr )  // brivan module",
          "gr.rows[1][_bvnCNT_6] = ((double)_bvntmp_b1[_bvnCNT_6] / {n}) ;", "int _bvntmp_data[4];",
          "_bvntmp_gr.data = _bvntmp_data ;", "_bvntmp_data[_bvnCNT_4] = (int)(gr.data[_bvnCNT_4] * {n}) ;",
          "gr.data[_bvnCNT_7] = ((double)_bvntmp_data[_bvnCNT_7] / {n}) ;",
          // The blocks behind plain pointers.
          "int _bvntmp_blk_000[8];", "_bvntmp_blk = _bvntmp_blk_000 ;",
          "_bvntmp_blk_000[_bvnCNT_0] = (int)(blk[_bvnCNT_0] * {n}) ;",
          "scale( _bvntmp_blk, {n} )  // brivan module",
          "blk[_bvnCNT_1] = ((double)_bvntmp_blk_000[_bvnCNT_1] / {n}) ;", "int _bvntmp_one_000;",
          "_bvntmp_one = &_bvntmp_one_000 ;", "_bvntmp_one_000 = (int)(*one * {n}) ;",
          "halve( _bvntmp_one )  // brivan module", "*one = ((double)_bvntmp_one_000 / {n}) ;"},
         "",
         [](const testutil::ScratchDir &dir) {
             // Set-ups before their fills, write-backs in element order.
             std::string c = testutil::read_file(dir.file("c/result_ptrptr.c"));
             std::vector<size_t> order;
             for (const char *l : {"_bvntmp_gr.rows = &_bvntmp_cols[1] ;", "_bvntmp_gr.rows[0] = _bvntmp_b0 ;",
                                   "lift( &_bvntmp_gr )  // brivan module",
                                   "gr.rows[0][_bvnCNT_5] = ((double)_bvntmp_b0[_bvnCNT_5] / {n}) ;",
                                   "gr.rows[1][_bvnCNT_6] = ((double)_bvntmp_b1[_bvnCNT_6] / {n}) ;",
                                   "smooth( _bvntmp_rows )  // brivan module",
                                   "pp[0][_bvnCNT_9] = ((double)_bvntmp_a0[_bvnCNT_9] / {n}) ;",
                                   "pp[1][_bvnCNT_11] = ((double)_bvntmp_a1[_bvnCNT_11] / {n}) ;",
                                   "pp[2][_bvnCNT_13] = ((double)_bvntmp_a2[_bvnCNT_13] / {n}) ;"})
                 order.push_back(line_at(c, l));
             EXPECT_LT(order[0], order[1]);
             EXPECT_LT(order[1], order[2]);
             EXPECT_LT(order[2], order[3]);
             EXPECT_LT(order[3], order[4]);
             EXPECT_LT(order[5], order[6]);
             EXPECT_LT(order[6], order[7]);
             EXPECT_LT(order[7], order[8]) << c;
             EXPECT_EQ(c.find("_bvntmp_gr.rows[2]"), std::string::npos) << c;
             EXPECT_EQ(c.find("_bvntmp_cols[0]"), std::string::npos) << c;

             // The same with the float ** variable pointing at element 1 of
             // its array (the table edited): the argument points into the
             // array copy at element 1, element 1 of the array is element 0
             // of the caller's pointer, and element 0 is left alone.
             std::string table = testutil::read_file(dir.file("qel_work/ptrtab.lst")), edited;
             for (const std::string &l : brivan_test::lines_of(table)) {
                 bool moved = l.find(",main,") != std::string::npos && l.find(",pp,") != std::string::npos;
                 edited += (moved ? l.substr(0, l.rfind(',')) + ",1" : l) + "\n";
             }
             testutil::write_file(dir.file("qel_work/ptrtab.lst"), edited);
             std::string stage = BRIVAN_STAGE;
             RunResult r = testutil::run(
                 "env BRIVAN='" + stage + "' " + testutil::tool("dasvik") +
                     " -ip qel_work/result.pfl -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/dsp_norvik.cdfg"
                     " -inf qel_work/elaboration.inf -it qel_work/simconst.lst && " +
                     testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg qel_work/c/moved.c",
                 dir.path());
             ASSERT_EQ(r.status, 0) << r.out << r.err;
             std::string moved = trimmed_lines(testutil::read_file(dir.file("qel_work/c/moved.c")));
             for (const char *l : {"smooth( &_bvntmp_rows[1] )  // brivan module", "_bvntmp_rows[1] = _bvntmp_a1 ;",
                                   "_bvntmp_rows[2] = _bvntmp_a2 ;"})
                 EXPECT_NE(moved.find(std::string(l) + "\n"), std::string::npos) << l << "\n" << moved;
             for (const char *l : {"_bvntmp_rows[0] = ", "pp[2]["})
                 EXPECT_EQ(moved.find(l), std::string::npos) << l << "\n" << moved;
             // a1, element 1 of the array, is filled from pp[0].
             size_t fill = moved.find("(int)(pp[0][");
             ASSERT_NE(fill, std::string::npos) << moved;
             EXPECT_EQ(moved.compare(moved.rfind('\n', fill) + 1, 11, "_bvntmp_a1["), 0) << moved;
         }});
}

// The entry number of a variable in the run's variable table (its function
// and name as the table writes them).
std::string vartab_entry(const testutil::ScratchDir &dir, const std::string &function, const std::string &name) {
    for (const std::string &l : brivan_test::lines_of(testutil::read_file(dir.file("qel_work/vartab.lst"))))
        if (l.find("," + function + ",") != std::string::npos && l.find("," + name + ",") != std::string::npos)
            return l.substr(0, l.find(','));
    return "";
}

// The pointer table line of the pointer (its dotted name) once more, with
// another target entry and index.
std::string retargeted(const std::string &table, const std::string &pointer, const std::string &entry,
                       const std::string &index) {
    for (const std::string &l : brivan_test::lines_of(table))
        if (l.find("," + pointer + ",") != std::string::npos)
            return l.substr(0, l.rfind(',', l.rfind(',') - 1)) + "," + entry + "," + index + "\n";
    return "";
}

// dasvik run again in the folder of a whole run, on the graph of the bit
// sizes; its graph and dspout.pfl removed first.
RunResult rerun_dasvik(const testutil::ScratchDir &dir) {
    testutil::run("rm -f qel_work/c/dsp_norvik.cdfg qel_work/dspout.pfl", dir.path());
    return testutil::run("env BRIVAN='" + std::string(BRIVAN_STAGE) + "' " + testutil::tool("dasvik") +
                             " -ip qel_work/result.pfl -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/dsp_norvik.cdfg"
                             " -inf qel_work/elaboration.inf -it qel_work/simconst.lst",
                         dir.path());
}

TEST(DasvikModuleRun, StructDataBehindNestedAndStructPointers) {
    // run() gets a struct whose two nested struct members hold pointers into
    // b0 and b1 (looked up under the paths of the nested members) and whose
    // struct pointer member reaches `whole` (fractional values: read as
    // integers they are 0), pointed at its copy; step()
    // gets a list node whose pointer reaches another node of its own type,
    // which is read and written through the saved pointer _oRg_next; blend()
    // gets a pointer variable into the middle of an array of coefficient
    // structs, whose copy holds the two elements from there on. A second
    // call site of step(), after main changed n2, prints what only fresh data
    // gives; the simulation keeps the first site's data there, so the run is
    // judged against the float program.
    check_design({"struct data behind nested struct members, a list node and a struct pointer variable",
                  {{"ptrnest.c", fixture("ptrnest.c")}},
                  {"run", "step", "blend"},
                  // Against the float program: within a step of the printed
                  // values' own formats, when the search chose them coarser.
                  1.0 / 4096,
                  {// The declaration groups of the calls.
                   "struct _bvn_coefs *_bvntmp_cp;", "struct _bvn_coefs _bvntmp_table[2];",
                   "struct _bvn_node _bvntmp_n1;", "struct _bvn_node _bvntmp_n2;", "struct node *_oRg_next;",
                   "struct _bvn_bank _bvntmp_bk;", "int _bvntmp_b0[3];", "int _bvntmp_b1[3];",
                   "struct _bvn_coefs _bvntmp_whole;", "_bvntmp_bk.c = &_bvntmp_whole ;",
                   // The members reached through the struct pointer member take
                   // the formats of whole's members; the definition they name
                   // stays floating point for the unconverted code.
                   "_bvntmp_bk.c->a = (int)(bk.c->a * {n}) ;",
                   "bk.c->b = ((double)_bvntmp_bk.c->b / {n}) ;", "float a;",
                   // Pointers inside the nested members.
                   "_bvntmp_bk.t0.buf = _bvntmp_b0 ;", "_bvntmp_b0[_bvnCNT_2] = (int)(bk.t0.buf[_bvnCNT_2] * {n}) ;",
                   "_bvntmp_bk.t0.w = (int)(bk.t0.w * {n}) ;", "_bvntmp_bk.t1.buf = _bvntmp_b1 ;",
                   "bk.t1.buf[_bvnCNT_5] = ((double)_bvntmp_b1[_bvnCNT_5] / {n}) ;",
                   "bk.t1.w = ((double)_bvntmp_bk.t1.w / {n}) ;",
                   // The node of its own type: pointed at, then read and written through the saved pointer.
                   "_bvntmp_n1.next = &_bvntmp_n2 ;", "_oRg_next = n1.next ;",
                   "_bvntmp_n2.v = (int)(_oRg_next->v * {n}) ;", "_bvntmp_n2.next = NULL ;",
                   "_oRg_next->v = ((double)_bvntmp_n2.v / {n}) ;",
                   // The pointer variable to struct data.
                   "_bvntmp_cp = _bvntmp_table ;", "_bvntmp_cp[_bvnCNT_0].a = (int)(cp[_bvnCNT_0].a * {n}) ;",
                   "blend( _bvntmp_cp, (int)(x * {n}) )  // brivan module",
                   "cp[_bvnCNT_1].b = ((double)_bvntmp_cp[_bvnCNT_1].b / {n}) ;"},
                  "",
                  [](const testutil::ScratchDir &dir) {
                      // The saved pointer is declared with the call's copies, in
                      // front of main, and set before the members are copied.
                      std::string c = trimmed_lines(testutil::read_file(dir.file("c/result_ptrnest.c")));
                      size_t decl = line_at(c, "struct node *_oRg_next;"), body = line_at(c, "int main("),
                             saved = line_at(c, "_oRg_next = n1.next ;"),
                             member = line_at(c, "_bvntmp_n2.v = (int)(_oRg_next->v * {n}) ;");
                      EXPECT_LT(decl, body);
                      EXPECT_LT(body, saved);
                      EXPECT_LT(saved, member);
                      // A second possible target for the pointer inside the nested
                      // member (b1), for the node's pointer (n1) and for the struct
                      // pointer member (table): no copy can stand for both; the
                      // reports, every output written, status 255. The member read
                      // through bk.c can take the format of neither object: a warning.
                      std::string table = testutil::read_file(dir.file("qel_work/ptrtab.lst"));
                      std::string b1 = vartab_entry(dir, "-", "b1"), n1 = vartab_entry(dir, "main", "n1"),
                                  coefs = vartab_entry(dir, "-", "table");
                      std::string more = retargeted(table, "bk.t0.buf", b1, "0") +
                                         retargeted(table, "n1.next", n1, "-") + retargeted(table, "bk.c", coefs, "0");
                      ASSERT_FALSE(b1.empty() || n1.empty() || coefs.empty() || more.size() < 10) << table;
                      testutil::write_file(dir.file("qel_work/ptrtab.lst"), table + more);
                      RunResult r = rerun_dasvik(dir);
                      EXPECT_EQ(r.status, 255) << r.out << r.err;
                      for (const char *m : {"dasvik2 error : buf <- Multiple address assign\n",
                                            "dasvik error : buf <- Multiple address assign\n",
                                            "dasvik2 error : next <- Multiple address assign\n",
                                            "Warning : 'a' is reached through struct pointer members that point to "
                                            "more than one object; it gets no format\n"})
                          EXPECT_NE(r.out.find(m), std::string::npos) << m << r.out;
                      EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/c/dsp_norvik.cdfg")));
                      EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/dspout.pfl")));
                  },
                  true,
                  {"bk.gain", "n1.v"}});
}

TEST(DasvikModuleRun, PointersOfAnArrayOfNestedStructsLookedUpByTheirIndexPaths) {
    // bk.t[0].buf and bk.t[1].buf are one member declaration; the pointer
    // relation tells them apart only by the index path of the struct object
    // holding each (the outer variable, then the element). tp points at
    // taps[1]: the copy's elements 0 and 1 are taps[1] and taps[2], whose
    // pointers the relation names by those places. Only the pointer
    // tables of the run are used: the formats are written by hand (all
    // 2:18), dasvik converts, and the program built from its C prints the
    // float program's values.
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("ptrpath.c"), fixture("ptrpath.c"));
    std::string stage = BRIVAN_STAGE;
    testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" + testutil::tool("brivan") +
                      "' -all_dsp ptrpath.c",
                  dir.path());
    std::string table = testutil::read_file(dir.file("qel_work/ptrtab.lst"));
    std::vector<std::string> buf;
    for (const std::string &l : brivan_test::lines_of(table))
        if (l.find(",bk.t.buf,") != std::string::npos) buf.push_back(l);
    ASSERT_EQ(buf.size(), 2u) << table;
    ASSERT_NE(table.find(",taps.buf,"), std::string::npos) << table;
    testutil::write_file(dir.file("qel_work/result.pfl"), "!bk.gain 2 18 sfloat 1 move ptrpath.c 0 0 0 0 ;\n"
                                                          "!bk.t.w 2 18 sfloat 1 move ptrpath.c 0 0 0 0 ;\n"
                                                          "!bk.t.buf 2 18 sfloat 1 move ptrpath.c 0 0 0 0 ;\n"
                                                          "!tp.w 2 18 sfloat 1 shift ptrpath.c 0 0 0 0 ;\n"
                                                          "!tp.buf 2 18 sfloat 1 shift ptrpath.c 0 0 0 0 ;\n");
    testutil::write_file(dir.file("qel_work/simconst.lst"), "");
    const std::string dasvik = "env BRIVAN='" + stage + "' " + testutil::tool("dasvik") +
                               " -ip qel_work/result.pfl -ic qel_work/elb/elb_norvik.cdfg -oc qel_work/c/dsp_norvik.cdfg"
                               " -inf qel_work/elaboration.inf -it qel_work/simconst.lst";
    RunResult r = testutil::run(dasvik, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(testutil::run(testutil::tool("gastor") + " -notitle qel_work/c/dsp_norvik.cdfg out.c", dir.path()).status, 0);
    std::string c = trimmed_lines(testutil::read_file(dir.file("out.c")));
    for (const char *e : {"_bvntmp_bk.t[0].buf = _bvntmp_b0 ;", "_bvntmp_bk.t[1].buf = _bvntmp_b1 ;",
                          "_bvntmp_b1[_bvnCNT_5] = (int)(bk.t[1].buf[_bvnCNT_5] * 262144) ;",
                          "_bvntmp_bk.t[1].w = (int)(bk.t[1].w * 262144) ;", "move( &_bvntmp_bk )  // brivan module",
                          "bk.t[0].buf[_bvnCNT_6] = ((double)_bvntmp_b0[_bvnCNT_6] / 262144) ;",
                          "struct _bvn_tap _bvntmp_taps[2];", "_bvntmp_tp = _bvntmp_taps ;",
                          "_bvntmp_tp[0].buf = _bvntmp_c1 ;", "_bvntmp_tp[1].buf = _bvntmp_c2 ;",
                          "shift( _bvntmp_tp )  // brivan module"})
        EXPECT_NE(c.find(std::string(e) + "\n"), std::string::npos) << e << "\n" << c;
    RunResult fixed = testutil::run("gcc -O1 -include stdio.h out.c -o prog && ./prog", dir.path());
    RunResult reference = testutil::run("gcc -O1 ptrpath.c -o float_prog && ./float_prog", dir.path());
    ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    EXPECT_EQ(fixed.out, reference.out);

    // A second possible target (b0) for the pointer of element 1.
    testutil::write_file(dir.file("qel_work/ptrtab.lst"),
                         table + buf[1].substr(0, buf[1].rfind(',', buf[1].rfind(',') - 1)) + "," +
                             vartab_entry(dir, "-", "b0") + ",0\n");
    r = testutil::run(dasvik, dir.path());
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE(r.out.find("dasvik2 error : buf <- Multiple address assign\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dasvik error : buf <- Multiple address assign\n"), std::string::npos) << r.out;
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
    // result's own precision. The search may keep as few as 2 fraction bits
    // of ang_out, so an atan2 one bit under 0.5 prints 0.25.
    check_design({"polar", {{"polar.c", text}}, library ? std::vector<const char *>{}
                                                         : std::vector<const char *>{"polar"},
                  1.0 / 128, {}, options, nullptr, false, {"ang_out"}});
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
