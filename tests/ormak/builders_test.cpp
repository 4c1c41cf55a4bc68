// Reference predicates and the declaration builders of the conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "ormak.h"
#include "release.h"

namespace {

// Builds small graphs by hand with CBuild, gives them to an AcConverter and calls its functions
// directly, with no tool run and no C text parsed. The first test puts predicates to references of
// known shape and to function names; the second lets the builders make new nodes and reads back
// their fields. Nodes are int handles, with 0 for none. Both tests take the graph out of the
// context again before they end.
TEST(OrmakPredicates, References) {
    CBuild b;
    int a = b.decl("a");
    b.dims(a, {b.num("2"), b.num("3")});
    int p = b.decl("p");
    cdfg_set_int(b.g, p, CfgDecl_POINTERCNT, 1);
    int x = b.decl("x");
    int out = b.decl("stdout");
    AcConverter ctx;
    ctx.cdfg.adopt(b.g);
    auto bare = [&](int chain) { return ctx.cdfg.skip_precedence(chain); };
    struct Case {
        const char *what;
        int ref;
        bool address, array;
    };
    int addressed = b.port(DFG_INPUT_VAR, x);
    // x has neither dimensions nor a pointer count, so this flag alone makes the port an address;
    // the case "x" shows the same variable without it.
    cdfg_set_int(b.g, addressed, DfgPort_ADDRFLG, 1);
    // The dimensions left over decide: a[2][3] with one index is still a row and so an address,
    // with two it is an element, yet both count as array references. A pointer is an address but
    // no array.
    const Case cases[] = {
        {"a[i] of a[2][3]", bare(b.index(a, {b.num("1")})), true, true},
        {"a[i][j]", bare(b.index(a, {b.num("1"), b.num("2")})), false, true},
        {"a", b.port(DFG_INPUT_VAR, a), true, true},
        {"&x", addressed, true, false},
        {"x", b.port(DFG_OUTPUT_VAR, x), false, false},
        {"p", b.port(DFG_INPUT_VAR, p), true, false},
        {"a constant", b.num("3"), false, false},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(be_ref_is_address(ctx, k.ref), k.address) << k.what;
        if (ctx.cdfg.kind(k.ref) != DFG_INPUT_CONST) {
            EXPECT_EQ(be_ref_is_array(ctx, k.ref), k.array) << k.what;
        }
    }
    EXPECT_FALSE(be_ref_is_array(ctx, 0));
    // out and x are built alike, so it is the name stdout that makes the difference.
    EXPECT_TRUE(be_is_std_stream(ctx, b.port(DFG_INPUT_VAR, out)));
    EXPECT_FALSE(be_is_std_stream(ctx, b.port(DFG_INPUT_VAR, x)));
    // A float spelling converts like its double function, except the hyperbolic ones.
    for (const char *name : {"sin", "atan2", "log10", "modf", "frexp", "sinf", "sqrtf", "atan2f"})
        EXPECT_TRUE(be_is_math_function(ctx, name)) << name;
    for (const char *name : {"cosh", "coshf", "tanhf", "sinl", "", "printf"}) EXPECT_FALSE(be_is_math_function(ctx, name)) << name;
    EXPECT_TRUE(acb_is_generic_math_function(ctx, "fmod"));
    EXPECT_FALSE(acb_is_generic_math_function(ctx, "sqrt"));
    ctx.cdfg = CdfgAccess();
}

TEST(OrmakDeclarations, Builders) {
    CBuild b;
    int file = b.file("a.c");
    int f = b.function(file, "f", DECL_VALTYPE_DOUBLE);
    int v = b.function(file, "v");
    int d = b.decl("w", DECL_VALTYPE_DOUBLE);
    b.dims(d, {b.num("4")});
    b.add_directive(d, "fixedP 16 8");
    cdfg_set_int(b.g, d, CfgDecl_QUALITI, 1);
    AcConverter ctx;
    ctx.cdfg.adopt(b.g);
    CdfgAccess &c = ctx.cdfg;

    // The plain copy keeps the value type and the dimensions but loses the qualifier and the
    // directive; the AC declaration made further down keeps the directive.
    int plain = acb_make_plain_declaration(ctx, d, "t");
    EXPECT_STREQ(c.get_string(plain, CfgDecl_NAME), "t");
    EXPECT_EQ(c.get_int(plain, CfgDecl_VALTYPE), DECL_VALTYPE_DOUBLE);
    EXPECT_EQ(c.get_int(plain, CfgDecl_QUALITI), 0);
    EXPECT_EQ(c.get_node(plain, CfgDecl_DIRECTIVE), 0);
    EXPECT_EQ(c.get_int(plain, CfgDecl_DIMCNT), 1);
    EXPECT_EQ(c.get_int(c.get_node(plain, CfgDecl_DIMNODE), DfgDim_CNT), 4);

    ProfileFile *rf = acb_get_file_record(ctx, "a.c");
    ProfileVariable *r = acb_add_profile_variable(ctx, rf, nullptr, "!w");
    r->format.kind = 1;
    r->format.intBits = 4;
    r->format.fracBits = 12;
    r->format.isSigned = true;
    int ac = acb_make_ac_declaration(ctx, d, r, "w_ac_");
    EXPECT_EQ(r->newDeclNode, ac);
    EXPECT_STREQ(c.get_string(ac, CfgDecl_TYPESTR), "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP>");
    EXPECT_EQ(c.get_node(ac, CfgDecl_DIRECTIVE), c.get_node(d, CfgDecl_DIRECTIVE));
    EXPECT_EQ(c.get_int(d, CfgDecl_QUALITI), 0) << "the qualifier goes from both";

    // Kind 0 gives an ac_int of intBits bits, and isSigned is not set here, hence the false in the
    // type. The builder gets no declaration to copy, just the record, and drops the '!' from its
    // name.
    ProfileVariable *t = acb_add_profile_variable(ctx, rf, nullptr, "!tmp");
    t->format.kind = 0;
    t->format.intBits = 8;
    int rec = acb_make_record_declaration(ctx, t);
    EXPECT_EQ(t->newDeclNode, rec);
    EXPECT_STREQ(c.get_string(rec, CfgDecl_NAME), "tmp");
    EXPECT_STREQ(c.get_string(rec, CfgDecl_TYPESTR), "ac_int<8,false>");

    ProfileFunction *rfun = acb_get_function_record(ctx, "a.c", "f");
    rfun->functionNode = f;
    // A record that bears its function's name stands for the return value, so f's double becomes
    // the AC type. v has no such record and stays void, with no type text.
    ProfileVariable *ret = acb_add_profile_variable(ctx, rf, rfun, "!f");
    ret->format = r->format;
    int head = acb_make_function_node(ctx, rfun);
    EXPECT_EQ(rfun->newFunctionNode, head);
    EXPECT_STREQ(c.get_string(head, CfgFunc_TYPESTR), "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP>");
    ProfileFunction *rv = acb_get_function_record(ctx, "a.c", "v");
    rv->functionNode = v;
    int vhead = acb_make_function_node(ctx, rv);
    EXPECT_EQ(c.get_int(vhead, CfgFunc_RETTYPE), DECL_VALTYPE_VOID);
    EXPECT_EQ(c.get_string(vhead, CfgFunc_TYPESTR), nullptr);
    ctx.cdfg = CdfgAccess();
    release_records(ctx);
}

} // namespace
