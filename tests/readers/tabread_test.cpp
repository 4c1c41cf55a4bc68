// The checked reader every table reader builds on: which words are numbers in
// their range, what a refusal says, and how lines are cut and refused.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "tabread.h"
#include "testutil.h"

namespace {

// Form is judged over the whole word before range: the long run of nines is out of range, but with
// an x behind it the word is no number at all. A sign is allowed, blanks around the digits are
// not, and both bounds belong to the range.
TEST(TabRead, WholeNumbers) {
    struct Row {
        const char *text;
        long long low, high;
        int result;
        long long value;
    } rows[] = {
        {"0", 0, 10, TABNUM_OK, 0},
        {"-0", 0, 10, TABNUM_OK, 0},
        {"+7", 0, 10, TABNUM_OK, 7},
        {"2147483647", TABREAD_INT_MIN, TABREAD_INT_MAX, TABNUM_OK, 2147483647},
        {"-2147483648", TABREAD_INT_MIN, TABREAD_INT_MAX, TABNUM_OK, -2147483647LL - 1},
        {"2147483648", TABREAD_INT_MIN, TABREAD_INT_MAX, TABNUM_RANGE, 0},
        {"4294967328", 1, 64, TABNUM_RANGE, 0}, // wrapped to 32 when read into an int
        {"9223372036854775807", 0, 9223372036854775807LL, TABNUM_OK, 9223372036854775807LL},
        {"9223372036854775808", 0, 9223372036854775807LL, TABNUM_RANGE, 0},
        {"-9223372036854775808", -9223372036854775807LL - 1, 0, TABNUM_OK, -9223372036854775807LL - 1},
        {"99999999999999999999999", 0, 10, TABNUM_RANGE, 0},
        {"99999999999999999999999x", 0, 10, TABNUM_FORM, 0},
        {"65", 1, 64, TABNUM_RANGE, 0},
        {"-5", 0, 10, TABNUM_RANGE, 0},
        {"abc", 0, 10, TABNUM_FORM, 0}, // read as 0 by atoi
        {"3x", 0, 10, TABNUM_FORM, 0},
        {"", 0, 10, TABNUM_FORM, 0},
        {"-", 0, 10, TABNUM_FORM, 0},
        {" 3", 0, 10, TABNUM_FORM, 0},
        {"3 ", 0, 10, TABNUM_FORM, 0},
        {"1.0", 0, 10, TABNUM_FORM, 0},
        {"0x10", 0, 100, TABNUM_FORM, 0},
    };
    for (const Row &r : rows) {
        // -99 is no row's expected value, so finding it afterwards proves that a refused word
        // leaves the caller's variable untouched.
        long long v = -99;
        EXPECT_EQ(tabnum_int(r.text, r.low, r.high, &v), r.result) << r.text;
        EXPECT_EQ(v, r.result == TABNUM_OK ? r.value : -99) << r.text;
    }
}

// Fractions, exponents and hexadecimal floats are accepted if complete, so "1e" and "0x" fail on
// form. The words inf and nan fail on form too, although strtold would take them. 1e99999 lies
// beyond long double itself and still has to come back as a range error, not as infinity.
TEST(TabRead, RealNumbers) {
    struct Row {
        const char *text;
        long double low, high;
        int result;
        long double value;
    } rows[] = {
        {"1.5", -10, 10, TABNUM_OK, 1.5L},
        {"-2e3", -1e4L, 0, TABNUM_OK, -2000},
        {"5.", 0, 10, TABNUM_OK, 5},
        {".5", 0, 10, TABNUM_OK, 0.5L},
        {"0x1p-2", 0, 1, TABNUM_OK, 0.25L},
        {"1e-400", 0, 1, TABNUM_OK, 1e-400L}, // an underflow in double is a value near 0
        {"1e999", -DBL_MAX, DBL_MAX, TABNUM_RANGE, 0},
        {"1e99999", -LDBL_MAX, LDBL_MAX, TABNUM_RANGE, 0},
        {"inf", -LDBL_MAX, LDBL_MAX, TABNUM_FORM, 0},
        {"nan", -LDBL_MAX, LDBL_MAX, TABNUM_FORM, 0},
        {"2", 0, 1, TABNUM_RANGE, 0},
        {"1e", 0, 10, TABNUM_FORM, 0},
        {".", 0, 10, TABNUM_FORM, 0},
        {"0x", 0, 10, TABNUM_FORM, 0},
        {"1.5x", 0, 10, TABNUM_FORM, 0},
        {"", 0, 10, TABNUM_FORM, 0},
    };
    for (const Row &r : rows) {
        long double v = -99;
        EXPECT_EQ(tabnum_real(r.text, r.low, r.high, &v), r.result) << r.text;
        EXPECT_EQ(v, r.result == TABNUM_OK ? r.value : -99) << r.text;
    }
}

TEST(TabRead, RefusalsNameFileLineFieldAndWord) {
    char text[TABREAD_MESSAGE_SIZE];
    // The control character and the quote are written as \x01 and \x22, so the quoted word stays
    // readable. The cut comes after 40 characters of the word, each escape counting as one: 1,
    // \x01, the quote and 37 of the 60 nines, then the dots.
    tabnum_describe_int(text, sizeof text, "the width", std::string("1\x01\"" + std::string(60, '9')).c_str(), 1, 64);
    EXPECT_EQ(std::string(text), "the width \"1\\x01\\x22" + std::string(37, '9') +
                                     "...\" is not a whole number from 1 to 64");

    testutil::ScratchDir dir;
    std::string path = dir.file("t.lst");
    testutil::write_file(path, "1 2\r\n\n3 x\n");
    TabReader r;
    // Opening gives 0 or -1. tabread_next then gives 1 for a line, 0 at the end of the file and -1
    // for a refused line.
    ASSERT_EQ(tabread_open(&r, path.c_str(), 100), 0);
    ASSERT_EQ(tabread_next(&r), 1);
    EXPECT_STREQ(r.text, "1 2"); // the carriage return is dropped
    ASSERT_EQ(tabread_next(&r), 1);
    EXPECT_STREQ(r.text, "");
    ASSERT_EQ(tabread_next(&r), 1);
    char *w[2];
    // The result is the number of words found; the last argument is the room in w.
    ASSERT_EQ(tabread_words(r.text, " ", w, 2), 2);
    int v;
    EXPECT_EQ(tabread_i32(&r, w[1], "the count", 0, 9, &v), -1);
    EXPECT_EQ(std::string(r.message), path + ":3: the count \"x\" is not a whole number from 0 to 9");
    // A refused word does not end the reading: the next call reports the normal end, not an error.
    EXPECT_EQ(tabread_next(&r), 0);
    tabread_close(&r);

    // The reader can be opened again after a close. A failed open leaves its reason in message,
    // without a line number since no line was read.
    EXPECT_EQ(tabread_open(&r, dir.file("none").c_str(), 100), -1);
    EXPECT_EQ(std::string(r.message), "cannot open '" + dir.file("none") + "': No such file or directory");
}

TEST(TabRead, DamagedLinesAreRefused) {
    struct Row {
        // The explicit length 6 keeps the bytes after the NUL, where a plain literal would stop at
        // b.
        std::string text, message; // message after "<path>:"
    } rows[] = {
        {std::string("a\nb\0c\n", 6), "2: a NUL byte in the line"},
        {"a\n" + std::string(9, 'x') + "\n", "2: the line is longer than 8 characters"},
        {std::string(9, 'x'), "1: the line is longer than 8 characters"}, // no line end
    };
    for (const Row &row : rows) {
        testutil::ScratchDir dir;
        std::string path = dir.file("t.lst");
        testutil::write_file(path, row.text);
        TabReader r;
        // With a limit of 8, the nine x's are one character too many.
        ASSERT_EQ(tabread_open(&r, path.c_str(), 8), 0);
        int got;
        // Good lines before the damaged one return 1 and are passed over, so got ends as -1 for a
        // refusal or 0 for a file read to its end.
        while ((got = tabread_next(&r)) > 0) {
        }
        EXPECT_EQ(got, -1);
        // The message is compared before the close, while the reader still holds it.
        EXPECT_EQ(std::string(r.message), path + ":" + row.message);
        tabread_close(&r);
    }
    // A line of exactly the limit is read.
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("t.lst"), std::string(8, 'x') + "\n");
    TabReader r;
    ASSERT_EQ(tabread_open(&r, dir.file("t.lst").c_str(), 8), 0);
    EXPECT_EQ(tabread_next(&r), 1);
    // The line end counts neither towards the limit nor in length: nine bytes in the file give 8.
    EXPECT_EQ(r.length, 8u);
    tabread_close(&r);
}

} // namespace
