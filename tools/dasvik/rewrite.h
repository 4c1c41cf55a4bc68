// The expression rewrite: operand formats, literal scaling, shift builders,
// the rounding and overflow helper calls, and the passes that align
// assignments, operators, returns and initialisers to their formats.
#pragma once

#include <cstdint>

#include "dasvik.h"

struct OperandFormat {
    int32_t node;
    int fixed;
    int sign;          // 2 unsigned
    int isConstant;
    int pointerDepth;
    int intBits;
    int fracBits;
    int ownFracBits;
    int widthMode;
    int shift;
    int roundMode;
    int overflowMode;
    int overflowMark;
    DspVarRecord *record;
};

// Run-wide switches set around one piece of work.
extern int constTargetWidth;
extern int unsignedRoundEnabled;
// The helper headers the output calls.
struct DspHeaderFlags {
    int mul_func, mul_func_longlong;
    int div_func, div_func_longlong;
    int dword_mul, dword_mul_longlong;
    int mul_dword;
    int rnd_func;
    int ecalc_func, ecalc_func_longlong;
};

extern DspHeaderFlags dsp_header_flags;

// The operand fields of a record, or the defaults of a value without one
// (`fixed_without` then says whether it still counts as fixed point).
void dsp_fill_operand_format(OperandFormat *f, DspVarRecord *r, int fixed_without);

// The record of a declaration; an extern of a global defined elsewhere
// stands for the definition.
DspVarRecord *dsp_decl_record(CdfgGraph *g, int32_t decl);
// The last port of an operand's member-access chain (the operand itself without one).
int32_t dsp_last_member(CdfgGraph *g, int32_t operand);

int dsp_format_of_operand(CdfgGraph *g, int32_t node, OperandFormat *f);
OperandFormat *dsp_format_of_constant(CdfgGraph *g, int32_t node, OperandFormat *f);
OperandFormat *dsp_format_of_return(CdfgGraph *g, int32_t function, OperandFormat *f);
// Either operand format of a node: a literal or a reference.
void dsp_format_of_node(CdfgGraph *g, int32_t node, OperandFormat *f);
// The operands of a binary operation: the last nodes of its two chains, their
// formats and the target's (all zero without a target); false when an
// operand is a pointer.
bool dsp_binary_formats(CdfgGraph *g, int32_t op, int32_t target, int32_t *Ln, int32_t *Rn, OperandFormat *L,
                        OperandFormat *R, OperandFormat *T);

int dsp_needs_dword(const OperandFormat *a, const OperandFormat *b);
int64_t dsp_round_scaled(double x, int mode, int F, int P);
int dsp_signed_width(int64_t v);
int dsp_has_ll_suffix(const char *text);
int dsp_scale_constant(CdfgGraph *g, int32_t literal, int F, int P, int mode);
int dsp_scale_int_down(CdfgGraph *g, int32_t literal, int n, int mode);
int dsp_scale_int_up(CdfgGraph *g, int32_t literal, int n);
int32_t dsp_make_rshift(CdfgGraph *g, int32_t x, int n, int dw);
int32_t dsp_make_lshift(CdfgGraph *g, int32_t x, int n, int dw);
int32_t dsp_make_rshift_always(CdfgGraph *g, int32_t x, int n, int dw);
int32_t dsp_cast_to_dword(CdfgGraph *g, int32_t x);

int32_t dsp_make_helper_call(CdfgGraph *g, const char *name, int32_t x, int n, int dw);
int32_t dsp_emit_lsft(CdfgGraph *g, OperandFormat *f, int32_t x, int n, int dw);
int32_t dsp_emit_mask(CdfgGraph *g, OperandFormat *f, int32_t x, int n, int dw);
int32_t dsp_emit_overflow(CdfgGraph *g, int32_t x, const OperandFormat *f, int dw);
// Rounding shifts and masks of int locals whose every value has the dropped
// bits zero become plain shifts and plain reads.
void dsp_exact_shifts(CdfgGraph *g);
// An operation whose exact value does not fit the double word: the message,
// and the run ends with an error.
void dsp_report_too_wide(CdfgGraph *g, const char *what, int bits, int32_t node);

// Links: a chain as an attribute of a node, or as the next of a node.
void dsp_set_child(CdfgGraph *g, int32_t parent, int32_t attr, int32_t chain);
void dsp_set_next(CdfgGraph *g, int32_t node, int32_t chain);
// The value type of an expression (cdx_expr_type).
int dsp_expr_valtype(CdfgGraph *g, int32_t node);

// Pass state of the expression rewrite.
extern int32_t dsp_current_function;
extern int32_t dsp_current_operation;
extern int dsp_comparison_flag;

int dsp_convert_expressions(CdfgGraph *g, InfoTable *info);
int32_t dsp_align_result(CdfgGraph *g, int32_t target, int mode, int32_t x, OperandFormat T, int d, int s);
// A value of format S brought to the target's format T (both plain, not in a
// shift form): rounded once by T's mode where it loses precision, truncated
// toward zero into an integer; 0 when nothing is to be done.
int32_t dsp_align_value(CdfgGraph *g, int32_t r, OperandFormat T, const OperandFormat &S);
// A literal of format C rewritten as the scaled integer a target of format T
// takes: at its own precision first, as the simulation holds the constant.
void dsp_scale_literal_to(CdfgGraph *g, int32_t r, const OperandFormat &T, const OperandFormat &C);
void dsp_widen_operand(CdfgGraph *g, int32_t op, int32_t fallback, int side, const OperandFormat *T);
int32_t dsp_convert_additive(CdfgGraph *g, int32_t holder, int32_t target, int32_t op);
// Products and quotients; the expression that replaces op, or 0.
int32_t dsp_convert_multiplication(CdfgGraph *g, int32_t holder, int32_t target, int32_t op);
int32_t dsp_convert_division(CdfgGraph *g, int32_t holder, int32_t target, int32_t op);
int32_t dsp_convert_unary(CdfgGraph *g, int32_t target, int32_t op);
// converted: bit 1 the left, bit 2 the right branch is in the target's
// format already (an operation branch converted as if assigned to it).
int32_t dsp_convert_conditional(CdfgGraph *g, int32_t holder, int32_t target, int32_t op, int converted);
int32_t dsp_convert_other_operator(CdfgGraph *g, int32_t target, int32_t op);
int dsp_convert_returns(CdfgGraph *g, int32_t function);
int dsp_convert_initialisers(CdfgGraph *g, int32_t first);
// Initialisers of the converted functions' scalars that read variables or
// call functions become assignments at the head of the body or behind their
// block's declarations, so the expression conversion sees them.
int dsp_move_computed_initialisers(CdfgGraph *g, InfoTable *info);
// The temporaries that took a design function's value out of a moved
// initialiser get the function's return format (the profile never saw them).
void dsp_format_pulled_calls(CdfgGraph *g);
// A function whose returned values the profile never saw (every bound 0:
// called only where the simulation does not follow it) returns in the
// format of the variable it returns, not in a format sized for nothing.
void dsp_format_unseen_returns(CdfgGraph *g, InfoTable *info);
int dsp_convert_initialiser(CdfgGraph *g, int32_t decl);
// Copies the helper headers the output and sim_usedflg.txt need next to the
// output; 0, or -1 when a needed copy failed (after its message).
int dsp_copy_helper_headers(const char *install_root);

// ---- Calls ----------------------------------------------------------------------------------

// A call with the first argument chain given, and arguments appended.
int32_t dsp_make_call(CdfgGraph *g, const char *name, int32_t position);
int32_t dsp_make_arg(CdfgGraph *g, int32_t value, int32_t position);
void dsp_append_arg(CdfgGraph *g, int32_t call, int32_t arg);
// Puts node where old_node stands behind prev (its next or a child link).
void dsp_replace_after(CdfgGraph *g, int32_t prev, int32_t old_node, int32_t node);
void dsp_replace_in_chain(CdfgGraph *g, int32_t old_node, int32_t node);
void dsp_mark_generated(CdfgGraph *g, int32_t operation);

// The function, statement and operation of the call being converted.
void dsp_set_call_state(int32_t function, int32_t statement, int32_t operation);
// A call of a function of the design (callee its definition); target the
// assignment's target or 0.
int dsp_convert_user_call(CdfgGraph *g, int32_t call, int32_t callee, int32_t target);
// A call of a function outside the design.
int dsp_convert_lib_call(CdfgGraph *g, int32_t call, int32_t target);

// ---- Math calls and qel_math_sw.h -------------------------------------------------------------

struct MathTableRow {
    const char *name;
    const char *replacement;
    int used;
};
MathTableRow *dsp_math_table_find(const char *name);
void dsp_math_table_reset();
int dsp_convert_math_call(CdfgGraph *g, int32_t target, int32_t call, int32_t function, int32_t operation,
                          MathTableRow *row);
// Writes qel_work/c/[prefix]qel_math_sw.h when a math function was called;
// 0, or -1 after the message naming the file that failed.
int dsp_make_math_header(const char *install_root);

// ---- Float/fixed conversion calls of dsp_ecalc.h -------------------------------------------------

int dsp_scale_constant_shifted(CdfgGraph *g, int32_t literal, int P, int widthMode, int shift, int mode);
int32_t dsp_to_double_call(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng);
int32_t dsp_to_fixed_call(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng);
int32_t dsp_to_double_unless_float(CdfgGraph *g, int32_t value, const OperandFormat *f);
int32_t dsp_to_fixed_value(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng);
int32_t dsp_shift_form_to_plain(CdfgGraph *g, int32_t value, const OperandFormat *f, int lng);
int32_t dsp_convert_assigned_value(CdfgGraph *g, int32_t value, const OperandFormat *T, const OperandFormat *S);
int32_t dsp_convert_assigned_literal(CdfgGraph *g, int32_t literal, const OperandFormat *T, OperandFormat S);
int32_t dsp_to_double_if_float(CdfgGraph *g, int32_t value, const OperandFormat *f);
int dsp_scale_own_literal(CdfgGraph *g, int32_t literal, const OperandFormat *f);
int dsp_operands_to_double(CdfgGraph *g, int32_t op, int32_t left, int32_t right, const OperandFormat *L,
                           const OperandFormat *R);
int32_t dsp_float_additive(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                           const OperandFormat *L, const OperandFormat *R);
int32_t dsp_float_multiplication(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                                 const OperandFormat *L, const OperandFormat *R);
int32_t dsp_float_division(CdfgGraph *g, int32_t op, int32_t l, int32_t r, const OperandFormat *T,
                           const OperandFormat *L, const OperandFormat *R);
int32_t dsp_convert_unary_value(CdfgGraph *g, int32_t value, const OperandFormat *T, const OperandFormat *S);
int32_t dsp_convert_value_to(CdfgGraph *g, const OperandFormat *T, int32_t value, const OperandFormat *S);
int32_t dsp_convert_to_float_target(CdfgGraph *g, const OperandFormat *T, int32_t value, const OperandFormat *S);
