// Node kinds, attribute ids, value kinds and coded values of the CDFG.
// These numbers are the fields of every CDFG file; the names are the words
// every tool uses to read and build graphs, spelled as the file format has them.
#pragma once

// Node kinds
enum CdfgKind : int {
    // Kinds sit in blocks with unused numbers between them: 16 and 17, 32 to 51, 256 to 290, 304
    // and 305, 320 to 322, and so on. Because files store the numbers, a new kind has to take an
    // unused one; shifting its neighbours would make existing files read as different kinds.
    CFG_ROOT = 16,
    CFG_FILEINFO = 17,
    CFG_MODULE = 32,
    CFG_ENUM = 33,
    CFG_PROCESS = 34,
    CFG_TASK = 35,
    CFG_FUNCTION = 36,
    CFG_ASSIGN = 37,
    CFG_INSTANCE = 38,
    CFG_TESTBENCH = 39,
    CFG_DEFPARAM = 40,
    CFG_DEFINE = 41,
    CFG_DECLARE_DEF = 42,
    CFG_STRUCT_DEF = 43,
    CFG_TYPEDEF_DEF = 44,
    CFG_STRUCT = 45,
    CFG_TYPEDEF = 46,
    CFG_DECLARE = 47,
    CFG_MEMBER_LIST = 48,
    CFG_MEMBER = 49,
    CFG_EVENT = 50,
    CFG_PROTO_FUNC = 51,
    CFG_STATE_CLOCK = 256,
    CFG_INITIAL_BEGIN = 257,
    CFG_INITIAL_END = 258,
    CFG_INITIAL = 259,
    CFG_TIMESCALE = 260,
    CFG_DELAY = 261,
    CFG_STATE_BEGIN = 262,
    CFG_STATE_END = 263,
    CFG_STATE_DATAPATH = 264,
    CFG_STATE_IF = 265,
    CFG_IF_THEN = 266,
    CFG_IF_ELSE = 267,
    CFG_STATE_ENDIF = 268,
    CFG_STATE_CASE = 269,
    CFG_STATE_CASEX = 270,
    CFG_STATE_CASEZ = 271,
    CFG_CASE_ITEM = 272,
    CFG_STATE_ENDCASE = 273,
    CFG_COND_JOIN = 274,
    CFG_INTERLINK = 275,
    CFG_PLACEHOLDER = 276,
    CFG_PAR_BEGIN = 277,
    CFG_PAR_END = 278,
    CFG_LOOP_BEGIN = 279,
    CFG_LOOP_END = 280,
    CFG_LOOP_INIT = 281,
    CFG_LOOP_COND = 282,
    CFG_LOOP_STAT = 283,
    CFG_LOOP_STEP = 284,
    CFG_STATE_LABEL = 285,
    CFG_DISABLE = 286,
    CFG_GOTO = 287,
    CFG_RETURN = 288,
    CFG_BREAK = 289,
    CFG_CONTINUE = 290,
    DFG_MANAGE_OPERATION = 304,
    DFG_OPERATION = 305,
    DFG_EDGE_BLOCKING = 320,
    DFG_EDGE_NONBLOCKING = 321,
    DFG_EDGE_PRESEDENCE = 322,
    // The port kinds run without a gap from here to DFG_INPUT_VAR, which lets
    // cdx_is_input_port_kind be a range. A kind placed inside 336 to 342 counts as an input port.
    DFG_INPUT_PORT = 336,
    DFG_INPUT_REG = 337,
    DFG_INPUT_WIRE = 338,
    DFG_INPUT_SUB = 339,
    DFG_INPUT_MEM = 340,
    DFG_INPUT_PARA = 341,
    DFG_INPUT_VAR = 342,
    // This and the next two kinds lie past DFG_INPUT_VAR, so they are not port kinds, although
    // cdx_is_operand accepts constants and strings on side 0. Code that handles every operand
    // needs more than the port test.
    DFG_INPUT_CONCAT = 343,
    DFG_INPUT_CONST = 344,
    DFG_INPUT_STRING = 345,
    // Output kinds are the input kinds plus 16 only from PORT to MEM: 340 becomes 356. There is no
    // output counterpart of DFG_INPUT_PARA, so the rule fails after that: DFG_INPUT_VAR, 342, plus
    // 16 gives 358, which is DFG_OUTPUT_CONCAT and not DFG_OUTPUT_VAR. Convert the later kinds by
    // name.
    DFG_OUTPUT_PORT = 352,
    DFG_OUTPUT_REG = 353,
    DFG_OUTPUT_WIRE = 354,
    DFG_OUTPUT_SUB = 355,
    DFG_OUTPUT_MEM = 356,
    DFG_OUTPUT_VAR = 357,
    DFG_OUTPUT_CONCAT = 358,
    DFG_FUNC_CALL = 368,
    DFG_TASK_CALL = 369,
    DFG_SIZEOF = 370,
    DFG_SPEC = 371,
    DFG_POSTFIX = 372,
    DFG_DIMENSION = 373,
    DFG_PORT_INFO = 374,
    DFG_PORT_LIST = 375,
    INFO_DIRECTIVE = 376,
    CFG_COMMENT = 377,
    // One past the last kind, which makes it an upper bound and not a count: many numbers below
    // it, such as 18 to 31, belong to no kind.
    NODE_END = 378,
};

// Attribute ids (their meaning depends on the node kind)
enum : int { // CFG_ROOT
    // Ids are local to a kind, so the same number means different things elsewhere: 2 is the
    // language here and the name in CFG_FILEINFO. Check the node kind before using an id, since
    // nothing in the number itself reveals a mix-up.
    CfgRoot_ELEMENT = 1,
    CfgRoot_LANG = 2,
    CfgRoot_ENVIRON = 3,
    CfgRoot_END = 4,
};
enum : int { // CFG_FILEINFO
    CfgFileinfo_ELEMENT = 1,
    CfgFileinfo_NAME = 2,
    CfgFileinfo_END = 3,
};
enum : int { // CFG_MODULE
    CfgModule_ELEMENT = 1,
    CfgModule_PORTLIST = 2,
    CfgModule_DECLARE = 3,
    CfgModule_NAME = 4,
    CfgModule_TYPE = 5,
    CfgModule_INFOINSTANCE = 6,
    CfgModule_INST_DECLARE = 7,
    CfgModule_FUNC_DECLARE = 8,
    CfgModule_DIRECTIVE = 9,
    CfgModule_END = 10,
};
enum : int { // CFG_ENUM
    CfgEnum_PARAMETER = 1,
    CfgEnum_NAME = 2,
    CfgEnum_TAG = 3,
    CfgEnum_TYPEDEF = 4,
    CfgEnum_END = 5,
};
enum : int { // CFG_PROCESS
    CfgProc_STARTCDFG = 1,
    CfgProc_DECLARE = 2,
    CfgProc_NAME = 3,
    CfgProc_DIVNO = 4,
    CfgProc_TYPE = 5,
    CfgProc_EVENT = 6,
    CfgProc_EVENTDELAY = 7,
    CfgProc_PARENTGROUP = 8,
    CfgProc_CHILDGROUP = 9,
    CfgProc_INPUTDECL = 10,
    CfgProc_OUTPUTDECL = 11,
    CfgProc_INFORESET = 12,
    CfgProc_INFOEVENT = 13,
    CfgProc_MODEL = 14,
    CfgProc_INFOSYNC = 15,
    CfgProc_END = 16,
};
enum : int { // CFG_TASK
    // The first four ids match those of CFG_FUNCTION, so body, arguments, declarations and name
    // can be read alike from both. From 5 on they part: 5 is CLOCKCNT here and CLASS there, and
    // the directive is 8 here and 14 there.
    CfgTask_STARTCFG = 1,
    CfgTask_ARGLIST = 2,
    CfgTask_DECLARE = 3,
    CfgTask_NAME = 4,
    CfgTask_CLOCKCNT = 5,
    CfgTask_INFOMAP = 6,
    CfgTask_DELAY = 7,
    CfgTask_DIRECTIVE = 8,
    CfgTask_END = 9,
};
enum : int { // CFG_FUNCTION
    CfgFunc_STARTCFG = 1,
    CfgFunc_ARGLIST = 2,
    // cdx_set_decl_scope selects the function whose declaration list receives new temporaries, and
    // cdx_make_decl puts each one first in that list. The latest temporary therefore precedes the
    // earlier ones.
    CfgFunc_DECLARE = 3,
    CfgFunc_NAME = 4,
    CfgFunc_CLASS = 5,
    CfgFunc_SIGNED = 6,
    CfgFunc_RETTYPE = 7,
    CfgFunc_RETDECL = 8,
    CfgFunc_POINTERCNT = 9,
    CfgFunc_MSB = 10,
    CfgFunc_LSB = 11,
    CfgFunc_INFOMAP = 12,
    CfgFunc_DELAY = 13,
    CfgFunc_DIRECTIVE = 14,
    CfgFunc_QUALITI = 15,
    // An id marked as a link refers to a node that belongs elsewhere. A subtree copy keeps the
    // target of a link but duplicates what an unmarked node attribute owns, so the marks here and
    // the answers of cdx_copy_is_link have to agree when an id is added.
    CfgFunc_TYPEDEFLINK = 16, // link
    CfgFunc_TYPESTR = 17,
    CfgFunc_END = 18,
};
enum : int { // CFG_ASSIGN
    CfgAssign_ELEMENT = 1,
    CfgAssign_END = 2,
};
enum : int { // CFG_INSTANCE
    CfgInstance_NAME = 1,
    CfgInstance_CELLNAME = 2,
    CfgInstance_CELL = 3, // link
    CfgInstance_ARGLIST = 4,
    CfgInstance_DELAY = 5,
    CfgInstance_DIRECTIVE = 6,
    CfgInstance_END = 7,
};
enum : int { // CFG_TESTBENCH
    CfgTestbench_TIMESCALE = 1,
    CfgTestbench_ELEMENT = 2,
    CfgTestbech_END = 3,
};
enum : int { // CFG_DEFPARAM
    CfgDefparam_NAME = 1,
    CfgDefparam_PARADECL = 2,
    CfgDefparam_DATA = 3,
    CfgDefparam_PARANAME = 4,
    CfgDefparam_END = 5,
};
enum : int { // CFG_DECLARE_DEF
    CfgDeclDef_DECL = 1,
    CfgDeclDef_END = 2,
};
enum : int { // CFG_STRUCT_DEF
    CfgStructDef_STRUCT = 1,
    CfgStructDef_END = 2,
};
enum : int { // CFG_TYPEDEF_DEF
    CfgTypedefDef_TDEF = 1,
    CfgTypedefDef_END = 2,
};
enum : int { // CFG_STRUCT
    CfgStruct_TAGNAME = 1,
    CfgStruct_MEMBER = 2,
    CfgStruct_UNION = 3,
    CfgStruct_END = 4,
};
enum : int { // CFG_TYPEDEF
    CfgTDef_NAME = 1,
    // A typedef holds the same type facts as a declaration under other numbers: signedness is 2
    // here and 6 in CFG_DECLARE, value type 5 against 18. Moving a type between the two needs an
    // id by id translation.
    CfgTDef_SIGNED = 2,
    CfgTDef_POINTERCNT = 3,
    CfgTDef_CLASS = 4,
    CfgTDef_VALTYPE = 5,
    CfgTDef_STRUCTNODE = 6, // link
    CfgTDef_END = 7,
};
enum : int { // CFG_DECLARE
    CfgDecl_KIND = 1,
    CfgDecl_STATE = 2,
    CfgDecl_NAME = 3,
    CfgDecl_FIRSTUSE = 4, // link
    CfgDecl_LASTUSE = 5, // link
    CfgDecl_SIGNED = 6,
    CfgDecl_VALUE = 7,
    CfgDecl_BITMSB = 8,
    CfgDecl_BITLSB = 9,
    CfgDecl_DIMMSB = 10,
    CfgDecl_DIMLSB = 11,
    CfgDecl_ATTR = 12,
    CfgDecl_POINTERCNT = 13,
    CfgDecl_DIMCNT = 14,
    CfgDecl_DIMNODE = 15,
    CfgDecl_QUALITI = 16,
    CfgDecl_CLASS = 17,
    CfgDecl_VALTYPE = 18,
    // The member chain, owned by the declaration, while CfgDecl_STRUCTORGNODE next to it only
    // links to the struct definition. ExprType carries both, as struct_node and struct_org. With
    // cdx_copy_remap at 1, a copied declaration is pointed at the copied struct.
    CfgDecl_STRUCTNODE = 19,
    CfgDecl_STRUCTORGNODE = 20, // link
    CfgDecl_STRUCTMEMBER = 21,
    CfgDecl_INIT = 22,
    CfgDecl_DIRECTIVE = 23,
    CfgDecl_EXTFLAG = 24,
    CfgDecl_BITMSBNODE = 25,
    CfgDecl_BITLSBNODE = 26,
    CfgDecl_SPEC = 27,
    CfgDecl_ARGLIST = 28,
    CfgDecl_BITEXP = 29,
    CfgDecl_TYPEDEFLINK = 30, // link
    CfgDecl_TYPESTR = 31,
    CfgDecl_END = 32,
};
enum : int { // CFG_MEMBER_LIST
    CfgMemberList_MEMBER = 1,
    CfgMemberList_END = 2,
};
enum : int { // CFG_MEMBER
    // A copied member shares this signal with its original by default. While cdx_copy_members is
    // non-zero the copy owns a fresh signal instead, so whether an edit through one member shows
    // in the other depends on that setting at the time of the copy.
    CfgMember_SIGNAL = 1, // link
    CfgMember_END = 2,
};
enum : int { // CFG_EVENT
    CfgEvent_EDGE = 1,
    CfgEvent_SIGNAL = 2,
    CfgEvent_END = 3,
};
enum : int { // CFG_STATE_CLOCK
    CfgClock_STEPNUM = 1,
    CfgClock_EVENT = 2,
    CfgClock_RESETCFG = 3,
    CfgClock_END = 4,
};
enum : int { // CFG_INITIAL_BEGIN
    // Ids start at 0 here, as they do in CFG_INITIAL and CFG_DELAY, while the other lists start at
    // 1. A walk over the attributes of a node that begins at 1 would miss this one.
    CfgInitBegin_LABEL = 0,
    CfgInitBegin_END = 1,
};
enum : int { // CFG_INITIAL
    CfgInitial_STARTCFG = 0,
    CfgInitial_END = 1,
};
enum : int { // CFG_TIMESCALE
    CfgTimescale_UNIT = 1,
    CfgTimescale_PREVESION = 2,
    CfgTimescale_END = 3,
};
enum : int { // CFG_DELAY
    CfgDelay_UPMIN = 0,
    CfgDelay_UPTYP = 1,
    CfgDelay_UPMAX = 2,
    CfgDelay_DOWNMIN = 3,
    CfgDelay_DOWNTYP = 4,
    CfgDelay_DOWNMAX = 5,
    CfgDelay_TOFFMIN = 6,
    CfgDelay_TOFFTYP = 7,
    CfgDelay_TOFFMAX = 8,
    CfgDelay_END = 9,
};
enum : int { // CFG_STATE_BEGIN
    CfgStateBegin_STEPNUM = 1,
    CfgStateBegin_TYPE = 2,
    CfgStateBegin_LABEL = 3,
    CfgStateBegin_DIRECTIVE = 4,
    CfgStateBegin_INFOPAR = 5,
    CfgStateBegin_END = 6,
};
enum : int { // CFG_STATE_DATAPATH
    CfgDatapath_STEPNUM = 1,
    CfgDatapath_OPELIST = 2,
    CfgDatapath_END = 3,
};
enum : int { // CFG_STATE_IF
    // Ids 1 to 5 match CFG_STATE_CASE, so condition and label can be read alike from both. Id 6
    // differs: it is the directive here and the style there, where the directive is 7.
    CfgStateIf_STEPNUM = 1,
    CfgStateIf_CONDOPE = 2,
    CfgStateIf_EXP = 3,
    CfgStateIf_STATOPE = 4,
    CfgStateIf_LABEL = 5,
    CfgStateIf_DIRECTIVE = 6,
    CfgStateIf_END = 7,
};
enum : int { // CFG_IF_THEN
    CfgIfThen_STEPNUM = 1,
    CfgIfThen_CFG = 2,
    CfgIfThen_END = 3,
};
enum : int { // CFG_IF_ELSE
    CfgIfElse_STEPNUM = 1,
    CfgIfElse_CFG = 2,
    CfgIfElse_END = 3,
};
enum : int { // CFG_STATE_ENDIF
    CfgStateEndif_STEPNUM = 1,
    CfgStateEndif_END = 2,
};
enum : int { // CFG_STATE_CASE
    CfgStateCase_STEPNUM = 1,
    CfgStateCase_CONDOPE = 2,
    CfgStateCase_EXP = 3,
    CfgStateCase_STATOPE = 4,
    CfgStateCase_LABEL = 5,
    CfgStateCase_STYLE = 6,
    CfgStateCase_DIRECTIVE = 7,
    CfgStateCase_END = 8,
};
enum : int { // CFG_CASE_ITEM
    CfgCaseItem_STEPNUM = 1,
    CfgCaseItem_EXP = 2,
    // The body is 3 here because the item's expression takes 2; in the then, else and loop body
    // nodes 2 is the body. Code that descends into bodies has to pick the id by kind.
    CfgCaseItem_CFG = 3,
    CfgCaseItem_END = 4,
};
enum : int { // CFG_STATE_ENDCASE
    CfgStateEndCase_STEPNUM = 1,
    CfgStateEndCase_END = 2,
};
enum : int { // CFG_PAR_BEGIN
    CfgPar_STEPNUM = 1,
    CfgPar_LABEL = 2,
    CfgPar_THROUGHPUT = 3,
    CfgPar_END = 4,
};
enum : int { // CFG_LOOP_BEGIN
    CfgLoopBegin_STEPNUM = 1,
    // The parts of a loop are nodes of their own: LoopTripInfo keeps the init, condition, step and
    // body nodes separately, and cdx_loop_parts has to run before the steps that read them.
    CfgLoopBegin_CFG = 2,
    CfgLoopBegin_LOOPKIND = 3,
    CfgLoopBegin_LOOPTYPE = 4,
    CfgLoopBegin_LABEL = 5,
    CfgLoopBegin_DIRECTIVE = 6,
    CfgLoopBegin_LOOPCNT = 7,
    CfgLoopBegin_INITVALUE = 8,
    CfgLoopBegin_LASTVALUE = 9,
    CfgLoopBegin_STEPVALUE = 10,
    CfgLoopBegin_LOOPIDENT = 11,
    CfgLoopBegin_STEPOPE = 12,
    CfgLoopBegin_END = 13,
};
enum : int { // CFG_LOOP_INIT
    CfgLoopInit_STEPNUM = 1,
    CfgLoopInit_OPELIST = 2,
    CfgLoopInit_END = 3,
};
enum : int { // CFG_LOOP_COND
    CfgLoopCond_STEPNUM = 1,
    CfgLoopCond_CONDOPE = 2,
    CfgLoopCond_EXP = 3,
    CfgLoopCond_END = 4,
};
enum : int { // CFG_LOOP_STAT
    CfgLoopStat_STEPNUM = 1,
    CfgLoopStat_CFG = 2,
    CfgLoopStat_END = 3,
};
enum : int { // CFG_LOOP_STEP
    CfgLoopStep_STEPNUM = 1,
    CfgLoopStep_OPELIST = 2,
    CfgLoopStep_END = 3,
};
enum : int { // CFG_STATE_LABEL
    CfgStateLabel_STEPNUM = 1,
    CfgStateLabel_NAME = 2,
    CfgStateLabel_END = 3,
};
enum : int { // CFG_DISABLE
    CfgDisable_STEPNUM = 1,
    CfgDisable_LABEL = 2,
    CfgDisable_RESETTYPE = 3,
    CfgDisable_RESETNAME = 4,
    CfgDisable_VALUE = 5,
    CfgDisable_END = 6,
};
enum : int { // CFG_GOTO
    CfgGoto_STEPNUM = 1,
    CfgGoto_LABEL = 2,
    CfgGoto_END = 3,
};
enum : int { // CFG_RETURN
    CfgReturn_STEPNUM = 1,
    // Missing attributes read as 0, so 0 here stands for a return without an expression.
    CfgReturn_EXP = 2,
    CfgReturn_END = 3,
};
enum : int { // DFG_MANAGE_OPERATION
    DfgOpeman_OPE = 1,
    DfgOpeman_ORGOPE = 2,
    // Id 3 is unused, so the end marker is 4 with only two attributes defined. A walk up to the
    // marker meets a number that has no meaning.
    DfgOpeman_END = 4,
};
enum : int { // DFG_OPERATION
    DfgOpe_TYPE = 1,
    DfgOpe_LEFT = 2,
    DfgOpe_RIGHT = 3,
    DfgOpe_COND = 4,
    DfgOpe_DIRECTIVE = 5,
    DfgOpe_LOGICDELAY = 6,
    DfgOpe_INSTANCE = 7,
    DfgOpe_INFOMAP = 8,
    DfgOpe_MODIFYINFOMAP = 9,
    DfgOpe_OPEFUNC = 10,
    DfgOpe_NAME = 11,
    DfgOpe_POINNUM = 12,
    DfgOpe_ADDRNUM = 13,
    DfgOpe_END = 14,
};
enum : int { // DFG_EDGE_BLOCKING
    DfgEdge_MSB = 1,
    DfgEdge_LSB = 2,
    DfgEdge_INSTANCE = 3,
    DfgEdge_INFOMAP = 4,
    DfgEdge_MODIFYINFOMAP = 5,
    DfgEdge_INFOTASK = 6,
    DfgEdge_DIRECTIVE = 7,
    DfgEdge_END = 8,
};
enum : int { // DFG_INPUT_PORT
    DfgPort_NAME = 1,
    // Several ports can link to one declaration, and an extern declaration in another file is a
    // separate node for the same global. Compare variables across files through
    // cdx_global_map_definition, not by this id alone.
    DfgPort_DECL = 2, // link
    DfgPort_BEFOR = 3, // link
    DfgPort_PREV = 4, // link
    DfgPort_NEXT = 5, // link
    DfgPort_DELAY = 6,
    DfgPort_MSB1 = 7,
    DfgPort_LSB1 = 8,
    DfgPort_MSB2 = 9,
    DfgPort_LSB2 = 10,
    DfgPort_CONCATCNT = 11,
    DfgPort_DIMCNT = 12,
    DfgPort_DIMNODE = 13,
    DfgPort_POINTERCNT = 14,
    DfgPort_ADDRFLG = 15,
    DfgPort_CASTSIGNED = 16,
    DfgPort_CASTVAL = 17,
    DfgPort_CASTPOINTCNT = 18,
    // Leads from a struct access to its next member port: for a.b.c it goes from a to b and from b
    // to c. cdx_rekind_members follows it, since turning a read into a write has to change the
    // kind of the whole chain. Calls and postfix nodes keep their member under other ids, 15 and
    // 7.
    DfgPort_STRSON = 19,
    DfgPort_STRPARENT = 20, // link
    DfgPort_END = 21,
};
enum : int { // DFG_INPUT_CONCAT
    DfgConcat_BITWIDTH = 1,
    DfgConcat_CONCATPORT = 2,
    DfgConcat_END = 3,
};
enum : int { // DFG_INPUT_CONST
    // cdx_literal_type types a constant from this text, not from the integer value. Changing only
    // DfgInputCnst_INTVALUE leaves the text and the type as they were.
    DfgInputCnst_STRVALUE = 1,
    DfgInputCnst_INTVALUE = 2,
    // cdx_create_const stores 4 for hexadecimal even when it is called with 1, and 2 means octal.
    // A value of 255 with base 1 is thus printed in hexadecimal and recorded with base 4.
    DfgInputCnst_BASE = 3,
    DfgInputCnst_WIDTH = 4,
    DfgInputCnst_CONCATCNT = 5,
    DfgInputCnst_CASTSIGNED = 6,
    DfgInputCnst_CASTVAL = 7,
    DfgInputCnst_CASTPOINTCNT = 8,
    DfgInputCnst_XZ = 9,
    DfgInputCnst_DELAY = 10,
    DfgInputCnst_END = 11,
};
enum : int { // DFG_INPUT_STRING
    DfgInputStr_STRING = 1,
    DfgInputStr_END = 2,
};
enum : int { // DFG_FUNC_CALL
    DfgFuncCall_NAME = 1,
    DfgFuncCall_ARGLIST = 2,
    DfgFuncCall_INST = 3,
    DfgFuncCall_MSB = 4,
    DfgFuncCall_LSB = 5,
    // Number 6 is skipped, so ids after DfgFuncCall_LSB cannot be found by counting the entries.
    DfgFuncCall_DIRECTIVE = 7,
    DfgFuncCall_TYPE = 8,
    DfgFuncCall_FMT = 9,
    DfgFuncCall_POINCNT = 10,
    DfgFuncCall_SPEC = 11,
    DfgFuncCall_DIMCNT = 12,
    DfgFuncCall_DIMNODE = 13,
    DfgFuncCall_STRSONTYPE = 14,
    DfgFuncCall_STRSON = 15,
    // From here to 20 the call carries the return type of the called function itself.
    // CfgFunc_RETDECL is owned by the function, but the matching id in the call is a link, so
    // copying a call does not duplicate that declaration.
    DfgFuncCall_FUNC_SIGNED = 16,
    DfgFuncCall_FUNC_RETTYPE = 17,
    DfgFuncCall_FUNC_POINTERCNT = 18,
    DfgFuncCall_FUNC_RETDECL = 19, // link
    DfgFuncCall_FUNC_TYPEDEFLINK = 20, // link
    DfgFuncCall_END = 21,
};
enum : int { // DFG_TASK_CALL
    DfgTaskCall_NAME = 1,
    DfgTaskCall_ARGLIST = 2,
    DfgTaskCall_DELAY = 3,
    DfgTaskCall_INST = 4,
    DfgTaskCall_DIRECTIVE = 5,
    DfgTaskCall_FMT = 6,
    DfgTaskCall_END = 7,
};
enum : int { // DFG_SIZEOF
    DfgSizeof_OPE = 1,
    DfgSizeof_END = 2,
};
enum : int { // DFG_SPEC
    DfgSpec_QUALITI = 1,
    DfgSpec_CLASS = 2,
    DfgSpec_SIGNED = 3,
    DfgSpec_VALTYPE = 4,
    DfgSpec_POINTERCNT = 5,
    DfgSpec_DIMCNT = 6,
    DfgSpec_DIMNODE = 7,
    DfgSpec_STRUCTNODE = 8,
    DfgSpec_TYPEDEFLINK = 9, // link
    DfgSpec_TYPESTR = 10,
    DfgSpec_END = 11,
};
enum : int { // DFG_POSTFIX
    DfgPostfix_POINTERCNT = 1,
    DfgPostfix_ADRCNT = 2,
    DfgPostfix_EXP = 3,
    DfgPostfix_DIMCNT = 4,
    DfgPostfix_DIMNODE = 5,
    DfgPostfix_STRFLG = 6,
    DfgPostfix_STRSON = 7,
    DfgPostfix_STRPARENT = 8, // link
    DfgPostfix_END = 9,
};
enum : int { // DFG_DIMENSION
    DfgDim_CNT = 1,
    DfgDim_NODE = 2,
    DfgDim_MSB = 3,
    DfgDim_LSB = 4,
    DfgDim_END = 5,
};
enum : int { // DFG_PORT_INFO
    DfgPortInfo_NAME = 1,
    DfgPortInfo_ALIAS = 2, // link
    DfgPortInfo_SIGNAL = 3,
    DfgPortInfo_DELAY = 4,
    DfgPortInfo_END = 5,
};
enum : int { // DFG_PORT_LIST
    DfgPortList_NAME = 1,
    DfgPortList_DECL = 2, // link
    DfgPortList_END = 3,
};
enum : int { // INFO_DIRECTIVE
    // cdx_find_directive reads this as attribute 1 and the text as attribute 2, so these two ids
    // must stay as they are.
    DfgDirective_TYPE = 1,
    DfgDirective_STR = 2,
    DfgDirective_END = 3,
};
enum : int { // CFG_COMMENT
    CfgComment_TYPE = 1,
    CfgComment_STR = 2,
    CfgComment_END = 3,
};

// Value kinds of an attribute entry
enum CdfgValueKind : int {
    ATTR_CHAR = 1,
    ATTR_INT = 2,
    ATTR_LONGLONG = 3,
    ATTR_FLOAT = 4, // a double
    ATTR_STRING = 5,
    ATTR_NODE = 6,
};

// CfgDecl_KIND of CFG_DECLARE
enum : int {
    // These are plain codes, not flags: DECL_OUTPUT, 3, has the bits of both DECL_PARAMETER and
    // DECL_INPUT, and DECL_VAR, 257, contains the bit of DECL_ARG, 256. Compare for equality; a
    // mask would take a variable for an argument.
    DECL_PARAMETER = 1,
    DECL_INPUT = 2,
    DECL_OUTPUT = 3,
    DECL_INOUT = 4,
    DECL_TIME = 5,
    DECL_INTEGER = 6,
    DECL_REAL = 7,
    DECL_EVENT = 8,
    DECL_REG = 16,
    DECL_SREG = 17,
    DECL_WIRE = 32,
    DECL_SUPPLY0 = 33,
    DECL_SUPPLY1 = 34,
    DECL_TASK = 64,
    DECL_FUNCTION = 128,
    DECL_ARG = 256,
    DECL_VAR = 257,
};

// CfgDecl_SIGNED and the other signedness attributes
enum : int {
    // Equal to what a missing attribute reads as. DECL_UNSIGNED is 2, so a test for non-zero does
    // not mean signed.
    DECL_SIGNED_NONE = 0,
    DECL_SIGNED = 1,
    DECL_UNSIGNED = 2,
};

// Value types: CfgDecl_VALTYPE, CfgFunc_RETTYPE, CfgTDef_VALTYPE, DfgSpec_VALTYPE.
// Codes 3 (short) and 11 (long double) have no name in the file vocabulary;
// the CDFG_VALTYPE_* aliases let code spell them anyway.
enum : int {
    // The codes do not rank the types: bool, 7, comes after long long, 6, and struct, 10, lies
    // between double and long double. A test for 8 and above would take structs as floating point,
    // and 8 to 9 would miss long double.
    DECL_VALTYPE_NONE = 0,
    DECL_VALTYPE_VOID = 1,
    DECL_VALTYPE_CHAR = 2,
    CDFG_VALTYPE_SHORT = 3,
    DECL_VALTYPE_INT = 4,
    DECL_VALTYPE_LONG = 5,
    DECL_VALTYPE_LONGLONG = 6,
    DECL_VALTYPE_BOOL = 7,
    DECL_VALTYPE_FLOAT = 8,
    DECL_VALTYPE_DOUBLE = 9,
    DECL_VALTYPE_STRUCT = 10,
    CDFG_VALTYPE_LONGDOUBLE = 11,
};

// Storage classes (CfgDecl_CLASS, CfgFunc_CLASS, CfgTDef_CLASS, DfgSpec_CLASS); no file names.
enum : int {
    // No class is 0, so a declaration whose class attribute is missing matches none of these, not
    // even CDFG_CLASS_AUTO.
    CDFG_CLASS_AUTO = 1,
    CDFG_CLASS_REGISTER = 2,
    CDFG_CLASS_EXTERN = 3,
    CDFG_CLASS_STATIC = 4,
    CDFG_CLASS_TYPEDEF = 5,
    CDFG_CLASS_STRUCT = 6,
    CDFG_CLASS_DEFINE = 7,
};

// Qualifiers (CfgDecl_QUALITI, CfgFunc_QUALITI, DfgSpec_QUALITI); no file names.
enum : int {
    // One code per attribute, not a set of flags: 3 is inline, not const together with volatile.
    CDFG_QUAL_CONST = 1,
    CDFG_QUAL_VOLATILE = 2,
    CDFG_QUAL_INLINE = 3,
};

// CfgLoopBegin_LOOPTYPE of CFG_LOOP_BEGIN
enum : int {
    LOOP_NONE = 0,
    LOOP_ALWAYS = 1,
    LOOP_FOREVER = 2,
    LOOP_WHILE = 3,
    LOOP_DOWHILE = 4,
    LOOP_FOR = 5,
    LOOP_REPEAT = 6,
    LOOP_WAIT = 7,
};

// DfgDirective_TYPE of INFO_DIRECTIVE. Type 55 (no file name) marks the
// system's own directives.
enum : int {
    // Types without a name here are still in use: the trip count reads types 29 and 30 into
    // directive_mode 1 and 2.
    DIRE_Extension = 54,
    CDFG_DIRE_BRIVAN = 55,
    DIRE_END = 56,
};

// DfgOpe_TYPE of DFG_OPERATION: operator codes
enum CdfgOperator : int {
    CALC_Plus = 1,
    CALC_Minus = 2,
    CALC_Not = 3,
    CALC_BitNot = 4,
    CALC_AndReduce = 5,
    CALC_NandReduce = 6,
    CALC_OrReduce = 7,
    CALC_NorReduce = 8,
    CALC_XorReduce = 9,
    CALC_XnorReduce = 10,
    CALC_Mul = 11,
    CALC_Div = 12,
    CALC_Mod = 13,
    CALC_Add = 14,
    CALC_Sub = 15,
    CALC_RightShift = 16,
    CALC_LeftShift = 17,
    // Operators 11 to 17 have their assignment forms 39 higher: CALC_Add, 14, gives CALC_AddEqu,
    // 53.
    CALC_Les = 18,
    // Swapping the operands of a comparison moves the code by 2: 10 > i is CALC_Gre, 20, and
    // becomes i < 10, CALC_Les, 18; likewise 19 and 21 trade places. LoopTripInfo stores the
    // comparison in this turned form when the variable stood on the right.
    CALC_LesEq = 19,
    CALC_Gre = 20,
    CALC_GreEq = 21,
    CALC_Eq = 22,
    CALC_NotEq = 23,
    CALC_LogAnd = 24,
    CALC_LogOr = 25,
    CALC_And = 26,
    CALC_Or = 27,
    CALC_Xor = 28,
    CALC_Xnor = 29,
    CALC_LogCond = 30,
    CALC_ExaEq = 31,
    CALC_NotExaEq = 32,
    CALC_Mintypmax = 33,
    CALC_Multiple = 34,
    CALC_Concat = 35,
    CALC_FuncCall = 36,
    CALC_SysCall = 37,
    CALC_Event = 38,
    CALC_CnstEnd = 39,
    CALC_MulEqu = 50,
    CALC_DivEqu = 51,
    CALC_ModEqu = 52,
    CALC_AddEqu = 53,
    CALC_SubEqu = 54,
    CALC_RShiftEqu = 55,
    CALC_LShiftEqu = 56,
    // From here to CALC_XorEqu the distance to the plain operator is 31, not 39: 57 gives
    // CALC_And, 26. Subtracting 39 would yield 18, which is CALC_Les.
    CALC_AndEqu = 57,
    CALC_OrEqu = 58,
    CALC_XorEqu = 59,
    // The last four codes also change their operand, but have no plain operator at either
    // distance, so code that looks for writes has to test them apart from 50 to 59.
    CALC_PInc = 60,
    CALC_IncP = 61,
    CALC_PDec = 62,
    CALC_DeclP = 63,
};
