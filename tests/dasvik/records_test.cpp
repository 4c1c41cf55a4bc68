// The record table, the constant rule and pointer groups in process, on the
// graph the driver elaborated from the fixture design. Pointer chains are
// hung by hand: the shared pointer analysis is not in this tree yet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "rewrite.h"
#include "dasvik_harness.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

using namespace dasvik_test;

class DasvikRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { design = new DspDesign(); }
    static void TearDownTestSuite() {
        delete design;
        design = nullptr;
    }

    // Loads the graph and the information file, builds and updates the records.
    void build(const std::string &result, const std::string &consts, int maxBits) {
        ASSERT_TRUE(design->ok());
        dsp_options_reset();
        dsp_opt.maxBits = maxBits;
        dsp_derive_word_types();
        g = cdfg_read(design->file("qel_work/elb/elb_norvik.cdfg").c_str());
        info = inf_read(design->file("qel_work/elaboration.inf").c_str());
        ASSERT_TRUE(g && info);
        testutil::write_file(design->file("qel_work/result.pfl"), result);
        testutil::write_file(design->file("qel_work/simconst.lst"), consts);
        table = prof_read(design->file("qel_work/result.pfl").c_str());
        ASSERT_TRUE(table);
        dsp_read_const_file(design->file("qel_work/simconst.lst").c_str());
        dsp_make_declare_table(g, info);
        dsp_update_declare_table(g, table);
    }

    void TearDown() override {
        sim_ptr_chains_free();
        if (g) dsp_var_records_free(g);
        dsp_member_list_free();
        dsp_const_list_free();
        if (g) cdfg_free(g);
        if (info) tk_hash_free(info);
        if (table) tk_hash_free(table);
    }

    static DspVarRecord *record(const char *name, const char *function) {
        for (DspVarRecord *r = dsp_records; r; r = r->next)
            if (!std::strcmp(r->name, name) && (!function || (r->function && !std::strcmp(r->function, function))))
                return r;
        return nullptr;
    }

    // One numbered chain over the declarations of the named records.
    static void hang_chain(const std::vector<const char *> &names) {
        PtrGroupChain *first = nullptr, **at = &first;
        for (const char *n : names) {
            auto *e = new PtrGroupChain{};
            e->group_no = 1;
            e->member = new PtrGroupMember{nullptr, record(n, "kernel")->declNode};
            *at = e;
            at = &e->chain_next;
        }
        first->next_chain = sim_ptr_chains;
        sim_ptr_chains = first;
    }

    // The literal nodes of a text in creation order.
    static std::vector<int32_t> literals(const char *text) {
        std::vector<int32_t> ids;
        CdfgGraph *graph = cdfg_read(design->file("qel_work/elb/elb_norvik.cdfg").c_str());
        for (int32_t id = 1; graph && id <= graph->last_id; ++id) {
            const char *t =
                cdfg_kind(graph, id) == DFG_INPUT_CONST ? cdfg_get_string(graph, id, DfgInputCnst_STRVALUE) : nullptr;
            if (t && !std::strcmp(t, text)) ids.push_back(id);
        }
        cdfg_free(graph);
        return ids;
    }

    static DspDesign *design;
    CdfgGraph *g = nullptr;
    InfoTable *info = nullptr;
    ProfileTable *table = nullptr;
};
DspDesign *DasvikRecords::design = nullptr;

TEST_F(DasvikRecords, EveryLiteralHasItsOwnRecordAndItsConstantLine) {
    std::vector<int32_t> quarter = literals("0.25");
    ASSERT_EQ(quarter.size(), 2u);
    // Two lines for one node: the later wins. The other literal is found
    // under its own name; a name without a result line leaves the record.
    std::string consts = "0.25 __brivan_cnst_000001 " + std::to_string(quarter[0]) + "\n" +
                         "0.25 __brivan_cnst_000009 " + std::to_string(quarter[0]) + "\n" +
                         "0.25 __brivan_cnst_000002 " + std::to_string(quarter[1]) + "\n";
    build("!__brivan_cnst_000009 1 14 sfloat 20 kernel a.c 0.25 0.25 -0.5 0 ;\n"
          "!__brivan_cnst_000002 2 sint 21 kernel a.c 0.25 0.25 0 0 ;\n",
          consts, 32);
    DspVarRecord *a = dsp_record_of(g, quarter[0]), *b = dsp_record_of(g, quarter[1]);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isConstant && b->isConstant);
    EXPECT_EQ(a->intBits, 1);
    EXPECT_EQ(a->fracBits, 14);
    EXPECT_EQ(a->sign, 0); // a negative bound
    EXPECT_EQ(b->intBits, 2);
    EXPECT_EQ(b->fracBits, 0); // an integer record's -1 becomes 0
    EXPECT_EQ(b->sign, 2);
    int constants = 0;
    for (DspVarRecord *r = dsp_records; r; r = r->next) constants += r->isConstant;
    EXPECT_EQ(constants, 4); // 0.25 twice in kernel, 0.5 in scale and in helper
    // The global used through extern in b.c has one record, of the declaring file.
    DspVarRecord *wide = record("wide", nullptr);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->isGlobal);
    EXPECT_STREQ(wide->file, "a.c");
    int wides = 0;
    for (DspVarRecord *r = dsp_records; r; r = r->next) wides += !std::strcmp(r->name, "wide");
    EXPECT_EQ(wides, 1);
}

TEST_F(DasvikRecords, PointerGroupSharesOneFormatAndWarnsPerMember) {
    build("!x 3 10 sfloat 12 kernel a.c 1 1 -1 -1 ;\n!h 5 6 ufloat 12 kernel a.c 1 1 0 0 ;\n", "", 12);
    hang_chain({"x", "h"});
    testing::internal::CaptureStdout();
    dsp_group_pointers(g);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "dasvik : Warning : Pointer grouping, variable bit over: a.c:kernel:h[5:10(10)]\n"
                   "dasvik : Warning : Pointer grouping, variable bit over: a.c:kernel:x[5:10(10)]\n");
    for (const char *n : {"x", "h"}) {
        DspVarRecord *r = record(n, "kernel");
        EXPECT_EQ(r->intBits, 2) << n;
        EXPECT_EQ(r->fracBits, 10) << n;
        EXPECT_EQ(r->ownFracBits, 10) << n;
        EXPECT_EQ(r->sign, 0) << n; // one signed member makes the group signed
        EXPECT_TRUE(r->grouped) << n;
    }
}

TEST_F(DasvikRecords, AllUnsignedGroupEndsSignedAndPinnedGroupStaysOutOfBuckets) {
    build("!x 3 10 ufloat 12 kernel a.c 1 1 0 0 ;\n!h 2 6 ufloat 12 kernel a.c 1 1 0 0 ;\n"
          "!lone 2 16 sfloat 20 kernel a.c 1 1 -1 -1 ;\n",
          "", 32);
    record("h", "kernel")->pinned = 1;
    hang_chain({"x", "h"});
    dsp_group_pointers(g);
    for (const char *n : {"x", "h"}) {
        DspVarRecord *r = record(n, "kernel");
        EXPECT_EQ(r->sign, 0) << n;
        EXPECT_TRUE(r->pinned) << n;
        EXPECT_EQ(r->fracBits, 10) << n; // the 16-wide bucket of lone would take an unpinned group
    }
    EXPECT_EQ(record("lone", "kernel")->fracBits, 16);
}

// The statement of an assignment to the named variable in the function.
int32_t statement_of(CdfgGraph *g, const char *function, const char *target) {
    for (int32_t id = 1; id <= g->last_id; ++id) {
        if (cdfg_kind(g, id) != DFG_MANAGE_OPERATION) continue;
        int32_t top = cdfg_get_node(g, id, DfgOpeman_OPE);
        int32_t t = cdfg_prev(g, top);
        const char *name = cdfg_kind(g, top) == DFG_EDGE_BLOCKING ? cdfg_get_string(g, t, DfgPort_NAME) : nullptr;
        DspVarRecord *r = name ? dsp_decl_record(g, cdfg_get_node(g, t, DfgPort_DECL)) : nullptr;
        if (name && !std::strcmp(name, target) && r && r->function && !std::strcmp(r->function, function)) return id;
    }
    return 0;
}

// An operation the back end generated (attribute 5) is never converted; its
// neighbour is.
TEST_F(DasvikRecords, GeneratedOperationsAreNotRewritten) {
    build("!x 4 12 sfloat 12 kernel a.c 1 1 -1 -1 ;\n!h 4 8 sfloat 12 kernel a.c 1 1 -1 -1 ;\n"
          "!acc 4 12 sfloat 14 kernel a.c 1 1 -1 -1 ;\n!lone 4 8 sfloat 20 kernel a.c 1 1 -1 -1 ;\n",
          "", 32);
    int32_t marked = statement_of(g, "kernel", "acc"), plain = statement_of(g, "kernel", "lone");
    ASSERT_TRUE(marked && plain);
    cdfg_set_int(g, marked, 5, 1);
    int32_t marked_value = cdfg_next(g, cdfg_get_node(g, marked, DfgOpeman_OPE));
    int32_t sum = cdx_chain_last(g, marked_value);
    int32_t right = cdfg_get_node(g, sum, DfgOpe_RIGHT);
    int32_t plain_value = cdfg_next(g, cdfg_get_node(g, plain, DfgOpeman_OPE));
    testing::internal::CaptureStdout();
    dsp_convert_expressions(g, info);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cdfg_next(g, cdfg_get_node(g, marked, DfgOpeman_OPE)), marked_value);
    EXPECT_EQ(cdfg_get_node(g, sum, DfgOpe_RIGHT), right); // h not shifted
    // lone = x, unmarked, drops four bits through a helper call.
    int32_t now = cdfg_next(g, cdfg_get_node(g, plain, DfgOpeman_OPE));
    EXPECT_NE(now, plain_value);
    EXPECT_EQ(cdfg_kind(g, now), DFG_FUNC_CALL);
}

} // namespace
