// The files the simulation writes for later tools, built natively from the
// run-time's sources and checked with their readers: result.pfl through the
// project's profile reader, the .def files by compiling them, the error file
// by its grammar.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bit_errors.h"
#include "outputs.h"
#include "profile_result.h"
#include "testutil.h"

namespace {

using namespace bvnsim;

// Writes the two texts as simopt.txt and simvar.lst under qel_work in a scratch directory and
// loads them with read_tables, the way each test here gets its options and variables. The
// subdirectory has to exist before the files are written, and the path handed to read_tables ends
// in a slash.
Tables tables_of(const std::string &simopt, const std::string &simvar) {
    testutil::ScratchDir dir;
    std::system(("mkdir -p '" + dir.path() + "/qel_work'").c_str());
    testutil::write_file(dir.path() + "/qel_work/simopt.txt", simopt);
    testutil::write_file(dir.path() + "/qel_work/simvar.lst", simvar);
    Tables t;
    std::string err;
    // A non-fatal check, because gtest's ASSERT macros need a void function; after a failed read
    // the caller still gets t as it stands.
    EXPECT_TRUE(read_tables(dir.path() + "/", &t, &err)) << err;
    return t;
}

// Words as the back ends' readers split them: at blanks and semicolons.
std::vector<std::string> words(std::string line) {
    // Turning semicolons into blanks lets the stream extraction drop them: "a;b ;" gives the two
    // words a and b, with no empty word between.
    for (char &c : line)
        if (c == ';') c = ' ';
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

// A final newline adds no empty element, so the size of the result is the number of records in the
// text.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

const char kVars[] = "$FMT_2_0$\n"
                     "0 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n"
                     "1 1 0 s.m 5 11 1 2 0 1 1 9 fir fir.c float 0\n"
                     "2 0 0 i 8 0 0 0 0 1 0 8 fir fir.c int 0\n"
                     "3 0 0 g 0 0 0 0 0 0 1 5 $ fir.c double 0\n";

// One entry per row of kVars, in the same order. The four slots run from the largest value down to
// the most negative: q[0] = 1.5 of y is read back as max_pos and q[3] = -1.75 as min_neg.
std::vector<VarResult> results() {
    std::vector<VarResult> r(4);
    r[0].assignments = 3;
    r[0].q[0] = 1.5;
    r[0].q[1] = 0.25;
    r[0].q[2] = -0.5;
    r[0].q[3] = -1.75;
    // One overflow is enough to put the question mark before y in result.pfl, which the reader
    // returns as mark 1.
    r[0].overflows = 1;
    r[1].assignments = 1;
    r[1].q[0] = 0.125;
    r[1].q[1] = 0.125;
    r[2].assignments = 2;
    r[2].q[0] = 200;
    r[2].q[1] = 3;
    r[3].assignments = 5; // unprofiled: the reference values give its format
    r[3].r[0] = 5.5;
    r[3].r[1] = 0.5;
    r[3].r[2] = -0.5;
    r[3].r[3] = -9;
    return r;
}

TEST(ResultPfl, EveryRecordReadsBackThroughTheProfileReader) {
    for (const char *hw : {"", "-hw ansic\n"}) {
        SCOPED_TRACE(hw);
        Tables t = tables_of(std::string("-max 32\n") + hw, kVars);
        std::string text, bad;
        ASSERT_TRUE(result_pfl_text(t, results(), &text, &bad));
        std::vector<std::string> ls = lines(text);
        // Fatal, since the records are indexed by position right below.
        ASSERT_EQ(ls.size(), 4u);
        // 11 words for fixed point, 10 for integers, 13 only with a width mode and never for ANSI-C
        EXPECT_EQ(words(ls[0]).size(), 11u);
        EXPECT_EQ(words(ls[1]).size(), *hw ? 11u : 13u);
        EXPECT_EQ(words(ls[2]).size(), 10u);
        EXPECT_EQ(ls[0].substr(0, 2), "?y"); // overflowed
        EXPECT_EQ(ls[2].substr(0, 2), "!i");

        testutil::ScratchDir dir;
        testutil::write_file(dir.file("result.pfl"), text);
        ProfileTable *table = prof_read(dir.file("result.pfl").c_str());
        ASSERT_NE(table, nullptr);
        ProfileRecord *y = prof_lookup(table, "y", "main", "main.c");
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->mark, 1);
        EXPECT_EQ(y->int_bits, 3);
        EXPECT_EQ(y->frac_bits, 29);
        EXPECT_EQ(y->max_pos, 1.5);
        EXPECT_EQ(y->min_neg, -1.75);
        ProfileRecord *m = prof_lookup(table, "s.m", "fir", "fir.c");
        ASSERT_NE(m, nullptr);
        // The two words that s.m has beyond the usual 11 are its width mode and shift. With -hw
        // ansic they are not written, and the reader then reports 0 for both.
        EXPECT_EQ(m->width_mode, *hw ? 0 : 1);
        EXPECT_EQ(m->shift, *hw ? 0 : 2);
        EXPECT_EQ(m->sign, 1);
        ProfileRecord *i = prof_lookup(table, "i", "fir", "fir.c");
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->is_float, 0);
        EXPECT_EQ(i->max_pos, 200);
        // unprofiled: 1 + the bits of [-9, 5.5] (5 with the sign) as integer bits, the rest fraction
        ProfileRecord *g = prof_lookup(table, "g", "_GLOBAL_", "fir.c");
        ASSERT_NE(g, nullptr);
        // -9 takes four magnitude bits and a sign, 5 in all; one more makes 6, and -max 32 leaves
        // 32 - 6 = 26 for the fraction.
        EXPECT_EQ(g->int_bits, 6);
        EXPECT_EQ(g->frac_bits, 26);
        EXPECT_EQ(g->min_neg, -9); // its reference values
        tk_hash_free(table);
    }
}

TEST(SmallFiles, ErrorRateAndUsedFlags) {
    struct {
        const char *simopt, *erate;
    } rates[] = {{"-erate 0.5\n", "0.005"}, {"-erate 2:a\n", "2"}, {"-erate 0.001\n", "0.00001"},
                 {"-erate 0.5:m\n", "0.005"}};
    // The rate is a percentage, so 0.5 becomes 0.005, with or without :m, while :a keeps the
    // number as given. Small results must stay in plain decimals: 0.00001, not 1e-05.
    for (const auto &r : rates) EXPECT_EQ(erate_text(tables_of(r.simopt, kVars).opt), r.erate) << r.simopt;
    Tables t = tables_of("-max 40\n-mul_func\n-div_func\n-mul_dword\n", kVars);
    // With -max 40 the function flags gain the _longlong suffix, which -max 32 below does not
    // give. The lines do not follow the order of the options, and rnd_func appears although no
    // option names it.
    EXPECT_EQ(usedflg_text(t.opt, true), "mul_func_longlong\nmul_dword\ndiv_func_longlong\nrnd_func\n");
    EXPECT_EQ(usedflg_text(tables_of("-max 32\n-mul_func\n", kVars).opt, false), "mul_func\n");
    EXPECT_EQ(usedflg_text(tables_of("-max 32\n", kVars).opt, false), "");
}

// Including every file twice in one unit checks that a repeat is harmless, and linking two units
// checks that the tables do not clash as symbols. -Werror turns any warning about an unused table
// into a failure.
TEST(DefFiles, AllFortyOneCompileAsCAndCxxTwiceInTwoUnits) {
    Tables t = tables_of("-max 32\n-n_acostbl off\n-n_tantbl 64 8\n", kVars);
    testutil::ScratchDir dir;
    std::string includes;
    for (const char *name : kMathNames) {
        std::string def = def_text(t.opt, name);
        ASSERT_EQ(def.back(), '\n') << name; // the back ends concatenate without separator
        testutil::write_file(dir.file(std::string("qel_") + name + "_sw.def"), def);
        includes += std::string("#include \"qel_") + name + "_sw.def\"\n";
    }
    // 536870912 is 2^29, the value 1 at 29 fraction bits, expected for sin at the end of its 90
    // degree period and for cos at 0. Index 1024 is valid because a table of size N holds N + 1
    // entries.
    const char *checks = "int check_%s(void) {\n"
                         "  return QEL_SIN_TBL == 1 && QEL_SIN_TBL_SIZE == 1024 && QEL_SIN_TBL_PERIOD == 90\n"
                         "    && QEL_ACOS_TBL == 0 && QEL_SQRT_TBL == 0 && QEL_FABS_TBL == 0\n"
                         "    && QEL_TAN_TBL_SIZE == 64 && QEL_TAN_TBL_BITS == 8\n"
                         "    && qel_sin_tbl[1024] == 536870912LL && qel_cos_tbl[0] == 536870912LL\n"
                         "    && qel_atan2_tbl[1024] == qel_atan_tbl[1024];\n}\n";
    // Both units end up in one program, so each copy of the check function needs its own name.
    std::string a = includes + includes + checks, b = includes + checks;
    a.replace(a.find("%s"), 2, "a");
    b.replace(b.find("%s"), 2, "b");
    testutil::write_file(dir.file("a.c"), a);
    // The program exits with 0 only if both checks hold, so the single status tested below covers
    // compiling, linking and running.
    testutil::write_file(dir.file("b.c"),
                         b + "int check_a(void);\nint main(void) { return check_a() && check_b() ? 0 : 1; }\n");
    for (const char *cc : {"gcc -std=c99", "gcc -std=gnu89", "g++ -x c++"}) {
        auto r = testutil::run(std::string(cc) + " -m32 -Wall -Wextra -Werror a.c b.c -o t && ./t", dir.path());
        EXPECT_EQ(r.status, 0) << cc << "\n" << r.err;
    }
    // the entries are the core's, rounded at BITS - 3 fraction bits
    std::vector<long long> tan64 = math_table(t.opt, "tan");
    ASSERT_EQ(tan64.size(), 65u);
    EXPECT_EQ(tan64[64], 32); // tan(pi/4) = 1 at 5 fraction bits
}

TEST(ErrorFile, FollowsTheGrammarOfItsReader) {
    Tables t = tables_of("-max 32\n-erate 2:a\n", "$FMT_2_0$\n"
                                                  "0 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n"
                                                  "1 3 0 acc 5 27 0 0 0 0 1 9 fir fir.c double 0 4\n"
                                                  "2 0 0 i 8 0 0 0 0 1 0 8 fir fir.c int 0\n"
                                                  "3 2 0 __brivan_mul_000001 3 29 0 0 0 0 1 9 fir fir.c double 0\n");
    std::vector<VarResult> r(4);
    // These two settings change the end of acc's word from the "ti" seen on y to "rs".
    r[1].rnd = 1;
    r[1].ovf = 1;
    // Variable 1 is entered twice, yet gets a single $var line with its flags combined: 2 and 8
    // give 10.
    std::vector<ErrorEntry> e = {{0, 1}, {1, 2}, {1, 8}, {2, 2}};
    // The first index is the target, followed by the two operands. The middle entry targets
    // variable 3, which has no error entry, so only two $exp lines come out.
    std::vector<ExpEntry> x = {{false, 1, 3, 0}, {true, 3, 1, 2}, {false, 0, 1, 1}};
    std::vector<std::string> ls = lines(error_file_text(t, r, e, x, "test"));
    ASSERT_GE(ls.size(), 5u);
    EXPECT_EQ(ls[0], "# bit-size simulation failed: test");
    EXPECT_EQ(ls[1], "$varsofbits_error");
    EXPECT_EQ(ls[2], "$erate 2");
    EXPECT_EQ(ls[3], "$etype a");
    EXPECT_EQ(ls[4], "$var y main.c main 3 29 0 1 sti 1000000");
    EXPECT_EQ(ls[5], "$var acc fir.c fir 5 27 1 10 srs 4");
    // An integer has no fraction width, and -1 is written in its place.
    EXPECT_EQ(ls[6], "$var i fir.c fir 8 -1 2 2 uti 1000002");
    // products whose target is listed, each operand as name, I, F and word
    EXPECT_EQ(ls[7], "$exp mul 1 10 acc 5 27 srs __brivan_mul_000001 3 29 sti y 3 29 sti");
    EXPECT_EQ(ls[8], "$exp mul 0 1 y 3 29 sti acc 5 27 srs acc 5 27 srs");
    EXPECT_EQ(ls.back(), "$end_varsofbits_error");
    // and its reader in bvn_erep takes it: indexes in line order, groups by key
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("varsOfBits_error.txt"), error_file_text(t, r, e, x, "test"));
    ASSERT_EQ(erep_read_bit_errors(dir.file("varsOfBits_error.txt").c_str()), 0);
    EXPECT_EQ(erep_variable_count(), 3);
    EXPECT_EQ(erep_expression_count(), 2);
    EXPECT_EQ(erep_variable_at(1)->name, "acc");
    EXPECT_EQ(erep_variable_at(1)->group_key, 4);
    EXPECT_FALSE(erep_find_variable("y", "main.c", "main").variable == nullptr);
    ASSERT_NE(erep_find_expression(1, "__brivan_mul_000001"), nullptr);
    EXPECT_EQ(erep_find_expression(1, "__brivan_mul_000001")->operands[0].name, "acc");
    // The lookups take no table argument, so what was read stays in the reader's own state until
    // this call; it comes after the last use of their results.
    erep_free_bit_errors();

    for (const std::string &l : ls) {
        std::vector<std::string> w = words(l);
        if (w[0] == "$var") {
            EXPECT_EQ(w.size(), 10u) << l;
        }
        if (w[0] == "$exp") {
            // Four leading words (tag, operation, target index, flags) and three variables of four
            // words each: 4 + 12 = 16.
            EXPECT_EQ(w.size(), 16u) << l;
        }
    }
}

} // namespace
