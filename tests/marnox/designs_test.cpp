// Every design under tests/designs/, with all its functions converted, goes
// through the elaborate phase (front end, marnox, gastor): the elaborated
// program must print what the original prints (numbers within 1e-5 of their
// size) and end the same way. A design that is also valid C++ must stay so,
// since the profile and simulation stages compile the elaborated program as
// C++.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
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

// Where the elaborated program's output first differs from the original's,
// or "" when it does not: the same lines and words, numbers within 1e-5 of
// their size. On the x87 unit (-m32) the original keeps the intermediate
// results of a chain like a * b + c * d + e at 64-bit precision, while the
// elaborated program stores each in a double temporary, so a value may come
// out a float step apart, and a recursion (an adaptive filter's weights)
// carries such steps on.
std::string first_difference(const std::string &got, const std::string &want) {
    std::istringstream g(got), w(want);
    std::string gl, wl;
    for (int line = 1;; ++line) {
        bool more_g = bool(std::getline(g, gl)), more_w = bool(std::getline(w, wl));
        if (!more_g && !more_w) return "";
        if (more_g != more_w) return "line " + std::to_string(line) + ": '" + gl + "' against '" + wl + "'";
        std::istringstream gw(gl), ww(wl);
        std::vector<std::string> a{std::istream_iterator<std::string>(gw), {}};
        std::vector<std::string> b{std::istream_iterator<std::string>(ww), {}};
        bool same = a.size() == b.size();
        for (size_t i = 0; same && i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            char *end_a = nullptr, *end_b = nullptr;
            double x = std::strtod(a[i].c_str(), &end_a), y = std::strtod(b[i].c_str(), &end_b);
            same = *end_a == '\0' && *end_b == '\0' && std::fabs(x - y) <= 1e-5 * std::max(std::fabs(x), std::fabs(y));
        }
        if (!same) return "line " + std::to_string(line) + ": '" + gl + "' against '" + wl + "'";
    }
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
    EXPECT_EQ(first_difference(again.out, original.out), "");
    if (cpp_clean) {
        EXPECT_TRUE(elab_pipeline::compiles_as_cpp(dir.path(), elaborated.sources));
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, ElaboratedDesign, ::testing::ValuesIn(design_names()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ElaboratedDesign);

} // namespace
