// Declaration checks of the variables converted code uses. The construct
// walk records every declaration a variable reference leads to, with the
// members of struct-typed variables; the pass after the walk checks each
// recorded declaration once: array sizes, directives, long double,
// parenthesised pointer declarators, pointer depth and bit fields. Unions,
// pointers to pointers and structs with pointer members are reported when
// a declaration is first recorded.
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker.h"
#include "checks.h"
#include "design_checks.h"
#include "messages.h"

namespace {

struct DeclRecord {
    int32_t declaration;
    int32_t parent; // for a member: the variable through which it was reached; 0 for a variable
};

// The records in the order they were made; the pass takes the newest first.
std::vector<DeclRecord> g_records;
std::unordered_set<int32_t> g_recorded;
// 523 is printed once per run.
bool g_struct_pointer_reported = false;
// Function pointers already reported with 547.
std::unordered_set<int32_t> g_function_pointers_reported;

// The C library's headers: structs defined there are the library's own
// business and are not converted.
const char *const kStandardHeaders[] = {
    "ctype.h", "math.h", "signal.h", "stdio.h", "stdlib.h", "string.h", "time.h", "unistd.h",
};

const char *name_of(CdfgGraph *g, int32_t decl) { return chk_text_of(g, decl, CfgDecl_NAME); }

std::string display_name(CdfgGraph *g, const DeclRecord &r) {
    if (!r.parent) return name_of(g, r.declaration);
    return std::string(name_of(g, r.parent)) + "..." + name_of(g, r.declaration);
}

bool is_struct(CdfgGraph *g, int32_t decl) { return cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT; }

void add_record(int32_t decl, int32_t parent) {
    g_records.push_back({decl, parent});
    g_recorded.insert(decl);
}

// The members of a struct, recorded with the variable through which they
// were reached; nested structs (not pointers to them) are followed.
void record_members(CdfgGraph *g, int32_t struct_node, int32_t top) {
    if (cdfg_get_int(g, struct_node, CfgStruct_UNION) == 1)
        chk_message(E_UNION, chk_file_of(g, top), cdfg_line(g, top));
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || g_recorded.count(m)) continue;
        add_record(m, top);
        if (is_struct(g, m) && cdfg_get_int(g, m, CfgDecl_POINTERCNT) == 0)
            record_members(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), top);
    }
}

// The first pointer member in the struct or in a struct it holds; the
// search ends at the first report.
bool find_pointer_member(CdfgGraph *g, int32_t struct_node, const char *variable, std::unordered_set<int32_t> &seen) {
    if (!struct_node || !seen.insert(struct_node).second) return false;
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0) {
            const char *tag = cdfg_get_string(g, struct_node, CfgStruct_TAGNAME);
            chk_message(E_STRUCT_POINTER_MEMBER, tag ? tag : variable, name_of(g, m));
            return true;
        }
        if (is_struct(g, m) && find_pointer_member(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), variable, seen))
            return true;
    }
    return false;
}

void check_struct_pointers(CdfgGraph *g, int32_t decl) {
    if (!chk_settings().check_struct_pointer_members || g_struct_pointer_reported) return;
    std::unordered_set<int32_t> seen;
    if (find_pointer_member(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), name_of(g, decl), seen))
        g_struct_pointer_reported = true;
}

void check_pointer_count(CdfgGraph *g, int32_t decl) {
    if (!chk_settings().check_pointer_count || cdfg_get_int(g, decl, CfgDecl_POINTERCNT) < 2) return;
    chk_message(E_POINTER_COUNT, chk_file_of(g, decl), cdfg_line(g, decl), name_of(g, decl));
}

// A size expression is constant when nothing in it reads or writes a
// variable, calls or casts; operations met on the way also get the
// floating-point logic test.
bool is_constant(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_EDGE_BLOCKING:
        case DFG_EDGE_NONBLOCKING:
        case DFG_INPUT_PORT:
        case DFG_INPUT_PARA:
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_PORT:
        case DFG_OUTPUT_VAR:
        case DFG_FUNC_CALL:
        case DFG_SPEC: return false;
        case DFG_OPERATION:
            chk_check_float_logic(g, n);
            if (!is_constant(g, cdfg_get_node(g, n, DfgOpe_LEFT)) || !is_constant(g, cdfg_get_node(g, n, DfgOpe_RIGHT)) ||
                !is_constant(g, cdfg_get_node(g, n, DfgOpe_COND)))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

// 511: a parameter's first dimension may stay open (it is a pointer);
// every other dimension needs a constant size.
void check_array_size(CdfgGraph *g, int32_t decl) {
    int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE);
    if (cdfg_get_int(g, decl, CfgDecl_KIND) == DECL_ARG) d = cdfg_next(g, d);
    for (; d; d = cdfg_next(g, d)) {
        int32_t size = cdfg_get_node(g, d, DfgDim_NODE);
        if (!size || !is_constant(g, size)) {
            chk_message(E_ARRAY_SIZE, chk_file_of(g, decl), cdfg_line(g, decl), name_of(g, decl));
            return;
        }
    }
}

void check_record(CdfgGraph *g, const DeclRecord &r) {
    int32_t decl = r.declaration;
    check_array_size(g, decl);
    chk_check_decl_directives(g, decl);
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == CDFG_VALTYPE_LONGDOUBLE)
        chk_message(E_LONG_DOUBLE, chk_file_of(g, decl), cdfg_line(g, decl), display_name(g, r).c_str());
    int32_t spec = cdfg_get_node(g, decl, CfgDecl_SPEC);
    int32_t pointers = cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    int32_t dims = cdfg_get_int(g, decl, CfgDecl_DIMCNT);
    if ((spec && pointers && dims) || (cdfg_get_int(g, spec, DfgSpec_POINTERCNT) && (pointers || dims)))
        chk_message(E_PAREN_DECLARATOR, chk_file_of(g, decl), cdfg_line(g, decl), display_name(g, r).c_str());
    chk_check_pointer_depth(g, decl, r.parent);
    chk_check_function_pointer(g, decl);
    if (cdfg_get_node(g, decl, CfgDecl_BITEXP))
        chk_message(E_BIT_FIELD, chk_file_of(g, decl), cdfg_line(g, decl), display_name(g, r).c_str());
}

int64_t saturating_mul(int64_t a, int64_t b) {
    int64_t product;
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

// Structs whose size is being computed: a struct that holds itself (only a
// broken graph has one) adds nothing the second time.
std::unordered_set<int32_t> g_sizing;

// Arithmetic on the constants of a size expression, wrapping around as the
// target's 64-bit arithmetic does.
int64_t wrap(uint64_t value) { return static_cast<int64_t>(value); }
uint64_t bits(int64_t value) { return static_cast<uint64_t>(value); }

int64_t evaluate(int32_t type, int64_t left, int64_t right) {
    switch (type) {
    case CALC_Plus: return left;
    case CALC_Minus: return wrap(0 - bits(left));
    case CALC_Not: return left == 0;
    case CALC_BitNot: return ~left;
    case CALC_Mul: return wrap(bits(left) * bits(right));
    case CALC_Div:
        if (right == 0) return 0;
        if (right == -1) return wrap(0 - bits(left)); // INT64_MIN / -1 wraps
        return left / right;
    case CALC_Mod:
        if (right == 0 || right == -1) return 0;
        return left % right;
    case CALC_Add: return wrap(bits(left) + bits(right));
    case CALC_Sub: return wrap(bits(left) - bits(right));
    case CALC_RightShift: return left >> (right & 63);
    case CALC_LeftShift: return wrap(bits(left) << (right & 63));
    case CALC_Les: return left < right;
    case CALC_LesEq: return left <= right;
    case CALC_Gre: return left > right;
    case CALC_GreEq: return left >= right;
    case CALC_Eq: return left == right;
    case CALC_NotEq: return left != right;
    case CALC_LogAnd: return left != 0 && right != 0;
    case CALC_LogOr: return left != 0 || right != 0;
    case CALC_And: return left & right;
    case CALC_Or: return left | right;
    case CALC_Xor: return left ^ right;
    default: return 0;
    }
}

} // namespace

void chk_record_declaration(CdfgGraph *g, int32_t node) {
    int32_t decl = cdfg_kind(g, node) == CFG_DECLARE ? node : cdfg_get_node(g, node, DfgPort_DECL);
    if (cdfg_kind(g, decl) != CFG_DECLARE) return;
    if (is_struct(g, decl)) {
        if (g_recorded.count(decl)) return;
        // A struct of the C library is never recorded, so it meets the
        // pointer-count check again at every use.
        if (!chk_struct_from_standard_header(g, decl)) {
            add_record(decl, 0);
            record_members(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), decl);
            check_struct_pointers(g, decl);
        }
        check_pointer_count(g, decl);
        return;
    }
    if (g_recorded.count(decl)) return;
    add_record(decl, 0);
    check_pointer_count(g, decl);
}

int chk_check_declarations(CdfgGraph *g) {
    int errors = chk_error_count();
    for (auto r = g_records.rbegin(); r != g_records.rend(); ++r) check_record(g, *r);
    return chk_error_count() == errors ? 0 : -1;
}

void chk_release_declarations(CdfgGraph *) {
    g_records.clear();
    g_recorded.clear();
    g_function_pointers_reported.clear();
}

int chk_check_function_pointer(CdfgGraph *g, int32_t decl) {
    if (cdfg_get_int(g, decl, CfgDecl_KIND) != DECL_FUNCTION || cdfg_get_int(g, decl, CfgDecl_POINTERCNT) < 1) return 0;
    // A function named as a value (fp = half) leads to a declaration of its
    // own shape that hangs in no chain: the function, not a pointer variable.
    if (!cdfg_prev(g, decl)) return 0;
    if (!g_function_pointers_reported.insert(decl).second) return -1;
    chk_message(E_FUNCTION_POINTER, chk_file_of(g, decl), cdfg_line(g, decl), name_of(g, decl));
    return -1;
}

int chk_check_pointer_depth(CdfgGraph *g, int32_t decl, int32_t parent) {
    int32_t pointers = cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    int64_t depth = int64_t{pointers} + cdfg_get_int(g, decl, CfgDecl_DIMCNT);
    if (!(pointers > 2 || (pointers > 0 && depth > 2))) return 0;
    chk_message(E_POINTER_DEPTH, chk_file_of(g, decl), cdfg_line(g, decl), display_name(g, {decl, parent}).c_str());
    return 1;
}

bool chk_struct_from_standard_header(CdfgGraph *g, int32_t decl) {
    const char *path = cdfg_file_name(g, cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE));
    if (!path) return false;
    const char *base = std::strrchr(path, '/');
    if (!base) base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    for (const char *h : kStandardHeaders)
        if (std::strcmp(base, h) == 0) return true;
    return false;
}

int chk_check_auto_size(CdfgGraph *g, int32_t decl) {
    int64_t limit = chk_settings().auto_var_max_size;
    if (saturating_mul(chk_element_count(g, decl), chk_element_size(g, decl)) <= limit) return 0;
    chk_message(W_AUTO_SIZE, chk_file_of(g, decl), cdfg_line(g, decl), name_of(g, decl), static_cast<double>(limit));
    return 1;
}

int64_t chk_eval_constant(CdfgGraph *g, int32_t node) {
    switch (cdfg_kind(g, node)) {
    case DFG_OPERATION:
        return evaluate(cdfg_get_int(g, node, DfgOpe_TYPE), chk_eval_constant(g, cdfg_get_node(g, node, DfgOpe_LEFT)),
                        chk_eval_constant(g, cdfg_get_node(g, node, DfgOpe_RIGHT)));
    case DFG_EDGE_PRESEDENCE: return chk_eval_constant(g, cdfg_next(g, node));
    case DFG_INPUT_CONST: return cdfg_get_int(g, node, DfgInputCnst_INTVALUE);
    default: return 0;
    }
}

int64_t chk_element_count(CdfgGraph *g, int32_t decl) {
    int64_t count = 1;
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(g, d)) {
        int32_t size_node = cdfg_get_node(g, d, DfgDim_NODE);
        int64_t size = cdfg_kind(g, size_node) == DFG_OPERATION ? chk_eval_constant(g, size_node)
                                                                 : cdfg_get_int(g, d, DfgDim_CNT);
        if (size > 0) count = saturating_mul(count, size);
    }
    return count > 0 ? count : 1;
}

int64_t chk_element_size(CdfgGraph *g, int32_t decl) {
    if (cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0) return 4;
    switch (cdfg_get_int(g, decl, CfgDecl_VALTYPE)) {
    case DECL_VALTYPE_NONE:
    case DECL_VALTYPE_VOID:
    case DECL_VALTYPE_CHAR: return 1;
    case CDFG_VALTYPE_SHORT: return 2;
    case DECL_VALTYPE_LONGLONG:
    case DECL_VALTYPE_DOUBLE: return 8;
    case CDFG_VALTYPE_LONGDOUBLE: return 12;
    case DECL_VALTYPE_STRUCT: {
        int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
        return chk_struct_size(g, s ? s : cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE));
    }
    default: return 4;
    }
}

int64_t chk_struct_size(CdfgGraph *g, int32_t struct_node) {
    if (!struct_node || !g_sizing.insert(struct_node).second) return 0;
    int64_t size = 0;
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == CFG_DECLARE)
            size = saturating_add(size, saturating_mul(chk_element_count(g, m), chk_element_size(g, m)));
    g_sizing.erase(struct_node);
    return size;
}
