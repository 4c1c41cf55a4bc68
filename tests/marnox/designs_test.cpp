// Every design under tests/designs/, with all its functions converted, goes
// through the elaborate phase (front end, marnox, gastor): the elaborated
// program must print what the original prints and end the same way. A design
// that is also valid C++ must stay so, since the profile and simulation
// stages compile the elaborated program as C++.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cdfg.h"
#include "elab_pipeline.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::RunResult;
using testutil::ScratchDir;

std::string designs_dir() { return std::string(BRIVAN_TESTS_SRC) + "/designs"; }

std::vector<std::string> design_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(designs_dir(), ec))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The function a statement belongs to: its prev links lead back through the
// statements before it and the owners of its list.
int32_t owning_function(CdfgGraph *g, int32_t statement) {
    for (int32_t n = statement; n; n = cdfg_prev(g, n))
        if (cdfg_kind(g, n) == CFG_FUNCTION) return n;
    return 0;
}

// Datapath statements of converted functions (all but the new main) that
// hold more than one operation.
std::vector<std::string> statements_with_several_operations(const std::string &cdfg) {
    std::vector<std::string> found;
    CdfgGraph *g = cdfg_read(cdfg.c_str());
    if (!g) return {"cannot read " + cdfg};
    for (int32_t id = 1; id <= g->last_id; ++id) {
        if (!cdfg_node(g, id) || cdfg_kind(g, id) != CFG_STATE_DATAPATH) continue;
        int32_t first = cdfg_get_node(g, id, CfgDatapath_OPELIST);
        if (!first || !cdfg_next(g, first)) continue;
        int32_t function = owning_function(g, id);
        const char *name = function ? cdfg_get_string(g, function, CfgFunc_NAME) : "?";
        if (std::string(name) != "main") found.push_back(std::string(name) + ":" + std::to_string(cdfg_line(g, id)));
    }
    cdfg_free(g);
    return found;
}

class ElaboratedDesign : public ::testing::TestWithParam<std::string> {};

TEST_P(ElaboratedDesign, BehavesLikeTheOriginal) {
    ScratchDir dir;
    fs::copy(designs_dir() + "/" + GetParam(), dir.path(), fs::copy_options::recursive);
    std::vector<std::string> sources = elab_pipeline::c_files(dir.path());
    ASSERT_FALSE(sources.empty());
    RunResult original = elab_pipeline::build_and_run(dir.path(), sources, "original");
    ASSERT_NE(original.status, -1);
    bool cpp_clean = elab_pipeline::compiles_as_cpp(dir.path(), sources);

    elab_pipeline::make_main_a_module(dir.path(), sources);
    sources.push_back("entry.c");
    elab_pipeline::Elaborated elaborated = elab_pipeline::elaborate(dir.path(), sources, "elb");
    ASSERT_EQ(elaborated.sources.size(), sources.size());
    EXPECT_EQ(elaborated.marnox_out, "");
    EXPECT_EQ(statements_with_several_operations(dir.file("elb_elb.cdfg")), std::vector<std::string>{});
    RunResult again = elab_pipeline::build_and_run(dir.path(), elaborated.sources, "elaborated");
    EXPECT_EQ(again.status, original.status);
    EXPECT_EQ(again.out, original.out);
    if (cpp_clean) {
        EXPECT_TRUE(elab_pipeline::compiles_as_cpp(dir.path(), elaborated.sources));
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, ElaboratedDesign, ::testing::ValuesIn(design_names()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ElaboratedDesign);

} // namespace
