// The installed template set: exactly the names the three back ends read, and
// the text rules that let them copy the files verbatim one after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tmpl_harness.h"

namespace {

std::set<std::string> expected_c() {
    std::set<std::string> s;
    for (const tmpl::Fn &fn : tmpl::functions()) s.insert(std::string("qel_") + fn.f + "_c.tmpl");
    for (const char *f : {"acosf", "asinf", "atan2f", "atanf", "ceilf", "cosf", "expf", "fabsf", "floorf", "fmodf",
                          "frexpf", "ldexpf", "log10f", "logf", "modff", "powf", "sinf", "sqrtf", "tanf"})
        s.insert(std::string("qel_") + f + "_c.tmpl");
    return s;
}

std::set<std::string> installed(const std::string &suffix_pattern) {
    std::set<std::string> s;
    std::regex re(suffix_pattern);
    for (const auto &e : std::filesystem::directory_iterator(TEMPLATES_DIR)) {
        std::string n = e.path().filename().string();
        if (std::regex_match(n, re)) s.insert(n);
    }
    return s;
}

// A family with variants: qel_<f>_<suffix>.tmpl for the plain functions, _n
// for the table functions and sqrt, and sqrt's _n2.
std::set<std::string> family(const std::vector<std::string> &plain, const std::string &suffix) {
    std::set<std::string> s;
    for (const std::string &f : plain) s.insert("qel_" + f + "_" + suffix + ".tmpl");
    for (const char *f : {"acos", "asin", "atan", "atan2", "cos", "sin", "tan", "sqrt"})
        s.insert(std::string("qel_") + f + "_" + suffix + "_n.tmpl");
    s.insert("qel_sqrt_" + suffix + "_n2.tmpl");
    return s;
}

std::set<std::string> expected_ac() {
    return family({"acos", "asin", "atan", "atan2", "cos", "sin", "tan", "sqrt", "exp", "log", "log10", "pow",
                   "frexp", "fabs", "floor", "fmod", "ldexp", "modf"},
                  "ac");
}

std::set<std::string> expected_sw() {
    std::vector<std::string> all;
    for (const tmpl::Fn &fn : tmpl::functions()) all.push_back(fn.f);
    return family(all, "sw");
}

TEST(Templates, AlgorithmicCSetIsTheFunctionsAndTableVariants) {
    std::set<std::string> want = expected_ac();
    EXPECT_EQ(want.size(), 27u);
    EXPECT_EQ(installed("qel_.*_ac(_n2?)?\\.tmpl"), want);
}

TEST(Templates, DspSetIsTheFunctionsAndTableVariants) {
    std::set<std::string> want = expected_sw();
    EXPECT_EQ(want.size(), 31u);
    EXPECT_EQ(installed("qel_.*_sw(_n2?)?\\.tmpl"), want);
}

// Nothing else is installed: the three families make the 99 files.
TEST(Templates, InstalledSetIsTheThreeFamilies) {
    std::set<std::string> want = expected_c(), ac = expected_ac(), sw = expected_sw();
    want.insert(ac.begin(), ac.end());
    want.insert(sw.begin(), sw.end());
    EXPECT_EQ(want.size(), 99u);
    EXPECT_EQ(installed(".*"), want);
}

TEST(Templates, AnsiCSetIsTheCalledNames) {
    std::set<std::string> want = expected_c();
    EXPECT_EQ(want.size(), 41u);
    EXPECT_EQ(installed("qel_.*_c\\.tmpl"), want);
}

// Every installed file: ends with a newline, lines under 120 characters, no
// header guard of the back ends, no include beyond its family's one.
TEST(Templates, TextRules) {
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(TEMPLATES_DIR)) {
        std::string n = e.path().filename().string(), t = testutil::read_file(e.path().string());
        SCOPED_TRACE(n);
        ++files;
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), '\n');
        EXPECT_EQ(t.find("__QEL_MATH_HEAD"), std::string::npos);
        std::istringstream lines(t);
        std::string line;
        int no = 0;
        while (std::getline(lines, line)) {
            ++no;
            EXPECT_LT(line.size(), 120u) << "line " << no;
            if (line.rfind("#include", 0) != 0) continue;
            bool ok = (n.find("_c.tmpl") != std::string::npos && line == "#include \"fix_b.h\"") ||
                      (n.find("_sw") != std::string::npos && line == "#include <string.h>") ||
                      (n.find("_ac") != std::string::npos && line == "#include <math.h>");
            EXPECT_TRUE(ok) << line;
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
