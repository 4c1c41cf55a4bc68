// Name tables of the vocabulary, for the dump and its reader.
#include <cstring>
#include <string_view>

#include "cdfg.h"

namespace {

// One row of a kind's attribute table. Ids are unique only within a kind: id 1 is CfgRoot_ELEMENT
// for CFG_ROOT but CfgFileinfo_ELEMENT for CFG_FILEINFO. That is why the attribute lookups take
// the kind along with the id or the name.
struct AttrName {
    // Written as a plain number in the tables below, while value_list tests the named constants
    // that come with cdfg.h. Renumbering an attribute means changing both, or a name would be
    // printed for the wrong id.
    int32_t id;
    // Points at a string literal, so nobody owns or frees it. A null here marks the end of a
    // table, whatever the id in that row.
    const char *name;
};

// Ties a node kind to its printed name and its attribute table. Several kinds can point at the
// same table, and an edit to that table then reaches them all.
struct KindEntry {
    int32_t code;
    // Both directions depend on this exact text: cdfg_kind_name writes it and cdfg_kind_code
    // compares it with strcmp, case included. After a change of spelling, text written with the
    // old one decodes to -1.
    const char *name;
    const AttrName *attrs; // ends with a null name
};

// Every attribute table closes with a null name, and the loops have no length to stop them
// otherwise. Without that row a failed lookup would run off the array. New rows go before it,
// because nothing after it is reached.
constexpr AttrName k_CFG_ROOT[] = {{1, "CfgRoot_ELEMENT"}, {2, "CfgRoot_LANG"}, {3, "CfgRoot_ENVIRON"}, {4, "CfgRoot_END"}, {0, nullptr}};
constexpr AttrName k_CFG_FILEINFO[] = {{1, "CfgFileinfo_ELEMENT"}, {2, "CfgFileinfo_NAME"}, {3, "CfgFileinfo_END"}, {0, nullptr}};
// The row whose name ends in _END is an ordinary row to the lookups: id 10 gives CfgModule_END
// here, and that name gives 10. The search stops at the null name behind it, not at this row.
constexpr AttrName k_CFG_MODULE[] = {{1, "CfgModule_ELEMENT"}, {2, "CfgModule_PORTLIST"}, {3, "CfgModule_DECLARE"}, {4, "CfgModule_NAME"}, {5, "CfgModule_TYPE"}, {6, "CfgModule_INFOINSTANCE"}, {7, "CfgModule_INST_DECLARE"}, {8, "CfgModule_FUNC_DECLARE"}, {9, "CfgModule_DIRECTIVE"}, {10, "CfgModule_END"}, {0, nullptr}};
constexpr AttrName k_CFG_ENUM[] = {{1, "CfgEnum_PARAMETER"}, {2, "CfgEnum_NAME"}, {3, "CfgEnum_TAG"}, {4, "CfgEnum_TYPEDEF"}, {5, "CfgEnum_END"}, {0, nullptr}};
constexpr AttrName k_CFG_PROCESS[] = {{1, "CfgProc_STARTCDFG"}, {2, "CfgProc_DECLARE"}, {3, "CfgProc_NAME"}, {4, "CfgProc_DIVNO"}, {5, "CfgProc_TYPE"}, {6, "CfgProc_EVENT"}, {7, "CfgProc_EVENTDELAY"}, {8, "CfgProc_PARENTGROUP"}, {9, "CfgProc_CHILDGROUP"}, {10, "CfgProc_INPUTDECL"}, {11, "CfgProc_OUTPUTDECL"}, {12, "CfgProc_INFORESET"}, {13, "CfgProc_INFOEVENT"}, {14, "CfgProc_MODEL"}, {15, "CfgProc_INFOSYNC"}, {16, "CfgProc_END"}, {0, nullptr}};
// Ids agree with the function table for the first four rows only. STARTCFG, ARGLIST, DECLARE and
// NAME are 1 to 4 in both, but INFOMAP is 6 here and 12 there, so code that handles both kinds
// can't share the later ids.
constexpr AttrName k_CFG_TASK[] = {{1, "CfgTask_STARTCFG"}, {2, "CfgTask_ARGLIST"}, {3, "CfgTask_DECLARE"}, {4, "CfgTask_NAME"}, {5, "CfgTask_CLOCKCNT"}, {6, "CfgTask_INFOMAP"}, {7, "CfgTask_DELAY"}, {8, "CfgTask_DIRECTIVE"}, {9, "CfgTask_END"}, {0, nullptr}};
// Serves CFG_PROTO_FUNC as well as CFG_FUNCTION, so a row added for one of them becomes a known
// attribute of the other.
constexpr AttrName k_CFG_FUNCTION[] = {{1, "CfgFunc_STARTCFG"}, {2, "CfgFunc_ARGLIST"}, {3, "CfgFunc_DECLARE"}, {4, "CfgFunc_NAME"}, {5, "CfgFunc_CLASS"}, {6, "CfgFunc_SIGNED"}, {7, "CfgFunc_RETTYPE"}, {8, "CfgFunc_RETDECL"}, {9, "CfgFunc_POINTERCNT"}, {10, "CfgFunc_MSB"}, {11, "CfgFunc_LSB"}, {12, "CfgFunc_INFOMAP"}, {13, "CfgFunc_DELAY"}, {14, "CfgFunc_DIRECTIVE"}, {15, "CfgFunc_QUALITI"}, {16, "CfgFunc_TYPEDEFLINK"}, {17, "CfgFunc_TYPESTR"}, {18, "CfgFunc_END"}, {0, nullptr}};
constexpr AttrName k_CFG_ASSIGN[] = {{1, "CfgAssign_ELEMENT"}, {2, "CfgAssign_END"}, {0, nullptr}};
constexpr AttrName k_CFG_INSTANCE[] = {{1, "CfgInstance_NAME"}, {2, "CfgInstance_CELLNAME"}, {3, "CfgInstance_CELL"}, {4, "CfgInstance_ARGLIST"}, {5, "CfgInstance_DELAY"}, {6, "CfgInstance_DIRECTIVE"}, {7, "CfgInstance_END"}, {0, nullptr}};
constexpr AttrName k_CFG_TESTBENCH[] = {{1, "CfgTestbench_TIMESCALE"}, {2, "CfgTestbench_ELEMENT"}, {3, "CfgTestbech_END"}, {0, nullptr}};
constexpr AttrName k_CFG_DEFPARAM[] = {{1, "CfgDefparam_NAME"}, {2, "CfgDefparam_PARADECL"}, {3, "CfgDefparam_DATA"}, {4, "CfgDefparam_PARANAME"}, {5, "CfgDefparam_END"}, {0, nullptr}};
// A kind without named attributes still needs a table with the null row, because the attribute
// lookups follow the table pointer without testing it. The loop ends at once, and the result is an
// empty name or -1 for whatever was asked.
constexpr AttrName k_CFG_DEFINE[] = {{0, nullptr}};
constexpr AttrName k_CFG_DECLARE_DEF[] = {{1, "CfgDeclDef_DECL"}, {2, "CfgDeclDef_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STRUCT_DEF[] = {{1, "CfgStructDef_STRUCT"}, {2, "CfgStructDef_END"}, {0, nullptr}};
constexpr AttrName k_CFG_TYPEDEF_DEF[] = {{1, "CfgTypedefDef_TDEF"}, {2, "CfgTypedefDef_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STRUCT[] = {{1, "CfgStruct_TAGNAME"}, {2, "CfgStruct_MEMBER"}, {3, "CfgStruct_UNION"}, {4, "CfgStruct_END"}, {0, nullptr}};
constexpr AttrName k_CFG_TYPEDEF[] = {{1, "CfgTDef_NAME"}, {2, "CfgTDef_SIGNED"}, {3, "CfgTDef_POINTERCNT"}, {4, "CfgTDef_CLASS"}, {5, "CfgTDef_VALTYPE"}, {6, "CfgTDef_STRUCTNODE"}, {7, "CfgTDef_END"}, {0, nullptr}};
// Three of these attributes hold coded values that value_list can name: CfgDecl_KIND,
// CfgDecl_SIGNED and CfgDecl_VALTYPE. For the others cdfg_value_name leaves an empty string.
constexpr AttrName k_CFG_DECLARE[] = {{1, "CfgDecl_KIND"}, {2, "CfgDecl_STATE"}, {3, "CfgDecl_NAME"}, {4, "CfgDecl_FIRSTUSE"}, {5, "CfgDecl_LASTUSE"}, {6, "CfgDecl_SIGNED"}, {7, "CfgDecl_VALUE"}, {8, "CfgDecl_BITMSB"}, {9, "CfgDecl_BITLSB"}, {10, "CfgDecl_DIMMSB"}, {11, "CfgDecl_DIMLSB"}, {12, "CfgDecl_ATTR"}, {13, "CfgDecl_POINTERCNT"}, {14, "CfgDecl_DIMCNT"}, {15, "CfgDecl_DIMNODE"}, {16, "CfgDecl_QUALITI"}, {17, "CfgDecl_CLASS"}, {18, "CfgDecl_VALTYPE"}, {19, "CfgDecl_STRUCTNODE"}, {20, "CfgDecl_STRUCTORGNODE"}, {21, "CfgDecl_STRUCTMEMBER"}, {22, "CfgDecl_INIT"}, {23, "CfgDecl_DIRECTIVE"}, {24, "CfgDecl_EXTFLAG"}, {25, "CfgDecl_BITMSBNODE"}, {26, "CfgDecl_BITLSBNODE"}, {27, "CfgDecl_SPEC"}, {28, "CfgDecl_ARGLIST"}, {29, "CfgDecl_BITEXP"}, {30, "CfgDecl_TYPEDEFLINK"}, {31, "CfgDecl_TYPESTR"}, {32, "CfgDecl_END"}, {0, nullptr}};
constexpr AttrName k_CFG_MEMBER_LIST[] = {{1, "CfgMemberList_MEMBER"}, {2, "CfgMemberList_END"}, {0, nullptr}};
constexpr AttrName k_CFG_MEMBER[] = {{1, "CfgMember_SIGNAL"}, {2, "CfgMember_END"}, {0, nullptr}};
constexpr AttrName k_CFG_EVENT[] = {{1, "CfgEvent_EDGE"}, {2, "CfgEvent_SIGNAL"}, {3, "CfgEvent_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_CLOCK[] = {{1, "CfgClock_STEPNUM"}, {2, "CfgClock_EVENT"}, {3, "CfgClock_RESETCFG"}, {4, "CfgClock_END"}, {0, nullptr}};
// Numbering starts at 0 here, so the first row and the closing row carry the same id. They stay
// apart because the loops test the name before they compare the id: id 0 finds CfgInitBegin_LABEL,
// and the closing row's id is never compared.
constexpr AttrName k_CFG_INITIAL_BEGIN[] = {{0, "CfgInitBegin_LABEL"}, {1, "CfgInitBegin_END"}, {0, nullptr}};
constexpr AttrName k_CFG_INITIAL_END[] = {{0, nullptr}};
constexpr AttrName k_CFG_INITIAL[] = {{0, "CfgInitial_STARTCFG"}, {1, "CfgInitial_END"}, {0, nullptr}};
constexpr AttrName k_CFG_TIMESCALE[] = {{1, "CfgTimescale_UNIT"}, {2, "CfgTimescale_PREVESION"}, {3, "CfgTimescale_END"}, {0, nullptr}};
// Starts at 0 and runs in threes: UP, DOWN and TOFF, each with MIN, TYP and MAX. The id is three
// times the group plus the position in it, so CfgDelay_DOWNTYP is 3 * 1 + 1 = 4 and
// CfgDelay_TOFFMAX is 3 * 2 + 2 = 8.
constexpr AttrName k_CFG_DELAY[] = {{0, "CfgDelay_UPMIN"}, {1, "CfgDelay_UPTYP"}, {2, "CfgDelay_UPMAX"}, {3, "CfgDelay_DOWNMIN"}, {4, "CfgDelay_DOWNTYP"}, {5, "CfgDelay_DOWNMAX"}, {6, "CfgDelay_TOFFMIN"}, {7, "CfgDelay_TOFFTYP"}, {8, "CfgDelay_TOFFMAX"}, {9, "CfgDelay_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_BEGIN[] = {{1, "CfgStateBegin_STEPNUM"}, {2, "CfgStateBegin_TYPE"}, {3, "CfgStateBegin_LABEL"}, {4, "CfgStateBegin_DIRECTIVE"}, {5, "CfgStateBegin_INFOPAR"}, {6, "CfgStateBegin_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_END[] = {{0, nullptr}};
constexpr AttrName k_CFG_STATE_DATAPATH[] = {{1, "CfgDatapath_STEPNUM"}, {2, "CfgDatapath_OPELIST"}, {3, "CfgDatapath_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_IF[] = {{1, "CfgStateIf_STEPNUM"}, {2, "CfgStateIf_CONDOPE"}, {3, "CfgStateIf_EXP"}, {4, "CfgStateIf_STATOPE"}, {5, "CfgStateIf_LABEL"}, {6, "CfgStateIf_DIRECTIVE"}, {7, "CfgStateIf_END"}, {0, nullptr}};
constexpr AttrName k_CFG_IF_THEN[] = {{1, "CfgIfThen_STEPNUM"}, {2, "CfgIfThen_CFG"}, {3, "CfgIfThen_END"}, {0, nullptr}};
constexpr AttrName k_CFG_IF_ELSE[] = {{1, "CfgIfElse_STEPNUM"}, {2, "CfgIfElse_CFG"}, {3, "CfgIfElse_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_ENDIF[] = {{1, "CfgStateEndif_STEPNUM"}, {2, "CfgStateEndif_END"}, {0, nullptr}};
// Shared by CFG_STATE_CASE, CFG_STATE_CASEX and CFG_STATE_CASEZ. The attribute names are the same
// for all three, so only the kind name in the text tells them apart.
constexpr AttrName k_CFG_STATE_CASE[] = {{1, "CfgStateCase_STEPNUM"}, {2, "CfgStateCase_CONDOPE"}, {3, "CfgStateCase_EXP"}, {4, "CfgStateCase_STATOPE"}, {5, "CfgStateCase_LABEL"}, {6, "CfgStateCase_STYLE"}, {7, "CfgStateCase_DIRECTIVE"}, {8, "CfgStateCase_END"}, {0, nullptr}};
constexpr AttrName k_CFG_CASE_ITEM[] = {{1, "CfgCaseItem_STEPNUM"}, {2, "CfgCaseItem_EXP"}, {3, "CfgCaseItem_CFG"}, {4, "CfgCaseItem_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_ENDCASE[] = {{1, "CfgStateEndCase_STEPNUM"}, {2, "CfgStateEndCase_END"}, {0, nullptr}};
constexpr AttrName k_CFG_COND_JOIN[] = {{0, nullptr}};
constexpr AttrName k_CFG_INTERLINK[] = {{0, nullptr}};
constexpr AttrName k_CFG_PLACEHOLDER[] = {{0, nullptr}};
constexpr AttrName k_CFG_PAR_BEGIN[] = {{1, "CfgPar_STEPNUM"}, {2, "CfgPar_LABEL"}, {3, "CfgPar_THROUGHPUT"}, {4, "CfgPar_END"}, {0, nullptr}};
constexpr AttrName k_CFG_PAR_END[] = {{0, nullptr}};
// CfgLoopBegin_LOOPKIND and CfgLoopBegin_LOOPTYPE are neighbours with similar names, but only
// LOOPTYPE has a list of value names, kLoopType.
constexpr AttrName k_CFG_LOOP_BEGIN[] = {{1, "CfgLoopBegin_STEPNUM"}, {2, "CfgLoopBegin_CFG"}, {3, "CfgLoopBegin_LOOPKIND"}, {4, "CfgLoopBegin_LOOPTYPE"}, {5, "CfgLoopBegin_LABEL"}, {6, "CfgLoopBegin_DIRECTIVE"}, {7, "CfgLoopBegin_LOOPCNT"}, {8, "CfgLoopBegin_INITVALUE"}, {9, "CfgLoopBegin_LASTVALUE"}, {10, "CfgLoopBegin_STEPVALUE"}, {11, "CfgLoopBegin_LOOPIDENT"}, {12, "CfgLoopBegin_STEPOPE"}, {13, "CfgLoopBegin_END"}, {0, nullptr}};
constexpr AttrName k_CFG_LOOP_END[] = {{0, nullptr}};
constexpr AttrName k_CFG_LOOP_INIT[] = {{1, "CfgLoopInit_STEPNUM"}, {2, "CfgLoopInit_OPELIST"}, {3, "CfgLoopInit_END"}, {0, nullptr}};
constexpr AttrName k_CFG_LOOP_COND[] = {{1, "CfgLoopCond_STEPNUM"}, {2, "CfgLoopCond_CONDOPE"}, {3, "CfgLoopCond_EXP"}, {4, "CfgLoopCond_END"}, {0, nullptr}};
constexpr AttrName k_CFG_LOOP_STAT[] = {{1, "CfgLoopStat_STEPNUM"}, {2, "CfgLoopStat_CFG"}, {3, "CfgLoopStat_END"}, {0, nullptr}};
constexpr AttrName k_CFG_LOOP_STEP[] = {{1, "CfgLoopStep_STEPNUM"}, {2, "CfgLoopStep_OPELIST"}, {3, "CfgLoopStep_END"}, {0, nullptr}};
constexpr AttrName k_CFG_STATE_LABEL[] = {{1, "CfgStateLabel_STEPNUM"}, {2, "CfgStateLabel_NAME"}, {3, "CfgStateLabel_END"}, {0, nullptr}};
constexpr AttrName k_CFG_DISABLE[] = {{1, "CfgDisable_STEPNUM"}, {2, "CfgDisable_LABEL"}, {3, "CfgDisable_RESETTYPE"}, {4, "CfgDisable_RESETNAME"}, {5, "CfgDisable_VALUE"}, {6, "CfgDisable_END"}, {0, nullptr}};
constexpr AttrName k_CFG_GOTO[] = {{1, "CfgGoto_STEPNUM"}, {2, "CfgGoto_LABEL"}, {3, "CfgGoto_END"}, {0, nullptr}};
constexpr AttrName k_CFG_RETURN[] = {{1, "CfgReturn_STEPNUM"}, {2, "CfgReturn_EXP"}, {3, "CfgReturn_END"}, {0, nullptr}};
constexpr AttrName k_CFG_BREAK[] = {{0, nullptr}};
constexpr AttrName k_CFG_CONTINUE[] = {{0, nullptr}};
// Id 3 has no row, so asking for it gives an empty name. Gaps are harmless because the lookups
// compare ids and don't use them as an index.
constexpr AttrName k_DFG_MANAGE_OPERATION[] = {{1, "DfgOpeman_OPE"}, {2, "DfgOpeman_ORGOPE"}, {4, "DfgOpeman_END"}, {0, nullptr}};
// DfgOpe_TYPE selects the operator, and its values are named through kOperator.
constexpr AttrName k_DFG_OPERATION[] = {{1, "DfgOpe_TYPE"}, {2, "DfgOpe_LEFT"}, {3, "DfgOpe_RIGHT"}, {4, "DfgOpe_COND"}, {5, "DfgOpe_DIRECTIVE"}, {6, "DfgOpe_LOGICDELAY"}, {7, "DfgOpe_INSTANCE"}, {8, "DfgOpe_INFOMAP"}, {9, "DfgOpe_MODIFYINFOMAP"}, {10, "DfgOpe_OPEFUNC"}, {11, "DfgOpe_NAME"}, {12, "DfgOpe_POINNUM"}, {13, "DfgOpe_ADDRNUM"}, {14, "DfgOpe_END"}, {0, nullptr}};
// Used for the blocking, nonblocking and DFG_EDGE_PRESEDENCE edges alike, although the table is
// named after the first.
constexpr AttrName k_DFG_EDGE_BLOCKING[] = {{1, "DfgEdge_MSB"}, {2, "DfgEdge_LSB"}, {3, "DfgEdge_INSTANCE"}, {4, "DfgEdge_INFOMAP"}, {5, "DfgEdge_MODIFYINFOMAP"}, {6, "DfgEdge_INFOTASK"}, {7, "DfgEdge_DIRECTIVE"}, {8, "DfgEdge_END"}, {0, nullptr}};
// One table for thirteen kinds: seven DFG_INPUT_ kinds from PORT to VAR, and six DFG_OUTPUT_
// kinds, which have no PARA. The names start with DfgPort_ on both sides, so an attribute name
// alone doesn't tell whether the node is an input or an output.
constexpr AttrName k_DFG_INPUT_PORT[] = {{1, "DfgPort_NAME"}, {2, "DfgPort_DECL"}, {3, "DfgPort_BEFOR"}, {4, "DfgPort_PREV"}, {5, "DfgPort_NEXT"}, {6, "DfgPort_DELAY"}, {7, "DfgPort_MSB1"}, {8, "DfgPort_LSB1"}, {9, "DfgPort_MSB2"}, {10, "DfgPort_LSB2"}, {11, "DfgPort_CONCATCNT"}, {12, "DfgPort_DIMCNT"}, {13, "DfgPort_DIMNODE"}, {14, "DfgPort_POINTERCNT"}, {15, "DfgPort_ADDRFLG"}, {16, "DfgPort_CASTSIGNED"}, {17, "DfgPort_CASTVAL"}, {18, "DfgPort_CASTPOINTCNT"}, {19, "DfgPort_STRSON"}, {20, "DfgPort_STRPARENT"}, {21, "DfgPort_END"}, {0, nullptr}};
// Also the table of DFG_OUTPUT_CONCAT, so a concatenation has the same ids on either side of an
// operation.
constexpr AttrName k_DFG_INPUT_CONCAT[] = {{1, "DfgConcat_BITWIDTH"}, {2, "DfgConcat_CONCATPORT"}, {3, "DfgConcat_END"}, {0, nullptr}};
// The cast attributes look like those of the port table but have other numbers: CASTSIGNED is 6
// here and 16 there. The kind has to be checked before one of these ids is used on an operand.
constexpr AttrName k_DFG_INPUT_CONST[] = {{1, "DfgInputCnst_STRVALUE"}, {2, "DfgInputCnst_INTVALUE"}, {3, "DfgInputCnst_BASE"}, {4, "DfgInputCnst_WIDTH"}, {5, "DfgInputCnst_CONCATCNT"}, {6, "DfgInputCnst_CASTSIGNED"}, {7, "DfgInputCnst_CASTVAL"}, {8, "DfgInputCnst_CASTPOINTCNT"}, {9, "DfgInputCnst_XZ"}, {10, "DfgInputCnst_DELAY"}, {11, "DfgInputCnst_END"}, {0, nullptr}};
constexpr AttrName k_DFG_INPUT_STRING[] = {{1, "DfgInputStr_STRING"}, {2, "DfgInputStr_END"}, {0, nullptr}};
// Id 6 has no row, so from there on the id is one more than the row's position:
// DfgFuncCall_DIRECTIVE is the sixth row and has id 7. Counting rows to find an id gives the wrong
// number after the fifth.
constexpr AttrName k_DFG_FUNC_CALL[] = {{1, "DfgFuncCall_NAME"}, {2, "DfgFuncCall_ARGLIST"}, {3, "DfgFuncCall_INST"}, {4, "DfgFuncCall_MSB"}, {5, "DfgFuncCall_LSB"}, {7, "DfgFuncCall_DIRECTIVE"}, {8, "DfgFuncCall_TYPE"}, {9, "DfgFuncCall_FMT"}, {10, "DfgFuncCall_POINCNT"}, {11, "DfgFuncCall_SPEC"}, {12, "DfgFuncCall_DIMCNT"}, {13, "DfgFuncCall_DIMNODE"}, {14, "DfgFuncCall_STRSONTYPE"}, {15, "DfgFuncCall_STRSON"}, {16, "DfgFuncCall_FUNC_SIGNED"}, {17, "DfgFuncCall_FUNC_RETTYPE"}, {18, "DfgFuncCall_FUNC_POINTERCNT"}, {19, "DfgFuncCall_FUNC_RETDECL"}, {20, "DfgFuncCall_FUNC_TYPEDEFLINK"}, {21, "DfgFuncCall_END"}, {0, nullptr}};
constexpr AttrName k_DFG_TASK_CALL[] = {{1, "DfgTaskCall_NAME"}, {2, "DfgTaskCall_ARGLIST"}, {3, "DfgTaskCall_DELAY"}, {4, "DfgTaskCall_INST"}, {5, "DfgTaskCall_DIRECTIVE"}, {6, "DfgTaskCall_FMT"}, {7, "DfgTaskCall_END"}, {0, nullptr}};
constexpr AttrName k_DFG_SIZEOF[] = {{1, "DfgSizeof_OPE"}, {2, "DfgSizeof_END"}, {0, nullptr}};
constexpr AttrName k_DFG_SPEC[] = {{1, "DfgSpec_QUALITI"}, {2, "DfgSpec_CLASS"}, {3, "DfgSpec_SIGNED"}, {4, "DfgSpec_VALTYPE"}, {5, "DfgSpec_POINTERCNT"}, {6, "DfgSpec_DIMCNT"}, {7, "DfgSpec_DIMNODE"}, {8, "DfgSpec_STRUCTNODE"}, {9, "DfgSpec_TYPEDEFLINK"}, {10, "DfgSpec_TYPESTR"}, {11, "DfgSpec_END"}, {0, nullptr}};
constexpr AttrName k_DFG_POSTFIX[] = {{1, "DfgPostfix_POINTERCNT"}, {2, "DfgPostfix_ADRCNT"}, {3, "DfgPostfix_EXP"}, {4, "DfgPostfix_DIMCNT"}, {5, "DfgPostfix_DIMNODE"}, {6, "DfgPostfix_STRFLG"}, {7, "DfgPostfix_STRSON"}, {8, "DfgPostfix_STRPARENT"}, {9, "DfgPostfix_END"}, {0, nullptr}};
constexpr AttrName k_DFG_DIMENSION[] = {{1, "DfgDim_CNT"}, {2, "DfgDim_NODE"}, {3, "DfgDim_MSB"}, {4, "DfgDim_LSB"}, {5, "DfgDim_END"}, {0, nullptr}};
constexpr AttrName k_DFG_PORT_INFO[] = {{1, "DfgPortInfo_NAME"}, {2, "DfgPortInfo_ALIAS"}, {3, "DfgPortInfo_SIGNAL"}, {4, "DfgPortInfo_DELAY"}, {5, "DfgPortInfo_END"}, {0, nullptr}};
constexpr AttrName k_DFG_PORT_LIST[] = {{1, "DfgPortList_NAME"}, {2, "DfgPortList_DECL"}, {3, "DfgPortList_END"}, {0, nullptr}};
constexpr AttrName k_INFO_DIRECTIVE[] = {{1, "DfgDirective_TYPE"}, {2, "DfgDirective_STR"}, {3, "DfgDirective_END"}, {0, nullptr}};
constexpr AttrName k_CFG_COMMENT[] = {{1, "CfgComment_TYPE"}, {2, "CfgComment_STR"}, {3, "CfgComment_END"}, {0, nullptr}};
constexpr AttrName k_NODE_END[] = {{0, nullptr}};

// Each row repeats one kind as a constant, as text and as a table, and the three must be kept in
// step by hand. Searches run from the top and take the first match. A kind without a row gets an
// empty name, and none of its attributes can be found either, since those searches start here.
constexpr KindEntry kKinds[] = {
    {CFG_ROOT, "CFG_ROOT", k_CFG_ROOT},
    {CFG_FILEINFO, "CFG_FILEINFO", k_CFG_FILEINFO},
    {CFG_MODULE, "CFG_MODULE", k_CFG_MODULE},
    {CFG_ENUM, "CFG_ENUM", k_CFG_ENUM},
    {CFG_PROCESS, "CFG_PROCESS", k_CFG_PROCESS},
    {CFG_TASK, "CFG_TASK", k_CFG_TASK},
    {CFG_FUNCTION, "CFG_FUNCTION", k_CFG_FUNCTION},
    {CFG_ASSIGN, "CFG_ASSIGN", k_CFG_ASSIGN},
    {CFG_INSTANCE, "CFG_INSTANCE", k_CFG_INSTANCE},
    {CFG_TESTBENCH, "CFG_TESTBENCH", k_CFG_TESTBENCH},
    {CFG_DEFPARAM, "CFG_DEFPARAM", k_CFG_DEFPARAM},
    {CFG_DEFINE, "CFG_DEFINE", k_CFG_DEFINE},
    {CFG_DECLARE_DEF, "CFG_DECLARE_DEF", k_CFG_DECLARE_DEF},
    {CFG_STRUCT_DEF, "CFG_STRUCT_DEF", k_CFG_STRUCT_DEF},
    {CFG_TYPEDEF_DEF, "CFG_TYPEDEF_DEF", k_CFG_TYPEDEF_DEF},
    {CFG_STRUCT, "CFG_STRUCT", k_CFG_STRUCT},
    {CFG_TYPEDEF, "CFG_TYPEDEF", k_CFG_TYPEDEF},
    {CFG_DECLARE, "CFG_DECLARE", k_CFG_DECLARE},
    {CFG_MEMBER_LIST, "CFG_MEMBER_LIST", k_CFG_MEMBER_LIST},
    {CFG_MEMBER, "CFG_MEMBER", k_CFG_MEMBER},
    {CFG_EVENT, "CFG_EVENT", k_CFG_EVENT},
    {CFG_PROTO_FUNC, "CFG_PROTO_FUNC", k_CFG_FUNCTION},
    {CFG_STATE_CLOCK, "CFG_STATE_CLOCK", k_CFG_STATE_CLOCK},
    {CFG_INITIAL_BEGIN, "CFG_INITIAL_BEGIN", k_CFG_INITIAL_BEGIN},
    {CFG_INITIAL_END, "CFG_INITIAL_END", k_CFG_INITIAL_END},
    {CFG_INITIAL, "CFG_INITIAL", k_CFG_INITIAL},
    {CFG_TIMESCALE, "CFG_TIMESCALE", k_CFG_TIMESCALE},
    {CFG_DELAY, "CFG_DELAY", k_CFG_DELAY},
    {CFG_STATE_BEGIN, "CFG_STATE_BEGIN", k_CFG_STATE_BEGIN},
    {CFG_STATE_END, "CFG_STATE_END", k_CFG_STATE_END},
    {CFG_STATE_DATAPATH, "CFG_STATE_DATAPATH", k_CFG_STATE_DATAPATH},
    {CFG_STATE_IF, "CFG_STATE_IF", k_CFG_STATE_IF},
    {CFG_IF_THEN, "CFG_IF_THEN", k_CFG_IF_THEN},
    {CFG_IF_ELSE, "CFG_IF_ELSE", k_CFG_IF_ELSE},
    {CFG_STATE_ENDIF, "CFG_STATE_ENDIF", k_CFG_STATE_ENDIF},
    {CFG_STATE_CASE, "CFG_STATE_CASE", k_CFG_STATE_CASE},
    {CFG_STATE_CASEX, "CFG_STATE_CASEX", k_CFG_STATE_CASE},
    {CFG_STATE_CASEZ, "CFG_STATE_CASEZ", k_CFG_STATE_CASE},
    {CFG_CASE_ITEM, "CFG_CASE_ITEM", k_CFG_CASE_ITEM},
    {CFG_STATE_ENDCASE, "CFG_STATE_ENDCASE", k_CFG_STATE_ENDCASE},
    {CFG_COND_JOIN, "CFG_COND_JOIN", k_CFG_COND_JOIN},
    {CFG_INTERLINK, "CFG_INTERLINK", k_CFG_INTERLINK},
    {CFG_PLACEHOLDER, "CFG_PLACEHOLDER", k_CFG_PLACEHOLDER},
    {CFG_PAR_BEGIN, "CFG_PAR_BEGIN", k_CFG_PAR_BEGIN},
    {CFG_PAR_END, "CFG_PAR_END", k_CFG_PAR_END},
    {CFG_LOOP_BEGIN, "CFG_LOOP_BEGIN", k_CFG_LOOP_BEGIN},
    {CFG_LOOP_END, "CFG_LOOP_END", k_CFG_LOOP_END},
    {CFG_LOOP_INIT, "CFG_LOOP_INIT", k_CFG_LOOP_INIT},
    {CFG_LOOP_COND, "CFG_LOOP_COND", k_CFG_LOOP_COND},
    {CFG_LOOP_STAT, "CFG_LOOP_STAT", k_CFG_LOOP_STAT},
    {CFG_LOOP_STEP, "CFG_LOOP_STEP", k_CFG_LOOP_STEP},
    {CFG_STATE_LABEL, "CFG_STATE_LABEL", k_CFG_STATE_LABEL},
    {CFG_DISABLE, "CFG_DISABLE", k_CFG_DISABLE},
    {CFG_GOTO, "CFG_GOTO", k_CFG_GOTO},
    {CFG_RETURN, "CFG_RETURN", k_CFG_RETURN},
    {CFG_BREAK, "CFG_BREAK", k_CFG_BREAK},
    {CFG_CONTINUE, "CFG_CONTINUE", k_CFG_CONTINUE},
    {DFG_MANAGE_OPERATION, "DFG_MANAGE_OPERATION", k_DFG_MANAGE_OPERATION},
    {DFG_OPERATION, "DFG_OPERATION", k_DFG_OPERATION},
    {DFG_EDGE_BLOCKING, "DFG_EDGE_BLOCKING", k_DFG_EDGE_BLOCKING},
    {DFG_EDGE_NONBLOCKING, "DFG_EDGE_NONBLOCKING", k_DFG_EDGE_BLOCKING},
    {DFG_EDGE_PRESEDENCE, "DFG_EDGE_PRESEDENCE", k_DFG_EDGE_BLOCKING},
    {DFG_INPUT_PORT, "DFG_INPUT_PORT", k_DFG_INPUT_PORT},
    {DFG_INPUT_REG, "DFG_INPUT_REG", k_DFG_INPUT_PORT},
    {DFG_INPUT_WIRE, "DFG_INPUT_WIRE", k_DFG_INPUT_PORT},
    {DFG_INPUT_SUB, "DFG_INPUT_SUB", k_DFG_INPUT_PORT},
    {DFG_INPUT_MEM, "DFG_INPUT_MEM", k_DFG_INPUT_PORT},
    {DFG_INPUT_PARA, "DFG_INPUT_PARA", k_DFG_INPUT_PORT},
    {DFG_INPUT_VAR, "DFG_INPUT_VAR", k_DFG_INPUT_PORT},
    {DFG_INPUT_CONCAT, "DFG_INPUT_CONCAT", k_DFG_INPUT_CONCAT},
    {DFG_INPUT_CONST, "DFG_INPUT_CONST", k_DFG_INPUT_CONST},
    {DFG_INPUT_STRING, "DFG_INPUT_STRING", k_DFG_INPUT_STRING},
    {DFG_OUTPUT_PORT, "DFG_OUTPUT_PORT", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_REG, "DFG_OUTPUT_REG", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_WIRE, "DFG_OUTPUT_WIRE", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_SUB, "DFG_OUTPUT_SUB", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_MEM, "DFG_OUTPUT_MEM", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_VAR, "DFG_OUTPUT_VAR", k_DFG_INPUT_PORT},
    {DFG_OUTPUT_CONCAT, "DFG_OUTPUT_CONCAT", k_DFG_INPUT_CONCAT},
    {DFG_FUNC_CALL, "DFG_FUNC_CALL", k_DFG_FUNC_CALL},
    {DFG_TASK_CALL, "DFG_TASK_CALL", k_DFG_TASK_CALL},
    {DFG_SIZEOF, "DFG_SIZEOF", k_DFG_SIZEOF},
    {DFG_SPEC, "DFG_SPEC", k_DFG_SPEC},
    {DFG_POSTFIX, "DFG_POSTFIX", k_DFG_POSTFIX},
    {DFG_DIMENSION, "DFG_DIMENSION", k_DFG_DIMENSION},
    {DFG_PORT_INFO, "DFG_PORT_INFO", k_DFG_PORT_INFO},
    {DFG_PORT_LIST, "DFG_PORT_LIST", k_DFG_PORT_LIST},
    {INFO_DIRECTIVE, "INFO_DIRECTIVE", k_INFO_DIRECTIVE},
    {CFG_COMMENT, "CFG_COMMENT", k_CFG_COMMENT},
    {NODE_END, "NODE_END", k_NODE_END},
};

// One named value of a coded attribute. The lists below fill it from constants and not from
// literal numbers, so new numbering in the header is picked up by recompiling; only a renamed or
// added constant needs an edit here.
struct ValueName {
    // May be 0 in a real row. As in the attribute tables, the end is recognised by the null name
    // and not by this field.
    int32_t value;
    const char *name;
};

constexpr ValueName kDeclKind[] = {
    {DECL_PARAMETER, "DECL_PARAMETER"}, {DECL_INPUT, "DECL_INPUT"},   {DECL_OUTPUT, "DECL_OUTPUT"},
    {DECL_INOUT, "DECL_INOUT"},         {DECL_TIME, "DECL_TIME"},     {DECL_INTEGER, "DECL_INTEGER"},
    {DECL_REAL, "DECL_REAL"},           {DECL_EVENT, "DECL_EVENT"},   {DECL_REG, "DECL_REG"},
    {DECL_SREG, "DECL_SREG"},           {DECL_WIRE, "DECL_WIRE"},     {DECL_SUPPLY0, "DECL_SUPPLY0"},
    {DECL_SUPPLY1, "DECL_SUPPLY1"},     {DECL_TASK, "DECL_TASK"},     {DECL_FUNCTION, "DECL_FUNCTION"},
    {DECL_ARG, "DECL_ARG"},             {DECL_VAR, "DECL_VAR"},       {0, nullptr}};

constexpr ValueName kDeclSigned[] = {
    {DECL_SIGNED_NONE, "DECL_SIGNED_NONE"}, {DECL_SIGNED, "DECL_SIGNED"}, {DECL_UNSIGNED, "DECL_UNSIGNED"}, {0, nullptr}};

// Used for the value type of a declaration and for the return type of a function, so a type added
// here can be named in both places.
constexpr ValueName kValType[] = {
    {DECL_VALTYPE_NONE, "DECL_VALTYPE_NONE"},       {DECL_VALTYPE_VOID, "DECL_VALTYPE_VOID"},
    {DECL_VALTYPE_CHAR, "DECL_VALTYPE_CHAR"},       {DECL_VALTYPE_INT, "DECL_VALTYPE_INT"},
    {DECL_VALTYPE_LONG, "DECL_VALTYPE_LONG"},       {DECL_VALTYPE_LONGLONG, "DECL_VALTYPE_LONGLONG"},
    {DECL_VALTYPE_BOOL, "DECL_VALTYPE_BOOL"},       {DECL_VALTYPE_FLOAT, "DECL_VALTYPE_FLOAT"},
    {DECL_VALTYPE_DOUBLE, "DECL_VALTYPE_DOUBLE"},   {DECL_VALTYPE_STRUCT, "DECL_VALTYPE_STRUCT"},
    {0, nullptr}};

constexpr ValueName kLoopType[] = {
    {LOOP_NONE, "LOOP_NONE"},       {LOOP_ALWAYS, "LOOP_ALWAYS"}, {LOOP_FOREVER, "LOOP_FOREVER"},
    {LOOP_WHILE, "LOOP_WHILE"},     {LOOP_DOWHILE, "LOOP_DOWHILE"}, {LOOP_FOR, "LOOP_FOR"},
    {LOOP_REPEAT, "LOOP_REPEAT"},   {LOOP_WAIT, "LOOP_WAIT"},     {0, nullptr}};

// DIRE_END is a findable value like DIRE_Extension; the null row after it is what ends the list.
constexpr ValueName kDirectiveType[] = {{DIRE_Extension, "DIRE_Extension"}, {DIRE_END, "DIRE_END"}, {0, nullptr}};

// Unary and binary forms have codes of their own: CALC_Minus and CALC_Sub are different rows, as
// are CALC_AndReduce and CALC_And. CALC_CnstEnd stands in the middle and doesn't end the search,
// which goes on to CALC_MulEqu and the rows after it.
constexpr ValueName kOperator[] = {
    {CALC_Plus, "CALC_Plus"}, {CALC_Minus, "CALC_Minus"}, {CALC_Not, "CALC_Not"}, {CALC_BitNot, "CALC_BitNot"},
    {CALC_AndReduce, "CALC_AndReduce"}, {CALC_NandReduce, "CALC_NandReduce"}, {CALC_OrReduce, "CALC_OrReduce"},
    {CALC_NorReduce, "CALC_NorReduce"}, {CALC_XorReduce, "CALC_XorReduce"}, {CALC_XnorReduce, "CALC_XnorReduce"},
    {CALC_Mul, "CALC_Mul"}, {CALC_Div, "CALC_Div"}, {CALC_Mod, "CALC_Mod"}, {CALC_Add, "CALC_Add"},
    {CALC_Sub, "CALC_Sub"}, {CALC_RightShift, "CALC_RightShift"}, {CALC_LeftShift, "CALC_LeftShift"},
    {CALC_Les, "CALC_Les"}, {CALC_LesEq, "CALC_LesEq"}, {CALC_Gre, "CALC_Gre"}, {CALC_GreEq, "CALC_GreEq"},
    {CALC_Eq, "CALC_Eq"}, {CALC_NotEq, "CALC_NotEq"}, {CALC_LogAnd, "CALC_LogAnd"}, {CALC_LogOr, "CALC_LogOr"},
    {CALC_And, "CALC_And"}, {CALC_Or, "CALC_Or"}, {CALC_Xor, "CALC_Xor"}, {CALC_Xnor, "CALC_Xnor"},
    {CALC_LogCond, "CALC_LogCond"}, {CALC_ExaEq, "CALC_ExaEq"}, {CALC_NotExaEq, "CALC_NotExaEq"},
    {CALC_Mintypmax, "CALC_Mintypmax"}, {CALC_Multiple, "CALC_Multiple"}, {CALC_Concat, "CALC_Concat"},
    {CALC_FuncCall, "CALC_FuncCall"}, {CALC_SysCall, "CALC_SysCall"}, {CALC_Event, "CALC_Event"},
    {CALC_CnstEnd, "CALC_CnstEnd"}, {CALC_MulEqu, "CALC_MulEqu"}, {CALC_DivEqu, "CALC_DivEqu"},
    {CALC_ModEqu, "CALC_ModEqu"}, {CALC_AddEqu, "CALC_AddEqu"}, {CALC_SubEqu, "CALC_SubEqu"},
    {CALC_RShiftEqu, "CALC_RShiftEqu"}, {CALC_LShiftEqu, "CALC_LShiftEqu"}, {CALC_AndEqu, "CALC_AndEqu"},
    {CALC_OrEqu, "CALC_OrEqu"}, {CALC_XorEqu, "CALC_XorEqu"}, {CALC_PInc, "CALC_PInc"}, {CALC_IncP, "CALC_IncP"},
    {CALC_PDec, "CALC_PDec"}, {CALC_DeclP, "CALC_DeclP"}, {0, nullptr}};

// The position gives the code, less one: ATTR_CHAR is 1, ATTR_STRING is 5 and ATTR_NODE is 6.
// Reordering the names changes their codes. The count of 6 is written out again in
// cdfg_attr_kind_name and cdfg_attr_kind_code, so a new name needs an edit in both.
constexpr const char *kValueKinds[] = {"ATTR_CHAR", "ATTR_INT", "ATTR_LONGLONG", "ATTR_FLOAT", "ATTR_STRING",
                                       "ATTR_NODE"};

// Linear search by code. The result points into the constant table, so it stays valid for the
// whole run and must not be freed.
const KindEntry *find_kind(int32_t kind) {
    for (const KindEntry &k : kKinds)
        if (k.code == kind) return &k;
    // Null stands for an unknown kind, and each caller tests for it before reading a field.
    return nullptr;
}

// The coded-value list of a (kind, attribute) pair, or null when it has none.
const ValueName *value_list(int32_t kind, int32_t attr_id) {
    // Kind and attribute must both match because small ids recur: CfgDecl_KIND, DfgDirective_TYPE
    // and DfgOpe_TYPE are all id 1 in the tables above, yet each has a different list. Testing the
    // id alone would name an operator as a declaration kind.
    if (kind == CFG_DECLARE && attr_id == CfgDecl_KIND) return kDeclKind;
    if (kind == CFG_DECLARE && attr_id == CfgDecl_SIGNED) return kDeclSigned;
    if (kind == CFG_DECLARE && attr_id == CfgDecl_VALTYPE) return kValType;
    if (kind == CFG_FUNCTION && attr_id == CfgFunc_RETTYPE) return kValType;
    if (kind == CFG_LOOP_BEGIN && attr_id == CfgLoopBegin_LOOPTYPE) return kLoopType;
    if (kind == INFO_DIRECTIVE && attr_id == DfgDirective_TYPE) return kDirectiveType;
    if (kind == DFG_OPERATION && attr_id == DfgOpe_TYPE) return kOperator;
    // Null means the value has no symbolic names. cdfg_value_name then gives an empty string and
    // cdfg_value_code gives -1, the same results as for an unlisted value or name.
    return nullptr;
}

// Common exit of the functions that turn a code into a name. It returns 0 whether or not there was
// a name, so a caller recognises a miss by the empty buffer and not by the return value.
int put(char *buffer, const char *name) {
    // There is no size argument, so the caller must bring enough room. The longest name in these
    // tables is DfgFuncCall_FUNC_TYPEDEFLINK with 28 characters, which takes 29 bytes with its
    // terminator. A null name is turned into an empty string first, since strcpy can't take null.
    std::strcpy(buffer, name ? name : "");
    return 0;
}

} // namespace

// The buffer is written on a miss too, so it never keeps the name from an earlier call.
int cdfg_kind_name(char *buffer, int32_t kind) {
    const KindEntry *k = find_kind(kind);
    return put(buffer, k ? k->name : nullptr);
}

// Finds the kind first and then scans that kind's own table. With CFG_CASE_ITEM and 3 it passes
// STEPNUM and EXP and writes CfgCaseItem_CFG.
int cdfg_attr_name(char *buffer, int32_t kind, int32_t attr_id) {
    const KindEntry *k = find_kind(kind);
    if (k)
        for (const AttrName *a = k->attrs; a->name; ++a)
            if (a->id == attr_id) return put(buffer, a->name);
    // Reached both for an unknown kind and for an id that the kind doesn't have; the caller can't
    // tell the two apart.
    return put(buffer, nullptr);
}

int cdfg_attr_kind_name(char *buffer, int32_t value_kind) {
    // The range test comes before the subtraction and the indexing, so 0, negative numbers and 7
    // give an empty name and don't read outside the array. A value of 2 reads index 1, ATTR_INT.
    return put(buffer, value_kind >= 1 && value_kind <= 6 ? kValueKinds[value_kind - 1] : nullptr);
}

// Needs the kind and attribute besides the value, because the same number means different things
// in different lists.
int cdfg_value_name(char *buffer, int32_t kind, int32_t attr_id, int32_t value) {
    if (const ValueName *list = value_list(kind, attr_id))
        for (const ValueName *v = list; v->name; ++v)
            if (v->value == value) return put(buffer, v->name);
    return put(buffer, nullptr);
}

// Reverse of cdfg_kind_name. When names are read back this comes first, since the attribute and
// value lookups need the kind code it returns. The name must not be null, because strcmp reads it
// directly.
int32_t cdfg_kind_code(const char *name) {
    for (const KindEntry &k : kKinds)
        if (std::strcmp(k.name, name) == 0) return k.code;
    return -1;
}

// Searches only the table of the given kind, so a correct name under the wrong kind gives -1:
// CfgGoto_LABEL is 2 for CFG_GOTO and not found for CFG_RETURN.
int32_t cdfg_attr_code(int32_t kind, const char *name) {
    const KindEntry *k = find_kind(kind);
    if (k)
        for (const AttrName *a = k->attrs; a->name; ++a)
            if (std::strcmp(a->name, name) == 0) return a->id;
    // The ids in the tables are 0 or more, so -1 can't be mistaken for one. Callers should test
    // for a negative result and not for 0, which is a real id in CFG_DELAY.
    return -1;
}

int32_t cdfg_attr_kind_code(const char *name) {
    // Adds 1 to the index to undo the shift in cdfg_attr_kind_name: ATTR_FLOAT is found at index 3
    // and returned as 4, which that function turns back into index 3.
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(kValueKinds[i], name) == 0) return i + 1;
    return -1;
}

// Last step of reading a coded value, after the kind and the attribute id are known. With
// CFG_LOOP_BEGIN, CfgLoopBegin_LOOPTYPE and the text LOOP_FOR it searches kLoopType and returns
// the constant LOOP_FOR.
int32_t cdfg_value_code(int32_t kind, int32_t attr_id, const char *name) {
    if (const ValueName *list = value_list(kind, attr_id))
        for (const ValueName *v = list; v->name; ++v)
            if (std::strcmp(v->name, name) == 0) return v->value;
    return -1;
}
