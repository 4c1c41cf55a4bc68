// After conversion: prototypes rebuilt from the (converted) definitions, and
// an extern declaration of each converted global's _c_ copy beside the
// extern declaration of the global.
#include <cstdio>
#include <cstring>

#include "ostrin.h"

namespace {

// The first file in map order that has a global of this name wins. A null name is looked up as the
// empty string.
ProfileVariable *global_record(AnsiConverter &context, const char *name) {
    for (auto &[file_name, file] : context.files) {
        auto it = file->globals.find(name ? name : "");
        if (it != file->globals.end()) return it->second;
    }
    return nullptr;
}

} // namespace

// The copy is linked into no chain; that is left to the caller. Its directive and struct are the
// same nodes the original refers to, while the dimensions are copied. Returns 0 if the declaration
// is of struct type but its struct can't be found.
int ansi_copy_parameter_declaration(AnsiConverter &context, int declaration, bool is_extern) {
    CdfgAccess &g = context.cdfg;
    int n = g.create_node(CFG_DECLARE);
    g.copy_position(n, declaration);
    g.copy_string(n, declaration, CfgDecl_NAME);
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI}) g.copy_int(n, declaration, attr);
    // Parameters keep their storage class; the declaration of a converted global has to be extern
    // whatever its definition says.
    g.set_int(n, CfgDecl_CLASS, is_extern ? CDFG_CLASS_EXTERN : g.get_int(declaration, CfgDecl_CLASS));
    g.set_node(n, CfgDecl_DIRECTIVE, g.get_node(declaration, CfgDecl_DIRECTIVE));
    if (g.get_int(declaration, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        int s = g.struct_of_declaration(declaration);
        if (!s) {
            // The half-built node must not stay behind in the graph when the copy fails.
            g.delete_node(n);
            return 0;
        }
        g.set_int(n, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        g.set_node(n, CfgDecl_STRUCTORGNODE, s);
    } else {
        g.copy_int(n, declaration, CfgDecl_VALTYPE);
        g.copy_int(n, declaration, CfgDecl_SIGNED);
    }
    int dims = g.get_int(declaration, CfgDecl_DIMCNT);
    g.set_int(n, CfgDecl_DIMCNT, dims);
    if (dims > 0) g.set_node(n, CfgDecl_DIMNODE, ansi_copy_dimensions(context, g.get_node(declaration, CfgDecl_DIMNODE)));
    return n;
}

// Builds an unlinked prototype with the name, class, return type and parameters of the definition,
// or of its converted definition where there is one. Returns 0 when a struct return type leads to
// no struct node.
int ansi_make_prototype(AnsiConverter &context, int definition) {
    CdfgAccess &g = context.cdfg;
    // A converted function is found through its record: the head replaced
    // the definition in the file.
    if (auto *record = static_cast<ProfileFunction *>(g.user(definition)))
        if (record->converted_definition && record->converted_definition != definition &&
            g.kind(record->converted_definition) == CFG_FUNCTION)
            definition = record->converted_definition;
    int p = g.create_node(CFG_PROTO_FUNC);
    g.copy_string(p, definition, CfgFunc_NAME);
    g.copy_int(p, definition, CfgFunc_CLASS);
    g.copy_int(p, definition, CfgFunc_QUALITI);
    if (g.get_int(definition, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) {
        int s = g.get_node(definition, CfgFunc_RETDECL);
        int t = g.get_node(definition, CfgFunc_TYPEDEFLINK);
        // A return type written as a typedef name may have no struct of its own here, so the
        // struct is taken from the typedef.
        if (!s && t && g.kind(t) == CFG_TYPEDEF) s = g.get_node(t, CfgTDef_STRUCTNODE);
        if (!s) {
            g.delete_node(p);
            return 0;
        }
        g.set_int(p, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        g.set_node(p, CfgFunc_RETDECL, ansi_copy_struct(context, s));
    } else {
        g.copy_int(p, definition, CfgFunc_RETTYPE);
        g.copy_int(p, definition, CfgFunc_SIGNED);
    }
    g.copy_int(p, definition, CfgFunc_POINTERCNT);
    int last = 0;
    for (int d = g.get_node(definition, CfgFunc_ARGLIST); d; d = g.next(d)) {
        int copy = ansi_copy_parameter_declaration(context, d, false);
        if (!copy) continue;
        // The first parameter becomes the child of the prototype and each later one is linked
        // behind the last, which keeps the parameter order.
        if (last)
            g.link(last, copy);
        else
            g.set_child(p, CfgFunc_ARGLIST, copy);
        last = copy;
    }
    return p;
}

// Functions get their local prototypes refreshed. In declaration lists, each extern of a converted
// global gains a second extern, and each prototype whose definition is found is replaced. A
// failure returns -1 and leaves the changes made so far in place.
int ansi_fix_file_externs_and_prototypes(AnsiConverter &context, int file) {
    CdfgAccess &g = context.cdfg;
    for (int e = g.get_node(file, CfgFileinfo_ELEMENT); e; e = g.next(e)) {
        if (g.kind(e) == CFG_FUNCTION) {
            if (be_refresh_local_prototypes(context, file, e) != 0) return -1;
            continue;
        }
        if (g.kind(e) != CFG_DECLARE_DEF) continue;
        for (int d = g.get_node(e, CfgDeclDef_DECL); d; d = g.next(d)) {
            if (g.kind(d) == CFG_DECLARE) {
                if (g.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_EXTERN || g.is_file_declaration(d)) continue;
                ProfileVariable *record = global_record(context, g.get_string(d, CfgDecl_NAME));
                // A global without a converted declaration has no copy to declare, so its extern
                // stands alone.
                if (!record || !record->converted_declaration) continue;
                int copy = ansi_copy_parameter_declaration(context, record->converted_declaration, true);
                if (!copy) return -1;
                g.insert_after(d, copy);
                // The walk continues from the inserted copy. Otherwise the next step would visit
                // the copy as one more extern declaration.
                d = copy;
            } else if (g.kind(d) == CFG_PROTO_FUNC) {
                int found_file = 0, definition = 0;
                // With no definition to rebuild from, as for a library function, the prototype
                // stays as written.
                if (pfl_find_function(g, file, g.get_string(d, CfgFunc_NAME), &found_file, &definition) != 0)
                    continue;
                int fresh = ansi_make_prototype(context, definition);
                if (!fresh) return -1;
                g.replace_in_chain(e, CfgDeclDef_DECL, d, fresh);
                // The old node has left the chain, so the walk has to go on from its replacement.
                d = fresh;
            }
        }
    }
    return 0;
}

int ansi_fix_externs_and_prototypes(AnsiConverter &context) {
    for (auto &[name, file] : context.files) {
        // A file record can come from the profile alone, without a node in the graph, and then
        // there is nothing to rewrite.
        if (!file->fileNode) continue;
        if (ansi_fix_file_externs_and_prototypes(context, file->fileNode) != 0) {
            std::printf("error: can not rebuild the prototypes of '%s'.\n", name.c_str());
            return -1;
        }
    }
    return 0;
}
