// marnox on real C: sources through the front end, marnox and gastor; the
// folded constants show in the written C. (Every design of
// tests/designs/, the constant-folding ones included, is also run through
// the same chain and must print what the original prints.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;
using testutil::tool;

std::string quoted(const std::vector<std::string> &words) {
    std::string s;
    for (const std::string &w : words) s += " '" + w + "'";
    return s;
}

// The chain of the elaborate phase, in dir: the sources to a graph, marnox,
// and the graph back to C as m_<source>. Returns marnox's run.
RunResult elaborate(const std::string &dir, const std::vector<std::string> &sources) {
    std::string stdinclude = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
    RunResult r = run(tool("norvik") + " -notitle -o in.cfi" + quoted(sources) + " -i '" + stdinclude + "'", dir);
    EXPECT_EQ(r.status, 0) << "norvik: " << r.out;
    r = run(tool("tessel") + " -notitle -o in.cdfg in.cfi", dir);
    EXPECT_EQ(r.status, 0) << "tessel: " << r.out;
    RunResult elaborated = run(tool("marnox") + " in.cdfg checkInput.inf out.cdfg", dir);
    EXPECT_EQ(elaborated.status, 0) << "marnox: " << elaborated.out;
    r = run(tool("gastor") + " -notitle -mfile m_ out.cdfg", dir);
    EXPECT_EQ(r.status, 0) << "gastor: " << r.out;
    return elaborated;
}

// ---- Folds seen in the written C -------------------------------------------------------

struct TextCase {
    const char *name;
    const char *source;
    std::vector<std::string> present; // pieces of gastor's text
    std::vector<std::string> absent;
    std::string marnox_out;
};

TEST(FoldRun, FoldedConstantsInTheWrittenC) {
    const TextCase cases[] = {
        {"converted code and the globals it uses",
         "int g = 10 * 10;\n"
         "int h = 2 + 2;\n"
         "int other(int x) { return x + 2 * 3; }\n"
         "int top(int x) { int t = 3 * 4; return x * (1 + 2) + g + t; }\n"
         "int main(void) {\n"
         "  int a[2 * 8];\n"
         "  a[0] = top(h); //brivan module\n"
         "  return other(a[0]) + a[1 + 1];\n"
         "}\n",
         {"int g = 100;", "int h = (2 + 2);", "(x + (2 * 3))", "int t = 12;", "= (x * 3) ;", "int a[16];",
          "a[(1 + 1)]"},
         {},
         ""},
        {"literals keep the type of the expression",
         "int top(int x) {\n"
         "  long long v = 0x1 - 0x2;\n"
         "  unsigned int u = -5U;\n"
         "  unsigned int w = 0x1U + 0x2;\n"
         "  return (int)(v + u + w) + x;\n"
         "}\n"
         "int main(void) { return top(1); } //brivan module\n",
         {"long long v = -1;", "unsigned int u = 4294967291U;", "unsigned int w = 0x3U;"},
         {"0xffffffff"},
         ""},
        {"division by zero",
         "int top(int x)\n"
         "{\n"
         "  return x + 10 / 0;\n"
         "}\n"
         "int main(void) { return top(1); } //brivan module\n",
         {"(x + 00)"},
         {},
         "marnox : Warning : Division by zero in constant expression, f.c:3\n"},
    };
    for (const TextCase &k : cases) {
        ScratchDir dir;
        testutil::write_file(dir.file("f.c"), k.source);
        RunResult m = elaborate(dir.path(), {"f.c"});
        EXPECT_EQ(m.out, k.marnox_out) << k.name;
        std::string text = read_file(dir.file("m_f.c"));
        for (const std::string &piece : k.present) EXPECT_NE(text.find(piece), std::string::npos) << k.name << ": " << piece << "\n" << text;
        for (const std::string &piece : k.absent) EXPECT_EQ(text.find(piece), std::string::npos) << k.name << ": " << piece << "\n" << text;
    }
}

} // namespace
