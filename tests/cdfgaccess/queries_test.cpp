// The variable and pointer table queries on hand-written tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "table_queries.h"
#include "testutil.h"

namespace {

// Runs in a scratch directory holding qel_work/ with the given tables (a
// null text leaves the file out); restores the working directory.
class Tables {
public:
    Tables(const char *vartab, const char *ptrtab) : old_(std::filesystem::current_path()) {
        std::filesystem::create_directory(dir_.file("qel_work"));
        if (vartab) testutil::write_file(dir_.file("qel_work/vartab.lst"), vartab);
        if (ptrtab) testutil::write_file(dir_.file("qel_work/ptrtab.lst"), ptrtab);
        std::filesystem::current_path(dir_.path());
    }
    ~Tables() {
        std::filesystem::current_path(old_);
        vartab_free(tables);
    }
    VartabTables *read() { return tables = vartab_read_quiet(); }
    VartabTables *tables = nullptr;

private:
    testutil::ScratchDir dir_;
    std::filesystem::path old_;
};

// buf[8], s with member p (pointer) and member t (struct with member q, a
// pointer), arr[3] of structs whose element 2 has a pointer member, m[3][4],
// and the pointers of the relations.
const char *kVartab = "1,a.c,2,-,0,buf,6,global,8,0,-,-\n"
                      "2,a.c,2,main,20,s,30,auto,-,0,-,-\n"
                      "3,a.c,2,main,20,p,31,auto,-,1,2,-\n"
                      "4,a.c,2,main,20,t,32,auto,-,0,2,-\n"
                      "5,a.c,2,main,20,q,33,auto,-,1,4,-\n"
                      "6,a.c,2,main,20,arr,40,auto,3,0,-,-\n"
                      "7,a.c,2,main,20,v,41,auto,-,0,6,0\n"
                      "8,a.c,2,main,20,v,41,auto,-,0,6,1\n"
                      "9,a.c,2,main,20,w,42,auto,-,1,6,2\n"
                      "10,a.c,2,main,20,m,50,auto,3/4,0,-,-\n"
                      "11,a.c,2,f,60,x,61,auto,-,1,-,-\n"
                      "12,a.c,2,f,60,y,62,auto,-,1,-,-\n"
                      "13,a.c,2,main,20,ptrs,70,auto,4,1,-,-\n";
// q -> buf[2]; w (element 2 of arr) -> buf[0]; x: first group without
// target, second to buf[3]; y -> m[1][3]; ptrs[1] -> buf[5]; a "c" line for x.
const char *kPtrtab = "i,a.c,2,main,20,s.t.q,33,5,-,1,2\n"
                      "i,a.c,2,main,20,arr.w,42,9,-,1,0\n"
                      "i,a.c,2,f,60,x,61,11,-,-,-,61,11,-,1,3\n"
                      "i,a.c,2,f,60,y,62,12,-,10,7\n"
                      "i,a.c,2,main,20,ptrs,70,13,1,1,5\n"
                      "c,a.c,2,f,60,x,99,11,-,1,1\n";

TEST(VartabReadQuiet, MissingTables) {
    {
        Tables t(nullptr, "");
        testing::internal::CaptureStdout();
        EXPECT_EQ(t.read(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    {
        Tables t(kVartab, nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(t.read(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: failed to open './qel_work/ptrtab.lst'.\n");
    }
    {
        Tables t("", "");
        EXPECT_NE(t.read(), nullptr);
    }
}

TEST(PtrtabQueries, Lookups) {
    Tables t(kVartab, kPtrtab);
    VartabTables *v = t.read();
    ASSERT_NE(v, nullptr);
    // By name and relation id: the first group of a line only, of either kind.
    PtrtabRelation *x = ptrtab_find_by_name_and_decl(v, "x", 61);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->target, nullptr);
    PtrtabRelation *xc = ptrtab_find_by_name_and_decl(v, "x", 99);
    ASSERT_NE(xc, nullptr);
    EXPECT_EQ(xc->kind, 0);
    EXPECT_EQ(ptrtab_find_by_name_and_decl(nullptr, "x", 61), nullptr);
    EXPECT_EQ(ptrtab_find_by_name_and_decl(v, "y", 61), nullptr);
    // By source declaration: every group, the first with a target.
    PtrtabRelation *xs = ptrtab_find_by_source_decl(v, 61);
    ASSERT_NE(xs, nullptr);
    EXPECT_EQ(xs->target_index, 3);
    EXPECT_EQ(ptrtab_find_by_source_decl(v, 6), nullptr);
    // By source element: kind "i" only.
    EXPECT_EQ(ptrtab_find_by_source_element(v, vartab_entry(v, 13), 1)->target_index, 5);
    EXPECT_EQ(ptrtab_find_by_source_element(v, vartab_entry(v, 13), -1), nullptr);
    EXPECT_EQ(ptrtab_find_by_source_element(v, vartab_entry(v, 12), -1)->target, vartab_entry(v, 10));
}

TEST(PtrtabQueries, WhetherAVariableHoldsAPointerSource) {
    Tables t(kVartab, kPtrtab);
    VartabTables *v = t.read();
    ASSERT_NE(v, nullptr);
    struct Case {
        int number;
        int is_source;
    } cases[] = {
        {1, 0},  // buf is a target only
        {2, 1},  // s: through the member of its member
        {4, 1},  // s.t
        {6, 1},  // arr: element 2's member
        {7, 0},  // arr[0].v
        {13, 1}, // ptrs: element 1
        {10, 0}, // m
        {11, 1}, // x: a line of its own, whether or not its first group has a target
    };
    for (const Case &k : cases)
        EXPECT_EQ(ptrtab_variable_is_source(v, vartab_entry(v, k.number)), k.is_source) << k.number;
    EXPECT_EQ(ptrtab_members_are_source(v, vartab_entry(v, 6), 2), 1);
    EXPECT_EQ(ptrtab_members_are_source(v, vartab_entry(v, 6), 0), 0);
    EXPECT_EQ(ptrtab_members_are_source(v, vartab_entry(v, 2), -1), 1);
}

TEST(VartabQueries, ElementIndicesAndNames) {
    Tables t(kVartab, kPtrtab);
    VartabTables *v = t.read();
    ASSERT_NE(v, nullptr);
    VartabEntry *m = vartab_entry(v, 10);
    int out[2] = {9, 9};
    EXPECT_EQ(vartab_element_indices(m, 7, out), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(vartab_element_indices_rebased(m, 7, out), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(vartab_element_indices(m, 12, out), -1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    out[0] = out[1] = 9;
    EXPECT_EQ(vartab_element_indices(m, -1, out), -1);
    EXPECT_EQ(vartab_element_indices(vartab_entry(v, 2), 0, out), -1); // no dimensions
    EXPECT_EQ(vartab_element_indices(nullptr, 0, out), -1);
    EXPECT_EQ(out[0], 9);

    VartabEntry *q = vartab_entry(v, 5);
    char *name = vartab_dotted_name(v, q);
    EXPECT_STREQ(name, "s.t.q");
    std::free(name);
    EXPECT_EQ(vartab_dotted_name(v, q, 1), nullptr);
    name = vartab_dotted_name(v, vartab_entry(v, 1));
    EXPECT_STREQ(name, "buf");
    std::free(name);
    EXPECT_EQ(vartab_outermost_parent(v, q), vartab_entry(v, 2));
    EXPECT_EQ(vartab_outermost_parent(v, vartab_entry(v, 1)), vartab_entry(v, 1));
}

TEST(VartabQueries, DeepMemberChainsHaveNoLimit) {
    std::string vartab = "1,a.c,2,-,0,s,6,global,-,0,-,-\n";
    for (int i = 2; i <= 100; ++i)
        vartab += std::to_string(i) + ",a.c,2,-,0,m,6,global,-,0," + std::to_string(i - 1) + ",-\n";
    Tables t(vartab.c_str(), "");
    VartabTables *v = t.read();
    ASSERT_NE(v, nullptr);
    char *name = vartab_dotted_name(v, vartab_entry(v, 100));
    std::string expected = "s";
    for (int i = 2; i <= 100; ++i) expected += ".m";
    EXPECT_EQ(name, expected);
    std::free(name);
}

} // namespace
