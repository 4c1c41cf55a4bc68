// The shared builders of the argument copies: saved-pointer declarations,
// made once per declaration and handed out as one chain; member operands and
// the struct-origin test along a member chain.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"
#include "mev_builders.h"

namespace {

int32_t declaration(CdfgGraph *g, const char *name, int32_t origin) {
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    if (name) cdfg_set_string(g, d, CfgDecl_NAME, name);
    cdfg_set_int(g, d, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
    if (origin) cdfg_set_node(g, d, CfgDecl_STRUCTORGNODE, origin);
    return d;
}

TEST(SelvikBuilders, SavedPointersOncePerDeclarationNewestFirst) {
    CdfgGraph *g = cdfg_new();
    int32_t a = declaration(g, "a", 0), b = declaration(g, "b", 0), unnamed = declaration(g, nullptr, 0);
    int32_t oa = mev_orig_copy_decl(g, a);
    EXPECT_EQ(mev_orig_copy_decl(g, a), oa);
    int32_t ob = mev_orig_copy_decl(g, b);
    EXPECT_EQ(mev_orig_copy_decl(g, unnamed), 0);
    EXPECT_EQ(std::string(cdfg_get_string(g, oa, CfgDecl_NAME)), "_oRg_a");
    int32_t chain = mev_orig_copies_chain(g);
    EXPECT_EQ(chain, ob);
    EXPECT_EQ(cdfg_next(g, ob), oa);
    EXPECT_EQ(cdfg_next(g, oa), 0);
    EXPECT_EQ(mev_orig_copies_chain(g), 0);
    // After the chain is handed out the next call makes its own.
    EXPECT_NE(mev_orig_copy_decl(g, a), oa);
    mev_orig_copies_chain(g);
    cdfg_free(g);
}

TEST(SelvikBuilders, MemberOperandsAndStructOrigins) {
    CdfgGraph *g = cdfg_new();
    int32_t node_type = cdfg_create_node(g, CFG_STRUCT), other_type = cdfg_create_node(g, CFG_STRUCT);
    int32_t list = declaration(g, "list", node_type), next = declaration(g, "next", node_type);
    int32_t other = declaration(g, "o", other_type);
    // list.next[2]
    int32_t path = mev_make_member_operand(g, mev_make_member_operand(g, 0, list, -1), next, 2);
    int32_t last = mev_last_member(g, path);
    EXPECT_EQ(cdfg_get_node(g, last, DfgPort_DECL), next);
    EXPECT_EQ(cdfg_get_int(g, last, DfgPort_DIMCNT), 1);
    EXPECT_EQ(std::string(cdfg_get_string(g, cdfg_get_node(g, cdfg_get_node(g, last, DfgPort_DIMNODE), DfgDim_NODE),
                                          DfgInputCnst_STRVALUE)),
              "2");
    // Only the nodes in front of the innermost one count.
    EXPECT_EQ(mev_member_chain_has_struct(g, path, next), 1);
    EXPECT_EQ(mev_member_chain_has_struct(g, path, other), 0);
    EXPECT_EQ(mev_member_chain_has_struct(g, last, next), 0);
    cdfg_free(g);
}

} // namespace
