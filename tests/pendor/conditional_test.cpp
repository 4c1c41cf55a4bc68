// Conditional assignments in a module function whose branches mix a shadowed
// variable with a plain value (a negation, a product, a constant, a library
// call's result, a nested conditional): the profiling program that brivan -i
// builds must compile and print what the original prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pendor_harness.h"

namespace {

using pendor_test::Design;
using pendor_test::Sources;

struct Shape {
    const char *target; // the assigned local's type
    const char *value;  // the conditional over v, a (double), c, d (int) and the global gain
};

const std::vector<Shape> kShapes = {
    {"double", "c ? v : -v"},
    {"double", "c ? -v : v"},
    {"double", "c ? v : 0.5"},
    {"double", "c ? a * v : v"},
    {"double", "c ? v : (d ? -v : 0.25)"},
    {"double", "c ? fabs(v) : v"},
    {"double", "c ? v - a : a - v"},
    {"double", "c ? gain : -gain * v"},
    {"float", "c ? v : -a"},
    {"int", "c ? d : -d"},
};

// One module function holding every shape, each into its own local and
// from there into out[].
std::string design() {
    std::string locals, body;
    for (size_t i = 0; i < kShapes.size(); ++i) {
        std::string t = "t" + std::to_string(i);
        locals += "    " + std::string(kShapes[i].target) + " " + t + ";\n";
        body += "    " + t + " = " + kShapes[i].value + ";\n    out[" + std::to_string(i) + "] = " + t + ";\n";
    }
    std::string n = std::to_string(kShapes.size());
    return "#include <stdio.h>\n#include <math.h>\n"
           "#define N " + n + "\n"
           "double out[N];\n"
           "double gain = 0.5;\n"
           "void shapes(double v, double a, int c, int d)\n{\n" + locals + body + "}\n"
           "void run(const double *x, double *y, int n)\n{\n"
           "    int i, j;\n"
           "    for (i = 0; i < n; i++) {\n"
           "        shapes(x[i], 0.75, i & 1, i & 2);\n"
           "        for (j = 0; j < N; j++)\n"
           "            y[N * i + j] = out[j];\n"
           "    }\n}\n"
           "int check(const double *y, int n)\n{\n"
           "    int i, bad = 0;\n"
           "    for (i = 0; i < n; i++)\n"
           "        if (y[i] < -2.0 || y[i] > 2.0) bad = 1;\n"
           "    printf(\"check %s\\n\", bad ? \"failed\" : \"passed\");\n"
           "    return bad;\n}\n"
           "int main(int argc, char *argv[])\n{\n"
           "    static double x[8], y[8 * N];\n"
           "    int i;\n"
           "    for (i = 0; i < 8; i++)\n"
           "        x[i] = (i - 4) / 5.0;\n"
           "    run(x, y, 8); //brivan module\n"
           "    check(y, 8 * N); //brivan evFunc\n"
           "    for (i = 0; i < 8 * N; i++)\n"
           "        printf(\"%.6f\\n\", y[i]);\n"
           "    return 0;\n}\n";
}

TEST(PendorConditional, MixedBranchesProfileLikeTheOriginal) {
    Design d(Sources{{"t.c", design()}});
    testutil::RunResult r = d.run("brivan t.c && brivan -i t.c");
    ASSERT_EQ(r.status, 0) << r.out << r.err << testutil::read_file(d.file("qel_work/gpp.log"));
    testutil::RunResult profiled = d.run("./qel_work/run_pfl");
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    testutil::RunResult original = d.original_run();
    ASSERT_EQ(original.status, 0);
    EXPECT_EQ(profiled.out, original.out);
    // Every local assigned a conditional got a range: its shadow was sampled.
    std::string profile = testutil::read_file(d.file("qel_work/profile.pfl"));
    for (size_t i = 0; i < kShapes.size(); ++i)
        EXPECT_NE(profile.find("!t" + std::to_string(i) + " "), std::string::npos)
            << kShapes[i].value << "\n" << profile;
}

} // namespace
