// The statement passes on hand-built graphs, for what the written C does not
// show: one operation per datapath statement with its position and place,
// the message for a top node no rule covers, and the links of new nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "cdfg_temps.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Lines = std::vector<std::string>;

// Two process-wide stores are in play, the module table and the collected names; both are released
// after each test, while the graph `c` belongs to the test object.
class SplitGraphTest : public ::testing::Test {
protected:
    void SetUp() override { modtab_free(); }
    void TearDown() override {
        modtab_free();
        cdx_free_names();
    }
    CBuild c;
    int32_t file = c.file("a.c");

    // Call this once the functions are built and before the pass: the call from main makes top a
    // module, modtab_build reads that from the graph, and the names are collected before a pass
    // has to invent new ones.
    void make_module(int32_t top) {
        c.main_calls(file, top);
        modtab_build(c.g);
        cdx_collect_names(c.g);
    }
    // Counts the operations chained in one datapath statement; 0 when its list is empty.
    int32_t operations(int32_t statement) {
        int32_t n = 0;
        for (int32_t op = cdfg_get_node(c.g, statement, CfgDatapath_OPELIST); op; op = cdfg_next(c.g, op)) ++n;
        return n;
    }
};

TEST_F(SplitGraphTest, EachOperationGetsAStatementOfItsOwnBeforeTheBlockEnd) {
    int32_t top = c.function(file, "top");
    int32_t x = c.local(top, "x"), y = c.local(top, "y"), z = c.local(top, "z");
    int32_t stmt = c.expr_stmt(c.assign_var(x, c.num("1")));
    cdfg_set_line(c.g, stmt, 42);
    int32_t holder = cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST);
    // Appending to the first holder gives one statement with three operations, which is the state
    // the pass has to undo.
    cdfg_append(c.g, holder, c.oplist(c.assign_var(y, c.ref(x))));
    cdfg_append(c.g, holder, c.oplist(c.assign_var(z, c.ref(y))));
    int32_t single = c.expr_stmt(c.assign_var(z, c.num("2")));
    int32_t begin = c.block({stmt, single});
    c.body(top, {begin});
    cdfg_set_prev(c.g, begin, 0); // the pass repairs a body that does not name its owner
    make_module(top);

    elab_split_datapath(c.g);

    EXPECT_EQ(c.body_of(top), (Lines{"{", "x = 1;", "y = x;", "z = y;", "z = 2;", "}"}));
    EXPECT_EQ(cdfg_prev(c.g, begin), top);
    // `stmt` must survive as the first of the split statements, so the walk can start from it.
    int32_t s = stmt;
    for (int k = 0; k < 4; ++k, s = cdfg_next(c.g, s)) {
        EXPECT_EQ(operations(s), 1);
        if (k < 3) {
            EXPECT_EQ(cdfg_line(c.g, s), 42) << k;
        }
        EXPECT_EQ(cdfg_prev(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST)), s);
        // This also covers the step from the last statement to the block end, whose prev has to be
        // moved to the newly inserted neighbour.
        EXPECT_EQ(cdfg_prev(c.g, cdfg_next(c.g, s)), s);
    }
    EXPECT_EQ(cdfg_kind(c.g, s), CFG_STATE_END);
}

TEST_F(SplitGraphTest, FunctionsOutsideTheModulesKeepTheirLists) {
    int32_t top = c.function(file, "top");
    int32_t other = c.function(file, "other");
    // `other` is called from nowhere, so its statement keeps both operations.
    int32_t x = c.local(other, "x"), y = c.local(other, "y");
    int32_t stmt = c.expr_stmt(c.assign_var(x, c.num("1")));
    cdfg_append(c.g, cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST), c.oplist(c.assign_var(y, c.ref(x))));
    c.body(other, {stmt});
    make_module(top);
    elab_split_datapath(c.g);
    EXPECT_EQ(operations(stmt), 2);
}

TEST_F(SplitGraphTest, ATopNodeWithoutARuleIsReportedAndKept) {
    int32_t top = c.function(file, "top");
    // A bare constant as a whole statement is the top node without a rule; its id and kind are
    // what the message must name.
    int32_t constant = cdx_create_const(c.g, "5", 5, 3, 0, 0, 0);
    int32_t stmt = c.expr_stmt(constant);
    c.body(top, {stmt});
    make_module(top);
    // Capturing starts after the graph and tables are set up, so the text compared below is the
    // output of the pass alone, and exactly one message is allowed.
    testing::internal::CaptureStdout();
    elab_split_expressions(c.g);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR : Illegal node : " + std::to_string(constant) + ", " + std::to_string(DFG_INPUT_CONST) + "\n");
    EXPECT_EQ(cdfg_get_node(c.g, cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST), DfgOpeman_OPE), constant);
}

// The temporary of a pulled-out value heads the function's declarations,
// its assignment's target has no prev (so a copy of the statement does not
// climb into its holder), and the value points back at the edge.
TEST_F(SplitGraphTest, NewAssignmentsAreLinkedLikeTheFrontEndsOwn) {
    int32_t top = c.function(file, "top");
    int32_t a = c.local(top, "a", DECL_VALTYPE_INT), b = c.local(top, "b", DECL_VALTYPE_INT);
    int32_t x = c.local(top, "x", DECL_VALTYPE_INT);
    // x = (a / b) + a: the division is an operand of the sum and must be computed in an assignment
    // of its own first.
    int32_t stmt = c.expr_stmt(c.assign_var(x, c.op(CALC_Add, c.op(CALC_Div, c.ref(a), c.ref(b)), c.ref(a))));
    c.body(top, {stmt});
    make_module(top);
    // The first pass leaves the new assignment in the same statement's list; the second gives each
    // operation a statement.
    elab_split_expressions(c.g);
    elab_split_datapath(c.g);

    EXPECT_EQ(c.body_of(top), (Lines{"__brivan_tmp_000000 = (a / b);", "x = (__brivan_tmp_000000 + a);"}));
    // a, b and x were declared earlier, so finding the temporary at the head shows that it was put
    // in front of them. It takes the int type of the division it holds.
    int32_t tmp = cdfg_get_node(c.g, top, CfgFunc_DECLARE);
    EXPECT_STREQ(cdfg_get_string(c.g, tmp, CfgDecl_NAME), "__brivan_tmp_000000");
    EXPECT_EQ(cdfg_get_int(c.g, tmp, CfgDecl_VALTYPE), DECL_VALTYPE_INT);
    EXPECT_EQ(cdfg_prev(c.g, tmp), top);
    // The new assignment comes first, so the original statement node now carries it and x = ...
    // has moved to the next statement. From the edge, prev leads to the target and next to the
    // value.
    int32_t edge = cdfg_get_node(c.g, cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST), DfgOpeman_OPE);
    int32_t target = cdfg_prev(c.g, edge);
    EXPECT_EQ(cdfg_kind(c.g, target), DFG_OUTPUT_VAR);
    EXPECT_EQ(cdfg_get_node(c.g, target, DfgPort_DECL), tmp);
    EXPECT_EQ(cdfg_prev(c.g, target), 0);
    EXPECT_EQ(cdfg_prev(c.g, cdfg_next(c.g, edge)), edge);
}

TEST_F(SplitGraphTest, RemakeSplitsChainsAndShrinksParenthesisRuns) {
    int32_t top = c.function(file, "top");
    int32_t w = c.local(top, "w"), x = c.local(top, "x"), y = c.local(top, "y"), z = c.local(top, "z");
    // w = (x = (y = z)): each inner assignment is the value of the one around it.
    int32_t inner = c.assign(c.port(DFG_OUTPUT_VAR, x), c.assign(c.port(DFG_OUTPUT_VAR, y), c.ref(z)));
    int32_t chain = c.expr_stmt(c.assign_var(w, inner));
    int32_t doubled = c.wrap(c.ref(y)); // x = ((y));
    int32_t parens = c.expr_stmt(c.assign_var(x, doubled));
    c.body(top, {chain, parens});
    make_module(top);
    elab_remake_dfg(c.g);

    // The chain is unrolled from the inside out, so each variable is written before it is read.
    // The fourth line is the separate parenthesis statement that follows.
    EXPECT_EQ(c.statements(chain), (Lines{"y = z;", "x = y;", "w = x;", "x = y;"}));
    // All three assignments still share one statement, because elab_split_datapath is not run
    // here.
    EXPECT_EQ(operations(chain), 3);
    // The parenthesis node itself stays in place, followed directly by the variable, which must
    // point back at it.
    int32_t after = cdfg_next(c.g, doubled);
    EXPECT_EQ(cdfg_kind(c.g, after), DFG_INPUT_VAR);
    EXPECT_EQ(cdfg_prev(c.g, after), doubled);
}

// One selection t = c ? a : b per case, with the types of its three operands and the number of
// temporaries it should need.
struct ConditionalCase {
    const char *name;
    int32_t target, left, right; // value types; 0 for a float constant in that branch
    int32_t target_pointers;
    int temporaries;             // branches read through a temporary
};

// t = c ? a : b: a variable branch of the other floating type is read
// through a temporary of the target's type; constants, long double and
// pointer targets stay.
TEST(SplitConditionalValues, VariableBranchesOfTheOtherFloatingType) {
    const ConditionalCase cases[] = {
        {"all double", DECL_VALTYPE_DOUBLE, DECL_VALTYPE_DOUBLE, DECL_VALTYPE_DOUBLE, 0, 0},
        {"float branch", DECL_VALTYPE_DOUBLE, DECL_VALTYPE_FLOAT, DECL_VALTYPE_DOUBLE, 0, 1},
        {"two double branches into a float", DECL_VALTYPE_FLOAT, DECL_VALTYPE_DOUBLE, DECL_VALTYPE_DOUBLE, 0, 2},
        {"constant branch", DECL_VALTYPE_DOUBLE, 0, DECL_VALTYPE_FLOAT, 0, 1},
        {"long double target", CDFG_VALTYPE_LONGDOUBLE, DECL_VALTYPE_FLOAT, DECL_VALTYPE_FLOAT, 0, 0},
        {"pointer target", DECL_VALTYPE_DOUBLE, DECL_VALTYPE_FLOAT, DECL_VALTYPE_FLOAT, 1, 0},
    };
    for (const ConditionalCase &k : cases) {
        // This test has no fixture, so it clears the table itself, before each graph and once more
        // at the end.
        modtab_free();
        CBuild c;
        int32_t file = c.file("a.c");
        int32_t top = c.function(file, "top");
        int32_t t = c.local(top, "t", k.target);
        cdfg_set_int(c.g, t, CfgDecl_POINTERCNT, k.target_pointers);
        int32_t cond = c.local(top, "c", DECL_VALTYPE_INT);
        // Only the left branch can be a constant; the right type is always used to declare a
        // variable.
        int32_t left = k.left ? c.ref(c.local(top, "a", k.left)) : c.num("1.0f");
        int32_t right = c.ref(c.local(top, "b", k.right));
        int32_t select = c.op(CALC_LogCond, left, right);
        int32_t condition = c.ref(cond);
        // The condition is attached by hand, so both the field and the way back have to be set.
        cdfg_set_node(c.g, select, DfgOpe_COND, condition);
        cdfg_set_prev(c.g, condition, select);
        int32_t stmt = c.expr_stmt(c.assign_var(t, select));
        c.body(top, {stmt});
        c.main_calls(file, top);
        modtab_build(c.g);
        cdx_collect_names(c.g);
        elab_remake_dfg(c.g);

        int32_t ops = 0;
        for (int32_t op = cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST); op; op = cdfg_next(c.g, op)) ++ops;
        // Each temporary adds one assignment in front of the selection: two double branches into a
        // float give 1 + 2 = 3 operations.
        EXPECT_EQ(ops, 1 + k.temporaries) << k.name;
        int32_t first = cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST);
        // Even when a new assignment has taken the head of the list, the first operation must
        // point back at the statement.
        EXPECT_EQ(cdfg_prev(c.g, first), stmt) << k.name;
        if (k.temporaries > 0) {
            int32_t tmp = cdfg_get_node(c.g, top, CfgFunc_DECLARE);
            EXPECT_EQ(cdfg_get_int(c.g, tmp, CfgDecl_VALTYPE), k.target) << k.name;
            // With a constant on the left the replaced branch is the right one; in the other cases
            // with temporaries the left one is replaced. The new read must hang on the selection
            // like the old.
            int32_t branch = cdfg_get_node(c.g, select, k.left ? DfgOpe_LEFT : DfgOpe_RIGHT);
            EXPECT_EQ(cdfg_kind(c.g, branch), DFG_INPUT_VAR) << k.name;
            EXPECT_EQ(cdfg_prev(c.g, branch), select) << k.name;
        }
        // Names are collected anew for each graph, so they are released at the end of every round.
        cdx_free_names();
    }
    modtab_free();
}

} // namespace
