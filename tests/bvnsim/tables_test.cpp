// The readers of the tables the simulation inserter writes, compiled natively
// from the run-time's sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tables.h"
#include "testutil.h"

namespace {

using namespace bvnsim;

// Four records numbered 0 to 3, each different in kind: y is a plain floating variable, acc has a
// directive and is the one row with a seventeenth word, its group number 4, i is an unsigned
// integer, and g has width mode 3. The tests below look records up by these numbers, so a changed
// row changes what several of them expect.
const char kSimvar[] = "$FMT_2_0$\n"
                       "0 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n"
                       "1 1 1 acc 5 27 0 0 1 0 1 9 fir fir.c double 0 4\n"
                       "2 0 0 i 8 0 0 0 0 1 0 8 fir fir.c int 0\n"
                       "3 0 0 g 10 0 3 2 0 0 1 5 $ fir.c float 0\n";

// A work directory of its own for each instance, so no table written for one case is still there
// for the next.
struct Scratch {
    testutil::ScratchDir dir;
    // The tables live under qel_work, which has to exist before the first put.
    Scratch() { std::system(("mkdir -p '" + dir.path() + "/qel_work'").c_str()); }
    void put(const std::string &name, const std::string &text) const {
        testutil::write_file(dir.path() + "/qel_work/" + name, text);
    }
    // The prefix ends in a slash because read_tables appends qel_work/ and the table name to it;
    // the error texts checked further down show the joined path.
    bool read(Tables *t, std::string *err) const { return read_tables(dir.path() + "/", t, err); }
};

// Writes all four tables, reads them once and checks options, records, bounds and divisions from
// that single read.
TEST(SimTables, ReadsEveryColumnAndTheOptions) {
    Scratch s;
    // the option writer leaves a blank at the start of the line after -n_sqrttbl
    s.put("simopt.txt", "-max 24\n-maxt 40d\n-min 0\n-hw ansic\n-mul_func\n-div_func\n-erate 0.5\n"
                        "-n_costbl 256 16 180\n-n_tantbl off\n-n_sqrttbl on\n -ghbit 6\n-gm1\n-max 32\n");
    s.put("simvar.lst", kSimvar);
    // Each line is a variable number and four bounds. Numbers 0 and 2 are in kSimvar, 7 is not.
    s.put("simvaldata.txt", "0 1.5 0.25 -0.5 -2\n7 1 1 1 1\n2 200 1 0 0\n");
    // The two divisions differ only in the left operand: 1 is a known record, 9 is not.
    s.put("simexp.lst", "div 0:y 1:acc 2:i ;\ndiv 0:y 9:acc 2:i ;\n");
    Tables t;
    std::string err;
    ASSERT_TRUE(s.read(&t, &err)) << err;
    const Options &o = t.opt;
    EXPECT_EQ(o.max, 32); // the last of repeated lines
    // The value 40d is split: the digits become the width and the trailing letter is kept apart in
    // maxt_suffix.
    EXPECT_EQ(o.maxt, 40);
    EXPECT_EQ(o.maxt_suffix, 'd');
    // ansic is held as 2, the same number record_format takes as its second argument for ANSI-C
    // output.
    EXPECT_EQ(o.hw, 2);
    EXPECT_TRUE(o.mul_func && o.div_func && !o.mul_dword);
    EXPECT_TRUE(o.has_erate);
    // Without a suffix the rate is a percentage, so 0.5 is stored as 0.5 / 100 = 0.005 and
    // erate_absolute stays false.
    EXPECT_DOUBLE_EQ(o.erate, 0.005);
    EXPECT_FALSE(o.erate_absolute);
    // The table modes use 1 for off and 2 for on; giving sizes, as -n_costbl 256 16 180 does, also
    // counts as on.
    EXPECT_EQ(o.costbl.mode, 2);
    EXPECT_EQ(o.costbl.size, 256);
    EXPECT_EQ(o.costbl.period, 180);
    EXPECT_EQ(o.tantbl.mode, 1);
    EXPECT_EQ(o.sqrttbl, 2);
    // options without a meaning here are only logged, blank trimmed
    EXPECT_NE(std::find(o.logged.begin(), o.logged.end(), "-ghbit 6"), o.logged.end());
    EXPECT_NE(std::find(o.logged.begin(), o.logged.end(), "-gm1"), o.logged.end());

    ASSERT_EQ(t.vars.size(), 4u);
    // find goes by variable number and gives a null pointer for a number without a record, as the
    // check of 4 below shows.
    const VarRecord *acc = t.find(1);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->name, "acc");
    EXPECT_EQ(acc->I, 5);
    EXPECT_EQ(acc->F, 27);
    EXPECT_EQ(acc->directive, 1);
    EXPECT_EQ(acc->group, 4);
    EXPECT_EQ(acc->vtype, CT_DOUBLE);
    EXPECT_FALSE(acc->free()); // a directive fixes it
    EXPECT_TRUE(t.find(0)->free());
    EXPECT_EQ(t.find(2)->uns, 1);
    EXPECT_EQ(t.find(3)->func, "$");
    EXPECT_EQ(t.find(4), nullptr);
    // bounds by number; a bound or a division of an unknown number is a warning
    EXPECT_EQ(t.vbounds[3], -2);
    // has_vbounds is indexed by variable number, while vbounds is one flat list: its index 3,
    // checked above, is the fourth bound of variable 0.
    EXPECT_TRUE(t.has_vbounds[2]);
    // The division naming 9 is dropped and the read still succeeds. With the bounds line of 7 that
    // makes the two warnings.
    EXPECT_EQ(t.divisions.size(), 1u);
    EXPECT_EQ(t.warnings.size(), 2u);
}

TEST(SimTables, FormatsOfTheRecords) {
    Tables t;
    std::string err;
    Scratch s;
    // simvaldata.txt and simexp.lst are not written here, and the read must succeed without them.
    s.put("simopt.txt", "-max 32\n");
    // q is marked floating but has 0 integer and 0 fraction bits, which is how an unprofiled
    // record looks.
    s.put("simvar.lst", kSimvar + std::string("4 0 0 q 0 0 0 0 0 0 1 3 f a.c double 0\n"));
    ASSERT_TRUE(s.read(&t, &err)) << err;
    Format y = record_format(*t.find(0), 0), i = record_format(*t.find(2), 0), g = record_format(*t.find(3), 0),
           q = record_format(*t.find(4), 0);
    // y is floating with 3 integer and 29 fraction bits and width mode 0, so it becomes a
    // fixed-point word.
    EXPECT_EQ(y.kind, FK_FIXED);
    EXPECT_EQ(i.kind, FK_INT);
    EXPECT_TRUE(i.uns);
    EXPECT_EQ(g.kind, FK_EXACT); // kept floating
    EXPECT_EQ(g.ctype, CT_FLOAT);
    EXPECT_EQ(q.kind, FK_EXACT); // unprofiled
    // g is the one row of kSimvar with nonzero seventh and eighth words, so this 0 is not simply
    // copied from the table.
    EXPECT_EQ(record_format(*t.find(3), 2).mode, 0); // ANSI-C output: no shift modes
}

// An empty simopt means that no option file is written at all; message is only a part of the
// expected error.
struct BadRow {
    const char *what;
    std::string simopt, simvar, message;
};

TEST(SimTables, SetupErrors) {
    const std::string opt = "-max 32\n";
    const BadRow rows[] = {
        {"no option file", "", kSimvar, "cannot open"},
        {"bad header", opt, "$FMT_1_0$\n", "does not begin with $FMT_2_0$"},
        {"15 columns", opt, "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12 main main.c double\n", "16 or 17 words, not 15"},
        {"unknown type word", opt, "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12 main main.c real 0\n", "unknown value type real"},
        {"number twice", opt, std::string(kSimvar) + "2 0 0 j 8 0 0 0 0 0 0 8 fir fir.c int 0\n", "twice"},
        {"name a reader takes for a number", opt, "$FMT_2_0$\n0 2 0 12 3 29 0 0 0 0 1 12 main main.c double 0\n",
         "cannot write '12' into result.pfl"},
        {"file with a plus", opt, "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12 main c+.c double 0\n",
         "cannot write 'c+.c' into result.pfl"},
        {"bad error rate", "-max 32\n-erate 0.5:x\n", kSimvar, "bad error rate"},
        {"bad table option", "-max 32\n-n_mathtbl 1000 16 90\n", kSimvar, "the size is one of 64, 128"},
    };
    for (const BadRow &r : rows) {
        Scratch s;
        // Skipping the write leaves the file missing rather than empty, which is what the first
        // row needs.
        if (!r.simopt.empty()) s.put("simopt.txt", r.simopt);
        s.put("simvar.lst", r.simvar);
        Tables t;
        std::string err;
        EXPECT_FALSE(s.read(&t, &err)) << r.what;
        // A substring is enough here; the exact text with file and line is checked in the next
        // test.
        EXPECT_NE(err.find(r.message), std::string::npos) << r.what << ": " << err;
    }
}

// Lines the inserter never writes, each refused with its file and line: a
// NUL byte (it crashed the option reader), numbers past int that wrapped to
// small ones, words that read as 0, a variable number that made the run-time
// allocate for every number below it.
TEST(SimTables, DamagedLinesAreRefusedWithFileAndLine) {
    const std::string opt = "-max 32\n", var = kSimvar;
    // The two huge widths are 2^32 plus a valid value: 4294967328 would wrap to 32 and 4294967552
    // to 256, so a reader that wrapped would accept them. The NUL row passes its length, 8
    // characters for the first line plus the NUL and the newline, because a plain literal would
    // end at the NUL.
    struct Row {
        std::string file, text, message; // message after "<file>:"
    } rows[] = {
        {"simopt.txt", std::string("-max 32\n\0\n", 10), "2: a NUL byte in the line"},
        {"simopt.txt", "-max 4294967328\n", "1: the -max width \"4294967328\" is not a whole number from 1 to 64"},
        {"simopt.txt", "-max abc\n", "1: the -max width \"abc\" is not a whole number from 1 to 64"},
        {"simopt.txt", "-max 32x\n", "1: the -max width \"32x\" is not a whole number from 1 to 64"},
        {"simopt.txt", "-max\n", "1: -max needs one value"},
        {"simopt.txt", "-maxt 99d\n", "1: the -maxt width \"99\" is not a whole number from 1 to 64"},
        {"simopt.txt", "-grun_level 7\n", "1: the -grun_level \"7\" is not a whole number from -1 to 2"},
        {"simopt.txt", "-hw vhdl\n", "1: -hw is algoc or ansic, not vhdl"},
        {"simopt.txt", "-n_costbl 4294967552 16 90\n",
         "1: the table size \"4294967552\" is not a whole number from 64 to 4096"},
        {"simopt.txt", "-erate 1e999\n", "1: bad error rate '1e999'"},
        {"simvar.lst", "$FMT_2_0$\n50000000 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n",
         "2: the variable number 50000000 is beyond 1088, the most a table of 1 records numbers"},
        {"simvar.lst", "$FMT_2_0$\n-1 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n",
         "2: the variable number \"-1\" is not a whole number from 0 to 2147483647"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 y 999999 29 0 0 0 0 1 12 main main.c double 0\n",
         "2: the integer bits \"999999\" is not a whole number from 0 to 64"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 y 3 -1 0 0 0 0 1 12 main main.c double 0\n",
         "2: the fraction bits \"-1\" is not a whole number from 0 to 64"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 y 3 29 7 0 0 0 1 12 main main.c double 0\n",
         "2: the width mode \"7\" is not a whole number from 0 to 3"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12abc main main.c double 0\n",
         "2: the line \"12abc\" is not a whole number from 0 to 2147483647"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0 0\n",
         "2: the group number \"0\" is not a whole number from 1 to 2147483647"},
        {"simvar.lst", "$FMT_2_0$\n0 2 0 " + std::string(70000, 'y') + " 3 29 0 0 0 0 1 12 main main.c double 0\n",
         "2: the line is longer than 65536 characters"},
        {"simvaldata.txt", "0 1.5 0.25 -0.5\n", "1: a bounds line has 5 words, not 4"},
        {"simvaldata.txt", "0 1e999 0 0 0\n", "1: the bound \"1e999\" is not a number from -1.79769e+308 to 1.79769e+308"},
        {"simvaldata.txt", "0 abc 0 0 0\n", "1: the bound \"abc\" is not a number from -1.79769e+308 to 1.79769e+308"},
        {"simexp.lst", "mul 0:y 1:acc 2:i ;\n", "1: a division line reads div T:t L:l R:r ;"},
        {"simexp.lst", "div 0x:y 1:acc 2:i ;\n", "1: the variable number \"0x\" is not a whole number from 0 to 2147483647"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file + ": " + r.text.substr(0, 60));
        Scratch s;
        // Both required tables start out valid and the row's text then replaces one of them or
        // adds an optional one, so the damaged line is the only thing wrong.
        s.put("simopt.txt", opt);
        s.put("simvar.lst", var);
        s.put(r.file, r.text);
        Tables t;
        std::string err;
        EXPECT_FALSE(s.read(&t, &err));
        // The whole message is compared, so a change to its wording, path or line count fails
        // here.
        EXPECT_EQ(err, s.dir.path() + "/qel_work/" + r.file + ":" + r.message);
    }
}

// The settings of the environment: unset or empty keeps the default; a value
// outside its range stops the run rather than being read as 0 or wrapped.
TEST(SimTables, EnvironmentSettings) {
    // 4294967300 is 2^32 + 4 and would pass as 4 lanes if it wrapped. The rows 0 and 33 lie just
    // outside the range, whose upper end equals the 32 passed to read_env_settings.
    struct Row {
        const char *name, *value;
        bool ok;
        const char *message;
    } rows[] = {
        {"BVNSIM_LANES", "8", true, ""},
        {"BVNSIM_LANES", "", true, ""},
        {"BVNSIM_LANES", "0", false, "BVNSIM_LANES \"0\" is not a whole number from 1 to 32"},
        {"BVNSIM_LANES", "33", false, "BVNSIM_LANES \"33\" is not a whole number from 1 to 32"},
        {"BVNSIM_LANES", "4294967300", false, "BVNSIM_LANES \"4294967300\" is not a whole number from 1 to 32"},
        {"BVNSIM_LANES", "abc", false, "BVNSIM_LANES \"abc\" is not a whole number from 1 to 32"},
        {"BVNSIM_DEADLINE", "2.5", true, ""},
        {"BVNSIM_DEADLINE", "0", false, "BVNSIM_DEADLINE \"0\" is not a number above 0 and at most 1e+09"},
        {"BVNSIM_DEADLINE", "inf", false, "BVNSIM_DEADLINE \"inf\" is not a number above 0 and at most 1e+09"},
        {"BVNSIM_MEM", "0.3", true, ""},
        {"BVNSIM_MEM", "4096", false, "BVNSIM_MEM \"4096\" is not a number above 0 and at most 4095"},
        {"BVNSIM_MEM", "-1", false, "BVNSIM_MEM \"-1\" is not a number above 0 and at most 4095"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        ::setenv(r.name, r.value, 1);
        EnvSettings env;
        std::string err;
        // EXPECT rather than ASSERT, so that a failing row still reaches the unsetenv; the
        // environment belongs to the whole process and a value left behind would reach later rows.
        EXPECT_EQ(read_env_settings(32, &env, &err), r.ok);
        // Accepted rows have an empty message, so this also checks that err stays untouched on
        // success.
        EXPECT_EQ(err, r.message);
        ::unsetenv(r.name);
    }
    ::setenv("BVNSIM_MEM", "0.3", 1);
    ::setenv("BVNSIM_LANES", "5", 1);
    EnvSettings env;
    std::string err;
    ASSERT_TRUE(read_env_settings(32, &env, &err));
    EXPECT_EQ(env.lanes, 5);
    EXPECT_DOUBLE_EQ(env.memory, 0.3);
    // The loop has removed BVNSIM_DEADLINE, so this is the default. An explicit 0 is refused,
    // hence 0 can only mean that no deadline was set.
    EXPECT_EQ(env.deadline, 0);
    ::unsetenv("BVNSIM_MEM");
    ::unsetenv("BVNSIM_LANES");
}

TEST(SimTables, ErrorRateForms) {
    // A bare number and :m are percentages, divided by 100; :a and :abs keep the number as given.
    // Zero, negative and overflowing rates are refused, as is text after the suffix.
    struct {
        const char *text;
        bool ok;
        double value;
        bool absolute;
    } rows[] = {{"0.5", true, 0.005, false}, {"0.5:m", true, 0.005, false}, {"2:a", true, 2, true},
                {"3:abs", true, 3, true},    {"0.5:x", false, 0, false},    {"x", false, 0, false},
                {"0", false, 0, false},      {"-0.5", false, 0, false},     {"1e999", false, 0, false},
                {"0.5 :m junk", false, 0, false}};
    for (const auto &r : rows) {
        double v = 0;
        bool a = false;
        EXPECT_EQ(parse_erate(r.text, &v, &a), r.ok) << r.text;
        // The value and absolute columns of refused rows are fillers: what parse_erate leaves in
        // its outputs on failure is not checked.
        if (!r.ok) continue;
        EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        EXPECT_EQ(a, r.absolute) << r.text;
    }
}

} // namespace
