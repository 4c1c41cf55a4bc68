// Linking on hand-made graphs: struct members by their dotted paths, and the
// standard-header test on the file a struct is defined in, written with "/"
// or with "\".
#include <gtest/gtest.h>

#include <string>

#include "erep.h"
#include "graph_text.h"
#include "testutil.h"

namespace {

// w.c: a global struct t whose type is defined in the given file, with the
// float member tm_sec and the struct member in (itself with the member v);
// the float global x.
std::string graph_with_struct_from(const std::string &header) {
    return R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="w.c"
3 CFG_DECLARE_DEF p=2 CfgDeclDef_DECL=#4
4 CFG_DECLARE p=3 n=5 CfgDecl_NAME="t" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#10 CfgDecl_STRUCTNODE=#11
5 CFG_DECLARE p=4 CfgDecl_NAME="x" CfgDecl_VALTYPE=8
10 CFG_STRUCT CfgStruct_TAGNAME="tm" @)" +
           header + R"(:3:1
11 CFG_STRUCT p=4 CfgStruct_TAGNAME="tm" CfgStruct_MEMBER=#12
12 CFG_DECLARE p=11 n=13 CfgDecl_NAME="tm_sec" CfgDecl_VALTYPE=8
13 CFG_DECLARE p=12 CfgDecl_NAME="in" CfgDecl_VALTYPE=10 CfgDecl_STRUCTNODE=#14
14 CFG_STRUCT p=13 CfgStruct_MEMBER=#15
15 CFG_DECLARE p=14 CfgDecl_NAME="v" CfgDecl_VALTYPE=8
)";
}

const char kErrors[] = "$varsofbits_error\n"
                       "$var t.tm_sec w.c - 3 13 0 1 sti 1\n"
                       "$var t.in.v w.c $ 3 13 1 1 sti 1\n"
                       "$var t w.c - 3 13 2 1 sti 2\n"
                       "$var x w.c f 3 13 3 1 sti 3\n"
                       "$end_varsofbits_error\n";

// The linked record of each declaration: t, x, tm_sec, v ("-" for none).
std::string links(CdfgGraph *g) {
    std::string text;
    for (int32_t id : {4, 5, 12, 15}) {
        const ErepVarLink *link = erep_link_of(g, id);
        text += link ? std::to_string(link->variable->index) : "-";
        text += " ";
    }
    return text;
}

TEST(ErepLink, StructMembersUnlessTheStructIsAStandardOne) {
    testutil::ScratchDir dir;
    std::string errors = dir.file("e.txt");
    testutil::write_file(errors, kErrors);
    ASSERT_EQ(erep_read_bit_errors(errors.c_str()), 0);
    struct Case {
        const char *header;
        const char *links;
    } cases[] = {
        {"w.c", "- - 0 1 "},
        {"/usr/include/time.h", "- - - - "},
        {"C:\\cygwin\\include\\time.h", "- - - - "},
        {"C:\\cygwin\\include\\stdio.h", "- - - - "},
        {"include/my_time.h", "- - 0 1 "},
        {"C:\\mine\\timer.h", "- - 0 1 "},
        // The name after the last "/" is judged, backslashes and all.
        {"/work/x\\time.h", "- - 0 1 "},
    };
    for (const Case &c : cases) {
        graphtext::Graph g(graph_with_struct_from(c.header));
        erep_link_variables(g);
        EXPECT_EQ(links(g), c.links) << c.header;
        erep_free_links(g);
        EXPECT_EQ(links(g), "- - - - ") << "links left behind";
    }
    erep_free_bit_errors();
}

} // namespace

namespace {

// A file name goes into the C source as a string literal: its quotes and
// backslashes are escaped, so that such a name cannot break the build.
TEST(ErepCallTexts, FileNamesAreEscaped) {
    graphtext::Graph g(R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="x"
3 CFG_FUNCTION p=2 CfgFunc_NAME="f" CfgFunc_DECLARE=#4 CfgFunc_STARTCFG=#5
4 CFG_DECLARE p=3 CfgDecl_NAME="y" CfgDecl_VALTYPE=9
5 CFG_STATE_DATAPATH p=3 CfgDatapath_OPELIST=#6
6 DFG_MANAGE_OPERATION p=5 DfgOpeman_OPE=#8
7 DFG_OUTPUT_VAR p=6 n=8 DfgPort_NAME="y" DfgPort_DECL=#4
8 DFG_EDGE_BLOCKING p=7 n=9
9 DFG_INPUT_CONST p=8 DfgInputCnst_STRVALUE="1.0"
)");
    const char *name = "my\"fi\\le.c";
    cdfg_set_string(g, 2, CfgFileinfo_NAME, name);
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("e.txt"),
                         std::string("$varsofbits_error\n$var y ") + name + " f 3 13 0 1 sti 1\n");
    ASSERT_EQ(erep_read_bit_errors(dir.file("e.txt").c_str()), 0);
    erep_link_variables(g);
    erep_insert_calls(g);
    std::string texts;
    for (int32_t id = 10; id <= g.g->last_id; ++id)
        if (cdfg_kind(g, id) == DFG_INPUT_STRING) texts += std::string(cdfg_get_string(g, id, DfgInputStr_STRING)) + " ";
    EXPECT_EQ(texts, "my\\\"fi\\\\le.c f ");
    erep_free_links(g);
    erep_free_bit_errors();
}

} // namespace
