// Constant evaluation: C expressions over literals, built in the front end's
// shapes, folded to one literal whose text has the C type and value of the
// expression.
#include <gtest/gtest.h>

#include <string>

#include "cbuild.h"
#include "cexpr.h"
#include "constant_eval.h"

namespace {

// The text of what an expression folds to, "-" when the whole expression
// does not fold.
std::string folded_text(const std::string &expression) {
    CBuild c;
    ExprBuilder b(c);
    int32_t e = b.parse(expression);
    int32_t r = cfold_expression(c.g, e);
    if (!r || r == e) return "-";
    int32_t constant = cfold_strip_parens(c.g, r);
    if (cdfg_kind(c.g, constant) != DFG_INPUT_CONST) return "?";
    return cdfg_get_string(c.g, constant, DfgInputCnst_STRVALUE);
}

struct FoldCase {
    const char *expression;
    std::string text;
};

TEST(ConstantEval, ExpressionsFoldToLiteralsOfTheirType) {
    const std::string zeros32(32, '0');
    const FoldCase cases[] = {
        // int arithmetic; the bases of the operands merge, hexadecimal first
        {"1 + 2", "3"},
        {"0x10 + 1", "0x11"},
        {"010 * 2", "020"},
        {"0 + 8", "010"}, // the text 0 is octal
        {"017 & 0x0F", "0xf"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"-7 % 2", "-1"},
        {"-1 >> 1", "-1"},
        {"1 + 2 + 3", "6"},
        {"2 * (3 + 4)", "14"},
        {"100000 * 100000", "1410065408"}, // wraps at 32 bits
        // a negative signed result is decimal: 0xffffffff would be unsigned
        {"0x1 - 0x2", "-1"},
        {"010 - 011", "-1"},
        // unsigned int, long, long long and their mixes
        {"5U - 10U", "4294967291U"},
        {"3U - 5", "4294967294U"},
        {"0xFFFFFFFF + 1", "0x0U"},
        {"0x1U + 0x2", "0x3U"},
        {"0x80000000 >> 4", "0x8000000U"}, // logical shift of an unsigned int
        {"10UL + 5", "15LU"},
        {"0x10L + 1", "0x11L"},
        {"2147483647L - 1L", "2147483646L"},
        {"10LL * 3U", "30LL"},
        {"10ULL * 3", "30LLU"},
        {"-10LL * 3U", "-30LL"},
        {"-2 + 1ULL", "18446744073709551615LLU"},
        {"0x7FFFFFFFFFFFFFFFLL + 1LL", "-"},
        {"1LL << 33", "8589934592LL"},
        // comparisons and logic are int 1 or 0
        {"5 > 3", "1"},
        {"5L > 3L", "1"},
        {"-1 < 0U", "0"}, // compared as unsigned
        {"0xFFFFFFFF > 0", "1"},
        {"2 && 0", "0"},
        {"0 || 3", "1"},
        {"1.0 == 1.0", "1"},
        {"1 && 0.0", "0"},
        {"0.1 != 0.1f", "1"},
        // shift counts are taken modulo the width
        {"1 << 33", "2"},
        {"1 << 32", "1"},
        {"1LL << 64", "1LL"},
        {"-1 >> 40", "-1"},
        {"1 << 2LL", "4"},
        {"1 << 1.0", "-"},
        // one operand
        {"-(1LL)", "-1LL"},
        {"-5U", "4294967291U"},
        {"~0UL", "4294967295LU"},
        {"~5", "-6"},
        {"!5", "0"},
        {"!0.0", "1"},
        {"~1.0", "-"},
        {"+5", "5"}, // the parenthesis around the constant
        // floating point
        {"1.0 / 3.0", "0.33333333333333331482961625624739"},
        {"1.0f + 2.0f", "3." + zeros32 + "F"},
        {"1.0f / 3.0f", "0.33333334326744079589843750000000F"},
        {"0.5f * 3", "1.5" + zeros32.substr(1) + "F"},
        {"1e3 + 1", "1001." + zeros32},
        {"1.5L * 2", "3.000000L"},
        {"1.0L / 4.0L", "0.25" + zeros32.substr(2) + "L"},
        {"-0.0 * 1.0", "-0." + zeros32},
        {"-2.5", "-2.5" + zeros32.substr(1)},
        {"5.0 % 2.0", "-"},
        {"1.0 << 2", "-"},
        // division and remainder by zero give the zero of the result type
        {"10 / 0", "00"},
        {"10 % 0", "00"},
        {"10L % 0L", "00L"},
        {"7U / 0U", "00U"},
        {"1.5 / 0.0", "0." + zeros32},
        {"1.5L / 0.0L", "0.000000L"},
        {"0.0 / 0.0", "0." + zeros32},
        // results no literal can give exactly stay unfolded
        {"0x7fffffff + 0x1", "-"},  // the most negative int
        {"1 << 31", "-"},
        {"-2147483647 - 1", "-"},
        {"(-2147483647 - 1) / -1", "-"},
        {"-2147483647 / -1", "2147483647"},
        {"0x80000000 / -1", "0x0U"}, // unsigned: -1 is the largest value
        {"0x7fffffffL + 0x1L", "-"},
        {"1e308 * 10.0", "-"},      // infinity
        {"1e-20 * 1e-20", "-"},     // below the 32 decimals
        {"1.2345678L * 1.0L", "-"}, // more digits than the six decimals
        // operands whose text is no literal of the type its letters give
        {"4294967295 + 0", "-"},    // C makes this decimal a long long
        {"2147483648 + 0", "-"},
        {"0x100000000 + 0", "-"},
        {"4294967296U + 1", "-"},
        {"1000000000000000000000000000000 + 1", "-"},
        {"'a' + 1", "-"},
        {"08 + 1", "-"},
        {"3 ? 1 : 2", "-"},
    };
    for (const FoldCase &k : cases) EXPECT_EQ(folded_text(k.expression), k.text) << k.expression;
    // Texts longer than any fixed buffer: a 5000-digit literal is too large
    // for a double, a 5000-digit integer for every integer type.
    EXPECT_EQ(folded_text(std::string(5000, '9') + ".0 * 1.0"), "-");
    EXPECT_EQ(folded_text(std::string(5000, '7') + " + 1"), "-");
}

TEST(ConstantEval, LargeResultsAreHeldWhole) {
    // 1e300 prints with its 301 digits and 32 decimals; a long double of
    // 1e4001 with over four thousand digits.
    std::string big = folded_text("1e200 * 1e100");
    EXPECT_EQ(big.size(), 301u + 1 + 32);
    EXPECT_EQ(big.substr(0, 5), "10000");
    std::string huge = folded_text("1e4000L * 10.0L");
    EXPECT_GT(huge.size(), 4000u);
    EXPECT_EQ(huge.back(), 'L');
    EXPECT_EQ(folded_text("1e4932L * 10.0L"), "-"); // beyond the largest long double
}

TEST(ConstantEval, ReplacementIsANewConstantBehindAParenthesis) {
    CBuild c;
    int32_t one = c.num("1"), two = c.num("2");
    int32_t add = c.op(CALC_Add, one, two);
    cdfg_set_file_name(c.g, add, "a.c");
    cdfg_set_line(c.g, add, 7);
    cdfg_set_column(c.g, add, 9);
    int32_t r = cfold_operation(c.g, add);
    ASSERT_GT(r, add);
    EXPECT_EQ(cdfg_kind(c.g, r), DFG_EDGE_PRESEDENCE);
    int32_t k = cdfg_next(c.g, r);
    EXPECT_EQ(cdfg_kind(c.g, k), DFG_INPUT_CONST);
    EXPECT_EQ(cdfg_prev(c.g, k), r);
    EXPECT_STREQ(cdfg_get_string(c.g, k, DfgInputCnst_STRVALUE), "3");
    EXPECT_EQ(cdfg_get_int(c.g, k, DfgInputCnst_INTVALUE), 3);
    EXPECT_EQ(cdfg_get_int(c.g, k, DfgInputCnst_BASE), 3);
    for (int32_t n : {r, k}) {
        EXPECT_STREQ(cdfg_file_name(c.g, n), "a.c");
        EXPECT_EQ(cdfg_line(c.g, n), 7);
        EXPECT_EQ(cdfg_column(c.g, n), 9);
    }
    // The operation keeps its operands; it is the caller that unlinks it.
    EXPECT_EQ(cdfg_get_node(c.g, add, DfgOpe_LEFT), one);
}

TEST(ConstantEval, IntValueAndBaseOfResults) {
    struct Row {
        const char *expression;
        int32_t int_value, base;
    };
    const Row rows[] = {
        {"0x10 + 1", 17, 4}, {"010 * 2", 16, 2},      {"0x1 - 0x2", -1, 3},   {"5U - 10U", -5, 3},
        {"1LL << 33", 0, 3}, {"5 > 3", 1, 3},         {"7.9 * 1.0", 7, 3},    {"-7.9 * 1.0", -7, 3},
        {"1e20 * 1.0", INT32_MAX, 3},                 {"-1e20 * 1.0", INT32_MIN, 3},
    };
    for (const Row &row : rows) {
        CBuild c;
        ExprBuilder b(c);
        int32_t r = cfold_expression(c.g, b.parse(row.expression));
        int32_t k = cfold_strip_parens(c.g, r);
        ASSERT_EQ(cdfg_kind(c.g, k), DFG_INPUT_CONST) << row.expression;
        EXPECT_EQ(cdfg_get_int(c.g, k, DfgInputCnst_INTVALUE), row.int_value) << row.expression;
        EXPECT_EQ(cdfg_get_int(c.g, k, DfgInputCnst_BASE), row.base) << row.expression;
    }
}

TEST(ConstantEval, UnaryPlusGivesItsParenthesis) {
    CBuild c;
    int32_t wrapped = c.num("5");
    int32_t plus = c.op(CALC_Plus, wrapped);
    EXPECT_EQ(cfold_operation(c.g, plus), wrapped);
    // A bare constant: the operation itself, so nothing changes.
    int32_t bare = cdx_create_const(c.g, "5", 5, 3, 0, 0, 0);
    int32_t plus2 = c.op(CALC_Plus, bare);
    EXPECT_EQ(cfold_operation(c.g, plus2), plus2);
}

TEST(ConstantEval, OperandsThatAreNotConstantsStay) {
    CBuild c;
    int32_t x = c.decl("x", DECL_VALTYPE_INT);
    int32_t cast = c.node(DFG_SPEC);
    cdfg_set_int(c.g, cast, DfgSpec_VALTYPE, DECL_VALTYPE_FLOAT);
    int32_t one = c.num("1");
    cdfg_set_next(c.g, cast, one);
    cdfg_set_prev(c.g, one, cast);
    EXPECT_EQ(cfold_expression(c.g, c.op(CALC_Div, cast, c.num("3"))), 0); // (float)1 / 3
    EXPECT_EQ(cfold_expression(c.g, c.op(CALC_Add, c.ref(x), c.num("3"))), 0);
    // A dereferenced sum is no value to fold.
    int32_t deref = c.op(CALC_Add, c.num("1"), c.num("2"));
    cdfg_set_int(c.g, deref, DfgOpe_POINNUM, 1);
    EXPECT_EQ(cfold_operation(c.g, deref), 0);
}

TEST(ConstantEval, DivisionByZeroWarnsWithFileAndLine) {
    CBuild c;
    int32_t div = c.op(CALC_Div, c.num("10"), c.num("0"));
    cdfg_set_file_name(c.g, div, "f.c");
    cdfg_set_line(c.g, div, 12);
    testing::internal::CaptureStdout();
    int32_t r = cfold_operation(c.g, div);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(r, 0);
    EXPECT_EQ(out, "marnox : Warning : Division by zero in constant expression, f.c:12\n");
}

// ---- Declarations -----------------------------------------------------------------------

TEST(ConstantEval, DimensionsFoldAndGetTheirSize) {
    CBuild c;
    ExprBuilder b(c);
    int32_t a = c.dims(c.decl("a", DECL_VALTYPE_INT), {b.parse("2 * 8"), b.parse("(1 + 2) * 3"), b.parse("4")});
    // A parenthesis node around an operation is not entered.
    int32_t paren = c.node(DFG_EDGE_PRESEDENCE);
    int32_t inner = b.parse("2 * 8");
    cdfg_set_next(c.g, paren, inner);
    cdfg_set_prev(c.g, inner, paren);
    int32_t bp = c.dims(c.decl("b", DECL_VALTYPE_INT), {paren});
    EXPECT_EQ(cfold_dimensions(c.g, a), 0);
    cfold_dimensions(c.g, bp);
    std::vector<std::string> texts;
    std::vector<int32_t> sizes;
    for (int32_t d = cdfg_get_node(c.g, a, CfgDecl_DIMNODE); d; d = cdfg_next(c.g, d)) {
        int32_t node = cdfg_get_node(c.g, d, DfgDim_NODE);
        EXPECT_EQ(cdfg_prev(c.g, node), d);
        texts.push_back(c.text(node));
        sizes.push_back(cdfg_get_int(c.g, d, DfgDim_CNT));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"16", "9", "4"}));
    EXPECT_EQ(sizes, (std::vector<int32_t>{16, 9, 0}));
    int32_t bdim = cdfg_get_node(c.g, bp, CfgDecl_DIMNODE);
    EXPECT_EQ(cdfg_get_node(c.g, bdim, DfgDim_NODE), paren);
    EXPECT_EQ(cdfg_get_int(c.g, bdim, DfgDim_CNT), 0);
}

TEST(ConstantEval, DeclarationFoldsInitialiserListsAndStructMembers) {
    CBuild c;
    ExprBuilder b(c);
    int32_t t = c.decl("t", DECL_VALTYPE_INT);
    c.init(t, b.parse("3 * 4"));
    int32_t list = c.decl("l", DECL_VALTYPE_INT);
    c.dims(list, {b.parse("1 + 1")});
    c.init(list, c.brace({b.parse("1 + 1"), c.brace({b.parse("2 * 2")}), b.parse("5")}));
    int32_t member = c.dims(c.decl("m", DECL_VALTYPE_INT), {b.parse("6 / 2")});
    int32_t s = c.struct_decl("s", 0, c.structure("tag", {member}));
    for (int32_t d : {t, list, s}) EXPECT_EQ(cfold_declaration(c.g, d), 0);
    EXPECT_EQ(c.text(cdfg_get_node(c.g, t, CfgDecl_INIT)), "12");
    EXPECT_EQ(cdfg_prev(c.g, cdfg_get_node(c.g, t, CfgDecl_INIT)), t);
    int32_t first = cdfg_get_node(c.g, cdfg_get_node(c.g, list, CfgDecl_INIT), CfgMemberList_MEMBER);
    EXPECT_EQ(c.text(cdfg_get_node(c.g, first, CfgMember_SIGNAL)), "2");
    int32_t nested = cdfg_get_node(c.g, cdfg_next(c.g, first), CfgMemberList_MEMBER);
    EXPECT_EQ(c.text(cdfg_get_node(c.g, nested, CfgMember_SIGNAL)), "4");
    EXPECT_EQ(cdfg_get_int(c.g, cdfg_get_node(c.g, member, CfgDecl_DIMNODE), DfgDim_CNT), 3);
}

TEST(ConstantEval, StructReachingItselfEnds) {
    CBuild c;
    int32_t member = c.decl("m", DECL_VALTYPE_STRUCT);
    int32_t st = c.structure("loop", {member});
    cdfg_set_node(c.g, member, CfgDecl_STRUCTNODE, st); // a broken graph: the member holds its own struct
    int32_t d = c.struct_decl("v", 0, st);
    EXPECT_EQ(cfold_declaration(c.g, d), 0);
}

} // namespace
