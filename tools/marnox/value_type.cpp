// Types of the values the splitting passes move into temporaries.
#include "value_type.h"

#include <algorithm>

#include "cdfg_edit.h"

namespace {

// C promotes these types to signed int in arithmetic, so operation() cannot hand the operand's own
// type on as the result.
bool is_small_integer(int32_t valtype) {
    return valtype == DECL_VALTYPE_CHAR || valtype == CDFG_VALTYPE_SHORT || valtype == DECL_VALTYPE_BOOL;
}

bool is_void(const ExprType &t) { return t.valtype == DECL_VALTYPE_VOID && t.pointer_depth == 0; }

ExprType signed_int() { return ExprType{DECL_VALTYPE_INT, DECL_SIGNED, 0, 0, 0, 0}; }

// Types one expression by recursion from of(). The flags gather qualifiers from the operands on
// the way and are not cleared, so each expression needs a Typer of its own.
struct Typer {
    CdfgGraph *g;
    // A string literal or a pointer to const took part: a pointer result
    // points to const as well; the same for a pointer to volatile.
    bool saw_const_pointee = false;
    bool saw_volatile_pointee = false;

    void pointee_qualifier(int32_t qualifier, int32_t pointers) {
        // In const int n the qualifier belongs to the variable itself, and a copy of its value
        // does not need it.
        if (pointers <= 0) return;
        if (qualifier == CDFG_QUAL_CONST) saw_const_pointee = true;
        if (qualifier == CDFG_QUAL_VOLATILE) saw_volatile_pointee = true;
    }

    int32_t count_chain(int32_t first) {
        int32_t n = 0;
        for (int32_t d = first; d; d = cdfg_next(g, d)) ++n;
        return n;
    }

    ExprType call(int32_t c) {
        ExprType t;
        // f().m and f()->m have the member's type.
        if (int32_t member = cdfg_get_node(g, c, DfgFuncCall_STRSON)) {
            cdx_var_type(g, member, &t);
            return t;
        }
        cdx_call_type(g, c, &t);
        int32_t function = cdfg_jump(g, c);
        if (cdfg_get_int(g, function, CfgFunc_QUALITI) == CDFG_QUAL_CONST && t.pointer_depth > 0) saw_const_pointee = true;
        // Each index after the call takes off one pointer level: for a function returning int **,
        // f()[1] goes from depth 2 to 1.
        if (int32_t dims = count_chain(cdfg_get_node(g, c, DfgFuncCall_DIMNODE)))
            t.pointer_depth = std::max(0, t.pointer_depth - dims);
        return t;
    }

    ExprType operation(int32_t o) {
        int32_t code = cdfg_get_int(g, o, DfgOpe_TYPE);
        int32_t left = cdfg_get_node(g, o, DfgOpe_LEFT), right = cdfg_get_node(g, o, DfgOpe_RIGHT);
        switch (code) {
        case CALC_Plus:
        case CALC_Minus:
        case CALC_BitNot:
        case CALC_RightShift:
        case CALC_LeftShift: {
            // The left operand alone decides, as C ignores the type of a shift count: for a char
            // c, c << 2 is a signed int, while an unsigned int stays unsigned.
            ExprType t = of(left);
            if (t.pointer_depth == 0 && is_small_integer(t.valtype)) t = signed_int();
            return t;
        }
        case CALC_Not:
        case CALC_Les:
        case CALC_LesEq:
        case CALC_Gre:
        case CALC_GreEq:
        case CALC_Eq:
        case CALC_NotEq:
        case CALC_LogAnd:
        case CALC_LogOr: return signed_int();
        default: break;
        }
        // An assignment operator or an increment has the type of what it
        // changes.
        if ((code >= CALC_MulEqu && code <= CALC_XorEqu) || (code >= CALC_PInc && code <= CALC_DeclP)) return of(left);
        // Both sides are typed before a case is chosen, so a qualifier on either is noted: c ? p :
        // "x" gives a pointer to const even when p is a plain char *.
        ExprType l = of(left), r = of(right), t;
        if (code == CALC_LogCond && (is_void(l) || is_void(r))) return ExprType{DECL_VALTYPE_VOID, DECL_SIGNED, 0, 0, 0, 0};
        // The distance between two pointers is a count (ptrdiff_t, an int here).
        if (code == CALC_Sub && l.pointer_depth > 0 && r.pointer_depth > 0) return signed_int();
        cdx_promote_types(&l, &r, &t);
        return t;
    }

    ExprType of(int32_t n) {
        ExprType t = signed_int();
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION: return operation(n);
        case DFG_EDGE_PRESEDENCE: return of(cdfg_next(g, n));
        case DFG_FUNC_CALL: return call(n);
        case DFG_INPUT_STRING:
            saw_const_pointee = true;
            return ExprType{DECL_VALTYPE_CHAR, DECL_SIGNED, 1, 0, 0, 0};
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR: {
            int32_t decl = cdx_member_decl(g, n);
            pointee_qualifier(cdfg_get_int(g, decl, CfgDecl_QUALITI), cdfg_get_int(g, decl, CfgDecl_POINTERCNT));
            cdx_var_type(g, n, &t);
            return t;
        }
        case DFG_SPEC:
            // The cast supplies its own qualifier and its operand is not visited, so (char *)s
            // drops the const of s.
            pointee_qualifier(cdfg_get_int(g, n, DfgSpec_QUALITI), cdfg_get_int(g, n, DfgSpec_POINTERCNT));
            cdx_expr_type(g, n, &t);
            return t;
        // With a 4-byte x, sizeof x - 8 wraps to a large unsigned value; a signed temporary would
        // turn it into -4.
        case DFG_SIZEOF: return ExprType{DECL_VALTYPE_INT, DECL_UNSIGNED, 0, 0, 0, 0};
        default: cdx_expr_type(g, n, &t); return t;
        }
    }
};

} // namespace

ValueType elab_value_type(CdfgGraph *g, int32_t node) {
    Typer typer{g};
    ValueType v;
    v.type = typer.of(node);
    v.is_void = is_void(v.type);
    // A flag can come from a pointer that was used up on the way: s[0] for a const char *s sets
    // one, yet the value is a char at depth 0 and needs no qualifier.
    v.const_pointee = typer.saw_const_pointee && v.type.pointer_depth > 0;
    v.volatile_pointee = typer.saw_volatile_pointee && v.type.pointer_depth > 0;
    return v;
}

// Nothing here tests is_void, so callers must have ruled out void values before.
int32_t elab_make_temporary(CdfgGraph *g, int32_t position, const ValueType &type, bool cast) {
    int32_t decl = cast ? cdx_make_cast_var(g, position, &type.type) : cdx_make_tmp_var(g, position, &type.type);
    // A declaration holds one qualifier: volatile wins, since losing it
    // changes what the program does.
    if (type.const_pointee) cdfg_set_int(g, decl, CfgDecl_QUALITI, CDFG_QUAL_CONST);
    if (type.volatile_pointee) cdfg_set_int(g, decl, CfgDecl_QUALITI, CDFG_QUAL_VOLATILE);
    return decl;
}
