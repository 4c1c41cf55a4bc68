// The folding passes: dimensions everywhere, whole converted functions and
// the globals they use, the arrays main passes to module calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "cexpr.h"
#include "constant_fold.h"
#include "modtab.h"
#include "passes.h"

namespace {

using Lines = std::vector<std::string>;

// Each test builds a small program graph by hand in c, runs one folding pass on it, and reads the
// result back as text through the helpers below. An operation that did not fold prints with its
// parentheses, as in (3 * 4), while a folded one prints as the bare literal 12, so a comparison of
// strings shows which places a pass touched and which it left alone.
class FoldPassTest : public ::testing::Test {
protected:
    // The module table lives outside the graph, so it would outlast c. It is emptied on both sides
    // of a test so that no entry refers to nodes of another test's graph.
    void SetUp() override { modtab_free(); }
    void TearDown() override { modtab_free(); }
    CBuild c;
    // Members are initialised in declaration order, and both b and file are built from c, so c has
    // to stay declared first.
    ExprBuilder b{c};
    int32_t file = c.file("a.c");

    // Gives one [expression=count] group per dimension, outermost first. A folded 2 * 8 reads
    // [16=16]; one that no pass touched reads [(2 * 8)=0], since its count is still zero. A
    // declaration without dimensions gives an empty string.
    std::string dim_text(int32_t decl) const {
        std::string out;
        for (int32_t d = cdfg_get_node(c.g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(c.g, d))
            out += "[" + c.text(cdfg_get_node(c.g, d, DfgDim_NODE)) + "=" +
                   std::to_string(cdfg_get_int(c.g, d, DfgDim_CNT)) + "]";
        return out;
    }
    std::string init_text(int32_t decl) const { return c.text(cdfg_get_node(c.g, decl, CfgDecl_INIT)); }
    // Registers the name with the expression builder, so it must run before any parse that
    // mentions the variable. The declaration is not attached to a function or file here. Calling
    // it again with the same name makes later parses refer to the newer declaration.
    int32_t int_decl(const std::string &name) {
        int32_t d = c.decl(name, DECL_VALTYPE_INT);
        b.vars[name] = d;
        return d;
    }
    // The text of the condition of an if statement or of a loop's condition part.
    std::string condition(int32_t stmt) const {
        int32_t list = 0;
        if (cdfg_kind(c.g, stmt) == CFG_STATE_IF) list = cdfg_get_node(c.g, stmt, CfgStateIf_CONDOPE);
        // The walk stops at the first condition found, and its body never runs for an if whose
        // condition was already taken above.
        for (int32_t p = cdfg_get_node(c.g, stmt, CfgLoopBegin_CFG); p && !list; p = cdfg_next(c.g, p))
            if (cdfg_kind(c.g, p) == CFG_LOOP_COND) list = cdfg_get_node(c.g, p, CfgLoopCond_CONDOPE);
        return c.text(cdfg_get_node(c.g, list, DfgOpeman_OPE));
    }
};

TEST_F(FoldPassTest, DimensionsFoldInEveryDeclarationButNothingElse) {
    int32_t global = c.dims(c.global(file, "ga", DECL_VALTYPE_INT), {b.parse("2 * 8")});
    int32_t member = c.dims(c.decl("m", DECL_VALTYPE_INT), {b.parse("3 * 3")});
    c.top(file, c.struct_def(c.structure("s", {member})));
    // f is no module function: only its dimensions fold.
    int32_t f = c.function(file, "f");
    int32_t p = c.dims(c.param(f, "p", DECL_VALTYPE_INT), {b.parse("1 + 1")});
    int32_t local = c.dims(c.local(f, "l", DECL_VALTYPE_INT, b.parse("3 * 4")), {b.parse("2 + 2")});
    // Made with int_decl rather than c.local, so q and r belong to the function only through the
    // declaration statements placed in its branch and loop. The pass has to descend into nested
    // bodies to reach them.
    int32_t in_branch = c.dims(int_decl("q"), {b.parse("4 * 4")});
    int32_t in_loop = c.dims(int_decl("r"), {b.parse("5 * 5")});
    int32_t sm = c.dims(c.decl("sm", DECL_VALTYPE_INT), {b.parse("6 * 6")});
    // The dimension of sm is two steps away: the pass must enter the loop, then go from sv into
    // the members of its structure.
    int32_t sv = c.struct_decl("sv", 0, c.structure("t", {sm}));
    int32_t x = int_decl("x");
    c.body(f, {c.expr_stmt(c.assign_var(x, b.parse("1 + 2"))),
               c.if_(b.parse("x < 2 * 3"), {c.decl_def({in_branch})}),
               c.loop(0, b.parse("x < 1"), 0, {c.decl_def({in_loop, sv})})});
    EXPECT_EQ(elab_fold_declarations(c.g), 0);
    EXPECT_EQ(dim_text(global), "[16=16]");
    EXPECT_EQ(dim_text(member), "[9=9]");
    EXPECT_EQ(dim_text(p), "[2=2]");
    EXPECT_EQ(dim_text(local), "[4=4]");
    EXPECT_EQ(dim_text(in_branch), "[16=16]");
    EXPECT_EQ(dim_text(in_loop), "[25=25]");
    EXPECT_EQ(dim_text(sm), "[36=36]");
    // From here on the checks are negative: the initialiser, the assignment and the if condition
    // are all constant enough to fold in part, yet this pass must leave them as written.
    EXPECT_EQ(init_text(local), "(3 * 4)");
    EXPECT_EQ(c.body_of(f)[0], "x = (1 + 2);");
    // The if is the second statement of the body, hence one step on from the start of the list.
    EXPECT_EQ(condition(cdfg_next(c.g, cdfg_get_node(c.g, f, CfgFunc_STARTCFG))), "(x < (2 * 3))");
}

TEST_F(FoldPassTest, ModuleFunctionsFoldStatementsAndDeclarations) {
    int32_t callee = c.function(file, "g");
    // The same statements in a module and in a function no module reaches.
    std::vector<int32_t> functions;
    // Both functions get identical contents, so any difference in the results comes only from top
    // being a module and other not.
    for (const char *name : {"top", "other"}) {
        int32_t fn = c.function(file, name);
        functions.push_back(fn);
        int32_t p = c.dims(c.param(fn, "p", DECL_VALTYPE_INT), {c.num("4")});
        c.init(p, b.parse("1 + 1")); // not C, but shows the parameters are folded whole
        c.local(fn, "t", DECL_VALTYPE_INT, b.parse("3 * 4"));
        int32_t list = c.dims(c.local(fn, "l", DECL_VALTYPE_INT), {c.num("2")});
        c.init(list, c.brace({b.parse("1 + 1"), b.parse("2 * 2")}));
        // The second round rebinds these names, so the statements of other refer to its own
        // variables and not to those of top.
        int32_t x = int_decl("x"), i = int_decl("i"), a = int_decl("a");
        int_decl("y");
        int32_t u = c.dims(int_decl("u"), {c.num("2")});
        c.init(u, b.parse("5 - 1"));
        // Several expressions mix constants with y, so that only a part can fold: (1 + 2) * y
        // becomes 3 * y, and y - 7 / 7 becomes y - 1, while the outer operation stays.
        c.body(fn, {
            c.expr_stmt(c.assign_var(x, b.parse("(1 + 2) * y"))),
            c.expr_stmt(c.assign(c.index(a, {b.parse("1 + 1")}, DFG_OUTPUT_VAR), b.parse("2 * 3"))),
            c.expr_stmt(c.call(callee, {b.parse("1 + 2"), b.parse("y - 7 / 7")})),
            c.if_(b.parse("y < 2 * 3"), {c.decl_def({u})}),
            c.loop(c.assign_var(i, c.num("0")), b.parse("i < 4 * 4"), 0, {c.expr_stmt(b.parse("y - (8 / 2)"))}),
            c.switch_(b.parse("y + 0"), {b.parse("1 + 1")}, {{c.ret(b.parse("2 + 2"))}}),
        });
    }
    // Only functions[0], top, is called from main as a module. The table is built after this, once
    // the graph is complete, because the pass takes its set of functions from it.
    c.main_calls(file, functions[0]);
    modtab_build(c.g);
    EXPECT_EQ(elab_fold_module_functions(c.g), 0);

    // The if and the loop show up here only as a word, and the switch has no entry, so what they
    // contain is checked separately through the second table.
    const std::vector<Lines> bodies = {
        {"x = (3 * y);", "a[2] = 6;", "g(3, (y - 1));", "if", "loop"},
        {"x = ((1 + 2) * y);", "a[(1 + 1)] = (2 * 3);", "g((1 + 2), (y - (7 / 7)));", "if", "loop"},
    };
    // The entries follow the order of seen below: if condition, loop condition, returned value,
    // case label, initialiser of t, the two list items of l, initialiser of p, initialiser of u.
    // The fourth is (1 + 1) in both rows because labels stay unfolded even in a module.
    const Lines conditions[] = {{"(y < 6)", "(i < 16)", "4", "(1 + 1)", "12", "2,4", "2", "4"},
                                {"(y < (2 * 3))", "(i < (4 * 4))", "(2 + 2)", "(1 + 1)", "(3 * 4)", "(1 + 1),(2 * 2)",
                                 "(1 + 1)", "(5 - 1)"}};
    for (size_t k = 0; k < functions.size(); ++k) {
        int32_t fn = functions[k];
        EXPECT_EQ(c.body_of(fn), bodies[k]) << k;
        int32_t s = cdfg_get_node(c.g, fn, CfgFunc_STARTCFG);
        int32_t if_stmt = cdfg_next(c.g, cdfg_next(c.g, cdfg_next(c.g, s)));
        int32_t loop = cdfg_next(c.g, cdfg_next(c.g, if_stmt)); // behind the if's end
        // A loop is also followed by its end node, so two steps are needed to get to the switch.
        int32_t sw = cdfg_next(c.g, cdfg_next(c.g, loop));
        int32_t item = cdfg_get_node(c.g, sw, CfgStateCase_STATOPE);
        int32_t ret = cdfg_get_node(c.g, item, CfgCaseItem_CFG);
        int32_t label = cdfg_get_node(c.g, cdfg_get_node(c.g, item, CfgCaseItem_EXP), DfgOpeman_OPE);
        int32_t t = cdfg_get_node(c.g, fn, CfgFunc_DECLARE);
        // Locals are chained in the order they were created, t and then l.
        int32_t list = cdfg_next(c.g, t);
        int32_t first = cdfg_get_node(c.g, cdfg_get_node(c.g, list, CfgDecl_INIT), CfgMemberList_MEMBER);
        int32_t param = cdfg_get_node(c.g, fn, CfgFunc_ARGLIST);
        int32_t then = cdfg_get_node(c.g, if_stmt, CfgStateIf_STATOPE);
        int32_t u = cdfg_get_node(c.g, cdfg_get_node(c.g, then, CfgIfThen_CFG), CfgDeclDef_DECL);
        Lines seen = {condition(if_stmt),
                      condition(loop),
                      c.text(cdfg_get_node(c.g, cdfg_get_node(c.g, ret, CfgReturn_EXP), DfgOpeman_OPE)),
                      c.text(label), // case labels never fold
                      init_text(t),
                      c.text(cdfg_get_node(c.g, first, CfgMember_SIGNAL)) + "," +
                          c.text(cdfg_get_node(c.g, cdfg_next(c.g, first), CfgMember_SIGNAL)),
                      init_text(param),
                      init_text(u)};
        EXPECT_EQ(seen, conditions[k]) << k;
    }
}

// Text alone would not reveal a wrong back link, so this test checks the links themselves. A
// replaced expression must be reachable from its holder and must point back to it, both for a
// returned value and for an assignment.
TEST_F(FoldPassTest, ReplacementsHangFromTheirHolders) {
    int32_t top = c.function(file, "top");
    int32_t x = int_decl("x");
    int32_t ret = c.ret(b.parse("2 + 2"));
    int32_t assign = c.expr_stmt(c.assign_var(x, b.parse("1 + 2")));
    c.body(top, {assign, ret});
    c.main_calls(file, top);
    modtab_build(c.g);
    elab_fold_module_functions(c.g);
    int32_t holder = cdfg_get_node(c.g, ret, CfgReturn_EXP);
    int32_t value = cdfg_get_node(c.g, holder, DfgOpeman_OPE);
    // What replaces 2 + 2 is a parenthesis node with the constant behind it, so the holder refers
    // to the parenthesis, and it is the parenthesis whose prev must be the holder.
    EXPECT_EQ(cdfg_kind(c.g, value), DFG_EDGE_PRESEDENCE);
    EXPECT_EQ(cdfg_prev(c.g, value), holder);
    int32_t edge = cdfg_get_node(c.g, cdfg_get_node(c.g, assign, CfgDatapath_OPELIST), DfgOpeman_OPE);
    // In an assignment the holder still refers to the blocking edge after folding. The new value
    // takes its place further along, so the edge itself must survive and its neighbour must link
    // back to it.
    EXPECT_EQ(cdfg_kind(c.g, edge), DFG_EDGE_BLOCKING);
    EXPECT_EQ(cdfg_prev(c.g, cdfg_next(c.g, edge)), edge);
    EXPECT_EQ(c.text(cdx_top_operation(c.g, edge)), "x = 3");
}

TEST_F(FoldPassTest, GlobalsFoldWhenAModuleFunctionUsesThem) {
    struct Global {
        const char *name;
        int32_t decl;
        std::string folded_init;
    };
    std::vector<Global> globals;
    // Each name tells the one way the global is used below. All start with the same initialiser,
    // so 100 means the pass counted that use and (10 * 10) means it did not.
    for (const char *name : {"read", "written", "index", "in_init", "unused", "param_dim", "whole_init"}) {
        int32_t d = c.global(file, name, DECL_VALTYPE_INT);
        c.init(d, b.parse("10 * 10"));
        b.vars[name] = d;
        globals.push_back({name, d, ""});
    }
    int32_t arr = c.dims(c.global(file, "arr", DECL_VALTYPE_INT), {c.num("4")});
    int32_t top = c.function(file, "top");
    // A use inside a parameter's dimension does not count as a use by the function, so param_dim
    // keeps its initialiser.
    c.dims(c.param(top, "p", DECL_VALTYPE_INT), {b.parse("param_dim + 0")});
    c.local(top, "k", DECL_VALTYPE_INT, b.parse("in_init + 1"));
    // Here the global is the entire initialiser, which does not mark it, whereas in_init one line
    // up is an operand of an addition and is marked.
    c.local(top, "w", DECL_VALTYPE_INT, b.parse("whole_init"));
    int32_t y = int_decl("y");
    c.body(top, {c.expr_stmt(c.assign_var(y, b.parse("read + 1"))),
                 c.expr_stmt(c.assign_var(globals[1].decl, c.num("0"))),
                 c.expr_stmt(c.assign_var(y, c.index(arr, {b.parse("index")})))});
    // A module-less function using `unused` marks nothing.
    int32_t other = c.function(file, "other");
    c.body(other, {c.expr_stmt(c.assign_var(y, b.parse("unused")))});
    c.main_calls(file, top);
    modtab_build(c.g);
    elab_fold_module_functions(c.g);
    // Same order as the names above: read, written, index and in_init fold; unused, param_dim and
    // whole_init do not.
    const std::vector<std::string> expected = {"100", "100", "100", "100", "(10 * 10)", "(10 * 10)", "(10 * 10)"};
    for (size_t k = 0; k < globals.size(); ++k) EXPECT_EQ(init_text(globals[k].decl), expected[k]) << globals[k].name;
    // The records are gone and no declaration keeps a user record.
    EXPECT_EQ(guse_records(), nullptr);
    // Ids start at 1 and some may have no node, hence the test before the lookup. The loop covers
    // nodes of every kind, not just declarations.
    for (int32_t id = 1; id <= c.g->last_id; ++id)
        if (cdfg_node(c.g, id)) {
            EXPECT_EQ(cdfg_user(c.g, id), nullptr) << id;
        }
}

// The pass picks calls by the strings attached to them, and this test runs it without building the
// module table. Every array has a dimension that could fold, so a count of 0 afterwards means its
// call was passed over.
TEST_F(FoldPassTest, MainFoldsTheDimensionsOfWhatItPassesToModules) {
    int32_t top = c.function(file, "top");
    int32_t eval = c.function(file, "eval");
    int32_t main_fn = c.function(file, "main");
    // Its call carries " Module,prefix=p": the leading space, the capital letter and the option
    // after the comma do not keep it from counting as a module call.
    int32_t buf = c.dims(c.local(main_fn, "buf", DECL_VALTYPE_FLOAT), {b.parse("2 * 8")});
    // Its call has evFunc as the first string, and the module string after it is not enough to
    // make the pass fold ref.
    int32_t ref = c.dims(c.local(main_fn, "ref", DECL_VALTYPE_FLOAT), {b.parse("3 * 8")});
    // Its call is an operand of an addition, on the right of an assignment inside a loop, and is
    // still found.
    int32_t out = c.dims(c.local(main_fn, "out", DECL_VALTYPE_FLOAT), {b.parse("4 * 8")});
    int32_t y = c.local(main_fn, "y", DECL_VALTYPE_FLOAT);
    int32_t inner = c.dims(c.local(main_fn, "inner", DECL_VALTYPE_FLOAT), {b.parse("5 * 8")});
    int32_t in_cond = c.dims(c.local(main_fn, "in_cond", DECL_VALTYPE_FLOAT), {b.parse("7 * 8")});
    c.body(main_fn, {
        c.expr_stmt(c.call(top, {c.ref(buf)}, {" Module,prefix=p"})),
        c.expr_stmt(c.call(eval, {c.ref(ref)}, {"evFunc", "module"})),
        c.loop(0, c.num("1"), 0, {c.expr_stmt(c.assign_var(y, c.op(CALC_Add, c.call(top, {c.ref(out)}, {"module"}), c.num("1"))))}),
        c.expr_stmt(c.call(eval, {c.call(top, {c.ref(inner)}, {"module"})})), // inside another call
        c.if_(c.call(top, {c.ref(in_cond)}, {"module"}), {}),                  // conditions are not looked at
    });
    // Main_x is not main.
    int32_t not_main = c.function(file, "main_x");
    int32_t other = c.dims(c.local(not_main, "other", DECL_VALTYPE_FLOAT), {b.parse("6 * 8")});
    c.body(not_main, {c.expr_stmt(c.call(top, {c.ref(other)}, {"module"}))});
    EXPECT_EQ(elab_fold_main_call_dims(c.g), 0);
    EXPECT_EQ(dim_text(buf), "[16=16]");
    EXPECT_EQ(dim_text(ref), "[(3 * 8)=0]");
    EXPECT_EQ(dim_text(out), "[32=32]");
    EXPECT_EQ(dim_text(inner), "[(5 * 8)=0]");
    EXPECT_EQ(dim_text(other), "[(6 * 8)=0]");
    EXPECT_EQ(dim_text(in_cond), "[(7 * 8)=0]");
}

} // namespace
