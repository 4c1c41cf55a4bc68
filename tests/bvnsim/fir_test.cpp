// The example FIR filter as the simulation inserter writes it: the outputs
// the simulated program prints must equal, bit for bit, those of an oracle
// here that re-implements the quantisation and the filter's elaborated
// statements at the formats result.pfl reports, without the run-time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "profile_result.h"
#include "sim_program.h"

namespace {

using bvnsim_test::SimProgram;
using ld = long double;

const char kSimvar[] = "$FMT_2_0$\n"
                       "0 2 0 __brivan_tmp_000001 2 30 0 0 0 0 1 16 fir fir.c double 0\n"
                       "1 0 0 __brivan_mul_000001 2 14 0 0 1 0 1 16 fir fir.c float 0\n"
                       "2 0 0 __brivan_mul_000000 2 30 0 0 0 0 1 16 fir fir.c float 0\n"
                       "3 1 0 acc 6 18 0 0 1 0 1 21 fir fir.c float 0\n"
                       "4 0 0 hist 2 14 0 0 1 0 1 20 fir fir.c float 0\n"
                       "5 0 0 x 2 30 0 0 0 0 1 16 fir fir.c float 0 1\n"
                       "6 0 0 y 2 30 0 0 0 0 1 16 fir fir.c float 0 2\n"
                       "7 0 0 n 9 0 0 0 0 0 0 16 fir fir.c int 0\n"
                       "8 0 0 __brivan_tmp_000000 4 0 0 0 0 0 0 16 fir fir.c int 0\n"
                       "9 0 0 i 9 0 0 0 0 0 0 22 fir fir.c int 0\n"
                       "10 0 0 k 5 0 0 0 0 0 0 22 fir fir.c int 0\n"
                       "11 0 0 __brivan_cnst_000000 2 30 0 0 0 0 1 24 fir fir.c float 1\n"
                       "12 0 0 __brivan_cnst_000001 2 30 0 0 0 0 1 28 fir fir.c float 1\n"
                       "13 0 0 coef 2 30 0 0 0 0 1 12 $ fir.c float 0\n"
                       "14 0 0 x 2 30 0 0 0 0 1 64 main fir.c float 0 1\n"
                       "15 0 0 y 2 30 0 0 0 0 1 65 main fir.c float 0 2\n";

// The oracle's own quantisation: the simulation's rules for the modes the
// inserter gave every record here (truncation toward zero, wrapping).
struct Fmt {
    int I, F;
};

ld quantise(ld x, Fmt f) {
    ld n = std::trunc(std::ldexp(x, f.F)), span = std::ldexp(1.0L, f.I + f.F), lo = -span / 2;
    n = lo + std::fmod(std::fmod(n - lo, span) + span, span);
    return std::ldexp(n, -f.F);
}

Fmt format_of(ProfileTable *t, const char *name, const char *func) {
    ProfileRecord *r = prof_lookup(t, name, func, "fir.c");
    EXPECT_NE(r, nullptr) << name;
    return r ? Fmt{r->int_bits, r->frac_bits} : Fmt{1, 0};
}

std::string hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

TEST(Fir, PrintedOutputsEqualTheOracles) {
    SimProgram p("fir");
    p.put("simvar.lst", kSimvar);
    p.put("simopt.txt", "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    auto run = p.run();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("SNR "), std::string::npos);
    EXPECT_EQ(run.out.find("Sim Warning"), std::string::npos) << run.out;

    ProfileTable *t = prof_read(p.work("result.pfl").c_str());
    ASSERT_NE(t, nullptr);
    const Fmt fx = format_of(t, "x", "main"), fy = format_of(t, "y", "main"), fhist = format_of(t, "hist", "fir"),
              facc = format_of(t, "acc", "fir"), fm0 = format_of(t, "__brivan_mul_000000", "fir"),
              fm1 = format_of(t, "__brivan_mul_000001", "fir"), ftmp = format_of(t, "__brivan_tmp_000001", "fir"),
              fcoef = format_of(t, "coef", "_GLOBAL_");
    tk_hash_free(t);
    EXPECT_EQ(fhist.F, 14); // the directives' formats
    EXPECT_EQ(facc.I, 6);

    // the inputs as the program printed them, after the filter ran
    std::vector<double> x, y;
    std::istringstream out(run.out);
    std::string word, xs, ys;
    while (out >> word)
        if (word == "x" && out >> xs >> word >> ys) {
            x.push_back(std::strtod(xs.c_str(), nullptr));
            y.push_back(std::strtod(ys.c_str(), nullptr));
        }
    ASSERT_EQ(x.size(), 64u);

    const float coef[8] = {0.0311f, 0.0854f, 0.1568f, 0.2267f, 0.2267f, 0.1568f, 0.0854f, 0.0311f};
    ld coefq[8], hist[8];
    for (int k = 0; k < 8; ++k) coefq[k] = quantise(coef[k], fcoef);
    for (int k = 0; k < 8; ++k) hist[k] = 0;
    size_t differ = 0;
    ld peak = 0, err = 0;
    for (int i = 0; i < 64; ++i) {
        for (int k = 7; k > 0; --k) hist[k] = quantise(hist[k - 1], fhist);
        hist[0] = quantise(quantise(x[i], fx), fhist);
        ld acc = 0;
        ld ref = 0;
        for (int k = 0; k < 8; ++k) {
            ld m0 = quantise(coefq[k], fm0), m1 = quantise(hist[k], fm1);
            acc = quantise(acc + quantise(m0 * m1, ftmp), facc);
            if (k <= i) ref += (double)coef[k] * x[i - k];
        }
        float yq = (float)quantise(acc, fy);
        if (hex(yq) != hex(y[i])) {
            ++differ;
            ADD_FAILURE() << "y[" << i << "] simulated " << hex(y[i]) << ", oracle " << hex(yq);
        }
        peak = std::fmax(peak, std::fabs(ref));
        err = std::fmax(err, std::fabs(yq - ref));
    }
    EXPECT_EQ(differ, 0u);
    // and the fixed-point filter stays within the default rate of the double one
    EXPECT_LE(err, 0.005L * peak);
}

} // namespace

namespace {

// The widest formats of -max 10 against a rate of 0.01%: run 1 fails; the
// error file names the failing ports and the groups that make up their
// excess (each probe here loses every bit, so the largest parts are named),
// and nothing is written for the output.
TEST(Fir, TooNarrowForTheRateNamesTheContributors) {
    SimProgram p("fir");
    std::string simvar = kSimvar;
    for (size_t at; (at = simvar.find(" 2 30 0 0 0 0 1 ")) != std::string::npos;)
        simvar.replace(at, 16, " 2 8 0 0 0 0 1 ");
    p.put("simvar.lst", simvar);
    p.put("simopt.txt", "-max 10\n-erate 0.01\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    auto run = p.run();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_FALSE(p.exists("result.pfl"));
    EXPECT_NE(run.err.find("bvnsim: port y (main, fir.c): error "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bvnsim: major contributor to port y (main, fir.c): group 6 (coef@global)\n"),
              std::string::npos)
        << run.err << p.read("sim/search.log");
    std::string errors = p.read("varsOfBits_error.txt");
    for (const char *line : {"$var y fir.c main 2 8 15 7 sti 2\n", "$var coef fir.c $ 2 8 13 4 sti 1000013\n",
                             "$var __brivan_mul_000000 fir.c fir 2 8 2 4 sti 1000002\n"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << errors;
}

} // namespace
