// Prototypes rebuilt from the definitions as they stand after conversion,
// and extern declarations of converted globals followed by their copies.
#include <cstring>

#include "ormak.h"

namespace {

// An extern declaration can stand in a different file from its global, so the globals of all files
// are searched. If several files have the name, the first in the order of ctx.files wins; null
// means no record.
ProfileVariable *global_record(AcConverter &ctx, const char *name) {
    if (!name) return nullptr;
    for (auto &[fname, file] : ctx.files) {
        auto it = file->globals.find(name);
        if (it != file->globals.end()) return it->second;
    }
    return nullptr;
}

// Puts `made` in the place of `old` in a chain hanging from owner's slot.
void replace_in_chain(CdfgAccess &c, int owner, int slot, int old, int made) {
    // Both neighbours are read before anything is relinked. The first element of a chain has the
    // owner as its predecessor, and then the owner's slot must be changed instead of a sibling
    // link.
    int before = c.prev(old), after = c.next(old);
    if (before == owner && c.get_node(owner, slot) == old)
        c.set_child(owner, slot, made);
    else
        c.link(before, made);
    // When old was the last element there is no successor, so the end of the chain is written
    // explicitly.
    c.link(made, after);
    if (!after) c.set_next(made, 0);
}

} // namespace

// Copies a declaration as it stands now, taking the type from the first form that applies: struct
// definition, type text, then basic type with its sign. Returns 0, with the half-made node
// deleted, when a struct has no definition to refer to.
int acb_make_prototype_parameter(AcConverter &ctx, int declaration, bool externFlag) {
    CdfgAccess &c = ctx.cdfg;
    int made = c.create_node(CFG_DECLARE);
    c.copy_position(made, declaration);
    c.copy_string(made, declaration, CfgDecl_NAME);
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI})
        c.copy_int(made, declaration, attr);
    // The copy of a converted global must be extern whatever class the source declaration has, or
    // it would define the variable a second time.
    if (externFlag)
        c.set_int(made, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    else
        c.copy_int(made, declaration, CfgDecl_CLASS);
    if (int d = c.get_node(declaration, CfgDecl_DIRECTIVE)) c.set_node(made, CfgDecl_DIRECTIVE, d);
    if (c.get_int(declaration, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        int definition = c.struct_of_declaration(declaration);
        if (!definition) {
            c.delete_node(made);
            return 0;
        }
        c.set_int(made, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(made, CfgDecl_STRUCTORGNODE, definition);
    } else if (const char *type = c.get_string(declaration, CfgDecl_TYPESTR)) {
        // When there is type text it is the whole type, so the basic type and sign are not copied
        // along with it.
        c.set_string_copy(made, CfgDecl_TYPESTR, type);
    } else {
        c.copy_int(made, declaration, CfgDecl_VALTYPE);
        c.copy_int(made, declaration, CfgDecl_SIGNED);
    }
    acb_rebuild_dimensions(ctx, made, declaration);
    return made;
}

// Follows the same order of type forms as acb_make_prototype_parameter, with void as an extra
// case. A result of 0 means that no complete prototype could be built and that the new node is
// already deleted.
int acb_make_prototype(AcConverter &ctx, int definition) {
    CdfgAccess &c = ctx.cdfg;
    int made = c.create_node(CFG_PROTO_FUNC);
    c.copy_string(made, definition, CfgFunc_NAME);
    c.copy_int(made, definition, CfgFunc_CLASS);
    c.copy_int(made, definition, CfgFunc_QUALITI);
    int rettype = c.get_int(definition, CfgFunc_RETTYPE);
    if (rettype == DECL_VALTYPE_STRUCT) {
        int structure = c.get_node(definition, CfgFunc_RETDECL);
        int typedef_node = c.get_node(definition, CfgFunc_TYPEDEFLINK);
        // A return type written through a typedef may have no direct struct link; the typedef's
        // own struct node is used then.
        if (!structure && c.kind(typedef_node) == CFG_TYPEDEF) structure = c.get_node(typedef_node, CfgTDef_STRUCTNODE);
        if (!structure) {
            c.delete_node(made);
            return 0;
        }
        c.set_int(made, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(made, CfgFunc_RETDECL, structure);
    } else if (rettype == DECL_VALTYPE_VOID) {
        c.set_int(made, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    } else if (const char *type = c.get_string(definition, CfgFunc_TYPESTR)) {
        c.set_string_copy(made, CfgFunc_TYPESTR, type);
    } else {
        c.set_int(made, CfgFunc_RETTYPE, rettype);
        c.copy_int(made, definition, CfgFunc_SIGNED);
    }
    // The pointer count applies to each kind of return type, so a function returning void * keeps
    // its count of 1 beside the void type.
    c.copy_int(made, definition, CfgFunc_POINTERCNT);
    // Parameters are appended in the order of the definition, which keeps their positions in the
    // new list.
    for (int p = c.get_node(definition, CfgFunc_ARGLIST); p; p = c.next(p)) {
        int parameter = acb_make_prototype_parameter(ctx, p, false);
        // A parameter whose struct cannot be found would leave a prototype
        // with a wrong parameter list: keep the old prototype instead.
        if (!parameter) {
            c.delete_node(made);
            return 0;
        }
        c.append_child(made, CfgFunc_ARGLIST, parameter);
    }
    return made;
}

// Has to run after the calls and return types are converted, since the new prototypes are read
// from the definitions as they are at that moment. Declarations that cannot be rebuilt are left as
// they were, and the result is 0 in each case.
int acb_fix_file_prototypes(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    for (int e = c.get_node(fileNode, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) == CFG_FUNCTION) {
            be_refresh_local_prototypes(ctx, fileNode, e);
            continue;
        }
        if (c.kind(e) != CFG_DECLARE_DEF) continue;
        for (int d = c.get_node(e, CfgDeclDef_DECL); d; d = c.next(d)) {
            if (c.kind(d) == CFG_DECLARE) {
                if (c.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_EXTERN || c.is_file_declaration(d)) continue;
                if (ctx.convertedDecls.count(d)) continue; // its copy is declared already
                ProfileVariable *v = global_record(ctx, c.get_string(d, CfgDecl_NAME));
                // A global without a converted declaration needs no second extern, so its old one
                // remains alone.
                if (!v || !v->newDeclNode) continue;
                int copy = acb_make_prototype_parameter(ctx, v->newDeclNode, true);
                if (!copy) continue;
                // The old declaration stays in the chain and the copy goes directly behind it.
                c.insert_after(d, copy);
                // Only the old declaration loses its qualifiers. The copy took its own from
                // newDeclNode, so it is not affected.
                c.set_int(d, CfgDecl_QUALITI, 0);
            } else if (c.kind(d) == CFG_PROTO_FUNC) {
                int found_file = 0, definition = 0;
                // A prototype whose function is not found, such as that of a library function, is
                // kept unchanged.
                if (pfl_find_function(c, fileNode, c.get_string(d, CfgFunc_NAME), &found_file, &definition) != 0)
                    continue;
                int made = acb_make_prototype(ctx, definition);
                if (!made) continue;
                replace_in_chain(c, e, CfgDeclDef_DECL, d, made);
                // The old node is out of the chain now, so the loop must continue from its
                // replacement.
                d = made;
            }
        }
    }
    return 0;
}
