// pendor's passes in process on graphs built in code, for shapes the input
// checker keeps out of the real tool chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cbuild.h"
#include "pendor.h"
#include "testutil.h"

namespace {

// Runs pendor's run on the graph in a scratch directory with empty tables.
class PendorRun {
public:
    explicit PendorRun(CBuild &c, bool module_eval = false) : old_(std::filesystem::current_path()) {
        std::filesystem::create_directory(dir_.file("qel_work"));
        testutil::write_file(dir_.file("qel_work/vartab.lst"), "");
        testutil::write_file(dir_.file("qel_work/ptrtab.lst"), "");
        cdfg_write(c.g, dir_.file("in.cdfg").c_str());
        std::filesystem::current_path(dir_.path());
        testing::internal::CaptureStderr();
        status = pfl_run(ctx, "in.cdfg", "out.cdfg", 32, module_eval);
        err = testing::internal::GetCapturedStderr();
    }
    ~PendorRun() {
        std::filesystem::current_path(old_);
        cdfg_free(ctx.cdfg.graph());
    }
    ProfilerContext ctx;
    int status = -1;
    std::string err;

private:
    testutil::ScratchDir dir_;
    std::filesystem::path old_;
};

TEST(PendorGraph, ModuleCallWithoutDefinitionStaysWithAWarning) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t ext = c.proto(a, "ext");
    (void)ext;
    int32_t main_fn = c.function(a, "main", DECL_VALTYPE_INT);
    int32_t v = c.local(main_fn, "v", DECL_VALTYPE_DOUBLE);
    int32_t call = c.call(0, {c.ref(v)}, {"module"}, "ext");
    int32_t stmt = c.expr_stmt(call);
    c.body(main_fn, {stmt});
    PendorRun r(c, true);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: module call of 'ext' has no definition in the design; it stays as it is.\n");
    CdfgAccess &g = r.ctx.cdfg;
    // Neither a guard nor port temporaries: the statement and its argument are as they were.
    EXPECT_EQ(g.kind(g.get_node(main_fn, CfgFunc_STARTCFG)), CFG_STATE_DATAPATH);
    EXPECT_EQ(g.get_node(main_fn, CfgFunc_STARTCFG), stmt);
    EXPECT_STREQ(g.get_string(g.call_argument(call, 1), DfgPort_NAME), "v");
    EXPECT_TRUE(r.ctx.module_functions.empty());
}

// A loop whose body is no block (the front end's loops always have one) gets
// its loop hook but no count and block hooks: there is no place for them.
TEST(PendorGraph, LoopBodyWithoutBlock) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t x = c.param(f, "x", DECL_VALTYPE_DOUBLE);
    int32_t i = c.local(f, "i", DECL_VALTYPE_INT);
    int32_t body = c.expr_stmt(c.assign_var(x, c.op(CALC_Add, c.ref(x), c.num("1"))));
    int32_t loop = c.loop(c.assign_var(i, c.num("0")), c.op(CALC_Les, c.ref(i), c.num("3")), 0, {body});
    c.body(f, {loop});
    int32_t main_fn = c.function(a, "main", DECL_VALTYPE_INT);
    int32_t v = c.local(main_fn, "v", DECL_VALTYPE_DOUBLE);
    c.body(main_fn, {c.expr_stmt(c.call(f, {c.ref(v)}, {"module"}))});
    PendorRun r(c);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> hooks;
    CdfgAccess &g = r.ctx.cdfg;
    for (int32_t n = 1; n <= r.ctx.cdfg.graph()->last_id; ++n)
        if (g.kind(n) == DFG_FUNC_CALL && std::string(g.get_string(n, DfgFuncCall_NAME)).rfind("__PFL_", 0) == 0)
            hooks.push_back(g.get_string(n, DfgFuncCall_NAME));
    EXPECT_EQ(hooks, std::vector<std::string>({"__PFL_WATCH_ON", "__PFL_WATCH_ON", "__PFL_WATCH_OFF",
                                               "__PFL_WATCH_OFF", "__PFL_LOOP", "__PFL_BLOCK", "__PFL_START"}));
    EXPECT_EQ(r.ctx.block_ids.count(0), 0u);
    EXPECT_EQ(r.ctx.block_ids.size(), 1u);
}

} // namespace
