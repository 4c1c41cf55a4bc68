// Node builders: positions, constants, and copies of operands and declarations.
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include "cdfg_edit.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;
using graphtext::lines;

// Each test builds a small graph from text, calls one builder or copier, and compares the returned
// id and the listing of the nodes with exact text. New nodes take the ids after the highest one in
// use, so the expected ids also fix the order in which a copy creates its parts. In the graph
// text, p and n link nodes and #N refers to one. In this first test a model of 0 gives a node
// without a position.
TEST(EditBuild, CreateNodeLikeTakesThePosition) {
    Graph g(R"(
1 CFG_DECLARE @dir/a.c:7:3
2 CFG_DECLARE
3 CFG_DECLARE @:4:9
)");
    EXPECT_EQ(cdx_create_node_like(g, DFG_OPERATION, 1), 4);
    EXPECT_EQ(cdx_create_node_like(g, DFG_OPERATION, 0), 5);
    // A position without file name leaves the target's file name alone.
    cdx_copy_position(g, 4, 3);
    // The target comes before the source. Node 4 had dir/a.c:7:3 and takes only 4:9 from node 3,
    // while node 2 had no position and takes all of node 1's.
    cdx_copy_position(g, 2, 1);
    // The second argument is the first id listed, so node 1 is left out.
    EXPECT_EQ(lines(g, 2),
              "2 CFG_DECLARE @dir/a.c:7:3\n"
              "3 CFG_DECLARE @:4:9\n"
              "4 DFG_OPERATION @dir/a.c:4:9\n"
              "5 DFG_OPERATION\n");
}

// Running out of ids is fatal: the builder prints its message and exits with 255, so callers get
// no error value to test.
TEST(EditBuildDeathTest, CreateNodeLikeEndsTheProcessWhenTheGraphCannotGrow) {
    Graph g;
    // The last id the store can hand out is taken, so no node can follow.
    cdfg_create_node_with_id(g, INT_MAX);
    // The statement runs in a child process, so redirecting its standard output leaves the test
    // program's own alone. The redirection is needed because googletest matches the pattern
    // against standard error only. The anchors at both ends allow no other output.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the message goes to standard output
            cdx_create_node_like(g, DFG_OPERATION, INT_MAX);
        },
        testing::ExitedWithCode(255), "^marnox : Error Short of memory\\. \\(create node\\)\n$");
}

// Without a text, the builder prints the value itself: base 2 gives octal, 3 decimal and 4
// hexadecimal. Base 1 also prints hexadecimal but is stored as 4, whereas an unlisted base such as
// 9 prints decimal and is stored as it is. With a text, base 1 stays 1. INT_MIN in octal is 2
// followed by ten zeros, with a leading 0 as the prefix.
TEST(EditBuild, CreateConstPrintsByBase) {
    struct Case {
        const char *text;
        int32_t value, base, width;
        const char *line;
    } cases[] = {
        {nullptr, 31, 1, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"0x1f\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=4 DfgInputCnst_WIDTH=0"},
        {nullptr, 31, 2, 5, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"037\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=2 DfgInputCnst_WIDTH=5"},
        {nullptr, 31, 3, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"31\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=3 DfgInputCnst_WIDTH=0"},
        {nullptr, 31, 4, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"0x1f\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=4 DfgInputCnst_WIDTH=0"},
        {nullptr, 31, 9, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"31\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=9 DfgInputCnst_WIDTH=0"},
        {nullptr, -1, 3, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"-1\" DfgInputCnst_INTVALUE=-1 DfgInputCnst_BASE=3 DfgInputCnst_WIDTH=0"},
        // Hexadecimal and octal print the 32-bit pattern of a negative value.
        {nullptr, -1, 4, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"0xffffffff\" DfgInputCnst_INTVALUE=-1 DfgInputCnst_BASE=4 DfgInputCnst_WIDTH=0"},
        {nullptr, INT_MIN, 2, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"020000000000\" DfgInputCnst_INTVALUE=-2147483648 DfgInputCnst_BASE=2 DfgInputCnst_WIDTH=0"},
        // A given text and its base are stored unchanged.
        {"0x1F", 31, 1, 8, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"0x1F\" DfgInputCnst_INTVALUE=31 DfgInputCnst_BASE=1 DfgInputCnst_WIDTH=8"},
        {"1.5f", 1, 3, 0, "DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"1.5f\" DfgInputCnst_INTVALUE=1 DfgInputCnst_BASE=3 DfgInputCnst_WIDTH=0"},
    };
    for (const Case &c : cases) {
        // A fresh graph for each case makes the constant node 1, the id put before the expected
        // line below.
        Graph g;
        int32_t k = cdx_create_const(g, c.text, c.value, c.base, c.width, 0, 0);
        EXPECT_EQ(k, 1);
        EXPECT_EQ(graphtext::node_line(g, k), std::string("1 ") + c.line);
    }
}

// The returned id is the wrapper's, 3, not the constant's, 2. A caller that needs the constant has
// to follow the wrapper's n link. Both nodes take the position of node 1, and the constant's p
// points back to the wrapper.
TEST(EditBuild, CreateConstWrapped) {
    Graph g("1 DFG_OPERATION @f.c:2:5\n");
    int32_t w = cdx_create_const(g, "1", 1, 3, 1, 1, 1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(lines(g, 2),
              "2 DFG_INPUT_CONST p=3 DfgInputCnst_STRVALUE=\"1\" DfgInputCnst_INTVALUE=1 DfgInputCnst_BASE=3 "
              "DfgInputCnst_WIDTH=1 @f.c:2:5\n"
              "3 DFG_EDGE_PRESEDENCE n=2 @f.c:2:5\n");
}

// A copied operand starts unlinked: the p and n of the originals are dropped, so the caller has to
// attach it. For a constant, the value, cast and position go over but DfgInputCnst_XZ and
// DfgInputCnst_DELAY do not, and DfgInputCnst_CONCATCNT is written as 0 although node 1 lacks it.
TEST(EditBuild, CopyOperands) {
    Graph g(R"(
1 DFG_INPUT_CONST p=9 n=9 DfgInputCnst_STRVALUE="0x10" DfgInputCnst_INTVALUE=16 DfgInputCnst_BASE=4 DfgInputCnst_WIDTH=0 DfgInputCnst_CASTSIGNED=2 DfgInputCnst_CASTVAL=4 DfgInputCnst_CASTPOINTCNT=1 DfgInputCnst_XZ=3 DfgInputCnst_DELAY=4 @a.c:1:2
2 DFG_INPUT_STRING p=9 DfgInputStr_STRING="hi\n" @a.c:3:4
3 DFG_INPUT_CONST
)");
    EXPECT_EQ(cdx_copy_operand(g, 1), 4);
    EXPECT_EQ(cdx_copy_operand(g, 2), 5);
    // Attributes the original lacks are set all the same.
    EXPECT_EQ(cdx_copy_const(g, 3), 6);
    EXPECT_EQ(lines(g, 4),
              "4 DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"0x10\" DfgInputCnst_INTVALUE=16 DfgInputCnst_BASE=4 "
              "DfgInputCnst_WIDTH=0 DfgInputCnst_CONCATCNT=0 DfgInputCnst_CASTSIGNED=2 DfgInputCnst_CASTVAL=4 "
              "DfgInputCnst_CASTPOINTCNT=1 @a.c:1:2\n"
              "5 DFG_INPUT_STRING DfgInputStr_STRING=\"hi\\n\" @a.c:3:4\n"
              "6 DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"\" DfgInputCnst_INTVALUE=0 DfgInputCnst_BASE=0 "
              "DfgInputCnst_WIDTH=0 DfgInputCnst_CONCATCNT=0 DfgInputCnst_CASTSIGNED=0 DfgInputCnst_CASTVAL=0 "
              "DfgInputCnst_CASTPOINTCNT=0\n");
    // The listing shows a null string as "" too, so the attribute is read directly to tell the two
    // apart.
    EXPECT_EQ(cdfg_get_string(g, 6, DfgInputCnst_STRVALUE), nullptr);
}

// s[i].m with a cast and a dereference: the member chain is copied with its
// back links and the index expression deep-copied, the declarations shared.
const char kStructAccess[] = R"(
1 CFG_DECLARE CfgDecl_NAME="s"
2 CFG_DECLARE CfgDecl_NAME="m"
3 CFG_DECLARE CfgDecl_NAME="i"
4 DFG_INPUT_VAR p=40 n=41 DfgPort_NAME="s" DfgPort_DECL=#1 DfgPort_DIMCNT=1 DfgPort_DIMNODE=#5 DfgPort_STRSON=#8 DfgPort_CASTVAL=8 DfgPort_BEFOR=#3 @a.c:5:1
5 DFG_DIMENSION p=4 DfgDim_NODE=#6
6 DFG_EDGE_PRESEDENCE p=5 n=7
7 DFG_INPUT_VAR p=6 DfgPort_NAME="i" DfgPort_DECL=#3
8 DFG_INPUT_VAR DfgPort_NAME="m" DfgPort_DECL=#2 DfgPort_STRPARENT=#4 DfgPort_POINTERCNT=1 @a.c:5:4
)";

// The copy of node 4 is 9, its index becomes 10 to 12, and the member follows as 13, with
// DfgPort_STRSON and DfgPort_STRPARENT pointing at the new nodes. The outer p and n and
// DfgPort_BEFOR are not carried over. Both chain ports get their missing counts and casts written
// as 0, but the variable inside the index keeps just the attributes it had.
TEST(EditBuild, CopyPortWithMembersAndIndex) {
    Graph g(kStructAccess);
    EXPECT_EQ(cdx_copy_port(g, 4), 9);
    EXPECT_EQ(lines(g, 9),
              "9 DFG_INPUT_VAR DfgPort_NAME=\"s\" DfgPort_DECL=#1 DfgPort_DIMCNT=1 DfgPort_DIMNODE=#10 "
              "DfgPort_POINTERCNT=0 DfgPort_ADDRFLG=0 DfgPort_CASTSIGNED=0 DfgPort_CASTVAL=8 DfgPort_CASTPOINTCNT=0 "
              "DfgPort_STRSON=#13 @a.c:5:1\n"
              "10 DFG_DIMENSION DfgDim_NODE=#11\n"
              "11 DFG_EDGE_PRESEDENCE p=10 n=12\n"
              "12 DFG_INPUT_VAR p=11 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n"
              "13 DFG_INPUT_VAR DfgPort_NAME=\"m\" DfgPort_DECL=#2 DfgPort_DIMCNT=0 DfgPort_POINTERCNT=1 "
              "DfgPort_ADDRFLG=0 DfgPort_CASTSIGNED=0 DfgPort_CASTVAL=0 DfgPort_CASTPOINTCNT=0 "
              "DfgPort_STRPARENT=#9 @a.c:5:4\n");
}

// The added nodes start at 20, so the first copy is 23. DfgDim_CNT is not copied, so a caller that
// needs the element count has to set it again.
TEST(EditBuild, CopyDimension) {
    Graph g(std::string(kStructAccess) + R"(
20 DFG_DIMENSION DfgDim_CNT=4 DfgDim_NODE=#21 @a.c:9:9
21 DFG_INPUT_CONST p=20 DfgInputCnst_STRVALUE="4" DfgInputCnst_INTVALUE=4 DfgInputCnst_BASE=3
22 DFG_DIMENSION
)");
    // A bare operand is copied as an operand.
    EXPECT_EQ(cdx_copy_dimension(g, 20), 23);
    // The constant's copy has no p link back to dimension 23, unlike the wrapped index below,
    // whose links are rebuilt.
    EXPECT_EQ(lines(g, 23),
              "23 DFG_DIMENSION DfgDim_NODE=#24 @a.c:9:9\n"
              "24 DFG_INPUT_CONST DfgInputCnst_STRVALUE=\"4\" DfgInputCnst_INTVALUE=4 DfgInputCnst_BASE=3 "
              "DfgInputCnst_WIDTH=0 DfgInputCnst_CONCATCNT=0 DfgInputCnst_CASTSIGNED=0 DfgInputCnst_CASTVAL=0 "
              "DfgInputCnst_CASTPOINTCNT=0\n");
    // An index behind its wrapper keeps the wrapper and what it wraps.
    EXPECT_EQ(cdx_copy_dimension(g, 5), 25);
    EXPECT_EQ(lines(g, 25),
              "25 DFG_DIMENSION DfgDim_NODE=#26\n"
              "26 DFG_EDGE_PRESEDENCE p=25 n=27\n"
              "27 DFG_INPUT_VAR p=26 DfgPort_NAME=\"i\" DfgPort_DECL=#3\n");
    // A dimension without an index expression gives a dimension without one; no empty operand is
    // created.
    EXPECT_EQ(cdx_copy_dimension(g, 22), 28);
    EXPECT_EQ(lines(g, 28), "28 DFG_DIMENSION\n");
}

// float a[N] of struct type, with a directive and an initialiser.
const char kDeclaration[] = R"(
1 CFG_STRUCT CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#2
2 CFG_DECLARE p=1 CfgDecl_KIND=257 CfgDecl_NAME="x" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1
3 CFG_DECLARE CfgDecl_KIND=256 CfgDecl_NAME="a" CfgDecl_SIGNED=1 CfgDecl_POINTERCNT=1 CfgDecl_DIMCNT=1 CfgDecl_DIMNODE=#4 CfgDecl_CLASS=4 CfgDecl_VALTYPE=10 CfgDecl_STRUCTNODE=#6 CfgDecl_STRUCTORGNODE=#1 CfgDecl_INIT=#8 CfgDecl_TYPEDEFLINK=#9 CfgDecl_DIRECTIVE=#10 @b.c:3:7
4 DFG_DIMENSION p=3 DfgDim_CNT=4 DfgDim_NODE=#5
5 DFG_INPUT_CONST p=4 DfgInputCnst_STRVALUE="4"
6 CFG_STRUCT p=3 CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#7
7 CFG_DECLARE p=6 CfgDecl_KIND=257 CfgDecl_NAME="x" CfgDecl_VALTYPE=8
8 DFG_INPUT_CONST p=3 DfgInputCnst_STRVALUE="0"
9 CFG_TYPEDEF CfgTDef_NAME="pt_t"
10 INFO_DIRECTIVE p=3 DfgDirective_TYPE=55 DfgDirective_STR="int"
11 CFG_DECLARE
)";

// The copy owns its dimension and its struct node, nodes 13 to 16, so changing them leaves the
// original alone, while DfgDecl_STRUCTORGNODE still refers to the shared node 1. Storage class,
// initialiser, typedef link and directive are left out, and CfgDecl_STATE is set to 1 although the
// original has none. Here the dimension does keep DfgDim_CNT, unlike in cdx_copy_dimension.
TEST(EditBuild, CopyDeclaration) {
    Graph g(kDeclaration);
    EXPECT_EQ(cdx_copy_declaration(g, 3, "b"), 12);
    EXPECT_EQ(lines(g, 12),
              "12 CFG_DECLARE CfgDecl_NAME=\"b\" CfgDecl_STATE=1 CfgDecl_KIND=256 CfgDecl_SIGNED=1 "
              "CfgDecl_POINTERCNT=1 CfgDecl_DIMCNT=1 CfgDecl_DIMNODE=#13 CfgDecl_STRUCTNODE=#15 "
              "CfgDecl_STRUCTORGNODE=#1 CfgDecl_VALTYPE=10 @b.c:3:7\n"
              "13 DFG_DIMENSION p=12 DfgDim_CNT=4 DfgDim_NODE=#14\n"
              "14 DFG_INPUT_CONST p=13 DfgInputCnst_STRVALUE=\"4\"\n"
              "15 CFG_STRUCT p=12 CfgStruct_TAGNAME=\"pt\" CfgStruct_MEMBER=#16\n"
              "16 CFG_DECLARE p=15 CfgDecl_KIND=257 CfgDecl_NAME=\"x\" CfgDecl_VALTYPE=8\n");
    // A null name keeps the original's; missing attributes are set as 0.
    EXPECT_EQ(cdx_copy_declaration(g, 7, nullptr), 17);
    // Node 11 has no name to keep, so its copy is listed with an empty one.
    EXPECT_EQ(cdx_copy_declaration(g, 11, nullptr), 18);
    // Only the scalar attributes are filled in: links such as CfgDecl_DIMNODE and
    // CfgDecl_STRUCTNODE stay absent when the original has none. Node 7's p link to its struct is
    // dropped, so the copy is not a member of it.
    EXPECT_EQ(lines(g, 17),
              "17 CFG_DECLARE CfgDecl_NAME=\"x\" CfgDecl_STATE=1 CfgDecl_KIND=257 CfgDecl_SIGNED=0 "
              "CfgDecl_POINTERCNT=0 CfgDecl_DIMCNT=0 CfgDecl_VALTYPE=8\n"
              "18 CFG_DECLARE CfgDecl_NAME=\"\" CfgDecl_STATE=1 CfgDecl_KIND=0 CfgDecl_SIGNED=0 "
              "CfgDecl_POINTERCNT=0 CfgDecl_DIMCNT=0 CfgDecl_VALTYPE=0\n");
}

} // namespace
