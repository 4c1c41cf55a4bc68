// Target calls of real C (through the C reader and front end) and the port
// list reader.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"
#include "sim_options.h"
#include "sim_ports.h"
#include "testutil.h"

namespace {

using testutil::RunResult;

// Source shared by both TargetCalls tests. The empty parameter list in the first declaration of t
// lets the three-argument call through, although the later definition takes two. Six lines carry a
// module directive, in six different positions, and the expected strings follow the order of the
// calls in this text, so moving a call means changing them.
const char kDesign[] = R"(void t();
void u(double a) { }
int v(double a) { return a > 0; }
double keep;
int __main(void)
{
    double x = 1.0;
    int n = 0;
    while (n < 2) {
        u(x); //brivan module evfunc=check
        n++;
    }
    if (n) {
        keep = x;
    } else {
        t(x, 2.0, 3.0); //brivan module
    }
    if (v(x)) { //brivan module
        keep = 2.0;
    }
    keep = v(x) + 1; //brivan module
    keep = 1 + v(x); //brivan module
    u(v(x)); //brivan module
    return 0;
}
int main(int argc, char *argv[]) { return __main(); }
void t(double a, double b) { keep = a + b; }
)";

TEST(TargetCalls, CallsUnderModuleDirectivesWithTheirPorts) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("t.c"), kDesign);
    std::string stage = BRIVAN_STAGE;
    // The C text becomes a graph in two steps, t.c to t.cfi and t.cfi to t.cdfg. The && keeps the
    // second tool from running after a failed first one, so the single status checked below covers
    // both.
    RunResult r = testutil::run(testutil::tool("norvik") + " -notitle -o t.cfi t.c -i " + stage +
                                    "/libbrivan/include/stdinclude && " + testutil::tool("tessel") +
                                    " -notitle -o t.cdfg t.cfi",
                                dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    CdfgGraph *g = cdfg_read(dir.file("t.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    // The calls below work on global options and lists, so the reset comes first. Ports are made
    // last because they belong to the modules that the collecting call has put in
    // sim_target_modules.
    sim_options_reset();
    sim_find_main(g);
    EXPECT_STREQ(cdfg_get_string(g, sim_main_function, CfgFunc_NAME), "main");
    EXPECT_EQ(cdfg_kind(g, sim_main_file), CFG_FILEINFO);
    sim_collect_target_calls(g, nullptr);
    sim_make_argument_ports(g);
    // In the while body, in the else branch, the right operand of an
    // addition, and the outer call of a nested pair; not the call in the if
    // condition, not a left operand, not the inner call.
    std::string found;
    // One line per module: callee, caller, file, evfunc or a dash, port count, then the parameter
    // names. The call in the loop gives u/main/t.c/check/1 a.
    for (TargetModule *m : sim_target_modules) {
        found += std::string(cdfg_get_string(g, m->callee, CfgFunc_NAME)) + "/" + m->caller_name + "/" +
                 m->file_name + "/" + (m->evfunc ? m->evfunc : "-") + "/" + std::to_string(m->arg_ports.size());
        for (TargetPort *p : m->arg_ports) {
            // A port without a parameter declaration prints as a dash. The call t(x, 2.0, 3.0)
            // makes three ports for the two parameters a and b, hence 3 a b -.
            const char *decl = p->decl ? cdfg_get_string(g, p->decl, CfgDecl_NAME) : "-";
            found += std::string(" ") + decl;
            EXPECT_EQ(p->rate, 0.005);
        }
        EXPECT_EQ(cdfg_kind(g, m->statement), CFG_STATE_DATAPATH);
        found += "\n";
    }
    EXPECT_EQ(found, "u/main/t.c/check/1 a\n"
                     "t/main/t.c/-/3 a b -\n"
                     "v/main/t.c/-/1 a\n"
                     "u/main/t.c/-/1 a\n");
    sim_target_modules_free();
    cdfg_free(g);
}

// A callee the information file does not name is converted by no one: its
// call is no target call whatever its directive says.
TEST(TargetCalls, OnlyCalleesTheInformationFileNames) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("t.c"), kDesign);
    // Only u is listed. Without a table the same design yields the callees u, t, v and u; with
    // this one t and v drop out and the two calls of u remain.
    testutil::write_file(dir.file("t.inf"), "%%\n%%\nu,t.c,\"\"%a,\"\";\n");
    std::string stage = BRIVAN_STAGE;
    RunResult r = testutil::run(testutil::tool("norvik") + " -notitle -o t.cfi t.c -i " + stage +
                                    "/libbrivan/include/stdinclude && " + testutil::tool("tessel") +
                                    " -notitle -o t.cdfg t.cfi",
                                dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    InfoTable *info = inf_read(dir.file("t.inf").c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(inf_has_function(info, "u", "t.c"));
    CdfgGraph *g = cdfg_read(dir.file("t.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    sim_options_reset();
    sim_find_main(g);
    sim_collect_target_calls(g, info);
    std::string found;
    for (TargetModule *m : sim_target_modules) found += std::string(cdfg_get_string(g, m->callee, CfgFunc_NAME)) + " ";
    EXPECT_EQ(found, "u u ");
    sim_target_modules_free();
    cdfg_free(g);
    inf_free(info);
}

TEST(PortList, LinesToModulesAndEntries) {
    testutil::ScratchDir dir;
    std::string long_name(300, 'p');
    // The first line stands outside a $port_def and leaves no entry, and neither does the $global
    // without a text after its name. The foo_0 block has no braces and the last line no newline,
    // yet z is read.
    testutil::write_file(dir.file("portlist.txt"), "$port in stray\n"
                                                   "$port_def  foo_17 {\n"
                                                   "  $port inout x ;\n"
                                                   "  $port io y\n"
                                                   "  $global out g\n"
                                                   "  $global out g2 a.c\n"
                                                   "  $port out " + long_name + "\n"
                                                   "}\n"
                                                   "$port_def foo_0\n"
                                                   "$port in z");
    ASSERT_EQ(sim_read_port_list(dir.file("portlist.txt").c_str()), 0);
    std::string seen;
    for (PortModule *m : sim_port_modules) {
        seen += std::string(m->name) + " " + std::to_string(m->number) + ":";
        // Kind and direction print as two digits: 0 for $port and 1 for $global, then 0 for in, 1
        // for out and 2 for inout. So $port inout x becomes 02-x, and the word io reads as 0.
        for (PortEntry *e : m->entries)
            seen += " " + std::to_string(e->kind) + std::to_string(e->direction) + "-" +
                    (e->name == long_name ? std::string("long") : e->name) + (e->text ? std::string("@") + e->text : "");
        seen += "\n";
    }
    EXPECT_EQ(seen, "foo_0 0: 00-z\nfoo_17 17: 02-x 00-y 11-g2@a.c 01-long\n");
    EXPECT_EQ(sim_port_module_find(17), sim_port_modules[1]);
    EXPECT_EQ(sim_port_module_find(3), nullptr);
    sim_port_list_free();

    // An instance is named <function>_<call's node id>; a name without the
    // id (it read as instance 0) or with a damaged one is refused.
    struct Bad {
        // The text is a std::string because the last case holds a NUL byte: 16 characters in its
        // first line and 12 in its second make the explicit length 28. The number 4294967313 is
        // 2^32 + 17 and would turn into 17 if cut to 32 bits.
        std::string text, why;
    } bad[] = {
        {"$port_def foo_1 {\n}\n$port_def foo\n", ":3: the instance name foo has no '_' before its call's node id"},
        {"$port_def foo_-3\n", ":1: the call's node id after the instance name's last '_' \"-3\" is not a whole number "
                              "from 0 to 2147483647"},
        {"$port_def foo_4294967313\n", ":1: the call's node id after the instance name's last '_' \"4294967313\" is "
                                      "not a whole number from 0 to 2147483647"},
        {std::string("$port_def foo_1\n$port in \0x\n", 28), ":2: a NUL byte in the line"},
    };
    for (const Bad &b : bad) {
        std::string path = dir.file("bad.txt");
        testutil::write_file(path, b.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(sim_read_port_list(path.c_str()), -1) << b.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "selvik:Error: " + path + b.why + "\n");
        // Freed after a failed read too, since lines before the bad one, such as the one with
        // foo_1, may have added a module to the global list.
        sim_port_list_free();
    }

    testing::internal::CaptureStdout();
    EXPECT_EQ(sim_read_port_list(dir.file("none.txt").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "selvik:Error:Cat't open '" + dir.file("none.txt") + "'\n");
}

} // namespace
