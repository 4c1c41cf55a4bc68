// C types of expression nodes: literals by their text, variables by their
// declarations, calls by the called function, operations by C's usual
// arithmetic conversions.
#include <algorithm>
#include <cstring>

#include "cdfg_temps.h"

namespace {

void reset(ExprType *t) { *t = ExprType{DECL_VALTYPE_INT, DECL_SIGNED, 0, 0, 0, 0}; }

void set_signed_int(ExprType *t) {
    t->valtype = DECL_VALTYPE_INT;
    t->sign = DECL_SIGNED;
}

bool has_any(const char *text, const char *letters) { return std::strpbrk(text, letters) != nullptr; }

// The value type a floating literal's suffix letters give; 'l' wins over 'f'.
int32_t floating_type(const char *text) {
    if (has_any(text, "lL")) return CDFG_VALTYPE_LONGDOUBLE;
    if (has_any(text, "fF")) return DECL_VALTYPE_FLOAT;
    return DECL_VALTYPE_DOUBLE;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Whether an integer literal's value, read in `bits` bits, has its top bit
// set. Hexadecimal and octal text that does not fit reads as all ones;
// decimal text saturates at the largest signed value, so it never does.
bool top_bit_set(const char *text, int bits) {
    unsigned radix = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text += 2;
    } else if (text[0] == '0') {
        radix = 8;
    }
    if (radix == 10) return false;
    const uint64_t limit = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    uint64_t value = 0;
    for (; digit_value(*text) < static_cast<int>(radix); ++text) {
        uint64_t digit = static_cast<uint64_t>(digit_value(*text));
        if (value > (limit - digit) / radix) return true; // does not fit: all ones
        value = value * radix + digit;
    }
    return (value >> (bits - 1)) & 1;
}

bool is_small_integer(int32_t valtype) {
    return valtype == DECL_VALTYPE_CHAR || valtype == CDFG_VALTYPE_SHORT || valtype == DECL_VALTYPE_BOOL;
}

bool is_integer(int32_t valtype) {
    switch (valtype) {
    case DECL_VALTYPE_LONGLONG:
    case DECL_VALTYPE_LONG:
    case CDFG_VALTYPE_SHORT:
    case DECL_VALTYPE_CHAR:
    case DECL_VALTYPE_BOOL:
    case DECL_VALTYPE_INT: return true;
    default: return false;
    }
}

bool either(const ExprType *l, const ExprType *r, int32_t valtype) {
    return l->valtype == valtype || r->valtype == valtype;
}

bool either_unsigned(const ExprType *l, const ExprType *r) {
    return l->sign == DECL_UNSIGNED || r->sign == DECL_UNSIGNED;
}

void take_struct_links(const ExprType *l, const ExprType *r, ExprType *t) {
    const ExprType *s = l->valtype == DECL_VALTYPE_STRUCT ? l : r;
    t->struct_org = s->struct_org;
    t->struct_node = s->struct_node;
    t->typedef_link = s->typedef_link;
}

// The signedness of a mix where `wide` is the operand of the result's type:
// unsigned when both are of the kind (`same`) and either is unsigned, else
// the wide operand's own.
int32_t mixed_sign(const ExprType *l, const ExprType *r, int32_t valtype, bool other_counts_as_same) {
    const ExprType *wide = l->valtype == valtype ? l : r;
    const ExprType *other = wide == l ? r : l;
    if (other->valtype == valtype || other_counts_as_same) return either_unsigned(l, r) ? DECL_UNSIGNED : DECL_SIGNED;
    return wide->sign;
}

} // namespace

int32_t cdx_literal_type(CdfgGraph *g, int32_t constant, int32_t *sign) {
    *sign = DECL_SIGNED;
    const char *text = cdfg_get_string(g, constant, DfgInputCnst_STRVALUE);
    if (!text) return DECL_VALTYPE_INT;
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // A point, or an exponent outside hexadecimal text, makes a floating
    // literal; its suffix gives the type, as in C (1e3f is a float).
    if (std::strchr(text, '.') || (!hex && has_any(text, "eE"))) return floating_type(text);
    const char *l = std::strchr(text, 'L');
    if (!l) l = std::strchr(text, 'l');
    int32_t valtype = DECL_VALTYPE_INT;
    if (l) valtype = l[1] == 'L' || l[1] == 'l' ? DECL_VALTYPE_LONGLONG : DECL_VALTYPE_LONG;
    if (has_any(text, "uU"))
        *sign = DECL_UNSIGNED;
    else if (!std::strchr(text, '-') && top_bit_set(text, valtype == DECL_VALTYPE_LONGLONG ? 64 : 32))
        *sign = DECL_UNSIGNED;
    return valtype;
}

int32_t cdx_promote_types(const ExprType *l, const ExprType *r, ExprType *t) {
    reset(t);
    if (l->pointer_depth || r->pointer_depth) {
        t->pointer_depth = std::max(l->pointer_depth, r->pointer_depth);
        static const int32_t order[] = {DECL_VALTYPE_STRUCT, CDFG_VALTYPE_LONGDOUBLE, DECL_VALTYPE_DOUBLE,
                                        DECL_VALTYPE_FLOAT,  DECL_VALTYPE_LONGLONG,   DECL_VALTYPE_LONG,
                                        CDFG_VALTYPE_SHORT,  DECL_VALTYPE_CHAR,       DECL_VALTYPE_BOOL};
        for (int32_t v : order)
            if (either(l, r, v)) {
                t->valtype = v;
                break;
            }
        if (t->valtype == DECL_VALTYPE_STRUCT) take_struct_links(l, r, t);
        if (is_integer(t->valtype) && either_unsigned(l, r)) t->sign = DECL_UNSIGNED;
        return t->valtype;
    }
    if (either(l, r, DECL_VALTYPE_STRUCT)) {
        t->valtype = DECL_VALTYPE_STRUCT;
        take_struct_links(l, r, t);
    } else if (either(l, r, CDFG_VALTYPE_LONGDOUBLE)) {
        t->valtype = CDFG_VALTYPE_LONGDOUBLE;
    } else if (either(l, r, DECL_VALTYPE_DOUBLE) || either(l, r, DECL_VALTYPE_FLOAT)) {
        t->valtype = DECL_VALTYPE_DOUBLE;
    } else if (either(l, r, DECL_VALTYPE_LONGLONG)) {
        t->valtype = DECL_VALTYPE_LONGLONG;
        t->sign = mixed_sign(l, r, DECL_VALTYPE_LONGLONG, false);
    } else if (either(l, r, DECL_VALTYPE_LONG)) {
        // int and long have the same width here, so an unsigned int makes
        // the sum unsigned long.
        const ExprType *other = l->valtype == DECL_VALTYPE_LONG ? r : l;
        t->valtype = DECL_VALTYPE_LONG;
        t->sign = mixed_sign(l, r, DECL_VALTYPE_LONG, other->valtype == DECL_VALTYPE_INT);
    } else if (either(l, r, DECL_VALTYPE_INT)) {
        t->sign = mixed_sign(l, r, DECL_VALTYPE_INT, false);
    }
    return t->valtype;
}

int32_t cdx_var_type(CdfgGraph *g, int32_t port, ExprType *t) {
    reset(t);
    if (!port) return t->valtype;
    for (int32_t son; (son = cdfg_get_node(g, port, DfgPort_STRSON)) != 0;) port = son;
    int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
    if (!decl) return t->valtype; // nothing to type it by
    t->valtype = cdfg_get_int(g, decl, CfgDecl_VALTYPE);
    t->sign = cdfg_get_int(g, decl, CfgDecl_SIGNED);
    int64_t depth = int64_t{cdfg_get_int(g, decl, CfgDecl_POINTERCNT)} + cdfg_get_int(g, decl, CfgDecl_DIMCNT) +
                    cdfg_get_int(g, port, DfgPort_ADDRFLG) - cdfg_get_int(g, port, DfgPort_POINTERCNT) -
                    cdfg_get_int(g, port, DfgPort_DIMCNT);
    t->pointer_depth = depth > 0 ? static_cast<int32_t>(std::min<int64_t>(depth, INT32_MAX)) : 0;
    if (t->valtype == DECL_VALTYPE_STRUCT) {
        t->struct_org = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
        t->struct_node = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
        t->typedef_link = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK);
    }
    return t->valtype;
}

int32_t cdx_call_type(CdfgGraph *g, int32_t call, ExprType *t) {
    reset(t);
    if (!call) return t->valtype;
    int32_t function = cdfg_jump(g, call);
    if (function && cdfg_kind(g, function) == CFG_FUNCTION) {
        t->valtype = cdfg_get_int(g, function, CfgFunc_RETTYPE);
        t->sign = cdfg_get_int(g, function, CfgFunc_SIGNED);
        t->struct_node = cdfg_get_node(g, function, CfgFunc_RETDECL);
        t->typedef_link = cdfg_get_node(g, function, CfgFunc_TYPEDEFLINK);
        t->pointer_depth = cdfg_get_int(g, function, CfgFunc_POINTERCNT);
    } else {
        int32_t valtype = cdfg_get_int(g, call, DfgFuncCall_FUNC_RETTYPE);
        t->valtype = valtype ? valtype : DECL_VALTYPE_INT;
        t->sign = cdfg_get_int(g, call, DfgFuncCall_FUNC_SIGNED);
        t->struct_node = cdfg_get_node(g, call, DfgFuncCall_FUNC_RETDECL);
        t->typedef_link = cdfg_get_node(g, call, DfgFuncCall_FUNC_TYPEDEFLINK);
        t->pointer_depth = cdfg_get_int(g, call, DfgFuncCall_FUNC_POINTERCNT);
    }
    // A returned struct is of the struct type the call names: a temporary
    // made from this type is declared like any variable of that struct.
    if (t->valtype == DECL_VALTYPE_STRUCT && !t->struct_org)
        t->struct_org = cdfg_get_node(g, call, DfgFuncCall_FUNC_RETDECL);
    // Dereferences of the result (*f()) take pointer levels off; a
    // dereference of every returned level leaves a plain value.
    int32_t dereferences = cdfg_get_int(g, call, DfgFuncCall_POINCNT);
    if (dereferences > 0) t->pointer_depth = std::max(0, t->pointer_depth - dereferences);
    return t->valtype;
}

int32_t cdx_operation_type(CdfgGraph *g, int32_t operation, ExprType *t) {
    reset(t);
    switch (cdfg_get_int(g, operation, DfgOpe_TYPE)) {
    case CALC_Plus:
    case CALC_Minus:
    case CALC_BitNot:
    case CALC_RightShift:
    case CALC_LeftShift:
        cdx_expr_type(g, cdfg_get_node(g, operation, DfgOpe_LEFT), t);
        if (t->pointer_depth == 0 && is_small_integer(t->valtype)) set_signed_int(t);
        return t->valtype;
    case CALC_Not:
    case CALC_Les:
    case CALC_LesEq:
    case CALC_Gre:
    case CALC_GreEq:
    case CALC_Eq:
    case CALC_NotEq:
    case CALC_LogAnd:
    case CALC_LogOr: return t->valtype;
    default: {
        ExprType left, right;
        cdx_expr_type(g, cdfg_get_node(g, operation, DfgOpe_LEFT), &left);
        cdx_expr_type(g, cdfg_get_node(g, operation, DfgOpe_RIGHT), &right);
        return cdx_promote_types(&left, &right, t);
    }
    }
}

int32_t cdx_expr_type(CdfgGraph *g, int32_t node, ExprType *t) {
    reset(t);
    switch (cdfg_kind(g, node)) {
    case DFG_OPERATION: return cdx_operation_type(g, node, t);
    case DFG_EDGE_PRESEDENCE: return cdx_expr_type(g, cdfg_next(g, node), t);
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: return cdx_var_type(g, node, t);
    case DFG_INPUT_CONST: t->valtype = cdx_literal_type(g, node, &t->sign); return t->valtype;
    case DFG_FUNC_CALL: return cdx_call_type(g, node, t);
    case DFG_SPEC:
        t->valtype = cdfg_get_int(g, node, DfgSpec_VALTYPE);
        t->sign = cdfg_get_int(g, node, DfgSpec_SIGNED);
        t->pointer_depth = cdfg_get_int(g, node, DfgSpec_POINTERCNT);
        if (t->valtype == DECL_VALTYPE_STRUCT) {
            t->struct_node = cdfg_get_node(g, node, DfgSpec_STRUCTNODE);
            t->typedef_link = cdfg_get_node(g, node, DfgSpec_TYPEDEFLINK);
        }
        return t->valtype;
    default: return t->valtype;
    }
}

const char *cdx_math_double_name(const char *name) {
    static const char *const kConverted[] = {"acos",  "asin", "atan2", "atan", "ceil",  "cos",  "exp",
                                             "fabs",  "floor", "fmod", "frexp", "ldexp", "log10", "log",
                                             "modf",  "pow",  "sin",   "sqrt", "tan"};
    if (!name) return nullptr;
    size_t n = std::strlen(name);
    if (n < 2 || name[n - 1] != 'f') return nullptr;
    for (const char *f : kConverted)
        if (std::strlen(f) == n - 1 && !std::strncmp(f, name, n - 1)) return f;
    return nullptr;
}
