// Statement splitting read on the written C: each case is the body of one
// converted function, run through the front end, marnox and gastor, and
// compared with the statements expected, blanks and parentheses ignored.
// Temporaries are named by family and order of first use in the statements
// (t1, t2 ordinary; c1 casts; m1 products; d1 quotients); their declarations
// come first, the newest on top, as marnox declares them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "elab_pipeline.h"
#include "testutil.h"

namespace {

using testutil::ScratchDir;

struct SplitCase {
    const char *name;
    const char *code;     // the function body
    const char *expected; // the body marnox writes
    const char *returns = "void";
};

const char kPrelude[] = R"(#include <stdio.h>
#include <stdlib.h>
int a, b, c, i, j, n, x, y, z, arr[8], *p, *q;
unsigned u;
float f, g, h, fa[8], *pf;
float fx; //brivan fixedP S 16:8
float fy; //brivan float
double d, e;
const float *cp;
volatile float *vp;
int f1(int v) { return v; }
static int outside(void) { x += f1(y); return x; }
)";

const SplitCase kCases[] = {
    // Compound assignments and increments become plain assignments.
    {"compound", "x += y;", "x = x + y;"},
    {"shift_compound", "x <<= 2;", "x = x << 2;"},
    {"increment_statement", "i++;", "i = i + 1;"},
    {"predecrement_statement", "--i;", "i = i - 1;"},
    {"postincrement_value", "a = b++;", "int t1; t1 = b; b = b + 1; a = t1;"},
    {"preincrement_value", "a = ++b;", "b = b + 1; a = b;"},
    {"compound_on_indexed", "arr[i++] += 2;", "int t1; t1 = i; i = i + 1; arr[t1] = arr[t1] + 2;"},
    // Nested operations, calls and assignments are pulled out.
    {"call_operand", "x = a + f1(y);", "int t1; t1 = f1(y); x = a + t1;"},
    {"nested_operation", "x = a / b + c;", "int t1; t1 = a / b; x = t1 + c;"},
    {"unused_value", "a + b;", "int t1; t1 = a + b;"},
    {"argument_operation", "x = f1(a + b) * 2;", "int t2; int t1; t1 = a + b; t2 = f1(t1); x = t2 * 2;"},
    {"assignment_argument", "f1(x = 3);", "x = 3; f1(x);"},
    {"operation_index", "x = arr[i + 1];", "int t1; t1 = i + 1; x = arr[t1];"},
    {"element_index", "x = arr[arr[i]];", "int t1; t1 = arr[i]; x = arr[t1];"},
    {"chained_assignment", "x = y = z;", "y = z; x = y;"},
    {"chain_from_increment", "x = y = z++;", "int t1; t1 = z; z = z + 1; y = t1; x = y;"},
    // Every destination of a chain gives up its side effects once.
    {"chain_through_indexed", "x = arr[i++] = 5;", "int t1; t1 = i; i = i + 1; arr[t1] = 5; x = arr[t1];"},
    // Dereferenced results.
    {"store_through_postincrement", "*p++ = x;", "int *t1; t1 = p; p = p + 1; *t1 = x;"},
    {"load_through_postincrement", "y = *p++;", "int *t1; t1 = p; p = p + 1; y = *t1;"},
    {"store_through_sum", "*(p + i) = 3;", "int *t1; t1 = p + i; *t1 = 3;"},
    // The unused value is read where p pointed before the step.
    {"postincrement_dereferenced", "*p++;", "int t2; int *t1; t1 = p; p = p + 1; t2 = *t1;"},
    // A pointer temporary keeps what its pointee is qualified with.
    {"walk_const_data", "f = *cp++;", "const float *t1; t1 = cp; cp = cp + 1; f = *t1;"},
    {"walk_volatile_data", "f = *vp++;", "volatile float *t1; t1 = vp; vp = vp + 1; f = *t1;"},
    {"pointer_difference", "n = (q - p) / 2;", "int t1; t1 = q - p; n = t1 / 2;"},
    {"sizeof_operand", "u = sizeof(int) * 2 - 10;", "unsigned int t1; t1 = sizeof(int) * 2; u = t1 - 10;"},
    // Casts go through cast temporaries; each conversion of a cast of a
    // cast is kept.
    {"cast", "f = (float)i;", "float c1; c1 = i; f = c1;"},
    {"cast_of_cast", "x = (int)(float)d;", "int c2; float c1; c1 = d; c2 = c1; x = c2;"},
    {"cast_from_pointer", "x = (int)p;", "int c1; c1 = (int)p; x = c1;"},
    {"allocation", "p = (int *)malloc(n * 4);", "int t1; t1 = n * 4; p = (int *)malloc(t1);"},
    // What runs only under a condition stays where it is.
    {"and_right_operand", "x = a && f1(b);", "x = a && f1(b);"},
    {"or_left_operand", "x = f1(a) || f1(b);", "int t1; t1 = f1(a); x = t1 || f1(b);"},
    // A ?: whose alternative calls, divides or reads through an index becomes the
    // if it stands for, so only the chosen alternative runs.
    {"conditional_branches", "x = c ? f1(a) : b++;",
     "int t1; if (c) { x = f1(a); } else { t1 = b; b = b + 1; x = t1; }"},
    {"conditional_condition", "x = f1(c) ? a : b;", "int t1; t1 = f1(c); x = t1 ? a : b;"},
    {"conditional_value", "f1(c ? a / b : 0);", "int t1; if (c) { t1 = a / b; } else { t1 = 0; } f1(t1);"},
    {"string_value", "puts(c ? \"yes\" : \"no\");", "const char *t1; t1 = c ? \"yes\" : \"no\"; puts(t1);"},
    // Conditions.
    {"plain_comparison", "if (a < b) x = 1;", "if (a < b) { x = 1; }"},
    {"comparison_with_call", "if (x < f1(y)) z = 1;", "int t1; t1 = f1(y); if (x < t1) { z = 1; }"},
    {"arithmetic_condition", "if (a + b) z = 1;", "int t1; t1 = a + b; if (t1) { z = 1; }"},
    {"postincrement_condition", "if (x++) z = 1;", "int t1; t1 = x; x = x + 1; if (t1) { z = 1; }"},
    {"assignment_condition", "if ((x = f1(y))) z = 1;", "x = f1(y); if (x) { z = 1; }"},
    {"guarded_condition", "if (p && f1(*p)) z = 1;", "if (p && f1(*p)) { z = 1; }"},
    {"switch_on_call", "switch (f1(x)) { case 1: z = 1; break; default: z = 2; }",
     "int t1; t1 = f1(x); switch (t1) { case 1: z = 1; break; default: z = 2; }"},
    // Loop conditions: before the first test and before every later one.
    {"while_postdecrement", "while (n--) z = z + 1;",
     "int t1; t1 = n; n = n - 1; while (t1) { z = z + 1; t1 = n; n = n - 1; }"},
    {"while_with_continue", "while (f1(i) < n) { if (i == 2) continue; i = i + 1; }",
     "int t1; t1 = f1(i); while (t1 < n) { if (i == 2) { t1 = f1(i); continue; } i = i + 1; t1 = f1(i); }"},
    {"for_with_step", "for (i = 0; i < f1(n); i++) z = z + i;",
     "int t1; for (i = 0, t1 = f1(n); i < t1; i = i + 1, t1 = f1(n)) { z = z + i; }"},
    {"for_without_init", "for (; i < f1(n);) i = i + 2;",
     "int t1; t1 = f1(n); for (; i < t1;) { i = i + 2; t1 = f1(n); }"},
    {"do_while", "do { i = i + 1; } while (f1(i) < n);", "int t1; do { i = i + 1; t1 = f1(i); } while (t1 < n);"},
    {"continue_of_inner_loop", "while (f1(i) < n) { while (j > 0) { j = j - 1; continue; } i = i + 1; }",
     "int t1; t1 = f1(i); while (t1 < n) { while (j > 0) { j = j - 1; continue; } i = i + 1; t1 = f1(i); }"},
    // Returned values.
    {"return_comparison", "return a < b;", "int t1; t1 = a < b; return t1;", "int"},
    {"return_postincrement", "return x++;", "int t1; t1 = x; x = x + 1; return t1;", "int"},
    {"return_call", "return f1(x);", "int t1; t1 = f1(x); return t1;", "int"},
    {"return_variable", "return (x);", "return x;", "int"},
    // Float operands of products and quotients, with their format directive.
    {"float_product", "f = g * h;", "float m2; float m1; m1 = g; m2 = h; f = m1 * m2;"},
    {"integer_times_double", "f = i * 2.5;", "double m1; m1 = 2.5; f = i * m1;"},
    {"quotient_with_directive", "f = fx / 3.0;",
     "double d2; float d1; // brivan fixedP S 16:8\n d1 = fx; d2 = 3.0; f = d1 / d2;"},
    {"product_with_float_directive", "f = fy * 2.0f;", "float m2; float m1; // brivan float\n m1 = fy; m2 = 2.0f; f = m1 * m2;"},
    {"nested_product", "f = g * h + f;",
     "float m2; float m1; double t1; m1 = g; m2 = h; t1 = m1 * m2; f = t1 + f;"},
    // A `?:` that assigns a double reads a float variable branch through a
    // double temporary; a branch that reads through an index stays.
    {"conditional_float_branch", "d = c ? f : e;", "double t1; t1 = f; d = c ? t1 : e;"},
    {"conditional_indexed_branch", "d = c ? fa[i] : e;", "if (c) { d = fa[i]; } else { d = e; }"},
    // An alternative computing float arithmetic below its own value becomes
    // an if too, so that its inner result gets a temporary; one operation
    // as the whole alternative, or integer arithmetic inside it, stays.
    {"conditional_negated_product", "f = c ? -(g * h) : f;",
     "float m2; float m1; double t1; if (c) { m1 = g; m2 = h; t1 = m1 * m2; f = -t1; } else { f = f; }"},
    {"conditional_product_of_sum", "f = c ? g * (h + f) : h;",
     "double m2; float m1; double t1; if (c) { t1 = h + f; m1 = g; m2 = t1; f = m1 * m2; } else { f = h; }"},
    {"conditional_sole_product", "f = c ? g * h : f;", "f = c ? g * h : f;"},
    {"conditional_integer_inside", "f = c ? (a + b) * g : f;", "f = c ? (a + b) * g : f;"},
    // A cast to or from floating point as a whole alternative (or one of a
    // nested ?:) becomes an if too, so that the cast gets its temporary;
    // casts between integers stay.
    {"conditional_cast_branch", "d = c ? -f : (float)f;",
     "float c1; if (c) { d = -f; } else { c1 = f; d = c1; }"},
    {"conditional_int_to_float_branch", "f = c ? (float)a : g;", "float c1; if (c) { c1 = a; f = c1; } else { f = g; }"},
    {"conditional_float_to_int_branch", "x = c ? (int)f : y;", "int c1; if (c) { c1 = f; x = c1; } else { x = y; }"},
    {"conditional_nested_cast", "f = c ? (a ? (float)d : g) : h;",
     "float c1; if (c) { if (a) { c1 = d; f = c1; } else { f = g; } } else { f = h; }"},
    {"conditional_cast_inside", "d = e + (c ? (double)g : f);",
     "double c1; double t1; if (c) { c1 = g; t1 = c1; } else { t1 = f; } d = e + t1;"},
    {"conditional_integer_cast", "x = c ? (int)u : y;", "x = c ? (int)u : y;"},
    // A guarded ?: in a returned value is computed first by an if.
    {"return_guarded_conditional", "return c ? f1(a) : b;", "int t1; if (c) { t1 = f1(a); } else { t1 = b; } return t1;",
     "int"},
    {"return_inside_guarded", "return 0.5f + (c ? -(g * h) : f);",
     "float m2; float m1; double t3; double t1; double t2; "
     "if (c) { m1 = g; m2 = h; t1 = m1 * m2; t2 = -t1; } else { t2 = f; } t3 = 0.5f + t2; return t3;",
     "float"},
};

// "__brivan_tmp_000012" and the like, in order of first use in the
// statements, become t1, t2, ...
std::string rename_temporaries(const std::string &body, size_t statements_at) {
    static const std::regex temporary(R"(__brivan_(tmp|cast|mul|div)_[0-9]+)");
    std::map<std::string, std::string> names;
    std::map<std::string, int> counts;
    std::string statements = body.substr(statements_at);
    for (auto it = std::sregex_iterator(statements.begin(), statements.end(), temporary); it != std::sregex_iterator();
         ++it) {
        std::string name = it->str();
        if (names.count(name)) continue;
        std::string family = (*it)[1];
        const char *letter = family == "tmp" ? "t" : family == "cast" ? "c" : family == "mul" ? "m" : "d";
        names[name] = letter + std::to_string(++counts[family]);
    }
    std::string out;
    size_t at = 0;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), temporary); it != std::sregex_iterator(); ++it) {
        out += body.substr(at, it->position() - at);
        out += names.count(it->str()) ? names[it->str()] : it->str();
        at = it->position() + it->length();
    }
    return out + body.substr(at);
}

std::string squeezed(const std::string &text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '(' && ch != ')') out += ch;
    return out;
}

// The body gastor wrote for a function: the lines between its opening
// "){" and its closing "}".
std::string body_of(const std::string &text, const std::string &function) {
    size_t start = text.find(function + "(\n");
    if (start == std::string::npos) return "<no function " + function + ">";
    start = text.find("){\n", start);
    size_t end = text.find("\n}\n", start);
    std::string body = text.substr(start + 3, end - start - 3);
    size_t statements_at = body.find("\n\n");
    return rename_temporaries(body, statements_at == std::string::npos ? 0 : statements_at);
}

class SplitText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ostringstream source;
        source << kPrelude;
        for (size_t k = 0; k < std::size(kCases); ++k)
            source << kCases[k].returns << " case_" << k << "(void)\n{\n    " << kCases[k].code << "\n}\n";
        source << "int main(int argc, char *argv[])\n{\n";
        for (size_t k = 0; k < std::size(kCases); ++k) source << "    case_" << k << "(); //brivan module\n";
        source << "    return outside();\n}\n";
        testutil::write_file(dir_->file("cases.c"), source.str());
        elab_pipeline::Elaborated e = elab_pipeline::elaborate(dir_->path(), {"cases.c"}, "elb");
        marnox_out_ = new std::string(e.marnox_out);
        written_ = new std::string(testutil::read_file(dir_->file("elb_cases.c")));
    }
    static void TearDownTestSuite() {
        delete written_;
        delete marnox_out_;
        delete dir_;
    }
    static ScratchDir *dir_;
    static std::string *written_;
    static std::string *marnox_out_;
};

ScratchDir *SplitText::dir_ = new ScratchDir;
std::string *SplitText::written_ = nullptr;
std::string *SplitText::marnox_out_ = nullptr;

TEST_F(SplitText, EachRuleGivesItsStatements) {
    EXPECT_EQ(*marnox_out_, "");
    for (size_t k = 0; k < std::size(kCases); ++k) {
        std::string body = body_of(*written_, "case_" + std::to_string(k));
        EXPECT_EQ(squeezed(body), squeezed(kCases[k].expected)) << kCases[k].name << ":\n" << body;
    }
}

TEST_F(SplitText, FunctionsOutsideTheModulesStayAsWritten) {
    EXPECT_EQ(squeezed(body_of(*written_, "outside")), squeezed("x += f1(y); return x;"));
}

TEST(SplitPrefixes, TemporaryAndCastPrefixesNameTheTemporaries) {
    ScratchDir dir;
    testutil::write_file(dir.file("p.c"), "int x, a, b;\n"
                                          "void k(void) { x = a / b + (int)(float)a; }\n"
                                          "int main(int argc, char *argv[])\n{\n    k(); //brivan module\n    return 0;\n}\n");
    elab_pipeline::elaborate(dir.path(), {"p.c"}, "elb", "-p_tvar tv_ -p_cvar cv_");
    std::string body = body_of(testutil::read_file(dir.file("elb_p.c")), "k");
    EXPECT_EQ(squeezed(body), squeezed("int cv_1; float cv_0; int tv_0; tv_0 = a / b; cv_0 = a; cv_1 = cv_0; x = tv_0 + cv_1;"));
}

} // namespace
