// The checking run on C designs: the function tree (no main, no module, no
// evaluation call, module-call arguments and results), the call structure
// (main's parameters, pointer-returning functions, recursion) and the
// placement of directives. One design per message family; each row gives
// the options, the whole output and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"
#include "chk_harness.h"
#include "graph_text.h"

namespace {

using namespace chktest;

struct CheckCase {
    const char *name;
    const char *source;
    const char *options;
    std::string out;
    int status;
};

void run_cases(const CheckCase *cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const CheckCase &c = cases[i];
        ScratchDir dir;
        compile(dir, c.source);
        RunResult r = check(dir, std::string(c.options) + " norvik.cdfg out.inf");
        EXPECT_EQ(r.out, c.out) << c.name << " " << c.options;
        EXPECT_EQ(r.status, c.status) << c.name << " " << c.options;
        // The information file is written exactly when no error was counted.
        EXPECT_EQ(testutil::file_exists(dir.file("out.inf")), c.status == 0) << c.name << " " << c.options;
    }
}

const char *kFine = R"(void m(float *o) { *o = 1.0f; }
void ev(float r) { }
int main(int argc, char *argv[])
{
    float r;
    m(&r); //brivan module
    ev(r); //brivan evFunc
    return 0;
}
)";

const char *kNoModule = R"(void m(float *o) { *o = 1.0f; }
int main(int argc, char *argv[]) { float r; m(&r); return 0; }
)";

const char *kNoEvaluation = R"(void m(float *o) { *o = 1.0f; }
int main(int argc, char *argv[]) { float r; m(&r); /*brivan module*/ return 0; }
)";

const char *kNoMain = R"(void m(float *o) { *o = 1.0f; }
)";

TEST(FunctionTree, MainModuleAndEvaluationCalls) {
    const CheckCase cases[] = {
        {"fine", kFine, "", "", 0},
        {"fine", kFine, "-mev", "", 0},
        {"no main", kNoMain, "", "E501:Error:::A main function is not found.\n\n1 error(s), 0 warning(s).\n", kFailed},
        {"no module call", kNoModule, "",
         "E502:Error:::A module directive specification function call is not found.\n\n1 error(s), 0 warning(s).\n",
         kFailed},
        {"no evaluation call", kNoEvaluation, "", "", 0},
        {"no evaluation call", kNoEvaluation, "-mev",
         "E503:Error:::An evaluation function is not found.(evFunc directive)\n\n1 error(s), 0 warning(s).\n", kFailed},
    };
    run_cases(cases, std::size(cases));
}

// Only the first call of each module is checked.
const char *kModuleCalls = R"(float g(float v) { return v; }
void m1(float x) { }
float m2(float x) { return x; }
void m3(float x, float y) { }
void m4(float *p) { *p = 0.0f; }
void m5(float *p[2]) { *p[0] = 0.0f; }
int main(int argc, char *argv[])
{
    float a = 1.0f, b = 2.0f, r;
    float *q = &r;
    float *arr[2];
    arr[0] = q; arr[1] = q;
    r = m2(a); //brivan module
    m1(a + b); //brivan module
    m3(g(a), 3.0f); //brivan module
    m4(q); //brivan module
    m5(arr); //brivan module
    m1(a * b); //brivan module
    m2(a); //brivan module
    return 0;
}
)";

const std::string kModuleCallErrors =
    "E518:Error:a.c:13:The return value of '//brivan module' function has not supported. \n"
    "E519:Error:a.c:14:The operation of the argument of '//brivan module' function call has not supported. "
    "Computed: argument 1 (from a, b) of 'm1'; pass a plain variable instead, computed before the call.\n"
    "E520:Error:a.c:15:The func call of the argument of '//brivan module' function call has not supported.\n";

TEST(FunctionTree, ModuleCallArgumentsAndResult) {
    const CheckCase cases[] = {
        {"module calls", kModuleCalls, "", kModuleCallErrors + "\n3 error(s), 0 warning(s).\n", kFailed},
        {"module calls", kModuleCalls, "-algoc",
         kModuleCallErrors +
             "E521:Error:a.c:16:The pointer variable of the argument of '//brivan module' function call has not "
             "supported.\n"
             "E530:Error:a.c:17:Use of a pointer array has not been supported to the argument of the call for "
             "analysis. 'arr' \n"
             "\n5 error(s), 0 warning(s).\n",
         kFailed},
        {"module calls", kModuleCalls, "-algoc -nopv", kModuleCallErrors + "\n3 error(s), 0 warning(s).\n", kFailed},
    };
    run_cases(cases, std::size(cases));
}

// The address of a pointer variable: the module could move the caller's
// pointer. Without the pointer checks it draws 548, with them 521 as any
// pointer variable does (and the parameter 522); the address of a number is
// fine.
const char *kPointerAddress = R"(void adv(float **pp, int n) { *pp = *pp + n; }
void set(float *v) { *v = 0.5f; }
int main(int argc, char *argv[])
{
    float buf[4], r;
    float *p = buf;
    adv(&p, 2); //brivan module
    set(&r); //brivan module
    return 0;
}
)";

TEST(FunctionTree, AddressOfAPointerVariable) {
    const CheckCase cases[] = {
        {"address of a pointer", kPointerAddress, "",
         "E548:Error:a.c:7:The address of the pointer variable 'p' of the argument of '//brivan module' function call "
         "has not supported.\n\n1 error(s), 0 warning(s).\n",
         kFailed},
        {"address of a pointer", kPointerAddress, "-ansic",
         "E521:Error:a.c:7:The pointer variable of the argument of '//brivan module' function call has not "
         "supported.\nE522:Error:a.c:1:The pointer variable 'pp' has not supported more than one.\n"
         "\n2 error(s), 0 warning(s).\n",
         kFailed},
    };
    run_cases(cases, std::size(cases));
}

// Without -mev the driver runs -amdl: the module is replayed alone from the
// numbers recorded at its call. Text, pointers inside inner structs and a
// pointer or array reaching several structs with pointer members would reach
// the replayed module empty, so each is refused by name; one struct whose
// own pointer members lead to tables is replayed, and with -mev nothing of
// this is refused.
const char *kReplayedArguments = R"(struct coef { const float *w; float g; };
struct sec { struct coef c; float s; };
struct one { const float *w; float s; };
void load(float *a, const char *path) { a[0] = a[0] * 0.5f; }
void proc(struct sec *s, float *x) { x[0] = x[0] * s->c.w[0] + s->s; }
void step(struct one *o, float *x) { x[0] = x[0] * o->w[0] + o->s; }
void walk(struct one *o, float *x) { x[1] = x[1] * o[1].w[1] + o->s; }
void single(struct one *o, float *x) { x[1] = x[0] * o->w[1] + o->s; }
int ev(const float *x) { return x[0] > 1.0f; }
int main(int argc, char *argv[])
{
    static const float w[2] = {0.5f, 0.25f};
    char name[8] = "a.txt";
    struct sec s;
    struct one ones[2], *p = ones, alone;
    float x[2] = {1.0f, 2.0f};
    s.c.w = w; s.c.g = 1.0f; s.s = 0.0f;
    ones[0].w = w; ones[0].s = 0.0f; ones[1].w = w; ones[1].s = 0.0f;
    alone.w = w; alone.s = 0.0f;
    load(x, name); //brivan module
    proc(&s, x); //brivan module
    step(p, x); //brivan module
    walk(ones, x); //brivan module
    single(&alone, x); //brivan module
    ev(x); //brivan evFunc
    return 0;
}
)";

TEST(FunctionTree, ArgumentsTheReplayedBenchCannotRebuild) {
    const std::string kNotReplayed = "of '//brivan module' function ";
    const std::string kBench = " cannot be replayed by the test bench of -amdl: ";
    const CheckCase cases[] = {
        {"-amdl", kReplayedArguments, "",
         "E549:Error:a.c:20:The argument 'path' " + kNotReplayed + "'load'" + kBench +
             "text is not recorded, so the replayed call would get none.\n"
             "E549:Error:a.c:21:The argument 's' " + kNotReplayed + "'proc'" + kBench +
             "the data behind the pointer members of its inner structs is not recorded.\n"
             "E549:Error:a.c:22:The argument 'o' " + kNotReplayed + "'step'" + kBench +
             "it is a pointer variable or an array whose structs hold pointer members, whose data is not recorded.\n"
             "E549:Error:a.c:23:The argument 'o' " + kNotReplayed + "'walk'" + kBench +
             "it is a pointer variable or an array whose structs hold pointer members, whose data is not recorded.\n"
             "\n4 error(s), 0 warning(s).\n",
         kFailed},
        {"-mev", kReplayedArguments, "-mev", "", 0},
    };
    run_cases(cases, std::size(cases));
}

// A module call whose value initialises a declaration, among the leading
// declarations and after a statement, alone in the design and beside a
// module called as a statement: each is refused where it stands.
const char *kModuleInitialisers = R"(float m(const float *x) { return x[0]; }
void n(float *o) { *o = 1.0f; }
int main(int argc, char *argv[])
{
    float x[2] = {1.0f, 2.0f};
    float a = m(x); //brivan module
    x[1] = a;
    float b = 2.0f * m(x); //brivan module
    return 0;
}
)";

const char *kModuleInitialiserAndStatement = R"(float m(const float *x) { return x[0]; }
void n(float *o) { *o = 1.0f; }
int main(int argc, char *argv[])
{
    float x[2] = {1.0f, 2.0f}, r;
    n(&r); //brivan module
    float a = m(x); //brivan module
    return 0;
}
)";

TEST(FunctionTree, ModuleCallsInInitialisers) {
    const std::string e518 = "The return value of '//brivan module' function has not supported. \n";
    const CheckCase cases[] = {
        {"initialisers", kModuleInitialisers, "",
         "E518:Error:a.c:6:" + e518 + "E518:Error:a.c:8:" + e518 + "\n2 error(s), 0 warning(s).\n", kFailed},
        {"initialiser and statement", kModuleInitialiserAndStatement, "",
         "E518:Error:a.c:7:" + e518 + "\n1 error(s), 0 warning(s).\n", kFailed},
    };
    run_cases(cases, std::size(cases));
}

// One E519 per call, naming every computed argument and what it is
// computed from.
const char *kComputedArguments = R"(void m(float x, float y, int n, float *o) { *o = x * y + n; }
int main(int argc, char *argv[])
{
    float a = 1.0f, b = 2.0f, r;
    int n = 3;
    m(a + b, r, n * 2, &r); //brivan module
    return 0;
}
)";

TEST(FunctionTree, ComputedArgumentsNamedInOneMessage) {
    const CheckCase cases[] = {
        {"computed arguments", kComputedArguments, "",
         "E519:Error:a.c:6:The operation of the argument of '//brivan module' function call has not supported. "
         "Computed: argument 1 (from a, b) and argument 3 (from n) of 'm'; pass a plain variable instead, computed "
         "before the call.\n\n1 error(s), 0 warning(s).\n",
         kFailed},
    };
    run_cases(cases, std::size(cases));
}

TEST(CallStructure, MainParameters) {
    const char *body = R"(
{
    float r;
    m(&r); //brivan module
    return 0;
}
)";
    const std::string header = "void m(float *o) { *o = 1.0f; }\n";
    const std::string bad = "E504:Error:::The argument of a main function is 'main (int argc and char *argv[])'. "
                            "'main' is at a.c:2.\n"
                            "\n1 error(s), 0 warning(s).\n";
    const struct {
        const char *main, *out;
        int status;
    } rows[] = {
        {"int main(int c, char **v)", "", 0},
        {"int main(int c, char *v[])", "", 0},
        {"int main(void)", bad.c_str(), kFailed},
        {"int main()", bad.c_str(), kFailed},
        {"int main(int c, char **v, char **e)", bad.c_str(), kFailed},
    };
    for (const auto &row : rows) {
        ScratchDir dir;
        compile(dir, header + row.main + body);
        RunResult r = check(dir, "norvik.cdfg out.inf");
        EXPECT_EQ(r.out, row.out) << row.main;
        EXPECT_EQ(r.status, row.status) << row.main;
    }
}

// Shapes of main the C front end refuses but a graph may hold: the value
// type of the count and the depth of the strings (pointers and dimensions
// together) decide; signedness does not.
TEST(CallStructure, MainParameterShapes) {
    const struct {
        int count_type, count_pointers, string_type, string_pointers, string_dims;
        bool passes;
    } rows[] = {
        {4, 0, 2, 2, 0, true},  {4, 0, 2, 1, 1, true},  {4, 0, 2, 0, 2, true}, {5, 0, 2, 2, 0, false},
        {4, 1, 2, 2, 0, false}, {4, 0, 2, 1, 0, false}, {4, 0, 4, 2, 0, false}, {4, 0, 2, 2, 1, false},
    };
    for (const auto &r : rows) {
        std::string graph = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 CfgFileinfo_ELEMENT=#3 CfgFileinfo_NAME="a.c"
3 CFG_FUNCTION p=2 n=4 CfgFunc_NAME="m" CfgFunc_RETTYPE=1 @a.c:1:1
4 CFG_FUNCTION p=3 CfgFunc_NAME="main" CfgFunc_RETTYPE=4 CfgFunc_ARGLIST=#5 CfgFunc_STARTCFG=#10 @a.c:2:1
10 CFG_STATE_DATAPATH p=4 CfgDatapath_OPELIST=#11 @a.c:3:5
11 DFG_MANAGE_OPERATION p=10 DfgOpeman_OPE=#12
12 DFG_FUNC_CALL p=11 j=3 DfgFuncCall_NAME="m" DfgFuncCall_DIRECTIVE=#13 @a.c:3:5
13 INFO_DIRECTIVE p=12 DfgDirective_TYPE=55 DfgDirective_STR="module"
)";
        graph += "5 CFG_DECLARE p=4 n=6 CfgDecl_KIND=256 CfgDecl_NAME=\"c\" CfgDecl_SIGNED=2 CfgDecl_VALTYPE=" +
                 std::to_string(r.count_type) + " CfgDecl_POINTERCNT=" + std::to_string(r.count_pointers) + "\n";
        graph += "6 CFG_DECLARE p=5 CfgDecl_KIND=256 CfgDecl_NAME=\"v\" CfgDecl_VALTYPE=" + std::to_string(r.string_type) +
                 " CfgDecl_POINTERCNT=" + std::to_string(r.string_pointers) +
                 " CfgDecl_DIMCNT=" + std::to_string(r.string_dims) + "\n";
        ScratchDir dir;
        {
            graphtext::Graph g(graph);
            ASSERT_EQ(cdfg_write(g, dir.file("a.cdfg").c_str()), 0);
        }
        RunResult res = check(dir, "a.cdfg a.inf");
        EXPECT_EQ(res.status, r.passes ? 0 : kFailed) << graph;
        EXPECT_EQ(res.out.find("E504") != std::string::npos, !r.passes) << graph;
    }
}

// pick2 is called only from a plain initialiser, which is converted code
// like any other: it belongs to the tree as well.
const char *kPointerFunction = R"(float *pick(float *a) { return a; }
float *outside(float *a) { return a; }
float *pick2(float *a) { return a; }
void m(float *o)
{
    float *p = pick2(o);
    float *q;
    q = pick(p);
    *q = 2.0f;
}
int main(int argc, char *argv[])
{
    float r;
    float *p;
    m(&r); //brivan module
    p = outside(&r);
    return 0;
}
)";

TEST(CallStructure, ConvertedFunctionsReturningPointers) {
    const std::string e505 = "E505:Error:a.c:1:Function 'pick' is a pointer type. It is outside support.\n"
                             "E505:Error:a.c:3:Function 'pick2' is a pointer type. It is outside support.\n"
                             "\n2 error(s), 0 warning(s).\n";
    const CheckCase cases[] = {
        {"pointer function", kPointerFunction, "", "", 0},
        {"pointer function", kPointerFunction, "-algoc", e505, kFailed},
        {"pointer function", kPointerFunction, "-ansic", e505, kFailed},
        {"pointer function", kPointerFunction, "-ansic -nopv", "", 0},
    };
    run_cases(cases, std::size(cases));
}

// f and g call each other and both are reached from two modules; h calls
// itself; down calls itself from a plain initialiser; lonely is recursive
// but no module reaches it. Each cycle is reported once, by the walk from
// the module registered last (m2, so at g).
const char *kRecursion = R"(int g(int n);
int f(int n) { if (n > 0) return g(n - 1); return 0; }
int g(int n) { if (n > 0) return f(n - 1); return 1; }
int h(int n) { if (n > 0) return h(n - 1); return 2; }
int down(int n) { int r = 0; if (n > 0) { int s = down(n - 1); r = s + 1; } return r; }
int lonely(int n) { if (n > 0) return lonely(n - 1); return 0; }
void m(int *o) { *o = f(3) + h(2) + down(4); }
void m2(int *o) { *o = g(5); }
int main(int argc, char *argv[])
{
    int a, b;
    m(&a); //brivan module
    m2(&b); //brivan module
    a = lonely(a);
    return 0;
}
)";

TEST(CallStructure, Recursion) {
    const CheckCase cases[] = {
        {"recursion", kRecursion, "",
         "E506:Error:a.c:3:Function 'g' is a recursive call. It is outside support.\n"
         "E506:Error:a.c:4:Function 'h' is a recursive call. It is outside support.\n"
         "E506:Error:a.c:5:Function 'down' is a recursive call. It is outside support.\n"
         "\n3 error(s), 0 warning(s).\n",
         kFailed},
    };
    run_cases(cases, std::size(cases));
}

// Functions that share their callees: each level calls the next one twice,
// so there are 2^40 call paths from the module but only 41 functions. The
// walks must visit each function once to end at all.
TEST(CallStructure, SharedCalleesAreWalkedOnce) {
    std::string source = "int f40(int n) { return n + 1; }\n";
    for (int i = 39; i >= 0; --i) {
        std::string next = "f" + std::to_string(i + 1);
        source += "int f" + std::to_string(i) + "(int n) { return " + next + "(n) + " + next + "(n + 1); }\n";
    }
    source += "void m(int *o) { *o = f0(1); }\n"
              "int main(int argc, char *argv[]) { int a; m(&a); /*brivan module*/ return 0; }\n";
    ScratchDir dir;
    compile(dir, source);
    RunResult r = check(dir, "norvik.cdfg out.inf");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

// Format directives outside the converted functions are errors, whatever
// their letter case; float directives are not, and neither are those of a
// function that a prefixed module clones.
const char *kPlacement = R"(void m(float x, float *o)
{
    float t; //brivan fixedP S 16:8
    t = x;
    *o = t;
}
float helper(float v //brivan FIXEDP S 16:8
) {
    float w; //brivan float
    float u; //brivan int 8
    if (v > 0.0f) {
        float z; //brivan scale 3
        z = v; w = z;
    }
    u = w;
    return u;
}
float cloned(float v)
{
    float k; //brivan fixedP 8:4
    k = v;
    return k;
}
void m2(float *o) { *o = cloned(1.0f); }
int main(int argc, char *argv[])
{
    float a = 1.0f, r; //brivan output
    m(a, &r); //brivan module
    m2(&r); //brivan module prefix=p
    r = helper(r);
    return 0;
}
)";

const char *kTranslate = R"(void m(float *o)
{
    float t = 1.0f;
    int i;
    { //brivan translate_off
        t = 2.0f;
    } //brivan translate_on
    { //brivan translate_off
        t = 3.0f;
    }
    for (i = 0; i < 2; i++) {
        {
            t = 4.0f;
        } //brivan translate_on
    }
    *o = t;
}
int main(int argc, char *argv[])
{
    float r;
    m(&r); //brivan module
    if (argc > 1) {
        { //brivan translate_off x
            r = 0.0f;
        }
    } else {
        { //brivan translate_off
            r = 1.0f;
        }
    }
    return 0;
}
)";

TEST(DirectivePlacement, FormatDirectivesAndTranslateBlocks) {
    const CheckCase cases[] = {
        {"placement", kPlacement, "",
         "E546:Error:a.c:10:'int' directive here is invalid.\n"
         "E546:Error:a.c:12:'scale' directive here is invalid.\n"
         "E546:Error:a.c:7:'fixedP' directive here is invalid.\n"
         "E546:Error:a.c:27:'output' directive here is invalid.\n"
         "\n4 error(s), 0 warning(s).\n",
         kFailed},
        {"translate", kTranslate, "",
         "E517:Error:a.c:8:There is no translate_on directive to a translate_off translate_off.\n"
         "E517:Error:a.c:14:There is no translate_off directive to a translate_off translate_on.\n"
         "E517:Error:a.c:27:There is no translate_on directive to a translate_off translate_off.\n"
         "\n3 error(s), 0 warning(s).\n",
         kFailed},
    };
    run_cases(cases, std::size(cases));
}

} // namespace
