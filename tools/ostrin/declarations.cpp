// Builders of the declarations of the fixed-point program: converted
// variables, temporaries, struct member copies, converted function heads and
// the links from declarations to their profile records.
#include <cstring>

#include "ostrin.h"

namespace {

void copy_ints(CdfgAccess &g, int to, int from, std::initializer_list<int> attrs) {
    for (int a : attrs) g.copy_int(to, from, a);
}

// The struct definition a struct-typed declaration of this format links: the
// format's variant stands in for the design's struct when it has one.
int struct_for(AnsiConverter &context, const FixedFormat &format, int struct_node) {
    // When no definition of the variant is found for this struct, the design's own struct is used.
    if (format.variant)
        if (int v = ansi_variant_definition(context, format.variant, struct_node)) return v;
    return struct_node;
}

// Sets two links: the shared definition and a private deep copy of it. The copy gives each
// variable member nodes of its own, on which ansi_attach_records can hang that variable's member
// records.
void make_struct_typed(AnsiConverter &context, int declaration, int struct_node) {
    CdfgAccess &g = context.cdfg;
    g.set_int(declaration, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
    g.set_node(declaration, CfgDecl_STRUCTORGNODE, struct_node);
    g.set_node(declaration, CfgDecl_STRUCTNODE, ansi_copy_struct(context, struct_node));
}

// The design's numeric type is dropped here. Values are held in one machine integer type, and
// their format lives in the record and the directive.
void make_integer_typed(AnsiConverter &context, int declaration) {
    context.cdfg.set_int(declaration, CfgDecl_SIGNED, DECL_SIGNED_NONE);
    context.cdfg.set_int(declaration, CfgDecl_VALTYPE, ansi_integer_type(context));
}

// The dimension chain is copied rather than shared, so the two declarations can be changed
// independently. The count is written even when it is 0.
void copy_dimensions_of(AnsiConverter &context, int to, int from) {
    CdfgAccess &g = context.cdfg;
    int count = g.get_int(from, CfgDecl_DIMCNT);
    g.set_int(to, CfgDecl_DIMCNT, count);
    if (count > 0) g.set_node(to, CfgDecl_DIMNODE, ansi_copy_dimensions(context, g.get_node(from, CfgDecl_DIMNODE)));
}

int format_directive(AnsiConverter &context, const FixedFormat &format) {
    CdfgAccess &g = context.cdfg;
    int directive = g.create_node(INFO_DIRECTIVE);
    g.set_int(directive, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
    std::string text;
    if (const char *t = ansi_format_text(format, text)) g.set_string(directive, DfgDirective_STR, t);
    return directive;
}

bool is_struct(CdfgAccess &g, int declaration) {
    return g.get_int(declaration, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
}

} // namespace

// Variables, temporaries, constants and return values take their machine type from here, which
// keeps their widths in agreement.
int ansi_integer_type(const AnsiConverter &context) {
    return context.wide() ? DECL_VALTYPE_LONGLONG : DECL_VALTYPE_INT;
}

// Copies the chain in order and returns its first node, or 0 for an empty chain. For a[4][8] it
// yields two linked nodes with the counts 4 and 8.
int ansi_copy_dimensions(AnsiConverter &context, int first_dimension) {
    CdfgAccess &g = context.cdfg;
    int first = 0, last = 0;
    for (int dim = first_dimension; dim; dim = g.next(dim)) {
        int copy = g.create_node(DFG_DIMENSION);
        // The size sits below a precedence edge, which has to be skipped to reach the constant
        // that carries the text and value.
        int size = g.skip_precedence(g.get_node(dim, DfgDim_NODE));
        if (size) {
            int constant = g.create_node(DFG_INPUT_CONST);
            g.copy_string(constant, size, DfgInputCnst_STRVALUE);
            g.copy_int(constant, size, DfgInputCnst_INTVALUE);
            // The new constant gets an edge of its own, and the edge's back link to the copied
            // dimension is set explicitly.
            int edge = g.new_precedence_edge(constant);
            g.set_node(copy, DfgDim_NODE, edge);
            g.set_prev(edge, copy);
            g.set_int(copy, DfgDim_CNT, g.get_int(size, DfgInputCnst_INTVALUE));
        } else {
            // A dimension without a size, as in a[], keeps the count 0 and no size node.
            g.set_int(copy, DfgDim_CNT, 0);
        }
        if (last)
            g.link(last, copy);
        else
            first = copy;
        last = copy;
    }
    return first;
}

// Builds the converted counterpart of the record's original declaration and stores it in the
// record. A null name keeps the original name. The result is 0 only when the initialiser cannot be
// converted, and the new node is then not stored in the record.
int ansi_make_fixed_declaration(AnsiConverter &context, ProfileVariable *record, const char *name,
                                bool convert_initializer) {
    CdfgAccess &g = context.cdfg;
    int d = record->declaration;
    int n = g.create_node(CFG_DECLARE);
    g.copy_position(n, d);
    g.set_string_copy(n, CfgDecl_NAME, name ? name : g.get_string(d, CfgDecl_NAME));
    copy_ints(g, n, d, {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_CLASS});
    g.set_int(n, CfgDecl_QUALITI, 0);
    if (convert_initializer) {
        // The initialiser is converted through the original declaration, so it must be read back
        // from there afterwards. Both declarations then refer to the same initialiser node.
        if (ansi_convert_initializer(context, record, d) != 0) return 0;
        g.set_node(n, CfgDecl_INIT, g.get_node(d, CfgDecl_INIT));
    }
    // This link lasts only for struct declarations; the integer branch replaces it with a
    // directive written from the record's format.
    g.set_node(n, CfgDecl_DIRECTIVE, g.get_node(d, CfgDecl_DIRECTIVE));
    if (is_struct(g, d)) {
        make_struct_typed(context, n, struct_for(context, record->format, g.struct_of_declaration(d)));
    } else {
        make_integer_typed(context, n);
        // Runs before format_directive, so that modes it puts into the record's format also reach
        // the directive text.
        if (g.get_node(d, CfgDecl_DIRECTIVE)) ansi_apply_directive_modes(context, record, d);
        g.set_node(n, CfgDecl_DIRECTIVE, format_directive(context, record->format));
    }
    copy_dimensions_of(context, n, d);
    record->converted_declaration = n;
    return n;
}

// Works from the converted declaration, which must therefore exist already. The temporary gets no
// initialiser and no directive, and the record is not changed to point at it.
int ansi_make_temp_declaration(AnsiConverter &context, ProfileVariable *record, const char *name) {
    CdfgAccess &g = context.cdfg;
    int c = record->converted_declaration;
    int n = g.create_node(CFG_DECLARE);
    g.set_string_copy(n, CfgDecl_NAME, name ? name : g.get_string(c, CfgDecl_NAME));
    copy_ints(g, n, c, {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_CLASS});
    g.set_int(n, CfgDecl_QUALITI, 0);
    // The converted declaration already links the variant where there is one, so struct_for is not
    // needed a second time.
    if (is_struct(g, c))
        make_struct_typed(context, n, g.get_node(c, CfgDecl_STRUCTORGNODE));
    else
        make_integer_typed(context, n);
    copy_dimensions_of(context, n, c);
    return n;
}

// Copies a declaration in the design's own types: a plain variable keeps its sign and value type
// instead of becoming the machine integer, and a struct keeps its original definition. Initialiser
// and directive are left out.
int ansi_copy_declaration(AnsiConverter &context, int declaration, const char *name) {
    CdfgAccess &g = context.cdfg;
    int n = g.create_node(CFG_DECLARE);
    g.set_string_copy(n, CfgDecl_NAME, name ? name : g.get_string(declaration, CfgDecl_NAME));
    copy_ints(g, n, declaration, {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_CLASS});
    g.set_int(n, CfgDecl_QUALITI, 0);
    if (is_struct(g, declaration)) {
        make_struct_typed(context, n, g.struct_of_declaration(declaration));
    } else {
        copy_ints(g, n, declaration, {CfgDecl_SIGNED, CfgDecl_VALTYPE});
    }
    copy_dimensions_of(context, n, declaration);
    return n;
}

// Makes the converted head with name, class and return type only; arguments, declarations and body
// are not filled in here. Storing it in converted_definition redirects later constant declarations
// to the new head.
int ansi_make_function_head(AnsiConverter &context, ProfileFunction *function) {
    CdfgAccess &g = context.cdfg;
    int f = function->functionNode;
    int h = g.create_node(CFG_FUNCTION);
    g.copy_string(h, f, CfgFunc_NAME);
    copy_ints(g, h, f, {CfgFunc_CLASS, CfgFunc_QUALITI});
    // The missing return record decides on void, whatever return type the original function
    // carries.
    if (!function->return_value) {
        g.set_int(h, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    } else if (g.get_int(f, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) {
        g.set_int(h, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        // Three choices in order: the variant's definition looked up by the function node, the one
        // looked up by the returned struct, and last the design's struct itself.
        int variant = ansi_variant_definition_in_file(context, function->return_value->format.variant, f);
        g.set_node(h, CfgFunc_RETDECL,
                   variant ? variant
                           : struct_for(context, function->return_value->format, g.get_node(f, CfgFunc_RETDECL)));
    } else {
        g.set_int(h, CfgFunc_SIGNED, DECL_SIGNED_NONE);
        g.set_int(h, CfgFunc_RETTYPE, ansi_integer_type(context));
    }
    g.copy_int(h, f, CfgFunc_POINTERCNT);
    function->converted_definition = h;
    return h;
}

// Copies a struct with its tag and its members in their order. Together with ansi_copy_member it
// recurses, so nested structs are copied too and not shared.
int ansi_copy_struct(AnsiConverter &context, int struct_node) {
    CdfgAccess &g = context.cdfg;
    int s = g.create_node(CFG_STRUCT);
    g.copy_string(s, struct_node, CfgStruct_TAGNAME);
    int last = 0;
    for (int m = g.get_node(struct_node, CfgStruct_MEMBER); m; m = g.next(m)) {
        int copy = ansi_copy_member(context, m);
        // The first copy becomes the child of the new struct, and each later one is linked behind
        // its predecessor.
        if (last)
            g.link(last, copy);
        else
            g.set_child(s, CfgStruct_MEMBER, copy);
        last = copy;
    }
    return s;
}

// Unlike the variable builders, this keeps the member's sign, type and qualifiers as they are. The
// initialiser and directive nodes are shared with the source member, not copied.
int ansi_copy_member(AnsiConverter &context, int member) {
    CdfgAccess &g = context.cdfg;
    int n = g.create_node(CFG_DECLARE);
    g.copy_string(n, member, CfgDecl_NAME);
    copy_ints(g, n, member,
              {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_CLASS,
               CfgDecl_VALTYPE});
    g.set_node(n, CfgDecl_INIT, g.get_node(member, CfgDecl_INIT));
    g.set_node(n, CfgDecl_DIRECTIVE, g.get_node(member, CfgDecl_DIRECTIVE));
    if (is_struct(g, member)) {
        int original = g.get_node(member, CfgDecl_STRUCTORGNODE);
        g.set_node(n, CfgDecl_STRUCTORGNODE, original);
        // The nested copy gives inner members separate nodes as well, so records can be attached
        // at every depth.
        if (original) g.set_node(n, CfgDecl_STRUCTNODE, ansi_copy_struct(context, original));
    }
    copy_dimensions_of(context, n, member);
    return n;
}

// Describes a function's return value as a variable declaration under the function's name.
// Everything is read from the head, so its return type and struct link must be set before this
// call; for a converted head the struct may already be a variant.
int ansi_make_return_declaration(AnsiConverter &context, int head) {
    CdfgAccess &g = context.cdfg;
    int n = g.create_node(CFG_DECLARE);
    g.set_string_copy(n, CfgDecl_NAME, g.get_string(head, CfgFunc_NAME));
    g.set_int(n, CfgDecl_KIND, DECL_VAR);
    g.set_int(n, CfgDecl_CLASS, g.get_int(head, CfgFunc_CLASS));
    g.set_int(n, CfgDecl_QUALITI, g.get_int(head, CfgFunc_QUALITI));
    g.set_int(n, CfgDecl_SIGNED, g.get_int(head, CfgFunc_SIGNED));
    g.set_int(n, CfgDecl_VALTYPE, g.get_int(head, CfgFunc_RETTYPE));
    g.set_int(n, CfgDecl_POINTERCNT, g.get_int(head, CfgFunc_POINTERCNT));
    if (g.get_int(head, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) {
        int s = g.get_node(head, CfgFunc_RETDECL);
        g.set_node(n, CfgDecl_STRUCTORGNODE, s);
        if (s) g.set_node(n, CfgDecl_STRUCTNODE, ansi_copy_struct(context, s));
    }
    return n;
}

// Ties a record to its declaration and, for a struct, ties the member records to the member nodes
// of the private copy, matched by name. The side chosen by which decides whether declaration or
// converted_declaration is read and updated. Members without a record are passed over.
int ansi_attach_records(AnsiConverter &context, ProfileVariable *record, RecordSide which) {
    CdfgAccess &g = context.cdfg;
    int d = which == RecordSide::converted ? record->converted_declaration : record->declaration;
    if (!d) return 0;
    g.set_user(d, record);
    // A return value's record points at the function node itself, which has no declaration
    // attributes to look into.
    if (g.kind(d) != CFG_DECLARE) return 0;
    if (g.get_int(d, CfgDecl_POINTERCNT) > 0) return 0;
    // An array parameter is a pointer in C, so it stops here like the pointers above. An array
    // that is not a parameter goes on to its members.
    if (record->parameter_index >= 0 && g.get_int(d, CfgDecl_DIMCNT) > 0) return 0;
    if (!is_struct(g, d)) return 0;
    int copy = g.get_node(d, CfgDecl_STRUCTNODE);
    for (int m = copy ? g.get_node(copy, CfgStruct_MEMBER) : 0; m; m = g.next(m)) {
        const char *name = g.get_string(m, CfgDecl_NAME);
        auto it = record->members.find(name ? name : "");
        if (it == record->members.end()) continue;
        (which == RecordSide::converted ? it->second->converted_declaration : it->second->declaration) = m;
        // The recursive call starts from the field assigned just above, so the assignment has to
        // come first.
        ansi_attach_records(context, it->second, which);
    }
    return 0;
}

// Hangs records on a declaration that the record itself does not name. Only the nodes' user links
// are set, and the record's own declaration fields stay as they were. Pointers and array
// parameters are not held back here, unlike in ansi_attach_records.
int ansi_attach_records_to_declaration(AnsiConverter &context, int declaration, ProfileVariable *record) {
    CdfgAccess &g = context.cdfg;
    g.set_user(declaration, record);
    if (!is_struct(g, declaration)) return 0;
    int copy = g.get_node(declaration, CfgDecl_STRUCTNODE);
    for (int m = copy ? g.get_node(copy, CfgStruct_MEMBER) : 0; m; m = g.next(m)) {
        const char *name = g.get_string(m, CfgDecl_NAME);
        auto it = record->members.find(name ? name : "");
        if (it != record->members.end()) ansi_attach_records_to_declaration(context, m, it->second);
    }
    return 0;
}
