// The keyword-table line reader: which handlers run with what, where a level
// ends, and the line number of a syntax error.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "keyreader.h"

namespace {

// Handlers append "keyword-selector:rest|" to the trace; "$fail" fails, "$open"
// runs the inner level until its "$close".
int record(KeyLineReader &, char *rest, int selector, void *context) {
    // The context is the trace string that RunsTheTable hands to key_run_level; open_inner passes
    // the same pointer on, so both levels write to one trace.
    auto *trace = static_cast<std::string *>(context);
    // A copy, so that cutting the line end leaves the reader's buffer alone. Leading blanks stay:
    // "$a  one two" is traced as "1: one two|".
    std::string text = rest;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    *trace += std::to_string(selector) + ":" + text + "|";
    return 0;
}

int fail(KeyLineReader &, char *, int, void *) { return -1; }

int open_inner(KeyLineReader &reader, char *, int, void *context) {
    static const KeyRow kInner[] = {{"$item", 7, record}, {"$close", 0, nullptr}};
    *static_cast<std::string *>(context) += "[";
    int result = key_run_level(reader, kInner, std::size(kInner), context);
    *static_cast<std::string *>(context) += "]";
    return result;
}

const KeyRow kTop[] = {
    {"$a", 1, record}, {"$b", 2, record}, {"$fail", 0, fail}, {"$open", 0, open_inner}, {"$end", 0, nullptr},
};

struct Case {
    const char *name;
    const char *text;
    bool lower_case;
    int result;
    int line; // line number after the run
    const char *trace;
};

// These strings must stay defined before kCases, which keeps their c_str() pointers: objects in
// one source file are initialised in order of definition.
const std::string kLong(5000, 'x');
const std::string kLongLine = "$a " + kLong + "\n$zzz\n";
const std::string kLongTrace = "1:" + kLong + "|";

const Case kCases[] = {
    Case{"rest_after_the_delimiter", "$a  one two\n$b,x;y\n", false, 0, 2, "1: one two|2:x;y|"},
    Case{"leading_blanks_and_last_line_without_end", "   $a v\n$b w", false, 0, 2, "1:v|2:w|"},
    Case{"comments_and_empty_lines_count", "# c\n\n  // d\n\t\n$a v\n$nope\n", false, -1, 6, "1:v|"},
    Case{"unknown_keyword_fails_at_its_line", "$a 1\n$c 2\n$a 3\n", false, -1, 2, "1:1|"},
    Case{"case_kept_without_lower_casing", "$A 1\n", false, -1, 1, ""},
    Case{"case_folded_with_lower_casing", "$A Mixed\n$B X\n", true, 0, 2, "1:Mixed|2:X|"},
    Case{"row_without_handler_ends_the_level", "$a 1\n$end\n$zzz\n", false, 0, 2, "1:1|"},
    Case{"failing_handler", "$a 1\n$fail\n", false, -1, 2, "1:1|"},
    Case{"nested_level_and_back", "$open\n$item i\n# x\n$close\n$a after\n", false, 0, 5, "[7:i|]1:after|"},
    Case{"end_of_file_ends_every_level", "$open\n$item i\n", false, 0, 2, "[7:i|]"},
    Case{"error_inside_nested_level", "$a 1\n$open\n$a 2\n", false, -1, 3, "1:1|[]"},
    Case{"long_line_read_whole_and_counted_once", kLongLine.c_str(), false, -1, 2, kLongTrace.c_str()},
};

TEST(KeyReader, RunsTheTable) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The stream reads straight from text, which therefore has to outlive it. The size leaves
        // out the terminating null, so a last line without a newline ends at end of file.
        FILE *file = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(file, nullptr);
        KeyLineReader reader;
        reader.file = file;
        reader.lower_case_keywords = c.lower_case;
        std::string trace;
        int result = key_run_level(reader, kTop, std::size(kTop), &trace);
        std::fclose(file);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reader.line_number, c.line);
        EXPECT_EQ(trace, c.trace);
    }
}

} // namespace
