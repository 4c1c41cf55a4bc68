// The pass "Makeing declare table": records of converted functions, the
// global declaration list and the argument marks.
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_walk_util.h"
#include "toolkit.h"

// Pushes at the head, so the list runs newest first. A null parent marks a declaration at file
// level, and sim_member_list_free releases the entries.
MemberListEntry *sim_member_list_add(int32_t decl, MemberListEntry *parent, int32_t file) {
    auto *e = static_cast<MemberListEntry *>(tk_alloc(sizeof(MemberListEntry)));
    if (!e) sim_out_of_memory();
    e->decl = decl;
    e->parent = parent;
    e->file = file;
    e->next = sim_member_list;
    sim_member_list = e;
    return e;
}

namespace {

// Replaces the file noted when the record was made, which may be that of a function using the
// variable, with the file now being walked.
void mark_global(CdfgGraph *g, int32_t decl) {
    if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl))) {
        r->is_global = 1;
        r->file_name = sim_current_file();
    }
}

// Members get list entries whether or not they carry a record. For a global g with a struct member
// in that holds x, the entries are in with parent g, and x with parent in.
void add_struct_members(CdfgGraph *g, int32_t decl, MemberListEntry *parent, int32_t file) {
    for (int32_t m = cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER); m;
         m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        MemberListEntry *e = sim_member_list_add(m, parent, file);
        mark_global(g, m);
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) add_struct_members(g, m, e, file);
    }
}

// The objects an initialiser of a converted global pointer names
// (float *p = &t[0]): converted code reads them through the pointer, so they
// are converted data too, and the converted pointer starts at the converted
// object.
void record_initialiser_targets(CdfgGraph *g, int32_t init) {
    sim_initialiser_references(g, init, [g](int32_t n) {
        int32_t target = cdfg_get_node(g, n, DfgPort_DECL);
        if (!target || cdfg_user(g, target) || cdfg_get_int(g, target, CfgDecl_POINTERCNT) != 0 ||
            cdfg_get_int(g, target, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            return;
        sim_add_decl_record(g, n);
        // The walk over the global declarations may have passed the target already, when it had no
        // record to mark, so the mark is set here as well.
        mark_global(g, target);
    });
}

template <typename Fn> void for_each_file(CdfgGraph *g, Fn fn) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        sim_set_current_file(cdfg_get_string(g, file, CfgFileinfo_NAME));
        fn(file);
    }
}

} // namespace

// Three rounds over the files, in a fixed order: the function walk makes the records, the second
// round lists and marks global declarations, and the third marks arguments. A global used in one
// file may be declared in another, so the first round has to finish for all files before the
// second looks at the records. The global map stays open on return.
int sim_make_declare_table(CdfgGraph *g, InfoTable *info) {
    sim_global_map_open(g);
    for_each_file(g, [&](int32_t file) {
        sim_declwalk_functions(g, info, sim_current_file(), cdfg_get_node(g, file, CfgFileinfo_ELEMENT),
                               &sim_decl_visitors);
    });
    for_each_file(g, [&](int32_t file) {
        for (int32_t el = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); el; el = cdfg_next(g, el)) {
            if (cdfg_kind(g, el) != CFG_DECLARE_DEF) continue;
            for (int32_t d = cdfg_get_node(g, el, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
                if (cdfg_kind(g, d) != CFG_DECLARE) continue;
                MemberListEntry *e = sim_member_list_add(d, nullptr, file);
                // A pointer has to carry a record from the function walk before the objects in its
                // initialiser are drawn into the conversion.
                if (cdfg_user(g, d) && cdfg_get_int(g, d, CfgDecl_POINTERCNT) > 0)
                    record_initialiser_targets(g, cdfg_get_node(g, d, CfgDecl_INIT));
                mark_global(g, d);
                if (cdfg_get_int(g, d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) add_struct_members(g, d, e, file);
            }
        }
    });
    for_each_file(g, [&](int32_t file) {
        const char *file_name = sim_current_file();
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (!name || !file_name || !inf_has_function(info, name, file_name)) continue;
            for (int32_t a = cdfg_get_node(g, f, CfgFunc_ARGLIST); a; a = cdfg_next(g, a)) {
                // Text arguments and unnamed ones were given no record by the walk and are passed
                // over.
                auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, a));
                if (cdfg_kind(g, a) != CFG_DECLARE || !r) continue;
                r->is_arg = 1;
                r->owner_function = f;
            }
        }
    });
    return 0;
}
