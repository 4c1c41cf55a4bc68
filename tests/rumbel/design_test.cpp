// The error rate in a real two-file design: brivan elaborates it, the fix
// stage's commands (rumbel, gastor, hedrin, as the driver runs them after a
// successful simulation) write it back with the rate of qel_work/sim/erate.lst,
// and the program built from them prints the new rate.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

using testutil::run;

// The local variable in rate_local shares the name of the file-scope rate but must keep 0.25. The
// last printed value, x[3], is 3 * 0.5 = 1.5 after filter.
const char kFileA[] = R"(#include <stdio.h>
double brivan_error_rate = 0.01;
void filter(double *x, int n);
double rate_b(void);
double rate_local(void)
{
    double brivan_error_rate = 0.25;
    return brivan_error_rate;
}
int check(double *x, int n)
{
    return x[n - 1] > 100.0;
}
int main(int argc, char *argv[])
{
    double x[4];
    int i;
    for (i = 0; i < 4; i++)
        x[i] = i;
    filter(x, 4); //brivan module
    check(x, 4); //brivan evFunc
    printf("%g %g %g %g\n", brivan_error_rate, rate_b(), rate_local(), x[3]);
    return 0;
}
)";

// This rate is static, so it is a separate variable that needs its own replacement.
// brivan_unset_rate has no initialiser and is therefore zero, which lets rate_b return the plain
// rate.
const char kFileB[] = R"(static double brivan_error_rate = 0.01;
static double brivan_unset_rate;
double rate_b(void)
{
    return brivan_error_rate + brivan_unset_rate;
}
void filter(double *x, int n)
{
    int i;
    for (i = 0; i < n; i++)
        x[i] = x[i] * 0.5;
}
)";

// The settings are exported and end in a semicolon, so they hold for every command of a chain. The
// old PATH stays behind the tools' directory.
std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

TEST(RumbelDesign, FixStageSourcesCarryTheSimulatedRate) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), kFileA);
    testutil::write_file(dir.file("b.c"), kFileB);
    testutil::RunResult r = run(env() + "brivan a.c b.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // No simulation runs here. Both profiles must still exist, because rumbel stops at an input it
    // cannot open.
    testutil::write_file(dir.file("qel_work/profile.pfl"), "");
    testutil::write_file(dir.file("qel_work/result.pfl"), "");
    // The value differs from 0.01 and 0.25, so a replaced initialiser can be told from an
    // untouched one.
    testutil::write_file(dir.file("qel_work/sim/erate.lst"), "0.005");
    // The driver's commands of the fix stage.
    r = run(env() + "rumbel qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                    "./qel_work/result.pfl qel_work/fix/fix_norvik.cdfg 1 1 && "
                    "gastor -notitle qel_work/fix/fix_norvik.cdfg -mfile qel_work/fix/fix_ && "
                    "hedrin -write -inc qel_work/infoinclude.icd qel_work/fix/fix_a.c qel_work/fix/fix_b.c "
                    "-s _fix.c -add ",
            dir.path());
    // The three commands are joined by &&, so this status covers them all.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string a = testutil::read_file(dir.file("qel_work/fix/fix_a.c_fix.c"));
    std::string b = testutil::read_file(dir.file("qel_work/fix/fix_b.c_fix.c"));
    EXPECT_NE(a.find("double brivan_error_rate = 0.005;"), std::string::npos) << a;
    EXPECT_NE(a.find("double brivan_error_rate = 0.25;"), std::string::npos) << a;
    EXPECT_NE(b.find("static double brivan_error_rate = 0.005;"), std::string::npos) << b;
    r = run("gcc -m32 -O2 qel_work/fix/fix_a.c_fix.c qel_work/fix/fix_b.c_fix.c -o fixed && ./fixed", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // In order: the rate of a.c, the rate of b.c plus zero, the untouched local rate, and x[3].
    EXPECT_EQ(r.out, "0.005 0.005 0.25 1.5\n");
}

} // namespace
