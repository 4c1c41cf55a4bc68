// Small questions about declarations and references that the conversion
// passes share: sizes, element indices, member paths, pointer and array
// values, loop counters, never-run blocks and streams.
#include <cstdio>
#include <cstring>

#include "ostrin.h"

// The vector is cleared first, so a caller can reuse one for several declarations. The result is
// the element count from cda_element_count.
int ansi_dimension_sizes(AnsiConverter &context, int declaration, std::vector<int> &sizes) {
    sizes.clear();
    return cda_element_count(context.cdfg, declaration, sizes);
}

// Turns a flat element number into one constant index per dimension, the last dimension varying
// fastest. For sizes {3, 4}, element 6 gives 6 % 4 = 2 and then 1 % 3 = 1, so [1][2]. Returns the
// first node of the dimension chain, or 0 without dimensions.
int ansi_make_element_index(AnsiConverter &context, const std::vector<int> &sizes, int element,
                            std::vector<int> *created) {
    if (sizes.empty()) return 0;
    CdfgAccess &g = context.cdfg;
    std::vector<int> index(sizes.size());
    for (size_t d = sizes.size(); d-- > 0;) {
        // A size of zero or less counts as 1, which avoids a division by zero and gives index 0.
        int size = sizes[d] > 0 ? sizes[d] : 1;
        index[d] = element % size;
        element /= size;
    }
    int first = 0, last = 0;
    for (int i : index) {
        int constant = g.new_int_constant(i);
        int edge = g.new_precedence_edge(constant);
        int dim = g.create_node(DFG_DIMENSION);
        g.set_child(dim, DfgDim_NODE, edge);
        // The caller can collect the new nodes here, in the order constant, edge, dimension for
        // each index.
        if (created) created->insert(created->end(), {constant, edge, dim});
        if (last)
            g.link(last, dim);
        else
            first = dim;
        last = dim;
    }
    return first;
}

// Joins the declared name and the member names with dots, as in s.a.x, without any indices. The
// result points into the caller's buffer.
const char *ansi_member_path(AnsiConverter &context, int reference, std::string &buffer) {
    CdfgAccess &g = context.cdfg;
    const char *base = g.get_string(g.get_node(reference, DfgPort_DECL), CfgDecl_NAME);
    buffer = base ? base : "";
    for (int m = g.get_node(reference, DfgPort_STRSON); m; m = g.get_node(m, DfgPort_STRSON)) {
        // The member chain can lead into a function call, which is not part of the path.
        if (g.kind(m) == DFG_FUNC_CALL) break;
        const char *name = g.get_string(m, DfgPort_NAME);
        buffer += ".";
        buffer += name ? name : "";
    }
    return buffer.c_str();
}

// Compares the dereferences and indices already applied with the pointer levels and dimensions
// declared. With one level and one dimension, a single index leaves a pointer (1 < 2), while an
// index plus a dereference does not (2 < 2 fails).
bool ansi_is_pointer_value(AnsiConverter &context, int reference) {
    CdfgAccess &g = context.cdfg;
    int m = cda_innermost_member_ref(g, reference);
    int d = g.get_node(m, DfgPort_DECL);
    int p = g.get_int(d, CfgDecl_POINTERCNT), dims = g.get_int(d, CfgDecl_DIMCNT);
    auto *record = static_cast<ProfileVariable *>(g.user(d));
    // An array parameter is a pointer.
    if (m == reference && record && record->parameter_index >= 0 && dims > 0) {
        dims = 0;
        p += 1;
    }
    return p > 0 && g.get_int(m, DfgPort_POINTERCNT) + g.get_int(m, DfgPort_DIMCNT) < dims + p;
}

// True while fewer indices are applied than declared, provided there is no pointer level: for
// a[3][4], a[1] is an array value and a[1][2] is not.
bool ansi_is_array_value(AnsiConverter &context, int reference) {
    CdfgAccess &g = context.cdfg;
    int m = cda_innermost_member_ref(g, reference);
    int d = g.get_node(m, DfgPort_DECL);
    int dims = g.get_int(d, CfgDecl_DIMCNT);
    return g.get_int(d, CfgDecl_POINTERCNT) == 0 && dims > 0 && g.get_int(m, DfgPort_DIMCNT) < dims;
}

// Takes a counter from the free list before declaring a new one. New names are numbered by the
// counters made so far ($i_00, $i_01), so they stay distinct within the function as long as
// loop_index_declarations does not shrink.
int ansi_loop_index_variable(AnsiConverter &context, ProfileFunction *function) {
    if (!function->free_loop_index_declarations.empty()) {
        int d = function->free_loop_index_declarations.back();
        function->free_loop_index_declarations.pop_back();
        return d;
    }
    CdfgAccess &g = context.cdfg;
    char name[32];
    std::snprintf(name, sizeof name, "$i_%02d", int(function->loop_index_declarations.size()));
    int d = g.create_node(CFG_DECLARE);
    g.set_string(d, CfgDecl_NAME, name);
    g.set_int(d, CfgDecl_KIND, DECL_VAR);
    for (int attr : {CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_DIMCNT})
        g.set_int(d, attr, 0);
    g.set_int(d, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    // In a converted function the counter has to be declared in the converted definition, where
    // the loops using it are placed.
    int owner = function->converted_definition ? function->converted_definition : function->functionNode;
    g.append_child(owner, CfgFunc_DECLARE, d);
    function->loop_index_declarations.push_back(d);
    return d;
}

// A block without a recorded count is not reported: only a known count of 0 means never run.
bool ansi_block_never_ran(AnsiConverter &context, int block) {
    auto it = context.blockCounts.find(block);
    return it != context.blockCounts.end() && it->second == 0;
}

// The standard streams are recognised by name, whatever their declaration looks like; other
// variables are judged by their declaration.
bool ansi_is_stream_variable(AnsiConverter &context, int reference) {
    const char *name = context.cdfg.get_string(reference, DfgPort_NAME);
    if (name && (!std::strcmp(name, "stdin") || !std::strcmp(name, "stdout") || !std::strcmp(name, "stderr")))
        return true;
    int d = context.cdfg.get_node(reference, DfgPort_DECL);
    return d && context.cdfg.is_file_declaration(d);
}
