// Struct variants get their tags (P_c_000, P_c_001, ...) and, for every
// definition of their struct type, a definition of their own whose members
// are integers of the member formats.
#include <cstdio>
#include <cstring>

#include "ostrin.h"

namespace {

// Numbers the variants in list order, so the third variant of P becomes P_c_002. It also enters
// each definition of the struct with 0, meaning not yet made. ansi_make_variant_definition walks
// these entries, so naming has to come first.
void name_variants(StructRecord *record) {
    int n = 0;
    for (StructVariant *variant : record->variants) {
        char suffix[16];
        // Three digits are a minimum, not a limit: number 1000 gives _c_1000, and even the largest
        // 32-bit int fits the 16 bytes.
        std::snprintf(suffix, sizeof suffix, "_c_%03d", n++);
        variant->name = record->tag + suffix;
        for (int definition : record->definitions) variant->definitions[definition] = 0;
    }
}

int create_definitions(AnsiConverter &context, StructRecord *record) {
    for (StructVariant *variant : record->variants)
        if (ansi_make_variant_definition(context, variant) != 0) return -1;
    return 0;
}

} // namespace

// A struct member is linked to the definition of its variant, a member with a format becomes an
// integer carrying a directive, and one without a format keeps its type. Returns 0 if the variant
// of a nested struct can't be built.
int ansi_make_variant_member(AnsiConverter &context, int member, const MemberFormat *format) {
    CdfgAccess &g = context.cdfg;
    int n = g.create_node(CFG_DECLARE);
    g.copy_position(n, member);
    g.copy_string(n, member, CfgDecl_NAME);
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_CLASS})
        g.copy_int(n, member, attr);
    if (g.get_int(member, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        int nested = g.struct_of_declaration(member);
        int link = nested;
        if (format && format->format.variant) {
            StructVariant *w = format->format.variant;
            link = ansi_variant_definition(context, w, nested);
            if (!link) {
                // The nested variant may belong to a record whose turn has not come yet, so its
                // definitions are made on demand and then looked up again.
                if (ansi_make_variant_definition(context, w) != 0) return 0;
                link = ansi_variant_definition(context, w, nested);
            }
            // A variant without members gets no definitions, and the member then keeps the plain
            // struct.
            if (!link) link = nested;
        }
        g.set_int(n, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        g.set_node(n, CfgDecl_STRUCTORGNODE, link);
    } else if (format) {
        // The declared type no longer shows the format; sign, width and fraction bits survive in
        // the directive text, for example "fixedP S 16:8 s.t".
        g.set_int(n, CfgDecl_SIGNED, DECL_SIGNED_NONE);
        g.set_int(n, CfgDecl_VALTYPE, ansi_integer_type(context));
        int directive = g.create_node(INFO_DIRECTIVE);
        g.set_int(directive, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
        std::string text;
        // A format without a text form leaves the directive without a string.
        if (const char *t = ansi_format_text(format->format, text)) g.set_string(directive, DfgDirective_STR, t);
        g.set_child(n, CfgDecl_DIRECTIVE, directive);
    } else {
        g.copy_int(n, member, CfgDecl_SIGNED);
        g.copy_int(n, member, CfgDecl_VALTYPE);
    }
    int dims = g.get_int(member, CfgDecl_DIMCNT);
    g.set_int(n, CfgDecl_DIMCNT, dims);
    if (dims > 0) g.set_node(n, CfgDecl_DIMNODE, ansi_copy_dimensions(context, g.get_node(member, CfgDecl_DIMNODE)));
    return n;
}

// Makes one struct per source definition, with the tag of the variant and the members in source
// order. copy_members in the variable copy pairs members by position, so this order must be kept.
// A variant without members succeeds with its entries left at 0.
int ansi_make_variant_definition(AnsiConverter &context, StructVariant *variant) {
    if (variant->members.empty()) return 0;
    CdfgAccess &g = context.cdfg;
    for (auto &[source, made] : variant->definitions) {
        int b = g.create_node(CFG_STRUCT);
        g.set_string(b, CfgStruct_TAGNAME, variant->name.c_str());
        for (int c = g.get_node(source, CfgStruct_MEMBER); c; c = g.next(c)) {
            const char *name = g.get_string(c, CfgDecl_NAME);
            auto it = variant->members.find(name ? name : "");
            // A member the variant does not list is passed with a null format and so keeps its own
            // type.
            int member = ansi_make_variant_member(context, c, it == variant->members.end() ? nullptr : &it->second);
            if (!member) return -1;
            g.append_child(b, CfgStruct_MEMBER, member);
        }
        // Stored only once every member exists, so a definition that failed halfway is not
        // entered.
        made = b;
    }
    return 0;
}

// A result of 0 means that the struct is not one of the sources or that its definition has not
// been made.
int ansi_variant_definition(AnsiConverter &, StructVariant *variant, int struct_node) {
    if (!variant) return 0;
    auto it = variant->definitions.find(struct_node);
    return it == variant->definitions.end() ? 0 : it->second;
}

// Matches by file name: the answer is the first definition whose source struct lies in the same
// file as the node, or 0.
int ansi_variant_definition_in_file(AnsiConverter &context, StructVariant *variant, int node) {
    if (!variant || !context.cdfg.graph()) return 0;
    const char *file = cdfg_file_name(context.cdfg.graph(), node);
    for (const auto &[source, definition] : variant->definitions) {
        const char *other = cdfg_file_name(context.cdfg.graph(), source);
        if (file && other && !std::strcmp(file, other)) return definition;
    }
    return 0;
}

// The list follows the variant order of the record and leaves out variants without a definition
// for this struct. It is emptied first, so an unknown struct gives an empty list.
void ansi_variant_definitions_of(AnsiConverter &context, int struct_node, std::vector<int> &out) {
    out.clear();
    StructRecord *record = ansi_find_struct_record(context, struct_node);
    if (!record) return;
    for (StructVariant *variant : record->variants)
        if (int d = ansi_variant_definition(context, variant, struct_node)) out.push_back(d);
}

int ansi_build_struct_variants(AnsiConverter &context) {
    // All converter-wide records are named before any definition is built, because a member can
    // ask for a variant of another record, which then needs its name and its entries.
    for (auto &[tag, record] : context.structs) name_variants(record);
    for (auto &[tag, record] : context.structs)
        if (create_definitions(context, record) != 0) return -1;
    for (auto &[file_name, file] : context.files)
        for (auto &[function_name, function] : file->functions) {
            // The structs of a function follow the same two steps, after the converter-wide ones
            // that their members may use.
            for (auto &[tag, record] : function->structs) name_variants(record);
            for (auto &[tag, record] : function->structs)
                if (create_definitions(context, record) != 0) return -1;
        }
    return 0;
}

// Puts the variant definitions of every struct of a struct-definition list
// right after their source definition.
void ansi_place_variant_definitions(AnsiConverter &context, int struct_def) {
    CdfgAccess &g = context.cdfg;
    std::vector<int> made;
    for (int s = g.get_node(struct_def, CfgStructDef_STRUCT); s; s = g.next(s)) {
        if (g.kind(s) != CFG_STRUCT) continue;
        ansi_variant_definitions_of(context, s, made);
        for (int d : made) {
            g.insert_after(s, d);
            // Moving on to the inserted node keeps the order P, P_c_000, P_c_001 and stops the
            // outer loop from visiting the new definitions as sources.
            s = d;
        }
    }
}
