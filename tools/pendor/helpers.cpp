// Operations the instrumentation passes share: index chains over loop
// counters, copies of variable references, the classes of a reference,
// loop counters and the unit records of profiled values.
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "pendor.h"

namespace {

// A null list means the caller does not want the new nodes reported, so the helpers below can call
// this without testing first.
void collect(std::vector<int> *list, int node) {
    if (list) list->push_back(node);
}

bool is_reference_kind(int kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// The copy takes the kind, the text and the integer value of the constant and nothing else.
int copy_constant(CdfgAccess &c, int constant, std::vector<int> *list) {
    int copy = c.create_node(c.kind(constant));
    c.copy_string(copy, constant, DfgInputCnst_STRVALUE);
    c.copy_int(copy, constant, DfgInputCnst_INTVALUE);
    collect(list, copy);
    return copy;
}

// The pointer levels of a declaration: its own and those of a declarator
// in brackets (a pointer to an array, or an array parameter made local).
int pointer_levels(CdfgAccess &c, int decl) {
    int levels = c.get_int(decl, CfgDecl_POINTERCNT);
    // The bracket node is optional. One level of the declaration's own and one in the brackets
    // make 2.
    if (int spec = c.get_node(decl, CfgDecl_SPEC)) levels += c.get_int(spec, DfgSpec_POINTERCNT);
    return levels;
}

} // namespace

namespace {

// A chain of DFG_DIMENSION nodes, one per index expression made by
// `index(i)`, each behind a precedence edge.
template <typename MakeIndex> int dimension_chain(CdfgAccess &c, int count, MakeIndex index, std::vector<int> *list) {
    // A count of 0 leaves both at 0, so the result is 0 for an empty chain.
    int first = 0, last = 0;
    for (int i = 0; i < count; ++i) {
        int expression = index(i);
        int edge = c.new_precedence_edge(expression);
        int dim = c.create_node(DFG_DIMENSION);
        c.set_node(dim, DfgDim_NODE, edge);
        // The expression is listed before the edge that leads to it, and the edge before the
        // dimension that holds it.
        collect(list, expression);
        collect(list, edge);
        collect(list, dim);
        if (last)
            c.link(last, dim);
        else
            first = dim;
        last = dim;
    }
    return first;
}

} // namespace

// The first counter becomes the first index: counters i and j give [i][j]. Each index is a new
// reference, so the counters can be used for further chains.
int pfl_make_index_chain(ProfilerContext &ctx, const std::vector<int> &counters, std::vector<int> *list) {
    CdfgAccess &c = ctx.cdfg;
    return dimension_chain(
        c, int(counters.size()), [&](int i) { return c.new_variable_ref(counters[size_t(i)], false); }, list);
}

// With null values every index is 0, so a count of 2 gives [0][0]. Otherwise values must hold at
// least count entries.
int pfl_make_constant_index_chain(ProfilerContext &ctx, int count, const int *values, std::vector<int> *list) {
    CdfgAccess &c = ctx.cdfg;
    return dimension_chain(c, count, [&](int i) { return c.new_int_constant(values ? values[i] : 0); }, list);
}

// The chain itself is hung on the reference, not a copy of it, so a chain serves one reference
// only. The new indices go behind the existing ones: a[i] with the chain [j][k] becomes
// a[i][j][k], and its dimension count goes from 1 to 3.
void pfl_append_indices(ProfilerContext &ctx, int reference, int chain) {
    CdfgAccess &c = ctx.cdfg;
    int m = cda_innermost_member_ref(c, reference);
    int count = 0;
    // Counted while the chain still stands alone, so the number covers the added indices and not
    // those already there.
    for (int d = chain; d; d = c.next(d)) ++count;
    if (c.get_node(m, DfgPort_DIMNODE))
        c.append_chain(m, DfgPort_DIMNODE, chain);
    else
        c.set_child(m, DfgPort_DIMNODE, chain);
    c.set_int(m, DfgPort_DIMCNT, c.get_int(m, DfgPort_DIMCNT) + count);
}

void pfl_copy_spec(ProfilerContext &ctx, int from, int to) {
    CdfgAccess &c = ctx.cdfg;
    int spec = c.get_node(from, CfgDecl_SPEC);
    // Without a bracketed declarator the target is left untouched, including one it may already
    // have.
    if (!spec) return;
    int copy = c.create_node(DFG_SPEC);
    c.copy_int(copy, spec, DfgSpec_POINTERCNT);
    c.set_child(to, CfgDecl_SPEC, copy);
}

// Follows the member links from the outermost part to the innermost and rebuilds each part with
// its indices, calling itself for indices that are references. For s.a[i], first becomes the copy
// of s and last the copy of a[i], where a caller can add indices or members.
void pfl_copy_reference(ProfilerContext &ctx, int reference, int *first, int *last, std::vector<int> *list) {
    CdfgAccess &c = ctx.cdfg;
    // A constant has no members, so one node is both ends of the result.
    if (c.kind(reference) == DFG_INPUT_CONST) {
        *first = *last = copy_constant(c, reference, list);
        return;
    }
    *first = *last = 0;
    // Each copied member gets the kind of the outermost part, whatever its own kind was.
    int kind = c.kind(reference);
    int previous = 0;
    for (int r = reference; r; r = c.get_node(r, DfgPort_STRSON)) {
        // A call hung on a reference as a member ends the copy: ref.call(...) yields ref alone. If
        // the reference starts with a call, first and last stay 0.
        if (c.kind(r) == DFG_FUNC_CALL) break;
        int copy = c.create_node(kind);
        collect(list, copy);
        c.copy_string(copy, r, DfgPort_NAME);
        // The declaration is shared with the source, so the copy names the same variable.
        c.set_node(copy, DfgPort_DECL, c.get_node(r, DfgPort_DECL));
        c.copy_int(copy, r, DfgPort_POINTERCNT);
        c.copy_int(copy, r, DfgPort_ADDRFLG);
        int count = 0;
        for (int d = c.get_node(r, DfgPort_DIMNODE); d; d = c.next(d)) {
            int index = c.skip_precedence(c.get_node(d, DfgDim_NODE));
            int index_copy = 0;
            if (c.kind(index) == DFG_INPUT_CONST) {
                index_copy = copy_constant(c, index, list);
            } else if (is_reference_kind(c.kind(index))) {
                // Needed only to satisfy the call; the edge below leads to the head of the copied
                // index.
                int inner_last = 0;
                pfl_copy_reference(ctx, index, &index_copy, &inner_last, list);
            } else {
                // Any other index expression is copied whole, so a copy of
                // a[i + 1] still indexes the same element.
                index_copy = cdx_copy_subtree(c.graph(), index);
                collect(list, index_copy);
            }
            int edge = c.new_precedence_edge(index_copy);
            int dim = c.create_node(DFG_DIMENSION);
            c.set_node(dim, DfgDim_NODE, edge);
            collect(list, edge);
            collect(list, dim);
            c.append_child(copy, DfgPort_DIMNODE, dim);
            ++count;
        }
        // Counts the dimensions really copied. Without any, the attribute is not set at all.
        if (count) c.set_int(copy, DfgPort_DIMCNT, count);
        if (previous)
            c.link_member(previous, copy);
        else
            *first = copy;
        *last = copy;
        previous = copy;
    }
}

// The whole name must match, so a wrapper with a longer name is not taken for an allocation call.
// Both allocation and release count.
bool pfl_is_heap_call(ProfilerContext &ctx, int call) {
    const char *name = ctx.cdfg.get_string(call, DfgFuncCall_NAME);
    if (ctx.cdfg.kind(call) != DFG_FUNC_CALL || !name) return false;
    for (const char *heap : {"malloc", "calloc", "realloc", "free"})
        if (std::strcmp(name, heap) == 0) return true;
    return false;
}

// Recognised by name alone, which is how pfl_new_null_ref builds such a reference.
bool pfl_is_null_ref(ProfilerContext &ctx, int node) {
    const char *name = ctx.cdfg.get_string(node, DfgPort_NAME);
    return is_reference_kind(ctx.cdfg.kind(node)) && name && std::strcmp(name, "NULL") == 0;
}

// The node has a name but no declaration, so it must be told apart with pfl_is_null_ref before
// code looks at what it declares.
int pfl_new_null_ref(ProfilerContext &ctx) {
    int ref = ctx.cdfg.create_node(DFG_INPUT_VAR);
    ctx.cdfg.set_string(ref, DfgPort_NAME, "NULL");
    return ref;
}

bool pfl_is_file_ref(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    if (!is_reference_kind(c.kind(reference))) return false;
    const char *name = c.get_string(reference, DfgPort_NAME);
    // The standard streams are matched by name before the declaration is asked about; other
    // references depend on their declaration.
    if (name)
        for (const char *stream : {"stdin", "stdout", "stderr"})
            if (std::strcmp(name, stream) == 0) return true;
    return c.is_file_declaration(c.get_node(reference, DfgPort_DECL));
}

// Compares the dereferences and indices used with the levels declared; the reference is a pointer
// while some are left over. For int *p[4] there are 2 levels: p[i] uses 1 and is a pointer, *p[i]
// uses 2 and is not. An array without pointer levels never qualifies.
bool pfl_ref_is_pointer(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int m = cda_innermost_member_ref(c, reference);
    int decl = c.get_node(m, DfgPort_DECL);
    int a = pointer_levels(c, decl), b = c.get_int(decl, CfgDecl_DIMCNT);
    return a > 0 && c.get_int(m, DfgPort_POINTERCNT) + c.get_int(m, DfgPort_DIMCNT) < a + b;
}

// Wider than pfl_ref_is_pointer: arrays not fully indexed count too, and so does anything under an
// address operator. For int m[4], both m and &m[i] are addresses, while m[i] is not.
bool pfl_ref_is_address(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int m = cda_innermost_member_ref(c, reference);
    int decl = c.get_node(m, DfgPort_DECL);
    int a = pointer_levels(c, decl), b = c.get_int(decl, CfgDecl_DIMCNT);
    return c.get_int(m, DfgPort_ADDRFLG) || c.get_int(m, DfgPort_POINTERCNT) + c.get_int(m, DfgPort_DIMCNT) < a + b;
}

// True for the address of one whole object declared without pointers: &m[i] for int m[4], and also
// &x for a plain int x, where both sides are 0. &m fails because it uses 0 of 1 dimension.
bool pfl_ref_is_element_address(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int m = cda_innermost_member_ref(c, reference);
    int decl = c.get_node(m, DfgPort_DECL);
    int a = pointer_levels(c, decl), b = c.get_int(decl, CfgDecl_DIMCNT);
    return a == 0 && b == c.get_int(m, DfgPort_POINTERCNT) + c.get_int(m, DfgPort_DIMCNT) &&
           c.get_int(m, DfgPort_ADDRFLG) != 0;
}

int pfl_take_loop_counter(ProfilerContext &ctx, PflFunction *function) {
    // Counters on the free list are used first, the last one added being taken first. They are
    // already in loop_counters and must not be entered there again.
    if (!function->free_loop_counters.empty()) {
        int counter = function->free_loop_counters.back();
        function->free_loop_counters.pop_back();
        return counter;
    }
    CdfgAccess &c = ctx.cdfg;
    int counter = c.create_node(CFG_DECLARE);
    std::string name;
    // Numbered by the counters made so far, so names are distinct within a function:
    // __brivan_i00000, then __brivan_i00001.
    cda_format(name, "__brivan_i%05d", int(function->loop_counters.size()));
    c.set_string(counter, CfgDecl_NAME, name.c_str());
    c.set_int(counter, CfgDecl_KIND, DECL_VAR);
    for (int attr : {CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_DIMCNT})
        c.set_int(counter, attr, 0);
    c.set_int(counter, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    // Only recorded here. The declaration reaches the graph when pfl_declare_loop_counters runs,
    // so that call must follow the last counter taken.
    function->loop_counters.push_back(counter);
    return counter;
}

// Gives the first member of that name. Members without a name are passed over, and a null name
// finds nothing.
int pfl_find_member(ProfilerContext &ctx, int structure, const char *name) {
    CdfgAccess &c = ctx.cdfg;
    if (!name) return 0;
    for (int m = c.get_node(structure, CfgStruct_MEMBER); m; m = c.next(m)) {
        const char *member = c.get_string(m, CfgDecl_NAME);
        if (member && std::strcmp(member, name) == 0) return m;
    }
    return 0;
}

PflUnit *pfl_unit_for(ProfilerContext &ctx, PflFunction *function, const std::string &name) {
    // A local x of f in a.c has the key a.c::f::x, at file scope a.c::x. The file-scope functions
    // of one file thus share the unit of a global.
    std::string key = function->file ? function->file->name : "";
    key += "::";
    if (!pfl_is_file_scope_function(function)) key += function->name + "::";
    key += name;
    auto found = ctx.units.find(key);
    if (found != ctx.units.end()) return found->second;
    // The store is a deque, whose elements stay in place as it grows, so the pointers kept in the
    // map remain valid.
    PflUnit *unit = &ctx.unit_store_.emplace_back();
    // Read before the unit enters the map, so the ids run from 0 without gaps.
    unit->id = int(ctx.units.size());
    unit->function = function;
    unit->name = name;
    unit->bits = ctx.bit_limit;
    ctx.units.emplace(key, unit);
    return unit;
}

int pfl_declaration_statement(ProfilerContext &ctx, int declaration) {
    CdfgAccess &c = ctx.cdfg;
    int statement = c.create_node(CFG_DECLARE_DEF);
    // Cuts the declaration from what followed it, so the statement holds one declaration. Code
    // walking that chain has to take the next node beforehand.
    c.set_next(declaration, 0);
    c.set_child(statement, CfgDeclDef_DECL, declaration);
    return statement;
}

// Can be called repeatedly for one function, as happens with several module calls in a caller:
// counters already listed are skipped.
void pfl_declare_loop_counters(ProfilerContext &ctx, PflFunction *function, int function_node) {
    CdfgAccess &c = ctx.cdfg;
    for (int counter : function->loop_counters) {
        bool listed = false;
        for (int d = c.get_node(function_node, CfgFunc_DECLARE); d && !listed; d = c.next(d)) listed = d == counter;
        if (!listed) c.append_child(function_node, CfgFunc_DECLARE, counter);
    }
}

int pfl_copy_dimensions(ProfilerContext &ctx, int declaration, int first_dimension) {
    CdfgAccess &c = ctx.cdfg;
    int first = 0, last = 0;
    for (int d = first_dimension; d; d = c.next(d)) {
        int dim = c.create_node(DFG_DIMENSION);
        int size = c.skip_precedence(c.get_node(d, DfgDim_NODE));
        // A dimension without a size expression, as in int a[], keeps its place in the chain with
        // a count of 0.
        if (size) {
            int k = 0;
            int count = c.get_int(d, DfgDim_CNT);
            if (c.kind(size) == DFG_INPUT_CONST) {
                k = c.create_node(DFG_INPUT_CONST);
                c.copy_string(k, size, DfgInputCnst_STRVALUE);
                // For a constant size the count is the constant's value, so [8] gives 8 whatever
                // count the source dimension carried. Other sizes keep the source's count.
                count = c.copy_int(k, size, DfgInputCnst_INTVALUE);
            } else {
                k = cdx_copy_subtree(c.graph(), size);
            }
            c.set_node(dim, DfgDim_NODE, c.new_precedence_edge(k));
            c.set_int(dim, DfgDim_CNT, count);
        } else {
            c.set_int(dim, DfgDim_CNT, 0);
        }
        if (last)
            c.link(last, dim);
        else
            first = dim;
        last = dim;
    }
    // An empty source chain leaves the declaration's dimensions alone. The declaration's own
    // dimension count is not set here; that is left to the caller.
    if (first) c.set_child(declaration, CfgDecl_DIMNODE, first);
    return first;
}
