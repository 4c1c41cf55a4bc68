// Struct copies on a two-file design with formats written by hand: member
// widths from all the variables of a type, one tag defined in two files,
// a tagged struct under its typedef, struct assignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

// The member lines of every definition that opens with the header line.
std::vector<std::vector<std::string>> bodies(const std::string &text, const std::string &header) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> l = statements(text);
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i] != header) continue;
        out.emplace_back();
        for (size_t j = i + 1; j < l.size() && l[j].rfind("}", 0) != 0; ++j) out.back().push_back(l[j]);
    }
    return out;
}

std::string table(const std::vector<std::string> &l) {
    std::string s;
    for (const std::string &x : l) s += x + " 1 1 -1 -1 ;\n";
    return s;
}

const std::vector<std::string> kFormats = {
    "!k 4 12 sfloat 1 mv sgold_a.c",     "!out 10 20 sfloat 1 mv sgold_a.c",  "!u.x 4 12 sfloat 1 mv sgold_a.c",
    "!u.y 4 12 sfloat 1 mv sgold_a.c",   "!v.x 10 24 sfloat 1 mv sgold_a.c",  "!v.y 10 24 sfloat 1 mv sgold_a.c",
    "!e.x 4 12 sfloat 1 mv sgold_a.c",   "!e.y 4 12 sfloat 1 mv sgold_a.c",   "!m.a 10 24 sfloat 1 mv sgold_a.c",
    "!m.b 4 12 sfloat 1 mv sgold_a.c",   "!m.c 4 12 sfloat 1 mv sgold_a.c",   "!n.a 4 12 sfloat 1 mv sgold_a.c",
    "!n.b 10 24 sfloat 1 mv sgold_a.c",  "!n.c 4 12 sfloat 1 mv sgold_a.c",   "!p.x 4 12 sfloat 1 mv sgold_a.c",
    "!p.y 4 12 sfloat 1 mv sgold_a.c",   "!t.v 4 12 sfloat 1 mv sgold_a.c",   "!t.w 4 12 sfloat 1 mv sgold_a.c",
    "!r.v 4 12 sfloat 1 mv sgold_a.c",   "!r.w 4 12 sfloat 1 mv sgold_a.c",   "!k 4 12 sfloat 1 mw sgold_b.c",
    "!out 10 20 sfloat 1 mw sgold_b.c",  "!q.x 10 24 sfloat 1 mw sgold_b.c",  "!q.y 10 24 sfloat 1 mw sgold_b.c"};

int count_of(const std::vector<std::string> &lines, const std::string &line) {
    int n = 0;
    for (const std::string &l : lines) n += l == line;
    return n;
}

// With a 32-bit word: a member is a long long in the copy when any variable
// of the type holds it wider than the word. u and e hold point's members at
// 4:12, v at 10:24; m is wide in trio's a, n in its b, neither in c (each
// user's formats walked beside the members); pt is narrow in sgold_a.c and
// wide in sgold_b.c, and both files' copies agree on the double word. The
// tagged struct is declared under its tag before its typedef: one copy of
// the definition, with the typedef's copy naming it, and each variable
// pointed at the copy it was declared with. e = u between equal formats
// stays a struct assignment; u = v between 12 and 24 fraction bits becomes
// member-wise statements.
TEST(DasvikStructGoldens, MemberWidthsTagsTypedefsAndAssignments) {
    ConvertDesign d(selvad_test::Sources{{"sgold_a.c", fixture("sgold_a.c")}, {"sgold_b.c", fixture("sgold_b.c")}});
    ASSERT_TRUE(d.ok());
    std::string out = d.convert(table(kFormats), "-rnd 0 -nogrp -max 32");
    const std::vector<std::string> wide2 = {"long long x;", "long long y;"};
    struct Copy {
        std::string header;
        size_t definitions;
        std::vector<std::string> members;
    };
    for (const Copy &c : std::vector<Copy>{{"struct _bvn_point {", 1, wide2},
                                           {"struct _bvn_trio {", 1, {"long long a;", "long long b;", "int c;"}},
                                           {"struct _bvn_pt {", 2, wide2},
                                           {"struct _bvn_tagged {", 1, {"int v;", "int w;"}}}) {
        std::vector<std::vector<std::string>> found = bodies(out, c.header);
        ASSERT_EQ(found.size(), c.definitions) << c.header << "\n" << out;
        for (const std::vector<std::string> &members : found) EXPECT_EQ(members, c.members) << c.header << "\n" << out;
    }
    std::vector<std::string> l = statements(out);
    for (const char *line : {"typedef struct _bvn_tagged _bvn_T ;", "struct _bvn_tagged r;", "_bvn_T t;",
                             "struct _bvn_point e;", "struct _bvn_pt p;", "struct _bvn_pt q;", "e = u ;",
                             "u.x = _fixedInt64LsftRnd( v.x, 12 ) ;", "u.y = _fixedInt64LsftRnd( v.y, 12 ) ;"})
        EXPECT_EQ(count_of(l, line), 1) << line << "\n" << out;
    EXPECT_EQ(count_of(l, "u = v ;"), 0) << out;
    EXPECT_EQ(count_of(l, "T t;"), 0) << out;
    // Each file's part of the output compiles (a copy defined twice in one
    // file would not).
    const std::string marker = "// FILE = ";
    size_t at = out.find(marker);
    ASSERT_NE(at, std::string::npos) << out;
    for (int part = 0; at != std::string::npos; ++part) {
        size_t next = out.find(marker, at + marker.size());
        std::string name = "qel_work/c/part" + std::to_string(part) + ".c";
        testutil::write_file(d.file(name), out.substr(at, next == std::string::npos ? next : next - at));
        RunResult build = testutil::run(
            "gcc -m32 -fsyntax-only -Wall -Werror -include stdio.h -include qel_work/c/dsp_rnd.h " + name, d.path());
        EXPECT_EQ(build.status, 0) << build.out << build.err;
        at = next;
    }
}

} // namespace
