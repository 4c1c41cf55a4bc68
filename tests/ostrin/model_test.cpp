// The model of the design: records hung on a real front-end graph, struct
// records per scope and the variants struct variables share.
#include <gtest/gtest.h>

#include <string>

#include "ostrin.h"
#include "testutil.h"

namespace {

using testutil::run;

// Two files through the C reader and the front end, loaded with a result.pfl.
class Model {
public:
    Model(const char *a, const char *b, const char *result) {
        testutil::write_file(dir.file("a.c"), a);
        testutil::write_file(dir.file("b.c"), b);
        testutil::write_file(dir.file("result.pfl"), result);
        testutil::RunResult r = run(testutil::tool("norvik") + " -notitle -o d.cfi a.c b.c && " +
                                        testutil::tool("tessel") + " -notitle -o d.cdfg d.cfi",
                                    dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(context.cdfg.load(dir.file("d.cdfg").c_str()), 0);
        EXPECT_EQ(ansi_read_result_pfl(context, dir.file("result.pfl").c_str()), 0);
        testing::internal::CaptureStdout();
        main_function = ansi_build_model(context);
        out = testing::internal::GetCapturedStdout();
    }
    ~Model() {
        if (context.cdfg.graph()) cdfg_free(context.cdfg.graph());
    }
    ProfileVariable *var(const char *file, const char *function, const char *path) {
        ProfileFile *f = ansi_find_file(context, file);
        auto &scope = function ? f->functions.at(function)->variables : f->globals;
        auto it = scope.find(path);
        return it == scope.end() ? nullptr : it->second;
    }

    testutil::ScratchDir dir;
    AnsiConverter context;
    ProfileFunction *main_function = nullptr;
    std::string out;
};

const char kA[] = R"(#include <stdio.h>
struct P { double x; double y; };
struct P ga, gb, gc, gd;
extern double ext;
FILE *log_file;
struct P make(double v)
{
    struct P r;
    r.x = v;
    r.y = v;
    return r;
}
double use(struct P *pp, struct P byval)
{
    struct P *lp;
    struct P { double x; } inner;
    lp = pp;
    inner.x = lp->x + byval.y;
    return inner.x;
}
void untouched(double q) { q = q + 1.0; }
int main(void)
{
    return 0;
}
)";

const char kB[] = R"(struct P { double x; double y; };
struct P gb2;
double ext = 1.0;
)";

const char kResult[] =
    "!ga.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!ga.y 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!gb.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!gb.y 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!gc.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!gc.y 4 10 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!gd.x 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!ext 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!log_file 4 12 sfloat 1 _GLOBAL_ a.c 1 1 1 1 ;\n"
    "!make.x 2 12 sfloat 1 make a.c 1 1 1 1 ;\n"
    "!r.x 2 12 sfloat 1 make a.c 1 1 1 1 ;\n"
    "!v 2 12 sfloat 1 make a.c 1 1 1 1 ;\n"
    "!pp.x 2 12 sfloat 1 use a.c 1 1 1 1 ;\n"
    "!byval.y 2 12 sfloat 1 use a.c 1 1 1 1 ;\n"
    "!lp.x 2 12 sfloat 1 use a.c 1 1 1 1 ;\n"
    "!inner.x 2 12 sfloat 1 use a.c 1 1 1 1 ;\n"
    "!gb2.x 4 12 sfloat 1 _GLOBAL_ b.c 1 1 1 1 ;\n";

TEST(OstrinModel, RecordsAndVariants) {
    Model m(kA, kB, kResult);
    ASSERT_NE(m.main_function, nullptr) << m.out;
    EXPECT_EQ(m.main_function->name, "main");
    EXPECT_EQ(m.out, "");
    CdfgAccess &g = m.context.cdfg;

    ProfileVariable *ga = m.var("a.c", nullptr, "ga"), *gb = m.var("a.c", nullptr, "gb");
    ProfileVariable *gc = m.var("a.c", nullptr, "gc"), *gd = m.var("a.c", nullptr, "gd");
    ASSERT_TRUE(ga && gb && gc && gd);
    // Equal member formats share a variant; other fraction bits make another.
    ASSERT_NE(ga->format.variant, nullptr);
    EXPECT_EQ(ga->format.variant, gb->format.variant);
    EXPECT_NE(gc->format.variant, nullptr);
    EXPECT_NE(gc->format.variant, ga->format.variant);
    // A record for x alone shares the first variant with the same x.
    EXPECT_EQ(gd->format.variant, ga->format.variant);
    StructRecord *p = m.context.structs.at("P");
    // The third: x with 2 integer bits (make's return value, lp). byval's
    // record for y alone joins no variant that lacks y: a fourth.
    EXPECT_EQ(p->variants.size(), 4u);
    EXPECT_EQ(m.var("a.c", "use", "lp")->format.variant, p->variants[2]);
    EXPECT_EQ(m.var("a.c", "use", "byval")->format.variant, p->variants[3]);
    // The tag defined in both files: one file-scope record, two definitions.
    EXPECT_EQ(p->definitions.size(), 2u);
    // Declarations carry their records; so do the members of each variable's
    // own copy of the struct.
    EXPECT_EQ(g.user(ga->declaration), ga);
    auto member_x = [&](ProfileVariable *v) {
        return g.get_node(g.get_node(v->declaration, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    };
    EXPECT_EQ(g.user(member_x(ga)), m.var("a.c", nullptr, "ga.x"));
    EXPECT_EQ(g.user(member_x(gb)), m.var("a.c", nullptr, "gb.x"));
    // extern and FILE declarations are not linked.
    EXPECT_EQ(m.var("a.c", nullptr, "ext")->declaration, 0);
    EXPECT_EQ(m.var("a.c", nullptr, "log_file")->declaration, 0);
    EXPECT_NE(m.var("b.c", nullptr, "gb2")->declaration, 0);

    // Parameters: a struct pointer gets no variant, a struct by value does; a
    // local pointer to a struct does too.
    ProfileVariable *pp = m.var("a.c", "use", "pp"), *byval = m.var("a.c", "use", "byval");
    ProfileVariable *lp = m.var("a.c", "use", "lp");
    EXPECT_EQ(pp->parameter_index, 0);
    EXPECT_EQ(byval->parameter_index, 1);
    EXPECT_EQ(pp->format.variant, nullptr);
    EXPECT_NE(byval->format.variant, nullptr);
    EXPECT_NE(lp->format.variant, nullptr);
    // The struct defined inside the function has a record of its own.
    ProfileFunction *use = ansi_find_function(m.context, "a.c", "use");
    ASSERT_EQ(use->structs.count("P"), 1u);
    EXPECT_NE(use->structs.at("P"), p);
    EXPECT_NE(m.var("a.c", "use", "inner")->format.variant, nullptr);
    EXPECT_EQ(use->structs.at("P")->variants.size(), 1u);

    // Variant tags and definitions: one per definition of the tag (two files).
    ASSERT_EQ(ansi_build_struct_variants(m.context), 0);
    EXPECT_EQ(p->variants[0]->name, "P_c_000");
    EXPECT_EQ(p->variants[3]->name, "P_c_003");
    EXPECT_EQ(p->variants[0]->definitions.size(), 2u);
    for (auto &[source, made] : p->variants[0]->definitions) {
        ASSERT_NE(made, 0);
        EXPECT_STREQ(g.get_string(made, CfgStruct_TAGNAME), "P_c_000");
        int x = g.get_node(made, CfgStruct_MEMBER);
        EXPECT_EQ(g.get_int(x, CfgDecl_VALTYPE), DECL_VALTYPE_INT);
        EXPECT_STREQ(g.get_string(g.get_node(x, CfgDecl_DIRECTIVE), DfgDirective_STR), "fixedP S 16:12 i.t");
    }
    // The function-scope struct is named apart: also P_c_000.
    EXPECT_EQ(use->structs.at("P")->variants[0]->name, "P_c_000");

    // A struct return value: the function node is its declaration.
    ProfileFunction *make = ansi_find_function(m.context, "a.c", "make");
    ASSERT_NE(make->return_value, nullptr);
    EXPECT_EQ(make->return_value->declaration, make->functionNode);
    EXPECT_NE(make->return_value->format.variant, nullptr);
    EXPECT_EQ(g.user(make->functionNode), make);

    // A function without lines gets a fresh record; its declarations none.
    ProfileFunction *untouched = ansi_find_function(m.context, "a.c", "untouched");
    ASSERT_NE(untouched, nullptr);
    EXPECT_TRUE(untouched->variables.empty());
    EXPECT_NE(untouched->functionNode, 0);
    int q = g.get_node(untouched->functionNode, CfgFunc_ARGLIST);
    EXPECT_EQ(g.user(q), nullptr);
}

TEST(OstrinModel, FailuresEndTheRun) {
    // A struct member whose record is not of struct kind.
    const char a[] = R"(struct P { double x; };
struct Q { struct P p; double z; };
void k(void)
{
    struct Q q;
    q.z = 1.0;
}
int main(void) { return 0; }
)";
    Model bad(a, "int unused_b;\n", "!q.p 4 12 sfloat 5 k a.c 1 1 1 1 ;\n");
    EXPECT_EQ(bad.main_function, nullptr);
    EXPECT_NE(bad.out.find("'q'"), std::string::npos) << bad.out;
    // The same design with a proper member record runs.
    Model good(a, "int unused_b;\n", "!q.p.x 4 12 sfloat 5 k a.c 1 1 1 1 ;\n");
    EXPECT_NE(good.main_function, nullptr);
    EXPECT_EQ(good.out, "");
    // No main at all.
    Model none("double h(double v) { return v; }\n", "int unused_b;\n", "");
    EXPECT_EQ(none.main_function, nullptr);
}

} // namespace
