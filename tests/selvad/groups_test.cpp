// Group formats of the profile update (pointer-group chains made by hand)
// and the float-kept and shifted groups.
#include <gtest/gtest.h>

#include <string>

#include "cdfg.h"
#include "sim_decl_table.h"
#include "sim_float_groups.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_retype.h"
#include "sim_update.h"
#include "toolkit.h"
#include "var_table.h"

namespace {

// Fixture for the passes that work on declaration records. A pass such as sim_shift_groups gets no
// records as arguments: sim_decl_record_new enters each one in a run-wide list, and the pass walks
// that list. Options, error flag and pointer chains are run-wide too, so each test starts from
// SetUp's values and clears up in TearDown; otherwise one test's records would be judged in the
// next.
class Records : public testing::Test {
protected:
    // Both width limits start at 32. A test that needs other limits sets them in its body, before
    // it runs the pass.
    void SetUp() override {
        sim_options_reset();
        sim_opt.max_bits = 32;
        sim_opt.maxt = 32;
        sim_error_flag = 0;
    }
    // The records go before the graph: sim_decl_records_free is handed the graph, and the
    // declaration nodes still hold the records as their user data.
    void TearDown() override {
        sim_ptr_chains_free();
        sim_decl_records_free(g);
        cdfg_free(g);
    }

    // Makes a double declaration in g.c. A directive text becomes a node of its own that hangs on
    // the declaration; with a null directive the link stays unset.
    int32_t decl(const char *name, int line, const char *directive = nullptr) {
        int32_t d = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_string(g, d, CfgDecl_NAME, name);
        cdfg_set_int(g, d, CfgDecl_VALTYPE, DECL_VALTYPE_DOUBLE);
        cdfg_set_file_name(g, d, "g.c");
        cdfg_set_line(g, d, line);
        if (directive) {
            int32_t dir = cdfg_create_node(g, INFO_DIRECTIVE);
            cdfg_set_string(g, dir, DfgDirective_STR, directive);
            cdfg_set_node(g, d, CfgDecl_DIRECTIVE, dir);
        }
        return d;
    }

    // A floating record with the four bounds and a group number.
    SimDeclRecord *record(const char *name, int line, double pos_max, double pos_min, double neg_max, double neg_min,
                          int group = 0, int op_class = 0) {
        // The positive values run from pos_max down to pos_min, the negative ones from neg_max,
        // the one nearest zero, to neg_min: 'neg' below passes 0, 0, -1, -5.0e9. Two zeros mean
        // that no value of that sign occurred. Group 0 means no group, so several records with 0
        // are judged one by one.
        int32_t d = decl(name, line);
        SimDeclRecord *r = sim_decl_record_new(d, op_class, tk_strdup(name), line, "fn", "g.c");
        r->valtype = DECL_VALTYPE_DOUBLE;
        r->is_float = 1;
        r->group_no = group;
        r->float_bounds[0] = pos_max, r->float_bounds[1] = pos_min;
        r->float_bounds[2] = neg_max, r->float_bounds[3] = neg_min;
        // The record was given its node above; this is the way back from the node to the record.
        cdfg_set_user(g, d, r);
        return r;
    }

    // Integer bits, fraction bits, shift mode and shift: "1 15 1 2" is 1 and 15 bits, mode 1,
    // shifted by 2. In the tests below mode 1 goes with small fractions, 2 with integer parts that
    // are too wide, 3 with groups kept in floating point, and 0 with neither shift nor keeping.
    static std::string format(const SimDeclRecord *r) {
        return std::to_string(r->int_bits) + " " + std::to_string(r->frac_bits) + " " + std::to_string(r->shift_mode) +
               " " + std::to_string(r->shift);
    }

    // googletest builds a new fixture object for each test, so each test has its own graph and
    // TearDown frees it once.
    CdfgGraph *g = cdfg_new();
};

TEST_F(Records, FloatKeepsGroupsThatMayExceedTheWidth) {
    // The two limits differ to show which one judges a record. 40000 needs 16 bits and a sign, 17
    // in all: too many for mul at 16, but within the 32 that apply to div through its operation
    // class 4.
    sim_opt.max_bits = 16;
    sim_opt.maxt = 32;
    SimDeclRecord *big = record("big", 3, 3.0e9, 1, 0, 0);
    SimDeclRecord *neg = record("neg", 4, 0, 0, -1, -5.0e9);
    SimDeclRecord *div = record("div", 5, 40000, 1, 0, 0, 0, 4);       // judged with MaxT 32
    SimDeclRecord *mul = record("mul", 6, 40000, 1, 0, 0);              // judged with max 16
    SimDeclRecord *zero = record("zero", 7, 0, 0, 0, 0);
    SimDeclRecord *fixed = record("fixed", 8, 3.0e9, 1, 0, 0);
    // Same bounds as big, but a format set by directive stands, so the record is neither marked
    // nor warned about.
    fixed->is_directive = 1;
    // 100 alone would fit 16 bits, but -70000 needs 17 and a sign. The group gets one verdict, so
    // pair_a is kept in floating point as well and has its own warning.
    SimDeclRecord *pair_a = record("pair_a", 9, 100, 1, 0, 0, 2);
    SimDeclRecord *pair_b = record("pair_b", 10, 0, 0, -1, -70000, 2);
    testing::internal::CaptureStdout();
    sim_keep_float_groups(g);
    std::string out = testing::internal::GetCapturedStdout();
    const char *w = "selvik:Warning:The value of an integer part may exceed the maximum bit. Therefore, it does not "
                    "change into a fixed decimal point. ";
    // Groups newest first (the record list is newest first, so the oldest
    // record's group leads); a group's members newest first.
    EXPECT_EQ(out, std::string(w) + "'g.c:3:big'\n" + w + "'g.c:4:neg'\n" + w + "'g.c:6:mul'\n" + w +
                       "'g.c:9:pair_a'\n" + w + "'g.c:10:pair_b'\n");
    for (SimDeclRecord *r : {big, neg, mul, pair_a, pair_b}) EXPECT_EQ(r->shift_mode, 3) << r->name;
    for (SimDeclRecord *r : {div, zero, fixed}) EXPECT_EQ(r->shift_mode, 0) << r->name;
}

TEST_F(Records, ShiftedFormatsOfGroups) {
    struct Case {
        int max;
        double bounds[4];
        int op_class;
        const char *format;
    } cases[] = {
        {16, {0.1, 0.01, 0, 0}, 0, "1 15 1 2"},
        {16, {0.3, 0.3, 0, 0}, 0, "0 0 0 0"},          // a bound above 0.25: no fraction shift
        {32, {0.1, 0.01, -0.001, -0.2}, 0, "1 31 1 1"},
        {60, {1e-12, 1e-13, 0, 0}, 0, "1 59 1 4"},      // the shift keeps the width within 64
        {32, {3.0e9, 1, 0, 0}, 0, "32 0 2 1"},
        {32, {0, 0, -1, -5.0e9}, 0, "32 0 2 2"},        // caught by its most negative bound
        {16, {40000, 1, 0, 0}, 4, "0 0 0 0"},          // division: width MaxT 32
        {32, {1e30, 1, 0, 0}, 0, "32 0 2 32"},          // beyond 64 bits: at most 65 with the sign
        {32, {0, 0, 0, 0}, 0, "0 0 0 0"},
        {32, {5, 1, 0, 0}, 0, "0 0 0 0"},
    };
    for (const Case &c : cases) {
        // The pass walks the whole list, so the record of the previous row must go first. On the
        // first row there is nothing to free.
        sim_decl_records_free(g);
        sim_opt.max_bits = c.max;
        sim_opt.maxt = 32;
        SimDeclRecord *r = record("v", 1, c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3], 0, c.op_class);
        sim_shift_groups();
        EXPECT_EQ(format(r), c.format) << c.max << " " << c.bounds[0] << " " << c.bounds[3];
    }
}

TEST_F(Records, FloatKeptGroupsTakeNoPartInShifting) {
    // With float_keep set, big must end in mode 3 and be passed over by the shifting, which would
    // otherwise give its 3.0e9 mode 2 and shift 1, as in the table above.
    sim_opt.float_keep = 1;
    sim_opt.ec = 1;
    SimDeclRecord *big = record("big", 3, 3.0e9, 1, 0, 0);
    // 33 is what 3.0e9 needs with its sign; the update is expected to cut it to the maximum of 32.
    big->int_bits = 33;
    SimDeclRecord *small = record("small", 4, 0.1, 0.01, 0, 0);
    small->int_bits = 1;
    testing::internal::CaptureStdout();
    sim_update_declare_table(g, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("'g.c:3:big'"), std::string::npos) << out;
    EXPECT_EQ(format(big), "32 0 3 0");
    EXPECT_EQ(format(small), "1 31 1 2");
    EXPECT_EQ(sim_error_flag, 0);
}

// Two dynamic objects and a declared variable in one pointer group: the
// variable's fixedp directive gives all three its format and the group's
// number.
TEST_F(Records, PointerGroupSharesTheDirectiveFormat) {
    VartabTables *tables = vartab_new();
    VartabScope *file = vartab_file(tables, "g.c", 0);
    VartabScope *function = vartab_function(tables, "fn", 0);
    // 16 bits in all, 4 of them fraction, leave 12 integer bits. The line number is 12 as well: in
    // the expected texts below the first 12 is the line, the second the integer bits.
    int32_t alloc = decl("buf", 12, "fixedp 16 4");
    SimDeclRecord *var = sim_decl_record_new(alloc, 0, tk_strdup("buf"), 12, "fn", "g.c");
    var->valtype = DECL_VALTYPE_DOUBLE;
    var->is_float = 1;
    cdfg_set_user(g, alloc, var);
    VartabEntry *e1 = vartab_new_entry(tables, "obj1"), *e2 = vartab_new_entry(tables, "obj2");
    VartabEntry *member = vartab_new_entry(tables, "obj1.m");
    member->parent = e1;
    for (VartabEntry *e : {e1, e2, member}) {
        e->storage = VARTAB_DYNAMIC;
        e->file = file;
        e->function = function;
        e->decl_id = alloc;
    }
    // A member is either a table entry or a graph node. The declared variable has no entry here
    // and is given by its node alone.
    auto element = [](int group, VartabEntry *entry, int32_t node) {
        auto *c = new PtrGroupChain{};
        c->group_no = group;
        c->member = new PtrGroupMember{entry, node};
        return c;
    };
    PtrGroupChain *first = element(1, e1, 0);
    first->chain_next = element(1, member, 0);
    first->chain_next->chain_next = element(1, nullptr, alloc);
    first->chain_next->chain_next->chain_next = element(1, e2, 0);
    // The chain now belongs to the run-wide list, which TearDown frees.
    sim_ptr_chains = first;

    sim_update_declare_table(g, nullptr);
    std::string dyn;
    for (SimDeclRecord *r = sim_dyn_list; r; r = r->next)
        dyn += std::string(r->name) + " " + r->function_name + " " + r->file_name + " " + std::to_string(r->line) + " " +
               format(r) + " " + std::to_string(r->group_no) + " " + std::to_string(r->is_directive) + "\n";
    // Newest first, so the reverse of the chain. The variable in the chain already has its record
    // and adds none here.
    EXPECT_EQ(dyn, "obj2 fn g.c 12 12 4 0 0 1 1\nobj1.m fn g.c 12 12 4 0 0 1 1\nobj1 fn g.c 12 12 4 0 0 1 1\n");
    EXPECT_EQ(format(var) + " " + std::to_string(var->group_no), "12 4 0 0 1");
    // The chain element is linked to the record made for it: obj1 came first, so it stands third.
    EXPECT_EQ(first->record, sim_dyn_list->next->next);
    vartab_free(tables);
}

} // namespace

namespace {

// Arithmetic casts change by value type and sign: double gives bvn_Fixed, unsigned int bvn_UInt,
// signed char bvn_Int. The const and volatile set on the first two must be gone afterwards.
TEST(RetypeCast, CastsTakeTheClassesOrRegisterTheirStruct) {
    CdfgGraph *g = cdfg_new();
    auto spec = [g](int valtype, int sign, int qualifier) {
        int32_t s = cdfg_create_node(g, DFG_SPEC);
        cdfg_set_int(g, s, DfgSpec_VALTYPE, valtype);
        cdfg_set_int(g, s, DfgSpec_SIGNED, sign);
        cdfg_set_int(g, s, DfgSpec_QUALITI, qualifier);
        return s;
    };
    int32_t d = spec(DECL_VALTYPE_DOUBLE, DECL_SIGNED, CDFG_QUAL_CONST);
    int32_t u = spec(DECL_VALTYPE_INT, DECL_UNSIGNED, CDFG_QUAL_VOLATILE);
    int32_t i = spec(DECL_VALTYPE_CHAR, DECL_SIGNED, 0);
    for (int32_t s : {d, u, i}) sim_retype_cast(g, s);
    EXPECT_STREQ(cdfg_get_string(g, d, DfgSpec_TYPESTR), "bvn_Fixed");
    EXPECT_STREQ(cdfg_get_string(g, u, DfgSpec_TYPESTR), "bvn_UInt");
    EXPECT_STREQ(cdfg_get_string(g, i, DfgSpec_TYPESTR), "bvn_Int");
    EXPECT_EQ(cdfg_get_int(g, d, DfgSpec_QUALITI), 0);
    EXPECT_EQ(cdfg_get_int(g, u, DfgSpec_QUALITI), 0);

    // Only the file name tells the two structs apart. The casts to the one from a.c share a single
    // registered type that lists both as users; the cast to the one under /usr/include keeps its
    // const and gets no type string.
    int32_t own = cdfg_create_node(g, CFG_STRUCT), system = cdfg_create_node(g, CFG_STRUCT);
    cdfg_set_file_name(g, own, "a.c");
    cdfg_set_file_name(g, system, "/usr/include/stdio.h");
    int32_t s1 = spec(DECL_VALTYPE_STRUCT, 0, CDFG_QUAL_CONST), s2 = spec(DECL_VALTYPE_STRUCT, 0, 0),
            s3 = spec(DECL_VALTYPE_STRUCT, 0, CDFG_QUAL_CONST);
    cdfg_set_node(g, s1, DfgSpec_STRUCTNODE, own);
    cdfg_set_node(g, s2, DfgSpec_STRUCTNODE, own);
    cdfg_set_node(g, s3, DfgSpec_STRUCTNODE, system);
    for (int32_t s : {s1, s2, s3}) sim_retype_cast(g, s);
    ASSERT_EQ(sim_struct_type_count(), 1);
    SimStructType *t = sim_struct_type_at(0);
    EXPECT_EQ(t->definition, own);
    EXPECT_EQ(t->users, (std::vector<int32_t>{s1, s2}));
    EXPECT_EQ(cdfg_get_int(g, s1, DfgSpec_QUALITI), 0);
    EXPECT_EQ(cdfg_get_int(g, s3, DfgSpec_QUALITI), CDFG_QUAL_CONST);
    EXPECT_EQ(cdfg_get_string(g, s3, DfgSpec_TYPESTR), nullptr);
    // The registered types are run-wide and hold node numbers of this graph, so they are dropped
    // together with it.
    sim_struct_types_free();
    cdfg_free(g);
}

} // namespace
