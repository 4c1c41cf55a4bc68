// Constraint-file directives attached to the graph: which calls and
// declarations get which directive texts, with the constraint file's name
// and line; entries without target; unreadable files. The graph the checker
// writes back is read again and its new directive nodes listed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cdfg.h"
#include "chk_harness.h"
#include "info_file.h"

namespace {

using namespace chktest;

// Every directive node placed from the constraint file, in creation order:
// its owner (declaration name, or call name and source line), its text and
// its line in the constraint file.
std::string attached(const std::string &cdfg_path) {
    // The graph is read back from the file the checker wrote, so the list shows what survives a
    // write and a read. An unreadable graph gives "(no graph)", which matches no expected list and
    // so fails the row.
    CdfgGraph *g = cdfg_read(cdfg_path.c_str());
    if (!g) return "(no graph)";
    std::string out;
    for (CdfgHolder *h = g->head; h; h = h->next) {
        CdfgNode *n = h->node;
        if (!n || n->kind != INFO_DIRECTIVE || !n->file_name || std::strcmp(n->file_name, "c.txt") != 0) continue;
        // Several directives on one owner form a chain through prev, so the node before a
        // directive may be another directive. With two fixedP entries on t, one node follows the
        // declaration and the other follows that first node; climbing past directives gives t for
        // both.
        int32_t owner = n->prev;
        while (cdfg_kind(g, owner) == INFO_DIRECTIVE) owner = cdfg_prev(g, owner);
        if (cdfg_kind(g, owner) == CFG_DECLARE) out += std::string("decl ") + cdfg_get_string(g, owner, CfgDecl_NAME);
        else
            out += std::string("call ") + cdfg_get_string(g, owner, DfgFuncCall_NAME) + "@" +
                   std::to_string(cdfg_line(g, owner));
        out += " [" + std::string(cdfg_get_string(g, n->id, DfgDirective_STR)) + "] c.txt:" + std::to_string(n->line) +
               "\n";
    }
    cdfg_free(g);
    return out;
}

const char *kDesign = R"(struct pair { float a; float b; };
float level;
float h(float v) { return v; }
float g(float v) { return v; }
void ev(float r) { }
void m(float v, float *o)
{
    struct pair s;
    float t;
    s.a = v; s.b = v;
    t = s.a + s.b;
    *o = t * level;
}
int main(int argc, char *argv[])
{
    float r, q;
    level = 1.0f;
    m(1.0f, &r); //brivan module
    m(2.0f, &q);
    if (r > 0.0f) m(3.0f, &q);
    q = g(h(r));
    ev(q);
    return 0;
}
)";

struct ConstraintCase {
    const char *name;
    const char *directives; // the lines of the directive section
    std::string attached;
    std::string out;
};

TEST(ConstraintDirectives, AttachedToCallsAndDeclarations) {
    const ConstraintCase cases[] = {
        {"a module entry reaches every call of the function but the one that has the directive",
         "module a.c m\n", "call m@19 [module] c.txt:2\ncall m@20 [module] c.txt:2\n", ""},
        {"module words are carried over",
         "module a.c m prefix=p evfunc=ev\n",
         "call m@19 [module prefix=p evfunc=ev] c.txt:2\ncall m@20 [module prefix=p evfunc=ev] c.txt:2\n", ""},
        {"the module list decides before the evFunc list",
         "evFunc a.c m\nmodule a.c m\n", "call m@19 [module] c.txt:3\ncall m@20 [module] c.txt:3\n",
         "W603:Warning:c.txt:2:. There is no target.\n\n0 error(s), 1 warning(s).\n"},
        {"calls in arguments are not searched",
         "module a.c h\n", "", "W603:Warning:c.txt:2:. There is no target.\n\n0 error(s), 1 warning(s).\n"},
        {"the checks of the same run see an attached module",
         "module a.c g\n", "call g@21 [module] c.txt:2\n",
         "E518:Error:a.c:21:The return value of '//brivan module' function has not supported. \n"
         "E520:Error:a.c:21:The func call of the argument of '//brivan module' function call has not supported.\n"
         "\n2 error(s), 0 warning(s).\n"},
        {"call directives of the other kinds",
         "unmodule a.c ev float\nunroll a.c g loop\nroll a.c h\n",
         "call g@21 [unroll] c.txt:3\ncall ev@22 [unmodule float] c.txt:2\n",
         "W603:Warning:c.txt:4:. There is no target.\n\n0 error(s), 1 warning(s).\n"},
        {"two entries for one variable give two nodes, newest first",
         "fixedP a.c m t S 16:8 i\nfixedP a.c m t U 8:4\n",
         "decl t [fixedP U 8:4] c.txt:3\ndecl t [fixedP S 16:8 i] c.txt:2\n", ""},
        {"port directives name a structure's variable",
         "input a.c m s\ninput a.c m t\noutput a.c m s varname=s.a fixedP 16:8\ninout a.c m s fixedP 16:8\n",
         "decl s [input varname=s] c.txt:2\ndecl s [output varname=s.a fixedP 16:8] c.txt:4\n"
         "decl s [inout varname=s fixedP 16:8] c.txt:5\ndecl t [input  ] c.txt:3\n",
         ""},
        {"file-scope variables are named by the function $",
         "float a.c $ level\nint a.c m level 8\nint a.c main level 8\nint a.c $ v 8\n",
         "decl level [float  ] c.txt:2\n",
         "W603:Warning:c.txt:5:. There is no target.\nW603:Warning:c.txt:4:. There is no target.\n"
         "W603:Warning:c.txt:3:. There is no target.\n\n0 error(s), 3 warning(s).\n"},
        {"scale, float and muladd_var entries without target are not reported; the scale directive attached to a "
         "variable of converted code is refused at its line of the constraint file",
         "scale a.c m nothere 4\nfloat a.c m nothere\nmuladd_var a.c m nothere\nscale a.c m t 4\n",
         "decl t [scale 4] c.txt:5\n",
         "E507:Error:c.txt:5:Directive 'scale' has not supported.\n\n1 error(s), 0 warning(s).\n"},
        {"format directives attached to main's variables are misplaced: the message names the constraint file's line",
         "output a.c main q\n", "decl q [output  ] c.txt:2\n",
         "E546:Error:c.txt:2:'output' directive here is invalid.\n\n1 error(s), 0 warning(s).\n"},
        {"unmatched entries are reported list by list",
         "fixedP a.c m x 8:4\nmodule a.c nothere\ninout a.c m x\nevFunc b.c m\n", "",
         "W603:Warning:c.txt:3:. There is no target.\nW603:Warning:c.txt:5:. There is no target.\n"
         "W603:Warning:c.txt:2:. There is no target.\nW603:Warning:c.txt:4:. There is no target.\n"
         "\n0 error(s), 4 warning(s).\n"},
    };
    // The design is the same for every row, so it is compiled once and its graph copied. Each row
    // needs its own copy because the checker writes the directives into the graph it is given; a
    // shared one would carry the nodes of earlier rows.
    ScratchDir designs;
    std::string design = compile(designs, kDesign, "a.cdfg");
    for (const ConstraintCase &c : cases) {
        ScratchDir dir;
        testutil::write_file(dir.file("norvik.cdfg"), testutil::read_file(design));
        testutil::write_file(dir.file("c.txt"), std::string("$def_directive\n") + c.directives + "$end_directive\n");
        RunResult r = check(dir, "-ctf c.txt norvik.cdfg out.inf");
        EXPECT_EQ(r.out, c.out) << c.name;
        // The list is compared for failing rows too. The scale row ends in E507 and still expects
        // the scale node on t, so attaching and writing back do not depend on the checks passing.
        EXPECT_EQ(attached(dir.file("norvik.cdfg")), c.attached) << c.name;
        // Warnings alone still give the information file and status 0.
        bool errors = c.out.find(":Error:") != std::string::npos;
        // The expected status follows from the expected text: one line with ":Error:" makes the
        // run fail, while W603 lines alone leave it at 0.
        EXPECT_EQ(r.status, errors ? kFailed : 0) << c.name;
        EXPECT_EQ(testutil::file_exists(dir.file("out.inf")), !errors) << c.name;
    }
}

// The later runs read the directives from the written-back graph: the
// elaboration run lists them in the information file.
TEST(ConstraintDirectives, ReachTheLaterRuns) {
    ScratchDir dir;
    compile(dir, kDesign);
    testutil::write_file(dir.file("c.txt"), "$def_start_option\n-max 24\n$end_start_option\n$def_directive\n"
                                            "fixedP a.c m v S 16:8\ninput a.c m o\n$end_directive\n");
    ASSERT_EQ(check(dir, "-ctf c.txt norvik.cdfg check.inf").status, 0);
    // This run works on the graph the first run wrote back, so the directives found in elab.inf
    // can come from there. A second attachment would show as doubled entries in the last
    // comparison.
    ASSERT_EQ(check(dir, "-nochk -ctf c.txt norvik.cdfg elab.inf").status, 0);
    InfoTable *t = inf_read(dir.file("elab.inf").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(inf_get_var_directive(t, "m", "a.c", "v"), "fixedP S 16:8");
    EXPECT_STREQ(inf_get_var_directive(t, "m", "a.c", "o"), "input  ");
    inf_free(t);
    // The -nochk run does not read the file, so it attached nothing again.
    EXPECT_EQ(attached(dir.file("norvik.cdfg")), "decl v [fixedP S 16:8] c.txt:5\ndecl o [input  ] c.txt:6\n");
}

TEST(ConstraintDirectives, UnreadableFiles) {
    const struct {
        const char *name;
        const char *text; // null: no file
        std::string out;
    } rows[] = {
        {"missing file", nullptr,
         "Error:constarint:Cat't open 'c.txt'\nE452:Error:::Reading of a file went wrong. 'c.txt'\n"},
        {"syntax error", "$def_directive\nfixedP a.c m t S 16:8\nmodule a.c\n$end_directive\n",
         "Error:c.txt:3:Syntx error :module directive <funcName>\n"
         "E452:Error:::Reading of a file went wrong. 'c.txt'\n"},
    };
    ScratchDir designs;
    std::string design = compile(designs, kDesign, "a.cdfg");
    for (const auto &row : rows) {
        ScratchDir dir;
        testutil::write_file(dir.file("norvik.cdfg"), testutil::read_file(design));
        // A null text leaves c.txt out of the directory, which is the missing-file row.
        if (row.text) testutil::write_file(dir.file("c.txt"), row.text);
        RunResult r = check(dir, "-ctf c.txt norvik.cdfg out.inf");
        // Both rows print two error lines, but the summary counts one: the first line, without a
        // message number, is not included in the count.
        EXPECT_EQ(r.out, row.out + "\n1 error(s), 0 warning(s).\n") << row.name;
        EXPECT_EQ(r.status, kFailed) << row.name;
        EXPECT_FALSE(testutil::file_exists(dir.file("out.inf"))) << row.name;
        // Nothing read before the faulty line is attached.
        EXPECT_EQ(attached(dir.file("norvik.cdfg")), "") << row.name;
    }
}

} // namespace
