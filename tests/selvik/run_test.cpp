// selvik on real C elaborated by the driver: its command line, input
// errors, the example FIR design, a graph that cannot be written, main in two
// files, and the format links of value arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "selvik_harness.h"

namespace {

using namespace selvik_test;

// Expected output is compared whole, and an argument error prints its own line first, so the
// failing cases below append this text to their message.
const std::string kUsage = "usage : selvik <In-cdfg> <In-inffile> <In-pflfile> <Out-cdfg>\n"
                           "        <maxBit> <minBit> <ovf> <rnd> <mode(a|b|c)> [option]\n\n";
// Four path arguments, with a trailing space so that a case can append its numbers directly. With
// maxBit, minBit, ovf, rnd and mode they make nine arguments, so the number after the mode is the
// tenth and named options follow it. The last path is the graph that selvik writes.
const std::string kGraphs = "qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                            "qel_work/sim/sim_norvik.cdfg ";
// Paths below qel_work of what a successful run leaves behind; the last entry is the output graph
// named in kGraphs.
const char *const kOutputs[] = {"simvar.lst", "simvaldata.txt", "simopt.txt", "simconst.lst", "sim/sim_norvik.cdfg"};

// The example is read from the source tree, so a change to fir.c can also change the text that
// ExampleFir searches for.
std::string fir_source() { return read_file(std::string(BRIVAN_TESTS_SRC) + "/../examples/fir/fir.c"); }

// Removing a file that does not exist is no error for std::filesystem::remove, so this also works
// after a run that wrote nothing.
void remove_outputs(const Design &d) {
    for (const char *f : kOutputs) std::filesystem::remove(d.file(std::string("qel_work/") + f));
}

TEST(SelvikRun, CommandLine) {
    Design d(Sources{{"fir.c", fir_source()}}, "-mev");
    ASSERT_TRUE(d.ok());
    // Besides the errors, the table pins how -maxt is written: 20 under a maximum of 24 comes out
    // as 24, while 40d over a maximum of 32 is kept as given. A process status keeps only eight
    // bits, so 255 is also how -1 would appear.
    struct Case {
        std::string args;
        std::string out;      // exact standard output
        int status;
        std::string options;  // simopt.txt after a run that succeeds
    } cases[] = {
        {kGraphs + "32 0 1 1", kUsage, 255, ""},
        {kGraphs + "32 0 1 1 a", "", 0, "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n"},
        {kGraphs + "0 0 1 1 a", "selvik error :Max bitsize `0' is too small(Limit is 1).\n" + kUsage, 255, ""},
        {kGraphs + "32 -1 1 1 a", "selvik error :Min bitsize `-1' is larger than Max.\n" + kUsage, 255, ""},
        {kGraphs + "24 25 1 1 a", "selvik error :Min bitsize `25' is larger than Max.\n" + kUsage, 255, ""},
        {kGraphs + "32 0 1 1 a 0 -erate 0.5:x", "selvik error : -erate option\n" + kUsage, 255, ""},
        {kGraphs + "32 0 1 1 a 0 -erate 0.5", "", 0, "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n-erate 0.5\n"},
        {kGraphs + "32 0 1 1 a 0 -erate 0.5:m", "", 0,
         "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n-erate 0.5:m\n"},
        {kGraphs + "32 0 1 1 a 0 -erate 3:abs", "", 0,
         "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n-erate 3:abs\n"},
        {kGraphs + "24 0 1 1 a 0 -maxt 20", "", 0, "-max 24\n-maxt 24\n-min 0\n-ex_mode\n-grun_level -1\n"},
        {kGraphs + "32 0 1 1 a 0 -maxt 40d", "", 0, "-max 32\n-maxt 40d\n-min 0\n-ex_mode\n-grun_level -1\n"},
    };
    for (const Case &c : cases) {
        // All cases share one elaborated design. Without this, files from an earlier successful
        // case would fail the absence check of a later failing one, or let a stale simopt.txt be
        // compared.
        remove_outputs(d);
        RunResult r = selvik(d, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out, c.out) << c.args;
        if (c.status == 0) {
            EXPECT_EQ(d.table("simopt.txt"), c.options) << c.args;
        } else {
            for (const char *f : kOutputs)
                EXPECT_FALSE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << c.args << ": " << f;
        }
    }

    // A tenth argument -debug is the number and the option at once.
    RunResult r = selvik(d, kGraphs + "32 0 1 1 a -debug");
    EXPECT_EQ(r.status, 0) << r.out;
    auto lines = lines_of(r.out);
    // This has to be an ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines.front(), "selvik command (Ver. 0.02.10) started...");
    EXPECT_EQ(lines.back(), "End of selvik ...");
    EXPECT_NE(r.out.find("\n---Set float zero flag ...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n--- Changing main function ...\n"), std::string::npos) << r.out;
}

TEST(SelvikRun, UnreadableInputsWriteNothing) {
    Design d(Sources{{"fir.c", fir_source()}}, "-mev");
    ASSERT_TRUE(d.ok());
    // A profile with a syntax error is refused before the graph is read.
    write_file(d.file("qel_work/profile.pfl"), "!y 4 28 sfloat 11 f a.c 3 1 -6\n");
    // With -debug a run reports its progress, which gives the check below for the missing graph
    // message its meaning; a run without it can succeed in silence.
    RunResult r = selvik(d, kGraphs + "32 0 1 1 a 0 -debug");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("selvik:Error:Can't read './qel_work/profile.pfl'.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("elb_norvik.cdfg' file"), std::string::npos) << r.out;
    for (const char *f : kOutputs) EXPECT_FALSE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;

    // The profile line is now complete, with the extra number and the closing semicolon, so the
    // missing ptrtab.lst is what stops the second run.
    write_file(d.file("qel_work/profile.pfl"), "!y 4 28 sfloat 11 f a.c 3 1 -6 -6 ;\n");
    std::filesystem::remove(d.file("qel_work/ptrtab.lst"));
    r = selvik(d);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("selvik2 error : Can't read qel_work/ptrtab.lst\n"), std::string::npos) << r.out;
    for (const char *f : kOutputs) EXPECT_FALSE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
}

TEST(SelvikRun, ExampleFir) {
    Design d(Sources{{"fir.c", fir_source()}}, "-mev");
    ASSERT_TRUE(d.ok());
    RunResult r;
    // The helper runs selvik and then turns its graph back into C with gastor. It checks gastor's
    // status itself, while selvik's result comes back through r.
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    for (const char *f : kOutputs) EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
    EXPECT_NE(c.find("int _main("), std::string::npos) << c;
    // The underscore keeps "int main(" from matching inside "int _main(", so the two searches are
    // independent.
    EXPECT_EQ(c.find("int main("), std::string::npos) << c;
    EXPECT_NE(c.find("__bvnsim_error |= evaluate( y, ref, 64 )"), std::string::npos) << c;
    // The arrays pass through converted copies; the filter's coefficients,
    // which the reference also reads, are converted in front of the call.
    EXPECT_NE(c.find("    _bvntmp_x->FromShadowData(0) ;\n    _bvntmp_y->FromShadowData(0) ;\n"
                     "    _BVN_GLOBAL_DtoF__bvntmp_coef() ;\n    fir( _bvntmp_x, _bvntmp_y, 64 )  // brivan module\n"
                     "     ;\n    _BVNSIM_SttPop() ;\n    _bvntmp_x->ToShadowData(1) ;\n    _bvntmp_y->ToShadowData(1) ;\n"),
              std::string::npos)
        << c;
    // A text that is not found gives npos, the largest value, so this also fails when the two
    // declarations are missing.
    EXPECT_LT(c.find("bvn_Fixed _bvntmp_x[64];\nbvn_Fixed _bvntmp_y[64];\n"), c.find("int _main(")) << c;

    // One writer of the options for both inserters.
    std::string options = d.table("simopt.txt");
    // Both tools write the same simopt.txt, so each text is copied before the next run. The runs
    // alternate between the plain and the longer line, so a file left over from the preceding run
    // would not match what is expected.
    const std::string more = " -erate 0.5:m -maxt 40d -simdbg3 -n_costbl 256:16:180 -n_sqrttbl 2 -bx_b 8:16 -ghbit 6";
    ASSERT_EQ(selvik(d, kDriverArgs + more).status, 0);
    std::string with_more = d.table("simopt.txt");
    ASSERT_EQ(d.selvad(kDriverArgs).status, 0);
    EXPECT_EQ(d.table("simopt.txt"), options);
    ASSERT_EQ(d.selvad(kDriverArgs + more).status, 0);
    EXPECT_EQ(d.table("simopt.txt"), with_more);
}

TEST(SelvikRun, GraphThatCannotBeWrittenFailsTheRunAfterTheTables) {
    Design d(Sources{{"fir.c", fir_source()}}, "-mev");
    ASSERT_TRUE(d.ok());
    // A plain file in place of the directory makes opening sim/sim_norvik.cdfg fail whatever the
    // user's permissions are, which a read-only directory would not do for root.
    std::filesystem::remove_all(d.file("qel_work/sim"));
    write_file(d.file("qel_work/sim"), "a plain file\n");
    RunResult r = selvik(d);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "selvik : Error : Cat't open 'qel_work/sim/sim_norvik.cdfg'\n");
    // These are kOutputs without the graph; their presence shows that the tables are written
    // before the graph is opened.
    for (const char *f : {"simvar.lst", "simvaldata.txt", "simopt.txt", "simconst.lst"})
        EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
}

TEST(SelvikRun, OnlyTheLaterFilesMainIsRenamed) {
    const std::string filter = "void scale(double v)\n{\n    extern double out;\n    out = v * 0.5;\n}\n";
    const std::string first = "double out;\nvoid scale(double v);\nint ev(double v) { return v > 1.0; }\n"
                              "int main(int argc, char *argv[])\n{\n    int k;\n"
                              "    scale(1.5); //brivan module\n    k = ev(out); //brivan evFunc\n    return k;\n}\n";
    const std::string second = "int main(int argc, char *argv[])\n{\n    return 1;\n}\n";
    // The filter follows main in a.c, which is why the first part declares scale before calling
    // it.
    Design d(Sources{{"a.c", first + filter}, {"b.c", second}}, "-mev");
    if (!d.ok()) GTEST_SKIP() << "the driver refuses two mains";
    RunResult r;
    std::string c = simulation_c(d, &r);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(c.find("int main("), std::string::npos) << c;
    EXPECT_NE(c.find("int _main("), std::string::npos) << c;
    // Position stands for the file here: the main that kept its name has to come before the
    // renamed one, as a.c comes before b.c.
    EXPECT_LT(c.find("int main("), c.find("int _main(")) << c;
}

// The last number of a simvar.lst line, when the line carries a link.
std::string link_of(const std::string &table, const std::string &name) {
    std::string line = var_line(table, name);
    // A line without a link has 16 words and the link adds one. Any other count, even from a
    // missing line, gives "", so an empty result alone does not prove that the variable is listed.
    return word_count(line) == 17 ? last_word(line) : "";
}

TEST(SelvikRun, ValueArgumentsTakeTheParametersFormat) {
    const std::string f = "double g;\ndouble h, out, out2;\nint ev(double v) { return v > 1.0; }\n"
                          "void f(double p)\n{\n    out = p * g + h;\n}\n";
    const std::string f2 = "void f2(double q, double s)\n{\n    out2 = q * s + g;\n}\n";
    // g and h get values before the calls, and ev(out) adds an evaluation call to every variant;
    // only the functions and the module calls differ.
    auto design = [&](const std::string &functions, const std::string &calls) {
        return functions + "int main(int argc, char *argv[])\n{\n    int k;\n    g = 0.5;\n    h = 0.25;\n" + calls +
               "    k = ev(out); //brivan evFunc\n    return k;\n}\n";
    };
    struct Case {
        std::string functions, calls;
        std::string g_link, h_link; // the parameter whose number the variable takes; "" none
    } cases[] = {
        {f, "    f(g); //brivan module\n", "p", ""},
        {f, "    f(g); //brivan module\n    f(h); //brivan module\n", "p", "p"},
        // A constant links nothing (the checker refuses expression arguments).
        {f, "    f(2.0); //brivan module\n", "", ""},
        // The last call is linked first: g takes s's number, not p's.
        {f + f2, "    f(g); //brivan module\n    f2(h, g); //brivan module\n", "s", "q"},
    };
    for (const Case &c : cases) {
        Design d(Sources{{"a.c", design(c.functions, c.calls)}}, "-mev");
        ASSERT_TRUE(d.ok()) << c.calls;
        RunResult r = selvik(d);
        EXPECT_EQ(r.status, 0) << r.out;
        std::string table = d.table("simvar.lst");
        // A parameter's own line carries the number too, so the expected link is looked up in the
        // same table instead of being written out as a constant.
        auto expected = [&](const std::string &param) { return param.empty() ? "" : link_of(table, param); };
        for (const char *param : {"p", "q", "s"}) {
            if (c.g_link == param || c.h_link == param) {
                // Without this check, a parameter and a variable that both lack a link would
                // compare equal as "" and the case would pass.
                EXPECT_NE(link_of(table, param), "") << c.calls << table;
            }
        }
        EXPECT_EQ(link_of(table, "g"), expected(c.g_link)) << c.calls << table;
        EXPECT_EQ(link_of(table, "h"), expected(c.h_link)) << c.calls << table;
    }

    // A variable with its own format keeps it and takes no link.
    Design d(Sources{{"a.c", design("double g; //brivan fixedP S 16:8\n" + f.substr(f.find("double h")),
                                    "    f(g); //brivan module\n")}},
             "-mev");
    // The source cuts f at "double h" to drop its plain declaration of g, which the one with the
    // fixedP directive replaces.
    ASSERT_TRUE(d.ok());
    RunResult r = selvik(d);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string table = d.table("simvar.lst");
    EXPECT_EQ(link_of(table, "g"), "") << table;
    // The declared 16:8 appears as the 8 8 after the name. Finding it also proves that g has a
    // line, which the empty link above does not.
    EXPECT_NE(var_line(table, "g").find(" g 8 8 0 0 1 "), std::string::npos) << table;
}

} // namespace
