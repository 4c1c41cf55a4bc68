// A C expression in the front end's shapes from its text, for tests:
// literals and variables behind one parenthesis node each, operations bare,
// source parentheses only grouping.
//
//   ExprBuilder b(c);
//   b.vars["y"] = y_decl;
//   int32_t e = b.parse("(1 + 2) * y");
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cbuild.h"

// Parses expression text by recursive descent and builds the nodes through a CBuild, which must
// outlive the builder. parse() starts at conditional(), which calls binary() for each precedence
// level down to unary(), and a parenthesis in unary() leads back to conditional(). All of them
// share the text and one position that moves forward as tokens are taken. Errors in the text
// become test failures rather than exceptions, and parsing goes on. Fill vars before calling
// parse().
class ExprBuilder {
public:
    explicit ExprBuilder(CBuild &c) : c_(c) {}

    // The declarations that names in the text refer to.
    std::map<std::string, int32_t> vars;

    // Resets the text and position but keeps vars, so one builder can parse several expressions.
    // Input left after a full expression, such as a stray ")", fails the test.
    int32_t parse(const std::string &text) {
        text_ = text;
        at_ = 0;
        int32_t e = conditional();
        skip();
        EXPECT_EQ(at_, text_.size()) << "unparsed rest of " << text;
        return e;
    }

private:
    CBuild &c_;
    std::string text_;
    size_t at_ = 0;

    void skip() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    // On a mismatch nothing but leading spaces is consumed, so callers can try one token after
    // another.
    bool take(const char *token) {
        skip();
        size_t n = std::strlen(token);
        // The position may equal the text length here; compare accepts that and reports a
        // mismatch, so the end needs no check of its own.
        if (text_.compare(at_, n, token) != 0) return false;
        // "<" must not take the first character of "<<" or "<=", and so on.
        if (n == 1 && at_ + 1 < text_.size() && std::strchr("<>&|=", token[0]) && std::strchr("<>&|=", text_[at_ + 1]))
            return false;
        at_ += n;
        return true;
    }

    int32_t conditional() {
        // Both branches recurse into conditional(), which makes the operator group to the right:
        // "a ? b : c ? d : e" is read as a ? b : (c ? d : e).
        int32_t cond = binary(0);
        if (!take("?")) return cond;
        int32_t yes = conditional();
        EXPECT_TRUE(take(":"));
        int32_t no = conditional();
        int32_t o = c_.op(CALC_LogCond, yes, no);
        // op() is given only the two branches, so the condition is attached by hand, with its prev
        // link leading back to the operation.
        cdfg_set_node(c_.g, o, DfgOpe_COND, cond);
        cdfg_set_prev(c_.g, cond, o);
        return o;
    }

    // Binary operators by C's precedence, loosest first.
    int32_t binary(int level) {
        // The row index is the level, and the first token that matches in a row wins. A longer
        // token therefore stands before its own first character, as "<=" does before "<".
        static const std::vector<std::vector<std::pair<const char *, int32_t>>> levels = {
            {{"||", CALC_LogOr}},
            {{"&&", CALC_LogAnd}},
            {{"|", CALC_Or}},
            {{"^", CALC_Xor}},
            {{"&", CALC_And}},
            {{"==", CALC_Eq}, {"!=", CALC_NotEq}},
            {{"<=", CALC_LesEq}, {">=", CALC_GreEq}, {"<<", -1}, {">>", -1}, {"<", CALC_Les}, {">", CALC_Gre}},
            {{"<<", CALC_LeftShift}, {">>", CALC_RightShift}},
            {{"+", CALC_Add}, {"-", CALC_Sub}},
            {{"*", CALC_Mul}, {"/", CALC_Div}, {"%", CALC_Mod}},
        };
        // Past the tightest row there are no binary operators left, and the recursion ends at an
        // operand.
        if (level == static_cast<int>(levels.size())) return unary();
        int32_t left = binary(level + 1);
        for (;;) {
            int32_t code = 0;
            for (const auto &[token, op] : levels[static_cast<size_t>(level)]) {
                size_t before = at_;
                if (take(token)) {
                    if (op < 0) at_ = before; // a shift: a tighter level's operator
                    else code = op;
                    break;
                }
            }
            // Zero stands for "no operator found", so no code in the table may be 0.
            if (!code) return left;
            // The right operand is read one level tighter, and the loop then reuses the result as
            // the left one. "8 - 3 - 2" thus becomes (8 - 3) - 2.
            left = c_.op(code, left, binary(level + 1));
        }
    }

    int32_t unary() {
        // A sign is an operation on what follows, so "-1" is a minus over the literal 1, and "--x"
        // is two negations, not a decrement.
        if (take("-")) return c_.op(CALC_Minus, unary());
        if (take("+")) return c_.op(CALC_Plus, unary());
        if (take("~")) return c_.op(CALC_BitNot, unary());
        if (take("!")) return c_.op(CALC_Not, unary());
        if (take("(")) {
            int32_t e = conditional();
            EXPECT_TRUE(take(")"));
            return e;
        }
        skip();
        size_t start = at_;
        if (at_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
            std::string name = text_.substr(start, at_ - start);
            auto found = vars.find(name);
            EXPECT_NE(found, vars.end()) << "unknown variable " << name;
            // An unknown name has already failed the test; the literal 0 only gives the caller a
            // node to go on with.
            return found == vars.end() ? c_.num("0") : c_.ref(found->second);
        }
        // Letters are accepted for hex digits, suffixes and exponents. A sign belongs to the
        // literal only right after an e or E outside hex: "1e-3" is one literal, while "0x1e-3"
        // stops before the minus and becomes a subtraction.
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.' ||
                                      text_[at_] == '\'' ||
                                      ((text_[at_] == '-' || text_[at_] == '+') && at_ > start &&
                                       std::strchr("eE", text_[at_ - 1]) && text_.compare(start, 2, "0x") != 0)))
            ++at_;
        // No progress means that an operand is missing, as at the end of "1 +".
        EXPECT_GT(at_, start) << "no literal at " << start << " in " << text_;
        return c_.num(text_.substr(start, at_ - start));
    }
};

