// Where //brivan comments land: one table of snippets, each with the list of
// directives and their owners (in node order), plus what tessel says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_text.h"
#include "tessel_run.h"

namespace {

// "OWNER: text" for every directive of the graph, in node order.
std::string directives_of(CdfgGraph *g) {
    std::string out;
    // Walking the holder list finds a directive wherever it hangs in the graph. A holder without a
    // node is skipped before its kind is read.
    for (CdfgHolder *h = g->head; h; h = h->next) {
        if (!h->node || h->node->kind != INFO_DIRECTIVE) continue;
        // Directives on one owner form a chain: the prev of the first is the owner, the prev of a
        // later one is the directive before it. Walking back to the first makes each line name the
        // real owner; with "fixedP S 8:4" and then "scale 2" on a, both lines say DECLARE(a).
        int32_t first = h->node->id;
        while (cdfg_kind(g, cdfg_prev(g, first)) == INFO_DIRECTIVE) first = cdfg_prev(g, first);
        out += node_label(g, cdfg_prev(g, first)) + ": " + cdfg_get_string(g, h->node->id, DfgDirective_STR) + "\n";
    }
    return out;
}

// One row of the table. Both expected and message are compared for equality, so a surplus line, a
// missing one or a changed order fails the case. The code reaches tessel as t.c, which is why the
// messages name that file.
struct PlacementCase {
    const char *name;
    const char *code;
    const char *expected;
    const char *message; // a text tessel must print ("" : nothing but notes)
};

// GoogleTest finds this overload through the namespace of PlacementCase and prints the name of a
// failing row, where it would otherwise dump the bytes of the struct.
void PrintTo(const PlacementCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const PlacementCase kCases[] = {
{"declarator_ending_last",
 "float a, b; //brivan fixedP S 16:8\n",
 "DECLARE(b): fixedP S 16:8\n", ""},
{"parameters_and_members",
 "struct io { float re; //brivan fixedP S 16:8\n float im; };\n"
 "void f(float x, //brivan input fixedP S 16:12\n int n //brivan int S 8\n) { }\n",
 "DECLARE(re): fixedP S 16:8\nDECLARE(x): input fixedP S 16:12\nDECLARE(n): int S 8\n", ""},
{"outermost_call",
 "int g(int); int h(int);\nvoid f(void) { g(h(1)); //brivan module\n}\n",
 "FUNC_CALL(g): module\n", ""},
{"every_alternative_of_a_conditional",
 "void g(int); void h(int); int k(int);\nvoid f(int c) {\n k(c) ? g(1) : c > 2 ? h(2) : g(k(3)); //brivan module\n}\n",
 "FUNC_CALL(g): module\nFUNC_CALL(h): module\nFUNC_CALL(g): module\n", ""},
{"routed_by_keyword",
 "float g(float);\nvoid f(float x) {\n float y = g(x); //brivan module\n float z = g(x); //brivan fixedP S 8:4\n}\n",
 "FUNC_CALL(g): module\nDECLARE(z): fixedP S 8:4\n", ""},
{"missing_kind_falls_back_with_warning",
 "float g(float);\nvoid f(float x) {\n x = g(x); //brivan fixedP S 8:4\n}\n",
 "FUNC_CALL(g): fixedP S 8:4\n",
 "tessel: warning: t.c:3: directive 'fixedP S 8:4' has no declaration on its line; attached to the call\n"},
{"block_braces",
 "void f(int x) {\n { //brivan translate_off\n x = 1;\n } //brivan translate_on\n}\n",
 "STATE_BEGIN: translate_off\nSTATE_END: translate_on\n", ""},
{"region_between_statements",
 "int trace;\nvoid f(int x) {\n x = 1;\n //brivan translate_off\n trace = x;\n trace++;\n //brivan translate_on\n x = 2;\n}\n",
 "STATE_BEGIN: translate_off\nSTATE_END: translate_on\n", ""},
{"header_areas",
 "int f(int n) //brivan dummy\n{\n // brivan float\n int i;\n for (i = 0; i < n; i++) { //brivan dummy_blk\n  n--;\n }\n"
 " if (n) //brivan fixedP S 8:4\n  n = 1;\n switch (n) {\n /* brivan unroll */\n case 1: break;\n }\n return n;\n}\n",
 "FUNCTION(f): dummy\nFUNCTION(f): float\nLOOP_BEGIN: dummy_blk\nSTATE_IF: fixedP S 8:4\nSTATE_CASE: unroll\n", ""},
{"continuation_lines",
 "float g(float);\nvoid f(float x) {\n float a = 1; //brivan fixedP S 8:4\n// brivan scale 2\n x = g(a); //brivan module\n//brivan evFunc\n}\n",
 "DECLARE(a): fixedP S 8:4\nDECLARE(a): scale 2\nFUNC_CALL(g): module\nFUNC_CALL(g): evFunc\n", ""},
{"not_attached",
 "#define TWICE(x) ((x) * 2) //brivan fixedP S 8:4\nint v;\nvoid f(void) {\n v = 1; //brivan int S 8\n}\n",
 "", "tessel: warning: t.c:1: directive 'fixedP S 8:4' is not attached\n"
     "tessel: warning: t.c:4: directive 'int S 8' is not attached\n"},
{"only_brivan_comments",
 "int a; // brivanx 1\nint b; //Brivan 2\nint c; // synthesis 3\n#if 0\nint d; //brivan 4\n#endif\nint e; /* brivan int S 8 */\n",
 "DECLARE(e): int S 8\n", ""},
{"off_block_as_branch_body_keeps_its_own_begin",
 "void f(int x) {\n if (x) { //brivan translate_off\n  x = 1;\n } //brivan translate_on\n}\n",
 "STATE_BEGIN: translate_off\nSTATE_END: translate_on\n", ""},
};
// clang-format on

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, Owners) {
    const PlacementCase &c = GetParam();
    TesselResult r = run_tessel({{"t.c", c.code}});
    // Warnings leave the status at 0: the not_attached row expects two of them, no directives and
    // still a graph.
    ASSERT_EQ(r.status, 0) << r.out;
    // The graph is used on the next line, so a missing one must end the test here.
    ASSERT_TRUE(r.graph);
    EXPECT_EQ(directives_of(r.graph.get()), c.expected);
    EXPECT_EQ(r.out, c.message);
}

// The row's name becomes part of the test's name, so a new row needs one that is unique in the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Directives, Placement, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

// A translate_off block that is the direct body of a branch sits inside a
// plain block: the C writer drops the begin node of such a body, and with it
// the directive and its #if 0.
TEST(Placement, OffBlockAsBranchBodyGetsPlainBlockAround) {
    TesselResult r = run_tessel({{"t.c", "void f(int x) {\n if (x) { //brivan translate_off\n  x = 1;\n } //brivan translate_on\n}\n"}});
    ASSERT_EQ(r.status, 0) << r.out;
    CdfgGraph *g = r.graph.get();
    // The if is the first statement of f, so STARTCFG leads straight to it; the branch body is
    // then reached through its STATOPE and that node's CFG.
    int32_t ifs = cdfg_get_node(g, find_function(g, "f"), CfgFunc_STARTCFG);
    int32_t body = cdfg_get_node(g, cdfg_get_node(g, ifs, CfgStateIf_STATOPE), CfgIfThen_CFG);
    ASSERT_EQ(cdfg_kind(g, body), CFG_STATE_BEGIN);
    // The outer begin must carry no directive. The next node in the chain is the inner begin, and
    // that one holds translate_off.
    EXPECT_EQ(cdfg_get_node(g, body, CfgStateBegin_DIRECTIVE), 0);
    int32_t inner = cdfg_next(g, body);
    ASSERT_EQ(cdfg_kind(g, inner), CFG_STATE_BEGIN);
    EXPECT_NE(cdfg_get_node(g, inner, CfgStateBegin_DIRECTIVE), 0);
}

struct RegionError {
    const char *name;
    const char *code;
    const char *message;
};

TEST(Placement, UnpairedOrMisplacedRegionsAreErrors) {
    // Pairing is done within one statement list: in split_across_lists the off stands in the body
    // of f and the on in the body of the if, so each is reported as lacking a partner, at 2:2 and
    // 5:2. The column is where the comment starts, here behind one blank.
    const RegionError cases[] = {
        {"unpaired", "void f(int x) {\n //brivan translate_off\n x = 1;\n}\n",
         "tessel: error: t.c:2:2: directive 'translate_off' has no partner in its statement list\n"},
        {"split_across_lists", "void f(int x) {\n //brivan translate_off\n if (x) {\n x = 1;\n //brivan translate_on\n }\n}\n",
         "tessel: error: t.c:2:2: directive 'translate_off' has no partner in its statement list\n"
         "tessel: error: t.c:5:2: directive 'translate_on' has no partner in its statement list\n"},
        {"file_scope", "//brivan translate_off\nint x;\n//brivan translate_on\n",
         "tessel: error: t.c:1:1: directive 'translate_off' stands outside a statement list\n"
         "tessel: error: t.c:3:1: directive 'translate_on' stands outside a statement list\n"},
    };
    // EXPECT lets the loop go on after a failure, and the name after each check tells which row it
    // was.
    for (const RegionError &c : cases) {
        TesselResult r = run_tessel({{"t.c", c.code}});
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_EQ(r.out, c.message) << c.name;
        EXPECT_FALSE(r.graph) << c.name;
    }
}

} // namespace
