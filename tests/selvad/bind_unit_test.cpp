// The binding passes on hand-made graphs: where statements are inserted,
// the result-variable calls of statements with two operations, initialisers
// that read arguments, the record order, and the loop counters with the
// reading of loop.lst.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "cbuild.h"
#include "info_file.h"
#include "sim_bind.h"
#include "sim_bs_info.h"
#include "sim_const.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "testutil.h"
#include "toolkit.h"

namespace {

// The texts of an operation list: a text statement's text, a call's name.
std::vector<std::string> texts_of(CdfgGraph *g, int32_t first) {
    // An empty list, that is first equal to 0, gives an empty vector, because node number 0 ends
    // the chain. The walk follows next links alone, so an insertion that sets only the prev link
    // is missed here.
    std::vector<std::string> out;
    for (int32_t op = first; op; op = cdfg_next(g, op)) {
        int32_t e = cdfg_get_node(g, op, DfgOpeman_OPE);
        const char *t = cdfg_kind(g, e) == DFG_FUNC_CALL ? cdfg_get_string(g, e, DfgFuncCall_NAME)
                                                          : cdfg_get_string(g, e, DfgPort_NAME);
        // A node with no string is shown by its kind number in angle brackets. An assignment
        // operation has no text of its own, so the tests below expect it as "<320>", while calls
        // and inserted text statements show readable names.
        out.push_back(t ? t : "<" + std::to_string(cdfg_kind(g, e)) + ">");
    }
    return out;
}

// The record is reached again through the declaration's user pointer, which is how the passes find
// it. It is returned so that a test can set further fields, such as is_arg or partner_decl, before
// it runs a pass. Tests that use it end with sim_decl_records_free.
SimDeclRecord *record(CBuild &c, int32_t decl, bool is_float = true) {
    SimDeclRecord *r = sim_decl_record_new(decl, 0, tk_strdup(cdfg_get_string(c.g, decl, CfgDecl_NAME)), 1, "f", "a.c");
    r->is_float = is_float;
    cdfg_set_user(c.g, decl, r);
    return r;
}

// The names come separated by single blanks, and each becomes one line of the listing. For "f g"
// the loop cuts at 1, continues at 2, takes size 3 as the end of the last name and stops with at =
// 4. The caller owns the table and releases it with inf_free.
InfoTable *info_listing(const testutil::ScratchDir &dir, const std::string &functions) {
    std::string path = dir.file("a.inf");
    std::string text;
    for (size_t at = 0; at < functions.size();) {
        size_t end = functions.find(' ', at);
        if (end == std::string::npos) end = functions.size();
        text += functions.substr(at, end - at) + ",a.c,\"module\";\n";
        at = end + 1;
    }
    testutil::write_file(path, text);
    return inf_read(path.c_str());
}

// Builds the operation list x = 1, x = 2 and inserts around the first operation. The result is
// before, x = 1, pop, x = 2, after: "after" goes to the end of the whole list, while the pop sits
// right behind op1 although it was inserted last.
TEST(BindUnit, BeforeReplacesAfterAppendsAndPopFollowsDirectly) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t x = c.local(f, "x");
    int32_t s = c.expr_stmt(c.assign_var(x, c.num("1")));
    c.body(f, {s});
    int32_t op1 = cdfg_get_node(c.g, s, CfgDatapath_OPELIST);
    int32_t op2 = c.oplist(c.assign_var(x, c.num("2")));
    // The second operation is linked by hand, so both directions have to be set. With one link
    // missing, a walk over the list and an insertion that goes through the neighbours would see
    // different lists.
    cdfg_set_next(c.g, op1, op2);
    cdfg_set_prev(c.g, op2, op1);

    // The last argument picks the side: 0 puts the statement in front of the given operation, 1
    // puts it at the end of the list that operation belongs to.
    sim_insert_stmts(c.g, op1, sim_make_text_stmt(c.g, "before", 0), 0);
    sim_insert_stmts(c.g, op1, sim_make_text_stmt(c.g, "after", 0), 1);
    sim_insert_stt_pop(c.g, op1);
    std::vector<std::string> got = texts_of(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST));
    // Positions 1 and 3 hold the two assignments, which have no text worth comparing. The size and
    // the three inserted texts fix the order completely.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "before");
    EXPECT_EQ(got[2], "_BVNSIM_SttPop()");
    EXPECT_EQ(got[4], "after");
    // The statement must point at the new first operation. If the head still named op1, the
    // inserted text would hang in front of the list and no walk from the statement would reach it.
    EXPECT_EQ(cdfg_get_node(c.g, s, CfgDatapath_OPELIST), cdfg_prev(c.g, op1));
    // Before the first operation of a return list, the return's list changes.
    int32_t r = c.ret(c.ref(x));
    // A return keeps its operations under a different field than a datapath statement, so moving
    // the head has to take the kind of the owner into account.
    int32_t rop = cdfg_get_node(c.g, r, CfgReturn_EXP);
    int32_t t = sim_make_text_stmt(c.g, "t", 0);
    sim_insert_stmts(c.g, rop, t, 0);
    EXPECT_EQ(cdfg_get_node(c.g, r, CfgReturn_EXP), t);
    EXPECT_EQ(cdfg_next(c.g, t), rop);
}

// The expression p * q / r holds one product and one quotient, so a floating target expects two
// calls in front of the assignment. With an integer target the list stays as it was, even though
// the operands are still floating.
TEST(BindUnit, EveryProductAndQuotientOfAFloatingTargetIsAnnounced) {
    for (bool floating : {true, false}) {
        CBuild c;
        int32_t a = c.file("a.c");
        int32_t f = c.function(a, "f");
        int32_t y = c.local(f, "y", floating ? DECL_VALTYPE_DOUBLE : DECL_VALTYPE_INT);
        int32_t p = c.local(f, "p"), q = c.local(f, "q"), r = c.local(f, "r");
        // The operands are recorded as floating in both rounds; only the record of y follows the
        // loop variable. The target alone therefore makes the difference between two calls and
        // none.
        for (int32_t d : {y, p, q, r}) record(c, d, d != y || floating);
        // y = p * q / r
        int32_t s = c.expr_stmt(c.assign_var(y, c.op(CALC_Div, c.op(CALC_Mul, c.ref(p), c.ref(q)), c.ref(r))));
        c.body(f, {s});
        sim_bindwalk_stmts(c.g, s);
        std::vector<std::string> got = texts_of(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST));
        if (floating)
            EXPECT_EQ(got, (std::vector<std::string>{"__bvnsim_calcResultVar", "__bvnsim_calcResultVar", "<320>"}));
        else
            EXPECT_EQ(got, (std::vector<std::string>{"<320>"}));
        // The records hang on the graph of this round, so they are released before the next round
        // builds a new graph and new records.
        sim_decl_records_free(c.g);
    }
}

// The function f has four initialised locals: x and y copy a parameter, z computes with one and w
// is a constant. The first three must turn into assignments in declaration order ahead of the old
// statement, since x has to be set before the old statement reads it.
TEST(BindUnit, InitialisersThatReadArgumentsBecomeTheFirstStatements) {
    testutil::ScratchDir dir;
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t g2 = c.function(a, "g");
    int32_t pa = c.param(f, "pa"), pb = c.param(f, "pb");
    int32_t x = c.local(f, "x", DECL_VALTYPE_DOUBLE, c.ref(pa));
    int32_t y = c.local(f, "y", DECL_VALTYPE_DOUBLE, c.ref(pb));
    int32_t z = c.local(f, "z", DECL_VALTYPE_DOUBLE, c.op(CALC_Add, c.ref(pa), c.num("1")));
    int32_t w = c.local(f, "w", DECL_VALTYPE_DOUBLE, c.num("3"));
    int32_t old = c.expr_stmt(c.assign_var(w, c.ref(x)));
    c.body(f, {old});
    int32_t gp = c.param(g2, "gp");
    int32_t gx = c.local(g2, "gx", DECL_VALTYPE_DOUBLE, c.ref(gp));
    // Only the parameters get a record, and is_arg on it marks them as arguments. The locals x, y,
    // z, w and gx have none, so the move has to work from what their initialisers read.
    for (int32_t d : {pa, pb, gp}) record(c, d)->is_arg = 1;
    // The listing names f alone, which makes g the counter-example: its local gx also reads a
    // parameter but must stay untouched.
    InfoTable *info = info_listing(dir, "f");
    sim_move_arg_inits_to_stmts(c.g, info);
    int32_t s1 = cdfg_get_node(c.g, f, CfgFunc_STARTCFG);
    int32_t s2 = cdfg_next(c.g, s1);
    ASSERT_NE(s2, 0);
    // z reads an argument inside its expression: it moves too, behind y.
    int32_t s3 = cdfg_next(c.g, s2);
    ASSERT_NE(s3, 0);
    // The moved statements go in front of the body the function already had, so the chain reads x,
    // y, z, old.
    EXPECT_EQ(cdfg_next(c.g, s3), old);
    EXPECT_EQ(cdfg_get_node(c.g, z, CfgDecl_INIT), 0);
    // The prev link of the first statement names its owner, here the function node. A pass that
    // puts statements at the start has to move that link to the new first statement.
    EXPECT_EQ(cdfg_prev(c.g, s1), f);
    // For each moved initialiser the statement must be a blocking assignment whose target is the
    // right declaration, and the declaration must have lost its initialiser. Otherwise the value
    // would be set twice.
    for (auto [stmt, decl] : {std::pair{s1, x}, std::pair{s2, y}}) {
        int32_t edge = cdfg_get_node(c.g, cdfg_get_node(c.g, stmt, CfgDatapath_OPELIST), DfgOpeman_OPE);
        ASSERT_EQ(cdfg_kind(c.g, edge), DFG_EDGE_BLOCKING);
        // The target port stands in front of the assignment edge in the same chain, so it is
        // reached through the prev link of the edge.
        EXPECT_EQ(cdfg_get_node(c.g, cdfg_prev(c.g, edge), DfgPort_DECL), decl);
        EXPECT_EQ(cdfg_get_node(c.g, decl, CfgDecl_INIT), 0);
    }
    // The constant 3 reads no argument, so w keeps its initialiser and gets no statement.
    EXPECT_NE(cdfg_get_node(c.g, w, CfgDecl_INIT), 0);
    // A function the information file does not list keeps its initialiser.
    EXPECT_NE(cdfg_get_node(c.g, gx, CfgDecl_INIT), 0);
    // g had no body, and it must not gain one from the pass.
    EXPECT_EQ(cdfg_get_node(c.g, g2, CfgFunc_STARTCFG), 0);
    inf_free(info);
    sim_decl_records_free(c.g);
}

TEST(BindUnit, SortByClassThenWidestIntegerPartKeepingTies) {
    struct Row {
        const char *name;
        int op_class, int_bits;
    } rows[] = {{"a", 1, 4}, {"b", 4, 2}, {"c", 0, 9}, {"d", 2, -1}, {"e", 4, 7}, {"f", 5, 3},
                {"g", 2, 3}, {"h", 1, 4}, {"i", 3, 0}, {"j", 2, 0},  {"k", 0, -2}};
    CBuild c;
    for (const Row &r : rows) {
        // The sort works on the records alone, so declaration number 0 is enough here. Name, class
        // and integer bits are all that matter to the order.
        SimDeclRecord *rec = sim_decl_record_new(0, r.op_class, tk_strdup(r.name), 1, "f", "a.c");
        rec->int_bits = r.int_bits;
    }
    // The main list is newest first: k j i ... a.
    sim_sort_declare_table();
    // The names are single letters, so joining them gives the whole order as one string that can
    // be compared at once.
    std::string order;
    for (SimDeclRecord *r = sim_decl_list; r; r = r->next) order += r->name;
    // Class 4 comes first, then 3, 2 and 1. Class 5 ranks with class 0: f (5, 3 bits) lands
    // between c (0, 9 bits) and k (0, -2 bits). Within class 2 the bits 3, 0, -1 give g, j, d. The
    // records h and a are equal and keep their list order, newest first.
    EXPECT_EQ(order, "ebigjdhacfk");
    sim_decl_records_free(c.g);
    // Sorting after the records are gone checks the empty list: it must stay null.
    sim_sort_declare_table();
    EXPECT_EQ(sim_decl_list, nullptr);
}

// The return value is the number of lines kept, not of different ids: two lines for id 12 give 2,
// and the later count 9 wins. A line with an id but no count ends the reading, so "13 5" behind
// "40" is ignored and the result is 1.
TEST(BindUnit, LoopListLinesGiveCounts) {
    testutil::ScratchDir dir;
    struct Case {
        const char *text;
        std::vector<std::pair<int32_t, int32_t>> counts; // id -> count
        int kept;
    } cases[] = {
        {"12 10\n13 4 extra\n", {{12, 10}, {13, 4}, {99, 0}}, 2},
        {"# comment\n// other\n\n12,7\n", {{12, 7}}, 1},
        {"12 1\n12 9\n", {{12, 9}}, 2},
        {"12 3\n40\n13 5\n", {{12, 3}, {13, 0}}, 1},
        {"12\t6\r\n", {{12, 6}}, 1},
    };
    for (const Case &k : cases) {
        // The cases share one file and one table of counts. Id 13 has count 4 after the first case
        // but must read 0 in the fourth, so each reading has to start from an empty table.
        std::string path = dir.file("loop.lst");
        testutil::write_file(path, k.text);
        EXPECT_EQ(sim_read_loop_counts(path.c_str()), k.kept) << k.text;
        for (auto [id, count] : k.counts) EXPECT_EQ(sim_loop_count_of(id), count) << k.text << " id " << id;
    }
    // A long line is read whole.
    testutil::write_file(dir.file("loop.lst"), "12 8" + std::string(400, ' ') + "x\n");
    // The line is over 400 characters long and ends in a further word. A reader with a short fixed
    // buffer would take the rest as a second line; the result 1 shows that it stays one line.
    EXPECT_EQ(sim_read_loop_counts(dir.file("loop.lst").c_str()), 1);
    EXPECT_EQ(sim_loop_count_of(12), 8);
    // A file that does not exist counts as no lines and gives 0. The result -1 is kept for a file
    // that is there but damaged.
    EXPECT_EQ(sim_read_loop_counts(dir.file("none.lst").c_str()), 0);

    // Counts the profiling run never writes (it saturates at the largest
    // int) are refused with the file and line, and no count is kept.
    struct Bad {
        // The text is a std::string with an explicit length because one case has a NUL byte at the
        // start of its second line. A plain C string would end there, and the damaged line would
        // never reach the file.
        std::string text, why;
    } bad[] = {
        {"12 3\n13 -5\n", ":2: the loop count \"-5\" is not a whole number from 0 to 2147483647"},
        {"12 2147483648\n", ":1: the loop count \"2147483648\" is not a whole number from 0 to 2147483647"},
        {"12 abc\n", ":1: the loop count \"abc\" is not a whole number from 0 to 2147483647"},
        {"12x 3\n", ":1: the loop id \"12x\" is not a whole number from 0 to 2147483647"},
        {std::string("12 3\n\0 4\n", 10), ":2: a NUL byte in the line"},
    };
    for (const Bad &b : bad) {
        std::string path = dir.file("loop.lst");
        testutil::write_file(path, b.text);
        // The error goes to standard output, so it is captured and compared whole: the prefix, the
        // path, then the part in "why", which starts with the line number.
        testing::internal::CaptureStdout();
        EXPECT_EQ(sim_read_loop_counts(path.c_str()), -1) << b.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "selvik : Error : " + path + b.why + "\n");
        // In the first and the last case the line "12 3" was good and came before the bad one. Its
        // count must be gone too, so a caller never works with half a file.
        EXPECT_EQ(sim_loop_count_of(12), 0) << b.text;
    }
}

// The operation texts of the statements of a chain, one string per statement.
std::vector<std::string> statements_of(CdfgGraph *g, int32_t first) {
    std::vector<std::string> out;
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        // Each string starts with the kind of the statement. Only datapath statements add their
        // operations, as in "kind|first|second"; a loop, a declaration or an end node is the bare
        // number.
        std::string line = std::to_string(cdfg_kind(g, s));
        if (cdfg_kind(g, s) == CFG_STATE_DATAPATH)
            for (const std::string &t : texts_of(g, cdfg_get_node(g, s, CfgDatapath_OPELIST))) line += "|" + t;
        out.push_back(line);
    }
    return out;
}

// Four graphs go through the pass in turn: normal counters with a profile, the gwl option, a count
// at the largest int, and a damaged file. They share the information table and the running counter
// number, so the order of the parts matters to the expected names.
TEST(BindUnit, LoopCountersGuardEveryLoopOfConvertedCode) {
    testutil::ScratchDir dir;
    // The pass looks for qel_work/loop.lst under the working directory, so the test has to step
    // into the scratch directory and needs the way back.
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::create_directories(dir.file("qel_work"));
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t i = c.local(f, "i", DECL_VALTYPE_INT);
    int32_t n = c.local(f, "n", DECL_VALTYPE_INT);
    int32_t body_stmt = c.expr_stmt(c.assign_var(i, c.num("0")));
    int32_t inner = c.loop(0, c.op(CALC_Les, c.ref(i), c.ref(n)), 0, {c.expr_stmt(c.assign_var(i, c.num("1")))});
    int32_t dummy = c.loop(0, c.ref(n), 0, {c.expr_stmt(c.assign_var(i, c.num("2")))});
    // The directive is what exempts this loop. It takes no counter number either, so the inner
    // loop gets 0001 and no 0002 appears in this graph.
    cdfg_set_node(c.g, dummy, CfgLoopBegin_DIRECTIVE, c.directive("dummy_blk 3"));
    int32_t outer = c.loop(0, c.ref(i), 0, {c.block({body_stmt, inner})});
    c.body(f, {outer, dummy});
    // The file name holds a percent sign on purpose. It ends up inside the format string of a
    // generated printf, where it has to appear doubled to be printed as itself.
    cdfg_set_file_name(c.g, outer, "a%b.c");
    cdfg_set_line(c.g, outer, 7);
    // A loop is identified in loop.lst by its node number in the graph. Only the outer loop gets a
    // line, with count 10; the inner loop is left without one.
    testutil::write_file(dir.file("qel_work/loop.lst"), std::to_string(outer) + " 10\n");
    testutil::ScratchDir info_dir;
    InfoTable *info = info_listing(info_dir, "f");
    sim_opt.gwl = 0;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    sim_add_loop_counters(c.g, info);
    // The directory is restored right after the call and before the checks, so that a failed
    // assertion below does not leave later tests running in the scratch directory.
    ASSERT_EQ(chdir(cwd.c_str()), 0);

    // Reset in front of each counted loop, none for the dummy block.
    std::vector<std::string> top = statements_of(c.g, cdfg_get_node(c.g, f, CfgFunc_STARTCFG));
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0], std::to_string(CFG_STATE_DATAPATH) + "|__fp$Cnt0000 = 0");
    // The reset has to stand directly in front of the loop. A counter set to 0 only once would
    // carry its value over when the loop is entered again.
    EXPECT_EQ(cdfg_next(c.g, cdfg_get_node(c.g, f, CfgFunc_STARTCFG)), outer);
    EXPECT_EQ(cdfg_prev(c.g, dummy), cdfg_next(c.g, outer)); // the loop's end node, no reset
    // Inside the block, before its end: increment, warning and guard.
    int32_t stat = cdx_chain_last(c.g, cdfg_get_node(c.g, outer, CfgLoopBegin_CFG));
    std::vector<std::string> inside = statements_of(c.g, cdfg_get_node(c.g, stat, CfgLoopStat_CFG));
    ASSERT_GE(inside.size(), 3u);
    // The block's end node must remain last; the counter statement goes in just before it and is
    // therefore still part of the block.
    EXPECT_EQ(inside[inside.size() - 1], std::to_string(CFG_STATE_END));
    // With count 10 the warning comes at 10 + 1 = 11 and the guard at 10 + 5 = 15. The test for
    // equality prints the warning once per entry of the loop, while the guard sets the error flag
    // and leaves the loop.
    EXPECT_EQ(inside[inside.size() - 2],
              std::to_string(CFG_STATE_DATAPATH) +
                  "|++__fp$Cnt0000|if( __fp$Cnt0000 == 11 ){ printf( \"Sim Warning : Over profile loop counter "
                  "'a%%b.c:7', 10\\n\" ); }\n|if( __fp$Cnt0000 >= 15 ){ __bvnsim_error |= 1; break; }\n");
    // The inner loop has no line in loop.lst: count 0, limit 5; its body is one
    // statement, which the increment follows.
    int32_t inner_stat = cdx_chain_last(c.g, cdfg_get_node(c.g, inner, CfgLoopBegin_CFG));
    std::vector<std::string> inner_body = statements_of(c.g, cdfg_get_node(c.g, inner_stat, CfgLoopStat_CFG));
    // The body was a single assignment without a block, so there is no end node to stay in front
    // of: the assignment comes first and the counter statement second.
    ASSERT_EQ(inner_body.size(), 2u);
    // Count 0 gives the warning at 1 and the guard at 5, by the same sums as for the outer loop.
    EXPECT_NE(inner_body[1].find("|++__fp$Cnt0001|if( __fp$Cnt0001 == 1 )"), std::string::npos) << inner_body[1];
    EXPECT_NE(inner_body[1].find("if( __fp$Cnt0001 >= 5 )"), std::string::npos) << inner_body[1];
    // Counters are declared in the function; condition variables collected.
    int32_t last_decl = cdx_chain_last(c.g, cdfg_get_node(c.g, f, CfgFunc_DECLARE));
    // The counter declarations are appended behind the function's own locals, so the last one
    // belongs to the last counted loop.
    EXPECT_STREQ(cdfg_get_string(c.g, last_decl, CfgDecl_NAME), "__fp$Cnt0001");
    // The variable i is read by the conditions of the outer and the inner loop, n by those of the
    // inner loop and the dummy block. Number 0 stands for no declaration and must not be found.
    EXPECT_EQ(sim_loop_cond_contains(i), 1);
    EXPECT_EQ(sim_loop_cond_contains(n), 1);
    EXPECT_EQ(sim_loop_cond_contains(0), 0);
    sim_loop_cond_vars_free();
    // The collected variables outlive the pass, so they have to be freed by the caller. They are
    // declaration numbers of one graph and would mean something else in the next.
    EXPECT_EQ(sim_loop_cond_contains(i), 0);

    // -gwl: only the increment and the guard; numbers go on.
    CBuild c2;
    int32_t a2 = c2.file("a.c");
    int32_t f2 = c2.function(a2, "f");
    int32_t j = c2.local(f2, "j", DECL_VALTYPE_INT);
    // The loop starts with an empty body, so the counter statement becomes the whole body and can
    // be compared without anything around it.
    int32_t l2 = c2.loop(0, c2.ref(j), 0, {});
    c2.body(f2, {l2});
    // The option is global state. It is set for this one call and put back to 0 right after,
    // because the following parts expect the full output with the warning.
    sim_opt.gwl = 1;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    sim_add_loop_counters(c2.g, info);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    sim_opt.gwl = 0;
    int32_t stat2 = cdx_chain_last(c2.g, cdfg_get_node(c2.g, l2, CfgLoopBegin_CFG));
    // The counter is 0002 because numbering continues from the first graph. The limit 5 is that of
    // a loop with count 0, and the printf of the warning is absent.
    EXPECT_EQ(statements_of(c2.g, cdfg_get_node(c2.g, stat2, CfgLoopStat_CFG)),
              std::vector<std::string>{std::to_string(CFG_STATE_DATAPATH) +
                                       "|++__fp$Cnt0002|if( __fp$Cnt0002 >= 5 ){ __bvnsim_error |= 1; break; }\n"});
    sim_loop_cond_vars_free();

    // At the saturated count the warning and the limit lie above the largest
    // int: unsigned literals, no wrapped int arithmetic.
    CBuild c3;
    int32_t f3 = c3.function(c3.file("a.c"), "f");
    int32_t l3 = c3.loop(0, c3.ref(c3.local(f3, "j", DECL_VALTYPE_INT)), 0, {});
    c3.body(f3, {l3});
    // The file is rewritten with the number of the new loop and the largest count the reader
    // accepts.
    testutil::write_file(dir.file("qel_work/loop.lst"), std::to_string(l3) + " 2147483647\n");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(sim_add_loop_counters(c3.g, info), 0);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    int32_t stat3 = cdx_chain_last(c3.g, cdfg_get_node(c3.g, l3, CfgLoopBegin_CFG));
    std::vector<std::string> body3 = statements_of(c3.g, cdfg_get_node(c3.g, stat3, CfgLoopStat_CFG));
    ASSERT_FALSE(body3.empty());
    // 2147483647 + 1 = 2147483648 for the warning and 2147483647 + 5 = 2147483652 for the guard.
    // Both are above the int range, hence the u suffix in the expected text.
    EXPECT_NE(body3[0].find(" == 2147483648u ){ printf("), std::string::npos) << body3[0];
    EXPECT_NE(body3[0].find(" >= 2147483652u ){ __bvnsim_error |= 1; break; }"), std::string::npos) << body3[0];
    sim_loop_cond_vars_free();

    // A damaged loop.lst adds no counter and fails the pass.
    testutil::write_file(dir.file("qel_work/loop.lst"), "1 -5\n");
    CBuild c4;
    int32_t f4 = c4.function(c4.file("a.c"), "f");
    int32_t l4 = c4.loop(0, c4.ref(c4.local(f4, "j", DECL_VALTYPE_INT)), 0, {});
    c4.body(f4, {l4});
    // The statements are recorded before the call, so that the comparison afterwards shows the
    // body exactly as it was, without a reset in front of the loop.
    std::vector<std::string> before = statements_of(c4.g, cdfg_get_node(c4.g, f4, CfgFunc_STARTCFG));
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The reader prints its error message here; it is captured only to keep it out of the test
    // output. The text itself is checked in LoopListLinesGiveCounts.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sim_add_loop_counters(c4.g, info), -1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(statements_of(c4.g, cdfg_get_node(c4.g, f4, CfgFunc_STARTCFG)), before);
    sim_loop_cond_vars_free();
    inf_free(info);
}

} // namespace

namespace {

// A converted global as the type change leaves it: the converted declaration
// under the prefixed name, the floating-point copy under the plain one.
SimDeclRecord *converted_global(CBuild &c, int32_t file, const std::string &name, const std::string &file_name,
                                int32_t init, const std::vector<int> &dims = {}, int pointers = 0) {
    // The converted declaration gets the prefix and the plain copy follows it directly in the
    // file. Both get the same pointer count and dimensions, so that elements of one match elements
    // of the other.
    int32_t d = c.global(file, "_bvntmp_" + name);
    int32_t shadow = c.decl(name);
    cdfg_insert_after(c.g, d, shadow);
    for (int32_t decl : {d, shadow}) {
        cdfg_set_int(c.g, decl, CfgDecl_POINTERCNT, pointers);
        cdfg_set_int(c.g, decl, CfgDecl_DIMCNT, static_cast<int32_t>(dims.size()));
        // Each declaration gets its own dimension nodes, as a node can sit in just one chain. For
        // {2, 3} the node with 2 hangs on the declaration and the node with 3 is appended to it;
        // without dimensions the declaration stays a scalar.
        int32_t last = 0;
        for (int n : dims) {
            int32_t dim = c.node(DFG_DIMENSION);
            cdfg_set_int(c.g, dim, DfgDim_CNT, n);
            if (last)
                cdfg_append(c.g, last, dim);
            else
                cdfg_set_node(c.g, decl, CfgDecl_DIMNODE, dim);
            last = dim;
        }
    }
    if (init) c.init(d, init);
    // The record carries the plain name, while its declaration carries the prefixed one. Any file
    // name other than "a.c" is recorded as "c.c", which covers the two files the tests use.
    SimDeclRecord *r = sim_decl_record_new(d, 0, tk_strdup(name.c_str()), 1, "", file_name == "a.c" ? "a.c" : "c.c");
    r->is_float = 1;
    r->is_global = 1;
    // The partner link is how a pass gets from the converted variable to its floating-point copy,
    // whose address appears as the last argument of the bind calls.
    r->partner_decl = shadow;
    cdfg_set_user(c.g, d, r);
    return r;
}

// File a.c has a scalar, c.c has an array of 2 by 3 and a pointer, and b.c has no globals. Two
// functions are therefore expected, each at the end of its own file, and main has to declare and
// call both.
TEST(BindUnit, GlobalBindFunctionsPerFileCalledFromMain) {
    CBuild c;
    int32_t a = c.file("a.c");
    c.file("b.c");
    int32_t cf = c.file("c.c");
    SimDeclRecord *g = converted_global(c, a, "g", "a.c", c.num("1"));
    SimDeclRecord *m = converted_global(c, cf, "m", "c.c", c.brace({c.num("1")}), {2, 3});
    converted_global(c, cf, "q", "c.c", c.num("0"), {}, 1);
    int32_t main_fn = c.function(a, "main");
    // The push is put into main first, because the calls are placed relative to it: with a push
    // present they follow it, without one they come at the start.
    sim_insert_stt_push(c.g, main_fn);
    sim_make_global_bind_functions(c.g, main_fn);

    // The last file with globals gets 0000.
    int32_t fc = cdx_chain_last(c.g, cdfg_get_node(c.g, cf, CfgFileinfo_ELEMENT));
    int32_t fa = cdx_chain_last(c.g, cdfg_get_node(c.g, a, CfgFileinfo_ELEMENT));
    // The exact numbers hold only while no bind function has been made earlier in the run, since
    // the number is not reset per graph. GlobalBindCallsFirstWithoutPush compares just the prefix
    // for that reason.
    EXPECT_STREQ(cdfg_get_string(c.g, fc, CfgFunc_NAME), "_BVN_GLOBAL_BIND_0000");
    EXPECT_STREQ(cdfg_get_string(c.g, fa, CfgFunc_NAME), "_BVN_GLOBAL_BIND_0001");
    // The first statement of a bind function holds the binds, the second restores the values from
    // the _GBIND_ variables. The restore writes through the converted variable, so it has to come
    // after the bind.
    int32_t body_a = cdfg_get_node(c.g, fa, CfgFunc_STARTCFG);
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, body_a, CfgDatapath_OPELIST)),
              std::vector<std::string>{"_bvntmp_g.bind(" + std::to_string(g->var_no) + ", 0, 0, (void*)&g)"});
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, cdfg_next(c.g, body_a), CfgDatapath_OPELIST)),
              std::vector<std::string>{"_bvntmp_g = _GBIND__bvntmp_g"});
    EXPECT_STREQ(cdfg_get_string(c.g, cdfg_get_node(c.g, fa, CfgFunc_DECLARE), CfgDecl_NAME), "_GBIND__bvntmp_g");
    // The array is bound from its first element and restored in two loops;
    // the pointer is restored but not bound. The main list is newest first.
    int32_t body_c = cdfg_get_node(c.g, fc, CfgFunc_STARTCFG);
    // The 6 is the number of elements, 2 * 3. For an array of two dimensions (*_bvntmp_m) is the
    // first row, which decays to a pointer to its first element, so the arrow works on that
    // element.
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, body_c, CfgDatapath_OPELIST)),
              std::vector<std::string>{"(*_bvntmp_m)->bind(" + std::to_string(m->var_no) + ", 6, 0, 0, (void*)m)"});
    // The restore needs one loop per dimension with its own counter, 0 to 1 and 0 to 2 here, and
    // as many closing braces. The pointer q was recorded after m, so it comes first.
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, cdfg_next(c.g, body_c), CfgDatapath_OPELIST)),
              (std::vector<std::string>{"_bvntmp_q = _GBIND__bvntmp_q",
                                        "for( int _bvnCnt0 = 0; _bvnCnt0 < 2; _bvnCnt0++){\n",
                                        "for( int _bvnCnt1 = 0; _bvnCnt1 < 3; _bvnCnt1++){\n",
                                        "_bvntmp_m[_bvnCnt0][_bvnCnt1] = _GBIND__bvntmp_m[_bvnCnt0][_bvnCnt1]", "}\n",
                                        "}\n"}));
    // main: the prototypes, the push, then the calls in list order.
    int32_t s1 = cdfg_get_node(c.g, main_fn, CfgFunc_STARTCFG);
    ASSERT_EQ(cdfg_kind(c.g, s1), CFG_DECLARE_DEF);
    int32_t p1 = cdfg_get_node(c.g, s1, CfgDeclDef_DECL);
    EXPECT_STREQ(cdfg_get_string(c.g, p1, CfgFunc_NAME), "_BVN_GLOBAL_BIND_0000");
    // The functions can lie in other files than main, so main declares them extern, in a statement
    // ahead of the push and the calls.
    EXPECT_EQ(cdfg_get_int(c.g, p1, CfgFunc_CLASS), CDFG_CLASS_EXTERN);
    int32_t s2 = cdfg_next(c.g, s1);
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, s2, CfgDatapath_OPELIST)), std::vector<std::string>{"_BVNSIM_SttPush()"});
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, cdfg_next(c.g, s2), CfgDatapath_OPELIST)),
              (std::vector<std::string>{"_BVN_GLOBAL_BIND_0000", "_BVN_GLOBAL_BIND_0001"}));
    sim_decl_records_free(c.g);
}

} // namespace

namespace {

// EXPECT is used and not ASSERT, because an ASSERT in googletest returns without a value and so
// does not compile in a function that returns a string.
std::string written(const std::vector<BitSizeBlock> &blocks, const testutil::ScratchDir &dir) {
    std::string out = dir.file("out.txt");
    EXPECT_EQ(sim_write_bs_info(out.c_str(), blocks), 0);
    return testutil::read_file(out);
}

TEST(BindUnit, BlockInformationReaderAndWriter) {
    testutil::ScratchDir dir;
    // One constant is put into the global list by hand: id 77 with its declared name. The entry
    // with id 77 is then written under that name and the one with id 78 disappears. The list is
    // released at the end by sim_const_list_free.
    sim_const_list = new ConstDecl{77, "0.5", "__brivan_cnst_000000", nullptr};
    // The expected text has the written form with colons and semicolons, while the inputs below
    // use the bare form. In the first case "$type 1" is followed by "$type 2", and the later value
    // is the one written.
    const std::string block = "$block_begin : 3 ;\n  $type : 2 ;\n  $func : f ;\n  $file : a.c ;\n  $line : 9 ;\n"
                              "  $input_begin ;\n    x a b 1 ;\n  $input_end ;\n  $output_begin ;\n  $output_end ;\n"
                              "  $var_begin ;\n    v c d 2 ;\n    __brivan_cnst_000000 e f 3 ;\n    w g h 4 ;\n"
                              "  $var_end ;\n$block_end ;\n";
    struct Case {
        std::string text;
        int result;
        std::string out, message;
    } cases[] = {
        // Constants map to their declarations, in line order among the variables;
        // an id without declaration is dropped; comments and empty lines pass.
        {"# head\n$block_begin 3\n$type 1\n$type 2\n$func f\n$file a.c\n$line 9\n$input_begin\nx a b 1\n"
         "$input_end\n\n// c\n$var_begin\nv c d 2\n$var_end\n$const_begin\nk e f 3 77\nk2 e f 5 78\n$const_end\n"
         "$var_begin\nw g h 4\n$var_end\n$block_end\n",
         0, block, ""},
        // A keyword in other letter case is a syntax error; the blocks so far are kept.
        {"$block_begin 3\n$Type 1\n", -1, "$block_begin : 3 ;\n  $type : 0 ;\n  $func : - ;\n  $file : - ;\n"
                                          "  $line : 0 ;\n  $input_begin ;\n  $input_end ;\n  $output_begin ;\n"
                                          "  $output_end ;\n  $var_begin ;\n  $var_end ;\n$block_end ;\n",
         "selvik:syntax error 'IN' line=2\n"},
        // A list without its end line at the end of the file keeps its entries.
        {"$block_begin 1\n$var_begin\nv c d 2\n", 0, "", ""},
        // $block_end at top level stops the reading.
        {"$block_end\n$block_begin 5\n$block_end\n", 0, "", ""},
        // Too few words in an entry, a missing block number.
        {"$block_begin 1\n$input_begin\nx a 1\n", -1, "", "selvik:syntax error 'IN' line=3\n"},
        {"$block_begin\n", -1, "", "selvik:syntax error 'IN' line=1\n"},
    };
    for (const Case &k : cases) {
        std::string in = dir.file("in.txt");
        testutil::write_file(in, k.text);
        std::vector<BitSizeBlock> blocks;
        testing::internal::CaptureStdout();
        EXPECT_EQ(sim_read_bs_info(in.c_str(), blocks), k.result) << k.text;
        std::string message = testing::internal::GetCapturedStdout();
        std::string expected = k.message;
        // The temporary path is not known when the table is written, so "IN" stands for it in the
        // expected message and is replaced here. Cases with an empty message are left alone.
        if (size_t at = expected.find("IN"); at != std::string::npos) expected.replace(at, 2, in);
        EXPECT_EQ(message, expected) << k.text;
        // An empty expected output means that the written form is not compared. Such cases are
        // covered by the result, the message and the two special checks below.
        if (!k.out.empty()) {
            EXPECT_EQ(written(blocks, dir), k.out) << k.text;
        }
        // A search with rfind at position 0 tests for a prefix. It picks the case whose variable
        // list is never closed: the block must exist and its one entry must be in list 2, where
        // the $var_begin entries go.
        if (k.text.rfind("$block_begin 1\n$var_begin", 0) == 0) {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0].lists[2].size(), 1u);
        }
        if (k.text.rfind("$block_end", 0) == 0) {
            EXPECT_TRUE(blocks.empty());
        }
    }
    // Round trip: what is written reads back as the same blocks.
    std::string in = dir.file("in.txt");
    testutil::write_file(in, block);
    std::vector<BitSizeBlock> blocks;
    // The reader has to accept the written form as well as the bare one. Since the constant is
    // already replaced by its name there, it comes back as an ordinary variable entry.
    ASSERT_EQ(sim_read_bs_info(in.c_str(), blocks), 0);
    EXPECT_EQ(written(blocks, dir), block);
    sim_const_list_free();
}

} // namespace

namespace {

// Owns the variable tables for one test: made on construction and freed on destruction, together
// with the helpers that fill them. The pointers that entry() returns are used only while the
// object lives.
struct Tables {
    VartabTables *t = vartab_new();
    ~Tables() { vartab_free(t); }
    // An index of -1 means no particular element, and dims of 0 makes a scalar. Any other dims
    // value gives exactly one dimension of that size; a parent makes the entry a part of another
    // one.
    VartabEntry *entry(int32_t number, int32_t decl, VartabEntry *parent = nullptr, int32_t index = -1,
                       int storage = VARTAB_AUTO, int dims = 0) {
        VartabEntry *e = vartab_alloc_entry(t);
        e->number = number;
        e->decl_id = decl;
        e->parent = parent;
        e->index = index;
        e->storage = storage;
        e->dim_count = dims ? 1 : 0;
        e->dims[0] = dims;
        vartab_put_entry(t, number, e);
        return e;
    }
    // One line of relations: (source, source index, target or null, target index).
    void line(std::initializer_list<std::tuple<VartabEntry *, int, VartabEntry *, int>> relations) {
        // The relations are linked in the order given, which later decides the order of a source's
        // targets. The line is handed over as one chain by its first relation.
        PtrtabRelation *first = nullptr, *last = nullptr;
        for (auto [s, si, tg, ti] : relations) {
            PtrtabRelation *r = ptrtab_new_relation(t);
            r->source = s;
            r->source_index = si;
            r->target = tg;
            r->target_index = ti;
            // The id repeats the declaration number of the source; a relation without source gets
            // 0.
            r->id = s ? s->decl_id : 0;
            if (last) last->next = r; else first = r;
            last = r;
        }
        ptrtab_add_line(t, first);
    }
};

TEST(BindUnit, PointerRelationSourcesAndSharedTargets) {
    CBuild c;
    Tables tab;
    int32_t p = c.decl("p"), q = c.decl("q"), a = c.decl("a"), arr = c.decl("arr"), s = c.decl("s");
    // arr is global with 8 elements, a is a plain scalar. The different storage and size let the
    // checks below tell the two target records apart.
    VartabEntry *ep = tab.entry(1, p), *eq = tab.entry(2, q), *ea = tab.entry(3, a), *earr = tab.entry(4, arr, nullptr, -1, VARTAB_GLOBAL, 8);
    VartabEntry *es = tab.entry(5, s);
    VartabEntry *em = tab.entry(6, s, es, -1, VARTAB_AUTO, 4); // member array of s
    VartabEntry *eel = tab.entry(7, s, em, 2);                   // its element 2
    // The same relation p to a appears twice, followed by p to arr[3]. Two targets must result, a
    // at position 0 and arr[3] at position 1.
    tab.line({{ep, -1, ea, -1}, {ep, -1, ea, -1}, {ep, -1, earr, 3}});
    tab.line({{eq, -1, earr, 3}, {eq, -1, nullptr, -1}});
    tab.line({{eel, -1, ea, -1}});
    tab.line({{tab.entry(8, c.decl("r")), -1, nullptr, -1}});
    sim_ptr_relation_build(c.g, tab.t);

    PtrSource *sp = sim_ptr_source_find(p, 0, 0, nullptr);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->target_count, 2); // the repeated relation gives one target
    // The path "-" finds a record without indices just as a null path does for p above.
    PtrSource *sq = sim_ptr_source_find(q, 0, 0, "-");
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->target_count, 1);
    // Comparing the pointers, not the contents, shows that the record is shared. Something a later
    // pass stores in it through p is then also seen through q.
    EXPECT_EQ(sq->targets[0], sp->targets[1]); // one shared record for arr[3]
    EXPECT_EQ(sp->targets[1]->elem_index, 3);
    EXPECT_EQ(sp->targets[1]->elem_count, 8);
    EXPECT_EQ(sp->targets[1]->storage, VARTAB_GLOBAL);
    EXPECT_EQ(sim_ptr_target_find(arr, 0, 3), sp->targets[1]);
    EXPECT_EQ(sim_ptr_target_find_in(sq, a, 0, 0), nullptr);
    // Paths: innermost index first; a query without path finds no pathed record.
    PtrSource *sel = sim_ptr_source_find(s, 0, 0, "2,-1");
    ASSERT_NE(sel, nullptr);
    EXPECT_STREQ(sel->index_path, "2,-1");
    EXPECT_EQ(sim_ptr_source_find(s, 0, 0, nullptr), nullptr);
    EXPECT_EQ(sim_ptr_source_find(s, 0, 0, "2"), nullptr);
    EXPECT_EQ(sim_ptr_source_find_member(0, 0), sel); // newest first
    // A target "-" makes no records: r has no source.
    int count = 0;
    for (PtrSource *x = sim_ptr_sources(); x; x = x->next) ++count;
    EXPECT_EQ(count, 3);
    // Copy declarations set by later passes form one chain, each once.
    int32_t copy = c.decl("copy");
    // The declaration copy is entered in two places, at the source p and at the shared target
    // arr[3]. The chain must still hold it once, followed by copy2 from the target a; a second
    // entry would link the node to itself or cut the chain.
    sp->slot = copy;
    sq->targets[0]->slot[0] = copy;
    int32_t copy2 = c.decl("copy2");
    sp->targets[0]->slot[0] = copy2;
    int32_t chain = sim_ptr_pending_chain(c.g);
    EXPECT_EQ(chain, copy);
    EXPECT_EQ(cdfg_next(c.g, chain), copy2);
    EXPECT_EQ(cdfg_next(c.g, copy2), 0);
    sim_ptr_relation_free();
    EXPECT_EQ(sim_ptr_sources(), nullptr);
}

// Pairs each member of one struct with the member at the same place in another struct of the same
// shape. The member z stands behind the nested struct, so the search has to go on after it comes
// back from there; a declaration in neither struct gives 0.
TEST(BindUnit, StructMemberPeerSearchesNestedStructs) {
    CBuild c;
    int32_t a1 = c.decl("x"), a2 = c.decl("y"), an = c.decl("n", DECL_VALTYPE_STRUCT), a3 = c.decl("z");
    int32_t b1 = c.decl("x"), b2 = c.decl("y"), bn = c.decl("n", DECL_VALTYPE_STRUCT), b3 = c.decl("z");
    int32_t inner_a = c.decl("w"), inner_b = c.decl("w");
    int32_t sa_in = c.structure("In", {inner_a}), sb_in = c.structure("In", {inner_b});
    // The nested struct is linked through a different field on each side, so the search must be
    // able to reach it through both.
    cdfg_set_node(c.g, an, CfgDecl_STRUCTORGNODE, sa_in);
    cdfg_set_node(c.g, bn, CfgDecl_STRUCTNODE, sb_in);
    int32_t sa = c.structure("S", {a1, a2, an, a3}), sb = c.structure("S", {b1, b2, bn, b3});
    struct Case {
        int32_t member, peer;
    } cases[] = {{a1, b1}, {a2, b2}, {inner_a, inner_b}, {a3, b3}, {c.decl("other"), 0}};
    for (const Case &k : cases) EXPECT_EQ(sim_struct_member_peer(c.g, sa, sb, k.member), k.peer);
}

} // namespace

namespace {

// Each chain as "number:name name ...".
std::vector<std::string> chains_of(CBuild &c) {
    // The head of a chain is also its first element: next_chain leads to the next chain and
    // chain_next to the next element of the same one. An element without member is shown as "-".
    std::vector<std::string> out;
    for (PtrGroupChain *chain = sim_ptr_chains; chain; chain = chain->next_chain) {
        std::string s = std::to_string(chain->group_no) + ":";
        for (PtrGroupChain *e = chain; e; e = e->chain_next) {
            EXPECT_EQ(e->group_no, chain->group_no);
            s += e->member ? " " + c.name_of(e->member->var_node) : " -";
        }
        out.push_back(s);
    }
    // The order of the chains in the global list is not part of what is tested, so the strings are
    // sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

// Variables belong together when relations link them in either direction: two targets of one
// pointer, or two pointers to one target. Two separate pairs give two groups, and no relations
// give no numbered group.
TEST(BindUnit, PointerGroupsChainLinkedVariables) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> relations; // (source, target) indices into p q r a b
        std::vector<std::string> chains;
        int counter;
    } cases[] = {
        {"p=&a; p=&b", {{0, 3}, {0, 4}}, {"1: p a b"}, 1},
        {"p=&a; q=&a", {{0, 3}, {1, 3}}, {"1: q p a"}, 1},
        {"p=&a; q=&b", {{0, 3}, {1, 4}}, {"1: p a", "2: q b"}, 2},
        {"none", {}, {}, 0},
    };
    for (const Case &k : cases) {
        CBuild c;
        Tables tab;
        const char *names[] = {"p", "q", "r", "a", "b"};
        VartabEntry *e[5];
        for (int i = 0; i < 5; ++i) e[i] = tab.entry(i + 1, c.decl(names[i]));
        // Each relation is its own line, so the linking has to come from the shared variables and
        // not from standing in one line.
        for (auto [s, t] : k.relations) tab.line({{e[s], -1, e[t], -1}});
        sim_ptr_groups_analyse(c.g, tab.t);
        std::vector<std::string> got = chains_of(c);
        std::vector<std::string> numbered;
        // Chains with group number 0 are left out, since only numbered groups count here. The
        // counter check below confirms how many numbers were given.
        for (const std::string &s : got)
            if (s[0] != '0') numbered.push_back(s);
        std::vector<std::string> want = k.chains;
        std::sort(want.begin(), want.end());
        // Chain order and numbers follow the member list; compare the sets of names.
        ASSERT_EQ(numbered.size(), want.size()) << k.name;
        for (size_t i = 0; i < want.size(); ++i) {
            // The number up to the colon is cut off. What remains looks like ": p a b", so the
            // names start at position 2; they are split at the blanks and sorted to compare them
            // as sets.
            std::string g = numbered[i].substr(numbered[i].find(':')), w = want[i].substr(want[i].find(':'));
            std::vector<std::string> gw, ww;
            for (std::string *src : {&g, &w}) {
                std::vector<std::string> &dst = src == &g ? gw : ww;
                for (size_t at = 2; at < src->size();) {
                    size_t end = src->find(' ', at);
                    if (end == std::string::npos) end = src->size();
                    dst.push_back(src->substr(at, end - at));
                    at = end + 1;
                }
                std::sort(dst.begin(), dst.end());
            }
            EXPECT_EQ(gw, ww) << k.name;
        }
        EXPECT_EQ(sim_group_counter, k.counter) << k.name;
        // Groups, chains and the counter are global. Without the reset the next case would start
        // at a higher number and its counter check would fail.
        sim_ptr_groups_free();
        sim_ptr_chains_free();
        sim_group_counter = 0;
    }
}

} // namespace

namespace {

// h(a, a, (float*)a, x + 1) with h unknown: one transfer each way for a,
// every plain use of a cast, the existing cast kept with the new one behind
// it, the expression left alone.
TEST(BindUnit, UnconvertedCallTransfersOnceAndCastsEveryArgument) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t arr = c.local(f, "arr", DECL_VALTYPE_DOUBLE);
    // arr is made an array of 4 elements, while x stays a scalar. The transfers are expected for
    // the array alone, since x is only read inside a sum.
    int32_t dim = c.node(DFG_DIMENSION);
    cdfg_set_int(c.g, dim, DfgDim_CNT, 4);
    cdfg_set_node(c.g, arr, CfgDecl_DIMNODE, dim);
    cdfg_set_int(c.g, arr, CfgDecl_DIMCNT, 1);
    int32_t x = c.local(f, "x", DECL_VALTYPE_DOUBLE);
    record(c, arr);
    record(c, x);
    // The cast is a node of its own that stands in front of the variable in the same argument
    // chain, so the two are linked by hand in both directions.
    int32_t cast = c.node(DFG_SPEC);
    cdfg_set_int(c.g, cast, DfgSpec_VALTYPE, DECL_VALTYPE_FLOAT);
    cdfg_set_int(c.g, cast, DfgSpec_POINTERCNT, 1);
    int32_t third = c.port(DFG_INPUT_VAR, arr);
    cdfg_set_next(c.g, cast, third);
    cdfg_set_prev(c.g, third, cast);
    int32_t plain1 = c.port(DFG_INPUT_VAR, arr), plain2 = c.port(DFG_INPUT_VAR, arr);
    int32_t call = c.call(0, {plain1, plain2, cast, c.op(CALC_Add, c.ref(x), c.num("1"))}, {}, "h");
    int32_t s = c.expr_stmt(call);
    c.body(f, {s});
    // The pass puts the transfers around the current operation, which the walk over the statements
    // normally supplies. Here the wrapper is called directly, so the test has to set it first.
    sim_bind_current_op = cdfg_get_node(c.g, s, CfgDatapath_OPELIST);
    sim_wrap_unconverted_call(c.g, call);
    // The array is passed three times but copied once in each direction: to the plain data before
    // the call and back after it. A second copy back would be superfluous, and one missing would
    // lose what h wrote.
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST)),
              (std::vector<std::string>{"arr->ToShadowData(0)", "h", "arr->FromShadowData(1)"}));
    std::vector<std::string> args;
    // Each argument becomes one string made of the nodes in its chain: a cast as
    // "(type*pointers)", a variable by its name, anything else by its kind number.
    for (int32_t info = cdfg_get_node(c.g, call, DfgFuncCall_ARGLIST); info; info = cdfg_next(c.g, info)) {
        std::string chain;
        for (int32_t n = cdfg_get_node(c.g, info, DfgPortInfo_SIGNAL); n; n = cdfg_next(c.g, n)) {
            if (cdfg_kind(c.g, n) == DFG_SPEC)
                chain += "(" + std::to_string(cdfg_get_int(c.g, n, DfgSpec_VALTYPE)) + "*" +
                         std::to_string(cdfg_get_int(c.g, n, DfgSpec_POINTERCNT)) + ")";
            else if (cdfg_kind(c.g, n) == DFG_INPUT_VAR)
                chain += cdfg_get_string(c.g, n, DfgPort_NAME);
            else
                chain += "<" + std::to_string(cdfg_kind(c.g, n)) + ">";
        }
        args.push_back(chain);
    }
    // Type 8 is the float cast the argument already had, and it stays outermost with the new cast
    // (9*1) behind it. The sum x + 1 keeps its single node and gets no cast.
    EXPECT_EQ(args, (std::vector<std::string>{"(9*1)arr->getadr()", "(9*1)arr->getadr()", "(8*1)(9*1)arr->getadr()",
                                              "<305>"}));
    sim_decl_records_free(c.g);
}

} // namespace

namespace {

// _main gets the push and the binds of its locals in naming mode 1 (the
// shadow is the declaration a copy stands for); its calls are not walked.
TEST(BindUnit, TestBenchGetsPushAndCopyBindsOnly) {
    testutil::ScratchDir dir;
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t m = c.function(a, "_main");
    int32_t user = c.local(m, "x", DECL_VALTYPE_DOUBLE);
    int32_t copy = c.local(m, "_bvntmp_x", DECL_VALTYPE_DOUBLE);
    SimDeclRecord *r = record(c, copy);
    // The copy stands for the user's x, so the bind is called on _bvntmp_x but passes the address
    // of x.
    r->partner_decl = user;
    r->is_arg_copy = 1;
    int32_t call = c.call(f, {});
    int32_t s = c.expr_stmt(call);
    c.body(m, {s});
    InfoTable *info = info_listing(dir, "f");
    sim_bind_functions(c.g, info, "a.c", cdfg_get_node(c.g, a, CfgFileinfo_ELEMENT));
    int32_t first = cdfg_get_node(c.g, m, CfgFunc_STARTCFG);
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, first, CfgDatapath_OPELIST)),
              std::vector<std::string>{"_BVNSIM_SttPush()"});
    // The push must come before the binds, so that they belong to the level it opens, and both
    // precede the user's first statement.
    int32_t binds = cdfg_next(c.g, first);
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, binds, CfgDatapath_OPELIST)),
              std::vector<std::string>{"_bvntmp_x.bind(" + std::to_string(r->var_no) + ", 0, 0, (void*)&x)"});
    EXPECT_EQ(cdfg_next(c.g, binds), s);
    // The operation list of the call is still just "f": neither a pop nor a transfer was added to
    // it.
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST)), std::vector<std::string>{"f"});
    // The naming mode is a global that is switched for _main only. It has to be back at 0, or the
    // next function would be bound under the wrong names.
    EXPECT_EQ(sim_bind_naming_mode, 0);
    inf_free(info);
    sim_decl_records_free(c.g);
}

// Without a push in main (selvik makes it later) the calls come first, the
// prototypes in front of them.
TEST(BindUnit, GlobalBindCallsFirstWithoutPush) {
    CBuild c;
    int32_t a = c.file("a.c");
    converted_global(c, a, "g", "a.c", c.num("1"));
    int32_t main_fn = c.function(a, "main");
    // The old statement marks where the original body starts, so the check at the end shows that
    // the prototypes and the calls were both put in front of it.
    int32_t old = c.expr_stmt(c.num("0"));
    c.body(main_fn, {old});
    sim_make_global_bind_functions(c.g, main_fn);
    int32_t s1 = cdfg_get_node(c.g, main_fn, CfgFunc_STARTCFG);
    EXPECT_EQ(cdfg_kind(c.g, s1), CFG_DECLARE_DEF);
    int32_t s2 = cdfg_next(c.g, s1);
    std::vector<std::string> calls = texts_of(c.g, cdfg_get_node(c.g, s2, CfgDatapath_OPELIST));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("_BVN_GLOBAL_BIND_", 0), 0u) << calls[0]; // numbers go on through the run
    EXPECT_EQ(cdfg_next(c.g, s2), old);
    sim_decl_records_free(c.g);
}

} // namespace

namespace {

// The default variant: the copies of a target call are bound in front of the
// caller's locals (globals skipped) once per call with copies, and every
// target call is followed by a pop.
TEST(BindUnit, TargetCallsGetCopyBindsAndPops) {
    testutil::ScratchDir dir;
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t m = c.function(a, "_main");
    int32_t x = c.local(m, "x", DECL_VALTYPE_DOUBLE);
    int32_t cx = c.local(m, "_bvntmp_CA_x", DECL_VALTYPE_DOUBLE);
    SimDeclRecord *rx = record(c, cx);
    rx->partner_decl = x;
    int32_t y = c.decl("y", DECL_VALTYPE_DOUBLE), cy = c.decl("_bvntmp_CA_y", DECL_VALTYPE_DOUBLE);
    int32_t cg = c.decl("_bvntmp_CA_g", DECL_VALTYPE_DOUBLE);
    // The copies of one call form a chain that is handed over by its first node. The global's copy
    // comes first, so skipping it must not end the walk before _bvntmp_CA_y.
    cdfg_set_next(c.g, cg, cy);
    cdfg_set_prev(c.g, cy, cg);
    SimDeclRecord *ry = record(c, cy);
    ry->partner_decl = y;
    SimDeclRecord *rg = record(c, cg);
    rg->is_global = 1;
    rg->is_arg_copy = 1;
    rg->partner_decl = c.decl("g", DECL_VALTYPE_DOUBLE);
    int32_t s1 = c.expr_stmt(c.call(f, {}, {"module"}));
    int32_t s2 = c.expr_stmt(c.call(f, {}, {"module"}));
    c.body(m, {s1, s2});
    InfoTable *info = info_listing(dir, "f");
    int32_t op1 = cdfg_get_node(c.g, s1, CfgDatapath_OPELIST), op2 = cdfg_get_node(c.g, s2, CfgDatapath_OPELIST);
    // Each target names the caller, the operation that holds the call and the first copy. The
    // second call has 0, so it gets no binds of its own but still needs its pop.
    sim_bind_source_data_with_targets(c.g, info, m, {{m, op1, cg}, {m, op2, 0}});
    std::vector<std::string> got;
    for (int32_t s = cdfg_get_node(c.g, m, CfgFunc_STARTCFG); s; s = cdfg_next(c.g, s))
        for (const std::string &t : texts_of(c.g, cdfg_get_node(c.g, s, CfgDatapath_OPELIST)))
            got.push_back(t.rfind("_BVN_GLOBAL_BIND_", 0) == 0 ? "<global binds>" : t);
    std::string nx = std::to_string(rx->var_no), ny = std::to_string(ry->var_no);
    // The first call has copies, so y and then the local x are bound ahead of the push. After the
    // push x is bound again, as for any caller, and the global binds follow. The copy of g does
    // not appear, and each f has its own pop.
    EXPECT_EQ(got, (std::vector<std::string>{"_bvntmp_CA_y.bind(" + ny + ", 0, 0, (void*)&y)",
                                             "_bvntmp_CA_x.bind(" + nx + ", 0, 0, (void*)&x)", "_BVNSIM_SttPush()",
                                             "_bvntmp_CA_x.bind(" + nx + ", 0, 0, (void*)&x)", "<global binds>", "f",
                                             "_BVNSIM_SttPop()", "f", "_BVNSIM_SttPop()"}));
    // The copy of the global is bound, and declared extern, in its file's function.
    int32_t gb = cdx_chain_last(c.g, cdfg_get_node(c.g, a, CfgFileinfo_ELEMENT));
    EXPECT_EQ(texts_of(c.g, cdfg_get_node(c.g, cdfg_get_node(c.g, gb, CfgFunc_STARTCFG), CfgDatapath_OPELIST)),
              std::vector<std::string>{"_bvntmp_CA_g.bind(" + std::to_string(rg->var_no) + ", 0, 0, (void*)&g)"});
    int32_t ext = cdfg_get_node(c.g, gb, CfgFunc_DECLARE);
    EXPECT_STREQ(cdfg_get_string(c.g, ext, CfgDecl_NAME), "_bvntmp_CA_g");
    EXPECT_EQ(cdfg_get_int(c.g, ext, CfgDecl_CLASS), CDFG_CLASS_EXTERN);
    // Both the naming mode and the switch that skips globals are changed during the pass and must
    // be back at 0, since other binding calls read the same globals.
    EXPECT_EQ(sim_bind_naming_mode, 0);
    EXPECT_EQ(sim_bind_skip_global, 0);
    inf_free(info);
    sim_decl_records_free(c.g);
}

} // namespace
