// Deep copies of chains and whole functions: ownership, assignment targets,
// jump links, the copy map of declarations and structs.
#include <gtest/gtest.h>

#include <vector>

#include "cdfg_edit.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;
using graphtext::lines;

// Resets the library-wide copy settings whatever a test does.
struct CopySettings {
    CopySettings(int remap, int members) {
        cdx_copy_remap = remap;
        cdx_copy_members = members;
    }
    ~CopySettings() { cdx_copy_remap = cdx_copy_members = 0; }
};

// The C of the function below (g is defined before it in the same file):
//
//   int f(int n) {
//       int i;
//       struct pt { float x; };
//       struct pt p;
//     L:
//       i = i + 1;
//       if (i < n) goto L;
//       goto out;
//       g(i);
//     out:
//       return i;
//   }
const char kFunction[] = R"(
1 CFG_FUNCTION p=50 CfgFunc_NAME="f" CfgFunc_RETTYPE=4 CfgFunc_ARGLIST=#2 CfgFunc_DECLARE=#3 CfgFunc_STARTCFG=#10 @a.c:1:1
2 CFG_DECLARE p=1 CfgDecl_KIND=256 CfgDecl_NAME="n" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1
3 CFG_DECLARE p=1 CfgDecl_KIND=257 CfgDecl_NAME="i" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1
10 CFG_STRUCT_DEF p=1 n=13 CfgStructDef_STRUCT=#11
11 CFG_STRUCT p=10 CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#12
12 CFG_DECLARE p=11 CfgDecl_KIND=257 CfgDecl_NAME="x" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1
13 CFG_DECLARE_DEF p=10 n=17 CfgDeclDef_DECL=#14
14 CFG_DECLARE p=13 CfgDecl_KIND=257 CfgDecl_NAME="p" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#11 CfgDecl_STRUCTNODE=#15
15 CFG_STRUCT p=14 CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#16
16 CFG_DECLARE p=15 CfgDecl_KIND=257 CfgDecl_NAME="x" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1
17 CFG_STATE_LABEL p=13 n=18 CfgStateLabel_NAME="L"
18 CFG_STATE_DATAPATH p=17 n=27 CfgDatapath_OPELIST=#19
19 DFG_MANAGE_OPERATION p=18 DfgOpeman_OPE=#21
20 DFG_OUTPUT_VAR n=21 DfgPort_NAME="i" DfgPort_DECL=#3
21 DFG_EDGE_BLOCKING p=20 n=22
22 DFG_OPERATION p=21 DfgOpe_TYPE=14 DfgOpe_LEFT=#23 DfgOpe_RIGHT=#25
23 DFG_EDGE_PRESEDENCE p=22 n=24
24 DFG_INPUT_VAR p=23 DfgPort_NAME="i" DfgPort_DECL=#3
25 DFG_EDGE_PRESEDENCE p=22 n=26
26 DFG_INPUT_CONST p=25 DfgInputCnst_STRVALUE="1" DfgInputCnst_INTVALUE=1 DfgInputCnst_BASE=3
27 CFG_STATE_IF p=18 n=36 j=36 CfgStateIf_CONDOPE=#28 CfgStateIf_STATOPE=#34
28 DFG_MANAGE_OPERATION p=27 DfgOpeman_OPE=#29
29 DFG_OPERATION p=28 DfgOpe_TYPE=18 DfgOpe_LEFT=#30 DfgOpe_RIGHT=#32
30 DFG_EDGE_PRESEDENCE p=29 n=31
31 DFG_INPUT_VAR p=30 DfgPort_NAME="i" DfgPort_DECL=#3
32 DFG_EDGE_PRESEDENCE p=29 n=33
33 DFG_INPUT_VAR p=32 DfgPort_NAME="n" DfgPort_DECL=#2
34 CFG_IF_THEN p=27 CfgIfThen_CFG=#35
35 CFG_GOTO p=34 j=17 CfgGoto_LABEL="L"
36 CFG_STATE_ENDIF p=27 n=37
37 CFG_GOTO p=36 n=38 j=40 CfgGoto_LABEL="out"
38 CFG_STATE_DATAPATH p=37 n=40 CfgDatapath_OPELIST=#39
39 DFG_MANAGE_OPERATION p=38 DfgOpeman_OPE=#41
40 CFG_STATE_LABEL p=38 n=44 CfgStateLabel_NAME="out"
41 DFG_FUNC_CALL p=39 j=50 DfgFuncCall_NAME="g" DfgFuncCall_ARGLIST=#42
42 DFG_PORT_INFO p=41 DfgPortInfo_SIGNAL=#43
43 DFG_EDGE_PRESEDENCE p=42 n=45
44 CFG_RETURN p=40 CfgReturn_EXP=#46
45 DFG_INPUT_VAR p=43 DfgPort_NAME="i" DfgPort_DECL=#3
46 DFG_MANAGE_OPERATION p=44 DfgOpeman_OPE=#47
47 DFG_EDGE_PRESEDENCE n=48
48 DFG_INPUT_VAR p=47 DfgPort_NAME="i" DfgPort_DECL=#3
50 CFG_FUNCTION n=1 CfgFunc_NAME="g"
)";

TEST(EditCopy, WholeFunctionWithItsJumpsAndStructs) {
    Graph g(kFunction);
    int32_t copy;
    {
        CopySettings on(1, 1);
        copy = cdx_copy_subtree(g, 1);
    }
    ASSERT_EQ(copy, 51);
    // Every node owned by f is copied once, in the order of f's attributes
    // and chains; jumps between copied statements follow the copy (the goto
    // to L, the if to its endif, the goto to out); the call keeps its callee;
    // the declaration of p names the copy of the local struct pt.
    EXPECT_EQ(lines(g, 51),
              "51 CFG_FUNCTION CfgFunc_NAME=\"f\" CfgFunc_RETTYPE=4 CfgFunc_ARGLIST=#52 CfgFunc_DECLARE=#53 "
              "CfgFunc_STARTCFG=#54 @a.c:1:1\n"
              "52 CFG_DECLARE p=51 CfgDecl_KIND=256 CfgDecl_NAME=\"n\" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1\n"
              "53 CFG_DECLARE p=51 CfgDecl_KIND=257 CfgDecl_NAME=\"i\" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1\n"
              "54 CFG_STRUCT_DEF p=51 n=57 CfgStructDef_STRUCT=#55\n"
              "55 CFG_STRUCT p=54 CfgStruct_TAGNAME=\"pt\" CfgStruct_MEMBER=#56\n"
              "56 CFG_DECLARE p=55 CfgDecl_KIND=257 CfgDecl_NAME=\"x\" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1\n"
              "57 CFG_DECLARE_DEF p=54 n=61 CfgDeclDef_DECL=#58\n"
              "58 CFG_DECLARE p=57 CfgDecl_KIND=257 CfgDecl_NAME=\"p\" CfgDecl_VALTYPE=10 "
              "CfgDecl_STRUCTORGNODE=#55 CfgDecl_STRUCTNODE=#59\n"
              "59 CFG_STRUCT p=58 CfgStruct_TAGNAME=\"pt\" CfgStruct_MEMBER=#60\n"
              "60 CFG_DECLARE p=59 CfgDecl_KIND=257 CfgDecl_NAME=\"x\" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1\n"
              "61 CFG_STATE_LABEL p=57 n=62 CfgStateLabel_NAME=\"L\"\n"
              "62 CFG_STATE_DATAPATH p=61 n=71 CfgDatapath_OPELIST=#63\n"
              // the operation list holds the assignment, whose prev is the
              // copy of its target i
              "63 DFG_MANAGE_OPERATION p=62 DfgOpeman_OPE=#64\n"
              "64 DFG_EDGE_BLOCKING p=65 n=66\n"
              "65 DFG_OUTPUT_VAR n=64 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n"
              "66 DFG_OPERATION p=64 DfgOpe_TYPE=14 DfgOpe_LEFT=#67 DfgOpe_RIGHT=#69\n"
              "67 DFG_EDGE_PRESEDENCE p=66 n=68\n"
              "68 DFG_INPUT_VAR p=67 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n"
              "69 DFG_EDGE_PRESEDENCE p=66 n=70\n"
              "70 DFG_INPUT_CONST p=69 DfgInputCnst_STRVALUE=\"1\" DfgInputCnst_INTVALUE=1 DfgInputCnst_BASE=3\n"
              "71 CFG_STATE_IF p=62 n=80 j=80 CfgStateIf_CONDOPE=#72 CfgStateIf_STATOPE=#78\n"
              "72 DFG_MANAGE_OPERATION p=71 DfgOpeman_OPE=#73\n"
              "73 DFG_OPERATION DfgOpe_TYPE=18 DfgOpe_LEFT=#74 DfgOpe_RIGHT=#76\n"
              "74 DFG_EDGE_PRESEDENCE p=73 n=75\n"
              "75 DFG_INPUT_VAR p=74 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n"
              "76 DFG_EDGE_PRESEDENCE p=73 n=77\n"
              "77 DFG_INPUT_VAR p=76 DfgPort_NAME=\"n\" DfgPort_DECL=#2\n"
              "78 CFG_IF_THEN p=71 CfgIfThen_CFG=#79\n"
              "79 CFG_GOTO p=78 j=61 CfgGoto_LABEL=\"L\"\n"
              "80 CFG_STATE_ENDIF p=71 n=81\n"
              "81 CFG_GOTO p=80 n=82 j=88 CfgGoto_LABEL=\"out\"\n"
              "82 CFG_STATE_DATAPATH p=81 n=88 CfgDatapath_OPELIST=#83\n"
              "83 DFG_MANAGE_OPERATION p=82 DfgOpeman_OPE=#84\n"
              "84 DFG_FUNC_CALL j=50 DfgFuncCall_NAME=\"g\" DfgFuncCall_ARGLIST=#85\n"
              "85 DFG_PORT_INFO p=84 DfgPortInfo_SIGNAL=#86\n"
              "86 DFG_EDGE_PRESEDENCE p=85 n=87\n"
              "87 DFG_INPUT_VAR p=86 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n"
              "88 CFG_STATE_LABEL p=82 n=89 CfgStateLabel_NAME=\"out\"\n"
              "89 CFG_RETURN p=88 CfgReturn_EXP=#90\n"
              "90 DFG_MANAGE_OPERATION p=89 DfgOpeman_OPE=#91\n"
              "91 DFG_EDGE_PRESEDENCE n=92\n"
              "92 DFG_INPUT_VAR p=91 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n");
    // The originals of declarations and structs name their copies, so the
    // tool can move the clone's references (still #3, #2) to its own.
    struct Pair { int32_t original, copy; } pairs[] = {
        {2, 52}, {3, 53}, {11, 55}, {12, 56}, {14, 58}, {15, 59}, {16, 60},
    };
    for (const Pair &p : pairs) {
        auto *r = static_cast<CopyRemapRecord *>(cdfg_user(g, p.original));
        ASSERT_NE(r, nullptr) << p.original;
        EXPECT_EQ(r->original, p.original);
        EXPECT_EQ(r->copy, p.copy);
    }
    EXPECT_EQ(cdfg_user(g, 1), nullptr);
    EXPECT_EQ(cdfg_user(g, 17), nullptr);
    cdx_clear_copy_map(g);
    for (const Pair &p : pairs) EXPECT_EQ(cdfg_user(g, p.original), nullptr) << p.original;
    // The original is untouched.
    EXPECT_EQ(graphtext::node_line(g, 35), "35 CFG_GOTO p=34 j=17 CfgGoto_LABEL=\"L\"");
    EXPECT_EQ(graphtext::node_line(g, 14),
              "14 CFG_DECLARE p=13 CfgDecl_KIND=257 CfgDecl_NAME=\"p\" CfgDecl_VALTYPE=10 "
              "CfgDecl_STRUCTORGNODE=#11 CfgDecl_STRUCTNODE=#15");
}

TEST(EditCopy, PartOfABodyDropsJumpsThatLeaveIt) {
    Graph g(kFunction);
    // From the assignment on: the goto to L (before the copied part) loses
    // its jump, the goto to out (inside it) follows the copy.
    int32_t copy = cdx_copy_subtree(g, 18);
    ASSERT_EQ(copy, 51);
    std::string out = lines(g, 51);
    EXPECT_NE(out.find("60 CFG_STATE_IF p=51 n=69 j=69 "), std::string::npos) << out;
    EXPECT_NE(out.find("68 CFG_GOTO p=67 CfgGoto_LABEL=\"L\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("69 CFG_STATE_ENDIF p=60 n=70\n"), std::string::npos) << out;
    EXPECT_NE(out.find("70 CFG_GOTO p=69 n=71 j=77 CfgGoto_LABEL=\"out\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("77 CFG_STATE_LABEL p=71 n=78 CfgStateLabel_NAME=\"out\"\n"), std::string::npos) << out;
    // Without cdx_copy_remap nothing is recorded.
    EXPECT_EQ(cdfg_user(g, 3), nullptr);
    // The first node of a copy has no prev; the copy's last node ends the chain.
    EXPECT_EQ(cdfg_prev(g, 51), 0);
    EXPECT_EQ(cdx_chain_last(g, 51), 78);
    EXPECT_EQ(cdfg_jump(g, 73), 50);
    cdx_clear_copy_map(g);
}

TEST(EditCopy, NothingToCopy) {
    Graph g(kFunction);
    int32_t last = g.g->last_id;
    EXPECT_EQ(cdx_copy_subtree(g, 0), 0);
    EXPECT_EQ(cdx_copy_subtree(g, 49), 0); // no such node
    EXPECT_EQ(g.g->last_id, last);
}

// x = y = 2; as an operation list, and g(z = 1) whose argument is an
// assignment: each assignment brings its own target along.
const char kAssignments[] = R"(
1 DFG_MANAGE_OPERATION n=10 DfgOpeman_OPE=#3
2 DFG_OUTPUT_VAR n=3 DfgPort_NAME="x"
3 DFG_EDGE_BLOCKING p=2 n=5
4 DFG_OUTPUT_VAR n=5 DfgPort_NAME="y"
5 DFG_EDGE_BLOCKING p=4 n=6
6 DFG_EDGE_PRESEDENCE p=5 n=7
7 DFG_INPUT_CONST p=6 DfgInputCnst_STRVALUE="2"
10 DFG_MANAGE_OPERATION p=1 DfgOpeman_OPE=#11
11 DFG_FUNC_CALL p=10 DfgFuncCall_NAME="g" DfgFuncCall_ARGLIST=#12
12 DFG_PORT_INFO p=11 DfgPortInfo_SIGNAL=#14
13 DFG_OUTPUT_VAR n=14 DfgPort_NAME="z"
14 DFG_EDGE_NONBLOCKING p=13 n=15
15 DFG_EDGE_PRESEDENCE p=14 n=16
16 DFG_INPUT_CONST p=15 DfgInputCnst_STRVALUE="1"
)";

TEST(EditCopy, AssignmentsKeepTheirTargets) {
    Graph g(kAssignments);
    EXPECT_EQ(cdx_copy_subtree(g, 1), 17);
    EXPECT_EQ(lines(g, 17),
              "17 DFG_MANAGE_OPERATION n=24 DfgOpeman_OPE=#18\n"
              "18 DFG_EDGE_BLOCKING p=19 n=20\n"
              "19 DFG_OUTPUT_VAR n=18 DfgPort_NAME=\"x\"\n"
              // the inner edge stands after its own target y, and x's edge
              // leads on to it without becoming its prev
              "20 DFG_EDGE_BLOCKING p=21 n=22\n"
              "21 DFG_OUTPUT_VAR n=20 DfgPort_NAME=\"y\"\n"
              "22 DFG_EDGE_PRESEDENCE p=20 n=23\n"
              "23 DFG_INPUT_CONST p=22 DfgInputCnst_STRVALUE=\"2\"\n"
              "24 DFG_MANAGE_OPERATION p=17 DfgOpeman_OPE=#25\n"
              "25 DFG_FUNC_CALL DfgFuncCall_NAME=\"g\" DfgFuncCall_ARGLIST=#26\n"
              // an assignment as argument: its prev stays its target
              "26 DFG_PORT_INFO p=25 DfgPortInfo_SIGNAL=#27\n"
              "27 DFG_EDGE_NONBLOCKING p=28 n=29\n"
              "28 DFG_OUTPUT_VAR n=27 DfgPort_NAME=\"z\"\n"
              "29 DFG_EDGE_PRESEDENCE p=27 n=30\n"
              "30 DFG_INPUT_CONST p=29 DfgInputCnst_STRVALUE=\"1\"\n");
}

TEST(EditCopy, PrevChainCopiesEveryNodeBehindTheStart) {
    Graph g(R"(
1 DFG_INPUT_VAR n=2 DfgPort_NAME="a"
2 DFG_INPUT_VAR p=1 n=3 DfgPort_NAME="b" DfgPort_DIMNODE=#4
3 DFG_OUTPUT_VAR p=2 DfgPort_NAME="c"
4 DFG_DIMENSION p=2
)");
    EXPECT_EQ(cdx_copy_prev_chain(g, 3), 5);
    EXPECT_EQ(lines(g, 5),
              "5 DFG_OUTPUT_VAR p=6 DfgPort_NAME=\"c\"\n"
              "6 DFG_INPUT_VAR p=8 n=5 DfgPort_NAME=\"b\" DfgPort_DIMNODE=#7\n"
              "7 DFG_DIMENSION p=6\n"
              "8 DFG_INPUT_VAR n=6 DfgPort_NAME=\"a\"\n");
}

// A struct declared before the copy and copied in an earlier copy, a brace
// list whose member signal is an expression, and attributes of every kind.
const char kDeclarations[] = R"(
1 CFG_STRUCT CfgStruct_TAGNAME="s"
2 CFG_DECLARE n=3 CfgDecl_NAME="v" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#1 CfgDecl_INIT=#4 CfgDecl_TYPEDEFLINK=#9 CfgDecl_BITEXP=0.5D CfgDecl_VALUE=-7L CfgDecl_STATE='k' @h.c:1:2
3 CFG_DECLARE p=2 CfgDecl_NAME="w" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#8
4 CFG_MEMBER_LIST p=2 CfgMemberList_MEMBER=#5
5 CFG_MEMBER p=4 CfgMember_SIGNAL=#6
6 DFG_EDGE_PRESEDENCE p=5 n=7
7 DFG_INPUT_CONST p=6 DfgInputCnst_STRVALUE="3"
8 CFG_STRUCT CfgStruct_TAGNAME="t"
9 CFG_TYPEDEF CfgTDef_NAME="s_t" CfgTDef_STRUCTNODE=#1
)";

TEST(EditCopy, DeclarationsFollowStructsCopiedBefore) {
    Graph g(kDeclarations);
    CopySettings on(1, 0);
    EXPECT_EQ(cdx_copy_subtree(g, 1), 10); // the struct s alone
    EXPECT_EQ(cdx_copy_subtree(g, 2), 11); // v and w
    EXPECT_EQ(lines(g, 10),
              "10 CFG_STRUCT CfgStruct_TAGNAME=\"s\"\n"
              // s was copied before the last clearing: v names its copy;
              // t was not copied: w keeps it; the member's signal is shared
              "11 CFG_DECLARE n=14 CfgDecl_NAME=\"v\" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#10 "
              "CfgDecl_INIT=#12 CfgDecl_TYPEDEFLINK=#9 CfgDecl_BITEXP=0.5D CfgDecl_VALUE=-7L CfgDecl_STATE='k' "
              "@h.c:1:2\n"
              "12 CFG_MEMBER_LIST p=11 CfgMemberList_MEMBER=#13\n"
              "13 CFG_MEMBER p=12 CfgMember_SIGNAL=#6\n"
              "14 CFG_DECLARE p=11 CfgDecl_NAME=\"w\" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#8\n");
    cdx_clear_copy_map(g);
    // After clearing, a new copy of v points at the original struct again.
    EXPECT_EQ(cdx_copy_subtree(g, 3), 15);
    EXPECT_EQ(cdfg_get_node(g, 15, CfgDecl_STRUCTORGNODE), 8);
    cdfg_set_next(g, 2, 0);
    EXPECT_EQ(cdx_copy_subtree(g, 2), 16);
    EXPECT_EQ(cdfg_get_node(g, 16, CfgDecl_STRUCTORGNODE), 1);
    cdx_clear_copy_map(g);
}

TEST(EditCopy, MembersOwnTheirSignalOnlyWhenAsked) {
    Graph g(kDeclarations);
    EXPECT_EQ(cdx_copy_subtree(g, 4), 10);
    {
        CopySettings members(0, 1);
        EXPECT_EQ(cdx_copy_subtree(g, 4), 12);
    }
    EXPECT_EQ(lines(g, 10),
              "10 CFG_MEMBER_LIST CfgMemberList_MEMBER=#11\n"
              "11 CFG_MEMBER p=10 CfgMember_SIGNAL=#6\n"
              "12 CFG_MEMBER_LIST CfgMemberList_MEMBER=#13\n"
              "13 CFG_MEMBER p=12 CfgMember_SIGNAL=#14\n"
              "14 DFG_EDGE_PRESEDENCE p=13 n=15\n"
              "15 DFG_INPUT_CONST p=14 DfgInputCnst_STRVALUE=\"3\"\n");
}

TEST(EditCopy, LinkTestDiffersFromTheStoresInThreePlaces) {
    EXPECT_EQ(cdx_copy_is_link(CFG_FUNCTION, CfgFunc_RETDECL), 1);
    EXPECT_EQ(cdfg_kind_attr_is_link(CFG_FUNCTION, CfgFunc_RETDECL), 0);
    EXPECT_EQ(cdx_copy_is_link(CFG_DEFPARAM, CfgDefparam_PARADECL), 1);
    EXPECT_EQ(cdfg_kind_attr_is_link(CFG_DEFPARAM, CfgDefparam_PARADECL), 0);
    EXPECT_EQ(cdx_copy_is_link(CFG_MEMBER, CfgMember_SIGNAL), 1);
    {
        CopySettings members(0, 1);
        EXPECT_EQ(cdx_copy_is_link(CFG_MEMBER, CfgMember_SIGNAL), 0);
    }
    // Elsewhere the two agree, on every kind and attribute id.
    for (int32_t kind = 0; kind <= NODE_END; ++kind) {
        if (kind == CFG_FUNCTION || kind == CFG_DEFPARAM || kind == CFG_MEMBER) continue;
        for (int32_t attr = 0; attr <= 40; ++attr)
            EXPECT_EQ(cdx_copy_is_link(kind, attr), cdfg_kind_attr_is_link(kind, attr)) << kind << " " << attr;
    }
}

TEST(EditCopy, ManyJumpsInALongBody) {
    // 300 labels and 300 gotos in an order unrelated to their ids; each goto
    // names a label earlier or later in the chain, or one outside it.
    graphtext::Graph g;
    const int n = 300;
    std::vector<int32_t> labels, gotos;
    for (int i = 0; i < n; ++i) labels.push_back(cdfg_create_node(g, CFG_STATE_LABEL));
    for (int i = 0; i < n; ++i) gotos.push_back(cdfg_create_node(g, CFG_GOTO));
    int32_t outside = cdfg_create_node(g, CFG_STATE_LABEL);
    std::vector<int32_t> order;
    for (int i = 0; i < n; ++i) {
        order.push_back(gotos[(i * 7) % n]);
        order.push_back(labels[(i * 13) % n]);
    }
    for (size_t i = 1; i < order.size(); ++i) cdfg_append(g, order[i - 1], order[i]);
    for (int i = 0; i < n; ++i) cdfg_set_jump(g, gotos[i], i % 10 == 0 ? outside : labels[(i * 31 + 5) % n]);
    int32_t copy = cdx_copy_subtree(g, order[0]);
    // Walk original and copy side by side: a copied goto names the copy of
    // its label, found at the label's place in the copied chain.
    std::vector<int32_t> copies;
    for (int32_t c = copy; c; c = cdfg_next(g, c)) copies.push_back(c);
    ASSERT_EQ(copies.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (cdfg_kind(g, order[i]) != CFG_GOTO) continue;
        int32_t target = cdfg_jump(g, order[i]);
        int32_t expected = 0;
        for (size_t k = 0; k < order.size(); ++k)
            if (order[k] == target) expected = copies[k];
        EXPECT_EQ(cdfg_jump(g, copies[i]), expected) << i;
    }
}

TEST(EditCopy, JumpMapFindsTheFirstPairOfAnOriginal) {
    cdx_jump_map_add(5, 50);
    cdx_jump_map_add(7, 70);
    cdx_jump_map_add(5, 55);
    EXPECT_EQ(cdx_jump_map_find(5), 50);
    EXPECT_EQ(cdx_jump_map_find(7), 70);
    EXPECT_EQ(cdx_jump_map_find(6), 0);
    cdx_jump_map_clear();
    EXPECT_EQ(cdx_jump_map_find(5), 0);
}

} // namespace
