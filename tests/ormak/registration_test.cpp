// Registration of the profile records on graphs built in code, and the walk
// from main with a counting module-call hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cbuild.h"
#include "ormak.h"
#include "release.h"
#include "testutil.h"

namespace {

// Records for the tests; the tool itself keeps its records to the end.
ProfileVariable *record(AcConverter &ctx, const char *file, const char *function, const char *path, int kind) {
    ProfileFile *f = acb_get_file_record(ctx, file);
    ProfileFunction *fn = function ? acb_get_function_record(ctx, file, function) : nullptr;
    // The path gets a "!" in front because this function takes the name as a result line writes
    // it, mark included.
    ProfileVariable *v = acb_add_profile_variable(ctx, f, fn, (std::string("!") + path).c_str());
    v->format.kind = kind;
    return v;
}

// The record stays with the context's own registration.
class Registration : public testing::Test {
protected:
    CBuild b;
    AcConverter ctx;
    int file = b.file("a.c");
    // Members are initialised in the order of their declaration, so x and y must stay above pt,
    // which is built from them, and the file must come after the builder.
    int pt_x = b.decl("x", DECL_VALTYPE_DOUBLE);
    int pt_y = b.decl("y", DECL_VALTYPE_DOUBLE);
    int pt = b.structure("pt", {pt_x, pt_y});

    void SetUp() override { ctx.cdfg.adopt(b.g); }
    void TearDown() override {
        // The access to the builder's graph is dropped first; the records are then freed on their
        // own, since release_records only follows the record maps and lists.
        ctx.cdfg = CdfgAccess();
        release_records(ctx);
    }
    // Builds the records that fit struct pt: the struct itself with kind 2 and its members x and y
    // with kind 1. The caller gets the struct's record and can change a member through it before
    // registration.
    ProfileVariable *struct_record(const char *function, const char *name) {
        ProfileVariable *v = record(ctx, "a.c", function, name, 2);
        record(ctx, "a.c", function, (std::string(name) + ".x").c_str(), 1);
        record(ctx, "a.c", function, (std::string(name) + ".y").c_str(), 1);
        return v;
    }
};

TEST_F(Registration, GlobalsFunctionsAndVariants) {
    b.top(file, b.struct_def(pt));
    int g1 = b.struct_decl("g1", pt), g2 = b.struct_decl("g2", pt);
    b.top(file, b.decl_def({g1, g2}));
    int ext = b.decl("e");
    // The declaration has a record further down, so only its extern class can be the reason that
    // it stays unbound.
    cdfg_set_int(b.g, ext, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    b.top(file, b.decl_def({ext}));
    int f = b.function(file, "f");
    // p and v differ only in the pointer count. This isolates the rule that a struct passed by
    // value gets a variant while a pointer to the same struct does not.
    int p = b.param(f, "p", DECL_VALTYPE_STRUCT);
    cdfg_set_node(b.g, p, CfgDecl_STRUCTORGNODE, pt);
    cdfg_set_int(b.g, p, CfgDecl_POINTERCNT, 1);
    int byvalue = b.param(f, "v", DECL_VALTYPE_STRUCT);
    cdfg_set_node(b.g, byvalue, CfgDecl_STRUCTORGNODE, pt);
    int kept = b.local(f, "kept", DECL_VALTYPE_STRUCT);
    cdfg_set_node(b.g, kept, CfgDecl_STRUCTORGNODE, pt);
    b.add_directive(kept, "float");
    int in_case = b.decl("c");
    // Declares c inside a case body, a place the registration does not enter, so its record must
    // keep declaration node 0.
    b.body(f, {b.switch_(b.num("1"), {b.num("1")}, {{b.decl_def({in_case})}})});
    int main_fn = b.function(file, "main");

    // The records have to exist before acb_register_model runs, because that call ties existing
    // records to the declarations of the graph.
    ProfileVariable *r1 = struct_record(nullptr, "g1"), *r2 = struct_record(nullptr, "g2");
    ProfileVariable *re = record(ctx, "a.c", nullptr, "e", 1);
    ProfileVariable *rp = struct_record("f", "p"), *rv = struct_record("f", "v"), *rk = struct_record("f", "kept");
    ProfileVariable *rc = record(ctx, "a.c", "f", "c", 1);

    ProfileFunction *m = acb_register_model(ctx);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->functionNode, main_fn);
    EXPECT_EQ(ctx.cdfg.user(file), be_find_file_record(ctx, "a.c"));
    EXPECT_EQ(ctx.cdfg.user(f), be_find_function_record(ctx, "a.c", "f"));
    EXPECT_EQ(r1->declNode, g1);
    EXPECT_EQ(ctx.declVariables[g1], r1);
    EXPECT_EQ(re->declNode, 0) << "an extern is not bound";
    EXPECT_EQ(rc->declNode, 0) << "case bodies are not registered";
    EXPECT_EQ(rp->declNode, p);
    EXPECT_EQ(rp->format.structVariant, nullptr) << "a pointer parameter gets no variant";
    ASSERT_NE(rv->format.structVariant, nullptr);
    EXPECT_EQ(r1->format.structVariant, r2->format.structVariant);
    EXPECT_EQ(r1->format.structVariant, rv->format.structVariant);
    EXPECT_EQ(rk->format.widthMode, 3) << "a float directive keeps the struct floating point";
    EXPECT_NE(rk->format.structVariant, nullptr);
    // The structs g1, g2, v and kept all have a variant, and one entry in the list means that they
    // share it, including kept with its floating-point mode.
    EXPECT_EQ(ctx.structVariants.size(), 1u);
}

TEST_F(Registration, VariantNamesAndMemberUnion) {
    b.top(file, b.struct_def(pt));
    int a = b.struct_decl("a", pt), c = b.struct_decl("c", pt), d = b.struct_decl("d", pt), o = b.struct_decl("o", pt);
    b.top(file, b.decl_def({a, c, d, o}));
    b.function(file, "main");
    struct_record(nullptr, "a");
    record(ctx, "a.c", nullptr, "c", 2);
    record(ctx, "a.c", nullptr, "c.x", 1); // c lacks y: shares a's variant
    // Only the overflow mode of member y differs from a's, and that is enough to give d a second
    // variant.
    struct_record(nullptr, "d")->members["y"]->format.overflow = 1;
    // o's overflow mode comes from its directive: it applies to the record
    // itself, not to its members, so o shares the first variant.
    struct_record(nullptr, "o");
    ASSERT_NE(acb_register_model(ctx), nullptr);
    // The tags are compared after this call. The first variant gets "pt_ac_", and the second,
    // whose name would collide, gets the number 000 appended.
    acb_rename_variables(ctx);
    ASSERT_EQ(ctx.structVariants.size(), 2u);
    EXPECT_EQ(ctx.structVariants[0]->newTag, "pt_ac_");
    EXPECT_EQ(ctx.structVariants[1]->newTag, "pt_ac__000");
    EXPECT_EQ(ctx.structVariants[0]->members.size(), 2u);
    EXPECT_EQ(ctx.declVariables[c]->format.structVariant, ctx.structVariants[0]);
    EXPECT_EQ(ctx.declVariables[d]->format.structVariant, ctx.structVariants[1]);
}

TEST_F(Registration, DirectiveModesAndNoMain) {
    int g = b.global(file, "g");
    b.add_directive(g, "fixedP 16 8 s.r");
    ProfileVariable *r = record(ctx, "a.c", nullptr, "g", 1);
    // Without a main the result is null, yet the globals have been handled by then: the letters s
    // and r of the directive have set overflow to 1 and rounding to 2 in the record.
    EXPECT_EQ(acb_register_model(ctx), nullptr) << "no main";
    EXPECT_EQ(r->format.overflow, 1);
    EXPECT_EQ(r->format.rounding, 2);
}

// main -> f -> two module calls of g, f called twice: four conversions.
TEST(OrmakWalk, ModuleCallsOncePerCallSite) {
    // Replaces the conversion by a log of call nodes, so the test sees which calls the walk
    // reaches and in what order. Returning -1 does not end the walk, as the four entries expected
    // below show.
    struct Counting : AcConverter {
        std::vector<int> calls;
        int convert_module_call(ProfileFunction *, int, int, int, int call) override {
            calls.push_back(call);
            return -1;
        }
    };
    CBuild b;
    int file = b.file("a.c");
    int g = b.function(file, "g");
    int f = b.function(file, "f");
    // All three call the same function g and differ only in their directive; the evFunc call must
    // not reach the hook.
    int c1 = b.call(g, {}, {"module"}), c2 = b.call(g, {}, {"module"}), ev = b.call(g, {}, {"evFunc"});
    b.body(f, {b.if_(b.num("1"), {b.expr_stmt(c1)}, {b.expr_stmt(ev)}),
               b.loop(0, b.num("1"), 0, {b.expr_stmt(c2)})});
    int main_fn = b.function(file, "main");
    // Calling f twice makes the walk enter its body twice, so c1 in the if branch and c2 in the
    // loop body are each logged twice, in statement order.
    b.body(main_fn, {b.expr_stmt(b.call(f, {})), b.expr_stmt(b.call(f, {}))});
    Counting ctx;
    ctx.cdfg.adopt(b.g);
    ProfileFunction *m = acb_register_model(ctx);
    ASSERT_NE(m, nullptr);
    acb_walk_function(ctx, m);
    EXPECT_EQ(ctx.calls, (std::vector<int>{c1, c2, c1, c2}));
    ctx.cdfg = CdfgAccess();
    release_records(ctx);
}

} // namespace

namespace {

// A graph without main: the run ends with -1 before the output is written.
TEST(OrmakRunInProcess, NoMainWritesNothing) {
    testutil::ScratchDir dir;
    std::filesystem::create_directories(dir.file("qel_work"));
    {
        // The builder lives only in this block; the run reads the graph back from the saved file.
        CBuild b;
        int file = b.file("a.c");
        b.function(file, "f");
        CdfgAccess c;
        c.adopt(b.g);
        ASSERT_EQ(c.save(dir.file("in.cdfg").c_str()), 0);
    }
    // The tables are present but empty, so a missing table cannot be what ends the run.
    testutil::write_file(dir.file("qel_work/result.pfl"), "");
    testutil::write_file(dir.file("qel_work/blktab.lst"), "");
    testutil::write_file(dir.file("qel_work/vartab.lst"), "");
    testutil::write_file(dir.file("qel_work/ptrtab.lst"), "");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The tables are found under qel_work relative to the current directory, which belongs to the
    // whole process. It is therefore changed just for the run and restored before the results are
    // judged.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    AcConverter ctx;
    int status = acb_run(ctx, "in.cdfg", "out.cdfg", false, 0, 0, 32, false);
    EXPECT_EQ(chdir(old), 0);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(testutil::file_exists(dir.file("out.cdfg")));
    if (ctx.varTables) vartab_free(ctx.varTables);
    // This graph was loaded by the run and not lent by a builder, so the test frees it and then
    // clears the access that still refers to it.
    cdfg_free(ctx.cdfg.graph());
    ctx.cdfg = CdfgAccess();
    release_records(ctx);
}

} // namespace
