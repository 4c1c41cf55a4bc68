// Designs through the whole chain into AlgorithmicC: the module function
// computes in ac_fixed/ac_int behind ports and buffers, the written C is
// compiled against the AC Datatypes headers and run, and what it prints is
// judged against what the simulation printed (or against the double
// original, with the error the simulation accepted).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "testutil.h"

namespace {

// A biquad cascade: one module call per section through a pointer into the
// array of section states, the output through a pointer into an array.
const char kBiquad[] = R"(#include <stdio.h>
#define LEN 48
typedef struct {
    float b0, b1, b2; //brivan fixedP S 16:14
    float a1, a2;     //brivan fixedP S 16:14
} coeffs_t;
typedef struct {
    float x1, x2; //brivan fixedP S 16:12
    float y1, y2; //brivan fixedP S 16:12
} state_t;
static coeffs_t lowpass = {0.2066f, 0.4131f, 0.2066f, -0.3695f, 0.1958f};
static state_t sections[2];
void biquad(const coeffs_t *c, state_t *s, float x, float *out)
{
    float y; //brivan fixedP S 24:16
    y = c->b0 * x + c->b1 * s->x1 + c->b2 * s->x2 - c->a1 * s->y1 - c->a2 * s->y2;
    s->x2 = s->x1;
    s->x1 = x;
    s->y2 = s->y1;
    s->y1 = y;
    *out = y;
}
int evaluate(const float *y, const double *ref, int n)
{
    double peak = 0.0, err = 0.0;
    int i;
    for (i = 0; i < n; i++) {
        double d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > err) err = d;
        if (ref[i] > peak) peak = ref[i];
        if (-ref[i] > peak) peak = -ref[i];
    }
    return err > 0.005 * peak;
}
int main(int argc, char *argv[])
{
    float y[LEN];
    double ref[LEN], s[2][4];
    int n, k;
    for (n = 0; n < LEN; n++)
        y[n] = 0.0f;
    for (k = 0; k < 2; k++)
        s[k][0] = s[k][1] = s[k][2] = s[k][3] = 0.0;
    for (n = 0; n < LEN; n++) {
        float x = n % 12 < 6 ? 0.5f : -0.25f;
        double r = x;
        for (k = 0; k < 2; k++) {
            double v = lowpass.b0 * r + lowpass.b1 * s[k][0] + lowpass.b2 * s[k][1] - lowpass.a1 * s[k][2] - lowpass.a2 * s[k][3];
            s[k][1] = s[k][0];
            s[k][0] = r;
            s[k][3] = s[k][2];
            s[k][2] = v;
            r = v;
            biquad(&lowpass, &sections[k], x, &y[n]); //brivan module
            x = y[n];
        }
        ref[n] = r;
    }
    evaluate(y, ref, LEN); //brivan evFunc
    for (n = 0; n < LEN; n += 4)
        printf("%2d %.7f\n", n, y[n]);
    return 0;
}
)";

// An unsigned counter, a ?:, comparisons with constants, a struct
// assignment between two variants, printf of converted values, a branch
// that never runs, prototypes of the module and of a function it calls, and
// a const local initialised from other values.
const char kShapes[] = R"(#include <stdio.h>
#define LEN 24
struct stats { float sum; float peak; };
void shape(const float *x, float *y, int n);
static float half_of(float v);
void shape(const float *x, float *y, int n)
{
    unsigned int count;
    struct stats a;
    struct stats b;
    int i;
    float v, u, w;
    count = 0;
    a.sum = 0.0f;
    a.peak = 0.0f;
    for (i = 0; i < n; i++) {
        v = x[i] * 0.75f;
        u = 0.0f - v;
        u = half_of(u);
        w = v > 0.125f ? v : u;
        if (w > 100.0f) {
            w = 0.0f;
            count = count + 1000;
        }
        a.sum = a.sum + w;
        if (w > a.peak)
            a.peak = w;
        count = count + 1;
        y[i] = w;
    }
    b = a;
    b.sum = b.sum * 4.0f;
    printf("%f %f %u\n", b.sum, a.peak, count);
}
static float half_of(float v)
{
    const float h = v * 0.5f + 0.0625f;
    return h;
}
int evaluate(const float *y, const double *ref, int n)
{
    double peak = 0.0, err = 0.0;
    int i;
    for (i = 0; i < n; i++) {
        double d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > err) err = d;
        if (ref[i] > peak) peak = ref[i];
    }
    return err > 0.005 * peak;
}
int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    double ref[LEN];
    int i;
    for (i = 0; i < LEN; i++) {
        x[i] = (i % 7) * 0.125f - 0.375f;
        y[i] = 0.0f;
        ref[i] = x[i] * 0.75 > 0.125 ? x[i] * 0.75 : -(x[i] * 0.75) * 0.5 + 0.0625;
    }
    shape(x, y, LEN); //brivan module
    evaluate(y, ref, LEN); //brivan evFunc
    for (i = 0; i < LEN; i += 3)
        printf("%2d %.6f\n", i, y[i]);
    return 0;
}
)";

enum Judge {
    // Each printed number within one LSB of the named result.pfl record's
    // format, plus the print's rounding, of what the simulation printed.
    kSimulation,
    // Peak-relative per printed column against the double original, at the
    // simulation's default rate.
    kDoubleOriginal,
};

struct EndToEnd {
    const char *what;
    const char *file;
    const char *source; // null: the bundled example examples/fir/fir.c
    Judge judge;
    const char *lsbRecord; // "<name> <function>" of result.pfl
    std::vector<std::string> expected; // in the written file, in this order, blanks ignored
    // Lines of this many words are the module's own printf of values that
    // reach no port: the search owes them no accuracy (it may leave a sum that
    // only gets printed without fraction bits), so only their words without a
    // decimal point (text, counters) are compared. 0: every line is judged.
    size_t printedOnly = 0;
};

const EndToEnd kEndToEnd[] = {
    {"the bundled FIR example",
     "fir.c",
     nullptr,
     kSimulation,
     "y main",
     {"void fir( ac_fixed<", "*x, ac_fixed<", "*y, ac_int<", "hist[8];", "acc;",
      "acc = (acc + __brivan_tmp_000001) ;",
      // the accumulator's extra fraction bits dropped toward zero by an integer division
      "y[i] = ac_fixed<14,2,true,AC_TRN_ZERO,AC_WRAP>().set_slc( 0, ac_int<14,true>( (acc.slc<24>(0).to_int() / 64) ) ) ;",
      "__brivan_port_000000 = x ;",
      "__brivan_port_000000_ac_[__brivan_loop_ac_00] = __brivan_port_000000[__brivan_loop_ac_00] ;",
      "__brivan_port_000001 = y ;", "__brivan_port_000002 = 64 ;",
      "__brivan_port_000002_ac_ = __brivan_port_000002 ;", "__AC_GLOBAL_VAR_CPIN_4_fir_c() ;",
      "fir( __brivan_port_000000_ac_, __brivan_port_000001_ac_, __brivan_port_000002_ac_ )",
      "__AC_GLOBAL_VAR_CPOUT_4_fir_c() ;",
      "__brivan_port_000000[__brivan_loop_ac_00] = __brivan_port_000000_ac_[__brivan_loop_ac_00].to_double() ;"}},
    {"a biquad cascade with pointers into arrays",
     "main.c",
     kBiquad,
     kSimulation,
     "y main",
     {"void biquad( struct", "_ac_ *c, struct", "_ac_ *s, ac_fixed<", "*out",
      "s->y1 = y ;", "*out = y ;",
      "__brivan_port_000001 = &sections[k] ;",
      // The copies start at the element the port points to and stop at the array's end.
      "(__brivan_loop_ac_00 < (2 - (__brivan_port_000001 - sections)))",
      "__brivan_port_000001_ac_[__brivan_loop_ac_00].x1 = __brivan_port_000001[__brivan_loop_ac_00].x1 ;",
      "(__brivan_loop_ac_00 < (48 - (__brivan_port_000003 - y)))",
      "biquad( &__brivan_port_000000_ac_, __brivan_port_000001_ac_, __brivan_port_000002_ac_, "
      "__brivan_port_000003_ac_ )",
      "__brivan_port_000001[__brivan_loop_ac_00].y2 = "
      "__brivan_port_000001_ac_[__brivan_loop_ac_00].y2.to_double() ;"}},
    {"an unsigned counter, ?:, constants, struct variants, printf and a branch that never ran",
     "mix.c",
     kShapes,
     kDoubleOriginal,
     nullptr,
     // Both prototypes rebuilt from the converted definitions (half_of is
     // called before its definition: a prototype that differed would declare
     // an overload that is never defined, and the program would not link).
     {"void shape( ac_fixed<", "*x, ac_fixed<", "*y, ac_int<", "n );", "static ac_fixed<", "> half_of( ac_fixed<",
      "> v );", "void shape(", "ac_int<", ",false> count;", "struct stats_ac_ a;", "struct stats_ac__000 b;",
      "u = half_of( u ) ;",
      // Each alternative is cast to the target's format where it stands: only the chosen one runs.
      // (the widths are the search's choice, not this test's business)
      "w = (__brivan_tmp_000000 ? (ac_fixed<", "AC_WRAP> )v : (ac_fixed<", "AC_WRAP> )u) ;",
      "#if 0 // statements below were never been unexecuted.", "w = 0.0f ;", "count = (count + 1000) ;",
      "#endif // ", "b.sum = a.sum ;", "b.peak = a.peak ;",
      "printf( \"%f %f %u\\n\", b.sum.to_double(), a.peak.to_double(), count.to_int() ) ;",
      // The const local's computed initialiser becomes an assignment converted like any other; the
      // simulation ran it as a statement too, so its literals carry the formats it chose for them.
      "> h;", "__brivan_cnst_000009 = 0.0625f ;",
      "h = ((v * __brivan_cnst_000008) + __brivan_cnst_000009) ;", "return h ;"},
     3},
};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the simulation printed for the configuration it wrote: the lines the
// driver shows between the bit-size progress line and the run-time's summary.
std::vector<std::string> simulation_output(const std::string &log) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string &line : lines_of(log)) {
        if (line.rfind(">>> -g", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("bvnsim:", 0) == 0 || line.rfind(">", 0) == 0) break;
        out.push_back(line);
    }
    return out;
}

// The blank-separated words of a line, with each number's print rounding
// (half a unit of its last decimal); -1 for a word that is no number.
struct Word {
    std::string text;
    double value = 0;
    double rounding = -1;
};

std::vector<Word> words_of(const std::string &line) {
    std::vector<Word> words;
    std::string spaced = line;
    for (char &c : spaced)
        if (c == '[' || c == ']' || c == '=') c = ' ';
    std::istringstream in(spaced);
    for (std::string w; in >> w;) {
        Word word{w};
        char *end = nullptr;
        word.value = std::strtod(w.c_str(), &end);
        if (end && *end == '\0') {
            size_t dot = w.find('.');
            int decimals = dot == std::string::npos ? 0 : static_cast<int>(w.size() - dot - 1);
            word.rounding = 0.5 * std::pow(10.0, -decimals);
        }
        words.push_back(word);
    }
    return words;
}

// One LSB of a result.pfl record: 2^-fraction bits of "!<name> <int> <frac> ... <function>".
double record_lsb(const std::string &pfl, const std::string &nameAndFunction) {
    std::istringstream key(nameAndFunction);
    std::string name, function;
    key >> name >> function;
    for (const std::string &line : lines_of(pfl)) {
        std::istringstream in(line);
        std::string mark, i, f, type, n, fn;
        in >> mark >> i >> f >> type >> n >> fn;
        if (mark.size() > 1 && mark.substr(1) == name && fn == function && type.find("float") != std::string::npos)
            return std::ldexp(1.0, -std::atoi(f.c_str()));
    }
    return -1;
}

class OrmakEndToEnd : public testing::TestWithParam<int> {};

TEST_P(OrmakEndToEnd, ConvertedModuleComputesWhatWasSimulated) {
    const EndToEnd &d = kEndToEnd[GetParam()];
    testutil::ScratchDir dir;
    std::string source =
        d.source ? d.source : testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/../examples/fir/fir.c");
    ASSERT_FALSE(source.empty());
    testutil::write_file(dir.file(d.file), source);
    auto run = [&](const std::string &command) { return testutil::run(env() + command, dir.path()); };
    testutil::RunResult chain = run(std::string("brivan -all_algoc ") + d.file);
    ASSERT_EQ(chain.status, 0) << d.what << chain.out << chain.err;
    std::string written = testutil::read_file(dir.file(std::string("c/result_") + d.file));
    size_t at = 0;
    for (const std::string &t : d.expected) {
        size_t found = squeezed(written).find(squeezed(t), at);
        EXPECT_NE(found, std::string::npos) << d.what << ": " << t << "\n" << written;
        if (found != std::string::npos) at = found;
    }

    const std::string kAcTypes = ac_types_dir();
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes
                     << ": the written C is checked, not compiled";
    testutil::write_file(dir.file("converted.cpp"), written);
    testutil::RunResult r = run("g++ -w -I " + q(kAcTypes) + " -o converted converted.cpp");
    ASSERT_EQ(r.status, 0) << d.what << r.err;
    testutil::RunResult converted = run("timeout 60 ./converted");
    ASSERT_EQ(converted.status, 0) << converted.err;
    std::vector<std::string> got = lines_of(converted.out);

    std::vector<std::string> want;
    double lsb = 0;
    if (d.judge == kSimulation) {
        want = simulation_output(chain.out);
        lsb = record_lsb(testutil::read_file(dir.file("qel_work/result.pfl")), d.lsbRecord);
        ASSERT_GT(lsb, 0) << "no record " << d.lsbRecord << " in result.pfl";
    } else {
        r = run(std::string("gcc -w -Dfloat=double -o double_original ") + d.file + " -lm");
        ASSERT_EQ(r.status, 0) << r.err;
        want = lines_of(run("timeout 60 ./double_original").out);
    }
    ASSERT_FALSE(want.empty()) << chain.out;
    ASSERT_EQ(got.size(), want.size()) << d.what << "\nconverted:\n" << converted.out;

    // Per column of numbers (line shape and position): the largest error and
    // the largest reference magnitude, for the peak-relative judgement.
    std::map<std::pair<size_t, size_t>, std::pair<double, double>> columns;
    for (size_t k = 0; k < got.size(); ++k) {
        std::vector<Word> g = words_of(got[k]), w = words_of(want[k]);
        ASSERT_EQ(g.size(), w.size()) << got[k] << " | " << want[k];
        for (size_t j = 0; j < g.size(); ++j) {
            if (w[j].rounding < 0) {
                EXPECT_EQ(g[j].text, w[j].text) << got[k] << " | " << want[k];
                continue;
            }
            if (w.size() == d.printedOnly) {
                if (w[j].text.find('.') == std::string::npos) {
                    EXPECT_EQ(g[j].text, w[j].text) << got[k];
                }
                continue;
            }
            double error = std::fabs(g[j].value - w[j].value);
            if (d.judge == kSimulation) {
                EXPECT_LE(error, lsb + g[j].rounding + w[j].rounding) << got[k] << " | " << want[k];
            } else {
                auto &[worst, peak] = columns[{w.size(), j}];
                worst = std::max(worst, error - g[j].rounding - w[j].rounding);
                peak = std::max(peak, std::fabs(w[j].value));
            }
        }
    }
    for (auto &[column, c] : columns) EXPECT_LE(c.first, 0.005 * c.second) << d.what << " column " << column.second;
}

INSTANTIATE_TEST_SUITE_P(Designs, OrmakEndToEnd, testing::Range(0, static_cast<int>(std::size(kEndToEnd))));

} // namespace
