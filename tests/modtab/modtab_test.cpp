// The module function table: which calls register modules, which functions
// they reach, the prefixed clones with their relinked references and
// prototypes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "modtab.h"

namespace {

using Names = std::vector<std::string>;

// The table calls take no graph argument except when building, so the table is state shared by the
// whole test program. Freeing it before and after each test keeps entries from leaking into the
// next one. TearDown runs before the fixture's members are destroyed, so the table is emptied
// while the graph in c still exists.
class ModtabTest : public ::testing::Test {
protected:
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
    CBuild c;
};

// One row of the directive text test. The directives list must hold at least one string, because
// the loop takes its last element as the failure label.
struct DirectiveCase {
    std::vector<std::string> directives; // on the call, in chain order
    bool registered;
    const char *prefix; // null: none
};

TEST_F(ModtabTest, DirectiveFormsOfTheRegisteringCall) {
    // Between "module" and "prefix" a space or a comma is accepted, and before the value a space,
    // "=" or ":". Repeated spaces and trailing words do no harm. Without the word "prefix", or
    // without a value after it, the call still registers a module but the prefix stays null:
    // "module p1" does not yield "p1".
    const DirectiveCase cases[] = {
        {{"module"}, true, nullptr},
        {{"module prefix=p1"}, true, "p1"},
        {{"module prefix p1"}, true, "p1"},
        {{"module,prefix:p1"}, true, "p1"},
        {{"module  prefix = p1 more words"}, true, "p1"},
        {{"module p1"}, true, nullptr},
        {{"module prefix"}, true, nullptr},
        {{"module=prefix=p1"}, false, nullptr}, // "=" does not end the first word
        {{"modules"}, false, nullptr},
        {{"roll", "module prefix=p1"}, false, nullptr}, // only the first directive counts
        {{""}, false, nullptr},
    };
    for (const DirectiveCase &k : cases) {
        // The table outlives the builder of the previous round, so it has to be emptied here.
        // Otherwise a row that expects no module would find the entry left by the row before it.
        modtab_free();
        // Each row gets its own graph, so a module call built for an earlier row cannot be met
        // again by the walk. The fixture's c stays unused in this test.
        CBuild b;
        int32_t f = b.file("a.c");
        int32_t m = b.function(f, "m");
        int32_t main_fn = b.function(f, "main");
        b.body(main_fn, {b.expr_stmt(b.call(m, {}, k.directives))});
        modtab_register_modules(b.g);
        ModuleEntry *e = modtab_head();
        std::string what = k.directives.back();
        ASSERT_EQ(e != nullptr, k.registered) << what;
        // The assertion above has already matched e against the expectation, so a null here is a
        // row that should not register and has no fields to check.
        if (!e) continue;
        EXPECT_EQ(e->definition, m);
        EXPECT_STREQ(e->name, "m");
        EXPECT_STREQ(e->file, "a.c");
        if (k.prefix) EXPECT_STREQ(e->prefix, k.prefix) << what;
        else EXPECT_EQ(e->prefix, nullptr) << what;
        EXPECT_EQ(e->next, nullptr);
    }
    modtab_free();
}

TEST_F(ModtabTest, OnlyTheSystemsDirectiveTypeRegisters) {
    int32_t f = c.file("a.c");
    int32_t m = c.function(f, "m");
    int32_t main_fn = c.function(f, "main");
    // The call is built without directives and the chain is linked by hand, because the texts
    // passed to call() leave no room for a directive type. The result is call, then other, then
    // ours. A prefix of "b" shows that the directive of the other type is passed over, although
    // its text is a valid module directive and it stands first.
    int32_t call = c.call(m, {});
    int32_t other = c.directive("module prefix=a", 54);
    int32_t ours = c.directive("module prefix=b");
    // The call points at the head of the chain and the head points back at the call. Further
    // directives are then appended behind the head.
    cdfg_set_node(c.g, call, DfgFuncCall_DIRECTIVE, other);
    cdfg_set_prev(c.g, other, call);
    cdfg_append(c.g, other, ours);
    c.body(main_fn, {c.expr_stmt(call)});
    modtab_register_modules(c.g);
    ASSERT_NE(modtab_head(), nullptr);
    EXPECT_STREQ(modtab_head()->prefix, "b");
}

TEST_F(ModtabTest, UndefinedFunctionUnderModuleIsNoModule) {
    int32_t f = c.file("a.c");
    int32_t main_fn = c.function(f, "main");
    // Callee 0 stands for a call with a name but no definition in the graph. There is no function
    // node an entry could refer to, so the directive has no effect.
    c.body(main_fn, {c.expr_stmt(c.call(0, {}, {"module"}, "sqrt"))});
    modtab_build(c.g);
    EXPECT_EQ(modtab_head(), nullptr);
}

// Two module calls of one function: the first met in walk order wins (files
// in root order, in a function its declarations before its body).
TEST_F(ModtabTest, FirstDirectiveMetGivesThePrefix) {
    int32_t a = c.file("a.c");
    int32_t b = c.file("b.c");
    int32_t m = c.function(a, "m");
    int32_t in_b = c.function(b, "user_b");
    // The three calls are built in the reverse of the walk order: "late", "body", "decl". The
    // expected "decl" therefore cannot come from creation order. File a.c precedes b.c, and within
    // user_a the declaration of t precedes the body.
    c.body(in_b, {c.expr_stmt(c.call(m, {}, {"module prefix=late"}))});
    int32_t in_a = c.function(a, "user_a");
    c.body(in_a, {c.expr_stmt(c.call(m, {}, {"module prefix=body"}))});
    int32_t arr = c.local(in_a, "t", DECL_VALTYPE_FLOAT, c.brace({c.call(m, {}, {"module prefix=decl"})}));
    (void)arr;
    modtab_register_modules(c.g);
    ASSERT_NE(modtab_head(), nullptr);
    // The later calls of m neither add a second entry nor replace the prefix of the first.
    EXPECT_EQ(modtab_head()->next, nullptr);
    EXPECT_STREQ(modtab_head()->prefix, "decl");
}

TEST_F(ModtabTest, PlainInitialiserIsNotSearchedForModuleCalls) {
    int32_t a = c.file("a.c");
    int32_t m = c.function(a, "m", DECL_VALTYPE_FLOAT);
    int32_t main_fn = c.function(a, "main");
    // The initialiser is the bare call, without the brace list used in
    // FirstDirectiveMetGivesThePrefix, where the call is found. Functions already reached from a
    // module are treated differently, see
    // CalleesInPlainInitialisersOfReachedFunctionsAreCollected.
    c.local(main_fn, "x", DECL_VALTYPE_FLOAT, c.call(m, {}, {"module"}));
    modtab_build(c.g);
    EXPECT_EQ(modtab_head(), nullptr);
}

// Every module found, in registration order: the table lists the newest
// first, and module calls anywhere (loop parts, conditions, arguments,
// indexes, case items) register.
TEST_F(ModtabTest, ModuleCallsAreFoundInEveryStatementPart) {
    int32_t a = c.file("a.c");
    std::vector<int32_t> mods;
    // Each position under test calls a function of its own, so a name missing from the result
    // tells which statement part was not searched.
    for (const char *n : {"m1", "m2", "m3", "m4", "m5", "m6", "m7"}) mods.push_back(c.function(a, n, DECL_VALTYPE_INT));
    int32_t main_fn = c.function(a, "main");
    int32_t arr = c.local(main_fn, "arr", DECL_VALTYPE_INT);
    auto mc = [&](int i) { return c.call(mods[i], {}, {"module"}); };
    // The parts are built in walk order: m1 is the loop condition, m2 the if condition, m3 an
    // argument of an undefined function, m4 an index in a case, m5 a return value, m6 an assigned
    // value in a block and m7 an operand.
    c.body(main_fn, {
        c.loop(0, mc(0), 0, {c.if_(mc(1), {c.expr_stmt(c.call(0, {mc(2)}, {}, "printf"))})}),
        c.switch_(c.ref(arr), {c.num("1")}, {{c.expr_stmt(c.index(arr, {mc(3)}))}}),
        c.ret(mc(4)),
        c.block({c.expr_stmt(c.assign_var(arr, mc(5)))}),
        c.expr_stmt(c.op(14, c.ref(arr), mc(6))),
    });
    modtab_register_modules(c.g);
    Names found;
    // Inserting at the front reverses the newest-first list, which gives the order of
    // registration.
    for (ModuleEntry *e = modtab_head(); e; e = e->next) found.insert(found.begin(), e->name);
    EXPECT_EQ(found, (Names{"m1", "m2", "m3", "m4", "m5", "m6", "m7"}));
}

// top (module, prefix p) calls g, g calls h: clones p_g and p_h follow their
// base functions, top and p_g call the clones, g and h are untouched.
struct Chain {
    // Node ids of the functions, plus the two calls whose targets the tests check: call_g stands
    // in top and call_h in g.
    int32_t file, h, g, top, main_fn, call_g, call_h;
};

// Builds the functions from the innermost callee outwards, since a call needs the id of its
// target. This also fixes the file order h, g, top, main, on which the expected element lists
// depend.
Chain make_chain(CBuild &c, const std::string &directive) {
    Chain k{};
    k.file = c.file("a.c");
    k.h = c.function(k.file, "h");
    k.g = c.function(k.file, "g");
    k.call_h = c.call(k.h, {});
    c.body(k.g, {c.expr_stmt(k.call_h)});
    k.top = c.function(k.file, "top");
    k.call_g = c.call(k.g, {});
    c.body(k.top, {c.expr_stmt(k.call_g)});
    k.main_fn = c.function(k.file, "main");
    c.body(k.main_fn, {c.expr_stmt(c.call(k.top, {}, {directive}))});
    return k;
}

// Follows the function to its first block, that block's first operation and the expression in it.
// It is valid only if the body starts with an expression statement that is the call itself. Tests
// need it for calls inside clones, whose ids the builder never handed out.
int32_t first_call(CBuild &c, int32_t function) {
    int32_t op = cdfg_get_node(c.g, cdfg_get_node(c.g, function, CfgFunc_STARTCFG), CfgDatapath_OPELIST);
    return cdfg_get_node(c.g, op, DfgOpeman_OPE);
}

TEST_F(ModtabTest, PrefixedModuleClonesEveryFunctionItReaches) {
    Chain k = make_chain(c, "module prefix=p");
    modtab_build(c.g);
    // The module function itself is not cloned and keeps its name. Only the functions below it get
    // a prefixed copy, each placed directly behind its base.
    EXPECT_EQ(c.file_elements(k.file), (Names{"h", "p_h", "g", "p_g", "top", "main"}));
    int32_t p_g = cdfg_next(c.g, k.g), p_h = cdfg_next(c.g, k.h);
    EXPECT_EQ(cdfg_prev(c.g, p_g), k.g);
    // Inserting a clone must also repair the back link of the element that followed the base, not
    // only the forward chain.
    EXPECT_EQ(cdfg_prev(c.g, k.top), p_g);
    // top calls p_g, p_g calls p_h; g still calls h.
    EXPECT_EQ(c.name_of(k.call_g), "p_g");
    // The call in top is changed in place, name and target together, while the call to h is
    // changed only in the copy of g's body.
    EXPECT_EQ(cdfg_jump(c.g, k.call_g), p_g);
    int32_t inner = first_call(c, p_g);
    EXPECT_EQ(c.name_of(inner), "p_h");
    EXPECT_EQ(cdfg_jump(c.g, inner), p_h);
    EXPECT_EQ(c.name_of(k.call_h), "h");
    EXPECT_EQ(cdfg_jump(c.g, k.call_h), k.h);
    // Clones keep their base function's file.
    EXPECT_STREQ(cdfg_file_name(c.g, p_g), "a.c");

    EXPECT_EQ(modtab_contains("top", "a.c"), 1);
    EXPECT_EQ(modtab_contains("p_g", "a.c"), 1);
    EXPECT_EQ(modtab_contains("p_h", "a.c"), 1);
    // A member is listed under its clone's name, so the base functions do not count as part of the
    // module.
    EXPECT_EQ(modtab_contains("g", "a.c"), 0);
    EXPECT_EQ(modtab_contains("h", "a.c"), 0);
    EXPECT_EQ(modtab_contains("top", "b.c"), 0);
    ModuleMember *m = modtab_head()->members; // newest first
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "p_h");
    // used is the function the module really calls and base the one it was copied from. They
    // differ only when a clone was made.
    EXPECT_EQ(m->used, p_h);
    EXPECT_EQ(m->base, k.h);
    EXPECT_STREQ(m->file, "a.c");
    ASSERT_NE(m->next, nullptr);
    EXPECT_STREQ(m->next->name, "p_g");
    EXPECT_EQ(m->next->next, nullptr);
}

TEST_F(ModtabTest, ModuleWithoutPrefixCollectsMembersInPlace) {
    Chain k = make_chain(c, "module");
    modtab_build(c.g);
    EXPECT_EQ(c.file_elements(k.file), (Names{"h", "g", "top", "main"}));
    EXPECT_EQ(c.name_of(k.call_g), "g");
    EXPECT_EQ(cdfg_jump(c.g, k.call_g), k.g);
    EXPECT_EQ(modtab_contains("g", "a.c"), 1);
    EXPECT_EQ(modtab_contains("h", "a.c"), 1);
    EXPECT_EQ(modtab_contains("main", "a.c"), 0);
    ModuleMember *m = modtab_head()->members;
    ASSERT_NE(m, nullptr);
    // Without a prefix nothing is copied, so used and base are the same node. h is listed before g
    // because it was reached later, through g's body.
    EXPECT_EQ(m->used, k.h);
    EXPECT_EQ(m->base, k.h);
    ASSERT_NE(m->next, nullptr);
    EXPECT_EQ(m->next->used, k.g);
    EXPECT_EQ(m->next->next, nullptr);
}

TEST_F(ModtabTest, TwoModulesWithOnePrefixShareTheClone) {
    int32_t a = c.file("a.c");
    int32_t g = c.function(a, "g");
    int32_t m1 = c.function(a, "m1");
    int32_t m2 = c.function(a, "m2");
    // Two separate call nodes, one per module, so that the relinking of each can be checked.
    int32_t call1 = c.call(g, {}), call2 = c.call(g, {});
    c.body(m1, {c.expr_stmt(call1)});
    c.body(m2, {c.expr_stmt(call2)});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(m1, {}, {"module prefix=p"})),
                     c.expr_stmt(c.call(m2, {}, {"module prefix=p"}))});
    modtab_build(c.g);
    // A single p_g appears: the second module finds the clone made for the first and lists it as
    // its own member too.
    EXPECT_EQ(c.file_elements(a), (Names{"g", "p_g", "m1", "m2", "main"}));
    int32_t p_g = cdfg_next(c.g, g);
    EXPECT_EQ(cdfg_jump(c.g, call1), p_g);
    EXPECT_EQ(cdfg_jump(c.g, call2), p_g);
    EXPECT_EQ(c.name_of(call2), "p_g");
    for (ModuleEntry *e = modtab_head(); e; e = e->next) {
        ASSERT_NE(e->members, nullptr) << e->name;
        EXPECT_EQ(e->members->used, p_g) << e->name;
        EXPECT_EQ(e->members->base, g) << e->name;
    }
}

// A clone's references name its own parameters and locals, wherever they
// stand; globals and the base function stay as they were.
TEST_F(ModtabTest, CloneReferencesItsOwnDeclarations) {
    int32_t a = c.file("a.c");
    int32_t glob = c.global(a, "gl");
    int32_t g = c.function(a, "g", DECL_VALTYPE_FLOAT);
    int32_t x = c.param(g, "x");
    int32_t t = c.local(g, "t", DECL_VALTYPE_FLOAT, c.ref(x));
    int32_t arr = c.local(g, "arr", DECL_VALTYPE_FLOAT, c.brace({c.ref(x), c.ref(glob)}));
    int32_t i = c.local(g, "i", DECL_VALTYPE_INT);
    // u is declared inside the body by a declaration statement, not in the function's declaration
    // list, so the copy must relink references to that kind of declaration as well.
    int32_t u = c.decl("u");
    c.body(g, {
        c.decl_def({u}),
        c.expr_stmt(c.assign_var(t, c.op(14, c.ref(x), c.assign_var(u, c.ref(glob))))), // t = x + (u = gl)
        c.loop(c.assign_var(i, c.num("0")), c.op(18, c.ref(i), c.num("3")), c.op(61, c.ref(i)),
               {c.expr_stmt(c.assign(c.index(arr, {c.ref(i)}, DFG_OUTPUT_VAR), c.ref(t)))}),
        c.if_(c.ref(u), {c.ret(c.call(0, {c.ref(t)}, {}, "sqrt"))}),
        c.ret(c.ref(t)),
    });
    int32_t top = c.function(a, "top");
    c.body(top, {c.expr_stmt(c.call(g, {c.ref(glob)}))});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module prefix=p"}))});
    // New nodes get higher ids, so this value separates what the build creates from the nodes of
    // the original program.
    int32_t last_before = c.g->last_id;

    modtab_build(c.g);
    int32_t clone = cdfg_next(c.g, g);
    ASSERT_EQ(c.name_of(clone), "p_g");
    // The clone's own declarations, by name.
    std::vector<int32_t> own;
    for (int32_t d = cdfg_get_node(c.g, clone, CfgFunc_ARGLIST); d; d = cdfg_next(c.g, d)) own.push_back(d);
    for (int32_t d = cdfg_get_node(c.g, clone, CfgFunc_DECLARE); d; d = cdfg_next(c.g, d)) own.push_back(d);
    // The body of g begins with the declaration statement of u, so the clone's first block leads
    // to its copy of u.
    own.push_back(cdfg_get_node(c.g, cdfg_get_node(c.g, clone, CfgFunc_STARTCFG), CfgDeclDef_DECL));
    auto own_decl = [&](const std::string &name) {
        for (int32_t d : own)
            if (c.name_of(d) == name) return d;
        return 0;
    };
    int checked = 0;
    // Both kinds of reference are checked, reads as input ports and writes as output ports.
    for (int32_t kind : {DFG_INPUT_VAR, DFG_OUTPUT_VAR}) {
        for (int32_t port : c.nodes_of_kind(kind, last_before + 1)) {
            int32_t decl = cdfg_get_node(c.g, port, DfgPort_DECL);
            std::string name = cdfg_get_string(c.g, port, DfgPort_NAME);
            if (name == "gl") EXPECT_EQ(decl, glob);
            else EXPECT_EQ(decl, own_decl(name)) << name << " in port " << port;
            ++checked;
        }
    }
    // The initialisers hold 3 references: x for t, then x and gl for arr. The body adds 4 in the
    // first assignment, 6 in the loop, 2 in the if and 1 in the last return, which makes 16. The
    // count also keeps the loop above from passing without having checked anything. The gl
    // argument in top is not included, since top is not cloned.
    EXPECT_EQ(checked, 16); // every reference of g's body and initialisers was copied
    // The base function still refers to its own declarations.
    for (int32_t kind : {DFG_INPUT_VAR, DFG_OUTPUT_VAR})
        for (int32_t port : c.nodes_of_kind(kind, 1, last_before)) {
            int32_t decl = cdfg_get_node(c.g, port, DfgPort_DECL);
            EXPECT_TRUE(decl == x || decl == t || decl == arr || decl == i || decl == u || decl == glob);
        }
    // No copy record is left on the originals.
    EXPECT_EQ(cdfg_user(c.g, x), nullptr);
    EXPECT_EQ(cdfg_user(c.g, t), nullptr);
}

TEST_F(ModtabTest, RecursiveCallInsideACloneReachesTheClone) {
    int32_t a = c.file("a.c");
    int32_t g = c.function(a, "g");
    int32_t self = c.call(g, {});
    c.body(g, {c.expr_stmt(self)});
    int32_t top = c.function(a, "top");
    c.body(top, {c.expr_stmt(c.call(g, {}))});
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module prefix=p"}))});
    modtab_build(c.g);
    int32_t clone = cdfg_next(c.g, g);
    int32_t inner = first_call(c, clone);
    EXPECT_EQ(cdfg_jump(c.g, inner), clone);
    EXPECT_EQ(c.name_of(inner), "p_g");
    EXPECT_EQ(cdfg_jump(c.g, self), g); // the base function's own call stays
    // One clone is enough: the recursion closes on p_g and does not produce a further copy for the
    // inner call.
    EXPECT_EQ(c.file_elements(a), (Names{"g", "p_g", "top", "main"}));
}

TEST_F(ModtabTest, CalleesInPlainInitialisersOfReachedFunctionsAreCollected) {
    int32_t a = c.file("a.c");
    int32_t h = c.function(a, "h", DECL_VALTYPE_FLOAT);
    int32_t top = c.function(a, "top");
    // The same form of initialiser is not searched when looking for module calls, but here top is
    // already a module, and whatever it calls must be collected.
    c.local(top, "x", DECL_VALTYPE_FLOAT, c.call(h, {}));
    int32_t main_fn = c.function(a, "main");
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module"}))});
    modtab_build(c.g);
    EXPECT_EQ(modtab_contains("h", "a.c"), 1);
}

TEST_F(ModtabTest, PrototypesOfClonedFunctionsAreCopiedUnderTheCloneName) {
    int32_t a = c.file("a.c");
    int32_t b = c.file("b.c");
    // This prototype stands in another file than the definition of g, so the copy has to be made
    // in a.c while the clone goes to b.c.
    c.proto(a, "g");
    int32_t g = c.function(b, "g");
    int32_t top = c.function(b, "top");
    c.body(top, {c.expr_stmt(c.call(g, {}))});
    int32_t main_fn = c.function(a, "main");
    c.proto(b, "unrelated");
    // A prototype local to main, linked by hand as the head of its declaration list: main points
    // at it and its back link leads to main.
    int32_t local_proto = c.node(CFG_PROTO_FUNC);
    cdfg_set_string(c.g, local_proto, CfgFunc_NAME, "g");
    cdfg_set_node(c.g, main_fn, CfgFunc_DECLARE, local_proto);
    cdfg_set_prev(c.g, local_proto, main_fn);
    c.body(main_fn, {c.expr_stmt(c.call(top, {}, {"module prefix=p"}))});
    modtab_build(c.g);
    // The copy follows its original directly, as a clone follows its base. The prototype of a
    // function that was not cloned is left alone.
    EXPECT_EQ(c.file_elements(a), (Names{"proto g", "proto p_g", "main"}));
    EXPECT_EQ(c.file_elements(b), (Names{"g", "p_g", "top", "proto unrelated"}));
    EXPECT_EQ(c.element_names(cdfg_get_node(c.g, main_fn, CfgFunc_DECLARE)), (Names{}));
    int32_t copy = cdfg_next(c.g, local_proto);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(cdfg_kind(c.g, copy), CFG_PROTO_FUNC);
    EXPECT_EQ(c.name_of(copy), "p_g");
    EXPECT_EQ(c.name_of(local_proto), "g");
}

TEST_F(ModtabTest, TableOperations) {
    // With no module in the table there is nothing to add to: the call reports 0 and does not
    // create an entry.
    EXPECT_EQ(modtab_add_to_first_module(5, 5, "f", "a.c"), 0);
    EXPECT_EQ(modtab_head(), nullptr);
    ModuleEntry *older = modtab_new_module(1, "m1", "a.c");
    modtab_add_module(older);
    ModuleEntry *newer = modtab_new_module(2, "m2", nullptr);
    modtab_add_module(newer);
    EXPECT_EQ(modtab_head(), newer);
    EXPECT_EQ(modtab_find_module(1), older);
    EXPECT_EQ(modtab_find_module(3), nullptr);
    // The first module is the head of the list, thus the newest one, m2. The return value 1
    // reports that the member was added.
    EXPECT_EQ(modtab_add_to_first_module(7, 7, "f", "b.c"), 1);
    ASSERT_NE(newer->members, nullptr);
    EXPECT_EQ(newer->members->used, 7);
    modtab_add_member(older, modtab_new_member(9, 8, "p_g", "a.c"));
    // A clone is looked up by its base function, 8 here, and not by the id of the clone, 9. Name
    // and file must match as well.
    EXPECT_NE(modtab_find_clone(8, "p_g", "a.c"), nullptr);
    EXPECT_EQ(modtab_find_clone(8, "p_g", "b.c"), nullptr);
    // A null file is a value of its own: it matches an entry registered without a file, but not a
    // query that names one.
    EXPECT_EQ(modtab_contains("m2", nullptr), 1);
    EXPECT_EQ(modtab_contains("m2", "a.c"), 0);
    // The lookup covers the members of a module as well as the modules themselves.
    EXPECT_EQ(modtab_contains("f", "b.c"), 1);
    modtab_free();
    EXPECT_EQ(modtab_head(), nullptr);
    EXPECT_EQ(modtab_contains("m1", "a.c"), 0);
}

} // namespace
