// Converting the functions reached through module calls: their heads,
// declarations and statements, the expressions of their assignments, the
// ports and buffers around a module call, and the member-wise and
// element-wise copies these need.
#pragma once

#include <vector>

#include "math_calls.h"
#include "ormak.h"

// ---- Small graph helpers ---------------------------------------------------------------
bool acb_is_variable_ref(AcConverter &ctx, int node);
// dst = expression as a datapath statement; the expression moves in.
int acb_new_assignment(AcConverter &ctx, int dstRef, int expression);
// Puts the statement in front of the one at the position.
void acb_insert_in_front(AcConverter &ctx, const NodePosition &position, int statement);
// Takes the statement out of its chain (it keeps its own next).
void acb_unlink_statement(AcConverter &ctx, const NodePosition &position);
// A conversion member ("to_double()", ...) hung on the innermost member of a
// reference, or on a call.
void acb_hang_member(AcConverter &ctx, int refOrCall, const char *member);
// A local "__brivan_cast_ac_%06d" of the format, with its record.
int acb_make_cast_temporary(AcConverter &ctx, ProfileFunction *function, const FixedFormat &format);
// The same for a struct value of the variant node's type.
int acb_make_struct_temporary(AcConverter &ctx, ProfileFunction *function, const FixedFormat &format,
                              int variantNode);
bool acb_is_skipped(AcConverter &ctx, int statement);

// ---- Functions and statements -------------------------------------------------------------
int acb_convert_function(AcConverter &ctx, ProfileFunction *function);
// A function that never ran keeps its floating-point body; the values it
// takes from functions that were converted come back as plain numbers. Run
// on a file's functions once every conversion is done.
void acb_return_to_floating_callers(AcConverter &ctx, int fileNode);
// Cheaper forms with the same bits, once the function is converted: for-loop
// counters whose values provably stay inside their ac_int type declared int;
// truncations toward zero of signed values that fit 64 bits done by integer
// division.
void acb_cheaper_forms(AcConverter &ctx, int functionNode);
int acb_convert_statement(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_datapath(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_loop(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_case(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_if(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_return(AcConverter &ctx, ProfileFunction *function, NodePosition &position);
int acb_convert_operation(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int operation);
// The callee's record when it is a converted function of the design whose
// arguments were converted; null otherwise.
ProfileFunction *acb_convert_call(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int call);
// The arguments of a call of a function outside the design (or a math
// function kept as the library's): plain numbers by value, arrays through a
// C-typed copy made before the call and copied back after it, the rest
// renamed to their converted declarations. -1 when an argument's record is
// missing (the arguments before it are converted).
int acb_convert_outside_call_arguments(AcConverter &ctx, ProfileFunction *function, NodePosition &position,
                                       int call);

// ---- Expressions ---------------------------------------------------------------------------
int acb_convert_expression(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int edge);
int acb_convert_constant_operand(AcConverter &ctx, ProfileFunction *function, NodePosition &position,
                                 int operation);
// A constant in the slot (behind its precedence edges) that the simulation
// gave a variable: the variable is set to it in front of the statement and
// the slot reads the variable, so the value has the format the simulation
// computed with. The new reference, or 0 when the slot keeps its node.
int acb_constant_argument(AcConverter &ctx, ProfileFunction *function, const NodePosition &position, int owner,
                          int slot);
int acb_cast_pointer_comparison(AcConverter &ctx, ProfileFunction *function, NodePosition &position,
                                int operation);
// 0 with the format, 1 when the operation has none, -1 for a missing record.
int acb_operation_format(AcConverter &ctx, ProfileFunction *function, int operation, FixedFormat &out);
int acb_constant_format(AcConverter &ctx, int constant, FixedFormat &out);
// The alternatives of a conditional inside an expression cast to one format
// that holds both (where their formats are known); 0, or -1 after an error.
int acb_join_alternatives(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int operation);
int acb_append_value_conversion(AcConverter &ctx, const FixedFormat &format, int reference);

// ---- Module calls and ports ---------------------------------------------------------------
int acb_convert_port_argument(AcConverter &ctx, ProfileFunction *function, ProfileFunction *callee, int parameter,
                              int argument, std::vector<int> &before, std::vector<int> &after);
int acb_make_port_declaration(AcConverter &ctx, ProfileFunction *function, int parameter);
ProfileVariable *acb_copy_record(AcConverter &ctx, ProfileFunction *function, ProfileVariable *record,
                                 const std::string &name);
// The copies between a port's AlgorithmicC buffer and the caller's data;
// with `named`, members it does not name are left out (they keep the
// caller's value).
struct CdxMemberUse;
int acb_make_port_copies(AcConverter &ctx, ProfileFunction *function, int dst, int src, bool toAc,
                         std::vector<int> &out, const CdxMemberUse *named = nullptr);
int acb_make_global_copy_calls(AcConverter &ctx, std::vector<int> &before, std::vector<int> &after);

// ---- Struct and array copies ----------------------------------------------------------------
int acb_make_member_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner, int srcFirst,
                           int srcInner, std::vector<int> &out);
// sourceKind: null, or the format kind that picks the source's conversion member.
int acb_make_variable_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner,
                             int srcFirst, int srcInner, std::vector<int> &out, const int *sourceKind);
int acb_convert_call_arguments(AcConverter &ctx, ProfileFunction *function, ProfileFunction *callee,
                               NodePosition &position, int call);
