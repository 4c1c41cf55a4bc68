// Initialisers of converted functions' locals become assignment statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Lines = std::vector<std::string>;

// Each test builds a small graph in `c`, hands the module function to run(), and then compares the
// body as text and the declarations' INIT links. The module table is not part of `c`: modtab_free
// takes no graph, so the table is shared by the tests and is cleared on both sides of each one.
class InitTest : public ::testing::Test {
protected:
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
    CBuild c;
    // Must stay below `c`: members are initialised in the order of declaration, and this one
    // already uses the graph.
    int32_t file = c.file("a.c");

    // Runs the pass on a module `top` (built by the caller) and returns its body.
    Lines run(int32_t top) {
        // The order matters: main's call to `top` has to be in the graph before modtab_build looks
        // at it, and the pass runs after the table is built. A function that main does not call,
        // such as `other` in the last test, keeps its initialisers.
        c.main_calls(file, top);
        modtab_build(c.g);
        elab_init_to_assign(c.g);
        return c.body_of(top);
    }
};

TEST_F(InitTest, FunctionLevelInitialisersThatReadVariablesMove) {
    int32_t top = c.function(file, "top");
    int32_t x = c.param(top, "x");
    c.local(top, "y", DECL_VALTYPE_FLOAT, c.op(11, c.ref(x), c.num("2.0")));
    c.local(top, "k", DECL_VALTYPE_FLOAT, c.op(11, c.num("2.0"), c.num("3.0")));
    // The argument is constant, but the call is not, so this initialiser moves although it reads
    // no variable.
    int32_t z = c.local(top, "z", DECL_VALTYPE_FLOAT, c.call(0, {c.num("1")}, {}, "sqrt"));
    // Reads x like y does, yet has to stay: a static is initialised once, whereas an assignment
    // would run on every call.
    int32_t s = c.local(top, "s", DECL_VALTYPE_FLOAT, c.ref(x));
    cdfg_set_int(c.g, s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
    int32_t q = c.local(top, "q", DECL_VALTYPE_FLOAT, c.ref(x));
    cdfg_set_int(c.g, q, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    int32_t st = c.local(top, "st", DECL_VALTYPE_STRUCT, c.ref(x));
    int32_t arr = c.dims(c.local(top, "arr", DECL_VALTYPE_FLOAT, c.brace({c.ref(x)})), {c.num("1")});
    // Declared by a statement inside the body and not in the function's own declaration chain, so
    // its assignment belongs after that statement and not at the head.
    int32_t w = c.decl("w");
    c.init(w, c.ref(x));
    c.body(top, {c.expr_stmt(c.assign_var(x, c.num("0"))), c.decl_def({w}), c.ret(c.ref(w))});
    // y and z are assigned before `x = 0`, so they still see the value the caller passed. w is
    // declared after that statement and is assigned right behind its declaration, where x is
    // already 0.
    EXPECT_EQ(run(top), (Lines{"y = (x * 2.0);", "z = sqrt(1);", "x = 0;", "decl w", "w = x;", "return"}));
    // What stays: constant, static, const, struct and array initialisers.
    int32_t kept = 0;
    for (int32_t d = cdfg_get_node(c.g, top, CfgFunc_DECLARE); d; d = cdfg_next(c.g, d))
        if (cdfg_get_node(c.g, d, CfgDecl_INIT)) ++kept;
    // k, s, q, st and arr keep theirs; y and z have lost them. w does not count here, since it is
    // not on this chain.
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(cdfg_get_node(c.g, z, CfgDecl_INIT), 0);
    EXPECT_NE(cdfg_get_node(c.g, s, CfgDecl_INIT), 0);
    EXPECT_NE(cdfg_get_node(c.g, st, CfgDecl_INIT), 0);
    EXPECT_NE(cdfg_get_node(c.g, arr, CfgDecl_INIT), 0);
    // The new statement heads the body and names the declaration.
    int32_t first = cdfg_get_node(c.g, top, CfgFunc_STARTCFG);
    // The first statement's back link is the function itself, so inserting at the head means
    // relinking both the function and the old first statement.
    EXPECT_EQ(cdfg_prev(c.g, first), top);
    // The assignment is a chain of target port, blocking edge and value, and the operand list
    // points at the edge in the middle. The target is therefore found through cdfg_prev and the
    // value through cdfg_next.
    int32_t edge = cdfg_get_node(c.g, cdfg_get_node(c.g, first, CfgDatapath_OPELIST), DfgOpeman_OPE);
    EXPECT_EQ(cdfg_kind(c.g, edge), DFG_EDGE_BLOCKING);
    // y is the first local, so the port must refer to the head of the declaration chain.
    EXPECT_EQ(cdfg_get_node(c.g, cdfg_prev(c.g, edge), DfgPort_DECL), cdfg_get_node(c.g, top, CfgFunc_DECLARE));
    EXPECT_EQ(cdfg_prev(c.g, cdfg_next(c.g, edge)), edge);
}

TEST_F(InitTest, InnerLevelInitialisersAllMoveExceptStaticAndConst) {
    int32_t top = c.function(file, "top");
    int32_t n = c.param(top, "n", DECL_VALTYPE_INT);
    int32_t k = c.decl("k"), s = c.decl("s"), q = c.decl("q"), st = c.decl("st", DECL_VALTYPE_STRUCT);
    // const on a pointer qualifies what it points to: the pointer moves
    int32_t p = c.decl("p");
    cdfg_set_int(c.g, p, CfgDecl_POINTERCNT, 1);
    cdfg_set_int(c.g, p, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    c.init(p, c.ref(n));
    // A constant that would stay at function level; inside the loop it moves as well.
    c.init(k, c.num("1.5"));
    c.init(s, c.num("0"));
    cdfg_set_int(c.g, s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
    c.init(q, c.num("2"));
    cdfg_set_int(c.g, q, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    c.init(st, c.brace({c.num("1")}));
    int32_t loop = c.loop(0, c.ref(n), 0, {c.block({c.decl_def({k, s, q, st, p}), c.expr_stmt(c.op(63, c.ref(n)))})}, 3);
    int32_t t = c.decl("t");
    c.init(t, c.ref(n));
    int32_t branch = c.if_(c.ref(n), {c.decl_def({t})});
    c.body(top, {loop, branch});
    run(top);
    // The moved assignments keep the declaration order, k before p, and stand between the
    // declaration and the first statement that follows it. In the printed declaration an
    // initialiser that stayed shows as `s=0`, and a moved one leaves the bare name.
    EXPECT_EQ(c.loop_body(loop), (Lines{"{", "decl k s=0 q=2 st={..} p", "k = 1.5;", "p = n;", "(n--);", "}"}));
    int32_t then_part = cdfg_get_node(c.g, branch, CfgStateIf_STATOPE);
    EXPECT_EQ(c.statements(cdfg_get_node(c.g, then_part, CfgIfThen_CFG)), (Lines{"decl t", "t = n;"}));
}

// `list` is a function and not a ready node because node ids belong to one graph, and each case
// builds its own. `sizes` holds the dimensions from the outermost inwards.
struct ArrayCase {
    const char *what;
    std::vector<int> sizes;
    int32_t (*list)(CBuild &);
    Lines expected; // statements of the branch
};

int32_t nums(CBuild &c, std::vector<const char *> v) {
    std::vector<int32_t> items;
    for (const char *t : v) items.push_back(c.num(t));
    return c.brace(items);
}

// The number of assignments comes from the sizes, not from the list: {2, 2} with the single row
// {7} gives four, 7 and three zeros, while size 2 with three values gives two and drops the third.
// A flat list for a matrix is left as it is.
TEST_F(InitTest, ArraysInBlocksBecomeElementAssignmentsInRowOrder) {
    const ArrayCase cases[] = {
        {"full matrix", {2, 3},
         [](CBuild &c) { return c.brace({nums(c, {"1", "2", "3"}), nums(c, {"4", "5", "6"})}); },
         {"decl a", "a[0][0] = 1;", "a[0][1] = 2;", "a[0][2] = 3;", "a[1][0] = 4;", "a[1][1] = 5;", "a[1][2] = 6;"}},
        // C fills what the list leaves out with zeros; so do the assignments.
        {"short list", {4}, [](CBuild &c) { return nums(c, {"1", "2"}); },
         {"decl a", "a[0] = 1;", "a[1] = 2;", "a[2] = 0;", "a[3] = 0;"}},
        {"short rows", {2, 2}, [](CBuild &c) { return c.brace({nums(c, {"7"})}); },
         {"decl a", "a[0][0] = 7;", "a[0][1] = 0;", "a[1][0] = 0;", "a[1][1] = 0;"}},
        {"long list", {2}, [](CBuild &c) { return nums(c, {"1", "2", "3"}); }, {"decl a", "a[0] = 1;", "a[1] = 2;"}},
        {"flat list for a matrix stays", {2, 2}, [](CBuild &c) { return nums(c, {"1", "2", "3", "4"}); },
         {"decl a={..}"}},
    };
    for (const ArrayCase &k : cases) {
        // The table was built from the previous case's graph, which is gone by now, so it is
        // cleared before the next graph is made.
        modtab_free();
        CBuild b;
        int32_t f = b.file("a.c");
        int32_t top = b.function(f, "top");
        int32_t n = b.param(top, "n", DECL_VALTYPE_INT);
        int32_t a = b.decl("a");
        std::vector<int32_t> sizes;
        for (int size : k.sizes) sizes.push_back(b.num(std::to_string(size)));
        b.dims(a, sizes);
        b.init(a, k.list(b));
        // The branch puts the array at an inner level; at function level a brace list stays, as
        // `arr` shows in the first test.
        int32_t branch = b.if_(b.ref(n), {b.decl_def({a})});
        b.body(top, {branch});
        b.main_calls(f, top);
        modtab_build(b.g);
        elab_init_to_assign(b.g);
        int32_t then_part = cdfg_get_node(b.g, branch, CfgStateIf_STATOPE);
        EXPECT_EQ(b.statements(cdfg_get_node(b.g, then_part, CfgIfThen_CFG)), k.expected) << k.what;
    }
    modtab_free();
}

// With n as the size, the number of elements to assign or fill with zeros is unknown, so the pass
// warns and leaves the initialiser whole.
TEST_F(InitTest, ArrayWithoutConstantSizeIsReportedAndKept) {
    int32_t top = c.function(file, "top");
    int32_t n = c.param(top, "n", DECL_VALTYPE_INT);
    int32_t a = c.decl("vla");
    c.dims(a, {c.ref(n)});
    c.init(a, nums(c, {"1"}));
    // The file and line are set by hand because the warning prints them, followed by the
    // variable's name.
    cdfg_set_file_name(c.g, a, "a.c");
    cdfg_set_line(c.g, a, 12);
    int32_t loop = c.loop(0, c.ref(n), 0, {c.decl_def({a})}, 3);
    c.body(top, {loop});
    testing::internal::CaptureStdout();
    run(top);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "marnox : Warning : Not support array size, a.c:12:vla\n");
    EXPECT_EQ(c.loop_body(loop), (Lines{"decl vla={..}"}));
}

// The moved assignments run after all the declarations of their chain; an
// initialiser that stays must therefore not read a variable whose
// initialiser moved, or it would read it unset.
TEST_F(InitTest, InitialisersThatStayKeepWhatTheyReadInPlace) {
    int32_t top = c.function(file, "top");
    int32_t x = c.param(top, "x");
    // Reads x and would move on its own, but the const z below stays and reads y, so y has to stay
    // too.
    int32_t y = c.local(top, "y", DECL_VALTYPE_FLOAT, c.op(11, c.ref(x), c.num("2")));
    int32_t z = c.local(top, "z", DECL_VALTYPE_FLOAT, c.op(14, c.ref(y), c.num("1")));
    cdfg_set_int(c.g, z, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    int32_t w = c.local(top, "w", DECL_VALTYPE_FLOAT, c.ref(x)); // read by a brace list that stays
    c.dims(c.local(top, "arr", DECL_VALTYPE_FLOAT, c.brace({c.ref(w), c.num("1")})), {c.num("2")});
    c.local(top, "v", DECL_VALTYPE_FLOAT, c.ref(x)); // read by nothing that stays: moves
    int32_t t = c.decl("t"), u = c.decl("u"), r = c.decl("r");
    c.init(t, c.ref(x));
    c.init(u, c.ref(t));
    cdfg_set_int(c.g, u, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    c.init(r, c.ref(x));
    int32_t branch = c.if_(c.ref(x), {c.decl_def({t, u, r})});
    c.body(top, {branch});
    // Of the function's own locals only v moves: y is held by z, and w by the brace list of arr.
    EXPECT_EQ(run(top), (Lines{"v = x;", "if"}));
    EXPECT_NE(cdfg_get_node(c.g, y, CfgDecl_INIT), 0);
    EXPECT_NE(cdfg_get_node(c.g, w, CfgDecl_INIT), 0);
    int32_t then_part = cdfg_get_node(c.g, branch, CfgStateIf_STATOPE);
    // The same rule holds within a branch: the const u holds t in place, while r, which nothing
    // reads, moves.
    EXPECT_EQ(c.statements(cdfg_get_node(c.g, then_part, CfgIfThen_CFG)), (Lines{"decl t=x u=t r", "r = x;"}));
}

TEST_F(InitTest, UnconvertedFunctionsKeepTheirInitialisers) {
    int32_t top = c.function(file, "top");
    int32_t other = c.function(file, "other");
    int32_t x = c.param(other, "x");
    c.local(other, "y", DECL_VALTYPE_FLOAT, c.ref(x));
    int32_t t = c.decl("t");
    // A constant in a branch would move in a converted function, so finding it still there shows
    // that the inner levels are skipped too.
    c.init(t, c.num("1"));
    c.body(other, {c.if_(c.ref(x), {c.decl_def({t})})});
    run(top);
    // y is the only local of `other`, so the head of the chain is its declaration.
    EXPECT_NE(cdfg_get_node(c.g, cdfg_get_node(c.g, other, CfgFunc_DECLARE), CfgDecl_INIT), 0);
    EXPECT_NE(cdfg_get_node(c.g, t, CfgDecl_INIT), 0);
}

} // namespace
