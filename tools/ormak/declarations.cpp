// AlgorithmicC declarations: the struct definitions of the variants, the
// declarations of converted variables and their flattened initialisers.
#include <cstdio>
#include <vector>

#include "ormak.h"

// Gives the new declaration its own chain of dimensions. Each size is carried over as one constant
// with its text and integer value, so x[][4] yields an open dimension with count 0 followed by one
// of 4.
void acb_rebuild_dimensions(AcConverter &ctx, int made, int source) {
    CdfgAccess &c = ctx.cdfg;
    int count = c.get_int(source, CfgDecl_DIMCNT);
    c.set_int(made, CfgDecl_DIMCNT, count);
    if (count <= 0) return;
    int last = 0;
    for (int dim = c.get_node(source, CfgDecl_DIMNODE); dim; dim = c.next(dim)) {
        // The size sits behind precedence edges; 0 here means the brackets were empty.
        int size = c.skip_precedence(c.get_node(dim, DfgDim_NODE));
        int copy = c.create_node(DFG_DIMENSION);
        if (size) {
            int constant = c.create_node(DFG_INPUT_CONST);
            c.copy_string(constant, size, DfgInputCnst_STRVALUE);
            int value = c.copy_int(constant, size, DfgInputCnst_INTVALUE);
            c.set_child(copy, DfgDim_NODE, c.new_precedence_edge(constant));
            c.set_int(copy, DfgDim_CNT, value);
        } else {
            c.set_int(copy, DfgDim_CNT, 0);
        }
        if (last)
            c.link(last, copy);
        else
            c.set_child(made, CfgDecl_DIMNODE, copy);
        last = copy;
    }
}

namespace {

// The common head of a converted declaration.
int declaration_like(AcConverter &ctx, int source, const char *name) {
    CdfgAccess &c = ctx.cdfg;
    // Type, dimensions and initialiser are left to the callers. A null name keeps the source's
    // name.
    int made = c.create_node(CFG_DECLARE);
    c.copy_position(made, source);
    c.set_string_copy(made, CfgDecl_NAME, name ? name : c.get_string(source, CfgDecl_NAME));
    c.copy_int(made, source, CfgDecl_KIND);
    c.copy_int(made, source, CfgDecl_STATE);
    c.copy_int(made, source, CfgDecl_POINTERCNT);
    c.set_int(made, CfgDecl_QUALITI, 0);
    c.copy_int(made, source, CfgDecl_CLASS);
    // The directive node is not copied; both declarations refer to the same one.
    if (int d = c.get_node(source, CfgDecl_DIRECTIVE)) c.set_node(made, CfgDecl_DIRECTIVE, d);
    return made;
}

// A scalar gets its AlgorithmicC type as text, a struct with a built variant points to the
// variant's definition, and a struct without a variant keeps its original definition.
void set_ac_type(AcConverter &ctx, int made, int source, const FixedFormat &format) {
    CdfgAccess &c = ctx.cdfg;
    if (c.get_int(source, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        char text[256];
        c.set_string(made, CfgDecl_TYPESTR, acb_format_type_text(format, text));
        return;
    }
    if (format.structVariant) {
        // variantNode is set by acb_make_struct_definition, so the variant must be built before a
        // declaration can use it. Until then, or with width mode 3, the declaration takes over the
        // source's own type links.
        if (format.structVariant->variantNode && format.widthMode != 3) {
            c.set_int(made, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
            c.set_node(made, CfgDecl_STRUCTORGNODE, format.structVariant->variantNode);
        } else {
            if (int v = c.get_int(source, CfgDecl_VALTYPE)) c.set_int(made, CfgDecl_VALTYPE, v);
            for (int attr : {CfgDecl_STRUCTNODE, CfgDecl_STRUCTORGNODE, CfgDecl_TYPEDEFLINK})
                if (int n = c.get_node(source, attr)) c.set_node(made, attr, n);
        }
        return;
    }
    c.set_int(made, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
    c.set_node(made, CfgDecl_STRUCTORGNODE, c.struct_of_declaration(source));
}

// ---- Initialiser flattening ------------------------------------------------------------------

// A sub-object of an initialised object: the declaration it is typed by,
// from which of its dimensions on, and its place among the object's scalar
// slots.
struct SubObject {
    int decl;
    int dimFrom;
    // start counts from the beginning of the Shape that lists this entry, not from the outermost
    // object.
    size_t start, length;
};

// For struct { int n; double v[2]; } the slots are {false, true, true}, and subs holds n at 0 with
// length 1 and v at 1 with length 2. Only direct children are listed; a deeper level is found by
// calling shape_of on the child.
struct Shape {
    std::vector<bool> floatSlots; // one per scalar slot, in order
    std::vector<SubObject> subs;
};

// Peels off one array dimension per call, then goes through the struct members, and ends at a
// scalar, which adds one slot and no sub-object. For a[2][3] the outer call lists two sub-objects
// with dimFrom 1 and length 3, six slots in all.
Shape shape_of(AcConverter &ctx, int decl, int dimFrom) {
    CdfgAccess &c = ctx.cdfg;
    Shape shape;
    std::vector<int> sizes;
    cda_element_count(c, decl, sizes);
    auto add = [&](int sub_decl, int sub_dim) {
        Shape sub = shape_of(ctx, sub_decl, sub_dim);
        shape.subs.push_back({sub_decl, sub_dim, shape.floatSlots.size(), sub.floatSlots.size()});
        shape.floatSlots.insert(shape.floatSlots.end(), sub.floatSlots.begin(), sub.floatSlots.end());
    };
    if (dimFrom < static_cast<int>(sizes.size())) {
        for (int k = 0; k < sizes[dimFrom]; ++k) add(decl, dimFrom + 1);
    } else if (c.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        int definition = c.struct_of_declaration(decl);
        for (int m = c.get_node(definition, CfgStruct_MEMBER); m; m = c.next(m)) add(m, 0);
    } else {
        int type = c.get_int(decl, CfgDecl_VALTYPE);
        // The flag decides only how a missing value is spelled later, as a floating-point or an
        // integer zero.
        shape.floatSlots.push_back(type == DECL_VALTYPE_FLOAT || type == DECL_VALTYPE_DOUBLE);
    }
    return shape;
}

// The values of a brace list placed on the object's scalar slots (0 for a
// slot the list leaves open). A nested list fills one whole sub-object, so
// a short inner list never shifts the values behind it.
std::vector<int> place_values(AcConverter &ctx, int decl, int dimFrom, int list, const Shape &shape) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> slots(shape.floatSlots.size(), 0);
    size_t used = 0;
    // For a[2][3] = {{1}, {4, 5}} the first inner list fills slots 0 to 2 with 1, 0, 0 and moves
    // used to 3; the second fills 3 to 5 with 4, 5, 0.
    for (int e = c.get_node(list, CfgMemberList_MEMBER); e; e = c.next(e)) {
        if (c.kind(e) == CFG_MEMBER_LIST) {
            const SubObject *sub = nullptr;
            // A nested list belongs to the next sub-object that has not been started, which is the
            // first one beginning at or behind used.
            for (const SubObject &s : shape.subs)
                if (s.start >= used) {
                    sub = &s;
                    break;
                }
            if (!sub) break;
            Shape inner = shape_of(ctx, sub->decl, sub->dimFrom);
            std::vector<int> values = place_values(ctx, sub->decl, sub->dimFrom, e, inner);
            for (size_t k = 0; k < values.size() && sub->start + k < slots.size(); ++k)
                slots[sub->start + k] = values[k];
            // Moves past the whole sub-object however few values the inner list had.
            used = sub->start + sub->length;
        } else if (used < slots.size()) {
            // A value without braces takes the next scalar slot even across sub-objects, as C
            // allows when inner braces are left out: {1, 2, 3, 4} for a[2][3] fills slots 0 to 3.
            // Values beyond the last slot are dropped.
            slots[used++] = c.get_node(e, CfgMember_SIGNAL);
        }
    }
    (void)decl;
    (void)dimFrom;
    return slots;
}

} // namespace

// Replaces a nested brace list by a flat one with a value for each scalar slot, writing out the
// zeros that C implies for the open ones. {{1}, {4, 5}} for a[2][3] becomes {1, 0, 0, 4, 5, 0}. A
// declaration with no initialiser or a single value is left alone, and flattening a list that is
// already flat gives the same values again.
void acb_flatten_initializer(AcConverter &ctx, int decl) {
    CdfgAccess &c = ctx.cdfg;
    int init = c.get_node(decl, CfgDecl_INIT);
    if (c.kind(init) != CFG_MEMBER_LIST) return;
    Shape shape = shape_of(ctx, decl, 0);
    std::vector<int> values = place_values(ctx, decl, 0, init, shape);
    int list = c.create_node(CFG_MEMBER_LIST);
    for (size_t k = 0; k < values.size(); ++k) {
        int value = values[k];
        if (!value) {
            char text[32];
            // Gives "0.000000" for a floating-point slot and "0" for the others.
            if (shape.floatSlots[k]) std::snprintf(text, sizeof text, "%f", 0.0);
            else std::snprintf(text, sizeof text, "%d", 0);
            int zero = c.create_node(DFG_INPUT_CONST);
            c.set_string(zero, DfgInputCnst_STRVALUE, text);
            c.set_int(zero, DfgInputCnst_INTVALUE, 0);
            value = c.new_precedence_edge(zero);
        }
        int member = c.create_node(CFG_MEMBER);
        // The value nodes of the old list are reused, not copied.
        c.set_node(member, CfgMember_SIGNAL, value);
        c.append_child(list, CfgMemberList_MEMBER, member);
    }
    c.set_child(decl, CfgDecl_INIT, list);
}

// Makes the converted twin of a declaration. The source changes too: its initialiser is flattened
// and its qualifier field cleared. The record's newDeclNode is overwritten, so a caller that still
// needs the old one must save it, as acb_link_extern_globals does.
int acb_make_ac_declaration(AcConverter &ctx, int decl, ProfileVariable *record, const char *name) {
    CdfgAccess &c = ctx.cdfg;
    acb_flatten_initializer(ctx, decl);
    int made = declaration_like(ctx, decl, name);
    set_ac_type(ctx, made, decl, record->format);
    // A variant leaves out the members without a record, so the source's
    // initialiser need not fit it; the copy-in function sets the copy
    // before any converted code reads it.
    // A variant that keeps every member, in the source's order, takes the
    // initialiser as it is: a local has no copy-in to set it.
    auto members = [&](int structure) {
        int n = 0;
        for (int m = structure ? c.get_node(structure, CfgStruct_MEMBER) : 0; m; m = c.next(m)) ++n;
        return n;
    };
    // Comparing member counts is enough, because acb_make_struct_definition walks the source's
    // members in order and can only leave some out. A variant with 2 of 3 members gets no
    // initialiser; one with all 3 keeps it.
    bool variant = c.get_int(made, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT &&
                   c.get_node(made, CfgDecl_STRUCTORGNODE) != c.struct_of_declaration(decl) &&
                   members(c.get_node(made, CfgDecl_STRUCTORGNODE)) != members(c.struct_of_declaration(decl));
    // This is the list flattened above, and both declarations refer to the same node.
    if (int init = c.get_node(decl, CfgDecl_INIT); init && !variant) c.set_node(made, CfgDecl_INIT, init);
    acb_rebuild_dimensions(ctx, made, decl);
    record->newDeclNode = made;
    c.set_int(decl, CfgDecl_QUALITI, 0);
    return made;
}

// Keeps the member's name, since build_copy pairs the members of original and variant by name.
int acb_make_member_declaration(AcConverter &ctx, int memberDecl, const MemberFormat &member) {
    int made = declaration_like(ctx, memberDecl, nullptr);
    set_ac_type(ctx, made, memberDecl, member.format);
    acb_rebuild_dimensions(ctx, made, memberDecl);
    return made;
}

// Builds the variant's definition from the original members that have a format, and stores it in
// variantNode. Declarations and function heads made before this cannot refer to the variant.
int acb_make_struct_definition(AcConverter &ctx, StructVariant *variant) {
    CdfgAccess &c = ctx.cdfg;
    int made = c.create_node(CFG_STRUCT);
    c.set_string(made, CfgStruct_TAGNAME, variant->newTag.c_str());
    for (int m = c.get_node(variant->structNode, CfgStruct_MEMBER); m; m = c.next(m)) {
        const char *name = c.get_string(m, CfgDecl_NAME);
        auto it = name ? variant->members.find(name) : variant->members.end();
        if (it == variant->members.end()) continue;
        c.append_child(made, CfgStruct_MEMBER, acb_make_member_declaration(ctx, m, it->second));
    }
    variant->variantNode = made;
    return made;
}

// Puts the definitions of a struct's variants directly behind the original. C defines a struct
// before another holds it by value, so in file order the inner struct's variants exist when an
// outer member needs their variantNode. Structs without a tag are passed over.
int acb_emit_struct_definitions(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    for (int e = c.get_node(fileNode, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) != CFG_STRUCT_DEF) continue;
        int structure = c.get_node(e, CfgStructDef_STRUCT);
        const char *tag = structure ? c.get_string(structure, CfgStruct_TAGNAME) : nullptr;
        if (!tag) continue;
        for (StructVariant *v : ctx.structVariants) {
            if (v->tag != tag) continue;
            int def = c.create_node(CFG_STRUCT_DEF);
            c.set_child(def, CfgStructDef_STRUCT, acb_make_struct_definition(ctx, v));
            c.insert_after(e, def);
            // The next variant of the same tag goes behind this one, so they keep the order of
            // structVariants, and the outer loop does not visit the new definitions.
            e = def;
        }
    }
    return 0;
}

// Declares a variable with the source's plain C type and dimensions but without its initialiser or
// directive. A struct refers to the original definition, not to a variant.
int acb_make_plain_declaration(AcConverter &ctx, int decl, const char *name) {
    CdfgAccess &c = ctx.cdfg;
    int made = c.create_node(CFG_DECLARE);
    c.set_string_copy(made, CfgDecl_NAME, name ? name : c.get_string(decl, CfgDecl_NAME));
    c.copy_int(made, decl, CfgDecl_KIND);
    c.copy_int(made, decl, CfgDecl_STATE);
    c.copy_int(made, decl, CfgDecl_POINTERCNT);
    c.set_int(made, CfgDecl_QUALITI, 0);
    c.copy_int(made, decl, CfgDecl_CLASS);
    if (c.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        c.set_int(made, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(made, CfgDecl_STRUCTORGNODE, c.struct_of_declaration(decl));
    } else {
        c.copy_int(made, decl, CfgDecl_SIGNED);
        c.copy_int(made, decl, CfgDecl_VALTYPE);
    }
    acb_rebuild_dimensions(ctx, made, decl);
    return made;
}

// Works from the record alone, with no source declaration to copy from. The result has no
// dimensions, and its type is the text of the record's format, so a struct variant in that format
// is not looked at.
int acb_make_record_declaration(AcConverter &ctx, ProfileVariable *record) {
    CdfgAccess &c = ctx.cdfg;
    int made = c.create_node(CFG_DECLARE);
    c.set_string(made, CfgDecl_NAME, record->name.c_str());
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_CLASS})
        c.set_int(made, attr, 0);
    char text[256];
    c.set_string(made, CfgDecl_TYPESTR, acb_format_type_text(record->format, text));
    record->newDeclNode = made;
    return made;
}

// Makes only the head of the converted function; parameters and body are not added here. Without a
// return record the original return type is kept, which covers void functions.
int acb_make_function_node(AcConverter &ctx, ProfileFunction *function) {
    CdfgAccess &c = ctx.cdfg;
    int source = function->functionNode;
    int made = c.create_node(CFG_FUNCTION);
    c.copy_string(made, source, CfgFunc_NAME);
    for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_POINTERCNT}) c.copy_int(made, source, attr);
    ProfileVariable *ret = function->returnValue;
    if (!ret) {
        c.copy_int(made, source, CfgFunc_RETTYPE);
    } else if (ret->format.structVariant) {
        c.set_int(made, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        // Needs the variant's definition to be built already, as variantNode is read here and not
        // created.
        c.set_node(made, CfgFunc_RETDECL, ret->format.structVariant->variantNode);
    } else {
        char text[256];
        c.set_string(made, CfgFunc_TYPESTR, acb_format_type_text(ret->format, text));
    }
    // From here on acb_declare_loop_counters puts the function's counters into this node instead
    // of the original.
    function->newFunctionNode = made;
    return made;
}
