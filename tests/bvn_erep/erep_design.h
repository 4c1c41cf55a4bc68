// A design with one function per shape of statement the error-report calls
// go around; every function is reached from the module call of main.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cdfg.h"

namespace erep_design {

// Tests find places in this text by searching it, so a function's header has to stand on one line
// with a blank before the name, and ahead of the first call. The arguments in main fix what the
// driver test counts: n = 3 gives k in f_loop four values and never enters case 1 of f_blocks. A
// closing bracket directly followed by a double quote would end the raw string.
inline constexpr char kDesign[] = R"(#include <stdio.h>
#include <time.h>
struct In { float v; };
struct P { float x; struct In in; };
float level;
float g(float x)
{
    return x + 1.0f;
}
float f_add(float a, float b)
{
    float y;
    y = a + b;
    return y;
}
double f_dadd(double c, double e)
{
    double z;
    z = c + e;
    return z;
}
float f_neg(float a)
{
    float y;
    y = -a;
    return y;
}
float f_lit(void)
{
    float y;
    y = 2.5;
    return y;
}
float f_ulit(void)
{
    float y;
    y = 3u;
    return y;
}
float f_call(float a)
{
    float y;
    y = g(a);
    return y;
}
float f_cond(float a, float b, int n)
{
    float y;
    y = n > 0 ? a + 1.0f : b;
    return y;
}
float f_mul(float a, float b)
{
    float y;
    y = a * b;
    return y;
}
float f_div(float a, float b)
{
    float y;
    y = a / b;
    return y;
}
float f_const(float a)
{
    float y;
    y = a + 0.5;
    return y;
}
float f_int_const(float a)
{
    float y;
    y = a + 2;
    return y;
}
float f_ret(void)
{
    return 0.5;
}
float f_places(float a)
{
    float y;
    y = g(0.5);
    if (a > 0.25)
        y = a;
    while (a < 2.5)
        a = a + 1.0f;
    return y + a;
}
float f_member(float a)
{
    struct P p;
    p.x = a;
    p.in.v = a;
    return p.x + p.in.v;
}
float f_pointer(float a)
{
    float y;
    float *q;
    float *pp[2];
    q = &y;
    *q = a;
    pp[0] = q;
    *pp[0] = a;
    return y;
}
int f_loop(int n)
{
    int k;
    int s;
    s = 0;
    for (k = 0; k < n; k++)
        s = s + k;
    return s;
}
int f_tm(int n)
{
    struct tm t;
    t.tm_sec = n;
    return t.tm_sec;
}
float f_global(float a)
{
    float level;
    level = a;
    return level;
}
void f_set_level(float a)
{
    level = a;
}
float f_blocks(float a, int n)
{
    float s;
    int i;
    s = 0.0f;
    for (i = 0; i < n; i++) {
        float t;
        t = a;
        s = s + t;
    }
    if (n > 2) {
        s = a;
    } else {
        float u;
        u = a;
        s = u;
    }
    switch (n) {
    case 1: {
        float w;
        w = a;
        s = w;
        break;
    }
    default:
        break;
    }
    return s;
}
void run_all(float a, float b, int n, float *out)
{
    float r;
    r = f_add(a, b) + (float)f_dadd(a, b) + f_neg(a) + f_lit() + f_ulit() + f_call(a) + f_cond(a, b, n);
    r = r + f_mul(a, b) + f_div(a, b) + f_const(a) + f_int_const(a) + f_ret() + f_places(a);
    r = r + f_member(a) + f_pointer(a) + (float)f_loop(n) + (float)f_tm(n) + f_global(a) + f_blocks(a, n);
    f_set_level(a);
    *out = r + level;
}
int check(float v)
{
    return v > 1000.0f;
}
int main(int argc, char *argv[])
{
    float r;
    run_all(1.5f, 2.0f, 3, &r); //brivan module
    check(r); //brivan evFunc
    printf("%g\n", r);
    return 0;
}
)";

// Empty lines are kept, so position plus 1 is the line number. A newline at the end adds no empty
// last line: "a\nb\n" gives two lines, and an empty text gives none.
inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Blanks inside the text stay: for " a b " the first and last other characters are at 1 and 3, so
// 3 characters are taken. A text of blanks alone has no such position and gives an empty string.
inline std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The line of the design on which `statement` first stands inside `function`.
inline int design_line(const std::string &function, const std::string &statement) {
    std::vector<std::string> lines = lines_of(kDesign);
    size_t i = 0;
    while (i < lines.size() && lines[i].find(" " + function + "(") == std::string::npos) ++i;
    // Starts at the header itself and takes the first match from there on. If the function was not
    // found, i is already at the end and the failure below is reported.
    for (; i < lines.size(); ++i)
        if (lines[i].find(statement) != std::string::npos) return static_cast<int>(i) + 1;
    ADD_FAILURE() << statement << " is not in " << function;
    // Line numbers start at 1, so 0 stands for no line.
    return 0;
}

// The node id of the only constant with that literal on that line of the
// elaborated graph.
inline int32_t constant_node(const std::string &graph_path, const std::string &literal, int line) {
    // If the graph cannot be read, g is null, the loop does not run and the count check below
    // fails the test.
    CdfgGraph *g = cdfg_read(graph_path.c_str());
    int32_t found = 0, count = 0;
    for (int32_t id = 1; g && id <= g->last_id; ++id) {
        // Both tests are needed: the line tells equal literals in different functions apart, and
        // the kind keeps out other nodes of the same line.
        if (cdfg_kind(g, id) != DFG_INPUT_CONST || cdfg_line(g, id) != line) continue;
        const char *text = cdfg_get_string(g, id, DfgInputCnst_STRVALUE);
        // Compares the spelling, not the value, so "0.5" would not match "0.50". Matching goes on
        // after the first hit so that a second constant with the same spelling on the line shows
        // up in the count.
        if (text && literal == text) found = id, ++count;
    }
    cdfg_free(g);
    // Not fatal: the caller still gets an id, 0 when nothing matched and the last match when there
    // were several.
    EXPECT_EQ(count, 1) << literal << " at line " << line;
    return found;
}

// The environment that finds the staged tools.
inline std::string env() {
    // Ends in "; " so that a command can be appended directly. $PATH is left for the shell to
    // expand when the command runs.
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

} // namespace erep_design
