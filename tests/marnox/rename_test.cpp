// Block-local variables whose names are taken in their function get names of
// their own, and every reference follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "cdfg_temps.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Lines = std::vector<std::string>;

class RenameTest : public ::testing::Test {
protected:
    void SetUp() override { modtab_free(); }
    void TearDown() override {
        modtab_free();
        cdx_free_names();
    }
    CBuild c;
    int32_t file = c.file("a.c");

    void run(int32_t top) {
        c.main_calls(file, top);
        modtab_build(c.g);
        cdx_collect_names(c.g);
        elab_unique_block_locals(c.g);
    }
    std::string name(int32_t decl) { return c.name_of(decl); }
};

TEST_F(RenameTest, ClashingBlockLocalsGetTheLowestFreeNumber) {
    // void top(float x, float cnd, float k) { float y; if (cnd) { float x; float y; } else { float y; }
    //                                          while (k) { float z; } }
    int32_t top = c.function(file, "top");
    c.param(top, "x");
    int32_t cnd = c.param(top, "cnd"), k = c.param(top, "k");
    c.local(top, "y");
    int32_t ix = c.decl("x"), iy = c.decl("y"), ey = c.decl("y"), z = c.decl("z");
    c.body(top, {c.if_(c.ref(cnd), {c.decl_def({ix, iy})}, {c.decl_def({ey})}),
                 c.loop(0, c.ref(k), 0, {c.decl_def({z})}, 3)});
    run(top);
    EXPECT_EQ((Lines{name(ix), name(iy), name(ey), name(z)}), (Lines{"x000", "y000", "y001", "z"}));
}

TEST_F(RenameTest, SiblingsAndNestedBlocks) {
    // if (n) { float t; } else { float t; }   and   while (n) { float w; { float w; } } with a parameter w
    int32_t top = c.function(file, "top");
    int32_t n = c.param(top, "n", DECL_VALTYPE_INT);
    c.param(top, "w");
    int32_t t1 = c.decl("t"), t2 = c.decl("t"), w1 = c.decl("w"), w2 = c.decl("w");
    // A plain block in the body is at function level: its name stays.
    int32_t plain = c.decl("n", DECL_VALTYPE_INT);
    c.body(top, {c.if_(c.ref(n), {c.decl_def({t1})}, {c.decl_def({t2})}),
                 c.loop(0, c.ref(n), 0, {c.block({c.decl_def({w1}), c.block({c.decl_def({w2})})})}, 3),
                 c.block({c.decl_def({plain})})});
    run(top);
    EXPECT_EQ((Lines{name(t1), name(t2), name(w1), name(w2), name(plain)}), (Lines{"t", "t000", "w000", "w001", "n"}));
}

// A new name never takes one already declared in the design, so it cannot
// hide a global the block reads.
TEST_F(RenameTest, NewNamesSkipNamesDeclaredElsewhere) {
    int32_t glob = c.global(file, "v000");
    int32_t named_like_global = c.decl("v000");
    int32_t top = c.function(file, "top");
    int32_t v = c.param(top, "v");
    int32_t inner = c.decl("v");
    int32_t other = c.function(file, "other");
    c.local(other, "v001");
    c.body(top, {c.if_(c.ref(v), {c.decl_def({inner}), c.expr_stmt(c.assign_var(inner, c.ref(glob)))}),
                 c.if_(c.ref(v), {c.decl_def({named_like_global})})});
    run(top);
    EXPECT_EQ(name(inner), "v002");
    EXPECT_EQ(name(named_like_global), "v000"); // a local named like a global keeps its name
}

TEST_F(RenameTest, EveryReferenceFollowsItsDeclaration) {
    int32_t top = c.function(file, "top", DECL_VALTYPE_FLOAT);
    int32_t x = c.param(top, "x");
    c.param(top, "n", DECL_VALTYPE_INT);
    int32_t arr = c.dims(c.local(top, "arr"), {c.num("4")});
    int32_t ix = c.decl("x"), in = c.decl("n", DECL_VALTYPE_INT), s = c.decl("s");
    c.init(s, c.call(0, {c.ref(ix)}, {}, "sqrt")); // a static's initialiser stays and still reads the inner x
    cdfg_set_int(c.g, s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
    int32_t loop = c.loop(c.assign_var(in, c.num("0")), c.op(18, c.ref(in), c.num("4")), c.op(61, c.ref(in)),
                          {c.expr_stmt(c.assign(c.index(arr, {c.ref(in)}, DFG_OUTPUT_VAR), c.ref(ix)))});
    int32_t sz = c.node(DFG_SIZEOF);
    cdfg_set_node(c.g, sz, DfgSizeof_OPE, c.ref(ix));
    int32_t branch = c.if_(c.ref(x), {
        c.decl_def({ix, in, s}),
        c.expr_stmt(c.assign_var(ix, c.op(14, c.ref(x), c.call(0, {c.ref(ix)}, {}, "f")))),
        loop,
        c.if_(c.ref(ix), {c.expr_stmt(c.assign_var(x, sz))}),
    });
    c.body(top, {branch, c.ret(c.ref(x))});
    run(top);
    int32_t then_part = cdfg_get_node(c.g, branch, CfgStateIf_STATOPE);
    EXPECT_EQ(c.statements(cdfg_get_node(c.g, then_part, CfgIfThen_CFG)),
              (Lines{"decl x000 n000 s=sqrt(x000)", "x000 = (x + f(x000));", "loop", "if"}));
    Lines loop_parts;
    for (int32_t p = cdfg_get_node(c.g, loop, CfgLoopBegin_CFG); p; p = cdfg_next(c.g, p))
        if (cdfg_kind(c.g, p) != CFG_LOOP_STAT)
            loop_parts.push_back(
                c.text(cdx_top_operation(c.g, cdfg_get_node(c.g, cdfg_get_node(c.g, p, 2), DfgOpeman_OPE))));
    EXPECT_EQ(loop_parts, (Lines{"n000 = 0", "(n000 < 4)", "(n000++)"}));
    EXPECT_EQ(c.loop_body(loop), (Lines{"arr[n000] = x000;"}));
    EXPECT_EQ(c.text(cdfg_get_node(c.g, sz, DfgSizeof_OPE)), "x000");
    EXPECT_EQ(c.body_of(top).back(), "return");
    // Nothing is left hanging on the declarations.
    EXPECT_EQ(cdfg_user(c.g, ix), nullptr);
    EXPECT_EQ(cdfg_user(c.g, x), nullptr);
}

TEST_F(RenameTest, UnconvertedFunctionsAndOtherFunctionsAreIndependent) {
    int32_t top = c.function(file, "top");
    int32_t a = c.param(top, "a");
    int32_t in_top = c.decl("b");
    c.body(top, {c.if_(c.ref(a), {c.decl_def({in_top})})});
    int32_t other = c.function(file, "other");
    int32_t oa = c.param(other, "a");
    int32_t in_other = c.decl("a");
    c.body(other, {c.if_(c.ref(oa), {c.decl_def({in_other})})});
    run(top);
    EXPECT_EQ(name(in_top), "b"); // b is declared only in top's block
    EXPECT_EQ(name(in_other), "a");
}

} // namespace
