// The evaluation of the test bench: the installed template, the call of a
// user evaluation function with its prototype and include file, and the
// stand-alone evaluation function written for the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "selvad_harness.h"

namespace {

using namespace selvad_test;

std::string squeeze(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\t') out += c;
    return out;
}

// The template judges one element (0 pass, -1 fail) in C and in C++, and
// defines nothing where the simulation run-time's header takes over.
TEST(SelvadEvalTemplate, JudgesElementsOrStandsAside) {
    testutil::ScratchDir dir;
    std::string evfunc = std::string(BRIVAN_STAGE) + "/evfunc";
    ASSERT_TRUE(std::filesystem::exists(evfunc + "/bvn_evfunc.tmpl"));
    const char judge[] = "#include \"bvn_evfunc.tmpl\"\n#include <stdio.h>\n"
                         "int main(void) {\n"
                         "    printf(\"%d %d %d %d %d\\n\", evFunc_$rate(100.0, 100.4, 0.005), evFunc_$rate(100.0, 101.0, 0.005),\n"
                         "           evFunc_$rate(-2.0, -2.009, 0.005), evFunc_$add(1.0, 1.4, 0.5), evFunc_$add(1.0, 1.6, 0.5));\n"
                         "    return 0;\n}\n";
    // With the hook macro set the template must leave both names free.
    const char aside[] = "#define _BVNSIM_EVFUNC_HOOK 1\n#include \"bvn_evfunc.tmpl\"\n#include <stdio.h>\n"
                         "static int evFunc_$rate(double e, double s, double r) { return 7; }\n"
                         "static int evFunc_$add(double e, double s, double r) { return 8; }\n"
                         "int main(void) { printf(\"%d %d\\n\", evFunc_$rate(1, 2, 0), evFunc_$add(1, 2, 0)); return 0; }\n";
    struct Case {
        const char *compiler;
        const char *program;
        const char *expected;
    };
    const Case cases[] = {
        {"gcc -x c", judge, "0 -1 0 0 -1\n"},
        {"g++ -x c++", judge, "0 -1 0 0 -1\n"},
        {"gcc -x c", aside, "7 8\n"},
        {"g++ -x c++", aside, "7 8\n"},
    };
    for (const Case &k : cases) {
        write_file(dir.file("t.c"), k.program);
        RunResult b = testutil::run(std::string(k.compiler) + " -Wall -I '" + evfunc + "' t.c -o t -lm", dir.path());
        ASSERT_EQ(b.status, 0) << k.compiler << "\n" << b.err;
        EXPECT_EQ(testutil::run("./t", dir.path()).out, k.expected) << k.compiler << "\n" << k.program;
    }
}

const char kScale[] = R"(#include <stdio.h>
double g = 1.0;
double acc;
int defined(double a, double b) { return 0; }
void scale(double x, double y, double z)
{
    acc = x * g + y + z;
}
int main(int argc, char *argv[])
{
    double u = 0.5, w = 0.25, t = 1.0;
    scale(u, w, t); //brivan module evfunc=chk
    scale(u, w, t); //brivan module evfunc=chk2(z)
    scale(u, w, t); //brivan module evfunc=chk3(z,y)
    scale(u, w, t); //brivan module evfunc=chk4(q,x)
    scale(u, w, t); //brivan module evfunc=defined
    printf("%f\n", acc);
    return 0;
}
)";

// evfunc texts of the module directive -> the call's arguments (recorded
// value first), the prototype's parameters and the include file.
TEST(SelvadEvalUser, EvaluationTextsGiveCallsPrototypesAndIncludes) {
    Design d(Sources{{"s.c", kScale}});
    ASSERT_TRUE(d.ok());
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 5u);
    std::string list;
    for (const std::string &n : names)
        list += "$port_def " + n + " {\n\t$port : in x\n\t$port : inout y\n\t$port : out z\n\t$global : inout g s.c\n}\n";
    d.write_inputs("!g 2 30 sfloat 2 _GLOBAL_ s.c 1 1 0 0 ;\n", list);
    for (const char *h : {"chk.h", "chk2.h", "chk3.h", "chk4.h"})
        write_file(d.file(h), std::string("int ") + std::string(h).substr(0, std::string(h).size() - 2) + "(double a, ...) { return 0; }\n");
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string &s = c["s.c"];
    std::string bench = s.substr(s.find("int _main("));
    // The global's reference copy is made first, then x, y, z of each call.
    auto y = [](int k) { return std::to_string(2 + 3 * k); };
    auto z = [](int k) { return std::to_string(3 + 3 * k); };
    struct Case {
        const char *function;
        int target;
        std::string arguments;
        std::string parameters;
    };
    const Case cases[] = {
        {"chk", 0,
         "_scale_y$R_00" + y(0) + ",_scale_y$D_00" + y(0) + ",_scale_z$R_00" + z(0) + ",_scale_z$D_00" + z(0) + ",__g$R_000,g",
         "doublew$1,doublew,doublet$1,doublet,doubleg$1,doubleg"},
        {"chk2", 1, "_scale_z$R_00" + z(1) + ",_scale_z$D_00" + z(1), "doublet$1,doublet"},
        {"chk3", 2, "_scale_z$R_00" + z(2) + ",_scale_z$D_00" + z(2) + ",_scale_y$R_00" + y(2) + ",_scale_y$D_00" + y(2),
         "doublet$1,doublet,doublew$1,doublew"},
        {"chk4", 3, "", ""},
        {"defined", 4, "", ""},
    };
    std::string flat = squeeze(bench);
    for (const Case &k : cases) {
        std::string call = "evRet=" + std::string(k.function) + (k.arguments.empty() ? "()" : "(" + k.arguments + ")") +
                           ";if(evRet!=0){__bvnsim_error=-1;fclose(fp1);fclose(fp2);return-1;};";
        if (std::string(k.function) == "defined")
            call = "evRet=defined(_scale_y$R_014,_scale_y$D_014,_scale_z$R_015,_scale_z$D_015,__g$R_000,g);";
        EXPECT_NE(flat.find(call), std::string::npos) << k.function << "\n" << bench;
        if (k.parameters.empty()) continue;
        std::string proto = "externint" + std::string(k.function) + "(" + k.parameters + ");";
        EXPECT_NE(flat.find(proto), std::string::npos) << k.function << "\n" << bench;
    }
    // The user evaluation replaces the default one: no global evaluation function.
    EXPECT_EQ(s.find("_BVN_GLOBAL_EVFUNC"), std::string::npos);
    EXPECT_NE(flat.find("externdouble__g$R_000;"), std::string::npos) << bench;
    // The include file lists the headers of the functions the design lacks, copied beside it.
    EXPECT_EQ(read_file(d.file("qel_work/brivaner_work/_bvn_evfunc___.c")),
              "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include <math.h>\n\n"
              "#include \"chk.h\"\n#include \"chk2.h\"\n#include \"chk3.h\"\n#include \"chk4.h\"\n\n");
    EXPECT_TRUE(std::filesystem::exists(d.file("qel_work/brivaner_work/chk3.h")));
    EXPECT_FALSE(std::filesystem::exists(d.file("qel_work/brivaner_work/defined.h")));
    // Without a default evaluation there is no template copy and no evaluation file.
    EXPECT_FALSE(std::filesystem::exists(d.file("qel_work/brivaner_work/bvn_evfunc.tmpl")));
    EXPECT_EQ(c.count("_evfunc__.c"), 0u);

    // A missing header fails the run after everything is written.
    std::filesystem::remove(d.file("chk2.h"));
    RunResult missing = d.selvad();
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.out, "selvik:Error:Not found 'chk2.h'\n");
}

} // namespace
