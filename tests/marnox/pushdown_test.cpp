// Directives of struct variables copied down to their members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Lines = std::vector<std::string>;

// struct io { float re; double im; long double ld; int n; struct inner { float b; } a; } NAME;
struct Io {
    // Node ids within one CBuild graph. `var` is the struct variable itself and the rest are its
    // members; `b` belongs to the nested struct behind `a`, so it is reached by the path NAME.a.b.
    int32_t var, re, im, ld, n, a, b;
};

// Members are declared before the structures that list them, because c.structure takes finished
// ids: `b` goes into `inner`, `a` gets that structure, and only then can `io` be put together. The
// variable is left unattached; the caller hangs it into a file, a function or a body.
Io make_io(CBuild &c, const std::string &name) {
    Io k{};
    k.re = c.decl("re");
    k.im = c.decl("im", DECL_VALTYPE_DOUBLE);
    k.ld = c.decl("ld", CDFG_VALTYPE_LONGDOUBLE);
    k.n = c.decl("n", DECL_VALTYPE_INT);
    k.b = c.decl("b");
    k.a = c.struct_decl("a", 0, c.structure("inner", {k.b}));
    k.var = c.struct_decl(name, 0, c.structure("io", {k.re, k.im, k.ld, k.n, k.a}));
    return k;
}

class PushDownTest : public ::testing::Test {
protected:
    // The module table lives outside the CBuild graph, so it is emptied on both sides of each test
    // to keep entries of one graph from being met by the next.
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
};

// One graph per case. The member lists hold the full expected directives, so an empty list asserts
// that nothing arrived there. The nested struct `a` has no list of its own.
struct PushCase {
    const char *what;
    Lines directives; // on the variable `s`
    Lines re, im, ld, n, b;
};

TEST_F(PushDownTest, DirectivesOfAGlobalStructReachItsMembers) {
    // Expected strings are the directive's type, a colon and its text. A path starts with the
    // variable's name and is followed member by member: "output x varname s.a.b" passes through
    // `a` and lands on `b` alone. A plain "float" has no path and goes to `re`, `im` and `b`, but
    // not to the long double `ld` or the int `n`.
    const PushCase cases[] = {
        {"input names re", {"input varname=s.re"}, {"55:input varname=s.re"}, {}, {}, {}, {}},
        {"nested path", {"output x varname s.a.b"}, {}, {}, {}, {}, {"55:output x varname s.a.b"}},
        {"first of two directives naming one path", {"inout varname:s.n", "input varname=s.n rate=2"}, {}, {}, {},
         {"55:inout varname:s.n"}, {}},
        {"varname without a path", {"inout x varname"}, {}, {}, {}, {}, {}},
        {"two words", {"input s.re"}, {}, {}, {}, {}, {}},
        {"a path naming no member", {"input varname=s.zz"}, {}, {}, {}, {}, {}},
        {"float alone", {"float"}, {"55:float"}, {"55:float"}, {}, {}, {"55:float"}},
        // Taken once as a directive of three words and once as a float directive.
        {"float with words", {"float a b"}, {"55:float", "55:float"}, {"55:float", "55:float"}, {}, {},
         {"55:float", "55:float"}},
    };
    for (const PushCase &k : cases) {
        // The fixture clears the table only around the whole test, while each round builds a new
        // graph and a new table.
        modtab_free();
        CBuild c;
        int32_t f = c.file("a.c");
        Io v = make_io(c, "s");
        for (const std::string &d : k.directives) c.add_directive(v.var, d);
        c.top(f, c.decl_def({v.var}));
        modtab_build(c.g);
        elab_split_inout_directives(c.g);
        EXPECT_EQ(c.directives_of(v.re), k.re) << k.what;
        EXPECT_EQ(c.directives_of(v.im), k.im) << k.what;
        EXPECT_EQ(c.directives_of(v.ld), k.ld) << k.what;
        EXPECT_EQ(c.directives_of(v.n), k.n) << k.what;
        EXPECT_EQ(c.directives_of(v.b), k.b) << k.what;
        EXPECT_EQ(c.directives_of(v.var).size(), k.directives.size()) << k.what; // the variable keeps its own
    }
    modtab_free();
}

TEST_F(PushDownTest, OtherDirectiveTypesAreCopiedWithTheirType) {
    CBuild c;
    int32_t f = c.file("a.c");
    Io v = make_io(c, "port");
    c.add_directive(v.var, "input varname=port.re", 54);
    c.top(f, c.decl_def({v.var}));
    modtab_build(c.g);
    elab_split_inout_directives(c.g);
    EXPECT_EQ(c.directives_of(v.re), (Lines{"54:input varname=port.re"}));
    // The copy must be linked in both directions: it is the member's first directive, and its prev
    // names the member rather than the struct variable.
    int32_t copy = cdfg_get_node(c.g, v.re, CfgDecl_DIRECTIVE);
    EXPECT_EQ(cdfg_prev(c.g, copy), v.re);
    EXPECT_EQ(cdfg_file_name(c.g, copy), nullptr); // no source position
}

// Parameters of converted functions get both steps, their own declarations
// only the float step; locals of the body and unconverted functions nothing.
TEST_F(PushDownTest, WhichDeclarationsAreLookedAt) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t b = c.file("b.c");
    int32_t top = c.function(a, "top");
    Io param = make_io(c, "p");
    cdfg_set_int(c.g, param.var, CfgDecl_KIND, 256);
    // Attaching a declaration by hand takes two links, the function's list head and the
    // declaration's prev.
    cdfg_set_node(c.g, top, CfgFunc_ARGLIST, param.var);
    cdfg_set_prev(c.g, param.var, top);
    c.add_directive(param.var, "input varname=p.re");
    Io own = make_io(c, "o");
    cdfg_set_node(c.g, top, CfgFunc_DECLARE, own.var);
    cdfg_set_prev(c.g, own.var, top);
    // Two directives tell the steps apart: the varname one must not reach `o.re`, while the float
    // one must.
    c.add_directive(own.var, "input varname=o.re");
    c.add_directive(own.var, "floating");
    Io body = make_io(c, "l");
    c.add_directive(body.var, "float");
    c.body(top, {c.decl_def({body.var})});
    // Nothing calls `other` from main, so it stays unconverted and its parameter's "float" must go
    // nowhere.
    int32_t other = c.function(a, "other");
    Io unconverted = make_io(c, "u");
    cdfg_set_node(c.g, other, CfgFunc_ARGLIST, unconverted.var);
    cdfg_set_prev(c.g, unconverted.var, other);
    c.add_directive(unconverted.var, "float");
    Io glob = make_io(c, "g");
    c.add_directive(glob.var, "float");
    // The global stands in the second file, away from `top`, and must still be handled.
    c.top(b, c.decl_def({glob.var}));
    c.main_calls(a, top);
    modtab_build(c.g);
    elab_split_inout_directives(c.g);
    EXPECT_EQ(c.directives_of(param.re), (Lines{"55:input varname=p.re"}));
    EXPECT_EQ(c.directives_of(own.re), (Lines{"55:float"})); // "floating" begins with float
    EXPECT_EQ(c.directives_of(body.re), (Lines{}));
    EXPECT_EQ(c.directives_of(unconverted.re), (Lines{}));
    EXPECT_EQ(c.directives_of(glob.re), (Lines{"55:float"}));
}

} // namespace
