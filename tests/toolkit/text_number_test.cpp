// Text and number utilities and the coded-message reporter, as tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit.h"

namespace {

// Fields as texts, "(null)" for a null field.
std::vector<std::string> texts(char **fields, int n) {
    // Reads only the first n entries, so the caller passes the count the splitter returned.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(fields[i] ? fields[i] : "(null)");
    return out;
}

using Fields = std::vector<std::string>;

// Runs of delimiters count as one and never give empty tokens, so ",,," yields an empty list, not
// null. Null comes back only for a null text or null delimiters in these cases.
TEST(Text, Tokenize) {
    struct Row { const char *text, *delims; Fields want; } rows[] = {
        {"  a,b,,c ", " ,", {"a", "b", "c"}},
        {"", " ", {}},
        {",,,", ",", {}},
        {"one", ",", {"one"}},
        {"x\ty z", " \t", {"x", "y", "z"}},
    };
    for (const Row &r : rows) {
        char **tokens = tk_tokenize(r.text, r.delims);
        ASSERT_NE(tokens, nullptr);
        Fields got;
        // The list ends with a null pointer, and the one tk_free below is the only release the
        // caller makes.
        for (char **t = tokens; *t; ++t) got.push_back(*t);
        EXPECT_EQ(got, r.want) << r.text;
        tk_free(tokens);
    }
    EXPECT_EQ(tk_tokenize(nullptr, " "), nullptr);
    EXPECT_EQ(tk_tokenize("a", nullptr), nullptr);
}

// At most n fields are filled and the surplus text is dropped: n = 2 on "a b c d" gives "a" and
// "b" only.
TEST(Text, Split) {
    struct Row { int n; const char *text; Fields want; } rows[] = {
        {5, "  a  b c ", {"a", "b", "c"}},
        {2, "a b c d", {"a", "b"}},
        {3, "   ", {}},
        {1, "only", {"only"}},
    };
    for (const Row &r : rows) {
        // The splitter takes a writable buffer, so the literal is copied first, and buf has to
        // live as long as the fields are read.
        std::string buf = r.text;
        char *fields[8] = {};
        int n = tk_split(r.n, fields, buf.data(), " ");
        EXPECT_EQ(texts(fields, n), r.want) << r.text;
    }
}

// strtok keeps its position in hidden state. Had the splitters used it, the last call here would
// go on inside inner instead of returning "q".
TEST(Text, SplitLeavesTheCallersStrtokScanAlone) {
    char outer[] = "p q r";
    char *first = std::strtok(outer, " ");
    char inner[] = "x y";
    char *fields[2];
    tk_split(2, fields, inner, " ");
    tk_split_rest(2, fields, inner, " ");
    EXPECT_STREQ(first, "p");
    EXPECT_STREQ(std::strtok(nullptr, " "), "q");
}

// The last field takes the rest of the text unsplit. Only one delimiter is used up before it, so
// "key  two words " keeps the second blank and the trailing one. The count can include a null last
// field, as "a b" with n = 3 returns 3, so callers have to test that field.
TEST(Text, SplitRest) {
    struct Row { int n; const char *text; int count; Fields want; } rows[] = {
        {3, "a b c d", 3, {"a", "b", "c d"}},
        {3, "a b", 3, {"a", "b", "(null)"}},
        {3, "a", 1, {"a"}},
        {3, "a b ", 3, {"a", "b", "(null)"}},
        {2, "key  two words ", 2, {"key", " two words "}},
        {2, "  lead rest", 2, {"lead", "rest"}},
        {2, "", 0, {}},
    };
    for (const Row &r : rows) {
        std::string buf = r.text;
        char *fields[8] = {};
        int n = tk_split_rest(r.n, fields, buf.data(), " ");
        EXPECT_EQ(n, r.count) << r.text;
        EXPECT_EQ(texts(fields, n), r.want) << r.text;
    }
}

// Delimiters inside quotes belong to the field, and the quotes themselves are dropped. An empty
// pair gives an empty field, a closing quote ends the field even without a delimiter after it, and
// an unclosed quote runs to the end of the text.
TEST(Text, SplitQuoted) {
    struct Row { int n; const char *text; Fields want; } rows[] = {
        {5, "x \"y z\"", {"x", "y z"}},
        {5, "\"\"", {""}},
        {5, "a  b", {"a", "b"}},
        {5, "\"q\"r s", {"q", "r", "s"}},
        {5, "a,\"b,c\",d", {"a", "b,c", "d"}},
        {2, "a \"b c\" d e", {"a", "b c"}},
        {1, "a b", {"a"}},
        {5, "\"open to end", {"open to end"}},
    };
    for (const Row &r : rows) {
        std::string buf = r.text;
        char *fields[8] = {};
        int n = tk_split_quoted(r.n, fields, buf.data(), " ,");
        EXPECT_EQ(texts(fields, n), r.want) << r.text;
    }
}

TEST(Text, CharacterTestsAndCase) {
    EXPECT_EQ(tk_char_in('b', "abc"), 1);
    EXPECT_EQ(tk_char_in('z', "abc"), 0);
    // Unlike strchr, the test does not match the terminating zero.
    EXPECT_EQ(tk_char_in('\0', "abc"), 0);
    // This checks characters, not number syntax: digits, minus and point pass in any arrangement,
    // so "--.." and the empty text count as numeric while "+1" and "1e5" do not.
    struct Numeric { const char *text; int want; } numerics[] = {
        {"-1.5", 1}, {"", 1}, {"1e5", 0}, {"--..", 1}, {"12 ", 0}, {"+1", 0}};
    for (const Numeric &r : numerics) EXPECT_EQ(tk_is_numeric(r.text), r.want) << r.text;

    char trim[] = "word \t \t";
    tk_trim_right(trim);
    EXPECT_STREQ(trim, "word");
    // Only blanks and tabs are trimmed, so a final newline stops the trimming.
    char keep[] = " lead\n";
    tk_trim_right(keep);
    EXPECT_STREQ(keep, " lead\n");

    // Only ASCII letters change; the byte 0xc4 stays as it is both ways. The return value points
    // at the terminating zero.
    char mixed[] = "MiXeD_09\xc4";
    char *end = tk_to_lower(mixed);
    EXPECT_STREQ(mixed, "mixed_09\xc4");
    EXPECT_EQ(end, mixed + std::strlen(mixed));
    end = tk_to_upper(mixed);
    EXPECT_STREQ(mixed, "MIXED_09\xc4");
    EXPECT_EQ(*end, '\0');
}

TEST(Numbers, Format) {
    char b[TK_NUMBER_BUFFER];
    // Form 1 is hexadecimal, 2 octal and 0 decimal. The result is the length of the whole text,
    // prefix included.
    struct Row { int32_t v; int uns, form; const char *text; int ret; } ints[] = {
        {255, 0, 1, "0xff", 4}, {8, 0, 2, "010", 3}, {-1, 0, 0, "-1", 2},
        {-1, 1, 0, "4294967295", 10}, {-1, 0, 1, "0xffffffff", 10}};
    for (const Row &r : ints) {
        EXPECT_EQ(tk_format_int(b, r.v, r.uns, r.form), r.ret);
        EXPECT_STREQ(b, r.text);
    }
    // Here the result leaves out the prefix, unlike the 32-bit version: "0xff" returns 2, not 4. A
    // caller that advances by the result has to allow for that.
    struct LRow { int64_t v; int uns, form; const char *text; int ret; } longs[] = {
        {255, 0, 1, "0xff", 2}, {8, 0, 2, "010", 2}, {-5, 0, 3, "-5", 2},
        {-1, 1, 0, "18446744073709551615", 20}, {INT64_MIN, 0, 2, "01000000000000000000000", 22}};
    for (const LRow &r : longs) {
        EXPECT_EQ(tk_format_llong(b, r.v, r.uns, r.form), r.ret) << r.text;
        EXPECT_STREQ(b, r.text);
    }
}

TEST(Numbers, Parse) {
    // "08" is read as decimal because an 8 directly follows the zero, whereas "018" starts as
    // octal and stops at the 8, giving 1. Decimal values beyond the range are clamped, but
    // hexadecimal ones keep their bits, so 0xffffffff becomes -1.
    struct Row { const char *text; int32_t want; } ints[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"017", 15}, {"08", 8}, {"-12abc", -12}, {"abc", 0}, {"", 0},
        {"0", 0}, {"  42", 42}, {"+7", 7}, {"0xffffffff", -1}, {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN}, {"0x", 0}, {"018", 1}};
    for (const Row &r : ints) EXPECT_EQ(tk_parse_int(r.text), r.want) << r.text;
    EXPECT_EQ(tk_parse_int(nullptr), 0);
    struct LRow { const char *text; int64_t want; } longs[] = {
        {"0x1F", 31}, {"017", 15}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", INT64_MAX}, {"0xffffffffffffffff", -1}, {"12345678901", 12345678901LL}};
    for (const LRow &r : longs) EXPECT_EQ(tk_parse_llong(r.text), r.want) << r.text;
}

TEST(Numbers, WidthsAndMasks) {
    EXPECT_EQ(tk_bit_width(0), 1);
    EXPECT_EQ(tk_bit_width(8), 4);
    EXPECT_EQ(tk_bit_width(UINT32_MAX), 32);
    EXPECT_EQ(tk_bit_width_llong(UINT64_MAX), 64);
    // The signed width is that of the magnitude plus one sign bit: -4 needs 3 + 1 = 4, and
    // INT32_MIN needs 32 + 1 = 33. Zero is the exception with 1.
    struct Row { int32_t v; int want; } signeds[] = {{0, 1}, {1, 2}, {-1, 2}, {-4, 4}, {INT32_MIN, 33}};
    for (const Row &r : signeds) EXPECT_EQ(tk_bit_width_signed(r.v), r.want) << r.v;
    EXPECT_EQ(tk_bit_width_signed_llong(INT64_MIN), 65);
    EXPECT_EQ(tk_abs_llong(-5), 5);
    // INT64_MIN has no positive counterpart and comes back unchanged, so the result can be
    // negative.
    EXPECT_EQ(tk_abs_llong(INT64_MIN), INT64_MIN);
    EXPECT_EQ(tk_low_mask(3), 7u);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so these widths need a case of
    // their own that gives all ones.
    EXPECT_EQ(tk_low_mask(32), UINT32_MAX);
    EXPECT_EQ(tk_low_mask(40), UINT32_MAX);
    EXPECT_EQ(tk_low_mask(0), 0u);
    EXPECT_EQ(tk_low_mask_llong(64), UINT64_MAX);
    EXPECT_EQ(tk_low_mask_llong(33), 0x1FFFFFFFFull);
}

int g_callback_calls = 0;
// Returns 100 on its first call, a value that cannot be mistaken for the length of the short
// message.
int callback() { return ++g_callback_calls * 100; }

TEST(Reporter, PrintsKindTextAndCode) {
    // Kind 3 is neither error nor warning: its text gets no prefix and neither counter moves.
    const TkMessage table[] = {
        {0, TK_MSG_ERROR, 26, "bad %s at %d", nullptr},
        {1, TK_MSG_WARNING, 0x1234, "odd", nullptr},
        {2, 3, 1, "note", callback},
    };
    int marker = 0;
    TkReporter *r = tk_reporter_new(table, &marker);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->stream, stderr);
    EXPECT_EQ(r->value, &marker);
    FILE *out = std::tmpfile();
    // Output is redirected from the default stderr to a temporary file so that it can be read
    // back.
    r->stream = out;
    EXPECT_GT(tk_report(r, 0, "x", 7), 0);
    tk_report(r, 1);
    EXPECT_EQ(tk_report(r, 2), 100);
    EXPECT_EQ(r->errors, 1);
    EXPECT_EQ(r->warnings, 1);
    // A stream opened for update has to be repositioned between writing and reading.
    std::rewind(out);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    // Codes are printed in hexadecimal, so 26 in the table appears as 0x1a.
    EXPECT_EQ(std::string(buf, n),
              "error:bad x at 7 (CODE0x1a).\n"
              "warning:odd (CODE0x1234).\n"
              "note (CODE0x1).\n");
    tk_free(r);
}

} // namespace
