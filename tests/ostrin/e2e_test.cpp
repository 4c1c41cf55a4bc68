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

// A global struct: its _c_ copy has the struct variant's type and is copied
// member by member by the context functions.
const char kStruct[] = R"(#include <stdio.h>

struct S { double a; double b; };
struct S st;

void st_step(double *out, double x)
{
    double t;
    t = st.a * 0.5 + st.b * 0.25;
    st.b = st.a;
    st.a = x;
    *out = t + x;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0;
    int i;
    for (i = 0; i < 100; i++) {
        x = (i % 7) * 0.125 - 0.375;
        st_step(&y, x); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

// A library call (no math function) inside converted code, built 64-bit wide.
const char kLib[] = R"(#include <stdio.h>
#include <math.h>

void lib(double *out, double a)
{
    double t;
    t = a * 0.75;
    t = hypot(t, 0.0);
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

// Two files, each defining a converted global that the other uses through
// extern; one of them a two-dimensional array.
const char kTwoA[] = R"(#include <stdio.h>

double gain_a = 0.75;
extern double tab_b[2][3];
void kern(double *out, double x);

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0;
    int i;
    for (i = 0; i < 100; i++) {
        x = (i % 7) * 0.125 - 0.375;
        kern(&y, x); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";
const char kTwoB[] = R"(extern double gain_a;
double tab_b[2][3] = {{0.5, 0.25, 0.125}, {0.0625, 0.5, 0.75}};

void kern(double *out, double x)
{
    double t, c;
    int k;
    t = 0.0;
    for (k = 0; k < 3; k++) {
        c = tab_b[1][k];
        t = t + c * x;
    }
    *out = t * gain_a;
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
    const char *second = nullptr; // a second file, "b.c", beside "a.c" when given
    const char *module = nullptr; // the converted function, when not named like the file
    size_t lines = 200;
};

void run_design(const Design &d) {
    testutil::ScratchDir dir;
    std::string file = std::string(d.name) + ".c";
    std::string files = file;
    testutil::write_file(dir.file(file), d.source);
    if (d.second) {
        testutil::write_file(dir.file("b.c"), d.second);
        files += " b.c";
    }
    testutil::RunResult r = run(env() + "brivan " + files + " && brivan -i " + files, dir.path());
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
                    (d.second ? " qel_work/c/b.c" : "") + " -p result_ -add fix_b.h && cp \"$BRIVAN/libbrivan/include/" + (d.max_width > 32 ? "fix_b64.h" : "fix_b.h") +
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
    if (d.second) {
        // b.c starts with the four context prototypes, its own OUT and IN
        // first; an extern of a converted global is followed by its copy's.
        std::string b = testutil::read_file(dir.file("qel_work/c/result_b.c"));
        size_t out_b = b.find("void __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_b_c("), in_b = b.find("void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_b_c(");
        size_t out_a = b.find("void __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_a_c("), in_a = b.find("void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c(");
        EXPECT_TRUE(out_b < in_b && in_b < out_a && out_a < in_a && in_a != std::string::npos) << b;
        EXPECT_NE(b.find("extern double gain_a;\nextern int gain_a_c_;"), std::string::npos) << b;
        EXPECT_NE(converted.find("extern int tab_b_c_[2][3];"), std::string::npos) << converted;
        EXPECT_NE(converted.find("__ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c() ;\n        __ANSIC_GLOBAL_VAR_CNTXT_IN_4_b_c()"),
                  std::string::npos)
            << converted;
    }
    if (std::string(d.name) == "st") {
        EXPECT_NE(converted.find("struct S_c_000 st_c_;"), std::string::npos) << converted;
        EXPECT_NE(converted.find("st_c_.b = __syn_ftoi2( st.b, 1, 16"), std::string::npos) << converted;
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
        EXPECT_NE(converted.find("__syn_ftoi2( hypot( __syn_itof("), std::string::npos) << converted;
    }
    r = run("gcc -O2 -o ref " + files + " -lm && ./ref", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> expected = numbers(r.out);
    ASSERT_EQ(expected.size(), d.lines);
    const std::string flags = " -std=gnu99 -O2 -Wall -Werror=implicit-function-declaration "
                              "-Werror=incompatible-pointer-types -Werror=int-conversion ";
    for (const char *target : {"-m32", "-m64"}) {
        std::string second_c = d.second ? " qel_work/c/result_b.c" : "";
        r = run(std::string("gcc ") + target + flags + "-c " + out_c + " -o fixed.o && " +
                    (d.second ? std::string("gcc ") + target + flags + "-c" + second_c + " -o fixed_b.o && " : "") +
                    "gcc " + target + " fixed.o" + (d.second ? " fixed_b.o" : "") +
                    " -o fixed -lm && ./fixed && objdump -d --no-show-raw-insn fixed.o " +
                    (d.second ? "fixed_b.o " : "") + "> fixed.dis",
                dir.path());
        ASSERT_EQ(r.status, 0) << target << "\n" << r.out << r.err << converted;
        std::vector<double> got = numbers(r.out);
        ASSERT_EQ(got.size(), expected.size()) << target;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], d.bound) << target << " line " << i + 1 << "\n" << converted;
        if (d.integer_only) {
            EXPECT_EQ(fpcheck::floating_point_in(testutil::read_file(dir.file("fixed.dis")),
                                                 d.module ? d.module : d.name),
                      "")
                << target << "\n" << converted;
        }
    }
}

TEST(OstrinEndToEnd, Fir) { run_design({"fir", kFir, 16, 8.0 / 65536}); }

TEST(OstrinEndToEnd, Mixed) { run_design({"mixed", kMixed, 14, 8.0 / 16384}); }

TEST(OstrinEndToEnd, Globals) { run_design({"glob", kGlob, 16, 8.0 / 65536}); }

TEST(OstrinEndToEnd, StructGlobal) {
    Design d{"st", kStruct, 16, 8.0 / 65536};
    d.module = "st_step";
    d.lines = 100;
    run_design(d);
}

TEST(OstrinEndToEnd, TwoFiles) {
    Design d{"a", kTwoA, 16, 8.0 / 65536};
    d.second = kTwoB;
    d.module = "kern";
    d.lines = 100;
    run_design(d);
}

// 64-bit values: long long declarations, LL constants, fix_b64.h; the
// library result is scaled into its fixed-point target.
TEST(OstrinEndToEnd, LibraryCallAt40Bits) { run_design({"lib", kLib, 34, 8.0 / 17179869184.0, 40, false}); }

} // namespace
