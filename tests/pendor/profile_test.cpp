// The whole profile phase through the driver (pendor, gastor, hedrin, the
// run-time library, run_pfl): the profile's bounds are the ranges the
// design's variables really take when the design runs as C.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pendor_harness.h"

namespace {

using pendor_test::Design;
using pendor_test::kFixtureA;
using pendor_test::Sources;
using testutil::read_file;

// Both the pointer-table tool and the profiling run-time are needed; with either one absent the
// tests of this file are skipped.
bool profile_phase_installed() {
    return std::filesystem::exists(std::string(BRIVAN_BIN) + "/lumbra") && pendor_test::real_runtime();
}

// This is a macro and not a function because GTEST_SKIP returns from the function it stands in,
// which has to be the test body itself.
#define REQUIRE_PROFILE_PHASE()                                                                                        \
    if (!profile_phase_installed()) GTEST_SKIP() << "the pointer-profile and profiling run-times are not built"

// Largest positive, smallest positive, largest negative, smallest negative;
// zero counts toward none, an absent bound is 0.
struct Bounds {
    // For the negative side, slot 2 is the value nearest zero and slot 3 the one farthest from it:
    // adding -2.5 and -0.5 gives -0.5 in slot 2 and -2.5 in slot 3.
    double v[4] = {0, 0, 0, 0};
    // Marks the slots that hold a real value. Without it the starting 0 would win against every
    // positive number in slot 1 and every negative number in slot 2, and those bounds would never
    // be set.
    bool seen[4] = {false, false, false, false};
    // A value can fill two slots at once: after a single 2.0 the text is "2 2 0 0". Zero passes
    // both tests and changes nothing.
    void add(double x) {
        if (x > 0) {
            if (!seen[0] || x > v[0]) v[0] = x, seen[0] = true;
            if (!seen[1] || x < v[1]) v[1] = x, seen[1] = true;
        } else if (x < 0) {
            if (!seen[2] || x > v[2]) v[2] = x, seen[2] = true;
            if (!seen[3] || x < v[3]) v[3] = x, seen[3] = true;
        }
    }
    std::string text() const {
        std::ostringstream out;
        // Seventeen significant digits tell any two different doubles apart, so equal texts mean
        // equal bounds. Values such as 1.5 still print short, which lets the tests write them as
        // plain literals.
        out.precision(17);
        out << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        return out.str();
    }
};

// "name function" -> the record's four bounds, from profile.pfl.
std::map<std::string, std::string> profile_bounds(const std::string &text) {
    // A later record with the same name and function replaces an earlier one.
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> w;
        std::istringstream words(line);
        for (std::string x; words >> x;) w.push_back(x);
        size_t type = 0;
        // Fields are counted from the type word, the first that contains "float" or "int", and not
        // from the start of the line. The function stands two words after it and the four bounds
        // at four to seven words after it.
        while (type < w.size() && w[type].find("float") == std::string::npos && w[type].find("int") == std::string::npos)
            ++type;
        // Lines without a type word, or with fewer than seven words after it, are not records and
        // are passed over.
        if (w.size() < 2 || type + 7 >= w.size()) continue;
        Bounds b;
        // The bounds are read as numbers and printed again by text(), so how the file spells them
        // does not matter, only their values.
        for (int k = 0; k < 4; ++k) b.v[k] = std::strtod(w[type + 4 + size_t(k)].c_str(), nullptr);
        // The first character of the line's first word is not part of the name and is dropped.
        out[w[0].substr(1) + " " + w[type + 2]] = b.text();
    }
    return out;
}

// Runs the driver twice in the design's directory with the same options and sources, first with -s
// and then with -i. A failure of the first run is recorded but does not stop the second, whose
// result is returned for the caller to check.
testutil::RunResult profile(Design &d, const std::string &options) {
    std::string files;
    for (const std::string &n : d.names()) files += " " + pendor_test::q(n);
    testutil::RunResult r = d.run("brivan " + options + " -s" + files);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return d.run("brivan " + options + " -i" + files);
}

// Follows the fixture through four calls, with x at 0, 0.5, 1 and 1.5. With gain 1.5, y becomes 0,
// 0.75, 1.5 and 2.25, and result is 0.25 more each time.
TEST(PendorProfile, FixtureBoundsWatchFilesAndTables) {
    REQUIRE_PROFILE_PHASE();
    Design d(Sources{{"a.c", kFixtureA}});
    testutil::RunResult r = profile(d, "-amdl");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The profiling program's own output has to show up in the driver's output, which proves that
    // the design really ran.
    EXPECT_NE(r.out.find("0.250000\n1.000000\n1.750000\n2.500000\n"), std::string::npos) << r.out;
    // The profile must also be readable by the tool itself, not just by the simple line reader of
    // this test.
    testutil::RunResult read = d.run("cdfgtool prof profile.pfl");
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    auto bounds = profile_bounds(read_file(d.file("profile.pfl")));
    // x and y are 0 in the first call, and zero is not counted, so their smallest positive bounds
    // come from the second call: 0.5 and 0.75. The two __brivan_mul entries have the ranges of the
    // operands of x * gain.
    std::map<std::string, std::string> expected = {
        {"gain _GLOBAL_", "1.5 1.5 0 0"},       {"result _GLOBAL_", "2.5 0.25 0 0"},
        {"x filter", "1.5 0.5 0 0"},            {"__brivan_mul_000000 filter", "1.5 0.5 0 0"},
        {"__brivan_mul_000001 filter", "1.5 1.5 0 0"}, {"y filter", "2.25 0.75 0 0"},
    };
    // A name that the profile lacks yields an empty text here and fails the comparison, so missing
    // records are noticed too.
    for (const auto &[key, value] : expected) EXPECT_EQ(bounds[key], value) << key;
    // Only the shape of the block table is checked: two words on each line and at least one line.
    std::istringstream blocks(read_file(d.file("qel_work/blktab.lst")));
    int lines = 0;
    for (std::string line; std::getline(blocks, line); ++lines) {
        std::istringstream words(line);
        int n = 0;
        for (std::string w; words >> w;) ++n;
        EXPECT_EQ(n, 2) << line;
    }
    EXPECT_GT(lines, 0);

    // Module evaluation: one record per call, the port x and then the globals
    // of a.c going in, the globals coming out.
    std::smatch m;
    // The number in the watch file names is not fixed, so it is taken from the generated C.
    std::string pfl = read_file(d.file("qel_work/pfl/pfl_a.c"));
    ASSERT_TRUE(std::regex_search(pfl, m, std::regex("filter_([0-9]+)\\.in\\.dat")));
    std::string in = read_file(d.file("qel_work/filter_" + m[1].str() + ".in.dat"));
    std::string out = read_file(d.file("qel_work/filter_" + m[1].str() + ".out.dat"));
    // Three values per call: x, gain and result as they stand before the call. The third value is
    // what the previous call left, so the second group is 0.5, 1.5, 0.25.
    const std::vector<double> in_values = {0, 1.5, 0, 0.5, 1.5, 0.25, 1, 1.5, 1, 1.5, 1.5, 1.75};
    // Two values per call, gain and result after it. x is an input and is not recorded coming out.
    const std::vector<double> out_values = {1.5, 0.25, 1.5, 1, 1.5, 1.75, 1.5, 2.5};
    // The sizes have to be settled before the contents are compared, since the strings below are
    // built from the vectors with the lengths of the files; a longer file would make them read
    // past the vector's end.
    ASSERT_EQ(in.size(), in_values.size() * sizeof(double));
    ASSERT_EQ(out.size(), out_values.size() * sizeof(double));
    EXPECT_EQ(in, std::string(reinterpret_cast<const char *>(in_values.data()), in.size()));
    EXPECT_EQ(out, std::string(reinterpret_cast<const char *>(out_values.data()), out.size()));
}

// The same design without -amdl, where an evFunc call marks the evaluation function. The bounds
// must not depend on the mode.
TEST(PendorProfile, PlainModeGivesTheSameBounds) {
    REQUIRE_PROFILE_PHASE();
    std::string source = kFixtureA;
    // The function goes in after filter, so the lines of filter and its directives stay where they
    // were.
    source.insert(source.find("int main"), "void check(double r)\n{\n}\n");
    // The fixture has a single return statement, at the end of main, so the call is made once,
    // after the loop.
    source.insert(source.find("    return 0;"), "    check(result); //brivan evFunc\n");
    Design d(Sources{{"a.c", source}});
    testutil::RunResult r = profile(d, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto bounds = profile_bounds(read_file(d.file("profile.pfl")));
    EXPECT_EQ(bounds["gain _GLOBAL_"], "1.5 1.5 0 0");
    EXPECT_EQ(bounds["result _GLOBAL_"], "2.5 0.25 0 0");
    EXPECT_EQ(bounds["x filter"], "1.5 0.5 0 0");
    EXPECT_EQ(bounds["y filter"], "2.25 0.75 0 0");
    // The port list belongs to module evaluation and must not appear in this mode.
    EXPECT_FALSE(std::filesystem::exists(d.file("qel_work/portlist.txt")));
}

// A data-dependent loop, an integer counter and a struct global updated in
// the module; REF_SAMPLE prints each value a variable takes when built with
// -DREF, the reference the profile is held against.
const char *kOracle = "#include <stdio.h>\n"
                      "#ifdef REF\n"
                      "#define REF_SAMPLE(f, v) printf(\"@ %s %s %.17g\\n\", f, #v, (double)(v))\n"
                      "#else\n"
                      "#define REF_SAMPLE(f, v)\n"
                      "#endif\n"
                      "struct Acc { double sum; int n; };\n"
                      "struct Acc acc;\n"
                      "void step(double x)\n"
                      "{\n"
                      "    double e;\n"
                      "    int i;\n"
                      "    REF_SAMPLE(\"step\", x);\n"
                      "    e = x;\n"
                      "    REF_SAMPLE(\"step\", e);\n"
                      "    i = 0;\n"
                      "    while (e > 0.1) {\n"
                      "        e = e * 0.5;\n"
                      "        REF_SAMPLE(\"step\", e);\n"
                      "        i = i + 1;\n"
                      "        REF_SAMPLE(\"step\", i);\n"
                      "    }\n"
                      "    acc.sum = acc.sum + e - x;\n"
                      "    REF_SAMPLE(\"_GLOBAL_\", acc.sum);\n"
                      "    acc.n = acc.n + i;\n"
                      "    REF_SAMPLE(\"_GLOBAL_\", acc.n);\n"
                      "}\n"
                      "int main(int argc, char *argv[])\n"
                      "{\n"
                      "    int k; double x;\n"
                      "    for (k = 1; k <= 24; k++) {\n"
                      "        x = k * 0.37 - 3.0;\n"
                      "        step(x); //brivan module\n"
                      "    }\n"
                      "#ifndef REF\n"
                      "    printf(\"%f %d\\n\", acc.sum, acc.n);\n"
                      "#endif\n"
                      "    return 0;\n"
                      "}\n";

// One source is built twice: with REF as plain C that prints each sampled value, and through the
// driver without REF. The ranges gathered from the printed values are the expectation, so no
// bounds are written by hand.
TEST(PendorProfile, BoundsAreTheRangesTheVariablesTake) {
    REQUIRE_PROFILE_PHASE();
    Design d(Sources{{"o.c", kOracle}});
    // On 32-bit x86 the compiler may keep doubles in registers with more precision than memory
    // has. Storing each one rounds it, and the profile below is taken with the matching option, so
    // both sides see the same values down to the last digit.
    testutil::RunResult ref = d.run("gcc -m32 -ffloat-store -DREF -w o.c -o ref && ./ref");
    ASSERT_EQ(ref.status, 0) << ref.err;
    std::map<std::string, Bounds> expected;
    std::istringstream in(ref.out);
    // Each sample line has four words: the mark, the function, the variable and the value. The key
    // is put together as "name function", the form that profile_bounds uses.
    for (std::string at, fn, name, value; in >> at >> fn >> name >> value;)
        expected[name + " " + fn].add(std::strtod(value.c_str(), nullptr));
    // The five are x, e and i of step and the two members of acc. The check keeps an empty or
    // partial reference from passing the loop below unnoticed.
    ASSERT_EQ(expected.size(), 5u) << ref.out;

    testutil::RunResult r = profile(d, "-amdl -ffloat_store");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto bounds = profile_bounds(read_file(d.file("profile.pfl")));
    // For example, i must give "6 2 0 0": the largest x, about 5.88, is halved six times until it
    // is at most 0.1, and the smallest positive one, about 0.33, twice. The starting 0 of i is not
    // counted.
    for (const auto &[key, b] : expected) EXPECT_EQ(bounds[key], b.text()) << key;
}

} // namespace

namespace {

// An output array that holds stale values before the module call: outside
// module evaluation its profile is what the module writes into it, not what
// happened to be there before.
const char kStaleOutput[] = "#include <stdio.h>\n"
                            "void halve(float *x, float *y, int n)\n"
                            "{\n"
                            "    int i;\n"
                            "    for (i = 0; i < n; i++)\n"
                            "        y[i] = x[i] * 0.5f;\n"
                            "}\n"
                            "int check(float *y)\n"
                            "{\n"
                            "    printf(\"%f\\n\", y[3]);\n"
                            "    return 0;\n"
                            "}\n"
                            "int main(int argc, char *argv[])\n"
                            "{\n"
                            "    float x[4], y[4];\n"
                            "    int i;\n"
                            "    for (i = 0; i < 4; i++) {\n"
                            "        x[i] = 0.25f * (float)(i + 1);\n"
                            "        y[i] = 1.0e30f;\n"
                            "    }\n"
                            "    halve(x, y, 4); //brivan module\n"
                            "    check(y); //brivan evFunc\n"
                            "    return 0;\n"
                            "}\n";

// The stale 1.0e30 would show up as the largest positive bound of y if the values from before the
// call were profiled.
TEST(PendorProfile, OutputArrayIsProfiledByWhatTheModuleWrites) {
    REQUIRE_PROFILE_PHASE();
    Design d(Sources{{"s.c", kStaleOutput}});
    testutil::RunResult r = profile(d, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // This copy of the profile lies in the work directory, unlike the one beside the sources that
    // the tests above read.
    auto bounds = profile_bounds(read_file(d.file("qel_work/profile.pfl")));
    Bounds y;
    // The module halves 0.25, 0.5, 0.75 and 1, so it writes 0.125 to 0.5 in steps of 0.125, all of
    // them exact in float and double. The expected text is "0.5 0.125 0 0".
    for (int k = 1; k <= 4; ++k) y.add(0.125 * k);
    // The record is looked up under main, which owns the array, and not under halve, which reaches
    // it through a pointer.
    EXPECT_EQ(bounds["y main"], y.text());
}

// A struct passed by value whose pointer member reaches the caller's array:
// the profiling program must point the shadow's member at the array's shadow
// (left null, the module function's first read through it crashes).
const char kByValuePointerMember[] = "#include <stdio.h>\n"
                                     "struct buf { double *data; double gain; };\n"
                                     "void run(struct buf b)\n"
                                     "{\n"
                                     "    b.data[0] = b.data[0] * b.gain;\n"
                                     "    b.data[1] = b.data[0] + b.data[1];\n"
                                     "}\n"
                                     "int evaluate(double v)\n"
                                     "{\n"
                                     "    printf(\"v %.6f\\n\", v);\n"
                                     "    return v > 100.0;\n"
                                     "}\n"
                                     "int main(int argc, char *argv[])\n"
                                     "{\n"
                                     "    double d[2];\n"
                                     "    struct buf b;\n"
                                     "    d[0] = 1.5; d[1] = 0.25;\n"
                                     "    b.data = d; b.gain = 2.0;\n"
                                     "    run(b); //brivan module\n"
                                     "    evaluate(d[1]); //brivan evFunc\n"
                                     "    return 0;\n"
                                     "}\n";

TEST(PendorProfile, StructByValueFollowsItsPointerMember) {
    REQUIRE_PROFILE_PHASE();
    // Both modes have to follow the pointer member, and each gets a new design directory, so
    // nothing left by the first run can help the second.
    for (const std::string options : {"", "-amdl"}) {
        SCOPED_TRACE(options);
        Design d(Sources{{"s.c", kByValuePointerMember}});
        testutil::RunResult r = profile(d, options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The module sets d[0] to 1.5 * 2 = 3 and d[1] to 3 + 0.25 = 3.25, and the latter is what
        // evaluate prints. The pointer in the copied struct must therefore still reach the
        // caller's array.
        EXPECT_NE(r.out.find("v 3.250000\n"), std::string::npos) << r.out;
        auto bounds = profile_bounds(read_file(d.file("qel_work/profile.pfl")));
        // 0.25 is the value d[1] holds before the call. The module reads it, so it counts here,
        // and 3.25 is the largest value written.
        EXPECT_EQ(bounds["d main"], "3.25 0.25 0 0");
        EXPECT_EQ(bounds["b.gain run"], "2 2 0 0");
        // The records checked below belong to module evaluation, so the plain mode ends here.
        if (options.empty()) continue;
        // Going in: the array the member reaches, then the member gain;
        // coming out: the array only.
        std::smatch m;
        std::string pfl = read_file(d.file("qel_work/pfl/pfl_s.c"));
        ASSERT_TRUE(std::regex_search(pfl, m, std::regex("run_([0-9]+)\\.in\\.dat")));
        // gain is missing from the second vector because the struct is a copy: a change to it
        // could not reach the caller, while the array behind its pointer can change.
        const std::vector<double> in = {1.5, 0.25, 2.0}, out = {3.0, 3.25};
        EXPECT_EQ(read_file(d.file("qel_work/run_" + m[1].str() + ".in.dat")),
                  std::string(reinterpret_cast<const char *>(in.data()), in.size() * sizeof(double)));
        EXPECT_EQ(read_file(d.file("qel_work/run_" + m[1].str() + ".out.dat")),
                  std::string(reinterpret_cast<const char *>(out.data()), out.size() * sizeof(double)));
    }
}

} // namespace

namespace {

// Kept initialisers that read through struct pointer parameters: a struct
// local's, and a const local's calling a design function called nowhere
// else. They compute through the shadows (the plain pointer locals are never
// set, reading through them crashed) and the function is profiled.
const char kInitialiserThroughPointers[] = "#include <stdio.h>\n"
                                           "struct pt { float x; float y; };\n"
                                           "static float level(float x)\n"
                                           "{\n"
                                           "    return x < 0.0f ? -x * 4.0f : x * 4.0f;\n"
                                           "}\n"
                                           "void mv(struct pt *p, const struct pt *c)\n"
                                           "{\n"
                                           "    struct pt q = *c;\n"
                                           "    const float lim = level(p->x) + q.y;\n"
                                           "    p->y = lim * 0.5f;\n"
                                           "}\n"
                                           "int evaluate(float v)\n"
                                           "{\n"
                                           "    printf(\"v %.6f\\n\", v);\n"
                                           "    return v > 100.0f;\n"
                                           "}\n"
                                           "int main(int argc, char *argv[])\n"
                                           "{\n"
                                           "    struct pt a, c;\n"
                                           "    a.x = -1.75f; a.y = 0.0f;\n"
                                           "    c.x = 0.0f; c.y = 0.75f;\n"
                                           "    mv(&a, &c); //brivan module\n"
                                           "    evaluate(a.y); //brivan evFunc\n"
                                           "    return 0;\n"
                                           "}\n";

// With p->x at -1.75, level returns 1.75 * 4 = 7; adding q.y, 0.75, gives lim = 7.75, and half of
// that, 3.875, is stored in p->y. All these values are exact in float, so the bounds can be
// compared as text.
TEST(PendorProfile, KeptInitialiserReadsThroughPointerParameters) {
    REQUIRE_PROFILE_PHASE();
    Design d(Sources{{"s.c", kInitialiserThroughPointers}});
    testutil::RunResult r = profile(d, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("v 3.875000\n"), std::string::npos) << r.out;
    auto bounds = profile_bounds(read_file(d.file("qel_work/profile.pfl")));
    EXPECT_EQ(bounds["lim mv"], "7.75 7.75 0 0");
    // The value a function returns is recorded under the function's own name, here for level,
    // which is reached only from an initialiser.
    EXPECT_EQ(bounds["level level"], "7 7 0 0");
    // The single argument is negative, so it fills both negative slots and leaves the positive
    // ones at 0.
    EXPECT_EQ(bounds["x level"], "0 0 -1.75 -1.75");
    // q is filled by copying *c as a whole, yet its member has a record of its own with the copied
    // value.
    EXPECT_EQ(bounds["q.y mv"], "0.75 0.75 0 0");
}

} // namespace
