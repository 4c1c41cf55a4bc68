// Pointer arguments of target calls, with pointer relations made by the test
// (the lookup is the inserter's hook): selvik runs in this process on a
// design the driver elaborated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cdfg.h"
#include "selvik.h"
#include "selvik_harness.h"
#include "sim_passes.h"

namespace {

using namespace selvik_test;

// The parameter list is split after "double *in," so that a directive comment can be inserted
// there and end at the line break, leaving `int n` in the code. In main, `q` holds the start of
// `buf` when the call is made, and `other` gives the ambiguous case a second array to name.
const char kDesign[] = R"(void filt(double *in,
          int n)
{
    int i;
    for (i = 0; i < n; i++)
        in[i] = in[i] * 0.5;
}
int ev(double v) { return v > 1.0; }
int main(int argc, char *argv[])
{
    double buf[64], other[8];
    double *q;
    int i, k;
    for (i = 0; i < 64; i++)
        buf[i] = i;
    q = buf;
    filt(q, 64); //brivan module
    k = ev(buf[1] + other[0]); //brivan evFunc
    return k;
}
)";

// The relation the test hands to selvik: `in` reaches its targets.
int32_t in_decl = 0;
// The slots are global because the hook hands out pointers to them, and those must stay valid
// while selvik runs. `target_list` is wired up once. Tests refill the slots in place and use
// `target_count` to say how many of them selvik may see.
PtrTarget targets[2];
PtrTarget *target_list[2] = {&targets[0], &targets[1]};
PtrSource source;

// Installed in `mev_ptr_source_find` in place of the real lookup. It answers only for element 0 of
// `in`; a null result means the relation knows nothing about that pointer.
PtrSource *find_source(int32_t decl, int, int elem_index, const char *) {
    return decl == in_decl && elem_index == 0 ? &source : nullptr;
}

// Ids start at 1, so 0 can stand for "not found" and the callers can assert on it. With several
// declarations of one name, the lowest id wins. The result is a plain number and can be kept after
// the graph is freed.
int32_t decl_named(CdfgGraph *g, const char *name) {
    for (int32_t id = 1; id <= g->last_id; ++id) {
        const char *n = cdfg_kind(g, id) == CFG_DECLARE ? cdfg_get_string(g, id, CfgDecl_NAME) : nullptr;
        if (n && !std::strcmp(n, name)) return id;
    }
    return 0;
}

// selvik in this process, in the design's directory; its standard output.
std::string run_selvik(const Design &d, int *status) {
    // `words` owns the argument text and has to be complete before `argv` is built: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<std::string> words{"selvik"};
    std::istringstream in(kDriverArgs);
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    // The working directory belongs to the whole process, so the old one is put back before
    // returning; otherwise later tests would start inside this design's directory. The checks are
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    char saved[4096];
    EXPECT_NE(getcwd(saved, sizeof saved), nullptr);
    EXPECT_EQ(chdir(d.path().c_str()), 0);
    // Only standard output is collected, so messages on standard error never reach the string the
    // tests compare. The capture has to be ended by GetCapturedStdout before another can start.
    testing::internal::CaptureStdout();
    *status = mev_main(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chdir(saved), 0);
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count_in(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Turns the simulation graph back into C and cuts off what precedes `_main`, so that searches do
// not match declarations. If `_main` is not found, the whole text is returned and shows up in the
// failure message. The full sim_all.c stays in the design's directory, and the tests that read it
// directly must call this first.
std::string main_text(const Design &d) {
    RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/sim/sim_norvik.cdfg sim_all.c", d.path());
    EXPECT_EQ(w.status, 0) << w.out;
    std::string c = read_file(d.file("sim_all.c"));
    size_t at = c.find("int _main(");
    return at == std::string::npos ? c : c.substr(at);
}

// One elaborated design serves all the cases; only the relation changes between runs. The graph is
// read just to learn the declaration ids the relation needs.
TEST(SelvikPointer, PointerArgumentReachesOneArray) {
    Design d(Sources{{"a.c", kDesign}}, "-mev");
    ASSERT_TRUE(d.ok());
    CdfgGraph *g = cdfg_read(d.file("qel_work/elb/elb_norvik.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    in_decl = decl_named(g, "in");
    int32_t buf = decl_named(g, "buf"), other = decl_named(g, "other");
    cdfg_free(g);
    ASSERT_TRUE(in_decl && buf && other);
    // The hook is global and stays replaced for the whole loop. Only EXPECT checks follow until it
    // is restored, so a failed check cannot return early and leave the test's lookup behind for
    // other tests.
    mev_ptr_source_find = find_source;

    // `N` in `in_front` stands for the variable's number, which is filled in from simvar.lst after
    // the run. The bind length is what remains behind the start element: starting at 10 of 64
    // gives 54.
    struct Case {
        int index;       // the element the pointer starts at
        int count;       // targets of `in`
        int status;
        std::string in_front, behind, out;
    } cases[] = {
        {0, 1, 0, "    _bvntmp_CA_in = _bvntmp_CA_buf ;\n    _bvntmp_CA_buf->bind( N, 64, 0, 0, (void*)q ) ;\n"
                  "    _bvntmp_CA_buf->FromShadowData(0) ;\n    filt( _bvntmp_CA_in, 64 )",
         "     ;\n    _BVNSIM_SttPop() ;\n    _bvntmp_CA_buf->ToShadowData(1) ;\n", ""},
        {10, 1, 0, "    _bvntmp_CA_buf->bind( N, 54, 0, 0, (void*)q ) ;", "", ""},
        {0, 2, 255, "    filt( _bvntmp_CA_in, 64 )", "",
         "selvik error : in <- Multiple address assign\nselvik error : in <- Multiple address assign\n"},
    };
    for (const Case &c : cases) {
        // Both slots are reset for each case, since they are globals that keep the values of the
        // previous run. The second is filled even when `count` is 1; selvik is then told of one
        // target only.
        targets[0] = PtrTarget{};
        targets[0].decl = buf;
        targets[0].elem_count = 64;
        targets[0].elem_index = c.index;
        targets[1] = PtrTarget{};
        targets[1].decl = other;
        targets[1].elem_count = 8;
        source = PtrSource{};
        source.decl = in_decl;
        source.target_count = c.count;
        source.targets = target_list;
        int status = 0;
        std::string out = run_selvik(d, &status);
        // Only the low eight bits are compared, as a shell would see an exit status, so a return
        // of -1 matches 255.
        EXPECT_EQ(status & 0xff, c.status) << out;
        EXPECT_EQ(out, c.out);
        std::string text = main_text(d);
        // The line for `buf` starts with its number, ended by a space. If it began with "7 ", the
        // expected text would become "bind( 7, 64, ...". The ambiguous case has no "( N," and is
        // left as it is.
        std::string line = var_line(d.table("simvar.lst"), "buf");
        std::string expected = c.in_front;
        if (size_t n = expected.find("( N,"); n != std::string::npos)
            expected.replace(n + 2, 1, line.substr(0, line.find(' ')));
        EXPECT_NE(text.find(expected), std::string::npos) << c.index << "\n" << expected << "\n" << text;
        if (!c.behind.empty()) {
            EXPECT_NE(text.find(c.behind), std::string::npos) << text;
        }
        // Setting SELVIK_SHOW prints the generated text for inspection and has no effect on the
        // result.
        if (getenv("SELVIK_SHOW")) std::fprintf(stderr, "%s\n", text.c_str());
        // With two possible arrays no copy can be chosen, so nothing may be bound, yet the call
        // stays in the text and the output files are still expected.
        if (c.count > 1) {
            EXPECT_EQ(text.find("bind("), std::string::npos) << text;
            for (const char *f : {"simvar.lst", "simvaldata.txt", "simopt.txt", "sim/sim_norvik.cdfg"})
                EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
        }
    }
    // Puts the regular lookup back for the tests that follow.
    mev_ptr_source_find = sim_ptr_source_find;
}

// The directive is part of the source, so each direction needs a design of its own, elaborated
// afresh.
TEST(SelvikPointer, DirectionOfTheParameter) {
    struct Case {
        const char *directive;
        bool copy_in, copy_out;
    } cases[] = {{" //brivan input", true, false}, {" //brivan output", false, true}};
    for (const Case &c : cases) {
        std::string text_of_design = kDesign;
        // "double *in," is 11 characters long, so the directive lands right behind the comma, at
        // the end of that line.
        text_of_design.replace(text_of_design.find("double *in,") + 11, 0, c.directive);
        Design d(Sources{{"a.c", text_of_design}}, "-mev");
        ASSERT_TRUE(d.ok());
        CdfgGraph *g = cdfg_read(d.file("qel_work/elb/elb_norvik.cdfg").c_str());
        ASSERT_NE(g, nullptr);
        in_decl = decl_named(g, "in");
        targets[0] = PtrTarget{};
        targets[0].decl = decl_named(g, "buf");
        targets[0].elem_count = 64;
        cdfg_free(g);
        source = PtrSource{};
        source.decl = in_decl;
        source.target_count = 1;
        source.targets = target_list;
        mev_ptr_source_find = find_source;
        int status = 0;
        std::string out = run_selvik(d, &status);
        // Restored straight after the run, before any check on its output.
        mev_ptr_source_find = sim_ptr_source_find;
        EXPECT_EQ(status, 0) << out;
        std::string text = main_text(d);
        EXPECT_NE(text.find("    _bvntmp_CA_in = _bvntmp_CA_buf ;\n    _bvntmp_CA_buf->bind( "), std::string::npos)
            << text;
        // Comparing "was found" with the flag tests both ways: an input must be copied in and must
        // not be copied out, and an output the reverse.
        EXPECT_EQ(text.find("_bvntmp_CA_buf->FromShadowData(0) ;") != std::string::npos, c.copy_in) << text;
        EXPECT_EQ(text.find("_bvntmp_CA_buf->ToShadowData(1) ;") != std::string::npos, c.copy_out) << text;
        // The copies are declared in front of _main and the program compiles.
        std::string all = read_file(d.file("sim_all.c"));
        // A missing declaration fails here as well, because npos is larger than the position of
        // `_main`.
        EXPECT_LT(all.find("bvn_Fixed _bvntmp_CA_buf[64];"), all.find("int _main(")) << all;
        EXPECT_LT(all.find("bvn_Fixed *_bvntmp_CA_in;"), all.find("int _main(")) << all;
        compiles_against_runtime(d);
    }
}

// `p` and `q` both point at `buf`, but the test's relation covers only `p`. The function never
// touches `q`, so the simulation can do without it.
const char kStructDesign[] = R"(#include <stdio.h>
struct rec { double x; double *p; double *q; };
void filt(struct rec *r,
          int n)
{
    int i;
    for (i = 0; i < n; i++)
        r->p[i] = r->p[i] * r->x;
}
int ev(double v) { return v > 1.0; }
int main(int argc, char *argv[])
{
    double buf[16];
    struct rec s;
    int i, k;
    for (i = 0; i < 16; i++)
        buf[i] = i;
    s.x = 0.5;
    s.p = buf;
    s.q = buf;
    filt(&s, 16); //brivan module
    k = ev(buf[1]); //brivan evFunc
    return k;
}
)";

// Every declaration named `p` is collected, so the lookup answers whichever of those ids selvik
// asks about.
std::vector<int32_t> member_p;
PtrSource member_source;
PtrTarget member_target;
PtrTarget *member_targets[1] = {&member_target};

PtrSource *find_member_source(int32_t decl, int, int, const char *) {
    for (int32_t p : member_p)
        if (p == decl) return &member_source;
    return nullptr;
}

TEST(SelvikPointer, StructPointerMembers) {
    Design d(Sources{{"a.c", kStructDesign}}, "-mev");
    ASSERT_TRUE(d.ok());
    CdfgGraph *g = cdfg_read(d.file("qel_work/elb/elb_norvik.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    // Cleared first, as the list is global and ids from an earlier run would belong to another
    // graph.
    member_p.clear();
    for (int32_t id = 1; id <= g->last_id; ++id) {
        const char *n = cdfg_kind(g, id) == CFG_DECLARE ? cdfg_get_string(g, id, CfgDecl_NAME) : nullptr;
        if (n && !std::strcmp(n, "p")) member_p.push_back(id);
    }
    member_target = PtrTarget{};
    member_target.decl = decl_named(g, "buf");
    member_target.elem_count = 16;
    cdfg_free(g);
    member_source = PtrSource{};
    member_source.target_count = 1;
    member_source.targets = member_targets;
    mev_ptr_source_find = find_member_source;
    int status = 0;
    std::string out = run_selvik(d, &status);
    mev_ptr_source_find = sim_ptr_source_find;
    EXPECT_EQ(status, 0) << out;
    std::string text = main_text(d);
    // In front: the member's bind and copy-in, the pointer member pointed at
    // the copy of what it reaches, that copy bound to the bench's data
    // through the member; a member the relation does not know is NULL.
    for (const char *part : {"    _bvntmp_s.x.bind( ", ", (void*)&(s.x) ) ;\n    _bvntmp_s.x.FromShadowData(0) ;\n"
                                                     "    _bvntmp_s.p = _bvntmp_buf ;\n    _bvntmp_buf->bind( ",
                             ", 16, 0, 0, (void*)s.p ) ;\n    _bvntmp_buf->FromShadowData(0) ;\n"
                             "    _bvntmp_s.q = NULL ;\n    filt( &_bvntmp_s, 16 )",
                             "     ;\n    _BVNSIM_SttPop() ;\n    _bvntmp_s.x.ToShadowData(1) ;\n    _bvntmp_buf->ToShadowData(1) ;\n"
                             "    _bvntmp_s.q = NULL ;\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    std::string all = read_file(d.file("sim_all.c"));
    EXPECT_LT(all.find("bvn_Fixed _bvntmp_buf[16];"), all.find("int _main(")) << all;
    compiles_against_runtime(d);
}

// `ps` points at `b` for the first call and at `c` for the second, while the relation made by the
// test names only `b`. Both calls are therefore expected to use the copy of `b`.
const char kStructPointerDesign[] = R"(#include <stdio.h>
struct pair { double re; double im; };
void scale(struct pair *v,
           int n)
{
    v->re = v->im * 0.5;
}
int ev(double v) { return v > 1.0; }
int main(int argc, char *argv[])
{
    struct pair b, c;
    struct pair *ps;
    int k;
    b.re = 1.0;
    b.im = 2.0;
    c = b;
    ps = &b;
    scale(ps, 1); //brivan module
    ps = &c;
    scale(ps, 2); //brivan module
    k = ev(b.re + c.re); //brivan evFunc
    return k;
}
)";

int32_t scale_param = 0;
PtrSource struct_source;
PtrTarget struct_target;
PtrTarget *struct_targets[1] = {&struct_target};

PtrSource *find_struct_source(int32_t decl, int, int elem_index, const char *) {
    return decl == scale_param && elem_index == 0 ? &struct_source : nullptr;
}

TEST(SelvikPointer, StructPointerArgument) {
    Design d(Sources{{"a.c", kStructPointerDesign}}, "-mev");
    ASSERT_TRUE(d.ok());
    CdfgGraph *g = cdfg_read(d.file("qel_work/elb/elb_norvik.cdfg").c_str());
    ASSERT_NE(g, nullptr);
    // `ev` has a parameter `v` too; this relies on the one of `scale` having the lower id.
    scale_param = decl_named(g, "v");
    struct_target = PtrTarget{};
    // The target is a single struct, so no element count is given.
    struct_target.decl = decl_named(g, "b");
    cdfg_free(g);
    struct_source = PtrSource{};
    struct_source.decl = scale_param;
    struct_source.target_count = 1;
    struct_source.targets = struct_targets;
    mev_ptr_source_find = find_struct_source;
    int status = 0;
    std::string out = run_selvik(d, &status);
    mev_ptr_source_find = sim_ptr_source_find;
    EXPECT_EQ(status, 0) << out;
    std::string text = main_text(d);
    // Each call points the parameter's copy at the copy of b and binds and
    // moves b's members: the earlier call runs first and would otherwise
    // work on members nobody bound or filled.
    for (const char *part : {"    ps = &b ;\n    _bvntmp_CA_v = &_bvntmp_b ;\n    _bvntmp_b.re.bind( ",
                             "    _bvntmp_b.im.FromShadowData(0) ;\n    scale( _bvntmp_CA_v, 1 )",
                             "    _bvntmp_b.im.ToShadowData(1) ;\n    ps = &c ;\n","    _bvntmp_CA_v = &_bvntmp_b ;\n    _bvntmp_b.re.bind( ",
                             ", (void*)&(b.re) ) ;\n    _bvntmp_b.re.FromShadowData(0) ;\n",
                             "    _bvntmp_b.im.FromShadowData(0) ;\n    scale( _bvntmp_CA_v, 2 )",
                             "     ;\n    _BVNSIM_SttPop() ;\n    _bvntmp_b.re.ToShadowData(1) ;\n    _bvntmp_b.im.ToShadowData(1) ;\n",
                             "    scale( _bvntmp_CA_v, 1 )"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // A plain search would be satisfied by one call; the count of two proves that each call has
    // its own assignment and copy-out.
    EXPECT_EQ(count_in(text, "_bvntmp_CA_v = &_bvntmp_b"), 2u) << text;
    EXPECT_EQ(count_in(text, "_bvntmp_b.im.ToShadowData(1) ;"), 2u) << text;
    std::string all = read_file(d.file("sim_all.c"));
    EXPECT_LT(all.find("struct _bvn_pair *_bvntmp_CA_v;"), all.find("int _main(")) << all;
    compiles_against_runtime(d);
    // The pointer copy's records are not simulated.
    EXPECT_EQ(d.table("simvar.lst").find(" _bvntmp_CA_v"), std::string::npos) << d.table("simvar.lst");
}

} // namespace
