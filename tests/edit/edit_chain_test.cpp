// Chain walks, directive lookup, port declarations and attaching children.
#include <gtest/gtest.h>

#include "cdfg_edit.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;

// y = x + s.m.k; as the front end writes it, f(x); and directives on y.
const char kStatement[] = R"(
1 CFG_DECLARE CfgDecl_NAME="y" CfgDecl_DIRECTIVE=#20
2 CFG_DECLARE CfgDecl_NAME="x"
3 CFG_STATE_DATAPATH CfgDatapath_OPELIST=#4
4 DFG_MANAGE_OPERATION p=3 DfgOpeman_OPE=#6
5 DFG_OUTPUT_VAR n=6 DfgPort_NAME="y" DfgPort_DECL=#1
6 DFG_EDGE_BLOCKING p=5 n=7
7 DFG_OPERATION p=6 DfgOpe_TYPE=14 DfgOpe_LEFT=#8 DfgOpe_RIGHT=#10
8 DFG_EDGE_PRESEDENCE p=7 n=9
9 DFG_INPUT_VAR p=8 DfgPort_NAME="x" DfgPort_DECL=#2
10 DFG_EDGE_PRESEDENCE p=7 n=11
11 DFG_INPUT_VAR p=10 DfgPort_NAME="s" DfgPort_DECL=#2 DfgPort_STRSON=#12
12 DFG_INPUT_VAR DfgPort_NAME="m" DfgPort_DECL=#1 DfgPort_STRPARENT=#11 DfgPort_STRSON=#13
13 DFG_OUTPUT_VAR DfgPort_NAME="k" DfgPort_DECL=#2 DfgPort_STRPARENT=#12
14 DFG_MANAGE_OPERATION DfgOpeman_OPE=#15
15 DFG_FUNC_CALL p=14 DfgFuncCall_NAME="f" DfgFuncCall_ARGLIST=#16
16 DFG_PORT_INFO p=15 DfgPortInfo_SIGNAL=#17
17 DFG_EDGE_PRESEDENCE p=16 n=18
18 DFG_INPUT_VAR p=17 DfgPort_NAME="x" DfgPort_DECL=#2
20 INFO_DIRECTIVE p=1 n=21 DfgDirective_TYPE=54 DfgDirective_STR="synthesis x"
21 INFO_DIRECTIVE p=20 n=22 DfgDirective_TYPE=55 DfgDirective_STR="fixedP S 16:12"
22 INFO_DIRECTIVE p=21 DfgDirective_TYPE=55 DfgDirective_STR="int"
)";

TEST(EditChain, FindDirectiveTakesTheFirstOfTheType) {
    Graph g(kStatement);
    const char *text = "stale";
    EXPECT_EQ(cdx_find_directive(g, 20, 55, &text), 21);
    EXPECT_STREQ(text, "fixedP S 16:12");
    EXPECT_EQ(cdx_find_directive(g, 22, 55, &text), 22);
    EXPECT_EQ(cdx_find_directive(g, 20, 29, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(cdx_find_directive(g, 0, 55, &text), 0);
    EXPECT_EQ(cdx_find_directive(g, 20, 54, nullptr), 20);
}

TEST(EditChain, WalksAlongNextAndPrev) {
    Graph g(kStatement);
    // The prev chain of a value runs back through its edge to the target,
    // and an operand's through its wrapper and operation.
    struct Case { int32_t node, last, first; } cases[] = {
        {5, 7, 5}, {6, 7, 5}, {7, 7, 5}, {9, 9, 5}, {20, 22, 1}, {22, 22, 1}, {0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cdx_chain_last(g, c.node), c.last) << c.node;
        EXPECT_EQ(cdx_chain_first(g, c.node), c.first) << c.node;
        EXPECT_EQ(cdx_chain_head(g, c.node), c.first) << c.node;
    }
    // The top operation: the node the operation list holds, or the head of
    // the prev chain (an assignment's target has no prev).
    EXPECT_EQ(cdx_top_operation(g, 9), 5);
    EXPECT_EQ(cdx_top_operation(g, 6), 5);
    EXPECT_EQ(cdx_top_operation(g, 18), 15);
    EXPECT_EQ(cdx_top_operation(g, 15), 15);
    EXPECT_EQ(cdx_top_operation(g, 22), 1);
    EXPECT_EQ(cdx_top_operation(g, 0), 0);
}

TEST(EditChain, PortDeclarations) {
    Graph g(kStatement);
    EXPECT_EQ(cdx_input_port_decl(g, 9), 2);
    EXPECT_EQ(cdx_input_port_decl(g, 5), 0);
    EXPECT_EQ(cdx_output_port_decl(g, 5), 1);
    EXPECT_EQ(cdx_output_port_decl(g, 9), 0);
    // s.m.k: the innermost member decides, as input or as output port.
    EXPECT_EQ(cdx_member_decl(g, 11), 2);
    EXPECT_EQ(cdx_member_decl(g, 12), 2);
    EXPECT_EQ(cdx_member_decl(g, 9), 2);
    EXPECT_EQ(cdx_member_decl(g, 0), 0);
    EXPECT_EQ(cdx_member_decl(g, 7), 0);
}

TEST(EditChain, RekindMembersSkipsOtherKindsAndGoesOn) {
    Graph g(kStatement);
    cdx_rekind_members(g, 11, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    EXPECT_EQ(cdfg_kind(g, 11), DFG_OUTPUT_VAR);
    EXPECT_EQ(cdfg_kind(g, 12), DFG_OUTPUT_VAR);
    EXPECT_EQ(cdfg_kind(g, 13), DFG_OUTPUT_VAR);
    cdx_rekind_members(g, 9, DFG_OUTPUT_VAR, DFG_INPUT_VAR);
    EXPECT_EQ(cdfg_kind(g, 9), DFG_INPUT_VAR);
    cdx_rekind_members(g, 0, DFG_OUTPUT_VAR, DFG_INPUT_VAR); // no node, nothing to do
}

TEST(EditChain, AttachChildByOwnerKind) {
    struct Case { int32_t kind; int32_t attr; } cases[] = {
        {CFG_ROOT, CfgRoot_ELEMENT},        {CFG_FILEINFO, CfgFileinfo_ELEMENT},
        {CFG_FUNCTION, CfgFunc_STARTCFG},   {CFG_STATE_IF, CfgStateIf_STATOPE},
        {CFG_STATE_CASE, CfgStateCase_STATOPE}, {CFG_IF_THEN, CfgIfThen_CFG},
        {CFG_IF_ELSE, CfgIfElse_CFG},       {CFG_LOOP_BEGIN, CfgLoopBegin_CFG},
        {CFG_LOOP_STAT, CfgLoopStat_CFG},   {CFG_CASE_ITEM, CfgCaseItem_CFG},
        {CFG_STATE_DATAPATH, 0},            {CFG_STATE_CASEX, 0},
        {CFG_RETURN, 0},
    };
    for (const Case &c : cases) {
        Graph g;
        int32_t owner = cdfg_create_node(g, c.kind);
        int32_t child = cdfg_create_node(g, CFG_STATE_DATAPATH);
        cdx_attach_child(g, owner, child);
        EXPECT_EQ(cdfg_prev(g, child), owner) << c.kind;
        if (c.attr) {
            EXPECT_EQ(cdfg_get_node(g, owner, c.attr), child) << c.kind;
            EXPECT_EQ(cdfg_next(g, owner), 0) << c.kind;
        } else {
            EXPECT_EQ(cdfg_next(g, owner), child) << c.kind;
            EXPECT_EQ(cdfg_attr_count(g, owner), 0) << c.kind;
        }
    }
}

TEST(EditChain, AttachChildInsertsInFrontOfAStatement) {
    // The way passes put a new statement s before x: hang s under x's
    // predecessor, then append x after s.
    Graph g(R"(
1 CFG_FUNCTION CfgFunc_STARTCFG=#2
2 CFG_STATE_DATAPATH p=1 n=3
3 CFG_RETURN p=2
4 CFG_STATE_DATAPATH
5 CFG_STATE_DATAPATH
)");
    cdx_attach_child(g, cdfg_prev(g, 3), 4);
    cdfg_append(g, 4, 3);
    cdx_attach_child(g, cdfg_prev(g, 2), 5);
    cdfg_append(g, 5, 2);
    EXPECT_EQ(graphtext::lines(g, 1),
              "1 CFG_FUNCTION CfgFunc_STARTCFG=#5\n"
              "2 CFG_STATE_DATAPATH p=5 n=4\n"
              "3 CFG_RETURN p=4\n"
              "4 CFG_STATE_DATAPATH p=2 n=3\n"
              "5 CFG_STATE_DATAPATH p=1 n=2\n");
    // Owner 0 changes nothing; child 0 empties the slot without touching a node.
    cdx_attach_child(g, 0, 4);
    EXPECT_EQ(cdfg_prev(g, 4), 2);
    cdx_attach_child(g, 3, 0);
    EXPECT_EQ(cdfg_next(g, 3), 0);
}

} // namespace
