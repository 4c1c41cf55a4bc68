// What lumbra finds, one small design per row: real C through the front end
// and marnox, the tables read back through the shared reader, every id
// checked against the graph, pointers compared by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumbra_run.h"

namespace {

using lumbra_test::Files;
using Lines = std::vector<std::string>;

// Checks what lumbra finds by compiling small C programs and comparing its tables with expected
// text. Each Case row is one parameterized test: its files are elaborated, lumbra runs on the
// result, and a Tables object reads the output back as lines. One Run object carries the state
// through these steps, so they must go in that order. The pointer table and the error text must
// match whole, while the variable lines need only appear in the given order.
struct Case {
    const char *name;
    Files files;
    // Each line reads "holder -> target, target". The vector is compared whole, so the order of
    // lines and of targets matters, and an empty list demands a table without entries.
    Lines pointers;     // the whole pointer table
    // A line gives the name, the dimensions joined by '/' or a '-' where there are none, 1 for
    // pointers and 0 otherwise, and the storage. So double m[3][4] reads "main/m 3/4 0 auto" and
    // double *p reads "main/p - 1 auto".
    Lines variables;    // lines of the variable table, in this order (others may stand between)
    // Compared exactly, newline included. A warning goes with a successful run: the test requires
    // exit status 0 in the rows that expect one too.
    std::string errors; // what lumbra prints on standard error
};

// Google Test finds this overload by argument-dependent lookup, so it must stay in the namespace
// of Case. Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Text in `before` lands at file scope ahead of main, so struct types and helper functions are
// known where the body uses them. Declarations come before statements, and the header supplies
// malloc and calloc.
std::string main_with(const std::string &decls, const std::string &body, const std::string &before = "") {
    return "#include <stdlib.h>\n" + before + "int main(int argc, char *argv[])\n{\n" + decls + body + "    return 0;\n}\n";
}

// The warning names the parameter and the function, so each row that expects it must call its
// module function f and the parameter v.
const std::string kSizes = "pointer parameter 'v' of module function 'f'";

// Indexes into arrays are linear, in row order: &m[1][2] of m[3][4] is 1 * 4 + 2 = 6, and g[1]
// over gg[4][2] is 1 * 2 = 2. Locals are prefixed with their function, file-scope objects with
// their file. A heap block is named after the calling function and the allocator, and malloc(16 *
// sizeof(double)) counts 16 elements; a computed size leaves '-' and a target without index. A
// store through a computed index, as in ptrs[argc], counts for both elements of ptrs.
const Case kCases[] = {
    {"address_of_scalar", {{"a.c", main_with("    double x, *p;\n", "    p = &x;\n")}}, {"main/p -> main/x"}, {}, ""},
    {"array_decays_to_element_0",
     {{"a.c", main_with("    double a[4], *p;\n", "    p = a;\n")}},
     {"main/p -> main/a[0]"},
     {"main/a 4 0 auto", "main/p - 1 auto"},
     ""},
    {"element_of_2d_array_is_linear",
     {{"a.c", main_with("    double m[3][4], *p;\n", "    p = &m[1][2];\n")}},
     {"main/p -> main/m[6]"},
     {"main/m 3/4 0 auto"},
     ""},
    {"array_plus_constant", {{"a.c", main_with("    double a[4], *p;\n", "    p = a + 2;\n")}}, {"main/p -> main/a[2]"}, {}, ""},
    {"copy_of_a_pointer",
     {{"a.c", main_with("    double a[4], *p, *q;\n", "    p = &a[1];\n    q = p;\n")}},
     {"main/p -> main/a[1]", "main/q -> main/a[1]"},
     {},
     ""},
    {"pointer_to_pointer",
     {{"a.c", main_with("    double x, *p, **pp;\n", "    pp = &p;\n    *pp = &x;\n")}},
     {"main/p -> main/x", "main/pp -> main/p"},
     {},
     ""},
    {"parameter_from_two_call_sites_larger_first",
     {{"a.c", "void f(double *v)\n{\n    v[0] = 1.0;\n}\n" +
                  main_with("    double small[4], big[16];\n",
                            "    f(small); //brivan module\n    f(big); //brivan module\n")}},
     {"f/v -> main/big[0], main/small[0]"},
     {},
     "lumbra: warning: " + kSizes + " reaches objects of different shapes; the largest is used\n"},
    {"member_of_a_struct",
     {{"a.c", main_with("    struct S s;\n    double y;\n", "    s.q = &y;\n",
                        "struct S { double re; double *q; };\n")}},
     {"main/s.q -> main/y"},
     {"main/s - 0 auto", "main/s.re - 0 auto", "main/s.q - 1 auto", "main/y - 0 auto"},
     ""},
    {"array_of_structs_member_per_element",
     {{"a.c", main_with("    struct P pt[2];\n    double y;\n", "    pt[1].q = &y;\n",
                        "struct P { double re; double *q; };\n")}},
     {"main/pt[1].q -> main/y"},
     {"main/pt 2 0 auto", "main/pt[0].re - 0 auto", "main/pt[0].q - 1 auto", "main/pt[1].re - 0 auto",
      "main/pt[1].q - 1 auto"},
     ""},
    {"struct_copy_carries_pointer_members",
     {{"a.c", main_with("    struct S s, t;\n    double y;\n", "    s.q = &y;\n    t = s;\n",
                        "struct S { double re; double *q; };\n")}},
     {"main/s.q -> main/y", "main/t.q -> main/y"},
     {},
     ""},
    {"element_of_an_array_of_pointers",
     {{"a.c", main_with("    double z, *ptrs[3];\n", "    ptrs[1] = &z;\n")}},
     {"main/ptrs[1] -> main/z"},
     {"main/ptrs 3 1 auto"},
     ""},
    {"computed_index_into_an_array_of_pointers",
     {{"a.c", main_with("    double z, *ptrs[2], *q;\n", "    ptrs[argc] = &z;\n    q = ptrs[1];\n")}},
     {"main/ptrs[0] -> main/z", "main/ptrs[1] -> main/z", "main/q -> main/z"},
     {},
     ""},
    {"brace_list_of_pointers",
     {{"a.c", main_with("    double a, b;\n    double *tab[2] = {&a, &b};\n", "")}},
     {"main/tab[0] -> main/a", "main/tab[1] -> main/b"},
     {},
     ""},
    {"conditional_gives_both",
     {{"a.c", main_with("    double a, b, *p;\n", "    p = argc > 1 ? &a : &b;\n")}},
     {"main/p -> main/a, main/b"},
     {},
     ""},
    {"returned_pointer",
     {{"a.c", "double buf[8];\ndouble *pick(double *a)\n{\n    return a + 1;\n}\n" +
                  main_with("    double *q;\n", "    q = pick(buf);\n")}},
     {"pick/a -> a.c/buf[0]", "main/q -> a.c/buf[1]"},
     {"a.c/buf 8 0 global"},
     ""},
    {"extern_reaches_the_definition",
     {{"a.c", "double shared[4];\nstatic double own[2];\n" + main_with("", "")},
      {"b.c", "extern double shared[4];\nstatic double own[3];\ndouble *take(void)\n{\n    double *p;\n"
              "    p = &shared[1];\n    p = own;\n    return p;\n}\n"}},
     {"take/p -> a.c/shared[1], b.c/own[0]"},
     {"a.c/shared 4 0 global", "a.c/own 2 0 static", "b.c/own 3 0 static", "take/p - 1 auto"},
     ""},
    {"heap_blocks_by_allocation_call",
     {{"a.c", main_with("    double *d, *e;\n    float *c;\n    struct P *s;\n    int n = argc;\n",
                        "    d = (double *)malloc(16 * sizeof(double));\n"
                        "    e = (double *)malloc(n * sizeof(double));\n"
                        "    c = (float *)calloc(5, sizeof(float));\n"
                        "    s = (struct P *)malloc(2 * sizeof(struct P));\n",
                        "struct P { char tag; double re; };\n")}},
     {"main/d -> main/m$malloc[0]", "main/e -> main/m$malloc", "main/c -> main/m$calloc[0]",
      "main/s -> main/m$malloc[0]"},
     {"main/n - 0 auto", "main/m$malloc 16 0 dynamic", "main/m$malloc - 0 dynamic", "main/m$calloc 5 0 dynamic",
      "main/m$malloc 2 0 dynamic", "main/m$malloc[0].tag - 0 dynamic", "main/m$malloc[0].re - 0 dynamic",
      "main/m$malloc[1].tag - 0 dynamic", "main/m$malloc[1].re - 0 dynamic"},
     ""},
    {"array_parameter_and_pointer_to_rows",
     {{"a.c", "void f(float v[8])\n{\n    v[0] = 1.0f;\n}\n" +
                  main_with("    int gg[4][2];\n    int (*g)[2];\n    int *r;\n    float w[8];\n",
                            "    g = gg;\n    r = g[1];\n    f(w);\n")}},
     {"f/v -> main/w[0]", "main/g -> main/gg[0]", "main/r -> main/gg[2]"},
     {"f/v - 1 auto", "main/gg 4/2 0 auto", "main/g - 1 auto"},
     ""},
    {"function_pointer_and_pointer_without_target",
     {{"a.c", main_with("    int (*fp)(int);\n    double *none;\n", "    fp = twice;\n    none = 0;\n",
                        "int twice(int v) { return 2 * v; }\n")}},
     {},
     {"main/fp - 1 auto", "main/none - 1 auto"},
     ""},
    {"module_parameter_without_target",
     {{"a.c", "void f(double *v)\n{\n    v[0] = 1.0;\n}\n" + main_with("", "    f(0); //brivan module\n")}},
     {},
     {},
     "lumbra: warning: " + kSizes + " has no known target; it cannot be profiled\n"},
    // An allocated block of known size can be profiled through the
    // parameter; one whose size is computed cannot.
    {"module_parameter_reaching_an_allocated_block",
     {{"a.c", "void f(double *v)\n{\n    v[0] = 1.0;\n}\n" +
                  main_with("    double *d;\n", "    d = malloc(8 * sizeof(double));\n    f(d); //brivan module\n")}},
     {"f/v -> main/m$malloc[0]", "main/d -> main/m$malloc[0]"},
     {"main/m$malloc 8 0 dynamic"},
     ""},
    {"module_parameter_reaching_a_block_of_unknown_size",
     {{"a.c", "void f(double *v)\n{\n    v[0] = 1.0;\n}\n" +
                  main_with("    double *d;\n", "    d = malloc(argc * sizeof(double));\n    f(d); //brivan module\n")}},
     {"f/v -> main/m$malloc", "main/d -> main/m$malloc"},
     {},
     "lumbra: warning: " + kSizes + " has no known target; it cannot be profiled\n"},
    {"module_parameter_by_computed_index",
     {{"a.c", "void f(double *v)\n{\n    v[0] = 1.0;\n}\n" +
                  main_with("    double a[4];\n", "    f(&a[argc]); //brivan module\n")}},
     {"f/v -> main/a[0]"},
     {},
     "lumbra: warning: " + kSizes + " is assumed to point at element 0\n"},
    {"pointer_stepping_stays_in_the_array",
     {{"a.c", main_with("    double a[3], *p;\n", "    for (p = a; p < a + 3; p++)\n        *p = 0;\n")}},
     {"main/p -> main/a[0], main/a[1], main/a[2]"},
     {},
     ""},
};

class LumbraTables : public ::testing::TestWithParam<Case> {};

TEST_P(LumbraTables, PointersAndVariablesAsExpected) {
    const Case &c = GetParam();
    lumbra_test::Run run;
    lumbra_test::elaborate(run, c.files);
    // Stops the row here with the front end's output, because lumbra would have no usable graph to
    // work on after a failed elaboration.
    ASSERT_EQ(run.chain.status, 0) << run.chain.out << run.chain.err;
    lumbra_test::run_lumbra(run);
    ASSERT_EQ(run.lumbra.status, 0) << run.lumbra.out << run.lumbra.err;
    EXPECT_EQ(run.lumbra.err, c.errors);

    lumbra_test::Tables tables(run);
    // A null result means the reader rejected the tables. The checks below need them, so the row
    // ends here and shows what the reader said.
    ASSERT_NE(tables.get(), nullptr) << tables.reader_out();
    EXPECT_EQ(tables.id_faults(), Lines{});
    EXPECT_EQ(tables.pointers(), c.pointers);
    Lines variables = tables.variables();
    // The position only moves forward and is kept between expected lines, which is what enforces
    // their order. Once "main/a 4 0 auto" is found at 0, the search for "main/p - 1 auto" starts
    // at 1 and skips whatever stands between.
    size_t at = 0;
    for (const std::string &expected : c.variables) {
        while (at < variables.size() && variables[at] != expected) ++at;
        // A line that is not found leaves the position at the end of the table, so the expected
        // lines after it are reported as well. The first message is the one to look at.
        EXPECT_LT(at, variables.size()) << "missing or out of order: " << expected;
        // Stepping past the match makes a line that is listed twice need two entries in the table.
        // The guard keeps the position from running beyond the size.
        if (at < variables.size()) ++at;
    }
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Designs, LumbraTables, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
