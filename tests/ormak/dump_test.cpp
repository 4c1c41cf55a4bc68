// Value dumps: the assignments of a real design's graph handed to the dump
// service in process, then the C that gastor writes from the graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "in_process.h"
#include "math_calls.h"

namespace {

// The five assignments of kern give the dump service a whole struct, an array element with a plain
// index, one with a computed index, a double scalar and an int scalar. The test counts on this
// number and order.
const char *kDesign = R"(#include <stdio.h>
struct rec { int i; double f; double m[2][3]; };
struct rec s, t;
double arr[4], v, a, b, xx;
int k, n, j;
void kern(void) {
    s = t;
    arr[k] = v;
    arr[k + 1] = v;
    xx = a + b;
    n = j + 1;
}
/* the module call the checker asks for; kern stays unconverted for the tests */
int ticks;
void tick(void) { ticks = ticks + 1; }
int main(int argc, char *argv[]) {
    kern();
    tick(); //brivan module
    printf("%f %f %d\n", s.f, xx, n);
    return 0;
}
)";

// Writes the text of the result file. A struct is described by a record per member, and the matrix
// m gets a single record however many elements it has.
std::string records() {
    std::string r;
    for (const char *st : {"s", "t"})
        r += std::string("!") + st + ".i 8 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n!" + st + ".f 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!" +
             st + ".m 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n";
    for (const char *fx : {"arr", "v", "a", "b", "xx"}) r += std::string("!") + fx + " 5 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n";
    for (const char *in : {"k", "n", "j"}) r += std::string("!") + in + " 8 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n";
    return r;
}

TEST(OrmakDump, PrintCallsAfterAssignments) {
    testutil::ScratchDir design, work;
    testutil::write_file(design.file("d.c"), kDesign);
    testutil::RunResult r = testutil::run(env() + "brivan -amdl -s d.c", design.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    prepare_work(design, work, records().c_str());
    {
        InProcessRun run(work, 0, 32, true);
        ASSERT_EQ(run.status, 0);
        CdfgAccess &c = run.ctx.cdfg;
        std::vector<AssignmentSite> sites = assignment_sites(run.ctx, "d.c", "kern");
        ASSERT_EQ(sites.size(), 5u);
        std::vector<int> status;
        // The sites were collected before this loop, so the print statements that the service adds
        // behind an assignment can't turn up in the walk.
        for (const AssignmentSite &site : sites) status.push_back(acb_dump_assignment(run.ctx, site.target, site.statement));
        // arr[k + 1] is printed with its index computed again
        EXPECT_EQ(status, (std::vector<int>{0, 0, 0, 0, 0}));

        // Every print statement carries the mark that the statement
        // conversion passes over, so prints never get prints of their own;
        // the assignments carry none.
        int prints = 0;
        ProfileFunction *kern = run.ctx.files["d.c"]->functions["kern"];
        for (int st = c.get_node(kern->functionNode, CfgFunc_STARTCFG); st; st = c.next(st)) {
            // The first operation of a statement tells the two sorts apart: a print is a function
            // call, an assignment a blocking edge.
            int op = c.skip_precedence(c.get_node(c.get_node(st, CfgDatapath_OPELIST), DfgOpeman_OPE));
            bool print = c.kind(op) == DFG_FUNC_CALL;
            prints += print;
            void *mark = c.user(st);
            EXPECT_EQ(mark != nullptr, print);
            if (mark) {
                EXPECT_EQ(*static_cast<int *>(mark), 1);
            }
        }
        // The struct copy prints s.i and s.f, then the 2 * 3 elements of s.m. The other four
        // assignments print one value each, which makes 12.
        EXPECT_EQ(prints, 2 + 6 + 1 + 1 + 1 + 1);
        // The relative name lands in the work directory only while the run still stays there, so
        // saving comes before leave().
        ASSERT_EQ(c.save("out.cdfg"), 0);
        run.leave();
    }
    r = testutil::run(env() + "gastor -notitle -algoc -mfile qel_work/c/ out.cdfg", work.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Both sides lose their blanks and line ends, so the comparison holds the order of statements
    // and prints but not gastor's layout.
    std::string written = squeezed(testutil::read_file(work.file("qel_work/c/d.c")));
    std::string want = squeezed("s = t; AC_PRINT_I(s.i); AC_PRINT_F(s.f);"
                                "AC_PRINT_F(s.m[0][0]); AC_PRINT_F(s.m[0][1]); AC_PRINT_F(s.m[0][2]);"
                                "AC_PRINT_F(s.m[1][0]); AC_PRINT_F(s.m[1][1]); AC_PRINT_F(s.m[1][2]);"
                                "arr[k] = v; AC_PRINT_F(arr[k]);"
                                "arr[(k + 1)] = v; AC_PRINT_F(arr[(k + 1)]); xx = (a + b); AC_PRINT_F(xx);"
                                "n = (j + 1); AC_PRINT_I(n); }");
    EXPECT_NE(written.find(want), std::string::npos) << testutil::read_file(work.file("qel_work/c/d.c"));
}

} // namespace
