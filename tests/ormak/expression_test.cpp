// Expression conversion on hand-made graphs: the formats of constants and
// operations, comparison constants without a simulation variable, and
// comparisons of two addresses.
#include <gtest/gtest.h>

#include <string>

#include "cbuild.h"
#include "conversion.h"
#include "release.h"

namespace {

FixedFormat format(int kind, int intBits, int fracBits, bool isSigned) {
    FixedFormat f;
    f.kind = kind;
    f.intBits = intBits;
    f.fracBits = fracBits;
    f.isSigned = isSigned;
    return f;
}

// One function with a converted head, and records bound to its declarations.
struct Fixture {
    // The builder makes the graph and ctx works on it through its own access object, so node
    // numbers from b can be used directly with ctx.cdfg.
    CBuild b;
    AcConverter ctx;
    ProfileFunction *function = nullptr;
    int fn = 0;

    Fixture() {
        int file = b.file("a.c");
        fn = b.function(file, "f");
        ctx.cdfg.adopt(b.g);
        acb_get_file_record(ctx, "a.c");
        function = acb_get_function_record(ctx, "a.c", "f");
        // The function counts as its own converted version: both fields name the same node, so the
        // services find a converted head without a conversion run.
        function->functionNode = fn;
        function->newFunctionNode = fn;
    }
    ~Fixture() {
        release_records(ctx);
        ctx.cdfg = CdfgAccess();
    }
    // Declares a local and binds a record to it in two places: by name in the function and by
    // declaration node in ctx. A declaration made with b.decl alone has no record, which the tests
    // use for operands without a format.
    int variable(const std::string &name, const FixedFormat &f, int valtype = DECL_VALTYPE_DOUBLE) {
        int d = b.local(fn, name, valtype);
        auto *v = new ProfileVariable();
        v->name = name;
        v->format = f;
        v->declNode = d;
        function->variables[name] = v;
        ctx.declVariables[d] = v;
        return d;
    }
    std::string type_of(int decl) {
        const char *t = ctx.cdfg.get_string(decl, CfgDecl_TYPESTR);
        return t ? t : "";
    }
};

TEST(OrmakExpressions, ConstantFormats) {
    Fixture x;
    // The expected widths are the smallest that hold the value. 255 fits 8 unsigned bits and 256
    // needs 9; -128 is the lowest value of 8 signed bits and -129 needs 9. Zero still takes one
    // bit.
    struct Case {
        const char *text;
        int intBits;
        bool isSigned;
    } cases[] = {{"0", 1, false},   {"1", 1, false},    {"3", 2, false},    {"255", 8, false}, {"256", 9, false},
                 {"-1", 1, true},   {"-2", 2, true},    {"-3", 3, true},    {"-128", 8, true}, {"-129", 9, true}};
    for (const Case &k : cases) {
        FixedFormat f;
        // A leftover fraction width shows that the service overwrites it and doesn't rely on a
        // cleared format.
        f.fracBits = 7;
        acb_constant_format(x.ctx, x.ctx.cdfg.skip_precedence(x.b.num(k.text)), f);
        EXPECT_EQ(f.kind, 0) << k.text;
        EXPECT_EQ(f.intBits, k.intBits) << k.text;
        EXPECT_EQ(f.fracBits, 0) << k.text;
        EXPECT_EQ(f.isSigned, k.isSigned) << k.text;
    }
}

TEST(OrmakExpressions, OperationFormats) {
    Fixture x;
    int u = x.variable("u", format(1, 4, 3, false));
    int s = x.variable("s", format(1, 4, 5, true));
    int i = x.variable("i", format(0, 6, 0, true), DECL_VALTYPE_INT);
    int j = x.variable("j", format(0, 3, 0, false), DECL_VALTYPE_INT);
    // In u + s the unsigned u needs 5 integer bits once it has a sign, and the carry makes 6; the
    // longer fraction, 5 bits, is kept. A product adds both widths: 4 + 4 and 3 + 5 for u * s, 4 +
    // 2 and 3 + 0 for u * 3, since 3 has two bits. -s needs a fifth integer bit because the lowest
    // value of s, -8, has no opposite within 4 signed bits.
    struct Case {
        const char *what;
        int op;
        int status;
        FixedFormat result;
    } cases[] = {
        // A sign on one side only costs the unsigned side one more bit.
        {"u + s", x.b.op(CALC_Add, x.b.ref(u), x.b.ref(s)), 0, format(1, 6, 5, true)},
        {"u - u", x.b.op(CALC_Sub, x.b.ref(u), x.b.ref(u)), 0, format(1, 5, 3, true)},
        {"u * s", x.b.op(CALC_Mul, x.b.ref(u), x.b.ref(s)), 0, format(1, 8, 8, true)},
        {"u / s", x.b.op(CALC_Div, x.b.ref(u), x.b.ref(s)), 0, format(1, 9, 14, true)},
        {"u * 3", x.b.op(CALC_Mul, x.b.ref(u), x.b.num("3")), 0, format(1, 6, 3, false)},
        {"-s", x.b.op(CALC_Minus, x.b.ref(s)), 0, format(1, 5, 5, true)},
        {"i + j: no fraction anywhere", x.b.op(CALC_Add, x.b.ref(i), x.b.ref(j)), 1, FixedFormat()},
        {"2 * 3", x.b.op(CALC_Mul, x.b.num("2"), x.b.num("3")), 1, FixedFormat()},
        {"u < s", x.b.op(CALC_Les, x.b.ref(u), x.b.ref(s)), 1, FixedFormat()},
    };
    for (const Case &k : cases) {
        FixedFormat f;
        EXPECT_EQ(acb_operation_format(x.ctx, x.function, k.op, f), k.status) << k.what;
        // Status 1 means that no fixed-point format applies, as with integers, constants or a
        // comparison, so the format isn't looked at.
        if (k.status != 0) continue;
        EXPECT_EQ(f.kind, k.result.kind) << k.what;
        EXPECT_EQ(f.intBits, k.result.intBits) << k.what;
        EXPECT_EQ(f.fracBits, k.result.fracBits) << k.what;
        EXPECT_EQ(f.isSigned, k.result.isSigned) << k.what;
    }
    // An operand whose declaration has no record gives -1, even when the other one has a format.
    int unknown = x.b.decl("w", DECL_VALTYPE_DOUBLE);
    FixedFormat f;
    EXPECT_EQ(acb_operation_format(x.ctx, x.function, x.b.op(CALC_Mul, x.b.ref(u), x.b.ref(unknown)), f), -1);
}

// A comparison constant without a simulation variable takes the other
// operand's format, or its own when that operand has none: a cleared
// one-bit format would hold 3 as 1.
TEST(OrmakExpressions, ComparisonConstants) {
    Fixture x;
    int k = x.variable("k", format(0, 6, 0, true), DECL_VALTYPE_INT);
    int plain = x.b.decl("n", DECL_VALTYPE_INT);
    struct Case {
        const char *what;
        int operand;
        const char *type;
    } cases[] = {{"k < 3", k, "ac_int<6,true>"}, {"n < 3 (n has no format)", plain, "ac_int<2,false>"}};
    for (const Case &c : cases) {
        int edge = x.b.num("3");
        // Remembered before the conversion: the same node has to turn up later as the initial
        // value of the new variable, moved and not copied.
        int three = x.ctx.cdfg.skip_precedence(edge);
        int op = x.b.op(CALC_Les, x.b.ref(c.operand), edge);
        int statement = x.b.expr_stmt(op);
        x.ctx.cdfg.append_child(x.fn, CfgFunc_STARTCFG, statement);
        NodePosition at{x.fn, CfgFunc_STARTCFG, statement};
        ASSERT_EQ(acb_convert_constant_operand(x.ctx, x.function, at, op), 0);
        int replaced = x.ctx.cdfg.skip_precedence(x.ctx.cdfg.get_node(op, DfgOpe_RIGHT));
        ASSERT_EQ(x.ctx.cdfg.kind(replaced), DFG_INPUT_VAR) << c.what;
        int temp = x.ctx.cdfg.get_node(replaced, DfgPort_DECL);
        EXPECT_EQ(x.type_of(temp), c.type) << c.what;
        EXPECT_EQ(x.ctx.cdfg.skip_precedence(x.ctx.cdfg.get_node(temp, CfgDecl_INIT)), three) << c.what;
    }
}

TEST(OrmakExpressions, PointerComparisonsCastToVoid) {
    Fixture x;
    int p = x.variable("p", format(1, 4, 12, true));
    int q = x.variable("q", format(1, 4, 12, true));
    // p, q and v share one format, so the pointer count alone tells an address from a value here.
    for (int d : {p, q}) x.ctx.cdfg.set_int(d, CfgDecl_POINTERCNT, 1);
    int value = x.variable("v", format(1, 4, 12, true));
    NodePosition at;
    int compare = x.b.op(CALC_Les, x.b.ref(p), x.b.ref(q));
    acb_cast_pointer_comparison(x.ctx, x.function, at, compare);
    for (auto [slot, decl] : {std::pair{int(DfgOpe_LEFT), p}, std::pair{int(DfgOpe_RIGHT), q}}) {
        int cast = x.ctx.cdfg.skip_precedence(x.ctx.cdfg.get_node(compare, slot));
        ASSERT_EQ(x.ctx.cdfg.kind(cast), DFG_SPEC);
        EXPECT_EQ(x.ctx.cdfg.get_int(cast, DfgSpec_POINTERCNT), 1);
        EXPECT_EQ(x.ctx.cdfg.get_int(cast, DfgSpec_VALTYPE), DECL_VALTYPE_VOID);
        // The cast stands before its operand in the sibling list, so next() leads to the variable
        // being cast.
        int operand = x.ctx.cdfg.skip_precedence(x.ctx.cdfg.next(cast));
        EXPECT_EQ(x.ctx.cdfg.get_node(operand, DfgPort_DECL), decl);
    }
    // A pointer against a value, or an arithmetic operator, stays as it is.
    for (int op : {x.b.op(CALC_Les, x.b.ref(p), x.b.ref(value)), x.b.op(CALC_Sub, x.b.ref(p), x.b.ref(q))}) {
        acb_cast_pointer_comparison(x.ctx, x.function, at, op);
        EXPECT_EQ(x.ctx.cdfg.kind(x.ctx.cdfg.skip_precedence(x.ctx.cdfg.get_node(op, DfgOpe_LEFT))), DFG_INPUT_VAR);
    }
}

} // namespace
