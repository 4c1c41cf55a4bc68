// Every design that marks a module call, through the whole driver in each
// output style (brivan -all_<style>): exit status, the files the run leaves
// beside the sources, the output compiled with the compilers its style names
// and run, and each printed output port within the run's error constraint
// against the float program. ANSI-C and DSP output must hold no
// floating-point instruction in the converted functions, AlgorithmicC output
// no float or double in them.
//
// A design prints the values of its output ports on lines that start with
// the port's name ("y 0.25", "a 1 0 0.5", or "y[ 8] = 0.25" in the example);
// the numbers on such a line are the port's values. The float program's
// output is the design's expected.out.
//
// Exact outputs: each style's output is also built optimised (-O2) with
// every floating-point value printed in hexadecimal (exact_printf.h), and
// what it prints must equal, bit for bit, the golden recorded beside the
// row file (golden/<row>.<style>). A row without a golden is reported and
// not judged there. To record the missing ones, run the rows with
// BRIVAN_E2E_GOLDEN=record; an existing golden is never overwritten, so a
// changed output fails until its golden is deleted and recorded again (a
// change that shows in the history).
//
// After a DSP run the ANSI-C and AlgorithmicC back ends run on the same
// simulation, and the three outputs are compared (the differential check of
// outputs.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fp_instructions.h"
#include "outputs.h"
#include "rows.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;

enum class Style { AnsiC, Dsp, AlgoC };

const char *style_name(Style s) { return s == Style::AnsiC ? "ansic" : s == Style::Dsp ? "dsp" : "algoc"; }

using e2e::Design;

const std::vector<Design> &designs() {
    static const std::vector<Design> d = e2e::all_rows(BRIVAN_TESTS_SRC);
    return d;
}

// Rows that do not pass yet, with the reason (from the row file); every
// other row must pass.
std::string not_yet(const Design &d, Style s) { return d.refused.empty() ? e2e::not_yet(d, style_name(s)) : ""; }

std::string source_dir(const Design &d) { return d.dir; }

using e2e::c_files;
using e2e::env;
using e2e::joined;
using e2e::judge;
using e2e::simulation_output;
using e2e::within;
using e2e::ac_include;

// The definition of a function in written C: from its head at the start of
// a line to the closing brace at the start of a line; empty when absent.
std::string definition(const std::string &source, const std::string &function) {
    std::regex head(R"((^|\n)[A-Za-z_][^;{}\n]*\b)" + function + R"(\s*\()");
    for (std::sregex_iterator it(source.begin(), source.end(), head), end; it != end; ++it) {
        size_t from = it->position() + it->length();
        size_t stop = source.find_first_of(";{", from);
        if (stop == std::string::npos || source[stop] != '{') continue; // a prototype
        size_t close = source.find("\n}", stop);
        return source.substr(it->position(), close == std::string::npos ? std::string::npos : close + 2 - it->position());
    }
    return "";
}

// The floating-point types a converted function of AlgorithmicC output
// still declares or casts to. Blocks that never ran while profiling stay
// floating point between "#if 0" and "#endif": they are compiled out, as
// the object code of the other styles shows, and are not looked at.
std::string floating_types_in(const std::string &definition) {
    static const std::regex type(R"(\b(float|double)\b)");
    static const std::regex off(R"(^\s*#\s*if\s+0\b)"), opens(R"(^\s*#\s*if)"), closes(R"(^\s*#\s*endif\b)");
    std::string found;
    std::istringstream in(definition);
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (depth > 0) {
            if (std::regex_search(line, opens)) ++depth;
            else if (std::regex_search(line, closes)) --depth;
        } else if (std::regex_search(line, off)) {
            depth = 1;
        } else if (std::regex_search(line, type)) {
            found += line + "\n";
        }
    }
    return found;
}

std::string golden_path(const Design &d, Style s) {
    return (fs::path(d.file).parent_path() / "golden" / (d.name + "." + style_name(s))).string();
}

// What the optimised builds of the output print, each value exact, one
// section per build.
std::string exact_outputs(const std::string &dir, const std::string &outputs, Style style) {
    std::string include = std::string(" -include '") + BRIVAN_TESTS_SRC + "/e2e/exact_printf.h'";
    std::vector<std::pair<std::string, std::string>> builds;
    if (style == Style::AlgoC)
        builds = {{"g++ -O2 -x c++ -I '" + ac_include() + "' -I c", "ac"}};
    else
        // an incompatible pointer handed to a module lets -O2 read stale values
        builds = {{"gcc -O2 -m32 -Werror=incompatible-pointer-types -I c", "m32"},
                  {"gcc -O2 -Werror=incompatible-pointer-types -I c", "m64"}};
    std::string text;
    for (const auto &[compiler, name] : builds) {
        RunResult b = run(compiler + include + outputs + " -o exact_" + name + " -lm", dir);
        if (b.status != 0) return "build " + name + " failed:\n" + b.err;
        RunResult p = run("./exact_" + name + " < /dev/null", dir);
        text += "== " + name + " exit " + std::to_string(p.status) + "\n" + p.out;
    }
    return text;
}

// The exact outputs against the row's golden (see the top of the file).
void check_golden(const Design &d, Style style, const std::string &dir, const std::string &outputs) {
    std::string path = golden_path(d, style), got = exact_outputs(dir, outputs, style);
    bool record = std::getenv("BRIVAN_E2E_GOLDEN") && std::string(std::getenv("BRIVAN_E2E_GOLDEN")) == "record";
    if (!fs::exists(path)) {
        if (record && got.rfind("== ", 0) == 0) {
            fs::create_directories(fs::path(path).parent_path());
            testutil::write_file(path, got);
            std::cout << "[ golden   ] recorded " << path << "\n";
        } else {
            std::cout << "[ golden   ] none yet for " << d.name << " -all_" << style_name(style)
                      << " (record with BRIVAN_E2E_GOLDEN=record)\n";
            ::testing::Test::RecordProperty("golden", "none");
        }
        return;
    }
    EXPECT_EQ(testutil::read_file(path), got) << "the exact outputs differ from " << path;
}

struct Row {
    const Design *design;
    Style style;
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.design->name << " -all_" << style_name(r.style); }

class EndToEnd : public ::testing::TestWithParam<Row> {};

TEST_P(EndToEnd, ConvertsBuildsAndRunsWithinTheErrorConstraint) {
    const Design &d = *GetParam().design;
    Style style = GetParam().style;
    std::string reason = not_yet(d, style);
    // BRIVAN_E2E_FULL=1 runs every row, to see where the ones marked stand.
    bool full = std::getenv("BRIVAN_E2E_FULL") != nullptr;
    if (!reason.empty() && !full) GTEST_SKIP() << "not yet working: " << reason;
    if (d.heavy && !full)
        GTEST_SKIP() << "long design (thousands of samples under emulation): set BRIVAN_E2E_FULL=1";
    if (style == Style::AlgoC && d.refused.empty() && !fs::exists(ac_include() + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not in " << ac_include();

    ScratchDir dir;
    fs::copy(source_dir(d), dir.path(), fs::copy_options::recursive);
    std::vector<std::string> sources = c_files(dir.path());
    std::string option = std::string("-all_") + style_name(style);
    RunResult r = run(env() + "brivan " + option + " " + d.options + joined(sources), dir.path());
    bool bench = d.options.find("-amdl") != std::string::npos;
    std::string shown = r.out + r.err;
    EXPECT_EQ(r.survivors, std::vector<std::string>{}); // nothing brivan started outlives it

    if (!d.refused.empty()) {
        EXPECT_EQ(r.status, 254) << shown; // the check phase's code, -2
        std::istringstream codes(d.refused);
        for (std::string code; codes >> code;) EXPECT_NE(shown.find(code + ":Error:"), std::string::npos) << code;
        EXPECT_NE(r.out.find("command stopped."), std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("c")));
        EXPECT_FALSE(fs::exists(dir.file("profile.pfl")));
        return;
    }

    ASSERT_EQ(r.status, 0) << shown;
    EXPECT_NE(r.out.find("command finished successfully."), std::string::npos);

    // What the run leaves beside the sources.
    EXPECT_TRUE(fs::exists(dir.file("profile.pfl")));
    EXPECT_EQ(fs::exists(dir.file("result.pfl")), style != Style::Dsp);
    EXPECT_EQ(fs::exists(dir.file("dspout.pfl")), style == Style::Dsp);
    EXPECT_TRUE(fs::exists(dir.file("c/fix_b.h")));
    for (const std::string &s : sources) EXPECT_TRUE(fs::exists(dir.file("c/result_" + s))) << s;
    for (const auto &e : fs::directory_iterator(dir.file("c")))
        EXPECT_NE(e.path().extension(), ".cdfg") << e.path();
    EXPECT_TRUE(fs::exists(dir.file("qel_work/c")));
    // the evaluation the generated bench used goes with the output
    EXPECT_EQ(fs::exists(dir.file("c/bvn_evfunc.h")), bench);
    EXPECT_EQ(fs::exists(dir.file("c/bvn_evfunc.tmpl")), bench);

    std::string original = testutil::read_file(dir.file("expected.out"));
    std::string outputs = joined(sources, "c/result_");
    std::vector<std::pair<std::string, std::string>> builds;
    // The 64-bit builds evaluate the caller's own double arithmetic on the
    // x87 as the 32-bit float program, the profile and the simulation did:
    // with SSE a value such as 0.3 * 6 - 0.3 lands one bit below 1.5, and a
    // truncating conversion at the module's entry makes that bit a whole
    // unit of the input's format, an input the simulation never judged.
    if (style == Style::AlgoC)
        builds = {{"g++ -mfpmath=387 -x c++ -I '" + ac_include() + "' -I c", "fixed_ac"}};
    else
        builds = {{"gcc -m32 -I c", "fixed32"}, {"gcc -mfpmath=387 -I c", "fixed64"}};
    std::string dsp_out;
    for (const auto &[compiler, program] : builds) {
        SCOPED_TRACE(program);
        RunResult b = run(compiler + outputs + " -o " + program + " -lm", dir.path());
        ASSERT_EQ(b.status, 0) << b.err;
        RunResult p = run("./" + program, dir.path());
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(judge(d, original, p.out), "");
        if (program == "fixed32" && style == Style::Dsp) dsp_out = p.out;
        // The 32-bit ANSI-C program computes what the chosen simulation run
        // computed (with -amdl that run is the generated bench, not main).
        if (program == "fixed32" && style == Style::AnsiC && !bench) {
            size_t lines = std::count(p.out.begin(), p.out.end(), '\n');
            EXPECT_EQ(simulation_output(r.out, lines), p.out);
        }
        // With -amdl the simulation run is the generated bench, which prints
        // nothing of main's: there is no simulated output to hold it to.
        if (style == Style::Dsp && d.sim_bound >= 0 && !bench) {
            size_t lines = std::count(p.out.begin(), p.out.end(), '\n');
            EXPECT_EQ(within(d, simulation_output(r.out, lines), p.out, d.sim_bound), "");
        }
    }

    check_golden(d, style, dir.path(), outputs);

    if (style == Style::AlgoC) {
        for (const std::string &f : d.converted) {
            std::string text;
            for (const std::string &s : sources) {
                std::string def = definition(testutil::read_file(dir.file("c/result_" + s)), f);
                if (!def.empty()) text = def;
            }
            EXPECT_NE(text, "") << f;
            EXPECT_EQ(floating_types_in(text), "") << f;
        }
        return;
    }
    for (const char *flags : {"-m32", "-m64"}) {
        SCOPED_TRACE(flags);
        std::string all;
        for (const std::string &s : sources) {
            std::string obj = "obj_" + s + ".o";
            RunResult c = run(std::string("gcc -c ") + flags + " -I c c/result_" + s + " -o " + obj, dir.path());
            ASSERT_EQ(c.status, 0) << c.err;
            RunResult dis = run("objdump -d --no-show-raw-insn " + obj, dir.path());
            ASSERT_EQ(dis.status, 0);
            for (const std::string &f : d.converted)
                EXPECT_EQ(fpcheck::floating_point_in(dis.out, f), "") << f << " in " << s;
            all += dis.out;
        }
        for (const std::string &f : d.converted) EXPECT_NE(all.find("<" + f + ">:"), std::string::npos) << f;
    }
    // The differential check: the other back ends on this run's simulation
    // (they write c/ anew, so it comes last).
    if (style == Style::Dsp) {
        EXPECT_EQ(e2e::differential(d, dir.path(), d.options, sources, original, dsp_out), "");
    }
}

bool has_style(const Design &d, Style s) { return e2e::has_style(d, style_name(s)); }

std::vector<Row> rows() {
    std::vector<Row> v;
    // The checker refuses a design whatever the style: one row each.
    for (const Design &d : designs())
        for (Style s : {Style::AnsiC, Style::Dsp, Style::AlgoC})
            if ((d.refused.empty() || s == Style::AnsiC) && has_style(d, s)) v.push_back({&d, s});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Designs, EndToEnd, ::testing::ValuesIn(rows()), [](const ::testing::TestParamInfo<Row> &i) {
    return i.param.design->name + "_" + style_name(i.param.style);
});

} // namespace
