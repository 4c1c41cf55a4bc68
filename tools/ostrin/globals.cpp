// Converted globals: each gets a fixed-point "_c_" copy declared right after
// it, and each file with such globals two context functions that copy them in
// before and back after every module call.
#include <cctype>
#include <cstdio>
#include <set>

#include "ostrin.h"

namespace {

// Every character that cannot stand in a C identifier becomes '_'; files
// whose names then clash get numbered names.
std::string identifier_part(const std::string &file_name, std::set<std::string> &used) {
    std::string part = file_name;
    for (char &c : part)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    std::string chosen = part;
    // The loop runs until a free name turns up, since a numbered name can be taken too. For
    // example "a-b.c" and "a_b.c" both give "a_b_c"; the first keeps it and the second gets
    // "a_b_c_1".
    for (int n = 1; used.count(chosen); ++n) chosen = part + "_" + std::to_string(n);
    used.insert(chosen);
    return chosen;
}

// The "_c_" copy of a converted global, 0 for none.
int converted_copy(BackEndCore &core, int decl) {
    // This is the lookup callback for be_converted_pointer_initialiser, which hands over the base
    // type. The cast holds only when the core really is an AnsiConverter, as it is for the call in
    // convert_file_globals.
    auto &context = static_cast<AnsiConverter &>(core);
    // Entries are added while the globals are walked, so a global declared further on still yields
    // 0 here.
    auto it = context.replacements.find(decl);
    return it == context.replacements.end() ? 0 : it->second;
}

// Builds an empty void function at the end of the file's elements and registers a record for it.
// The body is filled in by convert_file_globals once all copies of the file are known.
ProfileFunction *make_context_function(AnsiConverter &context, ProfileFile *file, const std::string &part, bool in) {
    CdfgAccess &g = context.cdfg;
    std::string name = (in ? "__ANSIC_GLOBAL_VAR_CNTXT_IN_4_" : "__ANSIC_GLOBAL_VAR_CNTXT_OUT_4_") + part;
    int f = g.create_node(CFG_FUNCTION);
    g.set_string(f, CfgFunc_NAME, name.c_str());
    for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) g.set_int(f, attr, 0);
    g.set_int(f, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    g.append_child(file->fileNode, CfgFileinfo_ELEMENT, f);
    ProfileFunction *record = context.new_function(file, name);
    record->converted_definition = f;
    return record;
}

// Returns 0, or -1 as soon as one global cannot be converted; copies already inserted then stay in
// the graph.
int convert_file_globals(AnsiConverter &context, ProfileFile *file, std::set<std::string> &used) {
    CdfgAccess &g = context.cdfg;
    std::vector<int> in_list, out_list;
    for (int e = g.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = g.next(e)) {
        if (g.kind(e) == CFG_STRUCT_DEF) ansi_place_variant_definitions(context, e);
        if (g.kind(e) != CFG_DECLARE_DEF) continue;
        for (int d = g.get_node(e, CfgDeclDef_DECL); d; d = g.next(d)) {
            // Extern declarations wait for link_extern_declarations, because the copy they need
            // may belong to a file not yet converted.
            if (g.kind(d) != CFG_DECLARE || g.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
                g.is_file_declaration(d))
                continue;
            const char *name = g.get_string(d, CfgDecl_NAME);
            auto it = file->globals.find(name ? name : "");
            if (it == file->globals.end()) continue;
            ProfileVariable *record = it->second;
            // Created at the first converted global, so a file without one keeps context_in null;
            // later code tests for exactly that. Both functions share one name part, so it is
            // reserved only once.
            if (!file->context_in) {
                std::string part = identifier_part(file->name, used);
                file->context_in = make_context_function(context, file, part, true);
                file->context_out = make_context_function(context, file, part, false);
            }
            std::string copy_name = std::string(name) + "_c_";
            int converted = ansi_make_fixed_declaration(context, record, copy_name.c_str(), false);
            if (!converted) return -1;
            ansi_attach_records(context, record, RecordSide::converted);
            // Entered before the initialiser below is handled, so that converted_copy can find
            // this global as well as the earlier ones.
            context.replacements[d] = converted;
            // Pointers are left out of the context functions, so the copy's initialiser is set
            // here, built with the _c_ copies that converted_copy finds.
            if (g.get_int(d, CfgDecl_POINTERCNT) > 0)
                if (int init = be_converted_pointer_initialiser(context, g.get_node(d, CfgDecl_INIT), converted_copy))
                    g.set_child(converted, CfgDecl_INIT, init);
            if (g.get_int(d, CfgDecl_POINTERCNT) == 0) {
                // The two references serve as patterns for both directions: copy from original on
                // the way in, original from copy on the way out. They are deleted once the
                // statements exist.
                int rc = g.new_variable_ref(converted, false), rf = g.new_variable_ref(d, false);
                if (ansi_make_variable_copy(context, file->context_in, rc, rf, 1, in_list) != 0) return -1;
                // A const global is copied in but not back, since C forbids assigning to it.
                if (g.get_int(d, CfgDecl_QUALITI) != CDFG_QUAL_CONST &&
                    ansi_make_variable_copy(context, file->context_out, rf, rc, 2, out_list) != 0)
                    return -1;
                g.delete_node(rc);
                g.delete_node(rf);
            }
            g.insert_after(d, converted);
            // Stepping onto the copy makes the loop go on with the next original declaration
            // instead of visiting the copy. A list "x, y" with both converted ends as "x, x_c_, y,
            // y_c_".
            d = converted;
        }
    }
    if (file->context_in) {
        for (int s : in_list) g.append_child(file->context_in->converted_definition, CfgFunc_STARTCFG, s);
        for (int s : out_list) g.append_child(file->context_out->converted_definition, CfgFunc_STARTCFG, s);
    }
    return 0;
}

} // namespace

namespace {

// References link their own file's declaration: in another file that is the
// extern one. It carries the global's record and names the _c_ copy, so that
// converted code there finds the format and uses the copy.
void link_extern_declarations(AnsiConverter &context) {
    CdfgAccess &g = context.cdfg;
    for (auto &[name, file] : context.files) {
        if (!file->fileNode) continue;
        for (int e = g.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = g.next(e)) {
            if (g.kind(e) != CFG_DECLARE_DEF) continue;
            for (int d = g.get_node(e, CfgDeclDef_DECL); d; d = g.next(d)) {
                if (g.kind(d) != CFG_DECLARE || g.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_EXTERN ||
                    g.is_file_declaration(d))
                    continue;
                const char *global = g.get_string(d, CfgDecl_NAME);
                for (auto &[other_name, other] : context.files) {
                    auto it = other->globals.find(global ? global : "");
                    // A global whose record has no converted declaration does not end the search;
                    // the first file that has one supplies it.
                    if (it == other->globals.end() || !it->second->converted_declaration) continue;
                    ansi_attach_records_to_declaration(context, d, it->second);
                    context.replacements[d] = it->second->converted_declaration;
                    break;
                }
            }
        }
    }
}

} // namespace

int ansi_convert_globals(AnsiConverter &context) {
    // Shared by all files, because ansi_add_context_prototypes declares the context functions of
    // every file in every other, so their names must differ across the program.
    std::set<std::string> used;
    for (auto &[name, file] : context.files) {
        if (!file->fileNode) continue;
        if (convert_file_globals(context, file, used) != 0) {
            std::printf("error: can not convert the globals of '%s'.\n", name.c_str());
            return -1;
        }
    }
    // Needs the loop above finished: an extern declaration in the first file may refer to a global
    // of the last.
    link_extern_declarations(context);
    return 0;
}

// Must run after ansi_convert_globals, which creates the context functions. With three files in
// the graph, two of them having converted globals, each file receives four prototypes.
int ansi_add_context_prototypes(AnsiConverter &context) {
    CdfgAccess &g = context.cdfg;
    auto prototype = [&](ProfileFunction *f) {
        int p = g.create_node(CFG_PROTO_FUNC);
        g.set_string(p, CfgFunc_NAME, f->name.c_str());
        for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) g.set_int(p, attr, 0);
        g.set_int(p, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
        // The prototype is wrapped in a declaration element, the form in which declarations stand
        // in a file's element list.
        int def = g.create_node(CFG_DECLARE_DEF);
        g.set_child(def, CfgDeclDef_DECL, p);
        return def;
    };
    for (auto &[source_name, source] : context.files) {
        if (!source->context_in) continue;
        for (auto &[name, file] : context.files) {
            if (!file->fileNode) continue;
            // Inserted at the front so that the prototypes precede any code calling these
            // functions. Each file gets newly built nodes, as a node is linked into one list.
            g.insert_first(file->fileNode, CfgFileinfo_ELEMENT, prototype(source->context_in));
            g.insert_first(file->fileNode, CfgFileinfo_ELEMENT, prototype(source->context_out));
        }
    }
    return 0;
}
