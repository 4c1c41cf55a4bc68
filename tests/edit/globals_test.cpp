// A global used through `extern` in another file maps to its one defining
// declaration; statics, locals and undefined externs stay themselves.
#include <gtest/gtest.h>

#include "cbuild.h"
#include "cdfg_globals.h"

namespace {

struct Design {
    CBuild c;
    int32_t a_g, a_s, a_h_extern, b_g_extern, b_h, b_s, b_stderr_extern, block_extern, local, c_g_tentative;

    Design() {
        int32_t a = c.file("a.c"), b = c.file("b.c"), cc = c.file("c.c");
        a_g = c.global(a, "g", DECL_VALTYPE_DOUBLE);
        a_s = c.global(a, "s");
        cdfg_set_int(c.g, a_s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
        a_h_extern = c.global(a, "h");
        cdfg_set_int(c.g, a_h_extern, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
        b_g_extern = c.global(b, "g", DECL_VALTYPE_DOUBLE);
        cdfg_set_int(c.g, b_g_extern, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
        b_h = c.global(b, "h");
        b_s = c.global(b, "s");
        cdfg_set_int(c.g, b_s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
        b_stderr_extern = c.global(b, "stderr");
        cdfg_set_int(c.g, b_stderr_extern, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
        int32_t fn = c.function(b, "f");
        block_extern = c.local(fn, "g", DECL_VALTYPE_DOUBLE);
        cdfg_set_int(c.g, block_extern, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
        local = c.local(fn, "h");
        // A second tentative definition in a later file: the first one wins.
        c_g_tentative = c.global(cc, "g", DECL_VALTYPE_DOUBLE);
    }
};

TEST(GlobalDefinition, ExternsMapToTheDefiningDeclaration) {
    Design d;
    CdxGlobalMap *map = cdx_global_map_build(d.c.g);
    ASSERT_NE(map, nullptr);
    const struct {
        int32_t decl, expected;
    } cases[] = {
        {d.b_g_extern, d.a_g},           // file-scope extern in another file
        {d.block_extern, d.a_g},         // block-scope extern
        {d.a_h_extern, d.b_h},           // defined in a later file
        {d.a_g, d.a_g},                  // a definition is itself
        {d.c_g_tentative, d.c_g_tentative},
        {d.a_s, d.a_s},                  // statics never map
        {d.b_s, d.b_s},
        {d.b_stderr_extern, d.b_stderr_extern}, // defined nowhere in the design
        {d.local, d.local},
        {0, 0},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(cdx_global_map_definition(map, row.decl), row.expected) << "decl " << row.decl;
        EXPECT_EQ(cdx_global_definition(d.c.g, row.decl), row.expected) << "decl " << row.decl;
    }
    cdx_global_map_free(map);
}

} // namespace
