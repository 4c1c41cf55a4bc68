// One generated function per source file binds the file's converted globals
// and gives the initialised ones their values again; the main function calls
// them at its start. Argument copies of globals made for target calls are
// bound under their own names and declared extern in the function.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_retype.h"
#include "sim_walk_util.h"

namespace {

// Builds the start-up functions in three steps that share the `files` list. collect_vars sorts the
// global records into their source files as bind statements, variables to restore and extern
// declarations; make_functions turns every entry with binds or initialised variables into a
// function; insert_calls adds the calls and prototypes to the main function. The steps depend on
// this order, because each reads what the one before left in the entries. While binds are made,
// the global sim_bind_naming_mode is switched and then put back to 0.
struct GlobalBindFile {
    int32_t file;
    std::string name;
    int32_t function = 0;
    int32_t first_bind = 0, last_bind = 0;
    std::vector<std::pair<int32_t, SimDeclRecord *>> initialised;
    int32_t first_extern = 0, last_extern = 0;
};

std::vector<GlobalBindFile> files; // newest (last file of the root) first
// Not reset between calls, so a later call does not use the same function names again.
int function_counter = 0;

// The pointer leads into the list, so it holds only while no entry is added or removed; the list
// is complete before the first lookup.
GlobalBindFile *find_file(const char *name) {
    for (GlobalBindFile &f : files)
        if (name && f.name == name) return &f;
    return nullptr;
}

// More than one record can lead to the same declaration. A second entry would declare the same
// _GBIND_ copy twice in one function.
void add_initialised(GlobalBindFile &f, int32_t decl, SimDeclRecord *r) {
    for (const auto &p : f.initialised)
        if (p.first == decl) return;
    f.initialised.emplace_back(decl, r);
}

// Other qualifier values are kept.
void clear_qualifier(CdfgGraph *g, int32_t decl) {
    int q = cdfg_get_int(g, decl, CfgDecl_QUALITI);
    if (q == CDFG_QUAL_CONST || q == CDFG_QUAL_VOLATILE) cdfg_set_int(g, decl, CfgDecl_QUALITI, 0);
}

// Registers a struct declaration as a user of its type, so that it takes the
// simulation copy of the struct.
void register_struct_user(CdfgGraph *g, int32_t decl) {
    int32_t tdef = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK);
    int32_t def = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    int32_t node = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    // The typedef is tried first, then the original definition, then the struct node, so that
    // declarations written in different ways reach one shared type entry. A new entry is made when
    // none of them is known.
    SimStructType *t = tdef ? sim_struct_type_find_by_typedef(tdef) : nullptr;
    if (!t && def) t = sim_struct_type_find_by_def(def);
    if (!t && node) t = sim_struct_type_find_by_def(node);
    if (!t) t = sim_struct_type_new(tdef, def, node, 0);
    else if (!t->definition) t->definition = def;
    sim_struct_type_add_user(t, decl);
}

int32_t extern_redecl(CdfgGraph *g, int32_t decl) {
    int32_t c = cdx_copy_declaration(g, decl, nullptr);
    cdfg_set_int(g, c, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    cdfg_set_int(g, c, CfgDecl_VALTYPE, cdfg_get_int(g, decl, CfgDecl_VALTYPE));
    if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, t);
    // With an initial value the extern declaration would become a definition.
    cdfg_set_node(g, c, CfgDecl_INIT, 0);
    clear_qualifier(g, c);
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        if (const char *text = cdfg_get_string(g, decl, CfgDecl_TYPESTR)) cdfg_set_string(g, c, CfgDecl_TYPESTR, text);
    } else {
        // A struct is entered as a user of its type instead of taking over the type text.
        register_struct_user(g, c);
    }
    return c;
}

// Fills the file entries from the record list. Restoring, extern declarations and binds are
// decided one after the other, and a variable can need one without the others.
void collect_vars(CdfgGraph *g) {
    // The main list from its head, newest first as the table keeps it.
    for (SimDeclRecord *r = sim_decl_list; r; r = r->next) {
        if (r->is_global != 1) continue;
        GlobalBindFile *f = find_file(r->file_name);
        if (!f) continue;
        // Records of struct members are passed over; the record of the struct itself stands for
        // them.
        if (r->struct_owner && r->struct_owner != r->decl) continue;
        // A const global never changes, and cannot be assigned its initial value again.
        if (cdfg_get_node(g, r->decl, CfgDecl_INIT))
            add_initialised(*f, r->decl, r);
        else if (r->partner_decl && cdfg_get_node(g, r->partner_decl, CfgDecl_INIT) &&
                 cdfg_get_int(g, r->partner_decl, CfgDecl_QUALITI) != CDFG_QUAL_CONST)
            add_initialised(*f, r->partner_decl, r);
        if (r->is_arg_copy) sim_chain_append(g, f->first_extern, f->last_extern, extern_redecl(g, r->decl));
        // Pointers get no bind here, but the steps above have already noted their initial value
        // and extern declaration.
        if (cdfg_get_int(g, r->decl, CfgDecl_POINTERCNT) != 0) continue;
        int32_t stmts = 0;
        if (cdfg_get_int(g, r->decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
            // The record's declaration is used if it has a user value, otherwise its partner.
            int32_t d = cdfg_user(g, r->decl) ? r->decl : r->partner_decl;
            // The mode is a global that must be set before the statements are made: 1 keeps the
            // own names of argument copies, 2 is for other globals.
            sim_bind_naming_mode = r->is_arg_copy ? 1 : 2;
            stmts = sim_make_bind_stmts(g, d);
        } else if (!(r->floating_call && r->shift_mode == 3)) {
            sim_bind_naming_mode = 2;
            stmts = sim_make_struct_addr_pairs(g, r->decl);
        }
        // Reset after every variable, so the mode does not carry over to binds made elsewhere.
        sim_bind_naming_mode = 0;
        sim_chain_append(g, f->first_bind, f->last_bind, stmts);
    }
}

// The restore copies and statements of the initialised globals.
int32_t make_body(CdfgGraph *g, GlobalBindFile &f, int32_t *copies) {
    int32_t first_copy = 0, last_copy = 0, first = 0, last = 0;
    for (const auto &[d, r] : f.initialised) {
        std::string name = cdfg_get_string(g, d, CfgDecl_NAME) ? cdfg_get_string(g, d, CfgDecl_NAME) : "";
        // For a global x the function gets a local _GBIND_x with the initial value, and x is
        // assigned from it.
        std::string copy_name = "_GBIND_" + name;
        int32_t copy = sim_restore_copy(g, d, copy_name.c_str());
        // A converted pointer's start (the converted object's address) is
        // kept in a pointer of its own converted type.
        if (cdfg_get_int(g, copy, CfgDecl_POINTERCNT) > 0)
            if (const char *text = cdfg_get_string(g, d, CfgDecl_TYPESTR)) cdfg_set_string(g, copy, CfgDecl_TYPESTR, text);
        if (!r->is_arg_copy && cdfg_get_int(g, copy, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            if (cdfg_get_int(g, copy, CfgDecl_QUALITI) == CDFG_QUAL_CONST) cdfg_set_int(g, copy, CfgDecl_QUALITI, 0);
            register_struct_user(g, copy);
        }
        sim_chain_append(g, first_copy, last_copy, copy);
        sim_chain_append(g, first, last, sim_restore_stmts(g, d, name.c_str(), copy_name.c_str()));
    }
    *copies = first_copy;
    // The declarations go out through `copies`; the statements are returned in one datapath, or 0
    // if there are none.
    return first ? sim_datapath_holding(g, first) : 0;
}

void make_functions(CdfgGraph *g) {
    for (GlobalBindFile &f : files) {
        // Such a file keeps function 0, by which insert_calls knows to leave it out.
        if (!f.first_bind && f.initialised.empty()) continue;
        char name[40];
        std::snprintf(name, sizeof name, "_BVN_GLOBAL_BIND_%04d", function_counter++);
        int32_t fn = cdfg_create_node(g, CFG_FUNCTION);
        cdfg_set_int(g, fn, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
        cdfg_set_string(g, fn, CfgFunc_NAME, name);
        int32_t body = 0, body_last = 0;
        // The binds come before the restoring assignments, so a value is written to a variable
        // that is already bound.
        if (f.first_bind) sim_chain_append(g, body, body_last, sim_datapath_holding(g, f.first_bind));
        int32_t copies = 0;
        sim_chain_append(g, body, body_last, make_body(g, f, &copies));
        // The local copies and the extern declarations form a single chain, with the copies first.
        int32_t decls = copies, decls_last = copies ? cdx_chain_last(g, copies) : 0;
        sim_chain_append(g, decls, decls_last, f.first_extern);
        if (decls) {
            cdfg_set_node(g, fn, CfgFunc_DECLARE, decls);
            cdfg_set_prev(g, decls, fn);
        }
        if (body) {
            cdfg_set_node(g, fn, CfgFunc_STARTCFG, body);
            cdfg_set_prev(g, body, fn);
        }
        if (int32_t first = cdfg_get_node(g, f.file, CfgFileinfo_ELEMENT)) {
            // The function goes to the end of its file, behind the declarations of the globals it
            // names.
            int32_t last = cdx_chain_last(g, first);
            cdfg_set_next(g, last, fn);
            cdfg_set_prev(g, fn, last);
        } else {
            cdfg_set_node(g, f.file, CfgFileinfo_ELEMENT, fn);
            cdfg_set_prev(g, fn, f.file);
        }
        f.function = fn;
    }
}

// Tells whether a statement is a datapath that opens with the text _BVNSIM_SttPush(), which has to
// stay in front of the bind calls.
bool starts_with_push(CdfgGraph *g, int32_t stmt) {
    if (cdfg_kind(g, stmt) != CFG_STATE_DATAPATH) return false;
    int32_t op = cdfg_get_node(g, stmt, CfgDatapath_OPELIST);
    const char *text = cdfg_get_string(g, cdfg_get_node(g, op, DfgOpeman_OPE), DfgPort_NAME);
    return text && !std::strcmp(text, "_BVNSIM_SttPush()");
}

// Makes one call and one prototype for each generated function. The list starts with the last
// file, so the functions are called from the last file back to the first.
void insert_calls(CdfgGraph *g, int32_t main_function) {
    int32_t calls = 0, calls_last = 0, protos = 0, protos_last = 0;
    for (GlobalBindFile &f : files) {
        if (!f.function) continue;
        const char *name = cdfg_get_string(g, f.function, CfgFunc_NAME);
        int32_t call = cdfg_create_node(g, DFG_FUNC_CALL);
        cdfg_set_string(g, call, DfgFuncCall_NAME, name);
        cdfg_set_int(g, call, DfgFuncCall_FUNC_RETTYPE, DECL_VALTYPE_VOID);
        cdfg_set_jump(g, call, f.function);
        int32_t op = cdfg_create_node(g, DFG_MANAGE_OPERATION);
        cdfg_set_node(g, op, DfgOpeman_OPE, call);
        cdfg_set_prev(g, call, op);
        sim_chain_append(g, calls, calls_last, op);
        int32_t proto = cdfg_create_node(g, CFG_PROTO_FUNC);
        cdfg_set_string(g, proto, CfgFunc_NAME, name);
        cdfg_set_int(g, proto, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
        // The generated functions stand at the end of their files, after main or in another file,
        // so main needs a declaration of each.
        cdfg_set_int(g, proto, CfgFunc_CLASS, CDFG_CLASS_EXTERN);
        sim_chain_append(g, protos, protos_last, proto);
    }
    // Without a main function the bind functions still exist, but nothing calls them.
    if (!calls || !main_function) return;
    int32_t dp = sim_datapath_holding(g, calls);
    int32_t first = cdfg_get_node(g, main_function, CfgFunc_STARTCFG);
    if (starts_with_push(g, first)) {
        cdfg_insert_after(g, first, dp);
    } else {
        cdfg_set_node(g, main_function, CfgFunc_STARTCFG, dp);
        cdfg_set_prev(g, dp, main_function);
        if (first) {
            cdfg_set_next(g, dp, first);
            cdfg_set_prev(g, first, dp);
        }
    }
    int32_t def = cdfg_create_node(g, CFG_DECLARE_DEF);
    cdfg_set_node(g, def, CfgDeclDef_DECL, protos);
    cdfg_set_prev(g, protos, def);
    // Read again, because the datapath with the calls may have become the new first statement. The
    // prototypes go in front of everything, so they are known before the calls.
    int32_t old = cdfg_get_node(g, main_function, CfgFunc_STARTCFG);
    cdfg_set_node(g, main_function, CfgFunc_STARTCFG, def);
    cdfg_set_prev(g, def, main_function);
    cdfg_set_next(g, def, old);
    cdfg_set_prev(g, old, def);
}

} // namespace

// Returns 0 in every case. Elements of the root that are no files are passed over, and without a
// main function the calls are left out.
int sim_make_global_bind_functions(CdfgGraph *g, int32_t main_function) {
    files.clear();
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        GlobalBindFile f;
        f.file = file;
        const char *name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        f.name = name ? name : "";
        files.insert(files.begin(), std::move(f));
    }
    collect_vars(g);
    make_functions(g);
    insert_calls(g, main_function);
    // The entries hold node numbers of this graph, which would mean nothing for another one.
    files.clear();
    return 0;
}
