// Declared types as level lists, their sizes on the 32-bit target, and the
// integer constant expressions that index arrays and size allocations.
#include "cdfg_edit.h"
#include "lumbra.h"

namespace lumbra {

namespace {

// Gathers the counts in chain order, which becomes the order of the array levels. Nodes of another
// kind are skipped, and a `first` of 0 gives an empty list.
std::vector<int32_t> dimension_counts(CdfgGraph *g, int32_t first) {
    std::vector<int32_t> counts;
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == DFG_DIMENSION) counts.push_back(cdfg_get_int(g, d, DfgDim_CNT));
    return counts;
}

// A pointer level carries count 0, which is not read as a length. With `n` zero or negative
// nothing is added.
void add_levels(std::vector<Level> *levels, bool pointer, int32_t n) {
    for (int32_t i = 0; i < n; ++i) levels->push_back({pointer, 0});
}

// `from` skips leading dimensions: 1 drops the first one of an array parameter. A `from` at or
// past the end adds nothing.
void add_arrays(std::vector<Level> *levels, const std::vector<int32_t> &counts, size_t from) {
    for (size_t i = from; i < counts.size(); ++i) levels->push_back({false, counts[i]});
}

// A result of 0 means the size is unknown. It travels up through `layout_at` and `struct_layout`
// and makes `sizeof_value` fail.
int64_t scalar_size(int32_t valtype) {
    switch (valtype) {
    case DECL_VALTYPE_VOID:
    case DECL_VALTYPE_CHAR:
    case DECL_VALTYPE_BOOL: return 1;
    case CDFG_VALTYPE_SHORT: return 2;
    case DECL_VALTYPE_INT:
    case DECL_VALTYPE_LONG:
    case DECL_VALTYPE_FLOAT: return 4;
    case DECL_VALTYPE_LONGLONG:
    case DECL_VALTYPE_DOUBLE: return 8;
    case CDFG_VALTYPE_LONGDOUBLE: return 12;
    default: return 0;
    }
}

// Alignment inside a struct: the i386 ABI aligns 8- and 12-byte scalars to 4.
int64_t scalar_align(int32_t valtype) {
    int64_t size = scalar_size(valtype);
    // A double of 8 gives 4, a short gives 2, and an unknown size of 0 gives 1, so the rounding in
    // `struct_layout` has no zero divisor.
    return size >= 4 ? 4 : size > 0 ? size : 1;
}

// Bounds the mutual recursion of `layout_at` and `struct_layout`, so a struct that reaches itself
// by value ends with an unknown size instead of exhausting the stack.
constexpr int kMaxStructDepth = 64;

int64_t struct_layout(CdfgGraph *g, int32_t s, int depth, int64_t *align);

// Sizes what is left of the type from level `pos` on and sets `*align` with it; 0 means unknown.
// For `int *a[3]` the levels are array 3, then pointer, so position 0 gives 3 * 4 = 12 and
// position 1 gives 4.
int64_t layout_at(CdfgGraph *g, const TypeDesc &t, size_t pos, int depth, int64_t *align) {
    if (pos < t.levels.size()) {
        // A pointer ends the walk: the levels behind it describe the pointee, which adds nothing
        // to the size. This also lets a struct hold a pointer to itself.
        if (t.levels[pos].pointer) {
            *align = 4;
            return 4;
        }
        // The recursive call sets `*align`, so an array takes the alignment of its element. An
        // overflowing product is reported as unknown.
        int64_t size = 0;
        if (__builtin_mul_overflow(int64_t(t.levels[pos].count), layout_at(g, t, pos + 1, depth, align), &size)) return 0;
        return size;
    }
    if (t.function) {
        *align = 1;
        return 0;
    }
    // The definition is preferred over the copy; types from casts and returns have only the copy
    // set.
    if (t.valtype == DECL_VALTYPE_STRUCT) return struct_layout(g, t.struct_def ? t.struct_def : t.struct_copy, depth, align);
    *align = scalar_align(t.valtype);
    return scalar_size(t.valtype);
}

// For members char, double, short the size runs 1, then 4 + 8 = 12, then 12 + 2 = 14, and the tail
// rounds it to 16. A union takes its largest member instead, rounded the same way.
int64_t struct_layout(CdfgGraph *g, int32_t s, int depth, int64_t *align) {
    *align = 1;
    if (!s || depth > kMaxStructDepth) return 0;
    bool is_union = cdfg_get_int(g, s, CfgStruct_UNION) != 0;
    int64_t size = 0;
    for (int32_t m = cdfg_get_node(g, s, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        Type t = type_of_declaration(g, m);
        if (!t) continue;
        int64_t a = 1;
        int64_t n = layout_at(g, *t, 0, depth + 1, &a);
        // One member of unknown size makes the whole struct unknown, since the offsets after it
        // could not be computed.
        if (n == 0) return 0;
        if (a > *align) *align = a;
        if (is_union) {
            if (n > size) size = n;
        } else {
            size = (size + a - 1) / a * a + n;
        }
    }
    // Tail padding keeps every element of an array of this struct aligned.
    return (size + *align - 1) / *align * *align;
}

bool is_float_text(const char *s) {
    if (!s) return false;
    std::string t = s;
    // In hexadecimal text `e` is a digit, so only a `p` exponent marks a float: `0x1E` is an
    // integer, `1E3` and `0x1p3` are not.
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return t.find_first_of("pP") != std::string::npos;
    return t.find_first_of(".eE") != std::string::npos;
}

// The static type of a variable reference: the declaration's type after its
// subscripts, dereferences and members.
bool port_type(CdfgGraph *g, int32_t port, Type *type, size_t *pos) {
    // Each round overwrites `*type` and `*pos`, so the last member of `a.b.c` decides the result.
    for (int32_t p = port; p; p = cdfg_get_node(g, p, DfgPort_STRSON)) {
        Type t = type_of_declaration(g, cdfg_get_node(g, p, DfgPort_DECL));
        if (!t) return false;
        size_t at = 0;
        // Every subscript and every dereference consumes one level. For `int a[3][4]`, `a[1]`
        // stops at position 1, whose size is 4 * 4 = 16.
        for (int32_t d = cdfg_get_node(g, p, DfgPort_DIMNODE); d; d = cdfg_next(g, d)) ++at;
        at += size_t(cdfg_get_int(g, p, DfgPort_POINTERCNT));
        if (at > t->levels.size()) return false;
        // Taking the address builds a new type with the pointer in front, so the position starts
        // again at 0.
        if (cdfg_get_int(g, p, DfgPort_ADDRFLG)) {
            t = pointer_to(t, at);
            at = 0;
        }
        *type = t;
        *pos = at;
    }
    return true;
}

// The operand is either a type or a variable reference; for anything else `t` stays null and the
// call fails. A size of 0 also fails, so use `*value` only after true.
bool sizeof_value(CdfgGraph *g, int32_t node, int64_t *value) {
    int32_t operand = cdfg_get_node(g, node, DfgSizeof_OPE);
    while (cdfg_kind(g, operand) == DFG_EDGE_PRESEDENCE) operand = cdfg_next(g, operand);
    Type t;
    size_t pos = 0;
    if (cdfg_kind(g, operand) == DFG_SPEC) {
        t = type_of_cast(g, operand);
    } else if (cdx_is_input_port_kind(cdfg_kind(g, operand)) || cdx_is_output_port_kind(cdfg_kind(g, operand))) {
        if (!port_type(g, operand, &t, &pos)) return false;
    }
    if (!t) return false;
    *value = size_at(g, *t, pos);
    return *value > 0;
}

} // namespace

Type type_of_declaration(CdfgGraph *g, int32_t decl) {
    if (decl <= 0 || cdfg_kind(g, decl) != CFG_DECLARE) return nullptr;
    auto t = std::make_shared<TypeDesc>();
    int32_t kind = cdfg_get_int(g, decl, CfgDecl_KIND);
    int32_t pointers = cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    std::vector<int32_t> dims = dimension_counts(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
    int32_t spec = cdfg_get_node(g, decl, CfgDecl_SPEC);
    if (kind == DECL_FUNCTION) {
        // The specifier of a function pointer holds its result's pointers.
        add_arrays(&t->levels, dims, 0);
        add_levels(&t->levels, true, pointers);
        t->function = true;
    } else if (spec) {
        // (*p)[n]: the pointers inside the brackets come before the arrays.
        int32_t outer = cdfg_get_int(g, spec, DfgSpec_POINTERCNT);
        // With 2 pointers in total, 1 of them in the specifier, and a dimension of 3, the levels
        // are pointer, array 3, pointer.
        add_levels(&t->levels, true, pointers - outer);
        add_arrays(&t->levels, dims, 0);
        add_levels(&t->levels, true, outer);
    } else if (kind == DECL_ARG && !dims.empty()) {
        // C passes an array parameter as a pointer to its first element.
        t->levels.push_back({true, 0});
        // Starts at 1 because the pointer level replaces the first dimension: `int a[3][4]`
        // becomes pointer, array 4.
        add_arrays(&t->levels, dims, 1);
        add_levels(&t->levels, true, pointers);
    } else {
        add_arrays(&t->levels, dims, 0);
        add_levels(&t->levels, true, pointers);
    }
    t->valtype = cdfg_get_int(g, decl, CfgDecl_VALTYPE);
    t->struct_copy = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    t->struct_def = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    return t;
}

// Pointers come before arrays here, as in `(int (*)[4])`.
Type type_of_cast(CdfgGraph *g, int32_t spec) {
    if (spec <= 0 || cdfg_kind(g, spec) != DFG_SPEC) return nullptr;
    auto t = std::make_shared<TypeDesc>();
    add_levels(&t->levels, true, cdfg_get_int(g, spec, DfgSpec_POINTERCNT));
    add_arrays(&t->levels, dimension_counts(g, cdfg_get_node(g, spec, DfgSpec_DIMNODE)), 0);
    t->valtype = cdfg_get_int(g, spec, DfgSpec_VALTYPE);
    t->struct_copy = cdfg_get_node(g, spec, DfgSpec_STRUCTNODE);
    return t;
}

Type type_of_return(CdfgGraph *g, int32_t function) {
    if (function <= 0) return nullptr;
    auto t = std::make_shared<TypeDesc>();
    add_levels(&t->levels, true, cdfg_get_int(g, function, CfgFunc_POINTERCNT));
    t->valtype = cdfg_get_int(g, function, CfgFunc_RETTYPE);
    t->struct_copy = cdfg_get_node(g, function, CfgFunc_RETDECL);
    return t;
}

// Works on a copy because the type passed in may be shared. Levels before `pos` are dropped; a
// `pos` at the end leaves a single pointer to the base type. `type` must not be null.
Type pointer_to(const Type &type, size_t pos) {
    auto t = std::make_shared<TypeDesc>(*type);
    t->levels.assign(1, Level{true, 0});
    if (pos < type->levels.size()) t->levels.insert(t->levels.end(), type->levels.begin() + long(pos), type->levels.end());
    return t;
}

// Counts elements, not bytes, up to the next pointer: levels 3 and 4 give 12 at position 0, 4 at
// position 1 and 1 at position 2. A count of 0 or less is taken as 1, so the stride does not
// collapse to zero.
int64_t stride_at(const TypeDesc &type, size_t pos) {
    int64_t n = 1;
    for (size_t i = pos; i < type.levels.size() && !type.levels[i].pointer; ++i)
        n *= type.levels[i].count > 0 ? type.levels[i].count : 1;
    return n;
}

int64_t size_at(CdfgGraph *g, const TypeDesc &type, size_t pos) {
    int64_t align = 1;
    return layout_at(g, type, pos, 0, &align);
}

// Folds the expression recursively and returns false as soon as one part is not constant or a
// result does not fit 64 bits.
bool constant_value(CdfgGraph *g, int32_t node, int64_t *value) {
    switch (cdfg_kind(g, node)) {
    case DFG_EDGE_PRESEDENCE:
    case DFG_SPEC: return constant_value(g, cdfg_next(g, node), value);
    case DFG_INPUT_CONST:
        if (is_float_text(cdfg_get_string(g, node, DfgInputCnst_STRVALUE))) return false;
        *value = cdfg_get_int(g, node, DfgInputCnst_INTVALUE);
        return true;
    case DFG_SIZEOF: return sizeof_value(g, node, value);
    case DFG_OPERATION: {
        int32_t op = cdfg_get_int(g, node, DfgOpe_TYPE);
        int64_t a = 0, b = 0;
        if (!constant_value(g, cdfg_get_node(g, node, DfgOpe_LEFT), &a)) return false;
        // These two are the unary signs, so they are settled before the right operand is read.
        if (op == CALC_Plus || op == CALC_Minus) {
            if (op == CALC_Plus) {
                *value = a;
                return true;
            }
            return !__builtin_sub_overflow(int64_t(0), a, value);
        }
        if (!constant_value(g, cdfg_get_node(g, node, DfgOpe_RIGHT), &b)) return false;
        switch (op) {
        case CALC_Add: return !__builtin_add_overflow(a, b, value);
        case CALC_Sub: return !__builtin_sub_overflow(a, b, value);
        case CALC_Mul: return !__builtin_mul_overflow(a, b, value);
        case CALC_Div:
            // Both cases are undefined in C++: a zero divisor, and INT64_MIN / -1, whose result
            // does not fit.
            if (b == 0 || (b == -1 && a == INT64_MIN)) return false;
            *value = a / b;
            return true;
        case CALC_Mod:
            // INT64_MIN % -1 is undefined as well; -1 is refused whatever `a` is.
            if (b == 0 || b == -1) return false;
            *value = a % b;
            return true;
        default: return false;
        }
    }
    default: return false;
    }
}

// Names come in declaration order. Nodes without a name or of another kind are left out, so an
// index here can differ from the position in the member chain.
std::vector<std::string> member_names(CdfgGraph *g, int32_t struct_node) {
    std::vector<std::string> names;
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        const char *name = cdfg_get_string(g, m, CfgDecl_NAME);
        if (cdfg_kind(g, m) == CFG_DECLARE && name) names.push_back(name);
    }
    return names;
}

} // namespace lumbra
