// Trip counts of counted loops, built as the front end writes `for` loops.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cdfg_edit.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;

// The three ways the step can be written. In each, the step's operation list names node 22, but
// what stands there differs: an operation with two operands, an operation with one, or the edge of
// an assignment.
enum StepForm { kCompound, kIncrement, kAssign };

// One counted loop as plain numbers, which loop_text turns into graph text. The tables fill it by
// position, so reordering the fields would silently change the meaning of rows, above all where
// neighbours are both int32_t.
struct Loop {
    int32_t start;
    // Written into the graph as given, in the order of the operands: `10 > i` is CALC_Gre with
    // bound_first set, not CALC_Les.
    int32_t compare;       // CALC_Les .. CALC_GreEq
    int32_t bound;
    bool bound_first;      // `bound OP i` instead of `i OP bound`
    StepForm form;
    int32_t step_op;       // compound code, increment code or the operation of i = i OP c
    // Not read for kIncrement, where the rows put 0.
    int32_t step;
    // Read only for kAssign; the compound form has the variable on the left whatever this says.
    bool step_const_first; // i = c OP i
};

// Writes two nodes, the operand `id` and the edge `id - 1` in front of it, so the caller must keep
// both ids free and let the owner name `id - 1`. For example operand(false, 8, 6, 0) gives edge 7
// with p=6 n=8, then constant 8 with p=7 and value 0.
std::string operand(bool is_var, int32_t id, int32_t parent, int32_t value) {
    std::string n = std::to_string(id), w = std::to_string(id - 1);
    std::string line = w + " DFG_EDGE_PRESEDENCE p=" + std::to_string(parent) + " n=" + n + "\n" + n;
    // A variable is a read of declaration 1, the same one the init part assigns; `value` is
    // ignored here.
    if (is_var) return line + " DFG_INPUT_VAR p=" + w + " DfgPort_NAME=\"i\" DfgPort_DECL=#1\n";
    // The shape test searches for pieces of this text, such as node 8 with its value 0, so a
    // change of spacing or attribute order here must be made there too.
    return line + " DFG_INPUT_CONST p=" + w + " DfgInputCnst_STRVALUE=\"" + std::to_string(value) +
           "\" DfgInputCnst_INTVALUE=" + std::to_string(value) + "\n";
}

// for (i = start; i OP bound; step) ;  with the loop begin as node 2.
std::string loop_text(const Loop &l, const std::string &directives = "") {
    // The ids are fixed, as tests name them: 1 is the declaration of i, and the parts 3, 10, 20
    // and 30 form a chain hanging from the loop's CfgLoopBegin_CFG, while the loop's own next is
    // its end, 31. Bound and variable swap places through the opposite flags given to operands 14
    // and 16, so exactly one of them reads i. Directive text must start its chain at node 40,
    // since that is the id the attribute names.
    std::string t = "1 CFG_DECLARE CfgDecl_NAME=\"i\"\n"
                    "2 CFG_LOOP_BEGIN n=31 j=31 CfgLoopBegin_LOOPTYPE=5 CfgLoopBegin_CFG=#3" +
                    std::string(directives.empty() ? "" : " CfgLoopBegin_DIRECTIVE=#40") +
                    "\n"
                    "3 CFG_LOOP_INIT p=2 n=10 CfgLoopInit_OPELIST=#4\n"
                    "4 DFG_MANAGE_OPERATION p=3 DfgOpeman_OPE=#6\n"
                    "5 DFG_OUTPUT_VAR n=6 DfgPort_NAME=\"i\" DfgPort_DECL=#1\n"
                    "6 DFG_EDGE_BLOCKING p=5 n=7\n" +
                    operand(false, 8, 6, l.start) +
                    "10 CFG_LOOP_COND p=3 n=20 CfgLoopCond_CONDOPE=#11\n"
                    "11 DFG_MANAGE_OPERATION p=10 DfgOpeman_OPE=#12\n"
                    "12 DFG_OPERATION p=11 DfgOpe_TYPE=" +
                    std::to_string(l.compare) + " DfgOpe_LEFT=#13 DfgOpe_RIGHT=#15\n" +
                    operand(!l.bound_first, 14, 12, l.bound) + operand(l.bound_first, 16, 12, l.bound) +
                    "20 CFG_LOOP_STEP p=10 n=30 CfgLoopStep_OPELIST=#21\n"
                    "21 DFG_MANAGE_OPERATION p=20 DfgOpeman_OPE=#22\n";
    std::string op = std::to_string(l.step_op);
    switch (l.form) {
    // i is operand 24 and the constant operand 26, reached through the edges 23 and 25.
    case kCompound:
        t += "22 DFG_OPERATION DfgOpe_TYPE=" + op + " DfgOpe_LEFT=#23 DfgOpe_RIGHT=#25\n" + operand(true, 24, 22, 0) +
             operand(false, 26, 22, l.step);
        break;
    // There is no right operand and no constant: a step of one has to come from the operation code
    // itself.
    case kIncrement: t += "22 DFG_OPERATION DfgOpe_TYPE=" + op + " DfgOpe_LEFT=#23\n" + operand(true, 24, 22, 0); break;
    // Node 22 is now the assignment's edge, with its target 27 before it and the operation moved
    // to 28. `i = 2 + i` makes 24 the constant and 26 the variable; without step_const_first they
    // trade places.
    case kAssign:
        t += "27 DFG_OUTPUT_VAR n=22 DfgPort_NAME=\"i\" DfgPort_DECL=#1\n"
             "22 DFG_EDGE_BLOCKING p=27 n=28\n"
             "28 DFG_OPERATION p=22 DfgOpe_TYPE=" +
             op + " DfgOpe_LEFT=#23 DfgOpe_RIGHT=#25\n" + operand(!l.step_const_first, 24, 28, l.step) +
             operand(l.step_const_first, 26, 28, l.step);
        break;
    }
    // The directives come last and must be complete lines. Node 30 has no next, so the chain of
    // parts ends with the body.
    return t + "30 CFG_LOOP_STAT p=20\n31 CFG_LOOP_END p=2 j=2\n" + directives;
}

// Counts follow the values i takes while the condition holds: `1 < 100 by *= 2` passes 1, 2, 4, 8,
// 16, 32, 64 and gives 7, and 100 divided by 10 passes 100, 10, 1, which is 3 rounds above 0 but 2
// above 1. A start equal to a strict bound gives 0, a start beyond it -1. A constant on the left
// is accepted for + and *, not for - and /. The last row visits INT_MIN, -1 and INT_MAX - 1; one
// more step would leave the int range.
TEST(LoopTripCount, CountedLoops) {
    struct Case {
        const char *what;
        Loop loop;
        int32_t count; // -1: unknown
    } cases[] = {
        {"0 < 10 by += 3", {0, CALC_Les, 10, false, kCompound, CALC_AddEqu, 3, false}, 4},
        {"0 <= 10 by += 5", {0, CALC_LesEq, 10, false, kCompound, CALC_AddEqu, 5, false}, 3},
        {"0 <= 9 by += 5 stops at 5", {0, CALC_LesEq, 9, false, kCompound, CALC_AddEqu, 5, false}, 2},
        {"5 < 5 never runs", {5, CALC_Les, 5, false, kCompound, CALC_AddEqu, 1, false}, 0},
        {"5 <= 5 runs once", {5, CALC_LesEq, 5, false, kCompound, CALC_AddEqu, 1, false}, 1},
        {"i++", {0, CALC_Les, 5, false, kIncrement, CALC_IncP, 0, false}, 5},
        {"++i", {-3, CALC_LesEq, 3, false, kIncrement, CALC_PInc, 0, false}, 7},
        {"10 > i mirrored", {0, CALC_Gre, 10, true, kIncrement, CALC_IncP, 0, false}, 10},
        {"10 >= i mirrored", {0, CALC_GreEq, 10, true, kIncrement, CALC_IncP, 0, false}, 11},
        {"10 > 0 by -= 3", {10, CALC_Gre, 0, false, kCompound, CALC_SubEqu, 3, false}, 4},
        {"10 >= -2 by -= 3", {10, CALC_GreEq, -2, false, kCompound, CALC_SubEqu, 3, false}, 5},
        {"10 >= 0 by -= 5", {10, CALC_GreEq, 0, false, kCompound, CALC_SubEqu, 5, false}, 3},
        {"i-- from 5 above 0", {5, CALC_Gre, 0, false, kIncrement, CALC_DeclP, 0, false}, 5},
        {"--i", {5, CALC_GreEq, 0, false, kIncrement, CALC_PDec, 0, false}, 6},
        {"1 < 100 by *= 2", {1, CALC_Les, 100, false, kCompound, CALC_MulEqu, 2, false}, 7},
        {"1 <= 64 by *= 2", {1, CALC_LesEq, 64, false, kCompound, CALC_MulEqu, 2, false}, 7},
        {"100 > 1 by /= 10", {100, CALC_Gre, 1, false, kCompound, CALC_DivEqu, 10, false}, 2},
        {"100 > 0 by /= 10", {100, CALC_Gre, 0, false, kCompound, CALC_DivEqu, 10, false}, 3},
        {"100 >= 1 by /= 10", {100, CALC_GreEq, 1, false, kCompound, CALC_DivEqu, 10, false}, 3},
        {"i = i + 2", {0, CALC_Les, 10, false, kAssign, CALC_Add, 2, false}, 5},
        {"i = 2 + i", {0, CALC_Les, 10, false, kAssign, CALC_Add, 2, true}, 5},
        {"i = i - 2", {10, CALC_Gre, 0, false, kAssign, CALC_Sub, 2, false}, 5},
        {"i = i * 3", {1, CALC_Les, 81, false, kAssign, CALC_Mul, 3, false}, 4},
        {"i = 3 * i", {1, CALC_LesEq, 81, false, kAssign, CALC_Mul, 3, true}, 5},
        {"i = i / 2", {64, CALC_Gre, 1, false, kAssign, CALC_Div, 2, false}, 6},
        {"the whole int range but one", {0, CALC_Les, INT_MAX, false, kIncrement, CALC_IncP, 0, false}, INT_MAX},
        // No count: the loop does not move toward its bound, or never ends.
        {"starts above its bound", {10, CALC_Les, 5, false, kCompound, CALC_AddEqu, 1, false}, -1},
        {"step 0", {0, CALC_Les, 5, false, kCompound, CALC_AddEqu, 0, false}, -1},
        {"negative step", {0, CALC_Les, 5, false, kCompound, CALC_AddEqu, -1, false}, -1},
        {"counts up against >", {0, CALC_Gre, 5, false, kCompound, CALC_AddEqu, 1, false}, -1},
        {"counts down against <", {10, CALC_Les, 0, false, kCompound, CALC_SubEqu, 1, false}, -1},
        {"multiplies 0", {0, CALC_Les, 100, false, kCompound, CALC_MulEqu, 2, false}, -1},
        {"multiplies by 1", {1, CALC_Les, 100, false, kCompound, CALC_MulEqu, 1, false}, -1},
        {"divides down to 0 >= 0", {100, CALC_GreEq, 0, false, kCompound, CALC_DivEqu, 10, false}, -1},
        {"divides down to 0 > -1", {100, CALC_Gre, -1, false, kCompound, CALC_DivEqu, 10, false}, -1},
        {"i = 10 - i", {0, CALC_Gre, -5, false, kAssign, CALC_Sub, 10, true}, -1},
        {"i = 64 / i", {64, CALC_Gre, 1, false, kAssign, CALC_Div, 2, true}, -1},
        {"i = i % 3", {0, CALC_Les, 10, false, kAssign, CALC_Mod, 3, false}, -1},
        {"i *= ... compared with ==", {0, CALC_Eq, 10, false, kCompound, CALC_AddEqu, 1, false}, -1},
        {"i %= 3", {0, CALC_Les, 10, false, kCompound, CALC_ModEqu, 3, false}, -1},
        // 2^32 and 2^32 - 1 rounds do not fit the count.
        {"INT_MIN <= INT_MAX", {INT_MIN, CALC_LesEq, INT_MAX, false, kIncrement, CALC_IncP, 0, false}, -1},
        {"INT_MIN < INT_MAX", {INT_MIN, CALC_Les, INT_MAX, false, kIncrement, CALC_IncP, 0, false}, -1},
        {"INT_MAX >= INT_MIN", {INT_MAX, CALC_GreEq, INT_MIN, false, kCompound, CALC_SubEqu, 1, false}, -1},
        {"big steps over the whole range", {INT_MIN, CALC_LesEq, INT_MAX, false, kCompound, CALC_AddEqu, INT_MAX, false}, 3},
    };
    for (const Case &c : cases) {
        Graph g(loop_text(c.loop));
        LoopTripInfo info;
        // The return value tells only whether a count was found, so a loop of 0 rounds still
        // returns 0.
        EXPECT_EQ(cdx_loop_trip_count(g, 2, &info), c.count < 0 ? -1 : 0) << c.what;
        EXPECT_EQ(info.trip_count, c.count) << c.what;
    }
}

// Start, bound and step all differ, so a mixed-up field shows. The loop is `100 > i` with `i = 3 *
// i`, both written the reverse way round, to check that the record holds the form with i on the
// left.
TEST(LoopTripCount, RecordsTheLoopsParts) {
    Graph g(loop_text({7, CALC_Gre, 100, true, kAssign, CALC_Mul, 3, true}));
    LoopTripInfo info;
    // Stops the test on failure, as the fields below are expected only of a loop that was counted.
    ASSERT_EQ(cdx_loop_trip_count(g, 2, &info), 0);
    EXPECT_EQ(info.loop, 2);
    EXPECT_EQ(info.init_part, 3);
    EXPECT_EQ(info.cond_part, 10);
    EXPECT_EQ(info.step_part, 20);
    EXPECT_EQ(info.body_part, 30);
    // The next value, 189, fails i < 100.
    EXPECT_EQ(info.trip_count, 3); // 7, 21, 63
    EXPECT_EQ(info.start, 7);
    EXPECT_EQ(info.compare, CALC_Les); // 100 > i is i < 100
    EXPECT_EQ(info.bound, 100);
    EXPECT_EQ(info.step_value, 3);
    EXPECT_EQ(info.step_op, CALC_Mul);
    // The id of the declaration, not of one of the ports that read or write i.
    EXPECT_EQ(info.loop_var, 1);
    EXPECT_EQ(info.directive_mode, 0);
    EXPECT_EQ(info.directive_count, 0);
}

// The directive's type picks the mode: 29 gives 1, 30 gives 2, and a chain with neither gives 0,
// even if its text says "unroll 9". Only type 29 has its number read: separators before it and
// text after it are skipped, so "unroll:\t16 x" gives 16, and a missing number or string gives 0.
TEST(LoopTripCount, Directives) {
    Loop loop{0, CALC_Les, 4, false, kIncrement, CALC_IncP, 0, false};
    struct Case {
        const char *directives;
        // `count` is the number expected from the directive's text, not the loop's trip count.
        int32_t mode, count;
    } cases[] = {
        {"40 INFO_DIRECTIVE p=2 n=41 DfgDirective_TYPE=55 DfgDirective_STR=\"fixedP\"\n"
         "41 INFO_DIRECTIVE p=40 DfgDirective_TYPE=29 DfgDirective_STR=\"unroll 4\"\n",
         1, 4},
        {"40 INFO_DIRECTIVE p=2 DfgDirective_TYPE=29 DfgDirective_STR=\"unroll:\t16 x\"\n", 1, 16},
        {"40 INFO_DIRECTIVE p=2 DfgDirective_TYPE=29 DfgDirective_STR=\"unroll\"\n", 1, 0},
        {"40 INFO_DIRECTIVE p=2 DfgDirective_TYPE=29\n", 1, 0},
        // The first type 29 wins over an earlier type 30.
        {"40 INFO_DIRECTIVE p=2 n=41 DfgDirective_TYPE=30 DfgDirective_STR=\"keep\"\n"
         "41 INFO_DIRECTIVE p=40 DfgDirective_TYPE=29 DfgDirective_STR=\"unroll 2\"\n",
         1, 2},
        {"40 INFO_DIRECTIVE p=2 DfgDirective_TYPE=30 DfgDirective_STR=\"keep 9\"\n", 2, 0},
        {"40 INFO_DIRECTIVE p=2 DfgDirective_TYPE=55 DfgDirective_STR=\"unroll 9\"\n", 0, 0},
    };
    for (const Case &c : cases) {
        Graph g(loop_text(loop, c.directives));
        LoopTripInfo info;
        EXPECT_EQ(cdx_loop_trip_count(g, 2, &info), 0) << c.directives;
        // The loop runs for i = 0 to 3 whatever the directive asks, so "unroll 2" or "unroll 16"
        // must leave this at 4.
        EXPECT_EQ(info.trip_count, 4) << c.directives;
        EXPECT_EQ(info.directive_mode, c.mode) << c.directives;
        EXPECT_EQ(info.directive_count, c.count) << c.directives;
    }
}

// Each row makes a single edit to a loop that counts 10 rounds, so the -1 can be put down to that
// edit.
TEST(LoopTripCount, ShapesThatAreNotCountedLoops) {
    const std::string base = loop_text({0, CALC_Les, 10, false, kIncrement, CALC_IncP, 0, false});
    // Edits the first match in a copy, leaving `base` intact for the next row. The check on `at`
    // does not stop the test: if the text is not found, the replace below throws
    // std::out_of_range, which is what happens when loop_text or operand changes its wording.
    auto replace = [&](const std::string &from, const std::string &to) {
        std::string t = base;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        const char *what;
        // Holds its own string, because replace returns a temporary that a pointer would outlive.
        std::string text;
    } cases[] = {
        {"a while loop has no init or step", replace("CfgLoopBegin_CFG=#3", "CfgLoopBegin_CFG=#10")},
        {"no body part", replace("30 CFG_LOOP_STAT p=20\n", "")},
        {"two init operations", replace("4 DFG_MANAGE_OPERATION p=3 DfgOpeman_OPE=#6\n",
                                        "4 DFG_MANAGE_OPERATION p=3 n=9 DfgOpeman_OPE=#6\n9 DFG_MANAGE_OPERATION p=4\n")},
        {"init is not an assignment", replace("DfgOpeman_OPE=#6", "DfgOpeman_OPE=#7")},
        {"init stores into memory", replace("5 DFG_OUTPUT_VAR", "5 DFG_OUTPUT_MEM")},
        {"init from a variable", replace("8 DFG_INPUT_CONST p=7 DfgInputCnst_STRVALUE=\"0\" DfgInputCnst_INTVALUE=0",
                                         "8 DFG_INPUT_VAR p=7 DfgPort_NAME=\"n\"")},
        {"init value not wrapped", replace("6 DFG_EDGE_BLOCKING p=5 n=7", "6 DFG_EDGE_BLOCKING p=5 n=8")},
        {"condition compares two constants", replace("14 DFG_INPUT_VAR p=13 DfgPort_NAME=\"i\" DfgPort_DECL=#1",
                                                     "14 DFG_INPUT_CONST p=13 DfgInputCnst_INTVALUE=1")},
        {"condition on another variable", replace("14 DFG_INPUT_VAR p=13 DfgPort_NAME=\"i\" DfgPort_DECL=#1",
                                                  "14 DFG_INPUT_VAR p=13 DfgPort_NAME=\"n\" DfgPort_DECL=#9")},
        {"condition operand not wrapped", replace("DfgOpe_LEFT=#13 DfgOpe_RIGHT=#15", "DfgOpe_LEFT=#14 DfgOpe_RIGHT=#15")},
        {"step on another variable", replace("24 DFG_INPUT_VAR p=23 DfgPort_NAME=\"i\" DfgPort_DECL=#1",
                                             "24 DFG_INPUT_VAR p=23 DfgPort_NAME=\"n\" DfgPort_DECL=#9")},
    };
    for (const Case &c : cases) {
        Graph g(c.text);
        LoopTripInfo info;
        EXPECT_EQ(cdx_loop_trip_count(g, 2, &info), -1) << c.what;
        // Failure is visible in the record as well as in the return value.
        EXPECT_EQ(info.trip_count, -1) << c.what;
    }
    // A condition that assigns its comparison is read through the assignment.
    Graph g(replace("11 DFG_MANAGE_OPERATION p=10 DfgOpeman_OPE=#12\n",
                    "11 DFG_MANAGE_OPERATION p=10 DfgOpeman_OPE=#18\n"
                    "17 DFG_OUTPUT_VAR n=18 DfgPort_NAME=\"t\"\n18 DFG_EDGE_BLOCKING p=17 n=12\n"));
    // Here node 11 names the new edge 18, whose target is 17 and whose next is the comparison 12.
    // Ids 17 and 18 are free in loop_text, and the comparison is still i < 10 from 0, hence 10
    // rounds.
    LoopTripInfo info;
    EXPECT_EQ(cdx_loop_trip_count(g, 2, &info), 0);
    EXPECT_EQ(info.trip_count, 10);
}

} // namespace
