// Links that the C writer never shows but the later tools follow: calls to
// their definitions across files, member ports to the variable's own copy of
// the members, and locals renamed where the later tools would confuse them.
#include <gtest/gtest.h>

#include <string>

#include "tessel_run.h"

namespace {

// The calls of a function's body by name, with their jump target's name.
std::string calls_of(CdfgGraph *g, int32_t fn) {
    std::string out;
    for (CdfgHolder *h = g->head; h; h = h->next) {
        if (!h->node || h->node->kind != DFG_FUNC_CALL) continue;
        int32_t c = h->node->id, up = c;
        // the function that holds the call
        while (up && cdfg_kind(g, up) != CFG_FUNCTION) {
            int32_t p = cdfg_prev(g, up);
            up = p;
        }
        if (up != fn) continue;
        int32_t j = cdfg_jump(g, c);
        out += std::string(cdfg_get_string(g, c, DfgFuncCall_NAME)) + "->";
        if (!j) out += "none";
        else out += std::string(cdfg_get_string(g, j, CfgFunc_NAME)) + "@" + cdfg_file_name(g, j);
        out += " ";
    }
    return out;
}

TEST(Links, CallsJumpToTheirDefinitionAcrossFiles) {
    TesselResult r = run_tessel({
        {"a.c", "#include <stdio.h>\nint g(int);\nstatic int h(int v) { return v; }\n"
                "int main(void) { printf(\"%d\\n\", g(h(1))); return 0; }\n"},
        {"b.c", "static int h(int v) { return -v; }\nint g(int v) { return h(v) + undeclared(); }\n"},
    });
    ASSERT_EQ(r.status, 0) << r.out;
    CdfgGraph *g = r.graph.get();
    int32_t main_fn = find_function(g, "main");
    EXPECT_EQ(calls_of(g, main_fn), "printf->none g->g@b.c h->h@a.c ");
    int32_t g_fn = 0;
    for (int32_t e = file_elements(g, 1); e; e = cdfg_next(g, e))
        if (cdfg_kind(g, e) == CFG_FUNCTION && std::string(cdfg_get_string(g, e, CfgFunc_NAME)) == "g") g_fn = e;
    EXPECT_EQ(calls_of(g, g_fn), "h->h@b.c undeclared->none ");
}

// The declaration a member port names, as the member's position in the
// structure it belongs to: "copy of <var>" or "definition".
std::string member_home(CdfgGraph *g, int32_t member_decl, int32_t var_decl) {
    int32_t copy = cdfg_get_node(g, var_decl, CfgDecl_STRUCTNODE);
    for (int32_t m = cdfg_get_node(g, copy, CfgStruct_MEMBER); m; m = cdfg_next(g, m))
        if (m == member_decl) return "copy";
    int32_t up = member_decl;
    while (cdfg_prev(g, up) && cdfg_kind(g, up) != CFG_STRUCT) up = cdfg_prev(g, up);
    if (cdfg_kind(g, cdfg_prev(g, up)) == CFG_STRUCT_DEF) return "definition";
    return "elsewhere";
}

TEST(Links, MemberPortsNameTheVariablesOwnCopy) {
    TesselResult r = run_tessel({{"t.c", "struct s { float a; struct s *n; };\n"
                                        "void f(struct s v, struct s *p) { v.a = p->n->a; }\n"}});
    ASSERT_EQ(r.status, 0) << r.out;
    CdfgGraph *g = r.graph.get();
    int32_t fn = find_function(g, "f");
    int32_t v = cdfg_get_node(g, fn, CfgFunc_ARGLIST), p = cdfg_next(g, v);
    int32_t edge = cdfg_get_node(g, cdfg_get_node(g, cdfg_get_node(g, fn, CfgFunc_STARTCFG), CfgDatapath_OPELIST),
                                 DfgOpeman_OPE);
    int32_t target = cdfg_prev(g, edge);
    int32_t va = cdfg_get_node(g, target, DfgPort_STRSON);
    EXPECT_EQ(member_home(g, cdfg_get_node(g, va, DfgPort_DECL), v), "copy");
    int32_t value = cdfg_next(g, cdfg_next(g, edge)); // behind its wrapper
    int32_t pn = cdfg_get_node(g, value, DfgPort_STRSON);
    EXPECT_EQ(member_home(g, cdfg_get_node(g, pn, DfgPort_DECL), p), "copy");
    // below a pointer member the members are the definition's
    int32_t pna = cdfg_get_node(g, pn, DfgPort_STRSON);
    EXPECT_EQ(member_home(g, cdfg_get_node(g, pna, DfgPort_DECL), p), "definition");
}

TEST(Links, FunctionLevelClashesAreRenamed) {
    TesselResult r = run_tessel({{"t.c", "int i000;\n"
                                        "int f(int n) {\n  int s = 0;\n"
                                        "  for (int i = 0; i < n; i++) s += i;\n"
                                        "  for (int i = 0; i < n; i++) s -= i;\n"
                                        "  { int n = 2; s += n; }\n"
                                        "  if (s) { int s = 1; n = s; }\n"
                                        "  return s + n;\n}\n"}});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "tessel: note: t.c:5: local 'i' renamed to 'i001'\n"
                     "tessel: note: t.c:6: local 'n' renamed to 'n000'\n");
}

} // namespace
