// The differential check under the options that change how the DSP output
// computes: every DSP run that ends 0 builds, meets the rate on every output
// value against the float program wherever the simulation met it and against
// the ANSI-C output of the same simulation (which reproduces the simulation
// bit for bit), and the
// AlgorithmicC output of that simulation agrees with the ANSI-C output bit
// for bit (outputs.h). A run that cannot meet the rate must end with a
// message and a failing status, never 0.
//
// `make test` runs the options on a few designs; BRIVAN_SOAK=1 (`make soak`)
// runs them, and a few more, on every end-to-end row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outputs.h"
#include "rows.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using e2e::Design;
using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;

bool soak() { return std::getenv("BRIVAN_SOAK") != nullptr; }

struct Case {
    const Design *design;
    std::string option;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.design->name << " -all_dsp " << c.option; }

const std::vector<Design> &designs() {
    static const std::vector<Design> d = e2e::all_rows(BRIVAN_TESTS_SRC);
    return d;
}

// Designs whose DSP arithmetic these options reach: products and sums
// (fir), quotients and running products (levinson), math functions
// (float_math).
const char *const kQuick[] = {"fir", "levinson", "float_math"};

std::vector<Case> cases() {
    std::vector<std::string> options = {"-max 16", "-max 24", "-maxt 32", "-rnd r", "-ovf s", "-div_func", "-mul_func"};
    if (soak())
        for (const char *more : {"-rnd e", "-max 40", "-fdp y", "-mul_dword"}) options.push_back(more);
    std::vector<Case> v;
    for (const Design &d : designs()) {
        if (!d.refused.empty() || d.heavy || !e2e::has_style(d, "dsp") || !e2e::not_yet(d, "dsp").empty()) continue;
        // Rows that already choose one of these options are left to their own row.
        if (d.options.find("-max") != std::string::npos || d.options.find("-rnd") != std::string::npos) continue;
        bool quick = false;
        for (const char *q : kQuick) quick = quick || d.name == q;
        if (!quick && !soak()) continue;
        for (const std::string &o : options) v.push_back({&d, o});
    }
    return v;
}

class Differential : public ::testing::TestWithParam<Case> {};

TEST_P(Differential, DspOutputMeetsTheRateOrTheRunFails) {
    const Design &d = *GetParam().design;
    const std::string options = d.options + " " + GetParam().option;
    ScratchDir dir;
    fs::copy(d.dir, dir.path(), fs::copy_options::recursive);
    std::vector<std::string> sources = e2e::c_files(dir.path());
    RunResult r = run(e2e::env() + "brivan -all_dsp " + options + e2e::joined(sources), dir.path());
    std::string shown = r.out + r.err;
    if (r.status != 0) {
        // The simulation found no formats within the rate, or the DSP style
        // cannot compute what was simulated: said, and the run failed.
        EXPECT_NE(r.out.find("command stopped."), std::string::npos) << shown;
        bool said = shown.find("bvnsim: ") != std::string::npos || shown.find("dasvik error") != std::string::npos;
        EXPECT_TRUE(said) << shown;
        return;
    }
    RunResult b = run("gcc -m32 -I c" + e2e::joined(sources, "c/result_") + " -o fixed32 -lm", dir.path());
    ASSERT_EQ(b.status, 0) << b.err;
    RunResult p = run("./fixed32", dir.path());
    ASSERT_EQ(p.status, 0) << p.err;
    std::string original = testutil::read_file(dir.file("expected.out"));
    std::string ansic;
    EXPECT_EQ(e2e::differential(d, dir.path(), options, sources, original, p.out, &ansic), "");
    if (ansic.empty()) {
        EXPECT_EQ(e2e::judge(d, original, p.out), "") << shown;
    } else {
        EXPECT_EQ(e2e::judge_where_simulated(d, original, ansic, p.out), "") << shown;
    }
    // The ANSI-C output computes what the chosen simulation run computed
    // (with -amdl that run is the generated bench, not main).
    if (!ansic.empty() && options.find("-amdl") == std::string::npos) {
        size_t lines = std::count(ansic.begin(), ansic.end(), '\n');
        EXPECT_EQ(e2e::simulation_output(r.out, lines), ansic);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, Differential, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             std::string name = i.param.design->name + "_";
                             for (char c : i.param.option)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
