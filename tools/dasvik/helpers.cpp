// Calls of the rounding, masking and overflow helpers of dsp_rnd.h.
#include <cstdio>
#include <string>

#include "cdfg_edit.h"
#include "rewrite.h"

// Raising rnd_func here makes dsp_copy_helper_headers copy dsp_rnd.h next to the output.
DspHeaderFlags dsp_header_flags;
// Lets dsp_emit_lsft pick the unsigned helpers for rounding modes 1 and 2; dsp_emit_mask does not
// consult it.
int unsignedRoundEnabled = 0;

namespace {

const char *rounding_name(int mode) {
    switch (mode) {
    case 1: return "Rnd";
    case 2: return "RndEven";
    case 3: return "Ceiling";
    case 4: return "Floor";
    default: return "Trn";
    }
}

// "_fixed" + Int/UInt + (64 for the double word) + kind + rounding.
std::string helper_name(bool is_unsigned, bool dword, const char *kind, int mode) {
    // For example, unsigned, double word, "Lsft" and mode 2 give "_fixedUInt64LsftRndEven".
    return std::string("_fixed") + (is_unsigned ? "UInt" : "Int") + (dword ? "64" : "") + kind + rounding_name(mode);
}

int32_t argument(CdfgGraph *g, int32_t value, int32_t position) {
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, position);
    dsp_set_child(g, info, DfgPortInfo_SIGNAL, value);
    return info;
}

// Builds name(x, n). Wrapping x as an argument re-links it, so a caller that wants the call in x's
// old place must note that place beforehand.
int32_t call_node(CdfgGraph *g, const char *name, int32_t x, int n) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, x);
    cdfg_set_string(g, call, DfgFuncCall_NAME, name);
    int32_t first = argument(g, x, x);
    int32_t second = argument(g, cdx_create_const(g, nullptr, n, 3, 32, x, 1), x);
    dsp_set_next(g, first, second);
    dsp_set_child(g, call, DfgFuncCall_ARGLIST, first);
    dsp_header_flags.rnd_func = 1;
    return call;
}

// Modes outside 1 to 4 are treated as 0, which selects the "Trn" helpers.
bool known_mode(int mode) { return mode >= 1 && mode <= 4; }

} // namespace

int32_t dsp_make_helper_call(CdfgGraph *g, const char *name, int32_t x, int n, int dw) {
    int32_t call = call_node(g, name, x, n);
    cdfg_set_int(g, call, DfgFuncCall_FUNC_RETTYPE, dw ? dsp_opt.dwordType : DECL_VALTYPE_INT);
    return call;
}

int32_t dsp_emit_lsft(CdfgGraph *g, OperandFormat *f, int32_t x, int n, int dw) {
    // An operand that is already a double word forces the 64-bit helper, even when the caller
    // asked for the single word.
    if (!dw && dsp_expr_valtype(g, x) == dsp_opt.dwordType) dw = 1;
    if (n <= 0) return x;
    int mode = known_mode(f->roundMode) ? f->roundMode : 0;
    // With sign 2, mode 1 and the switch off, the result is the signed "_fixedIntLsftRnd".
    bool is_unsigned = f->sign == 2 && ((mode != 1 && mode != 2) || unsignedRoundEnabled);
    return dsp_make_helper_call(g, helper_name(is_unsigned, dw, "Lsft", mode).c_str(), x, n, dw);
}

int32_t dsp_emit_mask(CdfgGraph *g, OperandFormat *f, int32_t x, int n, int dw) {
    if (!dw && dsp_expr_valtype(g, x) == dsp_opt.dwordType) dw = 1;
    if (n == 0) return x;
    int mode = known_mode(f->roundMode) ? f->roundMode : 0;
    // Modes 1 and 2 use the signed helper here whatever the sign.
    bool is_unsigned = f->sign == 2 && mode != 1 && mode != 2;
    return dsp_make_helper_call(g, helper_name(is_unsigned, dw, "Mask", mode).c_str(), x, n, dw);
}

// An unsigned format wraps modulo 2^w or clamps to [0, 2^w - 1]: the signed
// helpers would turn its upper half negative.
int32_t dsp_emit_overflow(CdfgGraph *g, int32_t x, const OperandFormat *f, int dw) {
    // Without the mark x itself comes back, so callers can compare the result with x to see
    // whether anything has to be replaced.
    if (!f->overflowMark) return x;
    int width = f->intBits + f->fracBits;
    // With wordBits 32, 16 integer and 20 fraction bits make 36, so a signed saturating format
    // gets "_fixedInt64Sat"; a width of exactly 32 stays with the 32-bit helper unless dw is set.
    bool wide = width > dsp_opt.wordBits || dw;
    std::string name = std::string("_fixed") + (f->sign == 2 ? "UInt" : "Int") + (wide ? "64" : "32") +
                       (f->overflowMode ? "Sat" : "Wrp");
    return call_node(g, name.c_str(), x, width);
}

// A value the DSP output would have to cut below the precision the
// simulation verified: the run fails rather than write C that computes
// something else.
void dsp_report_too_wide(CdfgGraph *g, const char *what, int bits, int32_t node) {
    const char *function = dsp_current_function ? cdfg_get_string(g, dsp_current_function, CfgFunc_NAME) : nullptr;
    std::printf("dasvik error : %s in '%s' (line %d) needs %d bits, more than the double word holds: the DSP "
                "output cannot compute what was simulated; lower -max or choose another output style\n",
                what, function ? function : "", node ? cdfg_line(g, node) : 0, bits);
    // Only the flag is set and control returns, so the caller carries on after the message.
    dsp_opt.errorFlag = 1;
}
