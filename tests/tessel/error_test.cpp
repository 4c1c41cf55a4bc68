// What tessel refuses: unreadable input, C that clang rejects, and every
// construct the graph cannot carry. Each gives a message naming the place, a
// non-zero status and no graph, not even one left by an earlier run.
#include <gtest/gtest.h>

#include <string>

#include "tessel_run.h"
#include "testutil.h"

namespace {

struct Refused {
    const char *name;
    const char *code;
    const char *message; // printed by tessel (a line of its output)
};

// Shown by GoogleTest for a failing row in place of the struct's bytes; it has to stay in the
// namespace of Refused to be found.
void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

// clang-format off
const Refused kRefused[] = {
{"syntax_error", "int f(void) {\n  return 1 +;\n}\n", "t.c:2:13: error: expected expression\n"},
{"missing_header", "#include \"nothere.h\"\nint x;\n", "t.c:1:10: error: 'nothere.h' file not found\n"},
{"statement_expression", "int f(int a) {\n  return ({ a + 1; });\n}\n", "tessel: error: t.c:2:10: a statement expression is not supported\n"},
{"designated_initialiser", "struct p { int x, y; };\nstruct p v = { .y = 1 };\n", "tessel: error: t.c:2:16: a designated initialiser is not supported\n"},
{"brace_elision", "int m[2][2] = { 1, 2, 3, 4 };\n", "tessel: error: t.c:1:17: an initialiser without the braces of its sub-aggregate is not supported\n"},
{"compound_literal", "struct p { int x; };\nint f(void) {\n  return ((struct p){ 3 }).x;\n}\n", "tessel: error: t.c:3:11: a compound literal is not supported\n"},
{"comma_inside_expression", "int f(int a) {\n  return (a++, a);\n}\n", "tessel: error: t.c:2:11: the comma operator here is not supported\n"},
{"comma_in_condition", "int f(int a) {\n  if (a++, a) return 1;\n  return 0;\n}\n", "tessel: error: t.c:2:7: the comma operator here is not supported\n"},
{"compound_assignment_as_operand", "int f(int a, int b) {\n  return a + (b += 1);\n}\n", "tessel: error: t.c:2:15: a compound assignment used as an operand is not supported\n"},
{"assignment_as_cast_operand", "int g(void);\nvoid f(int x) {\n  (void)(x = g());\n}\n", "tessel: error: t.c:3:10: an assignment used as a value here is not supported\n"},
{"assignment_as_initialiser", "void f(int x) {\n  int y = x = 2;\n}\n", "tessel: error: t.c:2:11: an assignment used as a value here is not supported\n"},
{"dereferenced_compound_assignment", "void f(int *p) {\n  *(p += 2) = 1;\n}\n", "tessel: error: t.c:2:3: an assignment used as a value here is not supported\n"},
{"asm", "void f(void) {\n  __asm__(\"nop\");\n}\n", "tessel: error: t.c:2:3: asm is not supported\n"},
{"variadic_definition", "int sum(int n, ...) {\n  return n;\n}\n", "tessel: error: t.c:1:5: a variadic function definition is not supported\n"},
{"variadic_prototype", "int logf2(const char *f, ...);\n", "tessel: error: t.c:1:5: a variadic function prototype is not supported\n"},
{"generic_selection", "int f(int x) {\n  return _Generic(x, int: 1, default: 0);\n}\n", "tessel: error: t.c:2:10: _Generic is not supported\n"},
{"computed_goto", "void f(void) {\n  void *p = &&l;\n  goto *p;\nl:;\n}\n", "tessel: error: t.c:2:13: the address of a label is not supported\n"},
{"gnu_conditional", "int f(int a, int b) {\n  return a ?: b;\n}\n", "tessel: error: t.c:2:10: '?:' without a middle operand is not supported\n"},
{"wide_string", "const int *f(void) {\n  return (const int *)L\"w\";\n}\n", "tessel: error: t.c:2:23: a wide or UTF string literal is not supported\n"},
{"hex_float", "double f(void) {\n  return 0x1p3;\n}\n", "tessel: error: t.c:2:10: a hexadecimal floating constant is not supported\n"},
{"case_in_nested_statement", "void f(int n, int *p) {\n  switch (n) {\n  case 0: while (n) { case 1: n--; }\n  }\n}\n", "tessel: error: t.c:3:23: a case label inside another statement of its switch is not supported\n"},
{"statement_before_first_case", "void f(int n) {\n  switch (n) {\n  if (n) n = 2;\n  case 1: break;\n  }\n}\n", "tessel: error: t.c:3:3: a statement before the first case label is not supported\n"},
{"call_through_member", "struct ops { int (*run)(int); };\nint f(struct ops *o) {\n  return o->run(1);\n}\n", "tessel: error: t.c:3:10: a call through this expression is not supported\n"},
{"complex_type", "_Complex double z;\n", "tessel: error: t.c:1:17: the type _Complex double is not supported\n"},
};
// clang-format on

class Refuse : public ::testing::TestWithParam<Refused> {};

// Each row is a run of its own, so a construct refused in one cannot hide the message of another.
TEST_P(Refuse, MessageStatusAndNoGraph) {
    const Refused &c = GetParam();
    TesselResult r = run_tessel({{"t.c", c.code}});
    EXPECT_EQ(r.status, 255);
    // Each message in the table ends in a newline, so the match must reach the end of the line:
    // words added behind the expected text fail the row.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(r.graph);
}

// Row names turn into test names, so they must differ from each other and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Constructs, Refuse, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

// Quotes a path for the shell, so that blanks in it do not split the argument. The path itself
// must hold no single quote, which would end the quoting.
std::string q(const std::string &s) { return "'" + s + "'"; }

// An error removes the graph an earlier run left, so that no later step reads
// a stale design; every error of every file is reported.
TEST(Refuse, EarlierGraphIsRemovedAndAllFilesReported) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), "int a(void) { return 1 +; }\n");
    testutil::write_file(dir.file("b.c"), "int b(void) { return ({ 2; }); }\n");
    // Plays the earlier result: if tessel merely stopped without touching its output, this file
    // would survive and the last check would fail.
    testutil::write_file(dir.file("d.cdfg"), "old graph");
    // The && lets tessel start only when norvik has succeeded, so norvik has to accept both broken
    // sources and leave the errors to tessel.
    testutil::RunResult r = testutil::run(q(testutil::tool("norvik")) + " -notitle -o d.cfi a.c b.c && " +
                                              q(testutil::tool("tessel")) + " -notitle -o d.cdfg d.cfi",
                                          dir.path());
    EXPECT_EQ(r.status, 255);
    // The parse error in a.c must not keep b.c from being checked; the first message is clang's,
    // the second tessel's own.
    EXPECT_NE(r.out.find("a.c:1:25: error:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tessel: error: b.c:1:22: a statement expression is not supported"), std::string::npos)
        << r.out;
    EXPECT_FALSE(testutil::file_exists(dir.file("d.cdfg")));
}

TEST(Refuse, UnreadableInputs) {
    testutil::ScratchDir dir;
    std::string tessel = q(testutil::tool("tessel"));
    testutil::RunResult r = testutil::run(tessel + " -notitle -o d.cdfg missing.cfi", dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "tessel: error: cannot read 'missing.cfi'\n");
    testutil::write_file(dir.file("bad.cfi"), "something else\n");
    r = testutil::run(tessel + " -notitle -o d.cdfg bad.cfi", dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "tessel: error: bad.cfi:1: not a C reader record (expected 'cfi 1')\n");
    // a source named by the record that has gone since
    testutil::write_file(dir.file("gone.cfi"), "cfi 1\nsource gone.c\n");
    // The record starts correctly here, so the message names the missing source and not gone.cfi.
    r = testutil::run(tessel + " -notitle -o d.cdfg gone.cfi", dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "tessel: error: cannot read 'gone.c'\n");
    // All three runs name d.cdfg as their output, so this one check covers them all.
    EXPECT_FALSE(testutil::file_exists(dir.file("d.cdfg")));
}

TEST(Refuse, UsageErrors) {
    std::string tessel = q(testutil::tool("tessel"));
    struct {
        const char *args;
        const char *message;
    } cases[] = {
        {"-notitle x.cfi", "tessel: error: no output file given (-o)\n"},
        {"-notitle -o d.cdfg", "tessel: error: no input file given\n"},
        {"-notitle -o d.cdfg -x a.cfi", "tessel: error: unknown option '-x'\n"},
        {"-notitle -o d.cdfg a.cfi b.cfi", "tessel: error: more than one input file: 'b.cfi'\n"},
        {"-notitle -o", "tessel: error: option '-o' needs a value\n"},
    };
    // The output must be one message and the usage line, nothing else. The arguments are therefore
    // judged before the input is read: a.cfi and b.cfi are not created here, yet no read error may
    // appear. With "-notitle -o" only the missing value is reported, though the input file is
    // absent too.
    for (const auto &c : cases) {
        testutil::RunResult r = testutil::run(tessel + " " + c.args);
        // Wrong arguments give status 1, while refused input gives 255, so a caller can tell the
        // two apart.
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, std::string(c.message) +
                             "usage : tessel [-pf] [-notitle] -o <cdfg file> <cfi file> [-ip <include dir>]...\n")
            << c.args;
    }
}

} // namespace
