// C types of expressions: literals, conversions, operations, variables,
// calls and casts.
#include <gtest/gtest.h>

#include <string>

#include "cdfg_temps.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;

// The sign codes also appear as bare numbers in kDeclarations, where 1 is S and 2 is U. A row that
// expects sign 0 wants the sign left unset, as for the variable s, whose declaration has no
// CfgDecl_SIGNED.
constexpr int32_t S = DECL_SIGNED, U = DECL_UNSIGNED;
// kDeclarations spells these same codes as literals, for example 8 for FLOAT, 4 for INT and 10 for
// STRUCT. A change to a value must be made in that text as well, or the expected types no longer
// match the declarations.
constexpr int32_t CHAR = DECL_VALTYPE_CHAR, SHORT = CDFG_VALTYPE_SHORT, INT = DECL_VALTYPE_INT,
                  LONG = DECL_VALTYPE_LONG, LLONG = DECL_VALTYPE_LONGLONG, BOOL = DECL_VALTYPE_BOOL,
                  FLOAT = DECL_VALTYPE_FLOAT, DOUBLE = DECL_VALTYPE_DOUBLE, STRUCT = DECL_VALTYPE_STRUCT,
                  LDOUBLE = CDFG_VALTYPE_LONGDOUBLE, VOID = DECL_VALTYPE_VOID;

// Flattens all six fields into one string, so a single EXPECT_EQ compares the whole type and a
// failure prints both sides in full. A signed float at pointer depth 2 without struct links gives
// "8/1/2/0,0,0".
std::string show(const ExprType &t) {
    return std::to_string(t.valtype) + "/" + std::to_string(t.sign) + "/" + std::to_string(t.pointer_depth) + "/" +
           std::to_string(t.struct_org) + "," + std::to_string(t.struct_node) + "," + std::to_string(t.typedef_link);
}

// Builds the expected side through the same formatter, so the two strings can differ only by field
// values. The braces fill ExprType by position, so the parameters must stay in the order of its
// fields.
std::string show(int32_t valtype, int32_t sign, int32_t depth = 0, int32_t org = 0, int32_t node = 0,
                 int32_t tdef = 0) {
    return show(ExprType{valtype, sign, depth, org, node, tdef});
}

// The suffix picks the width, but a trailing letter may be a digit: 0x1E has no exponent and 0X1F
// no float suffix, so both are INT. Hex and octal text without LL turns unsigned once bit 31 is
// set: 017777777777 is 2^31-1 and stays signed, 020000000000 is 2^31 and does not. It never widens
// to LONG for its value. With LL the limit moves to bit 63, so 0xFFFFFFFFLL is still signed. A
// leading minus keeps -0x80000000 signed.
TEST(LiteralType, ByText) {
    struct Case {
        const char *text;
        int32_t valtype, sign;
    } cases[] = {
        {"1.5f", FLOAT, S},      {"1.5F", FLOAT, S},      {"1.5", DOUBLE, S},     {".5", DOUBLE, S},
        {"2.", DOUBLE, S},       {"1.5L", LDOUBLE, S},    {"1.5l", LDOUBLE, S},   {"1.5e3f", FLOAT, S},
        {"1e3", DOUBLE, S},      {"1E-3", DOUBLE, S},     {"1e3f", FLOAT, S},     {"1E3L", LDOUBLE, S},
        {"1e3F", FLOAT, S},      {"0x1E", INT, S},        {"0x1e", INT, S},       {"0X1F", INT, S},
        {"0", INT, S},           {"017", INT, S},         {"08", INT, S},         {"10", INT, S},
        {"-1", INT, S},          {"10L", LONG, S},        {"10l", LONG, S},       {"10LL", LLONG, S},
        {"10ll", LLONG, S},      {"10UL", LONG, U},       {"10ul", LONG, U},      {"10u", INT, U},
        {"10ULL", LLONG, U},     {"10llu", LLONG, U},     {"0x1Fu", INT, U},      {"0x7FFFFFFF", INT, S},
        {"0xFFFFFFFF", INT, U},  {"0XFFFFFFFF", INT, U},  {"0x80000000", INT, U}, {"037777777777", INT, U},
        {"020000000000", INT, U}, {"017777777777", INT, S},
        // Too wide for 32 bits: read as all ones.
        {"0x100000000", INT, U}, {"0xFFFFFFFFL", LONG, U},
        // Decimal text saturates and so never turns unsigned by its value.
        {"4294967295", INT, S},  {"2147483648", INT, S},  {"99999999999999999999", INT, S},
        {"9223372036854775808LL", LLONG, S},
        // Long long values are read in 64 bits.
        {"0xFFFFFFFFLL", LLONG, S}, {"0x7FFFFFFFFFFFFFFFLL", LLONG, S}, {"0x8000000000000000LL", LLONG, U},
        {"0xFFFFFFFFFFFFFFFFLL", LLONG, U}, {"0x10000000000000000LL", LLONG, U},
        {"01777777777777777777777LL", LLONG, U}, {"-0x80000000", INT, S},
    };
    for (const Case &c : cases) {
        // A fresh graph for each literal keeps one case from seeing the nodes of another.
        Graph g;
        int32_t k = cdx_create_const(g, c.text, 0, 3, 0, 0, 0);
        // Zero is neither S nor U, so a sign that the call fails to write shows up as a mismatch.
        int32_t sign = 0;
        EXPECT_EQ(cdx_literal_type(g, k, &sign), c.valtype) << c.text;
        EXPECT_EQ(sign, c.sign) << c.text;
        ExprType t;
        // The general entry point must agree with cdx_literal_type on the same node. The string
        // comparison after it also demands pointer depth 0 and no struct links.
        EXPECT_EQ(cdx_expr_type(g, k, &t), c.valtype) << c.text;
        EXPECT_EQ(show(t), show(c.valtype, c.sign)) << c.text;
    }
    // This constant has an integer value but no literal text, so there is no suffix or radix to
    // judge by, and the result must be plain signed int.
    Graph g("1 DFG_INPUT_CONST DfgInputCnst_INTVALUE=5\n");
    int32_t sign = 0;
    EXPECT_EQ(cdx_literal_type(g, 1, &sign), INT);
    EXPECT_EQ(sign, S);
}

// Two floats give double, and operands below int rank lose their unsignedness: unsigned char with
// unsigned short is signed int. Unsigned int makes long unsigned, yet long long absorbs it and
// stays signed. Void yields to the other operand. With a pointer the greater depth wins, so depths
// 2 and 1 give 2, and a floating or struct base keeps its valtype. Integer bases still mix: short
// pointer with long becomes a long pointer, and char pointer with unsigned int becomes unsigned
// char pointer.
TEST(PromoteTypes, UsualArithmeticConversions) {
    struct Case {
        const char *what;
        // Both operands are given as full types so that struct links can differ per side. The rows
        // use 5, 6, 7 for the struct and 1, 2, 3 for the other operand, which shows that the links
        // come from the struct side wherever it stands.
        ExprType left, right;
        std::string result;
    } cases[] = {
        {"float + float", {FLOAT, S, 0, 0, 0, 0}, {FLOAT, S, 0, 0, 0, 0}, show(DOUBLE, S)},
        {"int + double", {INT, S, 0, 0, 0, 0}, {DOUBLE, S, 0, 0, 0, 0}, show(DOUBLE, S)},
        {"double + long double", {DOUBLE, S, 0, 0, 0, 0}, {LDOUBLE, S, 0, 0, 0, 0}, show(LDOUBLE, S)},
        {"unsigned char + int", {CHAR, U, 0, 0, 0, 0}, {INT, S, 0, 0, 0, 0}, show(INT, S)},
        {"int + unsigned int", {INT, S, 0, 0, 0, 0}, {INT, U, 0, 0, 0, 0}, show(INT, U)},
        {"unsigned int + char", {INT, U, 0, 0, 0, 0}, {CHAR, S, 0, 0, 0, 0}, show(INT, U)},
        {"unsigned int + long", {INT, U, 0, 0, 0, 0}, {LONG, S, 0, 0, 0, 0}, show(LONG, U)},
        {"long + unsigned int", {LONG, S, 0, 0, 0, 0}, {INT, U, 0, 0, 0, 0}, show(LONG, U)},
        {"long + unsigned char", {LONG, S, 0, 0, 0, 0}, {CHAR, U, 0, 0, 0, 0}, show(LONG, S)},
        {"unsigned long + short", {LONG, U, 0, 0, 0, 0}, {SHORT, S, 0, 0, 0, 0}, show(LONG, U)},
        {"unsigned int + long long", {INT, U, 0, 0, 0, 0}, {LLONG, S, 0, 0, 0, 0}, show(LLONG, S)},
        {"unsigned long long + int", {LLONG, U, 0, 0, 0, 0}, {INT, S, 0, 0, 0, 0}, show(LLONG, U)},
        {"long long + unsigned long long", {LLONG, S, 0, 0, 0, 0}, {LLONG, U, 0, 0, 0, 0}, show(LLONG, U)},
        {"long long + long long", {LLONG, S, 0, 0, 0, 0}, {LLONG, S, 0, 0, 0, 0}, show(LLONG, S)},
        {"char + short", {CHAR, U, 0, 0, 0, 0}, {SHORT, U, 0, 0, 0, 0}, show(INT, S)},
        {"bool + bool", {BOOL, S, 0, 0, 0, 0}, {BOOL, S, 0, 0, 0, 0}, show(INT, S)},
        {"void + int", {VOID, 0, 0, 0, 0, 0}, {INT, U, 0, 0, 0, 0}, show(INT, U)},
        {"struct + int", {STRUCT, 0, 0, 5, 6, 7}, {INT, S, 0, 1, 2, 3}, show(STRUCT, S, 0, 5, 6, 7)},
        {"int + struct", {INT, S, 0, 1, 2, 3}, {STRUCT, 0, 0, 5, 6, 7}, show(STRUCT, S, 0, 5, 6, 7)},
        {"float pointer + int", {FLOAT, S, 1, 0, 0, 0}, {INT, S, 0, 0, 0, 0}, show(FLOAT, S, 1)},
        {"int + double pointer", {INT, U, 0, 0, 0, 0}, {DOUBLE, S, 1, 0, 0, 0}, show(DOUBLE, S, 1)},
        {"char pointer + unsigned int", {CHAR, S, 1, 0, 0, 0}, {INT, U, 0, 0, 0, 0}, show(CHAR, U, 1)},
        {"bool pointer + int", {BOOL, S, 1, 0, 0, 0}, {INT, S, 0, 0, 0, 0}, show(BOOL, S, 1)},
        {"int pointer pointer - int pointer", {INT, S, 2, 0, 0, 0}, {INT, S, 1, 0, 0, 0}, show(INT, S, 2)},
        {"short pointer + long", {SHORT, S, 1, 0, 0, 0}, {LONG, S, 0, 0, 0, 0}, show(LONG, S, 1)},
        {"struct pointer + int", {STRUCT, 0, 1, 5, 6, 7}, {INT, S, 0, 0, 0, 0}, show(STRUCT, S, 1, 5, 6, 7)},
        {"float + struct pointer", {FLOAT, S, 0, 1, 2, 3}, {STRUCT, 0, 1, 5, 6, 7}, show(STRUCT, S, 1, 5, 6, 7)},
        {"long double pointer + float", {LDOUBLE, S, 1, 0, 0, 0}, {FLOAT, U, 0, 0, 0, 0}, show(LDOUBLE, S, 1)},
    };
    for (const Case &c : cases) {
        ExprType t{};
        // The return value repeats the valtype stored in the result. The string comparison then
        // covers sign, depth and links.
        EXPECT_EQ(cdx_promote_types(&c.left, &c.right, &t), t.valtype) << c.what;
        EXPECT_EQ(show(t), c.result) << c.what;
    }
}

// Declarations of every kind the expressions below use.
const char kDeclarations[] = R"(
1 CFG_DECLARE CfgDecl_NAME="f" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1
2 CFG_DECLARE CfgDecl_NAME="c" CfgDecl_VALTYPE=2 CfgDecl_SIGNED=1
3 CFG_DECLARE CfgDecl_NAME="uc" CfgDecl_VALTYPE=2 CfgDecl_SIGNED=2
4 CFG_DECLARE CfgDecl_NAME="i" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1
5 CFG_DECLARE CfgDecl_NAME="ui" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=2
6 CFG_DECLARE CfgDecl_NAME="l" CfgDecl_VALTYPE=5 CfgDecl_SIGNED=1
7 CFG_DECLARE CfgDecl_NAME="ll" CfgDecl_VALTYPE=6 CfgDecl_SIGNED=1
8 CFG_DECLARE CfgDecl_NAME="fp" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1 CfgDecl_POINTERCNT=1
9 CFG_DECLARE CfgDecl_NAME="cp" CfgDecl_VALTYPE=2 CfgDecl_SIGNED=1 CfgDecl_POINTERCNT=1
10 CFG_DECLARE CfgDecl_NAME="d" CfgDecl_VALTYPE=9 CfgDecl_SIGNED=1
11 CFG_DECLARE CfgDecl_NAME="sh" CfgDecl_VALTYPE=3 CfgDecl_SIGNED=1
12 CFG_DECLARE CfgDecl_NAME="fa" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1 CfgDecl_DIMCNT=2
13 CFG_DECLARE CfgDecl_NAME="ipp" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=1 CfgDecl_POINTERCNT=2
14 CFG_DECLARE CfgDecl_NAME="s" CfgDecl_VALTYPE=10 CfgDecl_STRUCTORGNODE=#20 CfgDecl_STRUCTNODE=#21 CfgDecl_TYPEDEFLINK=#23
15 CFG_DECLARE CfgDecl_NAME="sp" CfgDecl_VALTYPE=10 CfgDecl_POINTERCNT=1 CfgDecl_STRUCTORGNODE=#20 CfgDecl_STRUCTNODE=#24
16 CFG_DECLARE CfgDecl_NAME="b" CfgDecl_VALTYPE=7 CfgDecl_SIGNED=1
20 CFG_STRUCT CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#25
21 CFG_STRUCT p=14 CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#22
22 CFG_DECLARE p=21 CfgDecl_NAME="m" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1 CfgDecl_DIMCNT=1
23 CFG_TYPEDEF CfgTDef_NAME="pt_t"
24 CFG_STRUCT p=15 CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#26
25 CFG_DECLARE p=20 CfgDecl_NAME="m" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1 CfgDecl_DIMCNT=1
26 CFG_DECLARE p=24 CfgDecl_NAME="m" CfgDecl_VALTYPE=8 CfgDecl_SIGNED=1 CfgDecl_DIMCNT=1
30 CFG_FUNCTION CfgFunc_NAME="h" CfgFunc_RETTYPE=3 CfgFunc_SIGNED=2 CfgFunc_POINTERCNT=1
31 CFG_FUNCTION CfgFunc_NAME="mk" CfgFunc_RETTYPE=10 CfgFunc_RETDECL=#32 CfgFunc_TYPEDEFLINK=#23
32 CFG_STRUCT CfgStruct_TAGNAME="pt"
)";

// Builds expression nodes over kDeclarations.
struct Expr {
    // Each Expr parses its own copy of the declarations, and the node numbers in that text serve
    // as arguments below: var(1) reads f, var(10) reads d, call(30) calls h. Renumbering a
    // declaration means changing those calls too.
    Graph g{kDeclarations};

    int32_t node(int32_t kind) { return cdfg_create_node(g, kind); }
    // Sets the link in both directions, so the parenthesis node leads to its content and the
    // content back to it. Since an inner node has one prev link, it should be wrapped once;
    // nesting wraps the wrapper instead, as in ((ui)).
    int32_t wrap(int32_t inner) {
        int32_t w = node(DFG_EDGE_PRESEDENCE);
        cdfg_set_next(g, w, inner);
        cdfg_set_prev(g, inner, w);
        return w;
    }
    // A wrapped read of a declaration, with its dereferences, indices and address-of.
    int32_t var(int32_t decl, int32_t deref = 0, int32_t index = 0, int32_t addr = 0) {
        return wrap(port(DFG_INPUT_VAR, decl, deref, index, addr));
    }
    // The counts are written only when nonzero, so a plain read has no such attributes and the
    // typing must take their absence as zero. The declaration is set even when it is 0, which is
    // how the case without a declaration is made.
    int32_t port(int32_t kind, int32_t decl, int32_t deref = 0, int32_t index = 0, int32_t addr = 0) {
        int32_t p = node(kind);
        cdfg_set_node(g, p, DfgPort_DECL, decl);
        if (deref) cdfg_set_int(g, p, DfgPort_POINTERCNT, deref);
        if (index) cdfg_set_int(g, p, DfgPort_DIMCNT, index);
        if (addr) cdfg_set_int(g, p, DfgPort_ADDRFLG, addr);
        return p;
    }
    // root.member: the member's declaration and counts type the access.
    int32_t member(int32_t root_decl, int32_t member_decl, int32_t index = 0, int32_t addr = 0) {
        // The two fives are bait. s.m has depth 1 from the member's one dimension; if the root's
        // counts were subtracted as well, the depth would drop to 0 and the case would fail.
        int32_t root = port(DFG_INPUT_VAR, root_decl, 5, 5, 0); // the root's own counts do not count
        int32_t m = port(DFG_INPUT_VAR, member_decl, 0, index, addr);
        // Root and member point at each other, and the root is the node that gets wrapped. Typing
        // therefore has to go down through DfgPort_STRSON to reach the member's declaration.
        cdfg_set_node(g, root, DfgPort_STRSON, m);
        cdfg_set_node(g, m, DfgPort_STRPARENT, root);
        return wrap(root);
    }
    int32_t constant(const char *text) { return cdx_create_const(g, text, 0, 3, 0, 0, 1); }
    // An operand of 0 means none, and its attribute stays unset. The condition comes last: c ? f :
    // d is written op(CALC_LogCond, f, d, c), with the two arms as left and right.
    int32_t op(int32_t type, int32_t left, int32_t right = 0, int32_t cond = 0) {
        int32_t o = node(DFG_OPERATION);
        cdfg_set_int(g, o, DfgOpe_TYPE, type);
        if (left) cdfg_set_node(g, o, DfgOpe_LEFT, left);
        if (right) cdfg_set_node(g, o, DfgOpe_RIGHT, right);
        if (cond) cdfg_set_node(g, o, DfgOpe_COND, cond);
        return o;
    }
    // The callee is attached as the jump target, and nothing about its return type is copied onto
    // the call. The typing must read it from the function node and then take off the dereferences
    // applied to the result.
    int32_t call(int32_t function, int32_t dereferences = 0) {
        int32_t c = node(DFG_FUNC_CALL);
        cdfg_set_jump(g, c, function);
        if (dereferences) cdfg_set_int(g, c, DfgFuncCall_POINCNT, dereferences);
        return c;
    }
    // Besides rendering the type, this checks on each query that the returned code equals the
    // stored valtype. It uses EXPECT_EQ because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    std::string type_of(int32_t n) {
        ExprType t{};
        int32_t v = cdx_expr_type(g, n, &t);
        EXPECT_EQ(v, t.valtype);
        return show(t);
    }
};

// Comparisons and logical operators give signed int whatever their operands. Unary operators
// promote small integers but leave float alone, so -f is float while f + f is double. Shifts
// follow the left operand only: ui >> ll stays unsigned int. Compound assignment is typed like its
// arithmetic, hence double for i += f. A missing right operand counts as int, which turns c++ into
// int and leaves ll-- long long.
TEST(ExprType, Operations) {
    Expr e;
    struct Case {
        const char *what;
        int32_t expr;
        std::string type;
    } cases[] = {
        {"!f", e.op(CALC_Not, e.var(1)), show(INT, S)},
        {"f < d", e.op(CALC_Les, e.var(1), e.var(10)), show(INT, S)},
        {"f == fp", e.op(CALC_Eq, e.var(1), e.var(8)), show(INT, S)},
        {"f && d", e.op(CALC_LogAnd, e.var(1), e.var(10)), show(INT, S)},
        {"-c", e.op(CALC_Minus, e.var(2)), show(INT, S)},
        {"~uc", e.op(CALC_BitNot, e.var(3)), show(INT, S)},
        {"+b", e.op(CALC_Plus, e.var(16)), show(INT, S)},
        {"-ui", e.op(CALC_Minus, e.var(5)), show(INT, U)},
        {"-cp", e.op(CALC_Minus, e.var(9)), show(CHAR, S, 1)},
        {"-f", e.op(CALC_Minus, e.var(1)), show(FLOAT, S)},
        {"sh << 2", e.op(CALC_LeftShift, e.var(11), e.constant("2")), show(INT, S)},
        {"ll >> i", e.op(CALC_RightShift, e.var(7), e.var(4)), show(LLONG, S)},
        {"ui >> ll", e.op(CALC_RightShift, e.var(5), e.var(7)), show(INT, U)},
        {"f + f", e.op(CALC_Add, e.var(1), e.var(1)), show(DOUBLE, S)},
        {"f * 2.0f", e.op(CALC_Mul, e.var(1), e.constant("2.0f")), show(DOUBLE, S)},
        {"fp + i", e.op(CALC_Add, e.var(8), e.var(4)), show(FLOAT, S, 1)},
        {"uc + i", e.op(CALC_Add, e.var(3), e.var(4)), show(INT, S)},
        {"ui + l", e.op(CALC_Add, e.var(5), e.var(6)), show(LONG, U)},
        {"ui + ll", e.op(CALC_Sub, e.var(5), e.var(7)), show(LLONG, S)},
        {"ui + 1", e.op(CALC_Add, e.var(5), e.constant("1")), show(INT, U)},
        {"i + 0xFFFFFFFF", e.op(CALC_Add, e.var(4), e.constant("0xFFFFFFFF")), show(INT, U)},
        {"i % 10L", e.op(CALC_Mod, e.var(4), e.constant("10L")), show(LONG, S)},
        {"c ? f : d", e.op(CALC_LogCond, e.var(1), e.var(10), e.var(2)), show(DOUBLE, S)},
        {"i += f", e.op(CALC_AddEqu, e.var(4), e.var(1)), show(DOUBLE, S)},
        {"c++ (no right operand: int)", e.op(CALC_IncP, e.var(2)), show(INT, S)},
        {"ll--", e.op(CALC_DeclP, e.var(7)), show(LLONG, S)},
        {"(ui + l) * d", e.op(CALC_Mul, e.op(CALC_Add, e.var(5), e.var(6)), e.var(10)), show(DOUBLE, S)},
        {"((ui))", e.wrap(e.wrap(e.port(DFG_INPUT_VAR, 5))), show(INT, U)},
        {"an operation without code or operands", e.node(DFG_OPERATION), show(INT, S)},
    };
    // All expressions are already built in the one shared graph when the first is typed, so these
    // queries run over a graph holding every case.
    for (const Case &c : cases) EXPECT_EQ(e.type_of(c.expr), c.type) << c.what;
}

// The depth is the declared pointers plus dimensions, less dereferences and indices, plus one for
// address-of. For fa with two dimensions, fa[i] gives 2 - 1 = 1 and &fa[i][j] gives 2 - 2 + 1 = 1.
// Three dereferences of ipp would give -1, and the depth stops at 0. Struct links come from the
// declaration, so s and sp share 20 but have their own struct nodes, 21 and 24.
TEST(ExprType, VariablesAndMembers) {
    Expr e;
    struct Case {
        const char *what;
        int32_t expr;
        std::string type;
    } cases[] = {
        {"fa (decays)", e.var(12), show(FLOAT, S, 2)},
        {"fa[i][j]", e.var(12, 0, 2), show(FLOAT, S)},
        {"fa[i]", e.var(12, 0, 1), show(FLOAT, S, 1)},
        {"&fa[i][j]", e.var(12, 0, 2, 1), show(FLOAT, S, 1)},
        {"*ipp", e.var(13, 1), show(INT, S, 1)},
        {"**ipp", e.var(13, 2), show(INT, S)},
        {"***ipp stays at 0", e.var(13, 3), show(INT, S)},
        {"&i", e.var(4, 0, 0, 1), show(INT, S, 1)},
        {"s", e.var(14), show(STRUCT, 0, 0, 20, 21, 23)},
        {"&s", e.var(14, 0, 0, 1), show(STRUCT, 0, 1, 20, 21, 23)},
        {"sp", e.var(15), show(STRUCT, 0, 1, 20, 24, 0)},
        {"s.m (the member's own declaration)", e.member(14, 22), show(FLOAT, S, 1)},
        {"s.m[k]", e.member(14, 22, 1), show(FLOAT, S)},
        {"&sp->m[k]", e.member(15, 26, 1, 1), show(FLOAT, S, 1)},
        {"output port y", e.port(DFG_OUTPUT_VAR, 7), show(LLONG, S)},
        {"a port without declaration", e.port(DFG_INPUT_VAR, 0), show(INT, S)},
        {"an enumerator", e.port(DFG_INPUT_PARA, 6), show(INT, S)},
        {"a string", e.node(DFG_INPUT_STRING), show(INT, S)},
        {"no node", 0, show(INT, S)},
    };
    for (const Case &c : cases) EXPECT_EQ(e.type_of(c.expr), c.type) << c.what;
    ExprType t{};
    // cdx_var_type is given the bare port, without the wrapper that var() adds. One dereference of
    // fp leaves depth 1 - 1 = 0, a plain float.
    EXPECT_EQ(cdx_var_type(e.g, e.port(DFG_INPUT_VAR, 8, 1), &t), FLOAT);
    EXPECT_EQ(show(t), show(FLOAT, S));
}

TEST(ExprType, CallsAndCasts) {
    Expr e;
    int32_t library = e.node(DFG_FUNC_CALL); // sqrt: the call carries its return type
    cdfg_set_int(e.g, library, DfgFuncCall_FUNC_RETTYPE, DOUBLE);
    cdfg_set_int(e.g, library, DfgFuncCall_FUNC_SIGNED, S);
    // With neither a jump nor a return type set, the valtype falls back to int while the sign
    // stays 0, not S.
    int32_t implicit = e.node(DFG_FUNC_CALL); // an undeclared function: int
    // Two declared pointers less one dereference leave depth 1. The return declaration and typedef
    // links are expected in the result even though the valtype is CHAR; a cast treats such links
    // differently.
    int32_t ptr_call = e.node(DFG_FUNC_CALL);
    cdfg_set_int(e.g, ptr_call, DfgFuncCall_FUNC_RETTYPE, CHAR);
    cdfg_set_int(e.g, ptr_call, DfgFuncCall_FUNC_POINTERCNT, 2);
    cdfg_set_int(e.g, ptr_call, DfgFuncCall_POINCNT, 1);
    cdfg_set_node(e.g, ptr_call, DfgFuncCall_FUNC_RETDECL, 32);
    cdfg_set_node(e.g, ptr_call, DfgFuncCall_FUNC_TYPEDEFLINK, 23);
    // Node 1 is the declaration of the float f. The expected SHORT shows that the call's own
    // return type is used when the jump target is not a function.
    int32_t not_function = e.call(1); // a jump that names no function
    cdfg_set_int(e.g, not_function, DfgFuncCall_FUNC_RETTYPE, SHORT);
    int32_t cast_uc = e.node(DFG_SPEC);
    cdfg_set_int(e.g, cast_uc, DfgSpec_VALTYPE, CHAR);
    cdfg_set_int(e.g, cast_uc, DfgSpec_SIGNED, U);
    // The operand follows the cast through its next link. It is a float, yet the result must be
    // unsigned char, so the cast decides the type.
    cdfg_set_next(e.g, cast_uc, e.var(1));
    // This cast and the two after it have no operand at all, so their type has to come from the
    // DFG_SPEC node alone.
    int32_t cast_fp = e.node(DFG_SPEC);
    cdfg_set_int(e.g, cast_fp, DfgSpec_VALTYPE, FLOAT);
    cdfg_set_int(e.g, cast_fp, DfgSpec_SIGNED, S);
    cdfg_set_int(e.g, cast_fp, DfgSpec_POINTERCNT, 1);
    // No sign and no origin node are set here, so both are expected as 0, while the struct node
    // and the typedef carry over.
    int32_t cast_struct = e.node(DFG_SPEC);
    cdfg_set_int(e.g, cast_struct, DfgSpec_VALTYPE, STRUCT);
    cdfg_set_node(e.g, cast_struct, DfgSpec_STRUCTNODE, 32);
    cdfg_set_node(e.g, cast_struct, DfgSpec_TYPEDEFLINK, 23);
    // The struct link is set on a cast to INT and must be dropped, since a cast keeps links only
    // for a struct valtype.
    int32_t cast_links_ignored = e.node(DFG_SPEC);
    cdfg_set_int(e.g, cast_links_ignored, DfgSpec_VALTYPE, INT);
    cdfg_set_int(e.g, cast_links_ignored, DfgSpec_SIGNED, S);
    cdfg_set_node(e.g, cast_links_ignored, DfgSpec_STRUCTNODE, 32);
    struct Case {
        const char *what;
        int32_t expr;
        std::string type;
    } cases[] = {
        {"h() returns unsigned short *", e.call(30), show(SHORT, U, 1)},
        {"*h()", e.call(30, 1), show(SHORT, U, 0)},
        {"**h() leaves a plain value", e.call(30, 2), show(SHORT, U, 0)},
        {"mk() returns a struct", e.call(31), show(STRUCT, 0, 0, 0, 32, 23)},
        {"sqrt(x)", library, show(DOUBLE, S)},
        {"undeclared f()", implicit, show(INT, 0)},
        {"*p() of char **", ptr_call, show(CHAR, 0, 1, 0, 32, 23)},
        {"jump to a declaration", not_function, show(SHORT, 0)},
        {"(unsigned char)f", cast_uc, show(CHAR, U)},
        {"(float *)", cast_fp, show(FLOAT, S, 1)},
        {"(struct pt_t)", cast_struct, show(STRUCT, 0, 0, 0, 32, 23)},
        {"(int) with stray struct links", cast_links_ignored, show(INT, S)},
        {"(unsigned char)f + i", e.op(CALC_Add, cast_uc, e.var(4)), show(INT, S)},
        {"h() + 1", e.op(CALC_Add, e.call(30), e.constant("1")), show(SHORT, U, 1)},
    };
    // For h, which returns one pointer level, *h() gives 1 - 1 = 0 and **h() stays at 0 instead of
    // going negative. For mk, the return declaration 32 lands in the struct node field and the
    // origin stays 0.
    for (const Case &c : cases) EXPECT_EQ(e.type_of(c.expr), c.type) << c.what;
}

} // namespace
