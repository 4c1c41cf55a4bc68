// The graph store: ids, attributes, chains, ownership on delete.
#include <gtest/gtest.h>

#include <climits>

#include "cdfg.h"

namespace {

// The in-memory graph is exercised here without files: nodes are created, linked and deleted by
// integer id, and the results are read back through the getters. Id 0 means no node, so it is also
// what creation returns on failure, while setters and chain calls answer -1. Links are stored as
// plain numbers and may name nodes that do not exist. The wrapper owns one graph and frees it even
// when an ASSERT leaves the test early; its conversion lets it stand where a CdfgGraph pointer is
// expected.
struct Graph {
    CdfgGraph *g = cdfg_new();
    ~Graph() { cdfg_free(g); }
    operator CdfgGraph *() const { return g; }
};

TEST(GraphStore, NewGraphIsEmptyAndIdsStartAtOne) {
    Graph g;
    EXPECT_EQ(cdfg_find_root(g), 0);
    EXPECT_EQ(cdfg_kind(g, 1), 0);
    EXPECT_EQ(cdfg_create_node(g, CFG_ROOT), 1);
    EXPECT_EQ(cdfg_find_root(g), 1);
}

TEST(GraphStore, IdRules) {
    Graph g;
    EXPECT_EQ(cdfg_create_node_with_id(g, 7), 7);
    EXPECT_EQ(cdfg_kind(g, 7), 0);
    // Creating id 7 moved the counter, so the next automatic id is 8, not 1.
    EXPECT_EQ(cdfg_create_node(g, CFG_DECLARE), 8);
    EXPECT_EQ(cdfg_set_kind(g, 7, CFG_FUNCTION), 0);
    EXPECT_EQ(cdfg_kind(g, 7), CFG_FUNCTION);
    // Ids the store cannot use are refused, never wrapped.
    EXPECT_EQ(cdfg_create_node_with_id(g, 0), 0);
    EXPECT_EQ(cdfg_create_node_with_id(g, -5), 0);
    EXPECT_EQ(cdfg_create_node_with_id(g, INT_MAX), INT_MAX);
    // INT_MAX has no successor, so automatic creation fails instead of overflowing. The kind check
    // after it shows that the existing node was not touched.
    EXPECT_EQ(cdfg_create_node(g, CFG_DECLARE), 0);
    EXPECT_EQ(cdfg_kind(g, INT_MAX), 0);
    EXPECT_EQ(cdfg_set_kind(g, INT_MAX, CFG_ROOT), 0);
    EXPECT_EQ(cdfg_find_root(g), INT_MAX);
}

TEST(GraphStore, HugeAndScatteredIdsAreCheap) {
    Graph g;
    // Ids far beyond the node count live in the sparse index; later ids that
    // grow the dense table still find them.
    ASSERT_EQ(cdfg_create_node_with_id(g, 2000000000), 2000000000);
    ASSERT_EQ(cdfg_create_node_with_id(g, 50000000), 50000000);
    for (int i = 1; i <= 3000; ++i) ASSERT_EQ(cdfg_create_node_with_id(g, i), i);
    EXPECT_EQ(cdfg_set_int(g, 2000000000, 1, 11), 0);
    EXPECT_EQ(cdfg_set_int(g, 50000000, 1, 22), 0);
    EXPECT_EQ(cdfg_get_int(g, 2000000000, 1), 11);
    EXPECT_EQ(cdfg_get_int(g, 50000000, 1), 22);
    // The next id follows the last one created, not the highest: 2000000000 is present, yet 3001
    // comes after 3000.
    EXPECT_EQ(cdfg_create_node(g, CFG_ROOT), 3001);
}

TEST(GraphStore, AttributeSetterRules) {
    Graph g;
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    ASSERT_EQ(cdfg_set_string(g, d, CfgDecl_NAME, "a"), 0);
    ASSERT_EQ(cdfg_set_int(g, d, CfgDecl_KIND, DECL_VAR), 0);
    ASSERT_EQ(cdfg_set_string(g, d, CfgDecl_NAME, "second"), 0);
    // Setting NAME again replaces its value in the first position, so the count stays 2. Positions
    // run from 1, and both 0 and 3 fall outside and give 0.
    EXPECT_EQ(cdfg_attr_count(g, d), 2);
    EXPECT_STREQ(cdfg_get_string(g, d, CfgDecl_NAME), "second");
    EXPECT_EQ(cdfg_attr_id_at(g, d, 1), CfgDecl_NAME);
    EXPECT_EQ(cdfg_attr_id_at(g, d, 0), 0);
    EXPECT_EQ(cdfg_attr_id_at(g, d, 3), 0);

    // An integer over a text changes the kind in place; a text over an
    // integer is refused and the integer stays.
    ASSERT_EQ(cdfg_set_int(g, d, CfgDecl_NAME, 5), 0);
    EXPECT_EQ(cdfg_attr_kind(g, d, CfgDecl_NAME), ATTR_INT);
    EXPECT_EQ(cdfg_attr_kind_at(g, d, 1), ATTR_INT);
    EXPECT_EQ(cdfg_set_string(g, d, CfgDecl_NAME, "x"), -1);
    EXPECT_EQ(cdfg_get_int(g, d, CfgDecl_NAME), 5);
    // The getter checks the stored kind, so the integer 5 is not handed out as a text pointer.
    EXPECT_EQ(cdfg_get_string(g, d, CfgDecl_NAME), nullptr);

    // Node ids and integers are the same 32-bit value to the getters.
    ASSERT_EQ(cdfg_set_node(g, d, CfgDecl_INIT, 42), 0);
    EXPECT_EQ(cdfg_get_int(g, d, CfgDecl_INIT), 42);
    EXPECT_EQ(cdfg_get_node(g, d, CfgDecl_KIND), DECL_VAR);

    // A null text stores an attribute without text.
    ASSERT_EQ(cdfg_set_string(g, d, CfgDecl_TYPESTR, nullptr), 0);
    EXPECT_EQ(cdfg_attr_kind(g, d, CfgDecl_TYPESTR), ATTR_STRING);
    EXPECT_EQ(cdfg_get_string(g, d, CfgDecl_TYPESTR), nullptr);

    ASSERT_EQ(cdfg_set_llong(g, d, CfgDecl_VALUE, -5000000000LL), 0);
    EXPECT_EQ(cdfg_get_llong(g, d, CfgDecl_VALUE), -5000000000LL);
    ASSERT_EQ(cdfg_set_double(g, d, CfgDecl_BITEXP, 2.5), 0);
    EXPECT_DOUBLE_EQ(cdfg_get_double(g, d, CfgDecl_BITEXP), 2.5);
    ASSERT_EQ(cdfg_set_char(g, d, CfgDecl_STATE, 'q'), 0);
    EXPECT_EQ(cdfg_get_char(g, d, CfgDecl_STATE), 'q');
}

TEST(GraphStore, MissingNodesAndNullGraphFail) {
    Graph g;
    EXPECT_EQ(cdfg_set_int(g, 3, 1, 1), -1);
    EXPECT_EQ(cdfg_set_int(nullptr, 1, 1, 1), -1);
    EXPECT_EQ(cdfg_set_next(g, 0, 1), -1);
    EXPECT_EQ(cdfg_get_string(g, 3, 1), nullptr);
    EXPECT_EQ(cdfg_create_node(nullptr, 1), 0);
    EXPECT_EQ(cdfg_set_root(g, 9), -1);
    cdfg_delete_node(g, 9);
    cdfg_delete_subtree(g, 9);
    cdfg_free(nullptr);
}

TEST(GraphStore, DeletedNodeLeavesItsIdUnused) {
    Graph g;
    for (int i = 0; i < 5; ++i) cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_next(g, 4, 5);
    cdfg_delete_node(g, 5);
    EXPECT_EQ(cdfg_kind(g, 5), 0);
    // The link keeps the number of the deleted node, so whoever deletes a node has to repair the
    // links to it. As automatic creation goes on with 6, the stale 5 does not come to name a new
    // node.
    EXPECT_EQ(cdfg_next(g, 4), 5);
    EXPECT_EQ(cdfg_create_node(g, CFG_DECLARE), 6);
}

TEST(GraphStore, DuplicateCopiesValuesNotTargets) {
    Graph g;
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    int32_t init = cdfg_create_node(g, DFG_INPUT_CONST);
    cdfg_set_double(g, d, CfgDecl_BITEXP, 0.1);
    cdfg_set_node(g, d, CfgDecl_INIT, init);
    cdfg_set_string(g, d, CfgDecl_NAME, "v");
    cdfg_set_file_name(g, d, "a.c");
    cdfg_set_line(g, d, 3);
    cdfg_set_prev(g, d, 9);
    int marker = 0;
    cdfg_set_user(g, d, &marker);
    int32_t c = cdfg_duplicate_node(g, d);
    ASSERT_EQ(c, 3);
    EXPECT_EQ(cdfg_get_double(g, c, CfgDecl_BITEXP), 0.1);
    EXPECT_EQ(cdfg_get_node(g, c, CfgDecl_INIT), init);
    EXPECT_STREQ(cdfg_file_name(g, c), "a.c");
    // Different pointers show that the copy has its own text, so deleting one node cannot leave
    // the other with a freed name.
    EXPECT_NE(cdfg_file_name(g, c), cdfg_file_name(g, d));
    EXPECT_EQ(cdfg_line(g, c), 3);
    EXPECT_EQ(cdfg_prev(g, c), 9);
    EXPECT_EQ(cdfg_user(g, c), nullptr);
    EXPECT_EQ(cdfg_duplicate_node(g, cdfg_create_node_with_id(g, 10)), 0); // kind 0

    Graph other;
    cdfg_create_node(other, CFG_ROOT);
    EXPECT_EQ(cdfg_copy_node_to(g, d, other), 2);
    EXPECT_STREQ(cdfg_get_string(other, 2, CfgDecl_NAME), "v");
    // The number is copied without translation. init is 2, and in the other graph 2 is the copy
    // itself, so a caller that copies between graphs has to remap node ids.
    EXPECT_EQ(cdfg_get_node(other, 2, CfgDecl_INIT), init);
}

TEST(GraphStore, DeleteSubtreeFollowsOwningAttributesOnly) {
    Graph g;
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    int32_t init = cdfg_create_node(g, DFG_INPUT_CONST);
    int32_t st = cdfg_create_node(g, CFG_STRUCT);
    int32_t org = cdfg_create_node(g, CFG_STRUCT);
    int32_t tdef = cdfg_create_node(g, CFG_TYPEDEF);
    int32_t after = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_node(g, d, CfgDecl_INIT, init);
    cdfg_set_node(g, d, CfgDecl_STRUCTNODE, st);
    // st and org are both CFG_STRUCT nodes, so the attribute id and not the target's kind decides
    // what is deleted. The next link is not followed either, which is why after survives.
    cdfg_set_node(g, d, CfgDecl_STRUCTORGNODE, org);
    cdfg_set_node(g, d, CfgDecl_TYPEDEFLINK, tdef);
    cdfg_set_next(g, d, after);
    EXPECT_EQ(cdfg_is_link_attr(g, d, CfgDecl_STRUCTORGNODE), 1);
    EXPECT_EQ(cdfg_is_link_attr(g, d, CfgDecl_INIT), 0);
    cdfg_delete_subtree(g, d);
    EXPECT_EQ(cdfg_kind(g, d), 0);
    EXPECT_EQ(cdfg_kind(g, init), 0);
    EXPECT_EQ(cdfg_kind(g, st), 0);
    EXPECT_EQ(cdfg_kind(g, org), CFG_STRUCT);
    EXPECT_EQ(cdfg_kind(g, tdef), CFG_TYPEDEF);
    EXPECT_EQ(cdfg_kind(g, after), CFG_DECLARE);
}

TEST(GraphStore, DeleteSubtreeSurvivesOwnershipCycles) {
    Graph g;
    int32_t a = cdfg_create_node(g, CFG_DECLARE);
    int32_t b = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_node(g, a, CfgDecl_INIT, b);
    cdfg_set_node(g, b, CfgDecl_INIT, a);
    // b is reached from a and from itself, and a again from b, so the walk must not follow a node
    // a second time.
    cdfg_set_node(g, b, CfgDecl_DIMNODE, b);
    cdfg_delete_subtree(g, a);
    EXPECT_EQ(cdfg_kind(g, a), 0);
    EXPECT_EQ(cdfg_kind(g, b), 0);
}

TEST(GraphStore, DeepOwnershipChainDoesNotExhaustTheStack) {
    Graph g;
    int32_t first = cdfg_create_node(g, CFG_DECLARE), prev = first;
    // A recursive delete would need a stack frame per level, 200000 deep here. After the loop prev
    // is the last node, so its missing kind shows that the walk reached the end.
    for (int i = 0; i < 200000; ++i) {
        int32_t n = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_node(g, prev, CfgDecl_INIT, n);
        prev = n;
    }
    cdfg_delete_subtree(g, first);
    EXPECT_EQ(cdfg_kind(g, prev), 0);
}

TEST(GraphStore, AppendAndInsert) {
    Graph g;
    int32_t a = cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t b = cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t c = cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t x = cdfg_create_node(g, CFG_STATE_DATAPATH);
    ASSERT_EQ(cdfg_append(g, a, b), 0);
    EXPECT_EQ(cdfg_next(g, a), b);
    EXPECT_EQ(cdfg_prev(g, b), a);
    // The call is given a but walks on to the tail, so c lands after b.
    ASSERT_EQ(cdfg_append(g, a, c), 0);
    EXPECT_EQ(cdfg_next(g, b), c);
    ASSERT_EQ(cdfg_insert_after(g, c, x), 0);
    EXPECT_EQ(cdfg_next(g, x), 0);
    // Inserting in the middle changes both neighbours: b's previous link must move from a to x, or
    // walking backwards would skip x.
    ASSERT_EQ(cdfg_insert_after(g, a, x), 0);
    EXPECT_EQ(cdfg_next(g, a), x);
    EXPECT_EQ(cdfg_next(g, x), b);
    EXPECT_EQ(cdfg_prev(g, b), x);
    EXPECT_EQ(cdfg_append(g, a, 0), -1);

    // Chains that loop never end: refused, the new node stays unlinked.
    int32_t s = cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t t = cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t u = cdfg_create_node(g, CFG_STATE_DATAPATH);
    cdfg_set_next(g, s, s);
    EXPECT_EQ(cdfg_append(g, s, u), -1);
    // This makes a two-node loop. A check that only compares a node with its own next would catch
    // the loop above and run forever here.
    cdfg_set_next(g, s, t);
    cdfg_set_next(g, t, s);
    EXPECT_EQ(cdfg_append(g, s, u), -1);
    EXPECT_EQ(cdfg_prev(g, u), 0);
}

TEST(GraphStore, LookupFindsNodeCreatedAfterAMiss) {
    Graph g;
    // If the lookup remembers its last result, this miss must not hide the node created next.
    EXPECT_EQ(cdfg_kind(g, 3), 0);
    cdfg_create_node_with_id(g, 3);
    cdfg_set_kind(g, 3, CFG_RETURN);
    EXPECT_EQ(cdfg_kind(g, 3), CFG_RETURN);
}

TEST(GraphStore, TwoGraphsUsedAlternately) {
    Graph g1, g2;
    // Both graphs use id 1 with different kinds, so a lookup result remembered by id alone and
    // shared between graphs would give the wrong kind.
    cdfg_create_node(g1, CFG_ROOT);
    cdfg_create_node(g2, CFG_FUNCTION);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cdfg_kind(g1, 1), CFG_ROOT);
        EXPECT_EQ(cdfg_kind(g2, 1), CFG_FUNCTION);
    }
}

} // namespace
