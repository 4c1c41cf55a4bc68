// The C type of an expression, the set of every name declared in a graph,
// and the temporaries that passes declare when they pull a subexpression
// out into a statement of its own.
//
// The system's int and long are 32 bits and long long 64 bits whatever the
// host; literal values are read in those widths.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "cdfg_edit.h"

// The type of an expression. An expression that cannot be typed is a
// signed int (value type DECL_VALTYPE_INT, DECL_SIGNED, depth 0, no links).
struct ExprType {
    int32_t valtype;       // DECL_VALTYPE_* (3 short and 11 long double included)
    int32_t sign;          // DECL_SIGNED, DECL_UNSIGNED (declarations may give DECL_SIGNED_NONE)
    int32_t pointer_depth; // pointer levels; 0 for a plain value
    int32_t struct_org;    // the struct definition (to CfgDecl_STRUCTORGNODE)
    int32_t struct_node;   // the struct's member chain (copied to CfgDecl_STRUCTNODE)
    int32_t typedef_link;  // the typedef (to CfgDecl_TYPEDEFLINK)
};

// ---- Settings (process-wide) ------------------------------------------------

// When set, ordinary and cast temporaries are named by the prefix followed by
// the plain counter instead of their six-digit forms. The texts are not
// copied: they must outlive every temporary made.
extern const char *cdx_tmp_prefix;
extern const char *cdx_cast_prefix;

// The node (a CFG_FUNCTION) whose declaration list receives new temporaries;
// 0 leaves them unattached. Returns the node.
int32_t cdx_set_decl_scope(int32_t node);

// ---- Temporaries ---------------------------------------------------------------

// A CFG_DECLARE (DECL_VAR) of the type with the position node's source
// position, first in the scope's declaration list when a scope is set.
int32_t cdx_make_decl(CdfgGraph *g, int32_t position, const ExprType *type, const char *name);
// Each declares a fresh name of its family ("__brivan_tmp_%.6d",
// "__brivan_cast_%.6d", "__brivan_mul_%.6d", "__brivan_div_%.6d",
// "__brivan_cnst_%.6d"): the counter moves on past every name already in the
// declared-name set, and the chosen name joins the set.
int32_t cdx_make_tmp_var(CdfgGraph *g, int32_t position, const ExprType *type);
int32_t cdx_make_cast_var(CdfgGraph *g, int32_t position, const ExprType *type);
int32_t cdx_make_mul_var(CdfgGraph *g, int32_t position, const ExprType *type);
int32_t cdx_make_div_var(CdfgGraph *g, int32_t position, const ExprType *type);
int32_t cdx_make_cnst_var(CdfgGraph *g, int32_t position, const ExprType *type);
// The ordinary and the cast counter added up (names skipped count too).
int cdx_tmp_count();

// ---- Expression typing -----------------------------------------------------------

// Each fills *type and returns its value type.
int32_t cdx_expr_type(CdfgGraph *g, int32_t node, ExprType *type);
int32_t cdx_operation_type(CdfgGraph *g, int32_t operation, ExprType *type);
int32_t cdx_var_type(CdfgGraph *g, int32_t port, ExprType *type);
int32_t cdx_call_type(CdfgGraph *g, int32_t call, ExprType *type);
// The value type of a DFG_INPUT_CONST from its text; *sign gets its signedness.
int32_t cdx_literal_type(CdfgGraph *g, int32_t constant, int32_t *sign);

// The double function whose float spelling the name is ("sinf" gives "sin")
// when that spelling is converted like the double function, else null. The
// hyperbolic functions' float spellings stay calls of the library.
const char *cdx_math_double_name(const char *name);
// C's usual arithmetic conversions of two operand types.
int32_t cdx_promote_types(const ExprType *left, const ExprType *right, ExprType *result);

// ---- Declared-name set (process-wide) ----------------------------------------------

// Empties the set and fills it with every name declared in the graph; does
// nothing for a graph without CFG_ROOT.
void cdx_collect_names(CdfgGraph *g);
void cdx_add_name(const char *name);
int cdx_name_exists(const char *name);
void cdx_free_names();
