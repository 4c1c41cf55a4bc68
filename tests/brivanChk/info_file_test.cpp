// The information file: which functions it lists, in what order, with which
// declarations, and that the shared reader reads back what was written.
#include <gtest/gtest.h>

#include <string>

#include "chk_harness.h"
#include "info_file.h"

namespace {

using namespace chktest;
using testutil::read_file;

// The header and the records are kept apart because the fixed marks of the file stand between
// them; the loop joins the three before comparing.
struct InfoCase {
    const char *name;
    const char *source;
    const char *header;  // the module lines of the header comment
    const char *records; // everything after the header
};

// Each design runs through the front end and brivanChk -nochk; the file is
// compared whole.
TEST(InformationFile, ListsTheFunctionsModulesReach) {
    // A function's record starts with its name and file, lists its variables as %name,"directive"
    // with parameters before locals, and ends at a semicolon. Modules come in the order main calls
    // them, each followed by the callees it reaches first: m2 brings sq, so m1 adds only cube
    // although cube calls sq too. The submodule count takes in those callees, here 2.
    const InfoCase cases[] = {
        {"the record form: a void pointer is written, a void parameter is not",
         R"(void filter(float x //brivan fixedP S 16:8 i
) {
    void *p;
    float q[4]; //brivan input
    p = 0;
    q[0] = x;
}
int unused(void) { return 1; }
int main(int argc, char *argv[]) { filter(1.0f); /*brivan module*/ return 0; }
)",
         " >> `filter()'\n ...and 0 submodule(s).\n", R"(filter,a.c,""%x,"fixedP S 16:8 i"%p,""%q,"input";)"},
        {"a module called twice is listed once; a callee of two modules is written where first reached",
         R"(float sq(float v) { return v * v; }
float cube(float v) { return v * sq(v); }
void m1(float *o) { *o = cube(2.0f); }
void m2(float *o) { *o = sq(3.0f); }
int main(int argc, char *argv[])
{
    float a, b;
    m2(&b); //brivan module
    m1(&a); //brivan module
    m2(&b); //brivan module
    return 0;
}
)",
         " >> `m2()'\n >> `m1()'\n ...and 2 submodule(s).\n",
         R"(m2,a.c,""%o,"";sq,a.c,""%v,"";m1,a.c,""%o,"";cube,a.c,""%v,"";)"},
        {"unmodule and evFunc calls keep their callees and arguments out",
         R"(float lib(float v) { return v + 1.0f; }
float arg(float v) { return v; }
float ev(float v) { return v; }
void m(float *o)
{
    float t;
    t = lib(arg(*o)); //brivan unmodule
    *o = ev(t); //brivan evFunc
}
int main(int argc, char *argv[]) { float a; m(&a); /*brivan module*/ return 0; }
)",
         " >> `m()'\n ...and 0 submodule(s).\n", R"(m,a.c,""%o,""%t,"";)"},
        {"a translate_off block is skipped to its own end, nested blocks and all",
         R"(float inside(float v) { return v; }
float after(float v) { return v; }
void m(float *o)
{
    { //brivan translate_off
        float skipped;
        { float nested; nested = 1.0f; }
        skipped = inside(*o);
    } //brivan translate_on
    {
        float kept;
        kept = after(*o);
        *o = kept;
    }
}
int main(int argc, char *argv[]) { float a; m(&a); /*brivan module*/ return 0; }
)",
         " >> `m()'\n ...and 1 submodule(s).\n", R"(m,a.c,""%o,""%kept,"";after,a.c,""%v,"";)"},
        {"functions called in the arguments of a library call are reached",
         R"(#include <stdio.h>
float g(float v) { return v * 2.0f; }
void m(float x) { printf("%f\n", g(x)); }
int main(int argc, char *argv[]) { m(1.0f); /*brivan module*/ return 0; }
)",
         " >> `m()'\n ...and 1 submodule(s).\n", R"(m,a.c,""%x,"";g,a.c,""%v,"";)"},
        {"a design without module gives the header alone",
         R"(int main(int argc, char *argv[]) { int k = 0; return k; }
)",
         " ...no module(only test bench).\n", ""},
    };
    for (const InfoCase &c : cases) {
        // A directory per case keeps an out.inf of an earlier case from being compared by mistake.
        ScratchDir dir;
        compile(dir, c.source);
        // The checks are left out with -nochk because the last design has no module call, which
        // the checking run refuses with error 502.
        RunResult r = check(dir, "-nochk norvik.cdfg out.inf");
        // A failed run leaves no file worth comparing, so the assertion ends the whole test, later
        // cases included.
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        std::string text = read_file(dir.file("out.inf"));
        // The header text ends its own last line, so the newline put before the second %% gives an
        // empty line between them.
        EXPECT_EQ(text, std::string("%%\n+-+-+module(s)+-+-+\n") + c.header + "\n%%\n" + c.records) << c.name;
    }
}

// Directive texts that hold the file's own marks are escaped, so the reader
// gives back exactly the text the source holds, and the records after it
// are read in step.
TEST(InformationFile, DirectiveTextsReadBackUnchanged) {
    ScratchDir dir;
    // The directive texts hold quotes, percent signs, number signs, a comma and a semicolon.
    // Quotes, commas, percent signs and semicolons also delimit the records, so a text written as
    // it stands could end its field or its function too early.
    compile(dir, R"(void m(float x, float y //brivan fixedP S 16:8 i
) {
    float a; //brivan output drang "lo" 100%% ##x##
    float b; //brivan fixedP 8,4;s
    a = x; b = y;
}
void n(float z) { z = 0.0f; }
int main(int argc, char *argv[])
{
    m(1.0f, 2.0f); //brivan module
    n(3.0f); //brivan module
    return 0;
}
)");
    ASSERT_EQ(check(dir, "-nochk norvik.cdfg out.inf").status, 0);
    InfoTable *t = inf_read(dir.file("out.inf").c_str());
    // The lookups below need a table, so a file that cannot be read has to stop the test here.
    ASSERT_NE(t, nullptr);
    // The expected value is the source text, not its escaped form: both percent signs and all four
    // number signs must come back.
    EXPECT_STREQ(inf_get_var_directive(t, "m", "a.c", "a"), "output drang \"lo\" 100%% ##x##");
    EXPECT_STREQ(inf_get_var_directive(t, "m", "a.c", "b"), "fixedP 8,4;s");
    EXPECT_STREQ(inf_get_var_directive(t, "m", "a.c", "y"), "fixedP S 16:8 i");
    // A variable without a directive gives an empty string and not null. As n is recorded after m,
    // this lookup also shows that the marks in m's texts did not put the reader out of step.
    EXPECT_STREQ(inf_get_var_directive(t, "n", "a.c", "z"), "");
    // main calls the modules but is not reached from one, so it has no record.
    EXPECT_EQ(inf_has_function(t, "main", "a.c"), 0);
    inf_free(t);
}

// Functions in several files are keyed by their own file.
TEST(InformationFile, FunctionsOfSeveralFiles) {
    ScratchDir dir;
    // a.c holds only the prototype of m, so the records must take their file from the definition
    // in b.c.
    compile(dir, SourceFiles{{"a.c", R"(void m(float *o);
int main(int argc, char *argv[]) { float a; m(&a); /*brivan module*/ return 0; }
)"},
                             {"b.c", R"(float half(float v) { return v * 0.5f; }
void m(float *o) { *o = half(*o); }
)"}});
    ASSERT_EQ(check(dir, "-nochk norvik.cdfg out.inf").status, 0);
    EXPECT_EQ(records(read_file(dir.file("out.inf"))), R"(m,b.c,""%o,"";half,b.c,""%v,"";)");
    InfoTable *t = inf_read(dir.file("out.inf").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(inf_has_function(t, "half", "b.c"), 1);
    // The same name under the other file must not match, or functions sharing a name in two files
    // would be mixed up.
    EXPECT_EQ(inf_has_function(t, "half", "a.c"), 0);
    inf_free(t);
}

} // namespace
