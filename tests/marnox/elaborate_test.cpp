// Real C through the tool chain: norvik and tessel make the graph, marnox
// elaborates it, gastor and hedrin write it back as C. The written program
// must print what the original prints (clones and roll copies change names,
// never behaviour), and the written text shows what the passes did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cdfg.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

std::string q(const std::string &s) { return "'" + s + "'"; }

std::string source_root() { return fs::path(BRIVAN_TESTS_SRC).parent_path().string(); }

// Every design under tests/designs: a directory of C sources (and headers).
std::vector<std::string> designs() {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(source_root() + "/tests/designs"))
        if (e.is_directory()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Elaborated {
    std::string dir;             // the scratch copy of the design
    std::vector<std::string> sources;
    testutil::RunResult original;   // the original program's run
    testutil::RunResult chain;      // the tools
    testutil::RunResult elaborated; // the written program's run
    // gastor's text of a source, before hedrin adds the includes.
    std::string text(const std::string &source) const {
        return testutil::read_file(dir + "/qel_work/elb/elb_" + source);
    }
};

// Copies the design's sources into the scratch directory and runs the
// original program.
Elaborated prepare(const std::string &design_dir, const testutil::ScratchDir &scratch) {
    Elaborated e;
    e.dir = scratch.path();
    for (const auto &f : fs::directory_iterator(source_root() + "/" + design_dir)) {
        std::string ext = f.path().extension().string();
        if (ext != ".c" && ext != ".h") continue;
        fs::copy_file(f.path(), e.dir + "/" + f.path().filename().string());
        if (ext == ".c") e.sources.push_back(f.path().filename().string());
    }
    std::sort(e.sources.begin(), e.sources.end());
    std::string srcs;
    for (const std::string &s : e.sources) srcs += " " + q(s);
    e.original = testutil::run("gcc -m32 -w -o orig" + srcs + " -lm && ./orig", e.dir);
    return e;
}

// Builds and runs the program from the written sources of the elaborate phase.
void run_elaborated(Elaborated &e) {
    std::string compiled;
    for (const std::string &s : e.sources) compiled += " " + q("qel_work/elb/elb_" + s + "_elb.c");
    e.elaborated = testutil::run("gcc -m32 -w -o elab" + compiled + " -lm && ./elab", e.dir);
}

// The elaborate phase's tools one by one, without the checker, which needs
// module calls that most designs do not have.
Elaborated elaborate(const std::string &design, const testutil::ScratchDir &scratch) {
    Elaborated e = prepare("tests/designs/" + design, scratch);
    std::string srcs, written;
    for (const std::string &s : e.sources) {
        srcs += " " + q(s);
        written += " " + q("qel_work/elb/elb_" + s);
    }

    fs::create_directories(e.dir + "/qel_work/elb");
    std::string cmd = q(testutil::tool("norvik")) + " -notitle -o qel_work/elb/norvik.cfi" + srcs + " -i " +
                      q(std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude");
    cmd += " && " + q(testutil::tool("tessel")) + " -pf -notitle -o qel_work/elb/norvik.cdfg qel_work/elb/norvik.cfi";
    cmd += " && " + q(testutil::tool("marnox")) +
           " qel_work/elb/norvik.cdfg qel_work/checkInput.inf qel_work/elb/elb_norvik.cdfg -pointer";
    cmd += " && " + q(testutil::tool("gastor")) + " -notitle -mfile qel_work/elb/elb_ qel_work/elb/elb_norvik.cdfg";
    cmd += " && " + q(testutil::tool("hedrin")) + " -read -inc qel_work/infoinclude.icd" + srcs;
    cmd += " && " + q(testutil::tool("hedrin")) + " -write -inc qel_work/infoinclude.icd" + written + " -s _elb.c";
    e.chain = testutil::run(cmd, e.dir);
    if (e.chain.status == 0) run_elaborated(e);
    return e;
}

class ElaborateDesign : public ::testing::TestWithParam<std::string> {};

TEST_P(ElaborateDesign, ElaboratedProgramPrintsWhatTheOriginalPrints) {
    testutil::ScratchDir scratch;
    Elaborated e = elaborate(GetParam(), scratch);
    ASSERT_EQ(e.original.status, 0) << e.original.err;
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    ASSERT_EQ(e.elaborated.status, 0) << e.elaborated.err;
    EXPECT_EQ(e.elaborated.out, e.original.out);
}

INSTANTIATE_TEST_SUITE_P(Designs, ElaborateDesign, ::testing::ValuesIn(designs()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// The driver's default run, check and elaborate, on the designs the checker
// accepts (a module call, an evaluation call, main's usual parameters).
class BrivanDesign : public ::testing::TestWithParam<std::string> {};

TEST_P(BrivanDesign, CheckAndElaborationGiveAProgramThatPrintsTheSame) {
    testutil::ScratchDir scratch;
    Elaborated e = prepare(GetParam(), scratch);
    ASSERT_EQ(e.original.status, 0) << e.original.err;
    std::string cmd = "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\" && brivan";
    for (const std::string &s : e.sources) cmd += " " + q(s);
    e.chain = testutil::run(cmd, e.dir);
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    run_elaborated(e);
    ASSERT_EQ(e.elaborated.status, 0) << e.elaborated.err;
    EXPECT_EQ(e.elaborated.out, e.original.out);
}

INSTANTIATE_TEST_SUITE_P(Designs, BrivanDesign,
                         ::testing::Values("tests/designs/module_clones", "tests/designs/block_locals",
                                           "tests/designs/pointer_ports", "tests/designs/cond_module_call",
                                           "examples/fir"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return fs::path(info.param).filename().string();
                         });

// ---- What the passes did, read on the written text -------------------------------------

std::string squeezed(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') out += c;
    return out;
}

// Names of the function definitions, in order (a definition's first line
// ends with its opening bracket; a prototype's has more after it).
std::vector<std::string> definitions(const std::string &text) {
    static const std::regex line(R"(^(?:static )?[A-Za-z_][A-Za-z_0-9 ]*[ *]([A-Za-z_][A-Za-z_0-9]*)\($)");
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::smatch m;
        std::string l = text.substr(start, end - start);
        if (std::regex_match(l, m, line)) out.push_back(m[1]);
        start = end + 1;
    }
    return out;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

using Names = std::vector<std::string>;

TEST(ElaborateText, ModuleClonesAndRollCopies) {
    testutil::ScratchDir scratch;
    Elaborated e = elaborate("module_clones", scratch);
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    std::string dsp = e.text("dsp.c"), main_c = e.text("main.c");
    // Clones follow their base functions; the modules registered last are
    // walked first, so pb's clones stand before pa's.
    EXPECT_EQ(definitions(dsp), (Names{"weight", "pb_weight", "pa_weight", "acc", "pb_acc", "pa_acc", "smooth",
                                       "pb_smooth"}));
    // Roll copies stand before their callers; a module without prefix
    // rolls the plain function.
    EXPECT_EQ(definitions(main_c), (Names{"proc_a", "pb_smooth_roll_0001", "pb_smooth_roll_0002", "proc_b", "proc_c",
                                          "smooth_roll_0001", "smooth_roll_0002", "proc_d", "show", "evaluate", "main"}));
    std::string m = squeezed(main_c), d = squeezed(dsp);
    EXPECT_NE(m.find("__brivan_tmp_000016=(i+1);out[i]=pa_acc(in,__brivan_tmp_000016);"), std::string::npos);   // module prefix=pa
    EXPECT_NE(m.find("out[0]=pb_acc(in,4);"), std::string::npos);       // module,prefix:pb
    EXPECT_NE(m.find("out[1]=pb_smooth(out[0],in[1]);"), std::string::npos);
    EXPECT_NE(m.find("out[2]=pb_smooth_roll_0001(out[1],in[2])"), std::string::npos);
    EXPECT_NE(m.find("t=pa_acc(in,3);"), std::string::npos);            // module prefix pa: the same clone
    EXPECT_NE(m.find("y=smooth(in[0],in[1]);"), std::string::npos);     // module without prefix
    EXPECT_NE(m.find("y=smooth_roll_0002(y,in[3])"), std::string::npos);
    EXPECT_NE(m.find("out[3]=acc(out,3);"), std::string::npos);
    EXPECT_NE(d.find("__brivan_tmp_000010=pa_weight(i);"), std::string::npos);    // calls inside a clone follow
    EXPECT_NE(d.find("__brivan_tmp_000006=weight(i);"), std::string::npos);       // the base function is unchanged
    // The header's prototypes of cloned functions, copied under the clone
    // names in both files: one per clone member, so the shared pa_acc twice.
    for (const std::string *text : {&d, &m}) {
        EXPECT_EQ(count(*text, "floatpa_acc(constfloat*v,intn);"), 2u);
        EXPECT_EQ(count(*text, "floatpb_acc(constfloat*v,intn);"), 1u);
        EXPECT_EQ(count(*text, "floatpb_smooth(floatprev,floatx);"), 1u);
    }
}

// A ?: statement choosing module calls is the if it stands for, nested
// alternatives as else-ifs; each call keeps the directive.
TEST(ElaborateText, ConditionalModuleCallsBecomeIfs) {
    testutil::ScratchDir scratch;
    Elaborated e = elaborate("cond_module_call", scratch);
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    std::string m = squeezed(e.text("main.c"));
    EXPECT_NE(m.find("if(((r%3)==0)){mix(x,y,8)//brivanmodule;}else{if(((r%3)==1)){mix(y,x,8)//brivanmodule;}"
                     "else{damp(x,8)//brivanmodule;}}"),
              std::string::npos)
        << m;
    EXPECT_EQ(m.find('?'), std::string::npos);
}

// A declaration among the cases that a later label jumps past stands in
// front of its switch, so that the written code is also valid C++ (the
// programs brivan builds from it are); a name that would then hide a global
// the switch reads is changed. One in the last case stays.
TEST(ElaborateText, CaseDeclarationsStandBeforeTheirSwitch) {
    testutil::ScratchDir scratch;
    Elaborated e = elaborate("switch_case_decls", scratch);
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    std::string w = squeezed(e.text("main.c"));
    const char *expected[] = {
        // the inner switch's w went out of it and then out of the outer one
        "g=x[i];floatlift000;floatu;intk;floatw;__brivan_tmp_000000=(i%4);switch(__brivan_tmp_000000){case0:"
        "y[i]=(g+lift);", // the global still
        "lift000=(__brivan_div_000000/__brivan_div_000001);y[i]=(y[i]+lift000);break;",
        "k=(i/4);",
        "default:u=(g-0.5f);floatv;", // the last case's declaration stays
        "floatstep;switch(r){case0:bias=0.75f;step=(0.125f*(float)(r+1));", // main as well
    };
    for (const char *x : expected) EXPECT_NE(w.find(x), std::string::npos) << x << "\n" << w;
    testutil::RunResult cxx =
        testutil::run("g++ -m32 -fsyntax-only -x c++ " + q("qel_work/elb/elb_main.c_elb.c"), e.dir);
    EXPECT_EQ(cxx.status, 0) << cxx.err;
}

TEST(ElaborateText, InitialisersBlockLocalsAndDirectives) {
    testutil::ScratchDir scratch;
    Elaborated e = elaborate("block_locals", scratch);
    ASSERT_EQ(e.chain.status, 0) << e.chain.out << e.chain.err;
    std::string w = squeezed(e.text("main.c"));
    const char *expected[] = {
        "floaty;floatk=1.5f;",                    // a constant initialiser stays
        "floatg=(buf[2]+1.0f);constfloatlim=(level(buf[1])+g);", // const keeps its initialiser, and
                                                                  // what it reads keeps its own
        "staticintcalls=0;",                      // and so does static
        "__brivan_mul_000000=buf[0];__brivan_mul_000001=2.0f;y=(__brivan_mul_000000*__brivan_mul_000001);"
        "calls=(calls+1);",               // reads a variable: the first statement of the body
        "floatt;__brivan_mul_000002=buf[i];__brivan_mul_000003=k;t=(__brivan_mul_000002*__brivan_mul_000003);",                   // in a loop body every initialiser becomes an assignment
        "floaty000;y000=(t+1.0f);",               // y is taken at function level
        "staticfloats=0.0f;",
        "floata[3];a[0]=1.0f;a[1]=2.0f;a[2]=0;",  // what the list leaves out is zero, as in C
        "m[0][0]=1;m[0][1]=0;m[1][0]=3;m[1][1]=4;",
        "floatt000;__brivan_tmp_000003=(a[1]+s);__brivan_cast_000000=m[0][1];"
        "t000=(__brivan_tmp_000003+__brivan_cast_000000);buf[i]=t000;",
        "floatt001;__brivan_cast_000001=m[1][1];t001=(a[2]+__brivan_cast_000001);buf[i]=(t001+y000);",
        // the loop's && with float arithmetic on its right is a flag computed before each test
        "if((j<2)){__brivan_mul_000004=lim;__brivan_mul_000005=4.0f;"
        "__brivan_tmp_000004=(__brivan_mul_000004*__brivan_mul_000005);"
        "if((buf[i]<__brivan_tmp_000004)){__brivan_tmp_000000=1;}else{__brivan_tmp_000000=0;}}"
        "else{__brivan_tmp_000000=0;}while(__brivan_tmp_000000){",
        "floati000;i000=0.5f;__brivan_mul_000006=buf[0];__brivan_mul_000007=i000;"
        "__brivan_tmp_000005=(__brivan_mul_000006*__brivan_mul_000007);__brivan_cast_000002=j;"
        "buf[0]=(__brivan_tmp_000005+__brivan_cast_000002);",
    };
    for (const char *x : expected) EXPECT_NE(w.find(x), std::string::npos) << x << "\n" << w;
    // main is not converted: its initialiser stays.
    EXPECT_NE(w.find("floatbuf[5]={0.5f,"), std::string::npos);

    // The directive of the struct port reached its member in the graph.
    CdfgGraph *g = cdfg_read((e.dir + "/qel_work/elb/elb_norvik.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    std::string member_directives;
    for (int32_t id = 1; id <= g->last_id; ++id) {
        if (!cdfg_node(g, id) || cdfg_kind(g, id) != CFG_DECLARE) continue;
        const char *name = cdfg_get_string(g, id, CfgDecl_NAME);
        if (!name || std::string(name) != "re") continue;
        for (int32_t d = cdfg_get_node(g, id, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d))
            member_directives += std::string(cdfg_get_string(g, d, DfgDirective_STR)) + ";";
    }
    cdfg_free(g);
    EXPECT_EQ(member_directives, "input varname=port.re;");
}

} // namespace
