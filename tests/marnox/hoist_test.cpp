// Struct definitions nested in struct definitions move out in front of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "cdfg_temps.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Names = std::vector<std::string>;

class HoistTest : public ::testing::Test {
protected:
    void TearDown() override { cdx_free_names(); }
    CBuild c;
    int32_t file = c.file("a.c");

    void run() {
        cdx_collect_names(c.g);
        elab_modify_structure(c.g);
    }
    // The tags of the struct definitions of a chain, in order ("-" for untagged).
    Names tags(int32_t first) {
        Names out;
        for (int32_t n = first; n; n = cdfg_next(c.g, n)) {
            if (cdfg_kind(c.g, n) == CFG_FUNCTION) out.push_back("fn " + c.name_of(n));
            if (cdfg_kind(c.g, n) != CFG_STRUCT_DEF) continue;
            const char *tag = cdfg_get_string(c.g, cdfg_get_node(c.g, n, CfgStructDef_STRUCT), CfgStruct_TAGNAME);
            out.push_back(tag ? tag : "-");
        }
        return out;
    }
    Names file_tags(int32_t f) { return tags(cdfg_get_node(c.g, f, CfgFileinfo_ELEMENT)); }
    std::string tag_of(int32_t structure) {
        const char *tag = cdfg_get_string(c.g, structure, CfgStruct_TAGNAME);
        return tag ? tag : "-";
    }
    // struct { float re; float im; } as an inline definition.
    int32_t complex_def(const std::string &tag = "") {
        return c.struct_def(c.structure(tag, {c.decl("re"), c.decl("im")}));
    }
};

TEST_F(HoistTest, AnonymousNestedStructGetsATagAndMovesOut) {
    // struct S { struct { float re; float im; } c; int n; };
    int32_t inner = complex_def();
    int32_t member = c.struct_decl("c", inner);
    int32_t s = c.structure("S", {member, c.decl("n", DECL_VALTYPE_INT)});
    int32_t outer = c.struct_def(s);
    c.top(file, outer);
    run();
    EXPECT_EQ(file_tags(file), (Names{"__ss_tag_1", "S"}));
    int32_t nested = cdfg_get_node(c.g, inner, CfgStructDef_STRUCT);
    EXPECT_EQ(cdfg_get_node(c.g, member, CfgDecl_STRUCTORGNODE), nested);
    EXPECT_EQ(cdfg_get_node(c.g, file, CfgFileinfo_ELEMENT), inner);
    EXPECT_EQ(cdfg_prev(c.g, inner), file);
    EXPECT_EQ(cdfg_prev(c.g, outer), inner);
    EXPECT_STREQ(cdfg_file_name(c.g, inner), "a.c");
}

TEST_F(HoistTest, TaggedNestedStructKeepsItsTagAndOrderIsInnermostFirst) {
    // struct A { struct B { struct C { int x; } c; } b; struct D { int y; } d; struct E e; };
    int32_t e_type = c.structure("E", {c.decl("z", DECL_VALTYPE_INT)});
    int32_t e_member = c.struct_decl("e", e_type);
    int32_t cdef = c.struct_def(c.structure("C", {c.decl("x", DECL_VALTYPE_INT)}));
    int32_t bdef = c.struct_def(c.structure("B", {c.struct_decl("c", cdef)}));
    int32_t ddef = c.struct_def(c.structure("D", {c.decl("y", DECL_VALTYPE_INT)}));
    c.top(file, c.struct_def(c.structure("A", {c.struct_decl("b", bdef), c.struct_decl("d", ddef), e_member})));
    run();
    EXPECT_EQ(file_tags(file), (Names{"C", "B", "D", "A"}));
    EXPECT_EQ(cdfg_get_node(c.g, e_member, CfgDecl_STRUCTORGNODE), e_type); // defined elsewhere: unchanged
}

TEST_F(HoistTest, NewTagsAreConsecutiveAndSkipDeclaredNames) {
    c.global(file, "__ss_tag_1");
    int32_t first = complex_def(), second = complex_def();
    // A function after which the struct stands: it must keep its body.
    int32_t fn = c.function(file, "f");
    int32_t body = c.expr_stmt(c.num("1"));
    c.body(fn, {body});
    c.top(file, c.struct_def(c.structure("S", {c.struct_decl("p", first), c.struct_decl("q", second)})));
    run();
    EXPECT_EQ(file_tags(file), (Names{"fn f", "__ss_tag_2", "__ss_tag_3", "S"}));
    EXPECT_EQ(cdfg_get_node(c.g, fn, CfgFunc_STARTCFG), body);
    EXPECT_EQ(cdfg_prev(c.g, first), fn);
}

// One header struct included by two sources: both copies get the same new
// tag, and each its own definition.
TEST_F(HoistTest, CopiesOfOneDefinitionAreHandledTogether) {
    int32_t b = c.file("b.c");
    int32_t nested[2];
    for (int i = 0; i < 2; ++i) {
        int32_t inner = c.struct_def(c.structure("", {c.decl("re", DECL_VALTYPE_FLOAT)}, "h.h"), "h.h");
        nested[i] = inner;
        c.top(i == 0 ? file : b, c.struct_def(c.structure("H", {c.struct_decl("c", inner)}, "h.h"), "h.h"));
    }
    run();
    EXPECT_EQ(file_tags(file), (Names{"__ss_tag_1", "H"}));
    EXPECT_EQ(file_tags(b), (Names{"__ss_tag_1", "H"}));
    EXPECT_NE(cdfg_get_node(c.g, file, CfgFileinfo_ELEMENT), cdfg_get_node(c.g, b, CfgFileinfo_ELEMENT));
    EXPECT_EQ(cdfg_get_node(c.g, b, CfgFileinfo_ELEMENT), nested[1]);
}

// A function copy keeps its member's link to the original's inline
// definition; each copy must still get a definition of its own.
TEST_F(HoistTest, SharedInlineDefinitionIsCopiedForTheSecondHolder) {
    int32_t inner = complex_def();
    int32_t m1 = c.struct_decl("c", inner), m2 = c.struct_decl("c", inner);
    int32_t f1 = c.function(file, "f");
    int32_t f2 = c.function(file, "f_copy");
    int32_t d1 = c.struct_def(c.structure("T", {m1})), d2 = c.struct_def(c.structure("T", {m2}));
    c.body(f1, {d1});
    c.body(f2, {d2});
    run();
    Names one = tags(cdfg_get_node(c.g, f1, CfgFunc_STARTCFG)), two = tags(cdfg_get_node(c.g, f2, CfgFunc_STARTCFG));
    EXPECT_EQ(one, (Names{"__ss_tag_1", "T"}));
    EXPECT_EQ(two, (Names{"__ss_tag_1", "T"}));
    int32_t s1 = cdfg_get_node(c.g, m1, CfgDecl_STRUCTORGNODE), s2 = cdfg_get_node(c.g, m2, CfgDecl_STRUCTORGNODE);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(cdfg_kind(c.g, s2), CFG_STRUCT);
    EXPECT_EQ(cdfg_prev(c.g, cdfg_get_node(c.g, f1, CfgFunc_STARTCFG)), f1);
    EXPECT_EQ(cdfg_prev(c.g, cdfg_get_node(c.g, f2, CfgFunc_STARTCFG)), f2);
}

TEST_F(HoistTest, StructAtTopOfAFunctionBodyAndUntouchedShapes) {
    // void f() { int k; struct S { struct { float re; float im; } c; } s; }: the definition heads the body.
    int32_t fn = c.function(file, "f");
    int32_t outer = c.struct_def(c.structure("S", {c.struct_decl("c", complex_def())}));
    int32_t after = c.expr_stmt(c.num("1"));
    c.body(fn, {outer, after});
    // Not collected: an anonymous top-level struct, and a struct inside a branch.
    int32_t anonymous_inner = complex_def();
    int32_t anonymous = c.struct_def(c.structure("", {c.struct_decl("c", anonymous_inner)}));
    c.top(file, anonymous);
    int32_t deep_inner = complex_def();
    int32_t in_branch = c.struct_def(c.structure("B", {c.struct_decl("c", deep_inner)}));
    int32_t g = c.function(file, "g");
    c.body(g, {c.if_(c.num("1"), {in_branch})});
    run();
    EXPECT_EQ(tags(cdfg_get_node(c.g, fn, CfgFunc_STARTCFG)), (Names{"__ss_tag_1", "S"}));
    EXPECT_EQ(cdfg_next(c.g, outer), after);
    EXPECT_EQ(file_tags(file), (Names{"fn f", "-", "fn g"}));
    EXPECT_EQ(tag_of(cdfg_get_node(c.g, anonymous_inner, CfgStructDef_STRUCT)), "-");
    EXPECT_EQ(tag_of(cdfg_get_node(c.g, deep_inner, CfgStructDef_STRUCT)), "-");
}

} // namespace
