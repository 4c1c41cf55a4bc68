// One case per construct family: the graph shape tessel writes for it,
// shown through graph_text. These are the shapes the C writer prints alike
// but the pre-elaborator and the checker read differently (wrappers, prev
// links, read references, return types on calls, copies of structs...).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "graph_text.h"
#include "tessel_run.h"

namespace {

enum class Part { Body, Decls, Params, Function, File };

struct ShapeCase {
    const char *name;
    const char *code;
    const char *function; // the function whose part is shown (Part::File: none)
    Part part;
    const char *expected;
};

std::string shown(CdfgGraph *g, const ShapeCase &c) {
    if (c.part == Part::File) return graph_text(g, file_elements(g));
    int32_t f = find_function(g, c.function);
    if (!f) return "<no function>";
    if (c.part == Part::Function)
        return "decls:\n" + graph_text(g, cdfg_get_node(g, f, CfgFunc_DECLARE), 1) + "body:\n" +
               graph_text(g, cdfg_get_node(g, f, CfgFunc_STARTCFG), 1);
    int attr = c.part == Part::Body ? CfgFunc_STARTCFG : c.part == Part::Decls ? CfgFunc_DECLARE : CfgFunc_ARGLIST;
    return graph_text(g, cdfg_get_node(g, f, attr));
}

#include "shape_cases.inc"

class Shape : public ::testing::TestWithParam<ShapeCase> {};

void PrintTo(const ShapeCase &c, std::ostream *os) { *os << c.name; }

TEST_P(Shape, GraphText) {
    const ShapeCase &c = GetParam();
    TesselResult r = run_tessel({{"t.c", c.code}});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(r.graph);
    std::string text = shown(r.graph.get(), c);
    // For writing new cases: BRIVAN_PRINT_SHAPES=<file> collects the texts.
    if (const char *path = std::getenv("BRIVAN_PRINT_SHAPES")) {
        std::ofstream out(path, std::ios::app);
        out << "==== " << c.name << "\n" << text;
    }
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Constructs, Shape, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<ShapeCase> &info) { return std::string(info.param.name); });

} // namespace
