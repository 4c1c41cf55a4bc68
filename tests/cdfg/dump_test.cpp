// The text dump, its reader and the cdfgtool commands built on them.
#include <gtest/gtest.h>

#include "cdfg.h"
#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

// Graphs are built in memory, dumped into a scratch directory and compared with complete literals,
// so a change of spacing, field order or number format fails a test. The opposite direction feeds
// small hand-made texts to cdfg_parse_dump and checks the graph or the error message. The last
// test writes a binary graph and runs cdfgtool on it as a child process. dump_of reuses one file
// name, so a second dump in a test replaces the first.
std::string dump_of(CdfgGraph *g, const ScratchDir &dir) {
    std::string path = dir.file("dump.txt");
    EXPECT_EQ(cdfg_dump(g, path.c_str()), 0);
    return read_file(path);
}

TEST(Dump, EmptyGraphAndOneRoot) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    EXPECT_EQ(dump_of(g, dir), "tessel ver. 0.08\n\n");
    cdfg_create_node(g, CFG_ROOT);
    EXPECT_EQ(dump_of(g, dir), "tessel ver. 0.08\n\n"
                               "NodeId  : 1\n"
                               "Cnst    : 16(CFG_ROOT)\n"
                               "PrevId  : 0\n"
                               "NextId  : 0\n"
                               "JumpId  : 0\n"
                               "AttrCnt : 0\n"
                               "FileInfo.FileName/Line/Column  : /0/0\n"
                               "\n");
    EXPECT_EQ(cdfg_dump(nullptr, dir.file("x").c_str()), -1);
    EXPECT_EQ(cdfg_dump(g, dir.file("no/dir/x").c_str()), -1);
    cdfg_free(g);
}

TEST(Dump, AttributeFormats) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    // The attributes are set in the order 1, 3, 22, 29, 7, 2. The dump lists them in that same
    // order, so it must not sort them by id.
    cdfg_set_int(g, d, CfgDecl_KIND, DECL_VAR);
    cdfg_set_string(g, d, CfgDecl_NAME, "gain");
    cdfg_set_node(g, d, CfgDecl_INIT, 2);
    cdfg_set_double(g, d, CfgDecl_BITEXP, 0.5);
    cdfg_set_llong(g, d, CfgDecl_VALUE, -7);
    cdfg_set_char(g, d, CfgDecl_STATE, 'k');
    cdfg_set_file_name(g, d, "dir/a.c");
    cdfg_set_line(g, d, 12);
    cdfg_set_column(g, d, 5);
    cdfg_set_next(g, d, 9);
    // A node created by id has kind 0, so the dump has no name to put in the parentheses of the
    // kind or of attribute 4.
    int32_t odd = cdfg_create_node_with_id(g, 9);
    cdfg_set_int(g, odd, 4, 1);
    EXPECT_EQ(dump_of(g, dir), "tessel ver. 0.08\n\n"
                               "NodeId  : 1\n"
                               "Cnst    : 47(CFG_DECLARE)\n"
                               "PrevId  : 0\n"
                               "NextId  : 9\n"
                               "JumpId  : 0\n"
                               "AttrCnt : 6\n"
                               "  AttrId/Kind/value : 1(CfgDecl_KIND)/2(ATTR_INT)/257(DECL_VAR)\n"
                               "  AttrId/Kind/value : 3(CfgDecl_NAME)/5(ATTR_STRING)/gain\n"
                               "  AttrId/Kind/value : 22(CfgDecl_INIT)/6(ATTR_NODE)/2\n"
                               "  AttrId/Kind/value : 29(CfgDecl_BITEXP)/4(ATTR_FLOAT)/5.000000e-01\n"
                               "  AttrId/Kind/value : 7(CfgDecl_VALUE)/3(ATTR_LONGLONG)/-7\n"
                               "  AttrId/Kind/value : 2(CfgDecl_STATE)/1(ATTR_CHAR)/k\n"
                               "FileInfo.FileName/Line/Column  : dir/a.c/12/5\n"
                               "\n"
                               "NodeId  : 9\n"
                               "Cnst    : 0()\n"
                               "PrevId  : 0\n"
                               "NextId  : 0\n"
                               "JumpId  : 0\n"
                               "AttrCnt : 1\n"
                               "  AttrId/Kind/value : 4()/2(ATTR_INT)/1\n"
                               "FileInfo.FileName/Line/Column  : /0/0\n"
                               "\n");
    cdfg_free(g);
}

TEST(DumpReader, ShorthandAndErrors) {
    ScratchDir dir;
    // The version line, links, attribute count and file line may be left out, and a name in
    // parentheses stands in for its number. The text value "a : b/c" contains both separators, so
    // the reader must stop splitting once the value begins.
    write_file(dir.file("in.txt"), "# a hand-written graph\n"
                                   "NodeId  : 1\n"
                                   "Cnst    : (CFG_DECLARE)\n"
                                   "  AttrId/Kind/value : (CfgDecl_KIND)/(ATTR_INT)/(DECL_VAR)\n"
                                   "  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/a : b/c\n"
                                   "NodeId  : 2\n"
                                   "Cnst    : 344(DFG_INPUT_CONST)\n");
    FILE *f = std::fopen(dir.file("in.txt").c_str(), "r");
    std::string error;
    CdfgGraph *g = cdfg_parse_dump(f, &error);
    std::fclose(f);
    ASSERT_NE(g, nullptr) << error;
    EXPECT_EQ(cdfg_kind(g, 1), CFG_DECLARE);
    EXPECT_EQ(cdfg_get_int(g, 1, CfgDecl_KIND), DECL_VAR);
    EXPECT_STREQ(cdfg_get_string(g, 1, CfgDecl_NAME), "a : b/c");
    EXPECT_EQ(cdfg_kind(g, 2), DFG_INPUT_CONST);
    cdfg_free(g);

    // Messages begin with the line number, counted from 1. The fourth case fails because attribute
    // names depend on the node's kind: 47 is CFG_DECLARE, which does not accept CfgFunc_NAME.
    struct Bad { const char *text; const char *error; } bads[] = {
        {"Cnst    : 16(CFG_ROOT)\n", "1: line before the first NodeId"},
        {"NodeId  : 1\nCnst    : (NOT_A_KIND)\n", "2: bad kind '(NOT_A_KIND)'"},
        {"NodeId  : x\n", "1: bad node id 'x'"},
        {"NodeId  : 1\nCnst    : 47\n  AttrId/Kind/value : (CfgFunc_NAME)/2/1\n", "3: bad attribute id '(CfgFunc_NAME)'"},
        {"NodeId  : 1\nwhat\n", "2: unrecognised line 'what'"},
    };
    for (const Bad &b : bads) {
        write_file(dir.file("bad.txt"), b.text);
        f = std::fopen(dir.file("bad.txt").c_str(), "r");
        EXPECT_EQ(cdfg_parse_dump(f, &error), nullptr) << b.text;
        std::fclose(f);
        // error still holds the previous case's message when the parser runs, so an exact match
        // also shows that the text is replaced and not appended to.
        EXPECT_EQ(error, b.error);
    }
}

TEST(CdfgTool, CopyIsByteIdenticalAndAsmOfDumpGivesTheDumpBack) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    int32_t root = cdfg_create_node(g, CFG_ROOT);
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_node(g, root, CfgRoot_ELEMENT, d);
    cdfg_set_int(g, d, CfgDecl_KIND, DECL_VAR);
    cdfg_set_string(g, d, CfgDecl_NAME, "x");
    // One third has no exact decimal text. With the six decimals of the dump it comes back as
    // 0.3333333, so the trip through asm below compares the two texts and not the two binary
    // files.
    cdfg_set_double(g, d, CfgDecl_BITEXP, 1.0 / 3.0);
    cdfg_set_llong(g, d, CfgDecl_VALUE, 1LL << 40);
    cdfg_set_file_name(g, d, "/abs/path/a.c");
    cdfg_set_line(g, d, 4);
    // Deleting node 3 leaves a gap, so the last node has id 4. The search for it below shows that
    // the gap is kept; comparing the two dumps alone would miss a renumbering present in both.
    int32_t gone = cdfg_create_node(g, DFG_INPUT_CONST);
    cdfg_delete_node(g, gone);
    cdfg_create_node(g, CFG_RETURN);
    ASSERT_EQ(cdfg_write(g, dir.file("a.cdfg").c_str()), 0);
    cdfg_free(g);

    auto r = run(tool("cdfgtool") + " copy a.cdfg b.cdfg && cmp a.cdfg b.cdfg", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    r = run(tool("cdfgtool") + " dump a.cdfg a.txt && " + tool("cdfgtool") + " asm a.txt c.cdfg && " +
                tool("cdfgtool") + " dump c.cdfg c.txt && cmp a.txt c.txt",
            dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir.file("a.txt")).find("NodeId  : 4"), std::string::npos);

    // Exit status 2 means a wrong command line, 1 a file that could not be used. The last row
    // hands the binary a.cdfg to the text reader, which stops at its first line.
    struct Row { const char *args; int status; const char *err; } rows[] = {
        {"", 2, "usage: cdfgtool dump"},
        {"frob a b", 2, "usage: cdfgtool dump"},
        {"dump missing.cdfg out.txt", 1, "cdfgtool: cannot read 'missing.cdfg'\n"},
        {"copy a.cdfg no/dir/out.cdfg", 1, "cdfgtool: cannot write 'no/dir/out.cdfg'\n"},
        {"asm a.cdfg out.cdfg", 1, "cdfgtool: a.cdfg:1:"},
    };
    for (const Row &row : rows) {
        r = run(tool("cdfgtool") + " " + row.args, dir.path());
        EXPECT_EQ(r.status, row.status) << row.args;
        // rfind with start 0 can match only at the beginning, so this is a prefix test and the
        // message may go on after the expected words.
        EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << row.args << ": " << r.err;
    }
}

} // namespace
