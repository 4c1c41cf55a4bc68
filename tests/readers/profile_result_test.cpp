// The profile-result parser: tokens, optional parts, bounds written as names,
// messages on standard error and the all-or-nothing result.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "profile_result.h"
#include "testutil.h"

namespace {

using testutil::ScratchDir;
using testutil::write_file;

std::string describe(const ProfileRecord *r) {
    char b[512];
    std::snprintf(b, sizeof b, "%d %s|%s|%s line=%d %d/%d/%d/%d s=%d f=%d %.17g %.17g %.17g %.17g t=%.17g c=%.17g",
                  r->mark, r->variable, r->function, r->file, r->line, r->int_bits, r->frac_bits, r->width_mode,
                  r->shift, r->sign, r->is_float, r->max_pos, r->min_pos, r->max_neg, r->min_neg, r->trailing,
                  r->colon);
    return b;
}

struct Parsed {
    ProfileTable *table;
    std::string err;
};

Parsed parse(const std::string &text) {
    ScratchDir dir;
    std::string path = dir.file("in.pfl");
    write_file(path, text);
    testing::internal::CaptureStderr();
    ProfileTable *t = prof_read(path.c_str());
    return {t, testing::internal::GetCapturedStderr()};
}

TEST(ProfileResult, AcceptedRecords) {
    struct Row { const char *text; const char *var, *fn, *file; const char *want; } rows[] = {
        {"! a 8 sint 10 main a.c 3.5 0.25 -0.5 -2 ;", "a", "main", "a.c",
         "0 a|main|a.c line=10 8/-1/0/0 s=0 f=0 3.5 0.25 -0.5 -2 t=0 c=0"},
        {"? s.m 4 12 1 -3 ufloat 7 _GLOBAL_ b.c nan nan nan nan 5 : 6 ;", "s.m", "_GLOBAL_", "b.c",
         "1 s.m|_GLOBAL_|b.c line=7 4/12/1/-3 s=1 f=1 0 0 -1 -1 t=5 c=6"},
        // Numbers written with an exponent are names: 0 for the positive bounds, -1 for the negative.
        {"! x 3 7 uint 1 f a.c 1e-05 2.5e-10 -1e-05 -7E3 ;", "x", "f", "a.c",
         "0 x|f|a.c line=1 3/7/0/0 s=1 f=0 0 0 -1 -1 t=0 c=0"},
        // "5." is a number; ".5", "1.2.3" and a lone "-" are names.
        {"! y -3 8 2 sint 4 f a.c 5. .5 1.2.3 - : 2 ;", "y", "f", "a.c",
         "0 y|f|a.c line=4 -3/8/2/0 s=0 f=0 5 0 -1 -1 t=0 c=2"},
        // Tabs and a line end inside a record are blanks; no blank is needed before ';'.
        {"!\tz 8 -3 2 sint 12 f a.c\r\n1 2 3 4 9;", "z", "f", "a.c",
         "0 z|f|a.c line=12 8/-3/2/0 s=0 f=0 1 2 3 4 t=9 c=0"},
        {"! $p/q#r 1 sint 2 fn dir/x-y.c 0 0 0 0 ;", "$p/q#r", "fn", "dir/x-y.c",
         "0 $p/q#r|fn|dir/x-y.c line=2 1/-1/0/0 s=0 f=0 0 0 0 0 t=0 c=0"},
    };
    for (const Row &r : rows) {
        Parsed p = parse(r.text);
        ASSERT_NE(p.table, nullptr) << r.text << p.err;
        EXPECT_EQ(p.err, "");
        ProfileRecord *rec = prof_lookup(p.table, r.var, r.fn, r.file);
        ASSERT_NE(rec, nullptr) << r.text;
        EXPECT_EQ(describe(rec), r.want);
        tk_hash_free(p.table);
    }
}

TEST(ProfileResult, EmptyInputGivesEmptyTable) {
    for (const char *text : {"", "  \n\n\t \r\n"}) {
        Parsed p = parse(text);
        ASSERT_NE(p.table, nullptr);
        EXPECT_EQ(p.table->keys->count, 0);
        EXPECT_EQ(p.err, "");
        tk_hash_free(p.table);
    }
}

TEST(ProfileResult, ErrorsAreReportedAndGiveNull) {
    const char *good = "! a 8 sint 10 main a.c 1 2 3 4 ;\n";
    struct Row { std::string text; const char *err; } rows[] = {
        {std::string(good) + "! b 8 sint 10 main a.c 1 2 3 4\n", "error '': 2 (syntax error)\n1 error(s).\n\n"},
        {"! a 8 , sint 10 main a.c 1 2 3 4 ;", "error ',': 0 (syntax error)\n1 error(s).\n\n"},
        {std::string(good) + "\n! a 8 sint 10 main a.c +1 2 3 4 ;", "error '+': 2 (syntax error)\n1 error(s).\n\n"},
        {"! a 8 xint 10 main a.c 1 2 3 4 ;\n! b 1 sint 1 f a.c 1 2 3 4 ;",
         "error 'xint': 0 (xint)\n1 error(s).\n\n"},
        // A bad sign letter and a bad rest are two errors; the parse goes on to a later syntax error.
        {"! a 8 xyz 10 main a.c 1 2 3 4 ;\n! b ;", "error 'xyz': 0 (xyz)\nerror 'xyz': 0 (xyz)\n"
                                                     "error ';': 1 (syntax error)\n3 error(s).\n\n"},
        {"! a 1 2 3 4 5 sint 10 main a.c 1 2 3 4 ;", "error '5': 0 (syntax error)\n1 error(s).\n\n"},
        {"! a 8a sint 10 main a.c 1 2 3 4 ;", "error '8a': 0 (syntax error)\n1 error(s).\n\n"},
        {"a 8 sint 10 main a.c 1 2 3 4 ;", "error 'a': 0 (syntax error)\n1 error(s).\n\n"},
        // '+' is no name character, so a positive exponent cannot be read.
        {"! a 8 sint 10 main a.c 1.5e+10 2 3 4 ;", "error '+': 0 (syntax error)\n1 error(s).\n\n"},
        {"! a 8 sint 10 main a.c 1 2 3 4 : ;", "error ';': 0 (syntax error)\n1 error(s).\n\n"},
    };
    for (const Row &r : rows) {
        Parsed p = parse(r.text);
        EXPECT_EQ(p.table, nullptr) << r.text;
        EXPECT_EQ(p.err, r.err) << r.text;
    }
}

// Whole-number fields that are fractions or lie past int were truncated and
// clamped into a record; each is refused with the file, line and field.
TEST(ProfileResult, DamagedNumbersAreRefusedWithFileAndLine) {
    struct Row { const char *text, *why; } rows[] = {
        {"! z 8.9 3 sint 12 f a.c 1 2 3 4 ;", ":1: the integer bits \"8.9\" is not a whole number from -20000 to 20000"},
        {"! z 8 3 99999999999 sint 12 f a.c 1 2 3 4 ;",
         ":1: the width mode \"99999999999\" is not a whole number from 0 to 3"},
        {"! z 8 sint 12.5 f a.c 1 2 3 4 ;", ":1: the line \"12.5\" is not a whole number from 0 to 2147483647"},
        {"\n\n! z 8 sint 4294967308 f a.c 1 2 3 4 ;",
         ":3: the line \"4294967308\" is not a whole number from 0 to 2147483647"},
    };
    for (const Row &r : rows) {
        Parsed p = parse(r.text);
        EXPECT_EQ(p.table, nullptr) << r.text;
        EXPECT_NE(p.err.find(std::string("in.pfl") + r.why), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("error(s)."), std::string::npos) << p.err;
    }
}

// The formats the back ends take from result.pfl: what the simulation
// writes is accepted; a width it never writes (a negative one came out as
// "fixedP S -2:3", a huge one overflowed the width sums) is refused with the
// file, line, variable and why, and no table is given.
TEST(ProfileResult, ResultFormatsOutsideWhatTheSimulationWritesAreRefused) {
    struct Row { const char *text, *why; } rows[] = {
        {"! x 16 sint 3 f a.c 1 1 1 1 ;", nullptr},
        {"! x 3 13 sfloat 3 f a.c 1 1 1 1 ;", nullptr},
        {"! x 0 0 sfloat 3 f a.c 0 0 0 0 ;", nullptr},
        {"! x -5 sint 3 f a.c 1 1 1 1 ;", ":1: x: the width -5 is not from 1 to 64"},
        {"! x 65 uint 3 f a.c 1 1 1 1 ;", ":1: x: the width 65 is not from 1 to 64"},
        {"! x 40 40 sfloat 3 f a.c 1 1 1 1 ;", ":1: x: the width 80 is not from 1 to 64"},
        {"\n! x 3 13 sint 3 f a.c 1 1 1 1 ;", ":2: x: an integer record has one number, its width"},
        {"! x 3 13 sfloat 3 f a.c 1 1 1 1 7 ;", ":1: x: a result record has no number after its bounds"},
    };
    for (const Row &r : rows) {
        ScratchDir dir;
        std::string path = dir.file("result.pfl");
        write_file(path, r.text);
        testing::internal::CaptureStderr();
        ProfileTable *t = prof_read_result(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        if (!r.why) {
            EXPECT_NE(t, nullptr) << r.text << err;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(t, nullptr) << r.text;
            EXPECT_EQ(err, "error: " + path + r.why + "\n1 error(s).\n\n") << r.text;
        }
        if (t) tk_hash_free(t);
    }
}

TEST(ProfileResult, RepeatedKeyTakesTheLastValues) {
    Parsed p = parse("! a 8 sint 10 main a.c 1 2 3 4 ;\n? a 9 uint 11 main a.c 5 6 7 8 ;\n! a 1 sint 1 main b.c 0 0 0 0 ;");
    ASSERT_NE(p.table, nullptr);
    EXPECT_EQ(p.table->keys->count, 2);
    ProfileRecord *r = prof_lookup(p.table, "a", "main", "a.c");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(describe(r), "1 a|main|a.c line=11 9/-1/0/0 s=1 f=0 5 6 7 8 t=0 c=0");
    EXPECT_EQ(prof_lookup(p.table, "a", "main", "c.c"), nullptr);
    EXPECT_EQ(prof_lookup(p.table, "a", "f", "a.c"), nullptr);
    tk_hash_free(p.table);
}

TEST(ProfileResult, MissingFileIsReportedWithItsPath) {
    ScratchDir dir;
    std::string path = dir.file("none.pfl");
    testing::internal::CaptureStderr();
    EXPECT_EQ(prof_read(path.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": No such file or directory\n");
}

} // namespace
