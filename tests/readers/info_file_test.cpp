// The information-file reader: comment skipping, tokens, records, repeated
// keys and the lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "info_file.h"
#include "testutil.h"

namespace {

using testutil::ScratchDir;
using testutil::write_file;

// The scratch directory object ends with this call, so the table must not need its file
// afterwards. The caller owns the result and releases it.
InfoTable *read_text(const std::string &text) {
    ScratchDir dir;
    std::string path = dir.file("in.inf");
    write_file(path, text);
    return inf_read(path.c_str());
}

// What inf_getc makes of a text: the characters it returns until EOF.
std::string filtered(const std::string &text) {
    // fmemopen takes a writable buffer, and the copy has to outlive the stream that reads from it.
    std::string copy = text;
    FILE *in = fmemopen(copy.data(), copy.size(), "r");
    std::string out;
    // inf_getc is handed a character already read and takes more from the stream itself when that
    // one may open a comment. c is an int so that EOF stays distinct from every character.
    for (int c; (c = inf_getc(in, std::getc(in))) != EOF;) out.push_back(char(c));
    std::fclose(in);
    return out;
}

// The added quotes keep an empty text, shown as "", apart from a null one, shown as (null).
std::string text_or_null(const char *t) { return t ? "\"" + std::string(t) + "\"" : "(null)"; }

// A comment opens at a doubled mark and closes only at the same doubled mark, so in "##a%%b##c"
// the %% is comment text and c is left. Single marks are ordinary characters, also inside a
// comment. Two comments in a row are both skipped before a character is returned, and an unclosed
// one runs to EOF.
TEST(InfoFile, CommentSkipping) {
    struct Row { const char *in, *out; } rows[] = {
        {"a%%comment%%b", "ab"},   {"a##x##b", "ab"},        {"50%", "50%"},         {"a#b%c", "a#b%c"},
        {"%%a%%%%b%%c", "c"},      {"%%open to end", ""},     {"##a%%b##c", "c"},     {"%%a%b%%c", "c"},
        {"x%%%%y", "xy"},          {"#", "#"},                {"%#%#", "%#%#"},
    };
    for (const Row &r : rows) EXPECT_EQ(filtered(r.in), r.out) << r.in;
}

TEST(InfoFile, RecordsAsTheCheckerWritesThem) {
    InfoTable *t = read_text("%%\nmodule functions: f\n%%\n"
                             "f,a.c,\"module\";g,a.c,\"\"%x,\"fixedP 8,8\"%y,\"\";\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(inf_has_function(t, "f", "a.c"), 1);
    EXPECT_EQ(text_or_null(inf_get_directive(t, "f", "a.c")), "\"module\"");
    EXPECT_EQ(inf_has_var(t, "f", "a.c", "x"), 0);
    // The entry is looked up directly because inf_has_var answers 0 both for a function without a
    // variable table and for a table that lacks the name. The key needs function and file
    // together.
    InfoKey f{"f", "a.c"};
    EXPECT_EQ(static_cast<InfoFunctionEntry *>(tk_hash_find(t, &f))->variables, nullptr);
    EXPECT_EQ(text_or_null(inf_get_directive(t, "g", "a.c")), "\"\"");
    EXPECT_EQ(text_or_null(inf_get_var_directive(t, "g", "a.c", "x")), "\"fixedP 8,8\"");
    EXPECT_EQ(text_or_null(inf_get_var_directive(t, "g", "a.c", "y")), "\"\"");
    EXPECT_EQ(inf_has_var(t, "g", "a.c", "z"), 0);
    // A function listed only with another file is not there.
    EXPECT_EQ(inf_has_function(t, "f", "b.c"), 0);
    EXPECT_EQ(inf_has_function(t, "h", "a.c"), 0);
    inf_free(t);
}

// Blanks and line ends before a record are dropped, but a blank inside or after a name belongs to
// it, as in "my func ". Comments are cut even within quotes, while a line break there is kept.
TEST(InfoFile, RecordShapes) {
    struct Row {
        const char *text, *function, *file;
        const char *directive; // "(null)" or the quoted text
        int vars;              // -1: no variable table
    } rows[] = {
        {"f,a.c,;", "f", "a.c", "(null)", -1},
        {"f,a.c,%x,%y,;", "f", "a.c", "(null)", 2},
        {"my func ,a b.c,\"d\";", "my func ", "a b.c", "\"d\"", -1},
        {"f50%,a.c,\"x\";", "f50%", "a.c", "\"x\"", -1},
        {"f,a.c,\"x%%c%%y\";", "f", "a.c", "\"xy\"", -1},
        {"##c##f,a.c,\"m\"\n;", "f", "a.c", "\"m\"", -1},
        {"  \n f,a.c,\"line\nbreak\";", "f", "a.c", "\"line\nbreak\"", -1},
        // The file name ended by ';' leaves the record without its own ';':
        // the next word ends its (empty) variables and the rest is misread.
        {"f,a.c;g,a.c,\"\";h,b.c,\"m\";", "f", "a.c", "(null)", 0},
    };
    for (const Row &r : rows) {
        InfoTable *t = read_text(r.text);
        ASSERT_NE(t, nullptr);
        InfoKey key{r.function, r.file};
        auto *e = static_cast<InfoFunctionEntry *>(tk_hash_find(t, &key));
        ASSERT_NE(e, nullptr) << r.text;
        EXPECT_EQ(text_or_null(e->directive), r.directive) << r.text;
        // A null table shows as -1 and an empty one as 0; only the last row, whose variable part
        // is opened but holds nothing, gives 0.
        EXPECT_EQ(e->variables ? e->variables->keys->count : -1, r.vars) << r.text;
        // This matters most for the last row: neither g nor h may turn into a record of its own.
        EXPECT_EQ(t->keys->count, 1) << r.text;
        inf_free(t);
    }
}

// A second record with the same function and file replaces the first as a whole: the directive
// becomes "two", and x is gone rather than merged with z.
TEST(InfoFile, VariableWithoutDirectiveAndRepeatedRecord) {
    InfoTable *t = read_text("f,a.c,\"one\"%x%y,\"d\";\nf,a.c,\"two\"%z,\"e\";");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->keys->count, 1);
    EXPECT_EQ(text_or_null(inf_get_directive(t, "f", "a.c")), "\"two\"");
    EXPECT_EQ(inf_has_var(t, "f", "a.c", "x"), 0);
    EXPECT_EQ(text_or_null(inf_get_var_directive(t, "f", "a.c", "z")), "\"e\"");
    inf_free(t);

    t = read_text("f,a.c,%x,%y,\"d\";");
    // A null directive does not mean that the variable is absent. x was listed without a quoted
    // text, so inf_has_var is the call that decides.
    EXPECT_EQ(text_or_null(inf_get_var_directive(t, "f", "a.c", "x")), "(null)");
    EXPECT_EQ(inf_has_var(t, "f", "a.c", "x"), 1);
    EXPECT_EQ(text_or_null(inf_get_var_directive(t, "f", "a.c", "y")), "\"d\"");
    inf_free(t);
}

TEST(InfoFile, EmptyAndMissingFiles) {
    // A readable file without records gives an empty table, which keeps null for a file that
    // cannot be read.
    for (const char *text : {"", "%%\nheader\n%%\n", "\n\n"}) {
        InfoTable *t = read_text(text);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->keys->count, 0);
        inf_free(t);
    }
    ScratchDir dir;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(inf_read(dir.file("none.inf").c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A function carries a pointer and a variable an int. They start as null and 0, and each setter
// returns what it stored.
TEST(InfoFile, UserValues) {
    InfoTable *t = read_text("f,a.c,\"\"%x,\"\";");
    EXPECT_EQ(inf_get_user(t, "f", "a.c"), nullptr);
    void *record = std::malloc(16); // released by inf_free
    EXPECT_EQ(inf_set_user(t, "f", "a.c", record), record);
    EXPECT_EQ(inf_get_user(t, "f", "a.c"), record);
    // The address of a local is acceptable only because g is unknown and the call stores nothing;
    // a stored pointer would be released by inf_free.
    int other;
    EXPECT_EQ(inf_set_user(t, "g", "a.c", &other), nullptr);
    EXPECT_EQ(inf_get_var_user(t, "f", "a.c", "x"), 0);
    EXPECT_EQ(inf_set_var_user(t, "f", "a.c", "x", 7), 7);
    EXPECT_EQ(inf_get_var_user(t, "f", "a.c", "x"), 7);
    // Setting an unknown variable returns 0, which is also the value of one never set, so 0 alone
    // does not tell the two apart.
    EXPECT_EQ(inf_set_var_user(t, "f", "a.c", "nope", 7), 0);
    inf_free(t);
    inf_free(nullptr);
}

// There is no expectation here, so a leak shows only when the test runs under a leak checker. The
// text covers a variable with a directive, one without, and a function with no variables.
TEST(InfoFile, GenericFreeReleasesVariablesToo) {
    // Tools may release the table with tk_hash_free; nothing may leak then.
    tk_hash_free(read_text("f,a.c,\"m\"%x,\"d\"%y;g,b.c,;"));
}

// The result is a plain 0 or 1, not an ordering as from strcmp: "" against "a" gives 1, not a
// negative number.
TEST(InfoFile, TextDiffers) {
    EXPECT_EQ(inf_text_differs("a", "a"), 0);
    EXPECT_EQ(inf_text_differs("a", "b"), 1);
    EXPECT_EQ(inf_text_differs("", "a"), 1);
}

// Texts written through inf_write_escaped come back unchanged, whatever
// characters of the file form they hold, and the records around them stay
// in step.
TEST(InfoFile, EscapedTextsReadBackUnchanged) {
    // The texts hold the characters that end a field or open a comment. The trailing backslash
    // stands right before the closing quote, where it could swallow that quote.
    const char *texts[] = {"plain", "a \"quoted\" word", "100%% sure", "##not a comment##", "x,y;z", "back\\slash",
                           "%", "#", "%#%#", "tail\\"};
    for (const char *text : texts) {
        ScratchDir dir;
        std::string path = dir.file("e.inf");
        FILE *out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("%%\nheader\n%%\n", out);
        // inf_write_escaped writes the text alone, so the commas, quotes, '%' and ';' that shape
        // the record are put out unescaped around it.
        inf_write_escaped(out, text); // a function name
        std::fputs(",", out);
        inf_write_escaped(out, text); // its file name
        std::fputs(",\"", out);
        inf_write_escaped(out, text);
        std::fputs("\"%", out);
        inf_write_escaped(out, "v");
        std::fputs(",\"", out);
        inf_write_escaped(out, text);
        // This plain record is the check on step: if an earlier text ended too soon or ran on,
        // next would not be found under its own name.
        std::fputs("\";next,n.c,\"\";", out);
        // The file must be closed before inf_read opens it, or buffered output might not be there
        // yet.
        std::fclose(out);
        InfoTable *t = inf_read(path.c_str());
        ASSERT_NE(t, nullptr);
        // The lookup uses the unescaped text as function and as file, so finding the record also
        // proves that both names came back unchanged.
        EXPECT_EQ(text_or_null(inf_get_directive(t, text, text)), text_or_null(text)) << text;
        EXPECT_EQ(text_or_null(inf_get_var_directive(t, text, text, "v")), text_or_null(text)) << text;
        EXPECT_EQ(inf_has_function(t, "next", "n.c"), 1) << text;
        inf_free(t);
    }
}

} // namespace
