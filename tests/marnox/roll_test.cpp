// Roll copies: which calls get a copy, its number, where it lands, and what
// it refers to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh graph in `c`; the module table is shared by the whole process and is
// emptied around it.
class RollTest : public ::testing::Test {
protected:
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
    CBuild c;
};

// `calls` and `expected` run in parallel: entry i of one belongs to entry i of the other.
struct RollCase {
    const char *what;
    std::vector<std::string> calls; // directive of each call of f in top ("" = none)
    Names expected;                 // name each call ends up with
};

TEST_F(RollTest, WhichCallsGetCopiesAndTheirNumbers) {
    // The expected numbers follow one rule: the count of plain calls of f, wherever they stand,
    // plus the roll calls before this one; 0 means the call keeps f. With "roll", "", "roll", ""
    // there are two plain calls, so the roll calls get 2 + 0 = 2 and 2 + 1 = 3.
    const RollCase cases[] = {
        {"one roll call keeps f", {"roll"}, {"f"}},
        {"second roll call copies", {"roll", "roll"}, {"f", "f_roll_0001"}},
        {"plain call before roll", {"", "roll"}, {"f", "f_roll_0001"}},
        {"plain call after roll", {"roll", ""}, {"f_roll_0001", "f"}},
        {"two plain, two roll", {"roll", "", "roll", ""}, {"f_roll_0002", "f", "f_roll_0003", "f"}},
        {"roll with more words is plain", {"roll x", "roll"}, {"f", "f_roll_0001"}},
        {"other first directive is plain", {"unroll", "roll"}, {"f", "f_roll_0001"}},
    };
    for (const RollCase &k : cases) {
        // Every round builds its own graph `b`, so the table of the round before has to go first;
        // the fixture's `c` is not used here.
        modtab_free();
        CBuild b;
        int32_t a = b.file("a.c");
        int32_t f = b.function(a, "f");
        int32_t top = b.function(a, "top");
        std::vector<int32_t> calls, stmts;
        for (const std::string &d : k.calls) {
            calls.push_back(d.empty() ? b.call(f, {}) : b.call(f, {}, {d}));
            stmts.push_back(b.expr_stmt(calls.back()));
        }
        b.body(top, stmts);
        int32_t main_fn = b.function(a, "main");
        // The "module" directive on main's call of top is what brings top, and with it the calls
        // under test, into the pass.
        b.body(main_fn, {b.expr_stmt(b.call(top, {}, {"module"}))});
        modtab_build(b.g);
        elab_roll_instances(b.g);
        Names got;
        for (int32_t call : calls) {
            got.push_back(b.name_of(call));
            // The name is held by the call node and by the function its jump leads to; a copy
            // counts as wired up only when both agree.
            EXPECT_EQ(b.name_of(cdfg_jump(b.g, call)), got.back()) << k.what; // the call reaches its copy
        }
        EXPECT_EQ(got, k.expected) << k.what;
    }
    modtab_free();
}

// Copies stand in front of the calling function, in the caller's file, with
// the call's file, and join the first module of the table.
TEST_F(RollTest, CopiesArePlacedBeforeTheCallerAndRegistered) {
    int32_t a = c.file("a.c");
    int32_t b = c.file("b.c");
    int32_t f = c.function(a, "f");
    int32_t top = c.function(b, "top");
    int32_t c1 = c.call(f, {}, {"roll"}), c2 = c.call(f, {}, {"roll"});
    // Only c2 gets the caller's file. c1 keeps the one it was made with, so the two copies are
    // looked up under different files below.
    cdfg_set_file_name(c.g, c2, "b.c");
    // The plain call comes first, so neither roll call may keep f: they get 1 + 0 = 1 and 1 + 1 =
    // 2.
    c.body(top, {c.expr_stmt(c.call(f, {})), c.expr_stmt(c1), c.expr_stmt(c2)});
    int32_t main_fn = c.function(b, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    elab_roll_instances(c.g);
    EXPECT_EQ(c.file_elements(a), (Names{"f"}));
    EXPECT_EQ(c.file_elements(b), (Names{"f_roll_0001", "f_roll_0002", "top", "main"}));
    // `top` was the first element of b.c, so placing a copy in front of it also replaces the head
    // of the file's list. The new head must point back at the file node.
    int32_t first = cdfg_get_node(c.g, b, CfgFileinfo_ELEMENT);
    EXPECT_EQ(cdfg_prev(c.g, first), b);
    // Each copy goes directly in front of the caller, so the one made last ends up as top's
    // neighbour.
    EXPECT_EQ(cdfg_prev(c.g, top), cdfg_jump(c.g, c2));
    EXPECT_STREQ(cdfg_file_name(c.g, cdfg_jump(c.g, c2)), "b.c");
    EXPECT_EQ(modtab_contains("f_roll_0002", "b.c"), 1);
    EXPECT_EQ(modtab_contains("f_roll_0001", "a.c"), 1); // c1 was made with f's file
    ModuleMember *m = modtab_head()->members;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->used, m->base); // a copy is its own base
}

// main itself is not converted, although it calls the module. Its plain call of f would make the
// number of `in_top` 1 if it were counted, and the name would become f_roll_0001.
TEST_F(RollTest, CallsInUnconvertedFunctionsAreNeitherHandledNorCounted) {
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t top = c.function(a, "top");
    int32_t in_top = c.call(f, {}, {"roll"});
    c.body(top, {c.expr_stmt(in_top)});
    int32_t main_fn = c.function(a, "main");
    int32_t in_main = c.call(f, {}, {"roll"});
    c.body(main_fn, {c.expr_stmt(c.call(f, {})), c.expr_stmt(in_main), c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    elab_roll_instances(c.g);
    EXPECT_EQ(c.name_of(in_main), "f");
    EXPECT_EQ(c.name_of(in_top), "f"); // main's plain call was not counted
}

// Roll calls count wherever they stand in statements (branches, items, loop
// bodies, assignment values) but not nested inside expressions.
TEST_F(RollTest, OnlyCallsAtTheHeadOfAnOperationCount) {
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f", DECL_VALTYPE_FLOAT);
    int32_t top = c.function(a, "top");
    int32_t x = c.local(top, "x");
    // These three and `value` stand at the head of an operation and are numbered 0 to 3 in
    // statement order, so the first keeps f. `nested` is an operand and `in_cond` a loop
    // condition; had they been counted as plain calls, the four numbers would have moved up.
    int32_t in_if = c.call(f, {}, {"roll"}), in_case = c.call(f, {}, {"roll"}), in_loop = c.call(f, {}, {"roll"});
    int32_t value = c.call(f, {}, {"roll"}), nested = c.call(f, {}, {"roll"}), in_cond = c.call(f, {}, {"roll"});
    c.body(top, {
        c.if_(c.ref(x), {c.expr_stmt(in_if)}),
        c.switch_(c.ref(x), {c.num("1")}, {{c.expr_stmt(in_case)}}),
        c.loop(0, in_cond, 0, {c.expr_stmt(in_loop)}, 3),
        c.expr_stmt(c.assign_var(x, value)),
        c.expr_stmt(c.assign_var(x, c.op(14, c.ref(x), nested))),
    });
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    elab_roll_instances(c.g);
    EXPECT_EQ((Names{c.name_of(in_if), c.name_of(in_case), c.name_of(in_loop), c.name_of(value)}),
              (Names{"f", "f_roll_0001", "f_roll_0002", "f_roll_0003"}));
    // Both carry the roll directive and still go on calling the original f.
    EXPECT_EQ(c.name_of(nested), "f");
    EXPECT_EQ(c.name_of(in_cond), "f");
}

// Copying g duplicates its roll call of h, so a second roll call of h exists only after the pass
// has begun. The first, in g, keeps h; the one inside g_roll_0001 gets number 1.
TEST_F(RollTest, RollCallsInsideCopiesMakeFurtherCopies) {
    int32_t a = c.file("a.c");
    int32_t h = c.function(a, "h");
    int32_t g = c.function(a, "g");
    c.body(g, {c.expr_stmt(c.call(h, {}, {"roll"}))});
    int32_t top = c.function(a, "top");
    c.body(top, {c.expr_stmt(c.call(g, {}, {"roll"})), c.expr_stmt(c.call(g, {}, {"roll"}))});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    elab_roll_instances(c.g);
    // g keeps h; g's copy calls a copy of h, placed in front of g's copy.
    EXPECT_EQ(c.file_elements(a), (Names{"h", "g", "h_roll_0001", "g_roll_0001", "top", "main"}));
    EXPECT_EQ(modtab_contains("h_roll_0001", "a.c"), 1);
    // Copies stand directly before their caller, which makes top's prev the copy of g. Its first
    // statement's first operation holds the call to be checked.
    int32_t g_copy = cdfg_prev(c.g, top);
    int32_t op = cdfg_get_node(c.g, cdfg_get_node(c.g, g_copy, CfgFunc_STARTCFG), CfgDatapath_OPELIST);
    int32_t call = cdfg_get_node(c.g, op, DfgOpeman_OPE);
    EXPECT_EQ(c.name_of(call), "h_roll_0001");
    // The copy of h is placed before the copy of g because that copy, not g, is its caller.
    EXPECT_EQ(cdfg_jump(c.g, call), cdfg_prev(c.g, g_copy));
}

// Recursion is refused later by the checker; the pass must still end on it.
TEST_F(RollTest, RecursiveRollCallsEnd) {
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t self = c.call(f, {}, {"roll"});
    // Two kinds of cycle are built: f calls itself directly, while p and q call each other.
    c.body(f, {c.expr_stmt(self)});
    int32_t p = c.function(a, "p");
    int32_t q = c.function(a, "q");
    c.body(p, {c.expr_stmt(c.call(q, {}, {"roll"}))});
    c.body(q, {c.expr_stmt(c.call(p, {}, {"roll"}))});
    int32_t top = c.function(a, "top");
    // Each function is rolled twice from top so that copies of members of both cycles have to be
    // made; a single call could have kept the original.
    c.body(top, {c.expr_stmt(c.call(f, {}, {"roll"})), c.expr_stmt(c.call(f, {}, {"roll"})),
                 c.expr_stmt(c.call(p, {}, {"roll"})), c.expr_stmt(c.call(p, {}, {"roll"}))});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    elab_roll_instances(c.g);
    EXPECT_EQ(c.name_of(self), "f"); // a function's call of itself is ignored
    // Roll calls of p stand in q and twice in top: one keeps p and two get copies. Each copy of p
    // then holds a roll call of q, which gives q_roll_0001 and q_roll_0002, each in front of the p
    // copy that calls it.
    Names all = c.file_elements(a);
    // p's copies call copies of q; those calls of p lead back into the chain
    // of calls that made them and stay as they are.
    EXPECT_EQ(all, (Names{"f", "p", "q", "f_roll_0001", "q_roll_0001", "p_roll_0001", "q_roll_0002", "p_roll_0002",
                          "top", "main"}));
}

TEST_F(RollTest, CopyRefersToItsOwnDeclarations) {
    int32_t a = c.file("a.c");
    int32_t glob = c.global(a, "gl");
    int32_t f = c.function(a, "f");
    int32_t x = c.param(f, "x");
    int32_t y = c.local(f, "y");
    // The body reads a parameter, a local and a global and writes the last two, so that own and
    // shared declarations are both covered, inside a loop as well as outside.
    c.body(f, {c.expr_stmt(c.assign_var(y, c.op(11, c.ref(x), c.ref(glob)))),
               c.loop(0, c.ref(y), 0, {c.expr_stmt(c.assign_var(glob, c.ref(y)))}, 3)});
    int32_t top = c.function(a, "top");
    // The plain call keeps f, so the roll call after it must get a copy.
    c.body(top, {c.expr_stmt(c.call(f, {c.num("1")})), c.expr_stmt(c.call(f, {c.num("2")}, {"roll"}))});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    // Ids grow as nodes are made, so this value separates the nodes of the input graph from those
    // the pass adds.
    int32_t before = c.g->last_id;
    elab_roll_instances(c.g);
    int32_t copy = cdfg_prev(c.g, top);
    ASSERT_EQ(c.name_of(copy), "f_roll_0001");
    // f has one parameter and one local, so the head of each list in the copy is the copied x or
    // y.
    int32_t cx = cdfg_get_node(c.g, copy, CfgFunc_ARGLIST), cy = cdfg_get_node(c.g, copy, CfgFunc_DECLARE);
    int ports = 0;
    for (int32_t kind : {DFG_INPUT_VAR, DFG_OUTPUT_VAR})
        for (int32_t port : c.nodes_of_kind(kind, before + 1)) {
            std::string name = cdfg_get_string(c.g, port, DfgPort_NAME);
            int32_t decl = cdfg_get_node(c.g, port, DfgPort_DECL);
            // Parameters and locals must lead to the copy's declarations, while the global stays
            // shared; otherwise the copy would work on a variable of its own.
            EXPECT_EQ(decl, name == "x" ? cx : name == "y" ? cy : glob) << name;
            ++ports;
        }
    // The assignment has three ports (y, x, gl), the loop condition one (y) and the loop body two
    // (gl, y). The exact count also keeps the loop above from passing with no ports visited.
    EXPECT_EQ(ports, 6);
    for (int32_t kind : {DFG_INPUT_VAR, DFG_OUTPUT_VAR})
        for (int32_t port : c.nodes_of_kind(kind, 1, before)) {
            int32_t decl = cdfg_get_node(c.g, port, DfgPort_DECL);
            // The original ports must not have been redirected to the copy's declarations.
            EXPECT_TRUE(decl == x || decl == y || decl == glob);
        }
}

} // namespace
