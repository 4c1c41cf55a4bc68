// The width helpers and the final widths of profiled records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cdfg.h"
#include "profile_result.h"
#include "sim_decl_table.h"
#include "sim_numbers.h"
#include "sim_options.h"
#include "sim_update.h"
#include "testutil.h"
#include "toolkit.h"

namespace {

TEST(WidthHelpers, BitsAndTruncation) {
    // Zero still counts as one bit. Otherwise the width reaches the highest set bit, so 3 (binary
    // 11) gives 2 and 4 (binary 100) gives 3.
    struct {
        uint64_t v;
        int bits;
    } magnitudes[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {UINT64_MAX, 64}, {uint64_t{1} << 63, 64}};
    for (auto c : magnitudes) EXPECT_EQ(sim_bits_for_magnitude(c.v), c.bits) << c.v;
    // Negative widths are the shortest two's complement form, sign bit included: -4 fits in 3 bits
    // as 100, while -5 needs 4 as 1011.
    struct {
        int64_t v;
        int bits;
    } negatives[] = {{-1, 1}, {-2, 2}, {-3, 3}, {-4, 3}, {-5, 4}, {INT64_MIN, 64}};
    for (auto c : negatives) EXPECT_EQ(sim_bits_for_negative(c.v), c.bits) << c.v;
    EXPECT_EQ(sim_trunc_int64(-2.9L), -2);
    // Values beyond the int64_t range, infinity and NaN give INT64_MIN. The last check reaches the
    // same result legitimately, so a caller cannot tell the two apart by the value alone.
    EXPECT_EQ(sim_trunc_int64(1e19L), INT64_MIN);
    EXPECT_EQ(sim_trunc_int64(INFINITY), INT64_MIN);
    EXPECT_EQ(sim_trunc_int64(NAN), INT64_MIN);
    EXPECT_EQ(sim_trunc_int64(-9223372036854775808.0L), INT64_MIN);
}

struct WidthCase {
    const char *name;
    int valtype;
    int sign;            // of the declaration
    // A null profile makes the row write an empty file, so the record has no measurement and both
    // widths stay 0.
    const char *profile; // the profile line's integer bits and type word
    int max, rnd_w;
    int int_bits, frac_bits;
    const char *message; // printed line, "" for none
};

// Profile rows through the update: final integer and fraction bits.
TEST(ProfileUpdate, FinalWidthsOfProfiledRecords) {
    // Signed rows gain rnd_w integer bits: 5 becomes 6 with 1, and 8 with 3. For d5 the fraction
    // takes the rest, 32 - 6 = 26, but ull40 stops at 40 + 22 = 62 of 64. d40 exceeds 32, so it is
    // clamped to 32 and 0 and reported with its profiled 40.
    const WidthCase cases[] = {
        {"d5", DECL_VALTYPE_DOUBLE, DECL_SIGNED, "5 sfloat", 32, 1, 6, 26, ""},
        {"i20", DECL_VALTYPE_INT, DECL_SIGNED, "20 sint", 32, 1, 21, 11, ""},
        {"ld10", 11, DECL_SIGNED, "10 sfloat", 96, 1, 11, 48, ""},
        {"ld30", 11, DECL_SIGNED, "30 sfloat", 96, 1, 31, 46, ""},
        {"ull40", DECL_VALTYPE_LONGLONG, DECL_UNSIGNED, "40 uint", 64, 1, 40, 22, ""},
        {"d40", DECL_VALTYPE_DOUBLE, DECL_SIGNED, "40 sfloat", 32, 1, 32, 0,
         "selvik error : Over bit width f.c:fn:7:d40 40\n"},
        {"w3", DECL_VALTYPE_DOUBLE, DECL_SIGNED, "5 sfloat", 32, 3, 8, 24, ""},
        {"none", DECL_VALTYPE_DOUBLE, DECL_SIGNED, nullptr, 32, 1, 0, 0, ""},
    };
    for (const WidthCase &c : cases) {
        sim_options_reset();
        sim_opt.max_bits = c.max;
        sim_opt.maxt = c.max;
        sim_opt.rnd_w = c.rnd_w;
        // The flag is global and d40 raises it, so without this the next row would fail.
        sim_error_flag = 0;
        testutil::ScratchDir dir;
        std::string line = c.profile ? std::string("!") + c.name + " " + c.profile + " 7 fn f.c 3 1 0 0 ;\n" : "";
        testutil::write_file(dir.file("p.pfl"), line);
        ProfileTable *profile = prof_read(dir.file("p.pfl").c_str());
        ASSERT_NE(profile, nullptr);
        CdfgGraph *g = cdfg_new();
        int32_t decl = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_string(g, decl, CfgDecl_NAME, c.name);
        cdfg_set_int(g, decl, CfgDecl_VALTYPE, c.valtype);
        cdfg_set_int(g, decl, CfgDecl_SIGNED, c.sign);
        SimDeclRecord *r = sim_decl_record_new(decl, 0, tk_strdup(c.name), 7, "fn", "f.c");
        r->valtype = c.valtype;
        r->is_float = sim_valtype_is_float(c.valtype);
        // The update receives just the graph and the profile, so it reaches the record through
        // this node.
        cdfg_set_user(g, decl, r);
        testing::internal::CaptureStdout();
        sim_update_declare_table(g, profile);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r->int_bits, c.int_bits) << c.name;
        EXPECT_EQ(r->frac_bits, c.frac_bits) << c.name;
        EXPECT_EQ(out, c.message) << c.name;
        EXPECT_EQ(sim_error_flag, *c.message ? 1 : 0) << c.name;
        // The records are found through the graph, so they go before it, and after the last read
        // of r.
        sim_decl_records_free(g);
        cdfg_free(g);
        tk_hash_free(profile);
    }
}

} // namespace
