// The struct members a module names through one of its parameters: only
// accesses through that parameter count, also where the module hands it on
// to a design function; a global of the same struct type with the same
// member names is another struct.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cbuild.h"

namespace {

struct Design {
    CBuild c;
    int32_t file = c.file("a.c");
    int32_t gain = c.decl("gain", DECL_VALTYPE_DOUBLE), acc = c.decl("acc", DECL_VALTYPE_DOUBLE),
            last = c.decl("last", DECL_VALTYPE_DOUBLE);
    int32_t type = c.structure("state", {gain, acc, last});
    int32_t shared = c.struct_decl("shared", type);

    Design() { c.top(file, c.decl_def({shared})); }

    // decl->member, read or written.
    int32_t access(int32_t decl, int32_t member, int32_t kind = DFG_INPUT_VAR) {
        int32_t root = c.port(kind, decl), son = c.port(kind, member);
        cdfg_set_node(c.g, root, DfgPort_STRSON, son);
        cdfg_set_node(c.g, son, DfgPort_STRPARENT, root);
        return kind == DFG_INPUT_VAR ? c.wrap(root) : root;
    }
    // A function taking `struct state *NAME`.
    int32_t function(const std::string &name, const std::string &parameter, int32_t *p) {
        int32_t fn = c.function(file, name);
        *p = c.param(fn, parameter, DECL_VALTYPE_STRUCT);
        cdfg_set_int(c.g, *p, CfgDecl_POINTERCNT, 1);
        return fn;
    }
    std::pair<std::set<std::string>, bool> named(int32_t fn, int32_t p) {
        CdxMemberUse use;
        use.names.insert("stale");
        use.whole = true;
        cdx_members_named(c.g, fn, p, 0, &use);
        return {use.names, use.whole};
    }
};

TEST(MembersNamed, OnlyAccessesThroughTheParameterCount) {
    Design d;
    int32_t st;
    // step(st): y = st->gain; shared.acc = st->gain;
    int32_t step = d.function("step", "st", &st);
    int32_t y = d.c.local(step, "y", DECL_VALTYPE_DOUBLE);
    d.c.body(step, {d.c.expr_stmt(d.c.assign_var(y, d.access(st, d.gain))),
                    d.c.expr_stmt(d.c.assign(d.access(d.shared, d.acc, DFG_OUTPUT_VAR), d.access(st, d.gain)))});
    EXPECT_EQ(d.named(step, st), (std::pair<std::set<std::string>, bool>{{"gain"}, false}));
}

TEST(MembersNamed, HandedOnTheParameterCountsWhatTheCalleeNamesThroughItsOwn) {
    Design d;
    int32_t t, st, u;
    // remember(t): t->last = 1; shared.acc = 1;
    int32_t remember = d.function("remember", "t", &t);
    d.c.body(remember, {d.c.expr_stmt(d.c.assign(d.access(t, d.last, DFG_OUTPUT_VAR), d.c.num("1"))),
                        d.c.expr_stmt(d.c.assign(d.access(d.shared, d.acc, DFG_OUTPUT_VAR), d.c.num("1")))});
    // settle(st): remember(st);
    int32_t settle = d.function("settle", "st", &st);
    d.c.body(settle, {d.c.expr_stmt(d.c.call(remember, {d.c.ref(st)}))});
    EXPECT_EQ(d.named(settle, st), (std::pair<std::set<std::string>, bool>{{"last"}, false}));
    // handed to what is no design function, it may be used whole.
    int32_t outside = d.function("outside", "u", &u);
    d.c.body(outside, {d.c.expr_stmt(d.c.call(0, {d.c.ref(u)}, {}, "fill"))});
    EXPECT_EQ(d.named(outside, u), (std::pair<std::set<std::string>, bool>{{}, true}));
}

TEST(MembersNamed, AMemberHandedOnIsTheOnlyMemberTheCalleeReaches) {
    Design d;
    int32_t v, st;
    // pick(v): y = *v;  -- v is a plain pointer, no struct
    int32_t pick = d.c.function(d.file, "pick");
    v = d.c.param(pick, "v", DECL_VALTYPE_DOUBLE);
    cdfg_set_int(d.c.g, v, CfgDecl_POINTERCNT, 1);
    int32_t y = d.c.local(pick, "y", DECL_VALTYPE_DOUBLE);
    d.c.body(pick, {d.c.expr_stmt(d.c.assign_var(y, d.c.ref(v)))});
    // step(st): pick(st->last);
    int32_t step = d.function("step", "st", &st);
    d.c.body(step, {d.c.expr_stmt(d.c.call(pick, {d.access(st, d.last)}))});
    EXPECT_EQ(d.named(step, st), (std::pair<std::set<std::string>, bool>{{"last"}, false}));
}

TEST(MembersNamed, TheParameterUsedWithoutAMemberIsUsedWhole) {
    Design d;
    int32_t st, other;
    // copy(st, other): *other = *st; shared.gain = other->gain;
    int32_t copy = d.function("copy", "st", &st);
    other = d.c.param(copy, "other", DECL_VALTYPE_STRUCT);
    d.c.body(copy, {d.c.expr_stmt(d.c.assign_var(other, d.c.ref(st))),
                    d.c.expr_stmt(d.c.assign(d.access(d.shared, d.gain, DFG_OUTPUT_VAR), d.access(other, d.gain)))});
    EXPECT_EQ(d.named(copy, st), (std::pair<std::set<std::string>, bool>{{}, true}));
    EXPECT_EQ(d.named(copy, other), (std::pair<std::set<std::string>, bool>{{"gain"}, true}));
}

} // namespace
