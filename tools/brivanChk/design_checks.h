// The pieces the checks of converted code share among themselves beyond
// their entries in checks.h: the statement and expression tests of the
// construct walk, the sizes and constants of the declaration checks, the
// directive format tests and the prototype comparisons.
#pragma once

#include <cstdint>

#include "cdfg.h"

// ---- Construct walk (construct_walk.cpp) ------------------------------------
// && or || between floating-point values (541); 0, or -1 when this operation
// or one below it is an offending one. Each offending operation is reported
// once per run of the construct walk.
int chk_check_float_logic(CdfgGraph *graph, int32_t operation);
// Directives on calls (507), dynamic allocation (508), unsupported standard
// functions (539); 0 or -1.
int chk_check_call(CdfgGraph *graph, int32_t call);
// A cast to a pointer or array type (509); 0 or -1.
int chk_check_pointer_cast(CdfgGraph *graph, int32_t spec);
// 1 when an expression of the operation list involves floating point.
int chk_has_float(CdfgGraph *graph, int32_t list);
// The C library's allocation functions (malloc, realloc, calloc).
bool chk_is_allocation(const char *name);

// ---- Declaration checks (decl_checks.cpp) -------------------------------------
// 547 for a function pointer (a variable, parameter or member; an array of
// them too), once per declaration in a run of the construct walk; 0 or -1.
int chk_check_function_pointer(CdfgGraph *graph, int32_t declaration);
// Warning 538 for a local variable whose size exceeds the limit; 0 or 1.
int chk_check_auto_size(CdfgGraph *graph, int32_t declaration);
// The value of a constant expression, in 64 bits with wrap-around.
int64_t chk_eval_constant(CdfgGraph *graph, int32_t expression);
// Sizes in bytes; they stop growing at the largest 64-bit value.
int64_t chk_element_count(CdfgGraph *graph, int32_t declaration);
int64_t chk_element_size(CdfgGraph *graph, int32_t declaration);
int64_t chk_struct_size(CdfgGraph *graph, int32_t struct_node);
// Whether the struct type of a declaration is defined in one of the C
// library's headers (its definition's file name decides).
bool chk_struct_from_standard_header(CdfgGraph *graph, int32_t declaration);

// ---- Declaration directives (decl_directive_checks.cpp) ------------------------
// The format checks of `fixedP` and `int` words (word 0 is the keyword or
// key): 0, or -1 after their one message at the position node.
int chk_check_fixedp_format(CdfgGraph *graph, int32_t position, int n, char **words, const char *label);
int chk_check_int_format(CdfgGraph *graph, int32_t position, int n, char **words, const char *label);
// The port directives input, output and inout.
int chk_check_port_directive(CdfgGraph *graph, int32_t declaration, int32_t directive, int n, char **words);

// ---- Prototypes and returns (prototype_checks.cpp) -----------------------------
int chk_check_call_prototype(CdfgGraph *graph, int32_t call);
// A call against a function or prototype node (534, 535); 0 or -1.
int chk_compare_call(CdfgGraph *graph, int32_t call, int32_t function);
// Assignments to enumeration constants (532); 0 or -1.
int chk_check_enum_update(CdfgGraph *graph, int32_t edge);
// 1 when every path through the statement chain ends in a return.
int chk_always_returns(CdfgGraph *graph, int32_t first);
