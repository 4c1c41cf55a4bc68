// The access class: file round trips, chain edits and the node groups it builds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

#include "cdfg_access.h"
#include "graph_text.h"
#include "testutil.h"

namespace {

using graphtext::Graph;
using graphtext::lines;

// The chain of an owner's slot as "a b c", with every prev link checked
// against the chain convention.
std::string chain(CdfgAccess &c, int owner, int slot) {
    std::string out;
    // The first node of a chain has its owner as prev, each later node the one before it. For
    // owner 1 with 2 3 4, the expected prevs are 1, 2 and 3.
    int expected_prev = owner;
    for (int n = c.get_node(owner, slot); n; n = c.next(n)) {
        // A wrong link is written into the result instead of failing here, so the caller's
        // comparison fails and its message names the node.
        if (c.prev(n) != expected_prev) out += "(prev of " + std::to_string(n) + " wrong)";
        out += (out.empty() ? "" : " ") + std::to_string(n);
        expected_prev = n;
    }
    return out;
}

// Owner 1 holds the chain 2 3 4 in slot CfgLoopStat_CFG; 5, 6, 7 are loose,
// 6 followed by 7.
const char *kChainGraph = R"(
1 CFG_LOOP_STAT CfgLoopStat_CFG=#2
2 CFG_STATE_DATAPATH p=1 n=3
3 CFG_STATE_DATAPATH p=2 n=4
4 CFG_STATE_DATAPATH p=3
5 CFG_STATE_DATAPATH
6 CFG_STATE_DATAPATH n=7
7 CFG_STATE_DATAPATH p=6
8 CFG_LOOP_STAT
)";

TEST(CdfgAccessChain, EditsKeepTheChainConvention) {
    // One edit on a fresh copy of kChainGraph: the value the edit must return, and the chain that
    // the given owner must hold afterwards. The owner is part of the case because some edits fill
    // the empty slot of node 8.
    struct Case {
        const char *what;
        std::function<int(CdfgAccess &)> edit;
        int result;
        int owner;
        const char *chain;
    };
    // A const int with a constant initialiser can be read in the lambdas below without a capture.
    // They would stop compiling if it became an ordinary variable.
    const int slot = CfgLoopStat_CFG;
    // Whether 7 comes along with 6 depends on the call. insert_after at the end and append_chain
    // keep it, while append_child and an insertion in the middle take 6 alone. The result is the
    // node placed, the last one for a list, the anchor for an empty list and 0 for a refused edit.
    const Case cases[] = {
        {"before the head", [](CdfgAccess &c) { return c.insert_before(1, slot, 2, 5); }, 5, 1, "5 2 3 4"},
        {"before a middle node", [](CdfgAccess &c) { return c.insert_before(1, slot, 3, 5); }, 5, 1, "2 5 3 4"},
        {"before a detached node", [](CdfgAccess &c) { return c.insert_before(1, slot, 6, 5); }, 0, 1, "2 3 4"},
        {"after the last node", [](CdfgAccess &c) { return c.insert_after(4, 6); }, 6, 1, "2 3 4 6 7"},
        {"after a middle node", [](CdfgAccess &c) { return c.insert_after(2, 6); }, 6, 1, "2 6 3 4"},
        // 6 arrives linked to 7: each node of the list is placed on its own,
        // and the end of the chain stays the end.
        {"nodes after the last node", [](CdfgAccess &c) { return c.insert_nodes_after(4, {6, 7, 5}); }, 5, 1,
         "2 3 4 6 7 5"},
        {"nodes after the last node, a linked pair last", [](CdfgAccess &c) { return c.insert_nodes_after(4, {5, 6}); },
         6, 1, "2 3 4 5 6"},
        {"nodes after a middle node", [](CdfgAccess &c) { return c.insert_nodes_after(2, {6, 7}); }, 7, 1,
         "2 6 7 3 4"},
        {"no nodes", [](CdfgAccess &c) { return c.insert_nodes_after(3, {}); }, 3, 1, "2 3 4"},
        {"first of a chain", [](CdfgAccess &c) { return c.insert_first(1, slot, 5); }, 5, 1, "5 2 3 4"},
        {"first of an empty slot", [](CdfgAccess &c) { return c.insert_first(8, slot, 5); }, 5, 8, "5"},
        {"child to a chain", [](CdfgAccess &c) { return c.append_child(1, slot, 6); }, 6, 1, "2 3 4 6"},
        {"child to an empty slot", [](CdfgAccess &c) { return c.append_child(8, slot, 6); }, 6, 8, "6"},
        {"chain to an empty slot", [](CdfgAccess &c) { return c.append_chain(8, slot, 6); }, 6, 8, "6 7"},
        {"chain to a chain", [](CdfgAccess &c) { return c.append_chain(1, slot, 6); }, 6, 1, "2 3 4 6 7"},
        {"set_child", [](CdfgAccess &c) { return c.set_child(8, slot, 5), 5; }, 5, 8, "5"},
    };
    for (const Case &k : cases) {
        // The edits change the graph in place, so each case parses its own; otherwise a case would
        // start from the chain the previous one left.
        Graph g(kChainGraph);
        CdfgAccess c;
        ASSERT_EQ(c.adopt(g), 0);
        EXPECT_EQ(k.edit(c), k.result) << k.what;
        EXPECT_EQ(chain(c, k.owner, slot), k.chain) << k.what;
    }
}

TEST(CdfgAccessChain, InsertBeforeADetachedNodeChangesNothing) {
    Graph g(kChainGraph);
    CdfgAccess c;
    c.adopt(g);
    // The snapshot covers the nodes from id 1 on, not just the chain of owner 1, so a link changed
    // on the loose nodes 5, 6 or 7 would show as well.
    std::string before = lines(g, 1);
    EXPECT_EQ(c.insert_before(1, CfgLoopStat_CFG, 5, 6), 0);
    EXPECT_EQ(lines(g, 1), before);
}

TEST(CdfgAccessChain, LinkAndAppendToLoopBody) {
    Graph g(R"(
1 CFG_LOOP_BEGIN CfgLoopBegin_CFG=#2
2 CFG_LOOP_COND p=1 n=3
3 CFG_LOOP_STAT p=2 CfgLoopStat_CFG=#4
4 CFG_STATE_BEGIN p=3 n=5 j=5
5 CFG_STATE_END p=4
6 CFG_STATE_DATAPATH
7 CFG_STATE_DATAPATH
)");
    CdfgAccess c;
    c.adopt(g);
    // The body hangs in the slot of node 3, not of the loop node 1, and is closed by the end node
    // 5. Each append goes in front of that end, so 4 5 becomes 4 6 5 and then 4 6 7 5.
    cda_append_to_loop_body(c, 1, 6);
    cda_append_to_loop_body(c, 1, 7);
    EXPECT_EQ(chain(c, 3, CfgLoopStat_CFG), "4 6 7 5");
    c.link(7, 0);
    EXPECT_EQ(c.next(7), 0);
    EXPECT_EQ(c.prev(5), 7); // link to 0 leaves the old successor's prev alone
}

TEST(CdfgAccess, LoadTwiceKeepsTheFirstGraphAndSaveNeedsOne) {
    testutil::ScratchDir dir;
    Graph g(R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_NAME="a.c"
)");
    cdfg_write(g, dir.file("one.cdfg").c_str());
    // This graph has a root and nothing else, so the file name read after the second load can only
    // come from the first graph.
    Graph other("1 CFG_ROOT\n");
    cdfg_write(other, dir.file("two.cdfg").c_str());

    CdfgAccess c;
    // Saving without a graph must fail before the file is created, which the next check confirms.
    EXPECT_EQ(c.save(dir.file("none.cdfg").c_str()), -1);
    EXPECT_FALSE(testutil::file_exists(dir.file("none.cdfg")));
    // A failed load leaves the object without a graph, so the load after it can still succeed.
    EXPECT_EQ(c.load(dir.file("missing.cdfg").c_str()), -1);
    ASSERT_EQ(c.load(dir.file("one.cdfg").c_str()), 0);
    EXPECT_EQ(c.load(dir.file("two.cdfg").c_str()), -1);
    EXPECT_STREQ(c.get_string(c.get_node(c.root(), CfgRoot_ELEMENT), CfgFileinfo_NAME), "a.c");

    // A copy reaches the same graph.
    CdfgAccess copy = c;
    copy.set_string(2, CfgFileinfo_NAME, "b.c");
    EXPECT_STREQ(c.get_string(2, CfgFileinfo_NAME), "b.c");

    EXPECT_EQ(c.save(dir.file("out.cdfg").c_str()), 0);
    EXPECT_EQ(c.save(dir.file("no/such/dir/out.cdfg").c_str()), -1);
    CdfgGraph *back = cdfg_read(dir.file("out.cdfg").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(lines(back, 1), lines(c.graph(), 1));
    // The graph read back belongs to the caller and is separate from the one in c. The loaded
    // graph is freed once, through c, although copy reaches it too.
    cdfg_free(back);
    cdfg_free(c.graph());
}

TEST(CdfgAccess, ForwardersAndCopies) {
    Graph g(R"(
1 CFG_DECLARE CfgDecl_NAME="x" CfgDecl_VALTYPE=9 @a.c:12:5
2 CFG_DECLARE
3 CFG_TYPEDEF CfgTDef_NAME="FILE" CfgTDef_STRUCTNODE=#4
4 CFG_STRUCT CfgStruct_TAGNAME="_IO_FILE"
5 CFG_DECLARE CfgDecl_VALTYPE=10 CfgDecl_TYPEDEFLINK=#3 CfgDecl_POINTERCNT=1
6 CFG_DECLARE CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#4
7 CFG_TYPEDEF CfgTDef_STRUCTNODE=#4
8 CFG_DECLARE CfgDecl_VALTYPE=10 CfgDecl_TYPEDEFLINK=#7
)");
    CdfgAccess c;
    c.adopt(g);
    // The target node comes first and the source second, and the call returns the value it copied.
    EXPECT_EQ(c.copy_int(2, 1, CfgDecl_POINTERCNT), 0);
    EXPECT_EQ(c.copy_int(2, 1, CfgDecl_VALTYPE), 9);
    // A text missing on the source gives a null pointer, and the target gets no such attribute:
    // the line expected below has no CfgDecl_TYPESTR.
    EXPECT_EQ(c.copy_string(2, 1, CfgDecl_TYPESTR), nullptr);
    EXPECT_STREQ(c.copy_string(2, 1, CfgDecl_NAME), "x");
    // File and line are taken over but the column is not: 12:5 on node 1 becomes 12:0 on node 2.
    c.copy_position(2, 1);
    // The attribute missing on the source is still set, to 0.
    EXPECT_EQ(lines(g, 2, 2), "2 CFG_DECLARE CfgDecl_POINTERCNT=0 CfgDecl_VALTYPE=9 CfgDecl_NAME=\"x\" @a.c:12:0\n");

    // A text may be replaced by itself.
    c.set_string_copy(1, CfgDecl_NAME, c.get_string(1, CfgDecl_NAME));
    EXPECT_STREQ(c.get_string(1, CfgDecl_NAME), "x");

    // 5 and 6 both lead to the _IO_FILE struct, 5 through the typedef named FILE and 6 directly.
    // Only the way through the typedef counts.
    EXPECT_TRUE(c.is_file_declaration(5));
    EXPECT_FALSE(c.is_file_declaration(6));
    EXPECT_FALSE(c.is_file_declaration(8)); // its typedef has no name
    // Both ways to a struct are followed: 6 names it directly, 8 goes through typedef 7. Node 1
    // has neither link and gives 0.
    EXPECT_EQ(c.struct_of_declaration(6), 4);
    EXPECT_EQ(c.struct_of_declaration(8), 4);
    EXPECT_EQ(c.struct_of_declaration(1), 0);

    // Deleting an id a second time must do no harm. A deleted node reads as kind 0, just like id
    // 0.
    c.delete_node(2);
    c.delete_node(2);
    EXPECT_EQ(c.kind(2), 0);
    EXPECT_EQ(c.kind(0), 0);
}

TEST(CdfgAccess, CallArguments) {
    // f(a, (b)) with two edges in front of b.
    Graph g(R"(
1 DFG_FUNC_CALL DfgFuncCall_NAME="f" DfgFuncCall_ARGLIST=#2
2 DFG_PORT_INFO p=1 n=3 DfgPortInfo_SIGNAL=#4
3 DFG_PORT_INFO p=2 DfgPortInfo_SIGNAL=#6
4 DFG_EDGE_PRESEDENCE n=5
5 DFG_INPUT_VAR p=4 DfgPort_NAME="a"
6 DFG_EDGE_PRESEDENCE n=7
7 DFG_EDGE_PRESEDENCE p=6 n=8
8 DFG_INPUT_VAR p=7 DfgPort_NAME="b"
)");
    CdfgAccess c;
    c.adopt(g);
    // Arguments are counted from 1, so 0 and 3 are both out of range for this call and give 0.
    EXPECT_EQ(c.call_argument(1, 0), 0);
    // The result is the node behind the leading edges, not the head of the chain: 4 leads to 5,
    // and 6 leads over 7 to 8.
    EXPECT_EQ(c.call_argument(1, 1), 5);
    EXPECT_EQ(c.call_argument(1, 2), 8);
    EXPECT_EQ(c.call_argument(1, 3), 0);
}

TEST(CdfgAccess, Builders) {
    Graph g("1 CFG_DECLARE CfgDecl_NAME=\"x\"\n");
    CdfgAccess c;
    c.adopt(g);
    // Ids are given out in creation order and the expected text lists them, so these calls cannot
    // be reordered. The two references become 2 and 3, the constant 4, its argument 5 with edge 6,
    // and the datapath 7 and 8.
    c.new_variable_ref(1, false);
    int out = c.new_variable_ref(1, true);
    c.new_argument(c.new_int_constant(-5));
    c.new_datapath(2);
    // Linking a member sets both directions, DfgPort_STRSON on the outer port 3 and
    // DfgPort_STRPARENT on the new port 9.
    c.link_member(out, c.create_node(DFG_INPUT_VAR));
    EXPECT_EQ(lines(g, 2),
              "2 DFG_INPUT_VAR DfgPort_NAME=\"x\" DfgPort_DECL=#1\n"
              "3 DFG_OUTPUT_VAR DfgPort_NAME=\"x\" DfgPort_DECL=#1 DfgPort_STRSON=#9\n"
              "4 DFG_INPUT_CONST p=6 DfgInputCnst_STRVALUE=\"-5\" DfgInputCnst_INTVALUE=-5\n"
              "5 DFG_PORT_INFO DfgPortInfo_SIGNAL=#6\n"
              "6 DFG_EDGE_PRESEDENCE n=4\n"
              "7 DFG_MANAGE_OPERATION p=8 DfgOpeman_OPE=#2\n"
              "8 CFG_STATE_DATAPATH CfgDatapath_OPELIST=#7\n"
              "9 DFG_INPUT_VAR DfgPort_STRPARENT=#3\n");
}

TEST(CdfgAccess, ElementCount) {
    Graph g(R"(
1 CFG_DECLARE
2 CFG_DECLARE CfgDecl_DIMCNT=2 CfgDecl_DIMNODE=#3
3 DFG_DIMENSION p=2 n=4 DfgDim_CNT=3
4 DFG_DIMENSION p=3 DfgDim_CNT=4
5 CFG_DECLARE CfgDecl_DIMCNT=1 CfgDecl_DIMNODE=#3
)");
    CdfgAccess c;
    c.adopt(g);
    // The 7 shows what happens to old content: it stays for a declaration without dimensions, and
    // is replaced by 3 and 4 for node 2, whose count is 3 * 4 = 12.
    std::vector<int> sizes = {7};
    EXPECT_EQ(cda_element_count(c, 1, sizes), 0);
    EXPECT_EQ(sizes, std::vector<int>({7}));
    EXPECT_EQ(cda_element_count(c, 2, sizes), 12);
    EXPECT_EQ(sizes, std::vector<int>({3, 4}));
    // Node 5 states one dimension, but its chain holds 3 and 4. The mismatch gives -1 and empties
    // the sizes.
    EXPECT_EQ(cda_element_count(c, 5, sizes), -1);
    EXPECT_TRUE(sizes.empty());
}

TEST(CdfgAccess, InnermostMemberAndLoopCounters) {
    Graph g(R"(
1 DFG_INPUT_VAR DfgPort_STRSON=#2
2 DFG_INPUT_VAR DfgPort_STRSON=#3
3 DFG_FUNC_CALL DfgFuncCall_NAME="data" DfgFuncCall_FUNC_RETDECL=#1
)");
    CdfgAccess c;
    c.adopt(g);
    // The walk from 1 goes to 2 and stops there, because the next link leads to a function call
    // and not to a member reference. A reference that is already innermost gives itself.
    EXPECT_EQ(cda_innermost_member_ref(c, 1), 2);
    EXPECT_EQ(cda_innermost_member_ref(c, 2), 2);
    // The 9 is in the free list only. It must be gone afterwards, since the reset replaces the
    // list and does not add to it.
    std::vector<int> free_list = {9}, all = {4, 5, 6};
    cda_reset_loop_counters(free_list, all);
    EXPECT_EQ(free_list, all);
}

TEST(CdfgAccess, FindFunction) {
    // a.c: f, a prototype of g; b.c: static f, static h, g; c.c: h.
    Graph g(R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 n=3 CfgFileinfo_NAME="a.c" CfgFileinfo_ELEMENT=#10
3 CFG_FILEINFO p=2 n=4 CfgFileinfo_NAME="b.c" CfgFileinfo_ELEMENT=#20
4 CFG_FILEINFO p=3 CfgFileinfo_NAME="c.c" CfgFileinfo_ELEMENT=#30
10 CFG_FUNCTION p=2 n=11 CfgFunc_NAME="f"
11 CFG_DECLARE_DEF p=10 CfgDeclDef_DECL=#12
12 CFG_PROTO_FUNC p=11 CfgFunc_NAME="h"
20 CFG_FUNCTION p=3 n=21 CfgFunc_NAME="f" CfgFunc_CLASS=4
21 CFG_FUNCTION p=20 n=22 CfgFunc_NAME="h" CfgFunc_CLASS=4
22 CFG_FUNCTION p=21 CfgFunc_NAME="g"
30 CFG_FUNCTION p=4 CfgFunc_NAME="h"
)");
    CdfgAccess c;
    c.adopt(g);
    struct Case {
        int from;
        const char *name;
        int status, file, definition;
    } cases[] = {
        {2, "f", 0, 2, 10},  // own file first
        {3, "f", 0, 3, 20},  // a static function of the own file
        {2, "h", 0, 4, 30},  // a prototype is never found; b.c's h is static
        {4, "g", 0, 3, 22},  // another file's non-static definition
        {2, "k", -1, 0, 0},  // nowhere
    };
    for (const Case &k : cases) {
        // Both outputs start at 0 again for each case, so the failing lookup of k can be checked
        // for leaving no node behind.
        int file = 0, def = 0;
        EXPECT_EQ(pfl_find_function(c, k.from, k.name, &file, &def), k.status) << k.name;
        EXPECT_EQ(file, k.file) << k.name;
        EXPECT_EQ(def, k.definition) << k.name;
    }
}

} // namespace
