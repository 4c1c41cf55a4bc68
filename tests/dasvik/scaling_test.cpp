// Literal scaling, its suffixes, the shift builders and the helper names, on
// nodes of a graph made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "rewrite.h"

namespace {

// Gives each test a new graph and freshly reset options. Some tests also set process-wide
// switches, so teardown zeroes constTargetWidth and unsignedRoundEnabled to keep one test's
// setting from changing the next one's literals or helper names.
class Scaling : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because the word types are derived from the options; a test that
        // changes maxBits has to derive them again.
        dsp_options_reset();
        dsp_derive_word_types();
        g = cdfg_new();
    }
    void TearDown() override {
        // This call takes the graph, so it has to run before cdfg_free.
        dsp_var_records_free(g);
        cdfg_free(g);
        constTargetWidth = 0;
        unsignedRoundEnabled = 0;
    }
    int32_t literal(const char *text) { return cdx_create_const(g, text, 0, 3, 32, 0, 0); }
    std::string text(int32_t n) { return cdfg_get_string(g, n, DfgInputCnst_STRVALUE); }
    // Scaling rewrites the literal's text in its node, so every call starts from a new one. F is
    // the number of stored fraction bits, P the precision that is rounded to.
    std::string scaled(const char *t, int F, int P, int mode) {
        int32_t n = literal(t);
        dsp_scale_constant(g, n, F, P, mode);
        return text(n);
    }
    CdfgGraph *g = nullptr;
};

TEST_F(Scaling, RoundingModes) {
    // Indexed by mode. 0.1 * 256 is 25.6: mode 0 cuts toward zero, 1 and 2 go to the nearest, 3
    // goes up and 4 goes down, so modes 3 and 4 swap their results for -25.6.
    const std::vector<std::string> positive = {"25", "26", "26", "26", "25"}, negative = {"-25", "-26", "-26", "-25", "-26"};
    for (int mode = 0; mode <= 4; ++mode) {
        EXPECT_EQ(scaled("0.1", 8, 8, mode), positive[mode]) << mode;
        EXPECT_EQ(scaled("-0.1", 8, 8, mode), negative[mode]) << mode;
    }
    // Precision 4 stored with 8 bits: a multiple of 16.
    EXPECT_EQ(scaled("0.1", 8, 4, 4), "16");
    // 0.1 at 4 bits is 1.6; rounded up to 2 and moved to 8 bits it is 2 * 16 = 32.
    EXPECT_EQ(scaled("0.1", 8, 4, 3), "32");
    EXPECT_EQ(scaled("0.1", 8, 4, 1), "32");
    EXPECT_EQ(scaled("0.1", 8, 4, 7), "16"); // an unknown mode truncates
    // A precision above the stored bits rounds at the stored bits, in every
    // mode: 0.1 at 4 bits is 1.6.
    for (int mode = 0; mode <= 4; ++mode) EXPECT_EQ(scaled("0.1", 4, 8, mode), mode == 0 || mode == 4 ? "1" : "2") << mode;
    // Ties to even at F = P = 0.
    EXPECT_EQ(scaled("2.5", 0, 0, 2), "2");
    EXPECT_EQ(scaled("3.5", 0, 0, 2), "4");
    EXPECT_EQ(scaled("-2.5", 0, 0, 2), "-2");
    // Just above the tie, so the nearest value wins over the even one.
    EXPECT_EQ(scaled("2.5000001", 0, 0, 2), "3");
    EXPECT_EQ(scaled("-2.7", 0, 0, 0), "-2");
}

TEST_F(Scaling, SingleFloatLiteralsRoundFirst) {
    // At 30 bits 0.1 truncates to 107374182, while the nearest single float gives exactly
    // 107374184.
    int64_t d = std::stoll(scaled("0.1", 30, 30, 0)), f = std::stoll(scaled("0.1f", 30, 30, 0));
    EXPECT_EQ(f - d, 2);
    // With grunFloat set, a literal without the f suffix is rounded to single float too.
    dsp_opt.grunFloat = 1;
    EXPECT_EQ(std::stoll(scaled("0.1", 30, 30, 0)), f);
}

TEST_F(Scaling, Suffixes) {
    // W = 32.
    EXPECT_EQ(scaled("0.5", 40, 40, 0), "549755813888LL");
    // The value is 0, so the suffix here comes from F alone.
    EXPECT_EQ(scaled("0.0000000001", 33, 33, 0), "0LL"); // F at or above W
    EXPECT_EQ(scaled("2.0", 8, 8, 0), "512");
    EXPECT_EQ(scaled("2.0LL", 8, 8, 0), "512LL");
    EXPECT_EQ(scaled("2.0uLL", 8, 8, 0), "512LL");
    EXPECT_EQ(scaled("2.0L", 8, 8, 0), "512");
    // A target wider than the word forces LL even though 512 and F = 8 both fit.
    constTargetWidth = 40;
    EXPECT_EQ(scaled("2.0", 8, 8, 0), "512LL");
    constTargetWidth = 0;
    // W = 16: L, also for a value too large for 16 bits at any F.
    dsp_opt.maxBits = 16;
    dsp_derive_word_types();
    // 200 * 256 = 51200 is above 32767, the largest signed 16-bit value.
    EXPECT_EQ(scaled("200.0", 8, 8, 0), "51200L");
    EXPECT_EQ(scaled("2.0", 8, 8, 0), "512");
    EXPECT_EQ(scaled("0.5", 16, 16, 0), "32768L");
}

TEST_F(Scaling, IntegerLiterals) {
    struct Case {
        const char *text;
        int n;
        // Hexadecimal text stays hexadecimal, while octal 010 is read as 8 and comes back as
        // decimal 16. 1 << 31 no longer fits a signed 32-bit int and gets LL.
        const char *up;
    } ups[] = {{"5", 3, "40"}, {"0x10", 4, "0x100"}, {"0x10", 32, "0x1000000000LL"}, {"3", 12, "12288"},
               {"1", 31, "2147483648LL"}, {"010", 1, "16"}};
    for (const Case &c : ups) {
        int32_t n = literal(c.text);
        dsp_scale_int_up(g, n, c.n);
        EXPECT_EQ(text(n), c.up) << c.text << " << " << c.n;
    }
    // 100 / 8 is 12.5, a tie: mode 2 picks the even 12, mode 1 goes up to 13, mode 0 truncates.
    for (auto [mode, down] : {std::pair{2, "12"}, {1, "13"}, {0, "12"}}) {
        int32_t n = literal("100");
        dsp_scale_int_down(g, n, 3, mode);
        EXPECT_EQ(text(n), down) << mode;
    }
}

TEST_F(Scaling, SignedWidth) {
    const int64_t values[] = {0, 1, 3, 4, 5, -4};
    // Zero takes 1 bit; the others match log2 of the magnitude rounded up, plus 2. For 5 that is 3
    // + 2 = 5, and -4 gets the same 4 as 4.
    const int widths[] = {1, 2, 4, 4, 5, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dsp_signed_width(values[i]), widths[i]) << values[i];
}

TEST_F(Scaling, ShiftBuildersAndHelperNames) {
    int32_t x = literal("7");
    // A zero count hands back the operand itself, whereas the "always" builder still creates a
    // shift node.
    EXPECT_EQ(dsp_make_rshift(g, x, 0, 0), x);
    int32_t s = dsp_make_rshift_always(g, x, 0, 0);
    EXPECT_NE(s, x);
    EXPECT_EQ(cdfg_get_int(g, s, DfgOpe_TYPE), CALC_RightShift);
    int32_t w = dsp_make_lshift(g, literal("1"), 2, 1);
    EXPECT_EQ(cdfg_kind(g, cdfg_get_node(g, w, DfgOpe_LEFT)), DFG_SPEC); // cast to the double word first

    auto name = [&](int32_t call) { return std::string(cdfg_get_string(g, call, DfgFuncCall_NAME)); };
    OperandFormat f{};
    f.roundMode = 1;
    // Cleared by hand so the checks below can tell that the flag rises when a helper call is
    // emitted and stays 0 when nothing is dropped.
    dsp_header_flags.rnd_func = 0;
    int32_t v = literal("9");
    EXPECT_EQ(dsp_emit_lsft(g, &f, v, 0, 0), v); // nothing to drop
    EXPECT_EQ(dsp_header_flags.rnd_func, 0);
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 0)), "_fixedIntLsftRnd");
    EXPECT_EQ(dsp_header_flags.rnd_func, 1);
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 1)), "_fixedInt64LsftRnd");
    // Sign 2 marks an unsigned format. In mode 1 the shift helper keeps its signed name until
    // unsignedRoundEnabled is set; the Floor helpers of mode 4 need no such switch.
    f.sign = 2;
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 0)), "_fixedIntLsftRnd");
    unsignedRoundEnabled = 1;
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 0)), "_fixedUIntLsftRnd");
    unsignedRoundEnabled = 0;
    EXPECT_EQ(name(dsp_emit_mask(g, &f, literal("9"), 2, 0)), "_fixedIntMaskRnd"); // never unsigned in mode 1
    f.roundMode = 4;
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 0)), "_fixedUIntLsftFloor");
    EXPECT_EQ(name(dsp_emit_mask(g, &f, literal("9"), -1, 0)), "_fixedUIntMaskFloor"); // a negative count still calls
    // An unknown mode falls back to the truncating helper, as it does for literals.
    f.roundMode = 7;
    f.sign = 0;
    EXPECT_EQ(name(dsp_emit_lsft(g, &f, literal("9"), 4, 0)), "_fixedIntLsftTrn");
    // Overflow: only a marked format; 64-bit names above the word; unsigned names for unsigned formats.
    OperandFormat o{};
    // 20 + 12 = 32 bits just fills the word and selects the 32-bit helper; 21 integer bits make 33
    // and select the 64-bit one.
    o.intBits = 20;
    o.fracBits = 12;
    o.overflowMode = 1;
    int32_t y = literal("9");
    EXPECT_EQ(dsp_emit_overflow(g, y, &o, 0), y);
    o.overflowMark = 1;
    EXPECT_EQ(name(dsp_emit_overflow(g, literal("9"), &o, 0)), "_fixedInt32Sat");
    o.overflowMode = 0;
    EXPECT_EQ(name(dsp_emit_overflow(g, literal("9"), &o, 0)), "_fixedInt32Wrp");
    o.intBits = 21;
    EXPECT_EQ(name(dsp_emit_overflow(g, literal("9"), &o, 0)), "_fixedInt64Wrp");
    o.sign = 2;
    EXPECT_EQ(name(dsp_emit_overflow(g, literal("9"), &o, 0)), "_fixedUInt64Wrp");
}

// A cast to a floating type keeps a double-word operand's width.
TEST_F(Scaling, CastsToFloatingTypes) {
    // A variable still declared double makes the cast an int.
    for (auto [declared, expected] : {std::pair{int(DECL_VALTYPE_LONGLONG), int(DECL_VALTYPE_LONGLONG)},
                                      {int(DECL_VALTYPE_INT), int(DECL_VALTYPE_INT)},
                                      {int(DECL_VALTYPE_DOUBLE), int(DECL_VALTYPE_INT)}}) {
        int32_t decl = cdx_create_node_like(g, CFG_DECLARE, 0);
        cdfg_set_int(g, decl, CfgDecl_VALTYPE, declared);
        int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
        cdfg_set_string(g, var, DfgPort_NAME, "acc");
        cdfg_set_node(g, var, DfgPort_DECL, decl);
        int32_t spec = cdx_create_node_like(g, DFG_SPEC, 0);
        cdfg_set_int(g, spec, DfgSpec_VALTYPE, DECL_VALTYPE_DOUBLE);
        // The cast reaches its operand through this link and the operand's type through
        // DfgPort_DECL, so both must be set before the retype.
        dsp_set_next(g, spec, var);
        dsp_retype_spec(g, spec);
        EXPECT_EQ(cdfg_get_int(g, spec, DfgSpec_VALTYPE), expected) << declared;
    }
}

} // namespace
