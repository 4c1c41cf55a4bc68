// The model variant: a generated test bench replays recorded port data
// (fopen, fread) through the target and judges each output element with the
// default evaluation, whose calls the run-time takes over; and the three
// forms of _main the run-time starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_program.h"

namespace {

using bvnsim_test::SimProgram;

std::string doubles(const std::vector<double> &v) {
    return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double));
}

const char kSimvar[] = "$FMT_2_0$\n"
                       "0 0 0 in 4 28 0 0 0 0 1 1 scale s.c double 0 1\n"
                       "1 0 0 out 4 28 0 0 0 0 1 1 scale s.c double 0 2\n"
                       "2 0 0 __brivan_cnst_000000 2 30 0 0 0 0 1 4 scale s.c double 0\n"
                       "3 2 0 __brivan_mul_000000 4 28 0 0 0 0 1 4 scale s.c double 0\n"
                       "4 0 0 i 5 0 0 0 0 0 0 3 scale s.c int 0\n"
                       "6 0 0 in 4 28 0 0 0 0 1 1 main s.c double 0 1\n"
                       "7 0 0 out 4 12 0 0 0 0 1 1 main s.c double 0 2\n"
                       "8 0 0 peak 4 28 0 0 0 0 1 13 $ s.c double 0\n";

TEST(Model, ReplayedDataJudgedPerCallSite) {
    SimProgram p("model");
    p.put("simvar.lst", kSimvar);
    p.put("simopt.txt", "-max 32\n-maxt 32\n-min 0\n-grun_level -1\n");
    auto build = p.build();
    ASSERT_EQ(build.status, 0) << build.err;
    const std::vector<double> in = {0.1, 0.2, 0.3, 0.4, -0.5, 0.25, 0.125, 1.0, 0.7, -0.7, 0.01, 0.9};
    // per call: the four outputs, then the global port
    std::vector<double> out;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i] * 1.5);
        if (i % 4 == 3) out.push_back(in[i] * 1.5);
    }
    p.put("scale.in.dat", doubles(in));
    p.put("scale.out.dat", doubles(out));
    auto run = p.run();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // one call site, twelve elements, tied to the port whose shadow the simulated values are
    std::string log = p.read("sim/search.log");
    EXPECT_NE(log.find("site port 7 calls 12 "), std::string::npos) << log;
    EXPECT_NE(log.find("port 7 out (main, s.c) level 1 values 12 "), std::string::npos) << log;
    // the global's evaluation function declares the hooks by value in its block: a site of its own
    EXPECT_NE(log.find("site port -1 calls 3 "), std::string::npos) << log;
    EXPECT_NE(log.find("port 8 peak (global, s.c) level 1 values 3 "), std::string::npos) << log;
    EXPECT_TRUE(p.exists("result.pfl"));

    // a recorded output the simulation cannot meet fails its call site
    out[6] = 0.25 * 1.6; // the second call's second output
    p.put("scale.out.dat", doubles(out));
    run = p.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bvnsim: evaluation of out (main, s.c): error 0.025 > 0.005 x 1.5 (relative)\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(p.exists("result.pfl"));
    EXPECT_TRUE(p.exists("varsOfBits_error.txt"));

    // a data file that is missing: the test bench itself fails
    p.put("scale.out.dat", "");
    run = p.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Error:Can't open './qel_work/scale.out.dat'\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("bvnsim: __bvnsim_error = -1 (loop guard or evaluation)\n"), std::string::npos) << run.err;
}

struct MainRow {
    const char *what, *source;
    int status;
    const char *out, *err;
};

TEST(Model, TheFormsOfMainTheRunTimeStarts) {
    const std::string head = "#include <stdlib.h>\n#include <signal.h>\n#include \"bvnsim2.h\"\n";
    const MainRow rows[] = {
        {"int, char **", "int _main(int argc, char **argv) { printf(\"%d %s\\n\", argc, argv[2]); return 0; }\n", 0,
         "3 two\n", ""},
        {"int, const char **",
         "int _main(int argc, const char **argv) { printf(\"%d %s\\n\", argc, argv[1]); return 0; }\n", 0, "3 one\n",
         ""},
        {"unsigned, char **", "int _main(unsigned argc, char **argv) { printf(\"%u\\n\", argc); return 0; }\n", 0,
         "3\n", ""},
        {"none", "int helper(void) { return 0; }\n", 2, "", "bvnsim: the program defines no _main(int, char **)\n"},
        {"two", "int _main(int c, char **v) { return 0; }\nint _main(unsigned c, char **v) { return 0; }\n", 2, "",
         "bvnsim: the program defines more than one _main\n"},
        {"returns 3", "int _main(int argc, char **argv) { return 3; }\n", 1, "",
         "bvnsim: run 1 ended with status 3\n"},
    };
    for (const MainRow &r : rows) {
        SCOPED_TRACE(r.what);
        SimProgram p("");
        p.source("_bvn_a.c", head + r.source);
        p.put("simvar.lst", "$FMT_2_0$\n");
        p.put("simopt.txt", "-max 32\n");
        auto build = p.build();
        ASSERT_EQ(build.status, 0) << build.err;
        auto run = p.run("one two");
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.out.substr(0, std::string(r.out).size()), r.out) << run.out;
        EXPECT_EQ(run.err.substr(0, std::string(r.err).size()), r.err) << run.err;
    }
    // ceiling and floor act as truncation for the back ends that get -rnd t
    // for them; the second results of modf and frexp reach objects and plain
    // variables alike
    const char *small = "bvn_Fixed v, x, y, ip;\ndouble _bvntmp_v, _bvntmp_x, _bvntmp_y, _bvntmp_ip;\n"
                        "bvn_Int e;\nint _bvntmp_e;\n"
                        "int _main(int argc, char **argv) {\n"
                        "    double dip;\n    int ie;\n"
                        "    v.bind(0, 0, 3, (void*)&_bvntmp_v) ;\n"
                        "    x.bind(1, 0, 1, (void*)&_bvntmp_x) ;\n"
                        "    y.bind(2, 0, 1, (void*)&_bvntmp_y) ;\n"
                        "    ip.bind(3, 0, 1, (void*)&_bvntmp_ip) ;\n"
                        "    e.bind(4, 0, (void*)&_bvntmp_e) ;\n"
                        "    v = 0.3 ;\n"
                        "    printf(\"v %g\\n\", (double)v) ;\n"
                        "    x = -2.75 ;\n"
                        "    y = bvnMath_modf( x, &ip, y.f_width ) ;\n"
                        "    printf(\"modf %g %g\\n\", (double)y, (double)ip) ;\n"
                        "    y = bvnMath_modf( x, &dip, 0 ) ;\n"
                        "    printf(\"modf %g %g\\n\", (double)y, dip) ;\n"
                        "    y = bvnMath_frexp( x, &e, y.f_width ) ;\n"
                        "    printf(\"frexp %g %d\\n\", (double)y, (int)e) ;\n"
                        "    y = bvnMath_frexp( 12, &ie, 0 ) ;\n"
                        "    printf(\"frexp %g %d\\n\", (double)y, ie) ;\n"
                        "    return 0 ;\n}\n";
    SimProgram c("");
    c.source("_bvn_a.c", head + small);
    // directive formats: nothing here is judged against the rate
    c.put("simvar.lst", "$FMT_2_0$\n0 0 0 v 2 2 0 0 1 0 1 1 main a.c double 0\n"
                        "1 0 0 x 4 8 0 0 1 0 1 1 main a.c double 0\n2 0 0 y 4 8 0 0 1 0 1 1 main a.c double 0\n"
                        "3 0 0 ip 4 8 0 0 1 0 1 1 main a.c double 0\n4 0 0 e 8 0 0 0 1 0 0 1 main a.c int 0\n");
    ASSERT_EQ(c.build().status, 0);
    for (const char *hw : {"", "-hw ansic\n", "-hw algoc\n"}) {
        SCOPED_TRACE(hw);
        c.put("simopt.txt", std::string("-max 32\n") + hw);
        auto run = c.run();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find("bvnsim:")), std::string(*hw ? "v 0.25\n" : "v 0.5\n") +
                                                                  "modf -0.75 -2\nmodf -0.75 -2\n"
                                                                  "frexp -0.6875 2\nfrexp 0.75 4\n");
    }

    // the profiling program links the library too and keeps its own main
    SimProgram p("");
    p.source("_bvn_a.c", head + "int main(void) { _BVNSIM_SttPush(); puts(\"own main\"); return 0; }\n");
    auto build = p.build("run_pfl");
    ASSERT_EQ(build.status, 0) << build.err;
    auto run = p.run("", "run_pfl");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "own main\n");
}

} // namespace
