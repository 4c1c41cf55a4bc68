// The boundary of module calls: the call-site table, the copies that carry
// values between double and fixed point, the argument and result
// conversions at each recorded call, and the globals that unconverted code
// shares with converted code.
#pragma once

#include <cstdint>

#include "dasvik.h"
#include "rewrite.h"

// ---- Conversion builders and copies ----------------------------------------------------

// One copy to build between a double and a fixed-point representation (mode
// 0: to fixed point, 1: to double) or between two fixed-point formats (2).
struct CopyRequest {
    int mode;
    int32_t scope;      // the CFG_FUNCTION that declares the loop counters
    int32_t loopDecl;
    int32_t dstDecl;
    int32_t dstExpr;    // copied, never used in place; 0: a variable named after dstDecl
    int32_t dstOperand;
    int32_t srcDecl;
    int32_t srcExpr;    // copied; 0: a variable named after srcDecl
    int32_t srcOperand;
};

// Set by a caller around one request and cleared after it.
extern int copyWithRoundCall;
extern int copyAppendDims;
// Set: the struct copies make only the statements of pointer members.
extern int copyPointersOnly;
// Set: the struct copies back to double leave out the members it does not
// name (they keep the caller's value).
struct CdxMemberUse;
extern const CdxMemberUse *copyMembersNamed;
extern int argumentCopyActive;

// The format of a declaration's own record (fixed only with a record); the
// format when the declaration has dimensions, else null.
OperandFormat *dsp_format_of_declaration(CdfgGraph *g, int32_t decl, OperandFormat *f);

// (double)x / 2^frac.
int32_t dsp_fixed_to_double(CdfgGraph *g, int32_t x, int frac);
// (int)(x * 2^frac), or the double word with dw.
int32_t dsp_double_to_fixed_cast(CdfgGraph *g, int32_t x, int frac, int dw);
// The rounding conversion call of the mode (1 to 4), else the cast.
int32_t dsp_emit_double_to_int(CdfgGraph *g, int32_t x, int mode, int frac, int dw);
// "_bvntmp_" + prefix + the record's declaration name, among the scope's declarations.
int32_t dsp_make_temp_declaration(CdfgGraph *g, int32_t scope, const char *prefix, DspVarRecord *record);

// One-format copies; the first statement built, or 0.
int32_t dsp_copy_value(CdfgGraph *g, const CopyRequest *request, const char *index);
int32_t dsp_copy_array(CdfgGraph *g, const CopyRequest *request);
// Two-format copies.
int32_t dsp_copy_value_between(CdfgGraph *g, const CopyRequest *request, const char *index);
int32_t dsp_copy_array_between(CdfgGraph *g, const CopyRequest *request);
// Member-by-member copies of struct values: array members element by element
// in loops, struct members without pointers member by member, pointer
// members to shared (not floating) data as they are, pointer members to
// converted data not at all (with a warning). Each returns the first
// statement, or 0.
// Two formats: the members of dstStruct and srcStruct side by side, each
// source member aligned to its destination member's format.
int32_t dsp_copy_struct_between(CdfgGraph *g, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                                int32_t srcStruct);
// Every element over the dimension chain `dims` (none: the one value), the
// index put on the operands' last members; mode 0 to fixed point (rounding
// when copyWithRoundCall is set), 1 to double, 2 between two fixed-point
// formats (the members of dstStruct and srcStruct side by side).
int32_t dsp_copy_struct_elements(CdfgGraph *g, int mode, int32_t scope, int32_t dst, int32_t src, int32_t dstStruct,
                                 int32_t srcStruct, int32_t dims);
// The same between two whole declarations of one shape (every element of an
// array of structs), the formats those of the struct of `formats`.
int32_t dsp_copy_struct_decl(CdfgGraph *g, int mode, int32_t scope, int32_t dstDecl, int32_t srcDecl, int32_t formats);

// ---- Loops and declarations of the copies -------------------------------------------------

// Nested counting loops over a dimension chain, counters declared int in the
// scope; the outermost loop (0 for no dimension), the innermost and the
// index text (owned by the caller, free()) through the out-parameters.
int32_t dsp_make_copy_loops(CdfgGraph *g, int32_t scope, int32_t first_dimension, int32_t *innermost, char **index);
// The CFG_DECLARE of that name among the function's local declarations, or 0.
int32_t dsp_find_function_decl(CdfgGraph *g, int32_t function, const char *name);
// Appends a declaration to the function's local declarations.
int dsp_add_function_decl(CdfgGraph *g, int32_t function, int32_t decl);
// The loop frame: the body statements in the innermost loop; the outermost loop.
int32_t dsp_loop_frame(CdfgGraph *g, int32_t innermost, int32_t outermost, int32_t body);

// ---- Call sites ------------------------------------------------------------------------------

struct CallSite {
    int32_t callee;
    int32_t call;
    int32_t operation;
    int32_t statement;
    int32_t caller;
    int32_t declGroup;
    CallSite *next;
};
// Newest first.
extern CallSite *dsp_call_sites;

// Prefix plus name, else "%s%s_%.3d" with the first free counter; the caller frees.
char *dsp_unique_name(const char *prefix, const char *name);
// Only calls of the functions `info` names as converted are call sites.
int dsp_make_call_site_table(CdfgGraph *g, InfoTable *info);
void dsp_call_sites_free();
// The call site the passes are at.
void dsp_set_current_site(CallSite *site);
// Adds the declaration chain to the current call site's group (made on first use).
int dsp_add_to_decl_group(CdfgGraph *g, int32_t decls);
int32_t dsp_member_chain_end(CdfgGraph *g, int32_t operand, int *hasPointer);

// ---- Parameters and arguments ------------------------------------------------------------------

int dsp_mark_pointer_params(CdfgGraph *g);
int dsp_pin_struct_members(CdfgGraph *g, int32_t decl);
int dsp_retype_pointer_params(CdfgGraph *g);
int dsp_unify_argument_formats(CdfgGraph *g);
// 1 input, 2 output, 0 inout or none; the last directive naming one decides.
int dsp_port_direction(CdfgGraph *g, int32_t first_directive);
int dsp_convert_call_args(CdfgGraph *g);
// Struct variables of unconverted code passed to a module: an integer copy
// of the struct type filled before the call and written back after it by the
// parameter's direction. Runs once the struct copies exist.
int dsp_convert_struct_args(CdfgGraph *g);
// The data behind the pointer members of such a struct argument: while set,
// the struct copies ask it for the statements of a pointer member M (mode
// 0: the copy's member pointed at the target's integer copy, which is
// filled; mode 1: the copy written back); *handled says it took the member.
using DspPointedCopier = int32_t (*)(CdfgGraph *g, int mode, int32_t dst, int32_t src, int32_t M, bool *handled);
extern DspPointedCopier dsp_pointed_copier;
// From here the copies belong to one call: the caller's struct variable, the
// struct type giving the formats, the calling function, the direction.
void dsp_pointed_copies_new_call();
// A float pointer variable of unconverted code (operand A) passed to the
// pointer parameter P: when the pointer relation gives it one target, the
// argument becomes a pointer copy set to that target's integer copy, filled
// before the call and written back after it by P's direction; the
// statements through before/after. False when nothing was done.
bool dsp_pointer_var_copies(CdfgGraph *g, int32_t A, int32_t P, int32_t scope, int32_t *before, int32_t *after);
void dsp_pointed_copies_begin(int32_t caller, int32_t formats, int32_t scope, int direction);
void dsp_pointed_copies_end();
// The statements of one float pointer member M (element `element` of a
// pointer array, else -1) whose source the caller has looked up: mode 0 the
// copy's member pointed at the target's integer copy and the fill, mode 1
// the write-back, between the operands copyBase.M and callerBase.M.
struct PtrSource;
int32_t dsp_pointer_source_copies(CdfgGraph *g, int mode, int32_t copyBase, int32_t callerBase, int32_t M, int element,
                                  PtrSource *source, int32_t scope, int direction);
// The integer copy of a pointer target (made on first use, in M's value
// type, over the elements from where the pointer points), shared by every
// call that reaches the target.
struct PtrTarget;
int32_t dsp_pointed_target_copy(CdfgGraph *g, PtrTarget *target, int32_t M);
// Struct data reached through pointers at a module call: the struct
// argument B (copy C, parameter P) when its struct holds struct pointers or
// nested structs holding pointers; the statements before and after the call
// through the out-parameters. False when the plain member copies do.
bool dsp_struct_walk_copies(CdfgGraph *g, int32_t B, int32_t C, int32_t P, int32_t scope, int direction, bool back,
                            int32_t *before, int32_t *after);
// A pointer variable of unconverted code (operand A) passed to a struct
// pointer parameter P: the argument becomes a pointer copy set to the
// integer copy of the struct it reaches, filled and written back.
bool dsp_struct_pointer_var_copies(CdfgGraph *g, int32_t A, int32_t P, int32_t scope, int32_t *before, int32_t *after);
// Reports every pointer inside the struct data of the argument's
// declaration B that may reach more than one object.
void dsp_check_struct_pointers(CdfgGraph *g, int32_t B);
// Ends the struct copies of the current call: the flags that stop a second
// copy of one struct within the call are reset; the saved pointers made
// for it, for its declaration group.
int32_t dsp_struct_copies_end_call(CdfgGraph *g);
// The word types of the records before the argument conversion; afterwards
// the declarations whose records crossed the word width are retyped.
void dsp_word_types_snapshot();
void dsp_word_types_reapply(CdfgGraph *g);
// A struct temporary "_bvntmp_" + prefix + the declaration's name among the
// scope's declarations, else made: a copy of the declaration without
// pointer, qualifier and initialiser, of the struct type (and member
// formats) of `type`, without dimensions when `scalar`.
int32_t dsp_struct_temp(CdfgGraph *g, int32_t scope, const char *prefix, int32_t decl, int32_t type, bool scalar);
// The call's temporary "_bvntmp_" + prefix + the record's declaration name in the scope.
int32_t dsp_make_call_temp(CdfgGraph *g, int32_t scope, const char *prefix, DspVarRecord *record);

// ---- Globals shared with unconverted code ----------------------------------------------------

int dsp_mark_unconverted_uses(CdfgGraph *g, InfoTable *info);
int dsp_add_shadow_decls(CdfgGraph *g);
int dsp_rename_shadowed_uses(CdfgGraph *g, InfoTable *info);
int dsp_convert_target_globals(CdfgGraph *g);
