// Shadow declarations, shadow structs and the heads of instrumented
// functions: each profiled variable x gets x$pfl_ of a profiling class.
#include <cstring>
#include <string>

#include "cdfg_temps.h"
#include "messages.h"
#include "pendor.h"

namespace {

// Maps a C type to its profiling class, for example unsigned short to "PFL_US". int and long share
// a class, signedness plays no part for floating types, and anything not marked DECL_UNSIGNED
// counts as signed. Null means there is no class, which includes struct and void; callers treat
// those two separately.
const char *type_string(int signedness, int value_type) {
    bool is_unsigned = signedness == DECL_UNSIGNED;
    switch (value_type) {
    case DECL_VALTYPE_CHAR: return is_unsigned ? "PFL_UC" : "PFL_C";
    case CDFG_VALTYPE_SHORT: return is_unsigned ? "PFL_US" : "PFL_S";
    case DECL_VALTYPE_INT:
    case DECL_VALTYPE_LONG: return is_unsigned ? "PFL_UI" : "PFL_I";
    case DECL_VALTYPE_LONGLONG: return is_unsigned ? "PFL_UL" : "PFL_L";
    case DECL_VALTYPE_FLOAT: return "PFL_F";
    case DECL_VALTYPE_DOUBLE:
    case CDFG_VALTYPE_LONGDOUBLE: return "PFL_D";
    default: return nullptr;
    }
}

} // namespace

const char *pfl_return_type_string(int signedness, int value_type) { return type_string(signedness, value_type); }

const char *pfl_type_string(ProfilerContext &ctx, int declaration) {
    return type_string(ctx.cdfg.get_int(declaration, CfgDecl_SIGNED), ctx.cdfg.get_int(declaration, CfgDecl_VALTYPE));
}

// Yields "x$pfl_" for x, the same suffix that shadow struct tags get.
std::string pfl_shadow_name(ProfilerContext &ctx, int declaration) {
    const char *name = ctx.cdfg.get_string(declaration, CfgDecl_NAME);
    return std::string(name ? name : "") + "$pfl_";
}

// Builds the unlinked shadow of a variable, parameter or struct member; a null name keeps the
// original's own. A return of 0 means the declaration stays plain, and it is then unchanged. On
// success the original loses its qualifiers, so a caller that still needs them must save them
// first, as pfl_make_shadow_struct does for pointer members.
int pfl_make_shadow_declaration(ProfilerContext &ctx, int declaration, const char *name) {
    CdfgAccess &c = ctx.cdfg;
    int value_type = c.get_int(declaration, CfgDecl_VALTYPE);
    int kind = c.get_int(declaration, CfgDecl_KIND);
    // Booleans and declarations without a type have no profiling class, and a
    // function pointer or text (a char buffer, a string) holds no numbers:
    // they stay plain.
    if (kind != DECL_VAR && kind != DECL_ARG) return 0;
    if (cdx_is_text_declaration(c.graph(), declaration)) return 0;
    const char *type = value_type == DECL_VALTYPE_STRUCT ? nullptr : pfl_type_string(ctx, declaration);
    // void passes although it has no class: its shadow keeps the value type, as for a void
    // pointer.
    if (value_type != DECL_VALTYPE_STRUCT && !type && value_type != DECL_VALTYPE_VOID) return 0;
    int shadow_struct = 0;
    if (value_type == DECL_VALTYPE_STRUCT) {
        int structure = c.struct_of_declaration(declaration);
        auto found = ctx.shadow_structs.find(structure);
        // A struct variable can be shadowed only once its struct has been, so struct definitions
        // have to be handled before their uses.
        if (!structure || found == ctx.shadow_structs.end()) return 0;
        shadow_struct = found->second;
    }

    int s = c.create_node(CFG_DECLARE);
    c.copy_position(s, declaration);
    c.set_string_copy(s, CfgDecl_NAME, name ? name : c.get_string(declaration, CfgDecl_NAME));
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_CLASS}) c.copy_int(s, declaration, attr);
    c.set_int(s, CfgDecl_QUALITI, 0);
    if (int directive = c.get_node(declaration, CfgDecl_DIRECTIVE)) c.set_node(s, CfgDecl_DIRECTIVE, directive);
    pfl_copy_spec(ctx, declaration, s);
    if (value_type == DECL_VALTYPE_STRUCT) {
        c.set_int(s, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(s, CfgDecl_STRUCTORGNODE, shadow_struct);
    } else if (type) {
        c.set_string(s, CfgDecl_TYPESTR, type);
    } else {
        c.copy_int(s, declaration, CfgDecl_VALTYPE);
        c.copy_int(s, declaration, CfgDecl_SIGNED);
    }
    int count = c.copy_int(s, declaration, CfgDecl_DIMCNT);
    if (count > 0) pfl_copy_dimensions(ctx, s, c.get_node(declaration, CfgDecl_DIMNODE));
    // Reached only when a shadow exists, so a declaration that stays plain keeps its const.
    c.set_int(declaration, CfgDecl_QUALITI, 0);
    return s;
}

// Builds the shadow struct member by member under the given tag. Members keep their names, which
// lets pfl_emit_port_statements match the two sides by name. The new struct is not linked into the
// file here.
int pfl_make_shadow_struct(ProfilerContext &ctx, int structure, const std::string &tag) {
    CdfgAccess &c = ctx.cdfg;
    int r = c.create_node(CFG_STRUCT);
    // Registered before the members are visited: in struct node { struct node *next; } the member
    // next looks up the shadow of the struct being built, and would be left out if it were not
    // there yet.
    ctx.shadow_structs[structure] = r;
    c.set_string(r, CfgStruct_TAGNAME, tag.c_str());
    c.copy_position(r, structure);
    for (int m = c.get_node(structure, CfgStruct_MEMBER); m; m = c.next(m)) {
        if (c.kind(m) != CFG_DECLARE) continue;
        // A pointer member keeps what it points to const: the design stores
        // the addresses of its const tables there, and the shadow member is
        // a pointer of its own.
        int qualifier = c.get_int(m, CfgDecl_QUALITI);
        int shadow = pfl_make_shadow_declaration(ctx, m, nullptr);
        if (c.get_int(m, CfgDecl_POINTERCNT) > 0) c.set_int(m, CfgDecl_QUALITI, qualifier);
        if (!shadow) {
            // Left out, the chain kept whole: the member is not profiled.
            const char *name = c.get_string(m, CfgDecl_NAME);
            std::fprintf(stderr, pfl_msg::kMemberLeftOut, name ? name : "", tag.c_str());
            continue;
        }
        c.append_child(r, CfgStruct_MEMBER, shadow);
    }
    // Added to every shadow struct behind the profiled members. It has no counterpart in the plain
    // struct, so code that walks shadow members has to skip it by name.
    int raw = c.create_node(CFG_DECLARE);
    c.set_string(raw, CfgDecl_NAME, "__pfl_raw");
    c.set_string(raw, CfgDecl_TYPESTR, "__PFL_RAW");
    c.append_child(r, CfgStruct_MEMBER, raw);
    return r;
}

// Creates and records the pair of a struct and its shadow. A struct point gets the shadow tag
// "point$pfl_"; one without a tag is given a numbered name, beginning with
// "__pfl_temp_struct_000", in the pair only, while the struct itself stays untagged.
PflStructPair *pfl_shadow_struct_definition(ProfilerContext &ctx, int structure) {
    CdfgAccess &c = ctx.cdfg;
    PflStructPair *pair = ctx.new_struct_pair();
    const char *tag = c.get_string(structure, CfgStruct_TAGNAME);
    if (tag && *tag)
        pair->name = tag;
    else
        cda_format(pair->name, "__pfl_temp_struct_%03d", ctx.anon_struct_count++);
    pair->original = structure;
    pair->shadow = pfl_make_shadow_struct(ctx, structure, pair->name + "$pfl_");
    ctx.struct_pairs[structure] = pair;
    int after = c.next(structure);
    // The shadow goes directly behind the original, ahead of whatever followed, so later
    // declarations can use it. The old successor must be read before the first link overwrites it.
    c.link(structure, pair->shadow);
    c.link(pair->shadow, after);
    return pair;
}

// Finds the struct node that has a shadow for a struct that may be a mere copy of it. The node
// itself is tried first, then the tag among the file's structs, then the tag among all pairs,
// where the first match wins. Returns 0 without a tag or a match.
int pfl_struct_definition(ProfilerContext &ctx, PflFile *file, int structure) {
    if (ctx.shadow_structs.count(structure)) return structure;
    const char *tag = ctx.cdfg.get_string(structure, CfgStruct_TAGNAME);
    if (!tag) return 0;
    if (file) {
        auto found = file->structs.find(tag);
        if (found != file->structs.end()) return found->second->original;
    }
    for (auto &[original, pair] : ctx.struct_pairs)
        if (pair->name == tag) return original;
    return 0;
}

// Makes the head of the instrumented function, without parameters or body, and stores it in
// function->instrumented. For int fir() the head has the type string "PFL_I", and a variable fir_r
// with the shadow fir_r$pfl_ is set up for the result. Returns 0 if the return type has no
// profiling class or shadow struct, and function->instrumented is then not set.
int pfl_make_function_head(ProfilerContext &ctx, PflFunction *function) {
    CdfgAccess &c = ctx.cdfg;
    int o = function->original;
    int return_type = c.get_int(o, CfgFunc_RETTYPE);
    const char *type = nullptr;
    int structure = 0, shadow_struct = 0;
    if (return_type == DECL_VALTYPE_STRUCT) {
        structure = c.get_node(o, CfgFunc_RETDECL);
        int t = c.get_node(o, CfgFunc_TYPEDEFLINK);
        if (!structure && c.kind(t) == CFG_TYPEDEF) structure = c.get_node(t, CfgTDef_STRUCTNODE);
        // The front end hangs a private copy of the struct on the function;
        // its shadow is that of the definition of the same tag.
        if (!ctx.shadow_structs.count(structure)) structure = pfl_struct_definition(ctx, function->file, structure);
        auto found = ctx.shadow_structs.find(structure);
        if (!structure || found == ctx.shadow_structs.end()) return 0;
        shadow_struct = found->second;
    } else if (return_type != DECL_VALTYPE_VOID) {
        type = pfl_return_type_string(c.get_int(o, CfgFunc_SIGNED), return_type);
        if (!type) return 0;
    }
    // A returned pointer gets no return variable, though its base type must still have a class or
    // a shadow struct.
    bool returns_value = return_type != DECL_VALTYPE_VOID && c.get_int(o, CfgFunc_POINTERCNT) == 0;

    int h = c.create_node(CFG_FUNCTION);
    for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI}) c.copy_int(h, o, attr);
    c.copy_string(h, o, CfgFunc_NAME);
    if (return_type == DECL_VALTYPE_VOID) {
        c.set_int(h, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    } else if (return_type == DECL_VALTYPE_STRUCT) {
        c.set_int(h, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(h, CfgFunc_RETDECL, shadow_struct);
    } else {
        c.set_string(h, CfgFunc_TYPESTR, type);
    }
    if (returns_value) {
        std::string r = function->name + "_r";
        int v = c.create_node(CFG_DECLARE);
        c.set_string(v, CfgDecl_NAME, r.c_str());
        c.set_int(v, CfgDecl_KIND, DECL_VAR);
        for (int attr : {CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_DIMCNT}) c.set_int(v, attr, 0);
        // The shadow copies this class, so both halves of the return variable are static and
        // outlive the call.
        c.set_int(v, CfgDecl_CLASS, CDFG_CLASS_STATIC);
        c.copy_position(v, o);
        if (return_type == DECL_VALTYPE_STRUCT) {
            c.set_int(v, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
            // The variable is declared with the plain struct, while the head returns the shadow
            // struct; the shadow declaration below finds its own struct through this node.
            c.set_node(v, CfgDecl_STRUCTORGNODE, structure);
        } else {
            c.set_int(v, CfgDecl_VALTYPE, return_type);
            c.set_int(v, CfgDecl_SIGNED, c.get_int(o, CfgFunc_SIGNED));
        }
        int shadow = pfl_make_shadow_declaration(ctx, v, (r + "$pfl_").c_str());
        if (!shadow) {
            // Neither node is linked anywhere yet, so deleting both undoes all that was built, and
            // the function record has not been touched.
            c.delete_node(v);
            c.delete_node(h);
            return 0;
        }
        PflVariable *rv = ctx.new_variable();
        rv->file = function->file;
        rv->function = function;
        rv->name = r;
        rv->original = v;
        rv->shadow = shadow;
        function->return_variable = rv;
    }
    c.copy_int(h, o, CfgFunc_POINTERCNT);
    function->instrumented = h;
    return h;
}
