// The bit-size error file: what bvn_erep makes of a file (records, groups,
// or the message with the failing line), what the shared reader gives the
// report library from the same file (they must agree), the lines refused
// for numbers the simulation cannot write, and the lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bit_errors.h"
#include "error_file.h"
#include "testutil.h"

namespace {

// The groups, newest first, each as its members' indexes.
std::string tool_groups() {
    // For variables with the group keys 5, 7, 5 and 9 the text is "[3][1][0,2]": the group of key
    // 9 was opened last and comes first, while 0 and 2 share a group in the order of the file.
    std::string text;
    for (const std::vector<int> &group : erep_group_indexes()) {
        text += "[";
        for (size_t n = 0; n < group.size(); ++n) text += (n ? "," : "") + std::to_string(group[n]);
        text += "]";
    }
    return text;
}

// The records as one line of text: variables, then expressions.
std::string tool_records() {
    // Reads the records that the last erep_read_bit_errors left in the tool, so it has to run
    // before erep_free_bit_errors. The stored index is printed, not the loop counter, so a record
    // numbered wrongly shows up in the comparison.
    std::string text;
    for (int i = 0; i < erep_variable_count(); ++i) {
        const BitErrorVariable *v = erep_variable_at(i);
        // The tool marks a variable without a function by a flag, the library by a null pointer;
        // both are written as "-" so that the two texts can be equal.
        text += "v" + std::to_string(v->index) + ":" + v->name + "@" + v->file + ":" +
                (v->has_function ? v->function : "-") + ":g" + std::to_string(v->group_key) + " ";
    }
    // Expressions have their own numbering from 0, apart from that of the variables.
    for (int i = 0; i < erep_expression_count(); ++i) {
        const BitErrorExpression *e = erep_expression_at(i);
        text += "e" + std::to_string(e->index) + ":" + (e->kind ? "div" : "mul") + ":" + e->operands[0].name + "," +
                e->operands[1].name + "," + e->operands[2].name + " ";
    }
    return text;
}

// The report library's records in the same form.
std::string library_records(const BvneErrorFile &f) {
    // Has to match tool_records character for character, since one expected string is compared
    // with both. Groups are checked for the tool alone, with tool_groups.
    std::string text;
    for (int i = 0; i < f.variable_count; ++i) {
        const BvneVariable &v = f.variables[i];
        text += "v" + std::to_string(v.index) + ":" + v.name + "@" + v.file + ":" + (v.function ? v.function : "-") +
                ":g" + std::to_string(v.group) + " ";
    }
    for (int i = 0; i < f.expression_count; ++i) {
        const BvneExpression &e = f.expressions[i];
        text += "e" + std::to_string(e.index) + ":" + (e.is_div ? "div" : "mul") + ":" + e.operands[0].name + "," +
                e.operands[1].name + "," + e.operands[2].name + " ";
    }
    return text;
}

// One file text with the outcome expected from both readers. For a text that is refused only
// error_line is compared, so records and groups stay empty.
struct Case {
    const char *name;
    std::string text;
    std::string records; // after a successful read
    std::string groups;
    // Counted from 1, with comments and empty lines included.
    int error_line;      // 0: the read succeeds
};

// Stands before kCases because objects of one source file are initialised in the order of their
// definitions, and kCases copies it into a text.
const std::string kLongName(3000, 'n');

const Case kCases[] = {
    {"keywords_in_any_case_values_keep_theirs",
     "$VarsOfBits_Error\n$ERATE 0.005\n$EType m\n$Var Acc Fir.c Fir 3 13 7 6 sti 1\n$END_varsofbits_error\n",
     "v0:Acc@Fir.c:Fir:g1 ", "[0]", 0},
    {"no_function_written_both_ways",
     "$varsofbits_error\n$var g a.c $ 3 13 0 1 sti 4\n$var h a.c - 3 13 1 1 sti 5\n$end_varsofbits_error\n",
     "v0:g@a.c:-:g4 v1:h@a.c:-:g5 ", "[1][0]", 0},
    {"groups_newest_first_members_in_file_order",
     "$varsofbits_error\n$var a f.c f 1 1 0 1 s 5\n$var b f.c f 1 1 1 1 s 7\n$var c f.c f 1 1 2 1 s 5\n"
     "$var d f.c f 1 1 3 1 s 9\n$end_varsofbits_error\n",
     "v0:a@f.c:f:g5 v1:b@f.c:f:g7 v2:c@f.c:f:g5 v3:d@f.c:f:g9 ", "[3][1][0,2]", 0},
    {"separators_and_extra_fields",
     "$varsofbits_error\n$var\tp.x,f.c;f:3 13 7 6 sti 2 extra more\n"
     "$exp DIV 11 4 q 4 12 sti num 4 12 sti den 3 13 sti tail\n$end_varsofbits_error\n",
     "v0:p.x@f.c:f:g2 e0:div:q,num,den ", "[0]", 0},
    {"comments_empty_lines_and_end_of_file",
     "# head\n\n// note\n$varsofbits_error\n  # inside\n$exp mul 7 6 acc 3 13 sti m1 3 13 sti m2 2 14 sti\n",
     "e0:mul:acc,m1,m2 ", "", 0},
    {"empty_file", "", "", "", 0},
    {"only_comments", "# a\n// b\n\n", "", "", 0},
    {"end_at_top_level_stops_reading",
     "$varsofbits_error\n$var a f.c f 1 1 0 1 s 1\n$end_varsofbits_error\n$end_varsofbits_error\ngarbage\n",
     "v0:a@f.c:f:g1 ", "[0]", 0},
    {"second_section_goes_on_counting",
     "$varsofbits_error\n$var a f.c f 1 1 0 1 s 1\n$end_varsofbits_error\n$varsofbits_error\n"
     "$var b f.c f 1 1 1 1 s 2\n$end_varsofbits_error\n",
     "v0:a@f.c:f:g1 v1:b@f.c:f:g2 ", "[1][0]", 0},
    {"long_line_counts_once",
     "$varsofbits_error\n$var " + kLongName + " f.c f 1 1 0 1 s 1\n$bad\n", "", "", 3},
    {"var_with_eight_fields", "$varsofbits_error\n# c\n$var a f.c f 1 1 0 1 s\n", "", "", 3},
    {"exp_with_fourteen_fields", "# one\n$varsofbits_error\n\n$exp mul 7 6 acc 3 13 sti m1 3 13 sti m2 2 14\n", "",
     "", 4},
    {"exp_neither_mul_nor_div", "$varsofbits_error\n$exp add 7 6 acc 3 13 sti m1 3 13 sti m2 2 14 sti\n", "", "", 2},
    {"var_outside_a_section", "# c\n$var a f.c f 1 1 0 1 s 1\n", "", "", 2},
    {"unknown_keyword_in_section", "$varsofbits_error\n$var a f.c f 1 1 0 1 s 1\n$vars x\n", "", "", 3},
    {"erate_without_value", "$varsofbits_error\n$erate ;\n", "", "", 2},
    {"etype_without_value", "$varsofbits_error\n$etype\n", "", "", 2},
    {"unknown_keyword_at_top_level", "$erate 0.5\n", "", "", 1},
};

TEST(ErrorFile, BothReadersGiveTheSameRecords) {
    for (const Case &c : kCases) {
        // Adds the case's name to any failure in this round of the loop; otherwise the failures of
        // different cases would look alike.
        SCOPED_TRACE(c.name);
        testutil::ScratchDir dir;
        std::string path = dir.file("varsOfBits_error.txt");
        testutil::write_file(path, c.text);

        // The tool reports errors on standard output, so the capture encloses just its read and
        // the text can be compared whole, including that a good file prints nothing.
        testing::internal::CaptureStdout();
        int result = erep_read_bit_errors(path.c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        BvneErrorFile library;
        // Starts at a value that is no line number, so a reader that fails without setting it is
        // noticed.
        int line = -1;
        // No buffer for a message is passed; the reasons are compared in the next test.
        int library_result = bvne_read_error_file(path.c_str(), &library, &line, nullptr, 0);

        if (c.error_line == 0) {
            EXPECT_EQ(result, 0) << printed;
            EXPECT_EQ(printed, "");
            EXPECT_EQ(tool_records(), c.records);
            EXPECT_EQ(tool_groups(), c.groups);
            EXPECT_EQ(library_result, 0);
            EXPECT_EQ(library_records(library), c.records);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(printed, "bvnerep:syntax error '" + path + "' line=" + std::to_string(c.error_line) + "\n");
            // The library tells a syntax error, -2, from a file it cannot open, -1. The tool
            // returns -1 for both.
            EXPECT_EQ(library_result, -2);
            EXPECT_EQ(line, c.error_line);
        }
        bvne_free_error_file(&library);
        // The tool holds its records between calls, so they are released before the next case is
        // read.
        erep_free_bit_errors();
    }
}

// Numbers the simulation never writes: widths beyond 64 bits (which
// overflowed the report's width sums), fraction-bit counts that made one
// quantisation loop for seconds, words that read as 0, trailing garbage. The
// tool and the report library refuse the same line with the same reason.
TEST(ErrorFile, NumbersOutsideWhatTheSimulationWritesAreRefused) {
    // Each row is a single line that is refused for its content. In the third row 40 bits pass
    // both single limits and only the sum of 80 fails. Fraction bits of -1 count as none, so 0 and
    // -1 give a width of 0. The group 4294967297 is 2^32 + 1 and would become the valid group 1 if
    // it were cut to 32 bits before the check.
    struct Row {
        // A std::string because one row contains a NUL byte. That row is built with its length of
        // 27; without the length the text would end after 16 characters.
        std::string line;
        // What follows the path and line number in the messages of both readers.
        std::string why;
    } rows[] = {
        {"$var a f.c f 99999999999 13 0 1 sti 1", "the integer bits \"99999999999\" is not a whole number from 0 to 64"},
        {"$var a f.c f 3 2147483647 0 1 sti 1", "the fraction bits \"2147483647\" is not a whole number from -1 to 64"},
        {"$var a f.c f 40 40 0 1 sti 1", "the width 80 (integer and fraction bits) is not from 1 to 64"},
        {"$var a f.c f 0 -1 0 1 sti 1", "the width 0 (integer and fraction bits) is not from 1 to 64"},
        {"$var a f.c f abc 13 0 1 sti 1", "the integer bits \"abc\" is not a whole number from 0 to 64"},
        {"$var a f.c f 3x 13 0 1 sti 1", "the integer bits \"3x\" is not a whole number from 0 to 64"},
        {"$var a f.c f 3 13 -1 1 sti 1", "the variable number \"-1\" is not a whole number from 0 to 2147483647"},
        {"$var a f.c f 3 13 0 16 sti 1", "the cause \"16\" is not a whole number from 1 to 15"},
        {"$var a f.c f 3 13 0 1 sti 4294967297", "the group \"4294967297\" is not a whole number from 1 to 2147483647"},
        {"$var a f.c f 3 13 0 1 xyz 1", "the format word \"xyz\" is not - or a sign, rounding and overflow letter"},
        {"$exp mul 7 6 acc 3 13 sti m1 3 99 sti m2 2 14 sti",
         "the fraction bits \"99\" is not a whole number from -1 to 64"},
        {"$exp div 7 0 acc 3 13 sti m1 3 13 sti m2 2 14 sti", "the cause \"0\" is not a whole number from 1 to 15"},
        {"$erate -0.5", "the error rate \"-0.5\" is not a number from 0 to 1e+300"},
        {"$erate 0", "the error rate 0 is not above 0"},
        {"$erate 1e999", "the error rate \"1e999\" is not a number from 0 to 1e+300"},
        {"$etype q", "the error type \"q\" is not m or a"},
        {std::string("$var a f.c f 3 1\0 0 1 sti 1", 27), "a NUL byte in the line"},
        {"$var " + std::string(70000, 'n') + " f.c f 3 13 0 1 sti 1", "the line is longer than 65536 characters"},
    };
    for (const Row &row : rows) {
        // Shortened because one row is over 70000 characters long.
        SCOPED_TRACE(row.line.substr(0, 60));
        testutil::ScratchDir dir;
        std::string path = dir.file("varsOfBits_error.txt");
        testutil::write_file(path, "$varsofbits_error\n# c\n" + row.line + "\n$end_varsofbits_error\n");

        testing::internal::CaptureStdout();
        EXPECT_EQ(erep_read_bit_errors(path.c_str()), -1);
        // A line refused for its content prints two lines, the general one and the reason; the
        // cases of the test above print only the first.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "bvnerep:syntax error '" + path + "' line=3\nbvnerep: " + path + ":3: " + row.why + "\n");
        erep_free_bit_errors();

        BvneErrorFile library;
        int line = 0;
        char message[512];
        EXPECT_EQ(bvne_read_error_file(path.c_str(), &library, &line, message, sizeof message), -2);
        EXPECT_EQ(line, 3);
        // The library's text is the tool's second line without the "bvnerep: " in front and the
        // newline at the end.
        EXPECT_EQ(std::string(message), path + ":3: " + row.why);
        bvne_free_error_file(&library);
    }
}

TEST(ErrorFile, MissingFile) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(erep_read_bit_errors("/nonexistent/varsOfBits_error.txt"), -1);
    // Compared byte for byte, spacing and spelling included, so a change to the tool's message has
    // to be made here too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "bvnerep : Error : Cat't open '/nonexistent/varsOfBits_error.txt'\n");
    BvneErrorFile library;
    // Line and message may both be left out by a caller that only needs the result.
    EXPECT_EQ(bvne_read_error_file("/nonexistent/varsOfBits_error.txt", &library, nullptr, nullptr, 0), -1);
    erep_free_bit_errors();
}

// The fields the report needs beyond the tool's: bits, numbers, words, rate.
TEST(ErrorFile, LibraryKeepsFormatsAndRate) {
    testutil::ScratchDir dir;
    std::string path = dir.file("e.txt");
    testutil::write_file(path, "$varsofbits_error\n$erate 0.01\n$etype a\n$var acc fir.c fir 3 -1 7 6 uri 1000007\n"
                               "$exp div 11 4 q 4 12 sei num 5 11 sti den 3 13 -\n$end_varsofbits_error\n");
    BvneErrorFile f;
    ASSERT_EQ(bvne_read_error_file(path.c_str(), &f, nullptr, nullptr, 0), 0);
    // The rate is kept as the text in the file, so it compares equal to "0.01" without any
    // rounding.
    EXPECT_STREQ(f.rate, "0.01");
    EXPECT_STREQ(f.etype, "a");
    ASSERT_EQ(f.variable_count, 1);
    EXPECT_EQ(f.variables[0].integer_bits, 3);
    EXPECT_EQ(f.variables[0].fraction_bits, -1);
    // The number field as written, which is not the index: this is the first variable of the file
    // and has index 0.
    EXPECT_EQ(f.variables[0].var_no, 7);
    EXPECT_EQ(f.variables[0].cause, 6);
    EXPECT_STREQ(f.variables[0].word, "uri");
    ASSERT_EQ(f.expression_count, 1);
    EXPECT_EQ(f.expressions[0].var_no, 11);
    // Operand 0 is the target q, so 1 is num with 5 and 11 bits, and 2 is den, whose format word
    // is a bare "-".
    EXPECT_EQ(f.expressions[0].operands[1].integer_bits, 5);
    EXPECT_EQ(f.expressions[0].operands[1].fraction_bits, 11);
    EXPECT_STREQ(f.expressions[0].operands[2].word, "-");
    bvne_free_error_file(&f);
}

TEST(ErrorFile, Lookups) {
    testutil::ScratchDir dir;
    std::string path = dir.file("e.txt");
    // The same names recur on purpose: y in a function and as a global, x in two files. x of f.c
    // has group 3 like the first y, so the first member of its group is variable 0.
    testutil::write_file(path, "$varsofbits_error\n"
                               "$var y f.c f 1 1 0 1 s 3\n"       // 0
                               "$var y f.c $ 1 1 1 1 s 4\n"       // 1: the global y
                               "$var x f.c f 1 1 2 1 s 3\n"       // 2: joins y's group
                               "$var x g.c f 1 1 3 1 s 5\n"       // 3
                               "$exp mul 1 1 t1 1 1 s __brivan_mul_1 1 1 s __brivan_mul_2 1 1 s\n"
                               "$exp div 1 1 t2 1 1 s __brivan_div_1 1 1 s __brivan_mul_2 1 1 s\n"
                               "$end_varsofbits_error\n");
    ASSERT_EQ(erep_read_bit_errors(path.c_str()), 0);
    // A null function asks for a global and nothing else: x of f.c exists only inside f and is not
    // found that way. Nor does a search inside g fall back on the global y. A null name or file
    // matches nothing.
    struct Find {
        const char *name, *file, *function;
        // -1 stands for a null pointer in the result.
        int index, group_first;
    } finds[] = {
        {"y", "f.c", "f", 0, 0},  {"y", "f.c", nullptr, 1, 1}, {"x", "f.c", "f", 2, 0},  {"x", "g.c", "f", 3, 3},
        {"x", "f.c", nullptr, -1, -1}, {"y", "f.c", "g", -1, -1}, {nullptr, "f.c", "f", -1, -1},
        {"y", nullptr, "f", -1, -1},
    };
    for (const Find &f : finds) {
        BitErrorMatch m = erep_find_variable(f.name, f.file, f.function);
        std::string what = std::string(f.name ? f.name : "(none)") + " " + (f.file ? f.file : "(none)") + " " +
                           (f.function ? f.function : "(none)");
        EXPECT_EQ(m.variable ? m.variable->index : -1, f.index) << what;
        EXPECT_EQ(m.group_first ? m.group_first->index : -1, f.group_first) << what;
    }
    // The position has to fit as well as the name: __brivan_mul_2 is the second operand of both
    // expressions and is not found at position 1. At position 2 the later expression, 1, is the
    // one returned. t1 is found at position 0 and t2 at position 3, though each is the first name
    // on its line.
    struct Expression {
        int position;
        const char *name;
        int index;
    } expressions[] = {{1, "__brivan_mul_1", 0}, {2, "__brivan_mul_2", 1}, {1, "__brivan_mul_2", -1},
                       {0, "t1", 0},           {3, "t2", 1},           {2, "__brivan_div_1", -1}};
    for (const Expression &e : expressions) {
        const BitErrorExpression *found = erep_find_expression(e.position, e.name);
        EXPECT_EQ(found ? found->index : -1, e.index) << e.position << " " << e.name;
    }
    // Released last, because the lookups return pointers to the tool's own records.
    erep_free_bit_errors();
}

} // namespace
