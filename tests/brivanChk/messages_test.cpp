// The coded message routine: prefixes, counting, the plain code and codes
// missing from the table; the version line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker.h"

namespace {

// Runs the callable and returns what it wrote to standard output. The flush pushes text still held
// by stdio into the capture before it ends. gtest allows one capture at a time, so calls must not
// be nested.
template <typename F> std::string printed(F print) {
    testing::internal::CaptureStdout();
    print();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(CheckMessages, PrefixesAndCounts) {
    struct Row {
        int code;
        const char *expected;
        int errors, warnings;
    } rows[] = {
        {452, "E452:Error:::Reading of a file went wrong. 'x.cdfg'\n", 1, 0},
        {603, "W603:Warning:c.txt:7:. There is no target.\n", 0, 1},
        {538, "W538:Warning:a.c:3:The size of an auto variable is too large. 'buf' > 16384\n", 0, 1},
        {506, "E506:Error:a.c:3:Function 'f' is a recursive call. It is outside support.\n", 1, 0},
        {777, "Error No.777\n", 1, 0},
        {42, "Error No.042\n", 1, 0},
    };
    for (const Row &r : rows) {
        // Mode 1 clears the counts, so the numbers in a row are those of its one message.
        // Otherwise the second row would still see the error of the first.
        chk_message_setup(1, chk_message_table());
        std::string out = printed([&] {
            // The arguments depend on the code, so there is one call for each layout. Codes 777
            // and 42 are not in the table: their arguments are dropped, the number is padded to
            // three digits and an error is counted.
            switch (r.code) {
            case 452: chk_message(r.code, "x.cdfg"); break;
            case 603: chk_message(r.code, "c.txt", 7); break;
            case 538: chk_message(r.code, "a.c", 3, "buf", 16384.0); break;
            case 506: chk_message(r.code, "a.c", 3, "f"); break;
            default: chk_message(r.code, "dropped", 1); break;
            }
        });
        EXPECT_EQ(out, r.expected);
        EXPECT_EQ(chk_error_count(), r.errors) << r.code;
        EXPECT_EQ(chk_warning_count(), r.warnings) << r.code;
    }
}

TEST(CheckMessages, PlainLinesAreNotCounted) {
    chk_message_setup(1, chk_message_table());
    // For the plain code the first argument is the format itself, and no prefix is put before the
    // text.
    EXPECT_EQ(printed([] { chk_message(CHK_PLAIN, "%d error(s), %s\n", 3, "x"); }), "3 error(s), x\n");
    EXPECT_EQ(chk_error_count(), 0);
    EXPECT_EQ(chk_warning_count(), 0);
}

TEST(CheckMessages, TableEntriesAndSetup) {
    chk_message_setup(1, nullptr);
    EXPECT_EQ(chk_find_message(452), nullptr);
    chk_message_setup(1, chk_message_table());
    // Every entry's kind: the warnings are exactly 538 and 601-603.
    int warnings = 0;
    // The entry with code -1 ends the table. Comparing addresses also catches a code entered
    // twice, since one lookup cannot return both entries.
    for (const CheckMessage *m = chk_message_table(); m->code != -1; ++m) {
        EXPECT_EQ(chk_find_message(m->code), m);
        if (m->kind == CHK_WARNING) ++warnings;
        else EXPECT_EQ(m->kind, CHK_ERROR) << m->code;
    }
    EXPECT_EQ(warnings, 4);
    EXPECT_EQ(chk_find_message(538)->kind, CHK_WARNING);
    // Mode 0 keeps the counts.
    printed([] { chk_message(501); });
    chk_message_setup(0, chk_message_table());
    EXPECT_EQ(chk_error_count(), 1);
}

TEST(CheckMessages, VersionLine) {
    // The name is padded to 16 columns: brivanChk has 9 letters and gets 7 spaces before the
    // separator.
    EXPECT_EQ(printed([] { chk_show_version("brivanChk", "0.01.08"); }), "    brivanChk        : Ver.0.01.08\n");
    // A name longer than 16 characters is cut to fit the field.
    EXPECT_EQ(printed([] { chk_show_version("abcdefghijklmnopqrst", "1"); }), "    abcdefghijklmnop : Ver.1\n");
}

} // namespace
