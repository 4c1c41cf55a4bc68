// Real C through the chain up to the profile, formats chosen by hand in
// result.pfl (fraction bits fixed, integer bits from the profile), ostrin,
// gastor and hedrin as the output phase runs them; the fixed-point program
// is built -m32 and 64-bit and must print the original's values within the
// formats' bound, with integer-only object code in the converted function.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fp_instructions.h"
#include "testutil.h"

namespace {

using testutil::run;

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

const char kFir[] = R"(#include <stdio.h>

void fir(double *out, double x, double *delay);
int check(double y);

void fir(double *out, double x, double *delay)
{
    double c0 = 0.25, c1 = 0.5, c2 = 0.125;
    double acc;
    int k;
    acc = c0 * x;
    for (k = 0; k < 2; k++)
        acc = acc + (k == 0 ? c1 : c2) * delay[k];
    delay[1] = delay[0];
    delay[0] = x;
    *out = acc;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double delay[2];
    double x, y = 0.0;
    int i;
    delay[0] = 0.0;
    delay[1] = 0.0;
    for (i = 0; i < 200; i++) {
        x = (i % 7) * 0.125 - 0.375;
        fir(&y, x, delay); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

const char kMixed[] = R"(#include <stdio.h>

void mixed(double *out, double a, double b, int n, unsigned u)
{
    double t;
    int count;
    count = 0;
    t = a > b ? a : b;
    if (a < 0.0 && b < 0.0) {
        *out = 0.0 - t;
        return;
    }
    if (n > 1000) {
        t = t * 0.5;
        count = count + 1;
    } else {
        count = count + 2;
    }
    if (u > 3) t = t + 0.25;
    *out = t + count;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double a, b, y = 0.0;
    int i;
    unsigned u;
    for (i = 0; i < 200; i++) {
        a = (i % 9) * 0.25 - 1.0;
        b = (i % 5) * 0.5 - 1.0;
        u = i % 7;
        mixed(&y, a, b, i, u); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

// Globals: a const coefficient table, a state array and a scalar, used by
// converted code through their _c_ copies and the context functions.
const char kGlob[] = R"(#include <stdio.h>

static const double coef[3] = {0.25, 0.5, 0.125};
double state[2];
double gain = 0.75;

void glob(double *out, double x)
{
    double acc, c, s;
    int k;
    c = coef[0];
    acc = c * x;
    for (k = 0; k < 2; k++) {
        c = coef[k];
        s = state[k];
        acc = acc + c * s;
    }
    state[1] = state[0];
    state[0] = x;
    *out = acc * gain;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0;
    int i;
    for (i = 0; i < 200; i++) {
        x = (i % 7) * 0.125 - 0.375;
        glob(&y, x); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

// A library call inside converted code, built 64-bit wide.
const char kLib[] = R"(#include <stdio.h>
#include <math.h>

void lib(double *out, double a)
{
    double t;
    t = a * 0.75;
    t = fabs(t);
    *out = t + 0.5;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double a, y = 0.0;
    int i;
    for (i = 0; i < 200; i++) {
        a = (i % 11) * 0.125 - 0.625;
        lib(&y, a); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

std::vector<double> numbers(const std::string &text) {
    std::vector<double> v;
    std::istringstream s(text);
    double d;
    while (s >> d) v.push_back(d);
    return v;
}

struct Design {
    const char *name;   // file base name and module function
    const char *source;
    int fraction_bits;  // of every format in result.pfl
    double bound;       // largest allowed error of a printed value
    int max_width = 32;
    bool integer_only = true; // the converted function holds no floating point
};

void run_design(const Design &d) {
    testutil::ScratchDir dir;
    std::string file = std::string(d.name) + ".c";
    testutil::write_file(dir.file(file), d.source);
    testutil::RunResult r = run(env() + "brivan " + file + " && brivan -i " + file, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Formats as bit-size fixing would leave them: the profile's integer
    // bits and a fixed fraction width.
    r = run("awk '{ if (NF == 12) $3 = " + std::to_string(d.fraction_bits) + "; print }' qel_work/profile.pfl > qel_work/result.pfl",
            dir.path());
    ASSERT_EQ(r.status, 0);
    r = run(env() + "cp qel_work/elb/elb_norvik.cdfg qel_work/fix/fix_norvik.cdfg && "
                    "ostrin -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/ansi_norvik.cdfg -rnd r -ovf s -max " +
                    std::to_string(d.max_width) + " && "
                    "gastor -notitle qel_work/c/ansi_norvik.cdfg -mfile qel_work/c/ && "
                    "hedrin -write -inc qel_work/infoinclude.icd qel_work/c/" + file +
                    " -p result_ -add fix_b.h && cp \"$BRIVAN/libbrivan/include/" + (d.max_width > 32 ? "fix_b64.h" : "fix_b.h") +
                    "\" qel_work/c/fix_b.h",
            dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string out_c = "qel_work/c/result_" + file;
    std::string converted = testutil::read_file(dir.file(out_c));
    EXPECT_NE(converted.find("fix_"), std::string::npos) << converted;
    if (std::string(d.name) == "fir") {
        // The prototype follows the converted definition; a design-defined
        // unconverted function's prototype keeps its types.
        EXPECT_NE(converted.find("void fir( \nint *out,"), std::string::npos) << converted;
        EXPECT_NE(converted.find("int check( \ndouble y"), std::string::npos) << converted;
    }
    if (std::string(d.name) == "glob") {
        // const coefficients are copied in and never back.
        EXPECT_NE(converted.find("__ANSIC_GLOBAL_VAR_CNTXT_IN_4_glob_c()"), std::string::npos) << converted;
        EXPECT_NE(converted.find("coef_c_[$i_00] = __syn_ftoi2"), std::string::npos) << converted;
        EXPECT_EQ(converted.find("coef[$i_00] = __syn_itof"), std::string::npos) << converted;
        EXPECT_NE(converted.find("state[$i_00] = __syn_itof"), std::string::npos) << converted;
    }
    if (d.max_width > 32) {
        EXPECT_NE(converted.find("long long t;"), std::string::npos) << converted;
        EXPECT_NE(converted.find("LL;"), std::string::npos) << converted;
        EXPECT_NE(converted.find("__syn_ftoi2( fabs( __syn_itof("), std::string::npos) << converted;
    }
    r = run("gcc -O2 -o ref " + file + " -lm && ./ref", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> expected = numbers(r.out);
    ASSERT_EQ(expected.size(), 200u);
    const std::string flags = " -std=gnu99 -O2 -Wall -Werror=implicit-function-declaration "
                              "-Werror=incompatible-pointer-types -Werror=int-conversion ";
    for (const char *target : {"-m32", "-m64"}) {
        r = run(std::string("gcc ") + target + flags + "-c " + out_c + " -o fixed.o && gcc " + target +
                    " fixed.o -o fixed -lm && ./fixed && objdump -d --no-show-raw-insn fixed.o > fixed.dis",
                dir.path());
        ASSERT_EQ(r.status, 0) << target << "\n" << r.out << r.err << converted;
        std::vector<double> got = numbers(r.out);
        ASSERT_EQ(got.size(), expected.size()) << target;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], d.bound) << target << " line " << i + 1 << "\n" << converted;
        if (d.integer_only) {
            EXPECT_EQ(fpcheck::floating_point_in(testutil::read_file(dir.file("fixed.dis")), d.name), "")
                << target << "\n" << converted;
        }
    }
}

TEST(OstrinEndToEnd, Fir) { run_design({"fir", kFir, 16, 8.0 / 65536}); }

TEST(OstrinEndToEnd, Mixed) { run_design({"mixed", kMixed, 14, 8.0 / 16384}); }

TEST(OstrinEndToEnd, Globals) { run_design({"glob", kGlob, 16, 8.0 / 65536}); }

// 64-bit values: long long declarations, LL constants, fix_b64.h; the
// library result is scaled into its fixed-point target.
TEST(OstrinEndToEnd, LibraryCallAt40Bits) { run_design({"lib", kLib, 34, 8.0 / 17179869184.0, 40, false}); }

} // namespace
