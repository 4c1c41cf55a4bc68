// The constraint file reader: small files in, recorded slots and directive
// entries or the reader's message out.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraint_file.h"
#include "testutil.h"
#include "toolkit.h"

namespace {

// Feeds small constraint files to the reader and checks its status, the message it prints and what
// it recorded. The table-driven tests pass each text through read_text, which writes it to a
// scratch file, releases earlier results, sets the mode and captures standard output. What the
// reader recorded is then queried through its global accessors, so a case must be checked before
// the next read_text or ctf_free_all. Directive entries are copied into plain Entry values for
// comparison. The last test skips files and builds entries by hand, so it frees them itself.
struct ReadResult {
    int status;
    // Captured standard output, with the scratch path replaced by "F"; empty when the reader
    // printed nothing.
    std::string out;
};

// Reads the text as a constraint file in the given mode (the slots and
// lists of an earlier read are released first).
ReadResult read_text(const std::string &text, int directives, int options) {
    // One directory serves all calls and is removed at program exit. Every call rewrites the same
    // f.ctf, and opening it for output truncates it, so nothing of a longer earlier text remains.
    static testutil::ScratchDir dir;
    std::string path = dir.file("f.ctf");
    testutil::write_file(path, text);
    // Starting from empty slots is what lets a case expect -1 or a null list for options its text
    // never mentions.
    ctf_free_all();
    ctf_set_mode(directives, options);
    // GoogleTest allows one standard output capture at a time, so this must be paired with
    // GetCapturedStdout before any other capture starts.
    testing::internal::CaptureStdout();
    int status = ctf_read_file(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // The message names the file; tests compare it under the name "F".
    for (size_t at; (at = out.find(path)) != std::string::npos;) out.replace(at, path.size(), "F");
    return {status, out};
}

// The complete expected message, compared literally, spelling included. For example, syntax(2,
// "-max <numOfBit>") gives "Error:F:2:Syntx error :-max <numOfBit>" and a newline; with an empty
// usage the text ends right after the last colon.
std::string syntax(int line, const std::string &usage) {
    return "Error:F:" + std::to_string(line) + ":Syntx error :" + usage + "\n";
}

// Copies the texts in list order; a null list gives an empty vector.
std::vector<std::string> words(const ConstraintWord *w) {
    std::vector<std::string> v;
    for (; w; w = w->next) v.push_back(w->text);
    return v;
}

// Turns the accessor's two results, found or not and the value, into one number: -1 means unset. A
// slot that really held -1 would look the same. Letter slots come back as character codes, so they
// compare with 'M' or 'c'.
int get(int (*accessor)(int *)) {
    int v = -1;
    return accessor(&v) ? v : -1;
}

const std::string kOpen = "$def_start_option\n";
// Many cases leave this out, since a file that ends inside a section is still read successfully.
const std::string kClose = "$end_start_option\n";

struct OptionCase {
    const char *label;
    std::string text;
    std::string message; // empty: the read succeeds
    // Null when there is nothing to look up. It also runs after a failed read, so it can show what
    // was recorded before the rejected line.
    std::function<void()> check;
};

const std::vector<OptionCase> &option_cases() {
    static const std::vector<OptionCase> cases = {
        {"comments and blank lines only", "# one\n\n   \n// two\n\t\n", "", [] {
             // Nothing in the text sets an option, so the number reads as unset and the list is
             // null.
             EXPECT_EQ(get(ctf_get_max), -1);
             EXPECT_EQ(ctf_get_D(), nullptr);
         }},
        {"numbers, texts and letters",
         kOpen + "-max 24\n-p out_\n-p_tvar t_\n-rnd e\n-ovf s\n-O1\n-fdp M\n-fdp_rnd c\n-rnd_w 0\n" + kClose, "", [] {
             EXPECT_EQ(get(ctf_get_max), 24);
             EXPECT_STREQ(ctf_get_p(), "out_");
             EXPECT_STREQ(ctf_get_p_tvar(), "t_");
             // A text option that was not given is null, not empty, even though its neighbours -p
             // and -p_tvar were set.
             EXPECT_EQ(ctf_get_p_cvar(), nullptr);
             // This accessor returns the letter itself rather than filling an out parameter, so
             // get does not apply.
             EXPECT_EQ(ctf_get_rnd(), 'e');
             EXPECT_EQ(ctf_get_ovf(), 's');
             EXPECT_EQ(get(ctf_get_opt_level), 1);
             EXPECT_EQ(get(ctf_get_fdp), 'M');
             EXPECT_EQ(get(ctf_get_fdp_rnd), 'c');
             // An explicit 0 counts as set and stays distinct from the -1 of an unset slot.
             EXPECT_EQ(get(ctf_get_rnd_w), 0);
         }},
        {"a later line overwrites", kOpen + "-p a\n-p b\n-maxt 24d\n-maxt 20\n", "", [] {
             EXPECT_STREQ(ctf_get_p(), "b");
             int letter;
             EXPECT_EQ(get(ctf_get_maxt), 20);
             // The second -maxt replaces the whole earlier setting: 24d leaves neither its number
             // nor its d behind. With a result of 0, letter is not read.
             EXPECT_EQ(ctf_get_maxt_suffix(&letter), 0);
         }},
        {"-maxt keeps its d", kOpen + "-maxt 24d\n", "", [] {
             int letter;
             EXPECT_EQ(get(ctf_get_maxt), 24);
             // "24d" is split in two: the number 24 in the slot and the d behind a separate
             // accessor, whose result 1 says a letter was present.
             EXPECT_EQ(ctf_get_maxt_suffix(&letter), 1);
             EXPECT_EQ(letter, 'd');
         }},
        {"-maxt 0", kOpen + "-maxt 0\n", syntax(2, "-maxt <numOfBit>"), nullptr},
        {"-maxt 65", kOpen + "-max 8\n-maxt 65\n", syntax(3, "-maxt <numOfBit>"),
         [] { EXPECT_EQ(get(ctf_get_max), 8); }}, // lines before the failure stay recorded
        {"-max without a value", kOpen + "-max\n", syntax(2, "-max <numOfBit>"), nullptr},
        {"-max not numeric", kOpen + "-max 1e5\n", syntax(2, "-max <numOfBit>"), nullptr},
        {"lists accumulate in file order", kOpen + "-D A B\n-D C\n-lp L1;L2\n-ip I1\n", "", [] {
             // Unlike the single-value options, a second -D appends. In the -lp line a semicolon
             // separates words just as a blank does.
             EXPECT_EQ(words(ctf_get_D()), (std::vector<std::string>{"A", "B", "C"}));
             EXPECT_EQ(words(ctf_get_lp()), (std::vector<std::string>{"L1", "L2"}));
             EXPECT_EQ(words(ctf_get_ip()), (std::vector<std::string>{"I1"}));
         }},
        {"-D without a word", kOpen + "-D ,\n", syntax(2, "-D <nameOfMacro>"), nullptr},
        {"math tables", kOpen + "-n_mathtbl 256:16:90\n-n_costbl off\n-n_tantbl 64 8 90\n-n_sqrttbl 2\n", "", [] {
             EXPECT_STREQ(ctf_get_n_mathtbl(), "256:16:90");
             EXPECT_STREQ(ctf_get_n_costbl(), "off");
             // Blanks between the numbers are stored as colons, and the third number is dropped:
             // "64 8 90" becomes "64:8". -n_mathtbl above keeps all three of its numbers.
             EXPECT_STREQ(ctf_get_n_tantbl(), "64:8");
             EXPECT_EQ(get(ctf_get_n_sqrttbl), 2);
         }},
        {"-n_mathtbl without angle", kOpen + "-n_mathtbl 256:16\n",
         syntax(2, "-n_mathtbl <numOfTblSize>:<numOfRetBit>:<numOfAngle>"), nullptr},
        {"-n_atan2tbl bad size", kOpen + "-n_atan2tbl 100:16\n", syntax(2, "-n_atan2tbl <numOfTblSize>:<numOfRetBit>"),
         nullptr},
        {"-n_sqrttbl bad", kOpen + "-n_sqrttbl 3\n", syntax(2, "-n_sqrttbl <on|off>"), nullptr},
        {"erate with letter", kOpen + "-erate 0.01:m\n", "", [] { EXPECT_STREQ(ctf_get_erate(), "0.01:m"); }},
        {"erate bad letter", kOpen + "-erate 0.01 x\n", syntax(2, "-erate <numOfRate>[:<m|a>]"), nullptr},
        {"g++, ghbit, widths", kOpen + "-g++ 4\n-ghbit 32\n-bx_short 6\n-bx_bits 8, 16:32\n-grun_level 1\n", "", [] {
             EXPECT_EQ(get(ctf_get_gpp), 4);
             EXPECT_EQ(get(ctf_get_ghbit), 32);
             EXPECT_EQ(get(ctf_get_bx_short), 6);
             // Stored as written, mixed separators included, in contrast to the table sizes, which
             // are rewritten with colons.
             EXPECT_STREQ(ctf_get_bx_bits(), "8, 16:32");
             EXPECT_EQ(get(ctf_get_grun_level), 1);
         }},
        {"-g++ 5", kOpen + "-g++ 5\n", syntax(2, "-g++ <3|4>"), nullptr},
        {"-bx_bits not rising", kOpen + "-bx_bits 8,8\n", syntax(2, "-bx_bits <value1, value2, value3, ..>"), nullptr},
        {"-bx_byte 0", kOpen + "-bx_byte 0\n", syntax(2, "-bx_byte <widthOfBits>"), nullptr},
        {"shared slots", kOpen + "-ex_mode 2\n-bx_mode2\n-no_erep\n-amdl\n-mev\n", "", [] {
             int word;
             // With a blank, "-ex_mode 2" sets the mode to 1 and records 2 as a separate word;
             // without the blank, "-ex_mode2" sets the mode itself to 2, as the next case shows.
             EXPECT_EQ(get(ctf_get_ex_mode), 1);
             EXPECT_EQ(ctf_get_ex_mode_word(&word), 1);
             EXPECT_EQ(word, 2);
             EXPECT_EQ(get(ctf_get_bx_mode), 1);
             // The -no_ form writes 0 to the slot, which differs from leaving it unset.
             EXPECT_EQ(get(ctf_get_erep), 0);
             EXPECT_EQ(get(ctf_get_amdl), 0);
             EXPECT_EQ(get(ctf_get_mev), 1);
         }},
        {"-ex_mode2", kOpen + "-ex_mode2\n", "", [] { EXPECT_EQ(get(ctf_get_ex_mode), 2); }},
        {"-ex_mode bad word", kOpen + "-ex_mode 3\n", syntax(2, ""), nullptr},
        {"-fdp needs its letter right after the keyword", kOpen + "-fdp  y\n", syntax(2, ""), nullptr},
        {"-grun_level with no rest", kOpen + "-grun_level\n", syntax(2, ""), nullptr},
        {"-grun_level with an empty rest", kOpen + "-grun_level \n", "", [] { EXPECT_EQ(get(ctf_get_grun_level), -1); }},
        {"end of file inside a section", kOpen + "-simdbg", "", [] { EXPECT_EQ(get(ctf_get_simdbg), 1); }},
        {"repeated sections", kOpen + "-gm0\n" + kClose + kOpen + "-gm1\n" + kClose, "", [] {
             // Opening a second section keeps what the first one recorded.
             EXPECT_EQ(get(ctf_get_gm0), 1);
             EXPECT_EQ(get(ctf_get_gm1), 1);
         }},
        {"option line outside a section", "-max 8\n", syntax(1, ""), nullptr},
        {"directive inside the option section", kOpen + "module a.c f\n", syntax(2, ""), nullptr},
        {"section inside a section", kOpen + "$def_directive\n", syntax(2, ""), nullptr},
        {"keywords are case sensitive", kOpen + "-MAX 8\n", syntax(2, ""), nullptr},
        {"directive lines are not read in option mode",
         "$def_directive\nfixedP a.c\nunroll\n$end_directive\n", "", nullptr},
        {"a misspelt directive keyword is still an error", "$def_directive\nfixedp a.c f x 8\n", syntax(2, ""), nullptr},
        {"joined lines", kOpen + "-D A \\\n  B \\\n C\n-max 9\n", "", [] {
             // Three physical lines joined by trailing backslashes act as one -D line, and the
             // -max after them is read as a line of its own.
             EXPECT_EQ(words(ctf_get_D()), (std::vector<std::string>{"A", "B", "C"}));
             EXPECT_EQ(get(ctf_get_max), 9);
         }},
        {"a rejected joined line reports its last line", kOpen + "-maxt \\\n 99\n", syntax(3, "-maxt <numOfBit>"),
         nullptr},
        {"a line longer than one read", kOpen + "-D " + std::string(600, 'M') + " N\n", "", [] {
             // The word after the 600 letters proves that the rest of the long line is neither
             // lost nor taken for a new line.
             EXPECT_EQ(words(ctf_get_D()), (std::vector<std::string>{std::string(600, 'M'), "N"}));
         }},
    };
    return cases;
}

TEST(ConstraintReader, OptionSection) {
    for (const OptionCase &c : option_cases()) {
        SCOPED_TRACE(c.label);
        // Directives off, options on.
        ReadResult r = read_text(c.text, 0, 1);
        // A case states just its message; the expected status follows from it, 0 for an empty
        // message and -1 otherwise.
        EXPECT_EQ(r.status, c.message.empty() ? 0 : -1);
        EXPECT_EQ(r.out, c.message);
        if (c.check) c.check();
    }
    ctf_free_all();
}

// Captures output itself, because read_text would create the file first. This message has its own
// form, with no line number.
TEST(ConstraintReader, MissingFile) {
    ctf_set_mode(0, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ctf_read_file("/nonexistent/x.ctf"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:constarint:Cat't open '/nonexistent/x.ctf'\n");
}

// A copy of a directive that can be compared, printed and kept after the reader's list is
// released. The matched and next fields are left out.
struct Entry {
    std::string file, function, variable, extra;
    int line;
};

// "-" stands for no text.
Entry entry(const ConstraintDirective *d) {
    // A directive whose text really is "-" would be indistinguishable from one with no text.
    auto text = [](const char *t) { return std::string(t ? t : "-"); };
    return {text(d->file), text(d->function), text(d->variable), text(d->extra), d->line};
}

// Needed by EXPECT_EQ, both for single entries and for vectors of them.
bool operator==(const Entry &a, const Entry &b) {
    return a.file == b.file && a.function == b.function && a.variable == b.variable && a.extra == b.extra &&
           a.line == b.line;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// an Entry would be shown as raw bytes.
void PrintTo(const Entry &e, std::ostream *os) {
    *os << "{" << e.file << " " << e.function << " " << e.variable << " [" << e.extra << "] " << e.line << "}";
}

// Keeps the order of the list, starting at its head.
std::vector<Entry> entries(const ConstraintDirective *d) {
    std::vector<Entry> v;
    for (; d; d = d->next) v.push_back(entry(d));
    return v;
}

struct DirectiveCase {
    std::string line;
    // Accessor of the list where the line should land. It is called after the read, since the head
    // does not exist before then.
    ConstraintDirective *(*list)();
    Entry expected;
};

// The expected extra text shows how each kind treats the rest of its line. For module, "evfunc =
// ev prefix p1" is put in fixed order as "prefix=p1 evfunc=ev", and a bare w1 becomes "prefix=w1".
// For fixedP, one blank after the variable is consumed and the rest up to the semicolon is kept,
// so "x  16, 8 ; trailing" yields " 16, 8 ". For roll, the surplus word is dropped.
TEST(ConstraintReader, DirectiveLines) {
    const DirectiveCase cases[] = {
        {"module a.c f", ctf_module_list, {"a.c", "f", "-", "-", 2}},
        {"module a.c f prefix=p1 evfunc=ev", ctf_module_list, {"a.c", "f", "-", "prefix=p1 evfunc=ev", 2}},
        {"module a.c f evfunc = ev prefix p1", ctf_module_list, {"a.c", "f", "-", "prefix=p1 evfunc=ev", 2}},
        {"module a.c f w1", ctf_module_list, {"a.c", "f", "-", "prefix=w1", 2}},
        {"module a.c f w1 evfunc=ev", ctf_module_list, {"a.c", "f", "-", "prefix=w1 evfunc=ev", 2}},
        {"module a.c f evfunc=ev", ctf_module_list, {"a.c", "f", "-", "evfunc=ev", 2}},
        {"module a.c f;prefix=p\tignored", ctf_module_list, {"a.c", "f", "-", "prefix=p", 2}},
        {"evFunc a.c ev", ctf_evfunc_list, {"a.c", "ev", "-", "-", 2}},
        {"roll a.c g extra", ctf_roll_list, {"a.c", "g", "-", "-", 2}},
        {"unmodule a.c g", ctf_unmodule_list, {"a.c", "g", "-", "-", 2}},
        {"unmodule a.c g fixed", ctf_unmodule_list, {"a.c", "g", "-", "fixed", 2}},
        {"unroll a.c g loop", ctf_unroll_list, {"a.c", "g", "-", "loop", 2}},
        {"fixedP a.c f x  16, 8 ; trailing", ctf_fixedp_list, {"a.c", "f", "x", " 16, 8 ", 2}},
        {"int a.c f n 12", ctf_int_list, {"a.c", "f", "n", "12", 2}},
        {"input a.c f p", ctf_input_list, {"a.c", "f", "p", "-", 2}},
        {"output a.c f q rate=0.1", ctf_output_list, {"a.c", "f", "q", "rate=0.1", 2}},
        {"inout\ta.c;f;r", ctf_inout_list, {"a.c", "f", "r", "-", 2}},
        {"float a.c f v", ctf_float_list, {"a.c", "f", "v", "-", 2}},
        {"muladd_var a.c f w", ctf_muladd_var_list, {"a.c", "f", "w", "-", 2}},
    };
    for (const DirectiveCase &c : cases) {
        SCOPED_TRACE(c.line);
        ReadResult r = read_text("$def_directive\n" + c.line + "\n$end_directive\n", 1, 0);
        // Stops here on a failed read, because the list head is dereferenced below.
        ASSERT_EQ(r.status, 0) << r.out;
        // Comparing the whole list also proves that the line produced exactly one entry.
        EXPECT_EQ(entries(c.list()), std::vector<Entry>{c.expected});
        EXPECT_EQ(c.list()->matched, 0);
    }
    ctf_free_all();
}

// The usage texts are matched literally, so they have to follow the reader's wording for each
// directive. In "int a.c f x  ;8" the semicolon ends the option, leaving nothing but blanks before
// it, and the line is rejected.
TEST(ConstraintReader, RejectedDirectiveLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"module", "module directive <fileName>"},
        {"module a.c", "module directive <funcName>"},
        {"module a.c f prefix", "module directive prefix=<string>"},
        {"module a.c f w evfunc=", "module directive evfunc=<funcName>"},
        {"evFunc a.c", "evFunc directive <funcName>"},
        {"roll", "roll directive <fileName>"},
        {"unmodule", "ummodule directive <fileName>"},
        {"unmodule a.c g other", "unmodule directive <float | fixed>"},
        {"unroll a.c g", "unroll directive <loop|func>"},
        {"unroll a.c g body", "unroll directive <loop|func>"},
        {"fixedP a.c f", "fixedP directive <varName>"},
        {"fixedP a.c f x", "fixedP directive <option>"},
        {"int a.c f x  ;8", "int directive <option>"},
        {"input a.c", "input directive <funcName>"},
        {"output a.c f", "output directive <varName>"},
        {"inout", "inout directive <fileName>"},
        {"scale a.c f x", "scale directive <bitSize>"},
        {"scale a.c f x 1e5", "scale directive <bitSize>"},
        {"float a.c f", "float directive <varName>"},
        {"muladd_var a.c", "muladd_var directive <funcName>"},
    };
    for (const auto &[line, usage] : cases) {
        SCOPED_TRACE(line);
        ReadResult r = read_text("$def_directive\n" + line + "\n", 1, 0);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.out, syntax(2, usage));
    }
    ctf_free_all();
}

TEST(ConstraintReader, DirectiveListsAndFinders) {
    ReadResult r = read_text("$def_start_option\n-mev\n-max 99\n$end_start_option\n"
                             "$def_directive\n"
                             "module a.c f prefix=p1\n"
                             "module b.c f\n"
                             "module a.c f prefix=p2\n"
                             "fixedP a.c f x 8,4\n"
                             "fixedP a.c f y 9,4\n"
                             "fixedP a.c f x 10,4\n"
                             "scale a.c f x 12\n"
                             "$end_directive\n",
                             1, 0);
    ASSERT_EQ(r.status, 0) << r.out;
    // Option lines are accepted unread in directive mode.
    EXPECT_EQ(get(ctf_get_mev), -1);

    ConstraintDirective *m = ctf_find_module("a.c", "f");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(entry(m), (Entry{"a.c", "f", "-", "prefix=p2", 8}));
    EXPECT_EQ(entry(ctf_find_module("b.c", "f")), (Entry{"b.c", "f", "-", "-", 7}));
    EXPECT_EQ(ctf_find_module("a.c", "g"), nullptr);
    // Each kind is searched separately: a module entry for the same file and function is not found
    // as an evFunc.
    EXPECT_EQ(ctf_find_evfunc("a.c", "f"), nullptr);

    ConstraintDirective *x = ctf_find_fixedp("a.c", "f", "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->extra, std::string("10,4"));
    // Walking on from a found entry reaches the older lines of the variable.
    EXPECT_EQ(ctf_find_entry(x->next, "a.c", "f", "x")->extra, std::string("8,4"));
    EXPECT_EQ(ctf_find_fixedp("a.c", "f", "z"), nullptr);
    // A null variable finds nothing, although the list holds entries for this file and function.
    EXPECT_EQ(ctf_find_fixedp("a.c", "f", nullptr), nullptr);
    EXPECT_EQ(entry(ctf_find_scale("a.c", "f", "x")), (Entry{"a.c", "f", "x", "12", 12}));
    // Both lines for x stay in the list along with the one for y; repeated directives are not
    // merged.
    EXPECT_EQ(entries(ctf_fixedp_list()).size(), 3u);

    // The entries found above, m and x, must not be used after this.
    ctf_free_all();
    EXPECT_EQ(ctf_module_list(), nullptr);
    EXPECT_EQ(ctf_find_scale("a.c", "f", "x"), nullptr);
}

// These entries are linked into a local list rather than the reader's own, so the test has to
// release them.
TEST(ConstraintReader, NewAndPushDirective) {
    ConstraintDirective *first = ctf_new_directive("a.c", "f", nullptr, "e", 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(entry(first), (Entry{"a.c", "f", "-", "e", 3}));
    EXPECT_EQ(first->next, nullptr);
    ConstraintDirective *second = ctf_new_directive("b.c", "g", "v", nullptr, 4);
    ConstraintDirective *head = ctf_push_directive(nullptr, first);
    // The push puts the entry in front and returns the new head, which the caller must store; the
    // list now runs second, first.
    head = ctf_push_directive(head, second);
    EXPECT_EQ(head, second);
    EXPECT_EQ(head->next, first);
    // Matches on file and function alone, and has to walk past the head to get here.
    EXPECT_EQ(ctf_find_entry2(head, "a.c", "f"), first);
    EXPECT_EQ(ctf_find_entry(head, "b.c", "g", "v"), second);
    // Each entry owns its four texts, so they are released before the entry itself. Going through
    // the two saved pointers avoids reading next from an entry already freed.
    for (ConstraintDirective *d : {first, second}) {
        tk_free(d->file);
        tk_free(d->function);
        tk_free(d->variable);
        tk_free(d->extra);
        tk_free(d);
    }
}

} // namespace
