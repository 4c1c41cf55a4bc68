// Loop bodies of converted functions become begin/end blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "modtab.h"
#include "passes.h"

namespace {

// Builds small graphs by hand, runs elab_statement_to_block on them and checks how the loop bodies
// are chained afterwards. Each test makes its loops first, and converted() then puts them into a
// function that main calls as a module and builds the module table. After the pass, body_kinds()
// reads a body back as a list of node kinds. Node ids and last_id show whether statements were
// kept and how many nodes were added.
class BlockTest : public ::testing::Test {
protected:
    // The module table is global and not owned by the fixture, so it is cleared on both sides of a
    // test. Otherwise a test could meet entries made from another test's graph.
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
    CBuild c;

    // Kinds of the statement chain under a loop's body part.
    std::vector<int32_t> body_kinds(int32_t loop) {
        std::vector<int32_t> kinds;
        // The body hangs on the last entry of the chain under the loop, so that entry's kind is
        // checked before its statements are read.
        int32_t stat = cdx_chain_last(c.g, cdfg_get_node(c.g, loop, CfgLoopBegin_CFG));
        EXPECT_EQ(cdfg_kind(c.g, stat), CFG_LOOP_STAT);
        int32_t first = cdfg_get_node(c.g, stat, CfgLoopStat_CFG);
        // Id 0 means no node, so a body without statements gives an empty list. The first
        // statement's prev link leads up to the body part, not to a sibling.
        if (first) {
            EXPECT_EQ(cdfg_prev(c.g, first), stat);
        }
        for (int32_t s = first; s; s = cdfg_next(c.g, s)) kinds.push_back(cdfg_kind(c.g, s));
        return kinds;
    }

    // A module top whose body holds the statements, called from main.
    int32_t converted(int32_t file, const std::vector<int32_t> &stmts) {
        int32_t top = c.function(file, "top");
        c.body(top, stmts);
        int32_t main_fn = c.function(file, "main");
        // The "module" directive on this call is what sets top apart from a function such as
        // `other`, which the last test leaves uncalled.
        c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
        // Must come last, because the table is built from the graph and needs main's call to be in
        // place.
        modtab_build(c.g);
        return top;
    }
};

using Kinds = std::vector<int32_t>;
const int32_t B = CFG_STATE_BEGIN, E = CFG_STATE_END, D = CFG_STATE_DATAPATH;

TEST_F(BlockTest, SingleStatementBodyIsWrappedOnce) {
    int32_t a = c.file("a.c");
    int32_t s = c.decl("s"), i = c.decl("i", DECL_VALTYPE_INT);
    int32_t stmt = c.expr_stmt(c.assign_var(s, c.ref(i)));
    int32_t loop = c.loop(c.assign_var(i, c.num("0")), c.op(18, c.ref(i), c.num("4")), c.op(61, c.ref(i)), {stmt});
    converted(a, {c.decl_def({s, i}), loop});
    elab_statement_to_block(c.g);
    EXPECT_EQ(body_kinds(loop), (Kinds{B, D, E}));
    int32_t stat = cdx_chain_last(c.g, cdfg_get_node(c.g, loop, CfgLoopBegin_CFG));
    int32_t begin = cdfg_get_node(c.g, stat, CfgLoopStat_CFG);
    int32_t end = cdx_chain_last(c.g, begin);
    // Begin and end point at each other through their jump links, so a pass that moves one must
    // keep both in step.
    EXPECT_EQ(cdfg_jump(c.g, begin), end);
    EXPECT_EQ(cdfg_jump(c.g, end), begin);
    EXPECT_EQ(cdfg_prev(c.g, stmt), begin);
    EXPECT_EQ(cdfg_prev(c.g, end), stmt);
    EXPECT_EQ(cdfg_attr_count(c.g, begin), 0);
    EXPECT_EQ(cdfg_attr_count(c.g, end), 0);
    // The highest id serves as a node count: a second run over a wrapped body must add nothing.
    int32_t nodes = c.g->last_id;
    elab_statement_to_block(c.g);
    EXPECT_EQ(c.g->last_id, nodes);
    EXPECT_EQ(body_kinds(loop), (Kinds{B, D, E}));
}

TEST_F(BlockTest, BracedAndEmptyBodies) {
    int32_t a = c.file("a.c");
    int32_t k = c.decl("k", DECL_VALTYPE_INT);
    int32_t braced = c.loop(0, c.ref(k), 0, {c.block({c.expr_stmt(c.op(63, c.ref(k)))})}, 3);
    int32_t empty = c.loop(0, c.ref(k), 0, {}, 3);
    converted(a, {c.decl_def({k}), braced, empty});
    int32_t nodes = c.g->last_id;
    elab_statement_to_block(c.g);
    EXPECT_EQ(body_kinds(braced), (Kinds{B, D, E}));
    EXPECT_EQ(body_kinds(empty), (Kinds{B, E}));
    // The braced body already starts with a begin node and is left as it is; the empty one gains
    // one begin and one end, hence 2.
    EXPECT_EQ(c.g->last_id, nodes + 2); // only the empty body got nodes
}

TEST_F(BlockTest, NestedLoopsAreWrappedButBranchesAreNot) {
    int32_t a = c.file("a.c");
    int32_t k = c.decl("k", DECL_VALTYPE_INT);
    int32_t then_stmt = c.expr_stmt(c.op(63, c.ref(k)));
    int32_t inner = c.loop(0, c.ref(k), 0, {c.expr_stmt(c.op(63, c.ref(k)))}, 3);
    int32_t in_case = c.loop(0, c.ref(k), 0, {c.expr_stmt(c.op(63, c.ref(k)))}, 4);
    // One loop sits in the else part and another in a switch case, so the pass has to descend into
    // both.
    int32_t branch = c.if_(c.ref(k), {then_stmt}, {inner});
    int32_t outer = c.loop(0, c.ref(k), 0, {branch}, 3);
    int32_t sw = c.switch_(c.ref(k), {c.num("1")}, {{in_case}});
    converted(a, {c.decl_def({k}), outer, sw});
    elab_statement_to_block(c.g);
    EXPECT_EQ(body_kinds(outer), (Kinds{B, CFG_STATE_IF, CFG_STATE_ENDIF, E}));
    EXPECT_EQ(body_kinds(inner), (Kinds{B, D, E}));
    EXPECT_EQ(body_kinds(in_case), (Kinds{B, D, E}));
    int32_t then_part = cdfg_get_node(c.g, branch, CfgStateIf_STATOPE);
    // The then part still leads straight to its statement, with no begin node between them.
    EXPECT_EQ(cdfg_get_node(c.g, then_part, CfgIfThen_CFG), then_stmt);
}

TEST_F(BlockTest, UnconvertedFunctionsAreUntouched) {
    int32_t a = c.file("a.c");
    int32_t k = c.decl("k", DECL_VALTYPE_INT);
    int32_t loop = c.loop(0, c.ref(k), 0, {c.expr_stmt(c.op(63, c.ref(k)))}, 3);
    int32_t other = c.function(a, "other");
    c.body(other, {c.decl_def({k}), loop});
    converted(a, {});
    elab_statement_to_block(c.g);
    // The lone statement stays unwrapped although the loop has the same form as those wrapped in
    // the other tests.
    EXPECT_EQ(body_kinds(loop), (Kinds{D}));
}

} // namespace
