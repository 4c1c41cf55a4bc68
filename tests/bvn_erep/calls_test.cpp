// The error-report calls on a real design: C elaborated by brivan, a
// bit-size error file and simconst.lst written by hand in the shapes the
// simulation writes them, bvn_erep run with the driver's command line and
// the result written back by gastor. Each case lists the lines of the
// checked functions that hold a call or one of the case's statements.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cdfg.h"
#include "erep_design.h"
#include "testutil.h"

namespace {

using erep_design::constant_node;
using erep_design::design_line;
using erep_design::env;
using erep_design::kDesign;
using erep_design::lines_of;
using erep_design::trim;
using testutil::run;



// The body of a function as gastor writes it.
std::vector<std::string> body_of(const std::string &source, const std::string &function) {
    std::vector<std::string> lines = lines_of(source), body;
    // The first line holding a blank, the name and an opening parenthesis is taken as the header,
    // so no earlier call or prototype with that text may stand in the source. An unknown function
    // gives an empty body: the search stops at the end and the loop below has nothing left to
    // copy.
    size_t i = 0;
    while (i < lines.size() && lines[i].find(" " + function + "(") == std::string::npos) ++i;
    // The body ends at the first line that is exactly a closing brace, tested before trimming, so
    // the indented braces of inner blocks do not end it early.
    for (++i; i < lines.size() && lines[i] != "}"; ++i) body.push_back(trim(lines[i]));
    return body;
}

// A constant the simulation turned into a declaration: its literal, the
// statement it stands in, and the declaration's name.
struct Constant {
    // Written first in the simconst.lst line, and also used with the statement's line to find the
    // constant's node in the elaborated graph.
    const char *literal;
    // Spelled as in the design and looked up in the case's first function, so a constant of a
    // later function cannot be listed.
    const char *statement;
    // Links the simconst.lst line to a $var line of the same name in the errors. Where that $var
    // line names another function, the expected text holds no _bvnerep_const call.
    const char *declaration;
};

// One row of the table. The first function has a special part: the temporaries, the statement
// lines and the constants are all looked up there, while further functions only add their lines to
// those compared.
struct CallCase {
    const char *name;
    // Never empty, as the first entry is read without a test. The order here is also the order in
    // which the lines are expected.
    std::vector<std::string> functions;
    // Plain substrings of the lines gastor writes, so they follow its spelling, such as "y = (a +
    // b)", where the entries of statements follow the design's, "y = a + b;".
    std::vector<std::string> anchors;    // parts of the statements shown beside the calls
    std::vector<std::string> statements; // design statements whose lines are @1, @2, ...
    // The two filler $var lines that check_case puts in front take 0 and 1, hence the 2. $exp
    // lines are counted apart from them and start at 0, so the second $exp of the quotient case
    // shows up as 1. $1 and $2 may stand here for temporaries.
    std::string errors;                  // $var and $exp lines; the first $var gets index 2
    std::vector<Constant> constants;
    // The full list of lines shown, in order: an additional or absent call fails the case even
    // when the others match.
    std::vector<std::string> expected;   // a line starting with "~" only has to contain the rest
};

// Replaces the mark followed by 1, 2, ... with the value at that place, counted from one. A key
// without a value stays as it is, so an empty list leaves the text unchanged.
std::string substitute(std::string text, const std::vector<std::string> &values, char mark) {
    // Goes from the highest number down, so that with ten values "@10" is replaced before "@1"
    // could match its first two characters.
    for (size_t n = values.size(); n-- > 0;) {
        std::string key = std::string(1, mark) + std::to_string(n + 1);
        // The search starts again at the front after each replacement, so a value must not contain
        // its own key or the loop would not end.
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), values[n]);
    }
    return text;
}

// One case on the elaborated design in dir.
void check_case(const testutil::ScratchDir &dir, const std::string &elaborated, const CallCase &c) {
    // $1, $2: the temporaries of a product or quotient in the first function.
    std::vector<std::string> temporaries;
    // Kept in a named string because the match results point into it and are read after the
    // search.
    std::string first_body;
    for (const std::string &line : body_of(elaborated, c.functions[0])) first_body += line + "\n";
    std::smatch m;
    // Takes the first product or quotient of two temporaries. Groups 1 and 3 are the full left and
    // right names; 2 and 4 are only the inner "mul" or "div". The numbers in the names are thus
    // read from the elaborated source instead of being fixed in the table. Without such an
    // expression the list stays empty.
    if (std::regex_search(first_body, m, std::regex(R"((__brivan_(mul|div)_\d+) [*/] (__brivan_(mul|div)_\d+))")))
        temporaries = {m[1].str(), m[3].str()};
    std::vector<std::string> lines;
    // Entry n of statements becomes @n in the expected lines, so the table holds no line numbers
    // and the design can gain lines without changing it.
    for (const std::string &statement : c.statements)
        lines.push_back(std::to_string(design_line(c.functions[0], statement)));

    // The fillers come before the case's own lines to move their indexes: the first $var of a case
    // is 2, the next 3. With indexes from 0, a call that always passed zero could go unnoticed.
    std::string errors = "# bit-size simulation failed\n$varsofbits_error\n$erate 0.005\n$etype m\n"
                         "$var filler0 f.c $ 3 13 0 1 sti 1000000\n$var filler1 f.c main 3 13 1 1 sti 1000001\n" +
                         substitute(c.errors, temporaries, '$') + "$end_varsofbits_error\n";
    testutil::write_file(dir.file("qel_work/varsOfBits_error.txt"), errors);
    std::string simconst;
    // One line for each constant: literal, declaration, node number. The node is looked up in the
    // graph that bvn_erep reads next, so the number fits that graph. A case without constants
    // writes an empty file, which also replaces the list of the case before.
    for (const Constant &k : c.constants)
        simconst += std::string(k.literal) + " " + k.declaration + " " +
                    std::to_string(constant_node(dir.file("qel_work/elb/elb_norvik.cdfg"), k.literal,
                                                 design_line(c.functions[0], k.statement))) + "\n";
    testutil::write_file(dir.file("qel_work/simconst.lst"), simconst);

    // The double ampersand lets gastor run only when bvn_erep succeeded, so the status tested
    // below covers both tools.
    testutil::RunResult r = run(env() + "bvn_erep qel_work/elb/elb_norvik.cdfg qel_work/varsOfBits_error.txt "
                                        "qel_work/erep/erep_norvik.cdfg  && "
                                        "gastor -notitle qel_work/erep/erep_norvik.cdfg -mfile qel_work/erep/erep_ -toff",
                                dir.path());
    // All cases share one directory, so after a failure erep_f.c could still be the result of an
    // earlier case. The assertion leaves this function before it is read; the caller goes on with
    // the next case.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string written = testutil::read_file(dir.file("qel_work/erep/erep_f.c"));
    std::vector<std::string> shown;
    for (const std::string &function : c.functions)
        for (const std::string &line : body_of(written, function)) {
            bool anchor = false;
            for (const std::string &a : c.anchors) anchor = anchor || line.find(a) != std::string::npos;
            // A line is taken once even if it matches both ways, as the for line does that holds
            // its calls within its own parentheses.
            if (anchor || line.find("_bvnerep_") != std::string::npos) shown.push_back(line);
        }
    // Has to stop the case, since the loop below uses one index for both lists. The lines found
    // are printed to show which one is extra or absent.
    ASSERT_EQ(shown.size(), c.expected.size()) << ::testing::PrintToString(shown);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Temporaries go in first, then line numbers; the two marks differ, so neither pass
        // touches the keys of the other.
        std::string want = substitute(substitute(c.expected[i], temporaries, '$'), lines, '@');
        // The "~" form serves lines whose remaining text the table does not fix, such as an update
        // call whose line number lies in a function other than the first.
        if (want[0] == '~')
            EXPECT_NE(shown[i].find(want.substr(1)), std::string::npos) << shown[i];
        else
            EXPECT_EQ(shown[i], want);
    }
}

// Indexes follow the order of the $var lines after the two fillers. In struct_member_paths p is 2,
// p.x is 3 and p.in.v is 4, so the assignments to the members expect 3 and 4 and nothing expects
// 2. In constant_after_the_reference y is 2 and the constant is 3, and its call stands between the
// reference and the statement. Where a statement has one operand, the second group of the
// reference call is written -1, 0, 0.0.
const CallCase kCases[] = {
    {"float_sum",
     {"f_add"},
     {"y = (a + b)"},
     {"y = a + b;"},
     "$var y f.c f_add 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 0, 8, (double)a, 0, 8, (double)b ) ;", "y = (a + b) ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_add\", @1, 8, 8, (double)y ) ;"}},
    {"double_sum_without_casts",
     {"f_dadd"},
     {"z = "},
     {"z = c + e;"},
     "$var z f.c f_dadd 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 0, 9, c, 0, 9, e ) ;", "z = (c + e) ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_dadd\", @1, 8, 9, z ) ;"}},
    {"unary_minus",
     {"f_neg"},
     {"y = "},
     {"y = -a;"},
     "$var y f.c f_neg 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 0, 8, (double)a, -1, 0, 0.0 ) ;", "y =  -a ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_neg\", @1, 3, 8, (double)y ) ;"}},
    {"double_literal",
     {"f_lit"},
     {"y = "},
     {"y = 2.5;"},
     "$var y f.c f_lit 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 1, 9, 2.5, -1, 0, 0.0 ) ;", "y = 2.5 ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_lit\", @1, 1, 8, (double)y ) ;"}},
    {"unsigned_literal",
     {"f_ulit"},
     {"y = "},
     {"y = 3u;"},
     "$var y f.c f_ulit 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 1, 5, (double)3u, -1, 0, 0.0 ) ;", "y = 3u ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_ulit\", @1, 1, 8, (double)y ) ;"}},
    {"call_result_both_after",
     {"f_call"},
     {"y = "},
     {"y = g(a);"},
     "$var y f.c f_call 3 13 7 6 sti 7\n",
     {},
     {"y = g( a ) ;", "_bvnerep_var_ref( 2, 2, 5, 0.0, -1, 0, 0.0 ) ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_call\", @1, 1, 8, (double)y ) ;"}},
    {"conditional_with_an_operation",
     {"f_cond"},
     {"y = "},
     {"y = n > 0"},
     "$var y f.c f_cond 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 3, 5, 0.0, -1, 0, 0.0 ) ;", "~ ? (a + 1.0f) : b) ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_cond\", @1, 23, 8, (double)y ) ;"}},
    {"listed_product",
     {"f_mul"},
     {"y = "},
     {"y = a * b;"},
     "$exp mul 7 6 y 3 13 sti $1 3 13 sti $2 2 14 sti\n",
     {},
     {"_bvnerep_exp_ref( 0, 0, 8, (double)$1, 0, 8, (double)$2 ) ;", "y = ($1 * $2) ;",
      "_bvnerep_exp_upd( 0, \"f.c\", \"f_mul\", @1, 0, 8, (double)y ) ;"}},
    {"quotient_listed_by_its_right_operand",
     {"f_div"},
     {"y = "},
     {"y = a / b;"},
     "$exp mul 7 6 y 3 13 sti other 3 13 sti none 2 14 sti\n$exp div 7 6 y 3 13 sti other 3 13 sti $2 2 14 sti\n",
     {},
     {"_bvnerep_exp_ref( 1, 0, 8, (double)$1, 0, 8, (double)$2 ) ;", "y = ($1 / $2) ;",
      "_bvnerep_exp_upd( 1, \"f.c\", \"f_div\", @1, 1, 8, (double)y ) ;"}},
    {"product_not_listed",
     {"f_mul"},
     {"y = "},
     {},
     "$exp mul 7 6 y 3 13 sti $2 3 13 sti $1 2 14 sti\n",
     {},
     {"y = ($1 * $2) ;"}},
    {"constant_after_the_reference",
     {"f_const"},
     {"y = "},
     {"y = a + 0.5;"},
     "$var y f.c f_const 3 13 7 6 sti 7\n$var __brivan_cnst_000009 f.c f_const 2 14 3 4 sti 1000003\n",
     {{"0.5", "y = a + 0.5;", "__brivan_cnst_000009"}},
     {"_bvnerep_var_ref( 2, 0, 8, (double)a, 1, 9, 0.5 ) ;",
      "_bvnerep_const( 3, \"0.5\", \"f.c\", \"f_const\", @1, 9, 0.5 ) ;", "y = (a + 0.5) ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_const\", @1, 8, 8, (double)y ) ;"}},
    {"integer_constant_cast",
     {"f_int_const"},
     {"y = "},
     {"y = a + 2;"},
     "$var __brivan_cnst_000010 f.c f_int_const 2 14 3 4 sti 1000003\n",
     {{"2", "y = a + 2;", "__brivan_cnst_000010"}},
     {"_bvnerep_const( 2, \"2\", \"f.c\", \"f_int_const\", @1, 5, (double)2 ) ;", "y = (a + 2) ;"}},
    {"constant_of_another_function",
     {"f_int_const"},
     {"y = "},
     {},
     "$var __brivan_cnst_000010 f.c f_const 2 14 3 4 sti 1000003\n",
     {{"2", "y = a + 2;", "__brivan_cnst_000010"}},
     {"y = (a + 2) ;"}},
    {"constant_of_a_return_stands_before_it",
     {"f_ret"},
     {"return "},
     {"return 0.5;"},
     "$var __brivan_cnst_000011 f.c f_ret 2 14 3 4 sti 1000003\n",
     {{"0.5", "return 0.5;", "__brivan_cnst_000011"}},
     {"_bvnerep_const( 2, \"0.5\", \"f.c\", \"f_ret\", @1, 9, 0.5 ) ;", "return 0.5 ;"}},
    {"constants_of_a_call_an_if_and_a_loop_condition",
     {"f_places"},
     {"y = g(", "if(", "while", "for("},
     {"y = g(0.5);", "while (a < 2.5)"},
     "$var c1 f.c f_places 2 14 3 4 sti 1000003\n$var c2 f.c f_places 2 14 3 4 sti 1000004\n"
     "$var c3 f.c f_places 2 14 3 4 sti 1000005\n",
     {{"0.5", "y = g(0.5);", "c1"}, {"0.25", "if (a > 0.25)", "c2"}, {"2.5", "while (a < 2.5)", "c3"}},
     {"_bvnerep_const( 2, \"0.5\", \"f.c\", \"f_places\", @1, 9, 0.5 ) ;", "y = g( 0.5 ) ;", "if( (a > 0.25) ){",
      "_bvnerep_const( 4, \"2.5\", \"f.c\", \"f_places\", @2, 9, 2.5 ) ;", "~(a < 2.5)"}},
    {"struct_member_paths",
     {"f_member"},
     {"p.x = ", "p.in.v = "},
     {"p.x = a;", "p.in.v = a;"},
     "$var p f.c f_member 3 13 7 6 sti 7\n$var p.x f.c f_member 3 13 7 6 sti 7\n"
     "$var p.in.v f.c f_member 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 3, 0, 8, (double)a, -1, 0, 0.0 ) ;", "p.x = a ;",
      "_bvnerep_var_upd( 3, \"f.c\", \"f_member\", @1, 1, 8, (double)p.x ) ;",
      "_bvnerep_var_ref( 4, 0, 8, (double)a, -1, 0, 0.0 ) ;", "p.in.v = a ;",
      "_bvnerep_var_upd( 4, \"f.c\", \"f_member\", @2, 1, 8, (double)p.in.v ) ;"}},
    {"pointer_assigned_is_skipped_value_through_it_is_not",
     {"f_pointer"},
     {"q = "},
     {"*q = a;"},
     "$var q f.c f_pointer 3 13 7 6 sti 7\n",
     {},
     {"q = &y ;", "_bvnerep_var_ref( 2, 0, 8, (double)a, -1, 0, 0.0 ) ;", "*q = a ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_pointer\", @1, 1, 8, (double)*q ) ;"}},
    {"array_level_of_pointers_is_skipped",
     {"f_pointer"},
     {"pp[0] = "},
     {"*pp[0] = a;"},
     "$var pp f.c f_pointer 3 13 7 6 sti 7\n",
     {},
     {"pp[0] = q ;", "_bvnerep_var_ref( 2, 0, 8, (double)a, -1, 0, 0.0 ) ;", "*pp[0] = a ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_pointer\", @1, 1, 8, (double)*pp[0] ) ;"}},
    {"loop_initialisation_and_step",
     {"f_loop"},
     {"for("},
     {"for (k = 0;"},
     "$var k f.c f_loop 16 -1 7 2 sti 7\n",
     {},
     {"for( _bvnerep_var_ref( 2, 1, 9, 0, -1, 0, 0.0 ), k = 0, _bvnerep_var_upd( 2, \"f.c\", \"f_loop\", @1, 1, 5, "
      "(double)k ); (k < n); _bvnerep_var_ref( 2, 0, 5, (double)k, 1, 9, 1 ), k = (k + 1), _bvnerep_var_upd( 2, "
      "\"f.c\", \"f_loop\", @1, 8, 5, (double)k ) ){"}},
    {"standard_header_struct_is_not_linked",
     {"f_tm"},
     {"t.tm_sec = "},
     {},
     "$var t.tm_sec f.c f_tm 16 -1 7 2 sti 7\n",
     {},
     {"t.tm_sec = n ;"}},
    {"global_and_local_of_one_name",
     {"f_global", "f_set_level"},
     {"level = "},
     {"level = a;"},
     "$var level f.c $ 3 13 7 6 sti 7\n",
     {},
     {"level = a ;", "_bvnerep_var_ref( 2, 0, 8, (double)a, -1, 0, 0.0 ) ;", "level = a ;",
      "~_bvnerep_var_upd( 2, \"f.c\", \"f_set_level\", "}},
    {"local_of_the_same_name_only_with_its_function",
     {"f_global", "f_set_level"},
     {"level = "},
     {"level = a;"},
     "$var level f.c f_global 3 13 7 6 sti 7\n",
     {},
     {"_bvnerep_var_ref( 2, 0, 8, (double)a, -1, 0, 0.0 ) ;", "level = a ;",
      "_bvnerep_var_upd( 2, \"f.c\", \"f_global\", @1, 1, 8, (double)level ) ;", "level = a ;"}},
    {"block_locals_of_a_for_an_else_and_a_case",
     {"f_blocks"},
     {"t = a", "u = a", "w = a"},
     {},
     "$var t f.c f_blocks 3 13 7 6 sti 7\n$var u f.c f_blocks 3 13 7 6 sti 7\n$var w f.c f_blocks 3 13 7 6 sti 7\n",
     {},
     {"~_bvnerep_var_ref( 2, ", "t = a ;", "~_bvnerep_var_upd( 2, ", "~_bvnerep_var_ref( 3, ", "u = a ;",
      "~_bvnerep_var_upd( 3, ", "~_bvnerep_var_ref( 4, ", "w = a ;", "~_bvnerep_var_upd( 4, "}},
};

// The design is elaborated once and every case starts from that same graph; only the error file,
// simconst.lst and the results are written anew.
TEST(ErepCalls, CallsAroundTheStatements) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("f.c"), kDesign);
    // Has to come before the cases, which read the elaborated graph under qel_work and put their
    // own files beside it.
    testutil::RunResult r = run(env() + "brivan f.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string elaborated = testutil::read_file(dir.file("qel_work/elb/elb_f.c_elb.c"));
    for (const CallCase &c : kCases) {
        // Adds the case name to failures reported inside check_case, whose own line numbers are
        // the same for every row.
        SCOPED_TRACE(c.name);
        check_case(dir, elaborated, c);
    }
}

} // namespace
