// Name lookups of the vocabulary.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"

namespace {

// The lookup must return 0 for the code asked about, also for a code without a name, whose text
// comes back empty. Callers therefore tell named from unnamed by the text alone.
std::string kind(int32_t k) {
    char b[CDFG_NAME_BUFFER];
    EXPECT_EQ(cdfg_kind_name(b, k), 0);
    return b;
}
// The status of the lookup is dropped here. The buffer starts uninitialised, so the lookup has to
// write a terminated text even when it finds nothing.
std::string attr(int32_t k, int32_t a) {
    char b[CDFG_NAME_BUFFER];
    cdfg_attr_name(b, k, a);
    return b;
}
std::string value(int32_t k, int32_t a, int32_t v) {
    char b[CDFG_NAME_BUFFER];
    cdfg_value_name(b, k, a, v);
    return b;
}
std::string value_kind(int32_t v) {
    char b[CDFG_NAME_BUFFER];
    cdfg_attr_kind_name(b, v);
    return b;
}

TEST(Vocabulary, KindNames) {
    EXPECT_EQ(kind(0), "");
    EXPECT_EQ(kind(18), "");
    EXPECT_EQ(kind(379), "");
    EXPECT_EQ(kind(378), "NODE_END");
    EXPECT_EQ(kind(322), "DFG_EDGE_PRESEDENCE");
    EXPECT_EQ(kind(39), "CFG_TESTBENCH");
    // The scan runs past 378, the highest code named above, up to 399. The total of 90 catches a
    // name added or lost in that range, which the single checks could miss.
    int named = 0;
    for (int k = 0; k < 400; ++k) named += !kind(k).empty();
    EXPECT_EQ(named, 90);
}

TEST(Vocabulary, AttributeNames) {
    // An id has a meaning only together with its node kind: 16 is CfgFunc_TYPEDEFLINK on a
    // prototype and CfgDecl_QUALITI on a declaration. Ids may have gaps, as 3 is empty and 4 is
    // named on DFG_MANAGE_OPERATION.
    struct Row { int32_t kind, id; const char *name; } rows[] = {
        {CFG_PROTO_FUNC, 16, "CfgFunc_TYPEDEFLINK"}, {CFG_DEFINE, 1, ""},
        {DFG_FUNC_CALL, 6, ""},                      {CFG_DELAY, 0, "CfgDelay_UPMIN"},
        {CFG_COMMENT, 2, "CfgComment_STR"},          {CFG_TESTBENCH, 3, "CfgTestbech_END"},
        {CFG_TIMESCALE, 2, "CfgTimescale_PREVESION"}, {CFG_DECLARE, 16, "CfgDecl_QUALITI"},
        {DFG_MANAGE_OPERATION, 3, ""},               {DFG_MANAGE_OPERATION, 4, "DfgOpeman_END"},
        {DFG_OUTPUT_VAR, 20, "DfgPort_STRPARENT"},   {DFG_OUTPUT_CONCAT, 2, "DfgConcat_CONCATPORT"},
        {CFG_STATE_CASEZ, 6, "CfgStateCase_STYLE"},  {DFG_EDGE_PRESEDENCE, 7, "DfgEdge_DIRECTIVE"},
        {CFG_INITIAL_BEGIN, 0, "CfgInitBegin_LABEL"}, {999, 1, ""},
    };
    for (const Row &r : rows) EXPECT_EQ(attr(r.kind, r.id), r.name) << r.kind << "/" << r.id;
}

TEST(Vocabulary, ValueNames) {
    // A value is looked up by kind and attribute together: 9 under attribute 7 has a name on
    // CFG_FUNCTION and none on CFG_PROTO_FUNC.
    struct Row { int32_t kind, id, value; const char *name; } rows[] = {
        {CFG_DECLARE, 18, 3, ""},           {CFG_DECLARE, 18, 11, ""},
        {CFG_FUNCTION, 7, 9, "DECL_VALTYPE_DOUBLE"}, {CFG_PROTO_FUNC, 7, 9, ""},
        {DFG_OPERATION, 1, 45, ""},         {DFG_OPERATION, 1, 30, "CALC_LogCond"},
        {DFG_OPERATION, 1, 63, "CALC_DeclP"}, {INFO_DIRECTIVE, 1, 55, ""},
        {INFO_DIRECTIVE, 1, 54, "DIRE_Extension"}, {CFG_DECLARE, 1, 257, "DECL_VAR"},
        {CFG_DECLARE, 6, 2, "DECL_UNSIGNED"}, {CFG_LOOP_BEGIN, 4, 4, "LOOP_DOWHILE"},
        {CFG_DECLARE, 17, 4, ""},
    };
    for (const Row &r : rows) EXPECT_EQ(value(r.kind, r.id, r.value), r.name) << r.kind << "/" << r.id << "/" << r.value;
}

TEST(Vocabulary, ValueKindNamesAndReverseLookups) {
    EXPECT_EQ(value_kind(0), "");
    EXPECT_EQ(value_kind(7), "");
    EXPECT_EQ(value_kind(4), "ATTR_FLOAT");
    EXPECT_EQ(cdfg_kind_code("CFG_LOOP_STEP"), 284);
    EXPECT_EQ(cdfg_kind_code("nope"), -1);
    EXPECT_EQ(cdfg_attr_code(DFG_INPUT_VAR, "DfgPort_DECL"), 2);
    EXPECT_EQ(cdfg_value_code(DFG_OPERATION, DfgOpe_TYPE, "CALC_Add"), 14);
    EXPECT_EQ(cdfg_attr_kind_code("ATTR_NODE"), 6);
}

} // namespace
