// Directive and comment texts that would end their comment early (a line
// break, "*/") or pull the next line into it (a trailing backslash) must not
// change the program gastor writes. The graph's statements set n and m; the
// texts hold statements that would change them if they escaped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdfg.h"
#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;

// int main() { int n = 1; <directive 7>  int m = 1;
//   if (1) { <directive 14>  m = 7; }  <comment 20> <comment 21>
//   printf("%d %d\n", n, m); return 0; }
const char kGraph[] = R"(NodeId : 1
Cnst : (CFG_ROOT)
  AttrId/Kind/value : (CfgRoot_ELEMENT)/(ATTR_NODE)/2
NodeId : 2
Cnst : (CFG_FILEINFO)
  AttrId/Kind/value : (CfgFileinfo_NAME)/(ATTR_STRING)/c.c
  AttrId/Kind/value : (CfgFileinfo_ELEMENT)/(ATTR_NODE)/3
NodeId : 3
Cnst : (CFG_FUNCTION)
  AttrId/Kind/value : (CfgFunc_NAME)/(ATTR_STRING)/main
  AttrId/Kind/value : (CfgFunc_RETTYPE)/(ATTR_INT)/4
  AttrId/Kind/value : (CfgFunc_DECLARE)/(ATTR_NODE)/4
  AttrId/Kind/value : (CfgFunc_STARTCFG)/(ATTR_NODE)/10
NodeId : 4
Cnst : (CFG_DECLARE)
NextId : 6
  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/n
  AttrId/Kind/value : (CfgDecl_VALTYPE)/(ATTR_INT)/4
  AttrId/Kind/value : (CfgDecl_INIT)/(ATTR_NODE)/5
  AttrId/Kind/value : (CfgDecl_DIRECTIVE)/(ATTR_NODE)/7
NodeId : 5
Cnst : (DFG_INPUT_CONST)
  AttrId/Kind/value : (DfgInputCnst_STRVALUE)/(ATTR_STRING)/1
NodeId : 6
Cnst : (CFG_DECLARE)
  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/m
  AttrId/Kind/value : (CfgDecl_VALTYPE)/(ATTR_INT)/4
  AttrId/Kind/value : (CfgDecl_INIT)/(ATTR_NODE)/8
NodeId : 7
Cnst : (INFO_DIRECTIVE)
  AttrId/Kind/value : (DfgDirective_TYPE)/(ATTR_INT)/55
NodeId : 8
Cnst : (DFG_INPUT_CONST)
  AttrId/Kind/value : (DfgInputCnst_STRVALUE)/(ATTR_STRING)/1
NodeId : 10
Cnst : (CFG_STATE_IF)
NextId : 20
  AttrId/Kind/value : (CfgStateIf_CONDOPE)/(ATTR_NODE)/11
  AttrId/Kind/value : (CfgStateIf_STATOPE)/(ATTR_NODE)/13
  AttrId/Kind/value : (CfgStateIf_DIRECTIVE)/(ATTR_NODE)/14
NodeId : 11
Cnst : (DFG_MANAGE_OPERATION)
  AttrId/Kind/value : (DfgOpeman_OPE)/(ATTR_NODE)/12
NodeId : 12
Cnst : (DFG_INPUT_CONST)
PrevId : 11
  AttrId/Kind/value : (DfgInputCnst_STRVALUE)/(ATTR_STRING)/1
NodeId : 13
Cnst : (CFG_IF_THEN)
  AttrId/Kind/value : (CfgIfThen_CFG)/(ATTR_NODE)/15
NodeId : 14
Cnst : (INFO_DIRECTIVE)
  AttrId/Kind/value : (DfgDirective_TYPE)/(ATTR_INT)/29
NodeId : 15
Cnst : (CFG_STATE_DATAPATH)
  AttrId/Kind/value : (CfgDatapath_OPELIST)/(ATTR_NODE)/16
NodeId : 16
Cnst : (DFG_MANAGE_OPERATION)
  AttrId/Kind/value : (DfgOpeman_OPE)/(ATTR_NODE)/18
NodeId : 17
Cnst : (DFG_OUTPUT_VAR)
PrevId : 16
NextId : 18
  AttrId/Kind/value : (DfgPort_NAME)/(ATTR_STRING)/m
NodeId : 18
Cnst : (DFG_EDGE_BLOCKING)
PrevId : 17
NextId : 19
NodeId : 19
Cnst : (DFG_INPUT_CONST)
PrevId : 18
  AttrId/Kind/value : (DfgInputCnst_STRVALUE)/(ATTR_STRING)/7
NodeId : 20
Cnst : (CFG_COMMENT)
NextId : 21
  AttrId/Kind/value : (CfgComment_TYPE)/(ATTR_INT)/3
NodeId : 21
Cnst : (CFG_COMMENT)
NextId : 22
  AttrId/Kind/value : (CfgComment_TYPE)/(ATTR_INT)/1
NodeId : 22
Cnst : (CFG_STATE_DATAPATH)
NextId : 30
  AttrId/Kind/value : (CfgDatapath_OPELIST)/(ATTR_NODE)/23
NodeId : 23
Cnst : (DFG_MANAGE_OPERATION)
  AttrId/Kind/value : (DfgOpeman_OPE)/(ATTR_NODE)/24
NodeId : 24
Cnst : (DFG_FUNC_CALL)
PrevId : 23
  AttrId/Kind/value : (DfgFuncCall_NAME)/(ATTR_STRING)/printf
  AttrId/Kind/value : (DfgFuncCall_ARGLIST)/(ATTR_NODE)/25
NodeId : 25
Cnst : (DFG_PORT_INFO)
NextId : 27
  AttrId/Kind/value : (DfgPortInfo_SIGNAL)/(ATTR_NODE)/26
NodeId : 26
Cnst : (DFG_INPUT_STRING)
  AttrId/Kind/value : (DfgInputStr_STRING)/(ATTR_STRING)/%d %d\n
NodeId : 27
Cnst : (DFG_PORT_INFO)
NextId : 29
  AttrId/Kind/value : (DfgPortInfo_SIGNAL)/(ATTR_NODE)/28
NodeId : 28
Cnst : (DFG_INPUT_VAR)
  AttrId/Kind/value : (DfgPort_NAME)/(ATTR_STRING)/n
NodeId : 29
Cnst : (DFG_PORT_INFO)
  AttrId/Kind/value : (DfgPortInfo_SIGNAL)/(ATTR_NODE)/31
NodeId : 31
Cnst : (DFG_INPUT_VAR)
  AttrId/Kind/value : (DfgPort_NAME)/(ATTR_STRING)/m
NodeId : 30
Cnst : (CFG_RETURN)
  AttrId/Kind/value : (CfgReturn_EXP)/(ATTR_NODE)/32
NodeId : 32
Cnst : (DFG_MANAGE_OPERATION)
  AttrId/Kind/value : (DfgOpeman_OPE)/(ATTR_NODE)/33
NodeId : 33
Cnst : (DFG_INPUT_CONST)
PrevId : 32
  AttrId/Kind/value : (DfgInputCnst_STRVALUE)/(ATTR_STRING)/0
)";

// Parses the graph, gives nodes 7, 14, 20 and 21 one awkward text each, saves the graph and runs
// gastor on it. The exact text comparison shows how each text was defused; compiling and running
// the result shows that a C compiler reads the comments the same way.
TEST(CommentText, TextsCannotLeaveTheirComments) {
    ScratchDir dir;
    // The size leaves out the array's closing NUL, so the parser sees only dump lines. The cast is
    // needed because fmemopen takes a non-const pointer; mode r keeps it from writing to the const
    // array.
    FILE *f = fmemopen(const_cast<char *>(kGraph), sizeof kGraph - 1, "r");
    ASSERT_NE(f, nullptr);
    std::string error;
    // The test owns this graph until cdfg_free. The stream is closed before the result is checked,
    // so a failed parse does not leave it open.
    CdfgGraph *g = cdfg_parse_dump(f, &error);
    std::fclose(f);
    ASSERT_NE(g, nullptr) << error;
    // Line breaks cannot be written in dump text: the texts are set here.
    cdfg_set_string(g, 7, DfgDirective_STR, "keep\nn = 5;");
    // gcc takes a backslash as a line continuation even when blanks stand between it and the line
    // break. Written unchanged, this text would pull the assignment m = 7 into the comment. The
    // expected line ends after the word note, with the backslash and blanks gone.
    cdfg_set_string(g, 14, DfgDirective_STR, "note \\ ");
    // The text tries to close its block comment, set n and open another. The expected output has a
    // space between the inner star and slash, so the comment runs on to its real end. The opening
    // mark left inside does no harm, because C block comments do not nest.
    cdfg_set_string(g, 20, CfgComment_STR, "block*/ n = 9; /*");
    // A line comment ends at the first line break. CR and LF each become a space, hence two spaces
    // before n = 11 in the expected text, where the single LF of node 7 leaves one.
    cdfg_set_string(g, 21, CfgComment_STR, " line\r\nn = 11;");
    // gastor runs as a separate process, so the edited graph has to reach it as a file.
    ASSERT_EQ(cdfg_write(g, dir.file("in.cdfg").c_str()), 0);
    cdfg_free(g);

    auto written = run(tool("gastor") + " -notitle -inc in.cdfg out.c", dir.path());
    ASSERT_EQ(written.status, 0) << written.out;
    EXPECT_EQ(read_file(dir.file("out.c")), "#include <stdio.h>\n#include <stdlib.h>\n\n"
                                             "\n// FILE = c.c\n\n"
                                             "int main(\n"
                                             "){\n"
                                             "    int n = 1; // brivan keep n = 5;\n"
                                             "    int m = 1;\n"
                                             "\n"
                                             "    if( 1 ){\n"
                                             "    // synthesis note\n"
                                             "        m = 7 ;\n"
                                             "    }\n"
                                             "\n"
                                             "    /*block* / n = 9; /**/\n"
                                             "    // line  n = 11;\n"
                                             "\n"
                                             "    printf( \"%d %d\\n\", n, m ) ;\n"
                                             "    return 0 ;\n"
                                             "}\n\n");
    // The program starts only after a successful compile, so one status covers both steps.
    auto built = run("gcc -m32 -w -x c out.c -o prog && ./prog", dir.path());
    EXPECT_EQ(built.status, 0) << built.err;
    // n keeps its initial 1, and m goes from 1 to 7 because the condition is the constant 1. An n
    // of 5, 9 or 11 would point to node 7, 20 or 21; an m of 1 would mean that the text of node 14
    // swallowed the assignment.
    EXPECT_EQ(built.out, "1 7\n");
}

} // namespace
