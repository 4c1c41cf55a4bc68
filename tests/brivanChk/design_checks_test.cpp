// The checks of converted code on C designs: constructs, declarations,
// directive formats, the boundary of the converted functions, prototypes
// and returns. Each row is a small design (a module function m called from
// main, unless the row brings its own main) with the options of the run and
// the message lines expected; the summary line and the information file
// follow from them. Line numbers count from the row's first source line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cdfg.h"
#include "chk_harness.h"
#include "graph_text.h"

namespace {

using namespace chktest;

// One design, the options it is checked with and the messages it must give. The rest of the
// expectation (summary line, exit status, presence of the information file) is derived from the
// messages, so a row cannot contradict itself.
struct DesignCase {
    std::string name;
    std::string options;
    SourceFiles files;
    // Complete lines in the order they are printed, each with its newline. The first character has
    // to be the E or W of the message number, because the counts and the expected status are taken
    // from it.
    std::vector<std::string> messages;
    // These are written to the scratch directory but not named on the front end's command line.
    // The default lets rows without such files leave the member out.
    SourceFiles beside = {}; // files the sources include, not compiled themselves
};

// The main function the rows without their own share: m is the module.
const char kMain[] = R"(int main(int argc, char *argv[])
{
    float r = 0.0f;
    m(&r); //brivan module
    return 0;
}
)";

// Builds a row with the single file a.c. A source without its own main gets kMain, which calls m
// with the address of a float, so such a row has to define m with one float pointer parameter.
DesignCase one_file(const std::string &name, const std::string &options, const std::string &source,
                    std::vector<std::string> messages) {
    std::string text = source.find("int main(") == std::string::npos ? source + kMain : source;
    return {name, options, {{"a.c", text}}, std::move(messages)};
}

// The whole output of a run that prints these message lines.
std::string expected_output(const std::vector<std::string> &messages) {
    // A run without findings prints nothing at all, not even a summary with two zeros.
    if (messages.empty()) return "";
    std::string out;
    int errors = 0, warnings = 0;
    for (const std::string &m : messages) {
        out += m;
        // Two messages such as E533 and E534 give two errors and no warnings, so the text ends
        // with an empty line and "2 error(s), 0 warning(s).". Reading the first character requires
        // that no message is an empty string.
        if (m[0] == 'E') ++errors;
        if (m[0] == 'W') ++warnings;
    }
    return out + "\n" + std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s).\n";
}

// A node without a name gives an empty string instead of null, so the caller can build a
// std::string from the result; doing that from a null pointer is undefined.
const char *chk_name(CdfgGraph *g, int32_t decl) {
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    return name ? name : "";
}

// An empty list has no error, so a clean row counts as a successful run.
bool has_error(const std::vector<std::string> &messages) {
    for (const std::string &m : messages)
        if (m[0] == 'E') return true;
    return false;
}

// Carries out each row on its own: write the included files, compile, check, compare. The
// comparisons are EXPECT, so a failing row does not stop the following ones; the row's name and
// options in the failure text tell which one it was.
void run_cases(const std::vector<DesignCase> &cases) {
    for (const DesignCase &c : cases) {
        // The directory is new for each row, so an out.inf found after the run was written by this
        // run and not left by an earlier row.
        ScratchDir dir;
        // The included files have to exist before compile, since the front end reads them while it
        // works on the sources.
        for (const auto &[name, text] : c.beside) testutil::write_file(dir.file(name), text);
        compile(dir, c.files);
        RunResult r = check(dir, c.options + " norvik.cdfg out.inf");
        // The whole output is compared, so a message too many, a message reported twice or a
        // changed order fails the row just as a missing message does.
        EXPECT_EQ(r.out, expected_output(c.messages)) << c.name << " [" << c.options << "]";
        // Warnings keep the run successful; any error fails it and leaves
        // no information file.
        bool failed = has_error(c.messages);
        EXPECT_EQ(r.status, failed ? kFailed : 0) << c.name << " [" << c.options << "]";
        EXPECT_EQ(testutil::file_exists(dir.file("out.inf")), !failed) << c.name << " [" << c.options << "]";
    }
}

// The common tail of the W601 messages. It starts with the colon after the line number, so a row
// writes "W601:Warning:a.c:4" and adds this. It has to stay above the table of design findings:
// both are initialised at run time in the order of their definition, and the table copies this
// text.
const std::string kFloatIf =
    ":Floating point arithmetic is contained in the conditions of if. An unusual end may be carried out when a "
    "result does not suit.\n";
// The matching tail for W602, used for the conditions of loops. It follows the same rule of
// position, as the design findings use it too.
const std::string kFloatLoop =
    ":Floating point arithmetic is contained in the end conditions of a loop. An unusual end may be carried out "
    "when a result does not suit.\n";

// The size rows sit on both sides of the limit of 16384 bytes. 2049 doubles are 16392 bytes and
// are reported; 2048 doubles are exactly 16384 and pass, as does a char array of 16384 beside
// them, so variables are judged singly and not by their sum. A struct cell counts as 1 + 4 = 5
// bytes: 4000 of them are 20000 and reported, 3000 are 15000 and pass, although 8 bytes each with
// the usual padding would make 24000.
TEST(ConstructChecks, StatementsAndExpressionsOfConvertedFunctions) {
    // Many rows come in pairs where one detail decides: 1e3 is a floating constant but 0x1E is
    // not, although both contain an E; && of floats is refused with -algoc and accepted without;
    // -nopv lifts the findings on allocation and library functions but not the one on pointer
    // casts; a function named memset counts as a library function only when the design does not
    // define it. When a check changes, both rows of such a pair have to be looked at.
    run_cases({
        one_file("a floating constant in an if condition", "", R"(void m(float *o)
{
    int n = 3;
    if (n > 0.5)
        n = 1;
    *o = n;
}
)",
                 {"W601:Warning:a.c:4" + kFloatIf}),
        one_file("an exponent in an if condition", "", R"(void m(float *o)
{
    int n = 3;
    if (n > 1e3) n = 1;
    *o = n;
}
)",
                 {"W601:Warning:a.c:4" + kFloatIf}),
        one_file("a hexadecimal constant is no floating one", "", R"(void m(float *o)
{
    int n = 3;
    if (n > 0x1E) n = 1;
    *o = n;
}
)",
                 {}),
        one_file("a called function returning float, in an else-if", "", R"(float half(float v) { return v * 0.5f; }
void m(float *o)
{
    int n = 3;
    if (n > 4) n = 0;
    else if (half(*o)) n = 1;
    *o = n;
}
)",
                 {"W601:Warning:a.c:6" + kFloatIf}),
        one_file("a float variable in a loop condition", "", R"(void m(float *o)
{
    float f = 1.0f, g = 8.0f;
    while (f < g)
        f = f * 2.0f;
    *o = f;
}
)",
                 {"W602:Warning:a.c:4" + kFloatLoop}),
        one_file("&& of floats with -algoc", "-algoc", R"(void m(float *o)
{
    float a = *o;
    int b = 2;
    if (a && b) b = 1;
    *o = b;
}
)",
                 {"E541:Error:a.c:5:The operation &&, || of a floating decimal point has not supported.\n",
                  "W601:Warning:a.c:5" + kFloatIf}),
        one_file("&& of floats without -algoc or -ansic", "", R"(void m(float *o)
{
    float a = *o;
    int b = 2;
    b = a && b;
    *o = b;
}
)",
                 {}),
        one_file("|| of floats in an initialiser and in a size, each reported once", "-ansic", R"(void m(float *o)
{
    int k = *o || 2.0;
    float buf[2 || 1.0];
    buf[0] = k;
    *o = buf[0];
}
)",
                 {"E541:Error:a.c:3:The operation &&, || of a floating decimal point has not supported.\n",
                  "E541:Error:a.c:4:The operation &&, || of a floating decimal point has not supported.\n"}),
        one_file("|| of float pointers", "-algoc", R"(void m(float *o)
{
    float *p = o, *q = o;
    int n = p || q;
    *o = n;
}
)",
                 {}),
        one_file("dynamic allocation in an initialiser", "", R"(#include <stdlib.h>
void m(float *o)
{
    float *p = malloc(4 * sizeof(float));
    p[0] = 1.0f;
    *o = p[0];
    free(p);
}
)",
                 {"E508:Error:a.c:4:Dynamic memory allocation has not supported.\n"}),
        one_file("dynamic allocation with its cast, in a statement", "", R"(#include <stdlib.h>
void m(float *o)
{
    float *p;
    p = (float *)calloc(4, sizeof(float));
    *o = p[0];
}
)",
                 {"E508:Error:a.c:5:Dynamic memory allocation has not supported.\n"}),
        one_file("dynamic allocation with -nopv", "-nopv", R"(#include <stdlib.h>
void m(float *o)
{
    float *p = malloc(4 * sizeof(float));
    *o = p[0];
}
)",
                 {}),
        one_file("a pointer cast in an initialiser", "", R"(void m(float *o)
{
    int *q = (int *)o;
    *q = 0;
}
)",
                 {"E509:Error:a.c:3:The pointer cast has not supported.\n"}),
        one_file("a pointer cast in a call argument", "-nopv", R"(void clear(int *p) { *p = 0; }
void m(float *o)
{
    clear((int *)o);
}
)",
                 {"E509:Error:a.c:4:The pointer cast has not supported.\n"}),
        one_file("a value cast", "", R"(void m(float *o)
{
    int n = (int)*o;
    *o = (float)n;
}
)",
                 {}),
        one_file("a standard function of the library", "", R"(#include <string.h>
void m(float *o)
{
    float a[4];
    memset(a, 0, sizeof a);
    *o = a[0];
}
)",
                 {"E539:Error:a.c:5:Standard function 'memset' has not supported.\n"}),
        one_file("a standard function with -nopv", "-nopv", R"(#include <string.h>
void m(float *o)
{
    float a[4];
    memset(a, 0, sizeof a);
    *o = a[0];
}
)",
                 {}),
        one_file("the design's own function of a library name", "", R"(void memset(float *a, int v, int n)
{
    int i;
    for (i = 0; i < n; i++) a[i] = v;
}
void m(float *o)
{
    memset(o, 0, 1);
}
)",
                 {}),
        one_file("unroll on a call", "", R"(float g(float v) { return v; }
void m(float *o)
{
    *o = g(*o); //brivan unroll
}
)",
                 {"E507:Error:a.c:4:Directive 'unroll' has not supported.\n"}),
        one_file("unmodule on a call", "", R"(float g(float v) { return v; }
void m(float *o)
{
    *o = g(*o); //brivan unmodule fixed
}
)",
                 {"E507:Error:a.c:4:Directive 'unmodule' has not supported.\n"}),
        one_file("unmodule float on a call", "", R"(float g(float v) { return v; }
void m(float *o)
{
    *o = g(*o); //brivan unmodule float
}
)",
                 {}),
        one_file("a statement before the first case label", "", R"(void m(float *o)
{
    int k = 1;
    switch (k) { k = 2;
    case 1: *o = 1.0f; break;
    default: break;
    }
}
)",
                 {"E528:Error:a.c:4:The syntax of '4' line in switch has not been supported.\n"}),
        one_file("functions outside the tree are not walked", "", R"(#include <stdlib.h>
void m(float *o) { *o = 1.0f; }
void other(void)
{
    float *p = malloc(4);
    if (p[0] > 0.5) free(p);
}
)",
                 {}),
        one_file("a large local array", "", R"(void m(float *o)
{
    double big[2049];
    big[0] = *o;
    *o = big[0];
}
)",
                 {"W538:Warning:a.c:3:The size of an auto variable is too large. 'big' > 16384\n"}),
        one_file("a local array of exactly the limit", "", R"(void m(float *o)
{
    double big[2048];
    char text[16384];
    big[0] = *o;
    *o = big[0];
}
)",
                 {}),
        one_file("structs count their members without gaps, in a block", "", R"(struct cell { char c; int i; };
void m(float *o)
{
    *o = 1.0f;
    {
        struct cell a[4000];
        struct cell b[3000];
        a[0].i = 1;
    }
}
)",
                 {"W538:Warning:a.c:6:The size of an auto variable is too large. 'a' > 16384\n"}),
        one_file("a large array with a raised limit", "-avar_max_size 100000", R"(void m(float *o)
{
    double big[4096];
    big[0] = *o;
    *o = big[0];
}
)",
                 {}),
        one_file("a large static local lives outside the stack", "", R"(void m(float *o)
{
    static double big[4096];
    big[0] = *o;
    *o = big[0];
}
)",
                 {}),
        // A pointer to a function: which function converted code reaches
        // is not known. Reported once, where the pointer is declared; a
        // call through a global pointer where it is called; the function a
        // pointer is set to is no finding of its own.
        one_file("a local function pointer, set and called", "", R"(static float half(float v) { return v * 0.5f; }
static float twice(float v) { return v * 2.0f; }
void m(float *o)
{
    float (*fp)(float) = half;
    int k = 2;
    if (k > 1) fp = twice;
    *o = fp(*o);
}
)",
                 {"E547:Error:a.c:5:The function pointer 'fp' has not supported.\n"}),
        one_file("a function pointer parameter and a global one", "", R"(static float half(float v) { return v * 0.5f; }
float (*scale)(float) = half;
static float use(float (*f)(float), float v)
{
    return f(v);
}
void m(float *o)
{
    *o = use(half, *o) + scale(*o);
}
)",
                 {"E547:Error:a.c:3:The function pointer 'f' has not supported.\n",
                  "E547:Error:a.c:9:The function pointer 'scale' has not supported.\n"}),
        one_file("a function pointer outside the converted code", "", R"(static float half(float v) { return v * 0.5f; }
void m(float *o)
{
    *o = half(*o);
}
int main(int argc, char *argv[])
{
    float r = 1.0f;
    float (*fp)(float) = half;
    r = fp(r);
    m(&r); //brivan module
    return 0;
}
)",
                 {}),
    });
}

// Three dimensions of 2^30 doubles are 2^93 bytes: beyond 64 bits the size
// stays the largest value, so it still exceeds the limit (wrapped around
// it would read as 0). The front end refuses such arrays, so the sizes are
// put into the graph of a small one.
TEST(ConstructChecks, SizesBeyondSixtyFourBitsStayLarge) {
    // The array starts as 4 by 4 by 4, small enough for the front end, and keeps its three
    // dimension nodes. Only their counts are changed afterwards, so the rest of the graph is what
    // the front end really writes.
    ScratchDir dir;
    std::string path = compile(dir, std::string(R"(void m(float *o)
{
    double big[4][4][4];
    big[0][0][0] = *o;
}
)") + kMain);
    CdfgGraph *g = cdfg_read(path.c_str());
    ASSERT_NE(g, nullptr);
    // Counts the changed dimensions, so the test cannot pass or fail for the wrong reason when the
    // variable is not found or has another number of dimension nodes.
    int patched = 0;
    for (CdfgHolder *h = g->head; h; h = h->next) {
        // A holder without a node is given id 0, the value that also ends the list of dimensions
        // below, so it is passed over like a node of another kind.
        int32_t n = h->node ? h->node->id : 0;
        // The kind is compared first because the name is read through a field of declarations; the
        // name is asked for only when the node is one.
        if (cdfg_kind(g, n) != CFG_DECLARE || std::string(chk_name(g, n)) != "big") continue;
        // Follows the dimension nodes from the first one to the end of their list, where the id is
        // 0. The counter is raised in the loop header, once for each node that was set.
        for (int32_t d = cdfg_get_node(g, n, CfgDecl_DIMNODE); d; d = cdfg_next(g, d), ++patched)
            cdfg_set_int(g, d, DfgDim_CNT, 1 << 30);
    }
    ASSERT_EQ(patched, 3);
    // The changed graph replaces the compiled one under the same name. The checker is a separate
    // program and sees only the file, so the write has to succeed before it is started.
    ASSERT_EQ(cdfg_write(g, path.c_str()), 0);
    cdfg_free(g);
    RunResult r = check(dir, "norvik.cdfg out.inf");
    // The message shows the limit and not the computed size, so the text is the same as for an
    // array only just too large.
    EXPECT_EQ(r.out, expected_output({"W538:Warning:a.c:3:The size of an auto variable is too large. 'big' > 16384\n"}));
    // The finding is a warning, so even this size leaves the run successful.
    EXPECT_EQ(r.status, 0);
}

TEST(DeclarationChecks, VariablesUsedByConvertedCode) {
    // The row on unused variables repeats the variable-length array and the long double of the
    // rows around it and expects nothing, so a row that should give a message has to use its
    // variable. For pointers, levels and dimensions count together: float **pp and float *pa[2]
    // have two and pass, float *pm[2][3] has three and is refused. With -algoc two levels are
    // already too many, unless -nopv is given as well.
    run_cases({
        one_file("an array of undecided size", "", R"(extern float coeffs[];
void m(float *o)
{
    *o = coeffs[0];
}
)",
                 {"E511:Error:a.c:1:Array size of variable 'coeffs' cannot be decided.\n"}),
        one_file("a variable-length array", "", R"(void m(float *o)
{
    int n = 4;
    float b[n];
    b[0] = *o;
    *o = b[0];
}
)",
                 {"E511:Error:a.c:4:Array size of variable 'b' cannot be decided.\n"}),
        one_file("open first dimensions of parameters", "", R"(#define N 4
float sum(float a[], float t[][N]) { return a[0] + t[0][N - 1]; }
void m(float *o)
{
    float a[2], t[2][N];
    a[0] = 1.0f; t[0][3] = 2.0f;
    *o = sum(a, t);
}
)",
                 {}),
        one_file("unused variables are not examined", "", R"(void m(float *o)
{
    int n = 4;
    long double ld;
    float b[n];
    *o = 1.0f;
}
)",
                 {}),
        one_file("a long double variable", "", R"(void m(float *o)
{
    long double ld = *o;
    *o = ld;
}
)",
                 {"E525:Error:a.c:3:The long double type has not been supported. 'ld'\n"}),
        one_file("a long double member names its variable", "", R"(struct acc { float f; long double sum; };
void m(float *o)
{
    struct acc a;
    a.f = *o;
    *o = a.f;
}
)",
                 {"E525:Error:a.c:1:The long double type has not been supported. 'a...sum'\n"}),
        one_file("a pointer to an array", "", R"(void m(float *o)
{
    float rows[2][4];
    float (*pr)[4] = rows;
    pr[0][0] = *o;
    *o = rows[0][0];
}
)",
                 {"E527:Error:a.c:4:'int (*var)[]; or int *(var*);' Variable declaration, has not been supported. "
                  "'pr'\n"}),
        one_file("a pointer array of two dimensions", "", R"(void m(float *o)
{
    float *pm[2][3];
    pm[0][0] = o;
    *o = *pm[0][0];
}
)",
                 {"E529:Error:a.c:3:A pointer and a pointer array serve as support to two dimensions (**p, *p[x]). "
                  "'pm' \n"}),
        one_file("two pointers and a pointer array pass", "", R"(void m(float *o)
{
    float **pp;
    float *pa[2];
    pa[0] = o;
    pp = pa;
    **pp = 1.0f;
}
)",
                 {}),
        one_file("a bit field", "", R"(struct flags { int on : 1; int n; };
void m(float *o)
{
    struct flags f;
    f.n = 1;
    *o = f.n;
}
)",
                 {"E540:Error:a.c:1:Specification of the bit field has not been supported. 'f...on'\n"}),
        one_file("a union", "", R"(union view { float f; int i; };
void m(float *o)
{
    union view v;
    v.f = *o;
    *o = v.f;
}
)",
                 {"E524:Error:a.c:4:union has not supported.\n"}),
        one_file("a union inside a struct is reported at the variable", "", R"(union view { float f; int i; };
struct box { union view v; int n; };
void m(float *o)
{
    struct box b;
    b.n = 1;
    *o = b.n;
}
)",
                 {"E524:Error:a.c:5:union has not supported.\n"}),
        one_file("a pointer to a pointer with -algoc", "-algoc", R"(void m(float *o)
{
    float **pp = &o;
    **pp = 1.0f;
}
)",
                 {"E522:Error:a.c:3:The pointer variable 'pp' has not supported more than one.\n"}),
        one_file("a pointer to a pointer with -algoc -nopv", "-algoc -nopv", R"(void m(float *o)
{
    float **pp = &o;
    **pp = 1.0f;
}
)",
                 {}),
        one_file("structs with pointer members, reported once", "-algoc", R"(struct node { float v; struct node *next; };
struct ref { float *p; };
void m(float *o)
{
    struct node n;
    struct ref r;
    n.v = *o;
    r.p = o;
    *o = n.v;
}
)",
                 {"E523:Error:Structure object 'node' has pointer member 'next'. It has not supported. \n"}),
        one_file("a pointer member in a struct within a struct", "-ansic", R"(struct ref { float *p; };
struct outer { float v; struct ref r; };
void m(float *o)
{
    struct outer x;
    x.v = *o;
    *o = x.v;
}
)",
                 {"E523:Error:Structure object 'ref' has pointer member 'p'. It has not supported. \n"}),
        one_file("a struct of the C library is not examined", "-algoc", R"(#include <time.h>
void m(float *o)
{
    struct tm t;
    t.tm_sec = 1;
    *o = t.tm_sec;
}
)",
                 {}),
    });
}

// A directive on a variable of a type; the messages with %L for the line of
// the variable (which is the directive's line too).
struct DirectiveCase {
    // Written in front of the variable's name in the declaration. A type that starts with "struct"
    // has to have a member x, because the generated use assigns to that member.
    const char *type;
    // The text behind "//brivan " on the line of the declaration.
    const char *directive;
    // Besides going to the checker this is the key for grouping: rows with the same text here end
    // up in one design.
    const char *options;
    // Each message has to contain %L once. The place is searched without a test for failure, and
    // std::string::replace throws when the position lies beyond the end of the text.
    std::vector<std::string> messages;
};

// The rows of one option set share one design: each row's variable stands
// on a line of its own and is used in row order; the per-variable checks
// report the variable used last first.
std::vector<DesignCase> directive_designs(const std::vector<DirectiveCase> &rows) {
    // Collects the rows by option text and keeps their order within a group. The pointers refer to
    // the caller's vector, which stays unchanged while this function runs. The rows of this test
    // use two option texts, none and -Ec, and so become two designs and two runs instead of one
    // for each row.
    std::map<std::string, std::vector<const DirectiveCase *>> by_options;
    for (const DirectiveCase &row : rows) by_options[row.options].push_back(&row);
    std::vector<DesignCase> cases;
    for (const auto &[options, group] : by_options) {
        const int first_line = 4;
        std::string decls, uses;
        std::vector<std::string> messages;
        for (size_t i = 0; i < group.size(); ++i) {
            // The names v0, v1 and so on follow the index in the group, so neither types nor
            // directives of other rows can clash, and the number in a failing message leads back
            // to its row.
            std::string v = "v" + std::to_string(i);
            decls += std::string("    ") + group[i]->type + " " + v + "; //brivan " + group[i]->directive + "\n";
            // rfind with start position 0 can match only at the beginning, so this asks whether
            // the type starts with "struct".
            bool is_struct = std::string(group[i]->type).rfind("struct", 0) == 0;
            // The assignment makes the variable used, without which its declaration would not be
            // examined. A struct cannot take a float, so its member x is assigned instead.
            uses += "    " + v + (is_struct ? ".x" : "") + " = *o;\n";
        }
        // The messages are collected from the last row to the first, because the variable used
        // last is reported first. The index is unsigned, so it is tested before it is lowered; a
        // condition i >= 0 would hold forever.
        for (size_t i = group.size(); i-- > 0;) {
            // The message is taken by value, since the line number is put into the copy while the
            // row keeps its %L.
            for (std::string m : group[i]->messages) {
                m.replace(m.find("%L"), 2, std::to_string(first_line + i));
                messages.push_back(m);
            }
        }
        std::string source = "struct pair { float x; float y; };\nvoid m(float *o)\n{\n" + decls + uses + "}\n";
        // The source has no main, so one_file adds the shared one behind it, which leaves the line
        // numbers as computed. The options become part of the name because the two designs differ
        // in nothing else a reader would recognise.
        cases.push_back(one_file("directives with options [" + options + "]", options, source, messages));
    }
    return cases;
}

// The forms E514 shows after the part it refuses.
const std::string kFixedForm =
    " The form is fixedP [S|U] <bitW>:<fsize> [<ovf> [<rnd>]] with <bitW> from 1 to 64, <fsize> from 0 to 64 and "
    "below <bitW>, <ovf> s or i and <rnd> t, r or e (also written <ovf>.<rnd>).\n";
// The form shown with -Ec: <fsize> may be negative and need not be below <bitW>. So 8:-4 and 8:12
// pass with the option and fail without it, while 99999999999 is beyond 64 and is refused even
// here.
const std::string kFixedFormEc =
    " The form is fixedP [S|U] <bitW>:<fsize> [<ovf> [<rnd>]] with <bitW> from 1 to 64, <fsize> from -64 to 64, "
    "<ovf> s or i and <rnd> t, r or e (also written <ovf>.<rnd>).\n";
// Shared by the int directive and by an int part inside a port directive, where only the name in
// front changes, as in 'inout->int'.
const std::string kIntForm = " The form is int [S|U] <bitW> [<ovf>] with <bitW> from 1 to 64 and <ovf> s or i.\n";
// Unlike the forms above, this text and the three after it begin with the refused part itself, so
// a row adds them directly to the position and has nothing to put between.
const std::string kVarname = "'varname' of directive 'output is unusual. The form is varname <member name> after the "
                             "port keyword.\n";
const std::string kDrang = "'drang' of directive 'output is unusual. The form is drang <min> <max>, two numbers.\n";
const std::string kRate = "'rate' of directive 'output is unusual. The form is rate <number> <m|a>.\n";
const std::string kEvfunc = "'evfunc' of directive 'output is unusual. The form is evfunc <function name>.\n";

// E513 is expected when a needed part is absent, as in "fixedP 16"; E514 when a part is there but
// its value is refused, as in "fixedP 65:8". E512 is for a word that is no directive, E507 for a
// directive that is known but not supported. Keywords are accepted in either case (FIXEDP, Float),
// and a blank may stand for the colon between the two numbers.
TEST(DeclarationDirectiveChecks, FormatsOfVariableDirectives) {
    const std::string at = "E514:Error:a.c:%L:";
    const std::string format = "E513:Error:a.c:%L:The format of directive ";
    // The position of a row decides its variable and its line, and the expected order as well, but
    // all of these are computed, so a row can be added anywhere. The rows for 8:8 and 8:12 mark
    // the rule that <fsize> stays below <bitW>; 0 and 65 lie just outside the range of an int
    // width.
    const std::vector<DirectiveCase> rows = {
        {"float", "fixedP 16:8", "", {}},
        {"float", "fixedP s 16:8 s.t", "", {}},
        {"float", "fixedP u 16 8 i r", "", {}},
        {"float", "fixedP 16:8_2", "", {}},
        {"float", "fixedP 16:8 .t", "", {}},
        {"float", "FIXEDP 16:8", "", {}},
        {"float", "fixedP 16", "", {format + "'fixedP' is different.\n"}},
        {"float", "fixedP", "", {format + "'fixedP' is different.\n"}},
        {"float", "fixedP S16:8", "", {at + "'<bitW>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 65:8", "", {at + "'<bitW>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 8:8", "", {at + "'<bitW>:<fsize>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 16:8 x", "", {at + "'<ovf>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 16:8 i q", "", {at + "'<rnd>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 16:8 i.q", "", {at + "'<rnd>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 8:-4", "", {at + "'<fsize>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 8:-4", "-Ec", {}},
        {"float", "fixedP 8:12", "", {at + "'<bitW>:<fsize>' of directive 'fixedP is unusual." + kFixedForm}},
        {"float", "fixedP 8:12", "-Ec", {}},
        {"float", "fixedP 8:99999999999", "-Ec",
         {at + "'<fsize>' of directive 'fixedP is unusual." + kFixedFormEc}},
        {"int", "int 16 s", "", {}},
        {"int", "int U 8", "", {}},
        {"int", "int 65", "", {at + "'<bitW>' of directive 'int is unusual." + kIntForm}},
        {"int", "int 0", "", {at + "'<bitW>' of directive 'int is unusual." + kIntForm}},
        {"int", "int 16 x", "", {at + "'<ovf>' of directive 'int is unusual." + kIntForm}},
        {"int", "int", "", {format + "'int' is different.\n"}},
        {"float", "Float", "", {}},
        {"float", "muladd_var", "", {}},
        {"float", "fixed 16:8", "", {"E512:Error:a.c:%L:Directive 'fixed' is not a directive.\n"}},
        {"float", "scale 4", "", {"E507:Error:a.c:%L:Directive 'scale' has not supported.\n"}},
        {"float", "input", "", {}},
        {"float", "output fixedP 16:8 int 8", "",
         {"E542:Error:a.c:%L:'output' directive, 'fixedP' and 'int' defined.\n"}},
        {"float", "output evfunc f", "", {format + "'output' is different.\n"}},
        {"float", "output fixedP 16", "", {format + "'output->fixedP' is different.\n"}},
        {"float", "inout int 8 q", "", {at + "'<ovf>' of directive 'inout->int is unusual." + kIntForm}},
        {"int", "input fixedP 16:8", "",
         {"E543:Error:a.c:%L:'input' directive, 'fixedP' is defined as the integer type variable.\n"}},
        {"int", "input int 16", "", {}},
        {"struct pair", "input fixedP 16:8", "", {"E544:Error:a.c:%L:'input' directive, 'varname' is not defined.\n"}},
        {"struct pair", "input varname=x fixedP 16:8", "", {}},
        {"struct pair", "output varname drang 1 2", "", {at + kVarname}},
        {"float", "output drang -1.5 2.5e1", "", {}},
        {"float", "output drang 1", "", {at + kDrang}},
        {"float", "output drang 1 x2 y", "",
         {at + kDrang, at + kDrang}},
        {"float", "output rate 0.5 a", "", {}},
        {"float", "output rate 0.5 m x", "", {}},
        {"float", "output rate 0.5", "", {}},
        {"float", "output rate 0.5 x", "", {at + kRate}},
        {"float", "output rate -1 a", "", {at + kRate}},
        {"float", "output rate 1 evfunc", "", {at + kEvfunc}},
    };
    // All rows of an option set are compared as one output, so a single wrong row fails the whole
    // set; the line number in the differing message, less 4, is the index of the row within it.
    run_cases(directive_designs(rows));
}

// A directive from the constraint file carries the file's name and line,
// and every message about that directive points there, not at the source
// line of the variable it is attached to.
TEST(DeclarationDirectiveChecks, ConstraintFileDirectivesPointIntoTheFile) {
    ScratchDir dir;
    compile(dir, std::string(R"(void m(float *o)
{
    int k;
    float f, g;
    k = 2;
    f = *o;
    g = f;
    *o = k + g;
}
)") + kMain);
    testutil::write_file(dir.file("c.txt"), "$def_directive\n"
                                            "input a.c m k fixedP 16:8 int 8\n"
                                            "# a comment line\n"
                                            "fixedP a.c m f 8:12\n"
                                            "int a.c m g 99\n"
                                            "$end_directive\n");
    RunResult r = check(dir, "-ctf c.txt norvik.cdfg out.inf");
    // The variables are used in the order k, f, g and reported in reverse: g with a width of 99,
    // above 64; f with 12 fraction bits in a word of 8, which is refused as the run has no -Ec;
    // then k, whose one directive gives two messages, for naming both fixedP and int and for
    // fixedP on an integer.
    EXPECT_EQ(r.out, expected_output({
                         "E514:Error:c.txt:5:'<bitW>' of directive 'int is unusual." + kIntForm,
                         "E514:Error:c.txt:4:'<bitW>:<fsize>' of directive 'fixedP is unusual." + kFixedForm,
                         "E542:Error:c.txt:2:'input' directive, 'fixedP' and 'int' defined.\n",
                         "E543:Error:c.txt:2:'input' directive, 'fixedP' is defined as the integer type variable.\n",
                     }));
    EXPECT_EQ(r.status, kFailed);
}

// A function is refused when converted code and other code both call it; the module itself may be
// called from main more than once. A global is refused when both sides assign it: k is set in main
// and only read in m, so it passes, and so do g++, g += 1.0f and a write through a pointer.
TEST(BoundaryChecks, CallsAndUpdatesAcrossTheConvertedCode) {
    // Struct members are compared singly: s1.y is assigned on both sides and reported, while s2.x
    // inside and s2.y outside do not meet. Variables are told apart by more than their names: the
    // extern level in b.c is the one defined in a.c and is reported there, but two statics called
    // level are separate. With prefix=p, a callee that writes a global is accepted until main
    // calls the original function too; then the global is reported, not the function.
    run_cases({
        one_file("a function called from the module and from main", "", R"(float h(float v) { return v; }
void m(float *o) { *o = h(*o); }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    m(&r); //brivan module
    r = h(r);
    return 0;
}
)",
                 {"E516:Error:a.c:1:Function 'h' is called from the outside of the object for analysis.\n"}),
        one_file("a module called only from main, a callee only from the module", "", R"(float h(float v) { return v; }
void m(float *o) { *o = h(*o); }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    m(&r); //brivan module
    m(&r);
    return 0;
}
)",
                 {}),
        one_file("a call as an initialiser counts", "", R"(float h(float v) { return v; }
void m(float *o) { float t = h(*o); *o = t; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    float s = h(r);
    m(&r); //brivan module
    return 0;
}
)",
                 {"E516:Error:a.c:1:Function 'h' is called from the outside of the object for analysis.\n"}),
        one_file("a global assigned inside and outside", "", R"(float g;
float k;
void m(float *o) { g = *o; *o = k; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    g = 0.0f;
    k = 2.0f;
    m(&r); //brivan module
    return 0;
}
)",
                 {"E515:Error:a.c:1:Global variable 'g' is updated out of the object for analysis.\n"}),
        one_file("increments and updates through pointers do not count", "", R"(float g;
void m(float *o) { g = *o; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    float *p = &g;
    g++;
    g += 1.0f;
    *p = 2.0f;
    m(&r); //brivan module
    return 0;
}
)",
                 {}),
        one_file("a member of a global struct names its variable", "", R"(struct state { float x; float y; };
struct state s1, s2;
void m(float *o) { s1.y = *o; s2.x = *o; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    s1.y = 0.0f;
    s2.y = 0.0f;
    m(&r); //brivan module
    return 0;
}
)",
                 {"E515:Error:a.c:1:Global variable 's1..y' is updated out of the object for analysis.\n"}),
        one_file("a self-referential struct and a nested one", "", R"(struct inner { float a; };
struct node { float v; struct inner in; struct node *next; };
struct node head;
void m(float *o) { head.in.a = *o; head.next = 0; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    head.in.a = 0.0f;
    m(&r); //brivan module
    return 0;
}
)",
                 {"E515:Error:a.c:1:Global variable 'head..a' is updated out of the object for analysis.\n"}),
        one_file("a global struct of the C library", "", R"(#include <time.h>
struct tm stamp;
void m(float *o) { stamp.tm_sec = 1; *o = 1.0f; }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    stamp.tm_sec = 0;
    m(&r); //brivan module
    return 0;
}
)",
                 {}),
        one_file("a prefixed module's callee writing a global", "", R"(float g;
float half(float v) { g = v; return v * 0.5f; }
void m(float *o) { *o = half(*o); }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    m(&r); //brivan module prefix=p
    return 0;
}
)",
                 {}),
        one_file("the original of a prefixed module's callee called from main", "", R"(float g;
float half(float v) { g = v; return v * 0.5f; }
void m(float *o) { *o = half(*o); }
int main(int argc, char *argv[])
{
    float r = 1.0f;
    m(&r); //brivan module prefix=p
    r = half(r);
    return 0;
}
)",
                 {"E515:Error:a.c:1:Global variable 'g' is updated out of the object for analysis.\n"}),
        {"a global shared by two files",
         "",
         {{"a.c", R"(float level;
void m(float *o);
int main(int argc, char *argv[])
{
    float r = 1.0f;
    level = 2.0f;
    m(&r); //brivan module
    return 0;
}
)"},
          {"b.c", R"(extern float level;
static float local;
void m(float *o) { level = *o; local = *o; }
)"}},
         {"E515:Error:a.c:1:Global variable 'level' is updated out of the object for analysis.\n"}},
        {"statics of the same name in two files are two variables",
         "",
         {{"a.c", R"(static float level;
void m(float *o);
int main(int argc, char *argv[])
{
    float r = 1.0f;
    level = 2.0f;
    m(&r); //brivan module
    return 0;
}
)"},
          {"b.c", R"(static float level;
void m(float *o) { level = *o; }
)"}},
         {}},
    });
}

// A declaration counts from its own line on, within its file and, if it stands in a function,
// within that function. A call before it gives E533, yet the arguments are still compared with the
// later definition: g(*o, 1) also gives E534, since g takes one parameter. Arguments are numbered
// from 1, and only pointers have to match; a double or a character for an int parameter passes.
TEST(PrototypeChecks, CallsAgainstDeclarationsAndReturns) {
    // The rows on E537 ask whether the end of a function can be reached. An if counts as returning
    // when both branches return. A switch needs a default and no case that breaks, while a case
    // may fall through into one that returns (case 1 into case 2). A loop does not count, even
    // while (1) with a return in it. The message gives the line of the function's head, not that
    // of its end.
    run_cases({
        one_file("a call before the function is declared", "", R"(void m(float *o)
{
    *o = g(*o, 1);
}
int g(int v) { return v; }
)",
                 {"E533:Error:a.c:3:Implicit declaration of function 'g'\n",
                  "E534:Error:a.c:3:too many arguments to function 'g'\n"}),
        one_file("a call as an initialiser before the declaration", "", R"(void m(float *o)
{
    int r = g3(2);
    *o = r;
}
int g3(int v) { return v; }
)",
                 {"E533:Error:a.c:3:Implicit declaration of function 'g3'\n"}),
        one_file("a function of no design file without prototype", "", R"(void m(float *o)
{
    *o = unknown(1);
}
)",
                 {"E533:Error:a.c:3:Implicit declaration of function 'unknown'\n"}),
        one_file("library functions declared by their headers", "", R"(#include <math.h>
#include <stdio.h>
void m(float *o)
{
    *o = sqrt(2.0);
    printf("%f\n", *o);
}
)",
                 {}),
        one_file("calls without arguments", "", R"(void f(void);
int n();
void m(float *o)
{
    f();
    *o = n();
}
void f(void) { }
int n(int v) { return v; }
)",
                 {"E534:Error:a.c:6:too many arguments to function 'n'\n"}),
        one_file("arguments of other arithmetic types convert", "", R"(int twice(int v) { return 2 * v; }
void m(float *o)
{
    double d = 1.5;
    *o = twice(d) + twice('a');
}
)",
                 {}),
        one_file("pointer arguments must match their parameters", "", R"(double first(double *p, int *q, char *s) { return p[0] + q[0] + s[0]; }
void m(float *o)
{
    int k = 1;
    *o = first(o, k, "x");
    *o = first((double *)0, &k, "abc");
}
)",
                 {"E535:Error:a.c:5:cannot convert argument '1' to 'first'\n",
                  "E535:Error:a.c:5:cannot convert argument '2' to 'first'\n",
                  "E509:Error:a.c:6:The pointer cast has not supported.\n"}),
        one_file("a string for an int pointer", "", R"(int count(int *p) { return *p; }
void m(float *o)
{
    *o = count("text");
}
)",
                 {"E535:Error:a.c:4:cannot convert argument '1' to 'count'\n"}),
        one_file("prototypes in a function stay in that function", "", R"(void later(float *o);
void m(float *o)
{
    float h(float);
    *o = h(*o);
    later(o);
}
void later(float *o)
{
    *o = h(*o);
}
float h(float v) { return v; }
)",
                 {"E533:Error:a.c:10:Implicit declaration of function 'h'\n"}),
        {"nothing is visible across files",
         "",
         {{"a.c", R"(void m(float *o);
int main(int argc, char *argv[])
{
    float r = 1.0f;
    m(&r); //brivan module
    return 0;
}
)"},
          {"b.c", R"(void m(float *o)
{
    *o = h(*o);
}
)"},
          {"c.c", R"(float h(float v) { return v; }
)"}},
         {"E533:Error:b.c:3:Implicit declaration of function 'h'\n"}},
        one_file("an if without else can end without return", "", R"(int pick(int c)
{
    if (c)
        return 1;
}
void m(float *o) { *o = pick(1); }
)",
                 {"E537:Error:a.c:1:control reaches end of non-void function 'pick'\n"}),
        one_file("an if with a returning else, a switch with a returning default", "", R"(int pick(int c)
{
    if (c) {
        return 1;
    } else
        return 2;
}
int sel(int c)
{
    switch (c) {
    case 1:
    case 2: return 3;
    default: return 4;
    }
}
void m(float *o) { *o = pick(1) + sel(2); }
)",
                 {}),
        one_file("a switch without default", "", R"(int sel(int c)
{
    switch (c) {
    case 1: return 3;
    case 2: return 4;
    }
}
void m(float *o) { *o = sel(2); }
)",
                 {"E537:Error:a.c:1:control reaches end of non-void function 'sel'\n"}),
        one_file("a case that breaks", "", R"(int sel(int c)
{
    switch (c) {
    case 1: break;
    default: return 4;
    }
}
void m(float *o) { *o = sel(2); }
)",
                 {"E537:Error:a.c:1:control reaches end of non-void function 'sel'\n"}),
        one_file("a loop never counts as returning", "", R"(int spin(void)
{
    while (1) {
        return 0;
    }
}
int *self(int *p)
{
    if (p) return p;
}
void m(float *o) { int k = 1; *o = spin(); self(&k); }
)",
                 {"E537:Error:a.c:1:control reaches end of non-void function 'spin'\n",
                  "E537:Error:a.c:7:control reaches end of non-void function 'self'\n"}),
        one_file("functions outside the tree are not asked to return", "", R"(int spin(void)
{
    while (1) {
        return 0;
    }
}
void m(float *o) { *o = 1.0f; }
)",
                 {}),
    });
}

// Assignments to enumeration constants: C has no form of them, so the graph
// is written by hand: RED = 1 and, through a reference to the enumeration
// itself, a second target.
TEST(PrototypeChecks, UpdatesOfEnumerationConstants) {
    // Each line is one node: its number, kind, links, fields and, after @, its source position. In
    // the first assignment, edge 9 has the target 8 before it, and 8 refers to declaration 4, the
    // constant RED. In the second, edge 15 has target 14, which refers to node 3, the enumeration.
    // Function m is reached through call 25, whose directive node 26 makes it a module; without
    // that node m would not be converted code. Numbers used as #n must exist, so take care when
    // removing a line.
    const char *graph = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="a.c"
3 CFG_ENUM p=2 n=5 CfgEnum_PARAMETER=#4 CfgEnum_TAG="color" @a.c:1:1
4 CFG_DECLARE p=3 CfgDecl_KIND=1 CfgDecl_NAME="RED" @a.c:1:14
5 CFG_FUNCTION p=3 n=20 CfgFunc_NAME="m" CfgFunc_RETTYPE=1 CfgFunc_STARTCFG=#6 @a.c:2:6
6 CFG_STATE_DATAPATH p=5 n=12 CfgDatapath_OPELIST=#7 @a.c:3:5
7 DFG_MANAGE_OPERATION p=6 DfgOpeman_OPE=#9 @a.c:3:5
8 DFG_INPUT_PARA n=9 DfgPort_NAME="RED" DfgPort_DECL=#4 @a.c:3:5
9 DFG_EDGE_BLOCKING p=8 n=11 @a.c:3:9
10 DFG_INPUT_CONST p=11 DfgInputCnst_STRVALUE="1" DfgInputCnst_INTVALUE=1 @a.c:3:11
11 DFG_EDGE_PRESEDENCE p=9 n=10 @a.c:3:11
12 CFG_STATE_DATAPATH p=6 CfgDatapath_OPELIST=#13 @a.c:4:5
13 DFG_MANAGE_OPERATION p=12 DfgOpeman_OPE=#15 @a.c:4:5
14 DFG_OUTPUT_VAR n=15 DfgPort_NAME="color" DfgPort_DECL=#3 @a.c:4:5
15 DFG_EDGE_BLOCKING p=14 n=17 @a.c:4:11
16 DFG_INPUT_CONST p=17 DfgInputCnst_STRVALUE="2" DfgInputCnst_INTVALUE=2 @a.c:4:13
17 DFG_EDGE_PRESEDENCE p=15 n=16 @a.c:4:13
20 CFG_FUNCTION p=5 CfgFunc_NAME="main" CfgFunc_RETTYPE=4 CfgFunc_ARGLIST=#21 CfgFunc_STARTCFG=#23 @a.c:6:5
21 CFG_DECLARE p=20 n=22 CfgDecl_KIND=256 CfgDecl_NAME="argc" CfgDecl_VALTYPE=4 @a.c:6:14
22 CFG_DECLARE p=21 CfgDecl_KIND=256 CfgDecl_NAME="argv" CfgDecl_VALTYPE=2 CfgDecl_POINTERCNT=2 @a.c:6:26
23 CFG_STATE_DATAPATH p=20 n=27 CfgDatapath_OPELIST=#24 @a.c:8:5
24 DFG_MANAGE_OPERATION p=23 DfgOpeman_OPE=#25 @a.c:8:5
25 DFG_FUNC_CALL p=24 j=5 DfgFuncCall_NAME="m" DfgFuncCall_DIRECTIVE=#26 @a.c:8:5
26 INFO_DIRECTIVE p=25 DfgDirective_TYPE=55 DfgDirective_STR="module" @a.c:8:10
27 CFG_RETURN p=23 CfgReturn_EXP=#28 @a.c:9:5
28 DFG_MANAGE_OPERATION p=27 DfgOpeman_OPE=#29 @a.c:9:12
29 DFG_INPUT_CONST p=28 DfgInputCnst_STRVALUE="0" @a.c:9:12
)";
    ScratchDir dir;
    {
        // The graph object lives only in this block. It is written to the file and gone before the
        // checker starts, which works from the file alone.
        graphtext::Graph g(graph);
        ASSERT_EQ(cdfg_write(g, dir.file("a.cdfg").c_str()), 0);
    }
    RunResult r = check(dir, "a.cdfg a.inf");
    EXPECT_EQ(r.out, expected_output({
                         "E532:Error:a.c:3:The renewal of the enum variable 'RED' has not been supported.\n",
                         "E532:Error:a.c:4:The renewal of the enum variable 'color' has not been supported.\n",
                     }));
    EXPECT_EQ(r.status, kFailed);
}

// A struct whose member points back to the struct itself, with the member
// holding its own copy of the struct (a shape the front end never writes,
// but a graph may hold): the global-update check ends and reports the
// member updated on both sides.
TEST(BoundaryChecks, StructThatHoldsItselfEnds) {
    // The loop in this graph is between nodes 5 and 7: struct node has the member next, and next
    // names node 5 as its struct again. A search through members that followed this link each time
    // would not end. The updates are nodes 13 and 14 in m and nodes 29 and 30 in main; both pairs
    // lead from the variable head (4) to its member v (6), so the same member is assigned inside
    // and outside the converted code.
    const char *graph = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="a.c"
3 CFG_DECLARE_DEF p=2 n=10 CfgDeclDef_DECL=#4 @a.c:1:1
4 CFG_DECLARE p=3 CfgDecl_KIND=257 CfgDecl_NAME="head" CfgDecl_VALTYPE=10 CfgDecl_STRUCTNODE=#5 @a.c:1:13
5 CFG_STRUCT p=4 CfgStruct_TAGNAME="node" CfgStruct_MEMBER=#6 @a.c:1:1
6 CFG_DECLARE p=5 n=7 CfgDecl_KIND=257 CfgDecl_NAME="v" CfgDecl_VALTYPE=8 @a.c:1:20
7 CFG_DECLARE p=6 CfgDecl_KIND=257 CfgDecl_NAME="next" CfgDecl_VALTYPE=10 CfgDecl_POINTERCNT=1 CfgDecl_STRUCTNODE=#5 @a.c:1:35
10 CFG_FUNCTION p=3 n=20 CfgFunc_NAME="m" CfgFunc_RETTYPE=1 CfgFunc_STARTCFG=#11 @a.c:2:6
11 CFG_STATE_DATAPATH p=10 CfgDatapath_OPELIST=#12 @a.c:3:5
12 DFG_MANAGE_OPERATION p=11 DfgOpeman_OPE=#15 @a.c:3:5
13 DFG_OUTPUT_VAR n=15 DfgPort_NAME="head" DfgPort_DECL=#4 DfgPort_STRSON=#14 @a.c:3:5
14 DFG_OUTPUT_VAR DfgPort_NAME="v" DfgPort_DECL=#6 DfgPort_STRPARENT=#13 @a.c:3:10
15 DFG_EDGE_BLOCKING p=13 n=17 @a.c:3:12
16 DFG_INPUT_CONST p=17 DfgInputCnst_STRVALUE="1.0f" @a.c:3:14
17 DFG_EDGE_PRESEDENCE p=15 n=16 @a.c:3:14
20 CFG_FUNCTION p=10 CfgFunc_NAME="main" CfgFunc_RETTYPE=4 CfgFunc_ARGLIST=#21 CfgFunc_STARTCFG=#23 @a.c:5:5
21 CFG_DECLARE p=20 n=22 CfgDecl_KIND=256 CfgDecl_NAME="argc" CfgDecl_VALTYPE=4 @a.c:5:14
22 CFG_DECLARE p=21 CfgDecl_KIND=256 CfgDecl_NAME="argv" CfgDecl_VALTYPE=2 CfgDecl_POINTERCNT=2 @a.c:5:26
23 CFG_STATE_DATAPATH p=20 n=27 CfgDatapath_OPELIST=#24 @a.c:7:5
24 DFG_MANAGE_OPERATION p=23 DfgOpeman_OPE=#25 @a.c:7:5
25 DFG_FUNC_CALL p=24 j=10 DfgFuncCall_NAME="m" DfgFuncCall_DIRECTIVE=#26 @a.c:7:5
26 INFO_DIRECTIVE p=25 DfgDirective_TYPE=55 DfgDirective_STR="module" @a.c:7:10
27 CFG_STATE_DATAPATH p=23 CfgDatapath_OPELIST=#28 @a.c:8:5
28 DFG_MANAGE_OPERATION p=27 DfgOpeman_OPE=#31 @a.c:8:5
29 DFG_OUTPUT_VAR n=31 DfgPort_NAME="head" DfgPort_DECL=#4 DfgPort_STRSON=#30 @a.c:8:5
30 DFG_OUTPUT_VAR DfgPort_NAME="v" DfgPort_DECL=#6 DfgPort_STRPARENT=#29 @a.c:8:10
31 DFG_EDGE_BLOCKING p=29 n=33 @a.c:8:12
32 DFG_INPUT_CONST p=33 DfgInputCnst_STRVALUE="0.0f" @a.c:8:14
33 DFG_EDGE_PRESEDENCE p=31 n=32 @a.c:8:14
)";
    ScratchDir dir;
    {
        // As in the enumeration test, the block ends the life of the graph object once it is on
        // disk.
        graphtext::Graph g(graph);
        ASSERT_EQ(cdfg_write(g, dir.file("a.cdfg").c_str()), 0);
    }
    // With -algoc the check for pointer members runs over the same looped struct, so its end is
    // tested too, not only that of the global-update check.
    RunResult r = check(dir, "-algoc a.cdfg a.inf");
    EXPECT_EQ(r.out,
              expected_output({
                  "E523:Error:Structure object 'node' has pointer member 'next'. It has not supported. \n",
                  "E515:Error:a.c:1:Global variable 'head..v' is updated out of the object for analysis.\n",
              }));
    EXPECT_EQ(r.status, kFailed);
}

// ---- The designs of the test suite, wholly converted -----------------------

namespace fs = std::filesystem;

// The design's main becomes a function of the design that a module calls,
// so every function of the design is converted and checked.
const char kDesignHarness[] = R"(int design_main(int argc, char *argv[]);
static void run_design(void)
{
    char *args[1] = {0};
    design_main(1, args);
}
int main(int argc, char *argv[])
{
    run_design(); //brivan module
    return 0;
}
)";

// The same for a design whose main takes no arguments.
const char kDesignHarnessVoid[] = R"(int design_main(void);
static void run_design(void)
{
    design_main();
}
int main(int argc, char *argv[])
{
    run_design(); //brivan module
    return 0;
}
)";

// Turns a design directory into a row: the .c files are compiled, with main renamed, and a harness
// file is added whose own main calls a module that calls the renamed function. The row has no
// options, and its name is that of the directory.
DesignCase converted_design(const fs::path &dir, std::vector<std::string> messages) {
    DesignCase c{dir.filename().string(), "", {}, std::move(messages)};
    std::vector<fs::path> paths;
    for (const auto &entry : fs::directory_iterator(dir)) paths.push_back(entry.path());
    // A directory iterator gives its entries in no specified order. Sorting fixes the order in
    // which the sources reach the front end, so the expected order of messages does not depend on
    // the file system.
    std::sort(paths.begin(), paths.end());
    const char *harness = kDesignHarness;
    for (const fs::path &p : paths) {
        std::string text = testutil::read_file(p.string());
        // Files of any other kind, such as headers, are placed beside the sources, where an
        // include can find them, and are not compiled on their own.
        if (p.extension() != ".c") {
            c.beside.push_back({p.filename().string(), text});
            continue;
        }
        // The newline in the search text ties the match to the start of a line, so a longer name
        // that ends in "main" or an indented mention is not taken. For the same reason a main on
        // the very first line of a file would not be found.
        size_t at = text.find("\nint main(");
        if (at != std::string::npos) {
            // This has to come before the renaming, as it reads the original text at the same
            // place. 15 is the length of the compared text with its newline. A main declared with
            // void needs the harness that calls it without arguments, so that declaration and
            // definition agree.
            if (text.compare(at, 15, "\nint main(void)") == 0) harness = kDesignHarnessVoid;
            // Replaces the 10 characters of "\nint main(" and keeps the newline, so the line
            // numbers of the source stay as they are and the findings can be given in lines of the
            // design's own file.
            text.replace(at, 10, "\nint design_main(");
        }
        c.files.push_back({p.filename().string(), text});
    }
    // The harness is added after the sorted sources, so it is the last file on the front end's
    // command line. It defines main, which the renamed design no longer does.
    c.files.push_back({"zz_harness.c", harness});
    return c;
}

// What the designs hold on purpose that converted code must not: every
// other design is clean. The lines are those of the design's own sources.
const std::map<std::string, std::vector<std::string>> kDesignFindings = {
    {"block_locals", {"W601:Warning:main.c:45" + kFloatIf, "W602:Warning:main.c:53" + kFloatLoop}},
    // The evaluation functions of the end-to-end designs compare doubles.
    {"newton_kepler",
     {"W601:Warning:main.c:47" + kFloatIf, "W601:Warning:main.c:48" + kFloatIf, "W601:Warning:main.c:49" + kFloatIf,
      "W601:Warning:main.c:50" + kFloatIf}},
    {"biquad_cascade",
     {"W601:Warning:main.c:72" + kFloatIf, "W601:Warning:main.c:74" + kFloatIf, "W601:Warning:main.c:75" + kFloatIf}},
    {"cond_branches",
     {"W601:Warning:main.c:31" + kFloatIf, "W601:Warning:main.c:33" + kFloatIf, "W601:Warning:main.c:34" + kFloatIf}},
    {"fft16", {"W601:Warning:main.c:64" + kFloatIf, "W601:Warning:main.c:66" + kFloatIf}},
    {"shared_globals",
     {"W601:Warning:main.c:37" + kFloatIf, "W601:Warning:main.c:39" + kFloatIf, "W601:Warning:main.c:40" + kFloatIf}},
    {"biquad_state", {"E518:Error:main.c:35:The return value of '//brivan module' function has not supported. \n"}},
    {"control_flow", {"W601:Warning:main.c:82" + kFloatIf, "W601:Warning:main.c:84" + kFloatIf}},
    {"unset_outputs", {"W601:Warning:main.c:30" + kFloatIf}},
    {"late_decls",
     {"W601:Warning:main.c:31" + kFloatIf, "W601:Warning:main.c:33" + kFloatIf, "W601:Warning:main.c:34" + kFloatIf}},
    {"decls_casts", {"E508:Error:main.c:31:Dynamic memory allocation has not supported.\n"}},
    {"heap_struct_port", {"E508:Error:main.c:37:Dynamic memory allocation has not supported.\n"}},
    {"directives_all",
     {"E518:Error:main.c:34:The return value of '//brivan module' function has not supported. \n",
      "W601:Warning:main.c:43" + kFloatIf, "E507:Error:main.c:21:Directive 'scale' has not supported.\n"}},
    {"function_pointer", {"E547:Error:main.c:13:The function pointer 'fp' has not supported.\n"}},
    {"functions",
     {"E506:Error:main.c:13:Function 'fact' is a recursive call. It is outside support.\n",
      "E547:Error:main.c:20:The function pointer 'op' has not supported.\n",
      "E547:Error:main.c:36:The function pointer 'gen' has not supported.\n",
      "E547:Error:main.c:47:The function pointer 'ops' has not supported.\n",
      "E547:Error:main.c:48:The function pointer 'f' has not supported.\n"}},
    {"pointer_address_port",
     {"E548:Error:main.c:35:The address of the pointer variable 'p' of the argument of '//brivan module' function "
      "call has not supported.\n"}},
    {"pointers",
     {"E527:Error:main.c:36:'int (*var)[]; or int *(var*);' Variable declaration, has not been supported. 'grid'\n"}},
    {"unions_bitfields",
     {"E524:Error:main.c:21:union has not supported.\n",
      "E540:Error:main.c:10:Specification of the bit field has not been supported. 'st...count'\n",
      "E540:Error:main.c:9:Specification of the bit field has not been supported. 'st...mode'\n",
      "E540:Error:main.c:8:Specification of the bit field has not been supported. 'st...valid'\n"}},
    // The corpus of real-code shapes: the pivot searches compare floats
    // (lu_pivot, gj_inverse), the clamps of negative_inits, and the
    // evaluation functions compare doubles.
    {"cholesky", {"W601:Warning:main.c:50" + kFloatIf, "W601:Warning:main.c:51" + kFloatIf}},
    {"covariance", {"W601:Warning:main.c:55" + kFloatIf}},
    {"edge_filter", {"W601:Warning:main.c:104" + kFloatIf, "W601:Warning:main.c:105" + kFloatIf}},
    {"fdtd2d", {"W601:Warning:main.c:56" + kFloatIf, "W601:Warning:main.c:57" + kFloatIf}},
    {"gj_inverse", {"W601:Warning:main.c:21" + kFloatIf, "W601:Warning:main.c:59" + kFloatIf}},
    {"gram_schmidt", {"W601:Warning:main.c:51" + kFloatIf, "W601:Warning:main.c:52" + kFloatIf}},
    {"iir_volatile", {"W601:Warning:main.c:80" + kFloatIf, "W601:Warning:main.c:81" + kFloatIf}},
    {"lms", {"W601:Warning:main.c:62" + kFloatIf}},
    {"lpc_levinson", {"W601:Warning:main.c:65" + kFloatIf}},
    {"lu_pivot",
     {"W601:Warning:main.c:33" + kFloatIf, "W601:Warning:main.c:71" + kFloatIf, "W601:Warning:main.c:72" + kFloatIf}},
    {"matmul", {"W601:Warning:main.c:45" + kFloatIf, "W601:Warning:main.c:47" + kFloatIf}},
    {"negative_inits", {"W601:Warning:main.c:27" + kFloatIf, "W601:Warning:main.c:28" + kFloatIf}},
    {"stencil1d",
     {"W601:Warning:main.c:59" + kFloatIf, "W601:Warning:main.c:60" + kFloatIf, "W601:Warning:main.c:61" + kFloatIf,
      "W601:Warning:main.c:62" + kFloatIf}},
    {"tensor3d",
     {"W601:Warning:main.c:48" + kFloatIf, "W601:Warning:main.c:49" + kFloatIf, "W601:Warning:main.c:53" + kFloatIf,
      "W601:Warning:main.c:54" + kFloatIf}},
    {"trisolve", {"W601:Warning:main.c:52" + kFloatIf, "W601:Warning:main.c:53" + kFloatIf}},
    // The designs of the DSP, search and documentation work: their evaluation
    // functions and pivot searches compare floats; settle_in_place loops on one.
    {"lms_filter", {"W601:Warning:main.c:40" + kFloatIf}},
    {"const_locals", {"W601:Warning:main.c:22" + kFloatIf}},
    {"cond_quotient", {"W601:Warning:main.c:23" + kFloatIf}},
    {"cond_logic_arith",
     {"W601:Warning:main.c:16" + kFloatIf, "W601:Warning:main.c:18" + kFloatIf, "W601:Warning:main.c:22" + kFloatIf,
      "W602:Warning:main.c:30" + kFloatLoop, "W602:Warning:main.c:33" + kFloatLoop,
      "W602:Warning:main.c:45" + kFloatLoop}},
    {"narrow_words", {"W601:Warning:main.c:39" + kFloatIf}},
    {"float_math", {"W601:Warning:main.c:27" + kFloatIf}},
    {"global_ptr_writes", {"W601:Warning:main.c:25" + kFloatIf}},
    {"caller_float_eval", {"W601:Warning:main.c:28" + kFloatIf}},
    {"settle_in_place", {"W602:Warning:main.c:10" + kFloatLoop}},
    {"levinson", {"W601:Warning:main.c:41" + kFloatIf}},
    {"unmodule_float", {"W601:Warning:main.c:32" + kFloatIf, "W601:Warning:main.c:34" + kFloatIf}},
    {"wrapping_sums", {"W601:Warning:main.c:53" + kFloatIf}},
    {"gauss_jordan",
     {"W601:Warning:main.c:21" + kFloatIf, "W601:Warning:main.c:25" + kFloatIf, "W601:Warning:main.c:27" + kFloatIf,
      "W601:Warning:main.c:61" + kFloatIf}},

    // Run without -mev, as -amdl runs it: arguments the replayed test
    // bench cannot rebuild.
    {"text_io",
     {"E549:Error:main.c:54:The argument 'path' of '//brivan module' function 'load' cannot be replayed by the test "
      "bench of -amdl: text is not recorded, so the replayed call would get none.\n"}},
    {"nested_struct_pointers",
     {"E549:Error:main.c:65:The argument 'b' of '//brivan module' function 'proc' cannot be replayed by the test "
      "bench of -amdl: the data behind the pointer members of its inner structs is not recorded.\n"}},
    {"struct_array_pointer",
     {"E549:Error:main.c:51:The argument 'secs' of '//brivan module' function 'proc' cannot be replayed by the test "
      "bench of -amdl: it is a pointer variable or an array whose structs hold pointer members, whose data is not "
      "recorded.\n"}},
    {"const_fold",
     {"E518:Error:main.c:60:The return value of '//brivan module' function has not supported. \n",
      "E519:Error:main.c:60:The operation of the argument of '//brivan module' function call has not supported. "
      "Computed: argument 3 of 'filter'; pass a plain variable instead, computed before the call.\n",
      "E525:Error:main.c:36:The long double type has not been supported. 'ld'\n"}},
};

// Every directory under designs is checked as converted code, in whatever order the iterator
// gives; the rows are independent of each other, so that order does not matter.
TEST(DesignChecks, TestDesignsStayCleanWhenConverted) {
    std::vector<DesignCase> cases;
    for (const auto &entry : fs::directory_iterator(std::string(BRIVAN_TESTS_SRC) + "/designs")) {
        if (!entry.is_directory()) continue;
        // The key is the directory's name, so a renamed design needs its key renamed too. A design
        // without an entry is expected to print nothing: a new one is therefore tested at once,
        // and needs an entry only if it holds something the checker reports.
        auto found = kDesignFindings.find(entry.path().filename().string());
        cases.push_back(converted_design(entry.path(), found == kDesignFindings.end() ? std::vector<std::string>{}
                                                                                       : found->second));
    }
    // The example is checked as it is, with its own main and directives and with options, not
    // through the harness. It must give no message at all.
    cases.push_back({"the FIR example",
                     "-mev -algoc",
                     {{"fir.c", testutil::read_file(std::string(BRIVAN_TESTS_SRC) + "/../examples/fir/fir.c")}},
                     {}});
    // The rows are collected first and run together, so the designs and the example go through the
    // same comparison of output, status and information file as the small designs above.
    run_cases(cases);
}

} // namespace
