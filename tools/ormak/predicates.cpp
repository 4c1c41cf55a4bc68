// Small tests on references and callee names that the conversion asks.
#include <cstring>
#include <initializer_list>

#include "cdfg_temps.h"
#include "ormak.h"

namespace {

// A null name matches nothing, so the result of a string lookup can be passed in directly. The
// comparison is exact and case-sensitive.
bool name_in(const char *name, std::initializer_list<const char *> names) {
    if (!name) return false;
    for (const char *n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

} // namespace

bool be_ref_is_address(AcConverter &ctx, int ref) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(ref) != DFG_OUTPUT_VAR && c.kind(ref) != DFG_INPUT_VAR) return false;
    // The innermost member decides: for s.a the counts come from the declaration of a, not from
    // that of s.
    int last = cda_innermost_member_ref(c, ref);
    if (c.get_int(last, DfgPort_ADDRFLG) > 0) return true;
    // Pointers and dimensions are summed on both sides, so p[i] on an int *p counts as fully
    // resolved (0+1 against 1+0). With int a[4][5], a[1] gives 1 < 2 and is an address, while
    // a[1][2] gives 2 < 2 and is a value.
    int decl = c.get_node(last, DfgPort_DECL);
    return c.get_int(last, DfgPort_POINTERCNT) + c.get_int(last, DfgPort_DIMCNT) <
           c.get_int(decl, CfgDecl_POINTERCNT) + c.get_int(decl, CfgDecl_DIMCNT);
}

bool be_ref_is_array(AcConverter &ctx, int ref) {
    if (!ref) return false;
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(cda_innermost_member_ref(c, ref), DfgPort_DECL);
    // An array of pointers such as int *t[4] is not an array here, because its pointer count is 1.
    return c.get_int(decl, CfgDecl_POINTERCNT) == 0 && c.get_int(decl, CfgDecl_DIMCNT) > 0;
}

bool be_is_math_function(AcConverter &, const char *name) {
    // A float spelling (sinf) is converted like its double function.
    if (const char *base = cdx_math_double_name(name)) name = base;
    return name_in(name, {"acos", "asin", "atan2", "atan", "ceil", "cos", "exp", "fabs", "floor", "fmod", "frexp",
                          "ldexp", "log10", "log", "modf", "pow", "sin", "sqrt", "tan"});
}

bool acb_is_generic_math_function(AcConverter &, const char *name) {
    // Float spellings are not reduced here as they are in be_is_math_function, so "floorf" does
    // not match.
    return name_in(name, {"ceil", "fabs", "floor", "fmod", "ldexp", "modf"});
}

bool be_is_std_stream(AcConverter &ctx, int ref) {
    return name_in(ctx.cdfg.get_string(ref, DfgPort_NAME), {"stdin", "stdout", "stderr"});
}
