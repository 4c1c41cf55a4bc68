// Real designs through the whole `brivan -all_ansic` flow: profile, bit-size
// search in simulation, then ostrin. The fixed-point program is built -m32
// and 64-bit with warnings that catch wrong types; the -m32 build must print
// exactly what the last simulation run printed, and the converted functions
// hold no floating-point instruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "fp_instructions.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::run;

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

struct ChainDesign {
    const char *name;
    const char *dir;                     // below the tests' source directory
    std::vector<std::string> sources;    // in the order given to brivan
    std::vector<std::string> converted;  // functions that must be integer-only
    bool exact_64 = true;                // the bench computes its inputs exactly
};

// Test names and failure messages show the design's name, not its bytes.
void PrintTo(const ChainDesign &d, std::ostream *os) { *os << d.name; }

// The simulation output of the run whose formats result.pfl holds: the last.
std::string last_simulation_output(const testutil::ScratchDir &dir) {
    std::string best;
    int best_k = 0;
    for (const auto &e : fs::directory_iterator(dir.file("qel_work/sim"))) {
        std::string n = e.path().filename().string();
        if (n.rfind("run", 0) != 0 || n.size() < 8 || n.substr(n.size() - 4) != ".out") continue;
        int k = std::atoi(n.substr(3, n.size() - 7).c_str());
        if (k > best_k) best_k = k, best = e.path().string();
    }
    return best.empty() ? "" : testutil::read_file(best);
}

class Chain : public ::testing::TestWithParam<ChainDesign> {
protected:
    testutil::ScratchDir dir;

    // Runs the flow and both builds; returns the converted files' texts.
    void run_flow(const ChainDesign &d) {
        std::string files;
        for (const std::string &s : d.sources) {
            fs::copy_file(std::string(BRIVAN_TESTS_SRC) + "/" + d.dir + "/" + s, dir.file(s));
            files += " " + s;
        }
        testutil::RunResult r = run(env() + "brivan -all_ansic" + files, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string expected = last_simulation_output(dir);
        ASSERT_NE(expected, "");
        const std::string flags = " -std=gnu99 -O2 -Wall -Werror=implicit-function-declaration "
                                  "-Werror=incompatible-pointer-types -Werror=int-conversion ";
        for (const char *target : {"-m32", "-m64"}) {
            std::string objects, compile;
            for (const std::string &s : d.sources) {
                std::string o = std::string(target + 1) + "_" + s + ".o";
                compile += std::string("gcc ") + target + flags + "-c c/result_" + s + " -o " + o + " && ";
                objects += " " + o;
            }
            r = run(compile + "gcc " + target + objects + " -o fixed -lm && ./fixed && objdump -d --no-show-raw-insn" +
                        objects + " > fixed.dis",
                    dir.path());
            ASSERT_EQ(r.status, 0) << target << "\n" << r.out << r.err;
            if (std::string(target) == "-m32" || d.exact_64) {
                EXPECT_EQ(r.out, expected) << target;
            }
            std::string dis = testutil::read_file(dir.file("fixed.dis"));
            for (const std::string &f : d.converted) {
                EXPECT_NE(dis.find("<" + f + ">:"), std::string::npos) << target << " " << f;
                EXPECT_EQ(fpcheck::floating_point_in(dis, f), "") << target << " " << f;
            }
        }
    }
};

TEST_P(Chain, FixedPointBuildPrintsTheSimulation) {
    run_flow(GetParam());
    if (HasFatalFailure()) return;
    if (std::string(GetParam().name) == "twofile") {
        // Every file starts with the four context prototypes, the later
        // file's first; each module call is wrapped by the IN calls of both
        // files and the OUT calls after; externs of converted globals are
        // followed by their copies'.
        const std::string protos = "void __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_b_c( \n);\n"
                                   "void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_b_c( \n);\n"
                                   "void __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_a_c( \n);\n"
                                   "void __ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c( \n);\n";
        std::string a = testutil::read_file(dir.file("c/result_a.c"));
        std::string b = testutil::read_file(dir.file("c/result_b.c"));
        EXPECT_NE(a.find("// FILE = a.c\n\n" + protos), std::string::npos) << a;
        EXPECT_NE(b.find("// FILE = b.c\n\n" + protos), std::string::npos) << b;
        EXPECT_NE(a.find("__ANSIC_GLOBAL_VAR_CNTXT_IN_4_a_c() ;\n        __ANSIC_GLOBAL_VAR_CNTXT_IN_4_b_c() ;\n"
                         "        kern_run("),
                  std::string::npos)
            << a;
        EXPECT_NE(a.find("__ANSIC_GLOBAL_VAR_CNTXT_OUT_4_a_c() ;\n        __ANSIC_GLOBAL_VAR_CNTXT_OUT_4_b_c() ;"),
                  std::string::npos)
            << a;
        EXPECT_NE(a.find("extern double tab_b[2][3];\nextern int tab_b_c_[2][3];"), std::string::npos) << a;
        EXPECT_NE(b.find("extern double gain_a;\nextern int gain_a_c_;"), std::string::npos) << b;
        // The prototype in the bench shows the converted types; the struct
        // goes by value in and out as the variant.
        size_t proto = a.find("void kern_run( \nint *out,");
        ASSERT_NE(proto, std::string::npos) << a;
        EXPECT_NE(a.find("\nstruct P_c_000 w, \nint x", proto), std::string::npos) << a;
        // The struct goes into the module call through a temporary of its
        // variant, filled member by member.
        EXPECT_NE(a.find("__brivan_temp_000000_c_.y = __syn_ftoi( w.y,"), std::string::npos) << a;
        EXPECT_NE(a.find("kern_run( &y_c_, __brivan_temp_000000_c_, __brivan_temp_000001_c_ )"), std::string::npos)
            << a;
        // (which variants depends on the formats the search chose)
        EXPECT_TRUE(std::regex_search(b, std::regex("struct P_c_[0-9]{3} kern\\(\n    struct P_c_[0-9]{3} p,"))) << b;
        // A module's value used inside an expression comes back through
        // __syn_itof; its argument goes through the caller's next temporary.
        EXPECT_NE(a.find("z = (0.5 * __syn_itof( scale( __brivan_temp_000002_c_ )"), std::string::npos) << a;
        // A literal argument of a converted call arrives scaled.
        EXPECT_EQ(b.find("kern( p, 0.5 )"), std::string::npos) << b;
    }
    if (std::string(GetParam().name) == "biquad_ptr") {
        // The const struct is copied in and never back.
        std::string m = testutil::read_file(dir.file("c/result_main.c"));
        EXPECT_NE(m.find("lowpass_c_.b0 = __syn_ftoi"), std::string::npos) << m;
        EXPECT_EQ(m.find("lowpass.b0 = "), std::string::npos) << m;
        EXPECT_NE(m.find("sections[$i_00].y1 = __syn_itof"), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OstrinChain, Chain,
    ::testing::Values(
        // Pointer arguments, a static const table, an evaluation function;
        // its inputs come from sinf, so only the -m32 build is compared.
        ChainDesign{"example_fir", "../examples/fir", {"fir.c"}, {"fir"}, false},
        ChainDesign{"biquad_ptr", "ostrin/designs/biquad_ptr", {"main.c"}, {"biquad"}},
        ChainDesign{"twofile", "ostrin/designs/twofile", {"a.c", "b.c"}, {"kern", "kern_run", "scale"}}),
    [](const ::testing::TestParamInfo<ChainDesign> &i) { return std::string(i.param.name); });

} // namespace
