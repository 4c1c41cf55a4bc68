// Records, lists, the context of record making and the small queries.
#include <cstring>

#include "cdfg_globals.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "toolkit.h"

// New records are pushed at the head, so this list and the temp list run from newest to oldest.
// The lists own their records, and sim_decl_records_free empties them.
SimDeclRecord *sim_decl_list = nullptr;
SimDeclRecord *sim_temp_list = nullptr;
SimDeclRecord *sim_dyn_list = nullptr;
MemberListEntry *sim_member_list = nullptr;

// Several of these globals act as hidden arguments of the record creators: a caller sets one, runs
// the walk or creator, then puts it back. An early return in between would carry the setting into
// later records.
int sim_current_class = 0;
int sim_declaration_mode = 0;
int sim_return_context = 0;
int sim_floating_call = 0;
int sim_dynamic_switch = 0;
int32_t sim_current_datapath = 0;
int sim_translate_off_depth = 0;

namespace {

const char *current_function = nullptr;
const char *current_file = nullptr;
int var_no_counter = 0;
CdxGlobalMap *global_map = nullptr;

// Releases the records and their names; function_name and file_name are borrowed pointers and are
// left alone. A node's user slot is cleared when it still holds this record, so a slot that now
// holds another one keeps it.
void free_list(CdfgGraph *g, SimDeclRecord *&head) {
    for (SimDeclRecord *r = head; r;) {
        SimDeclRecord *next = r->next;
        if (r->decl && cdfg_user(g, r->decl) == r) cdfg_set_user(g, r->decl, nullptr);
        tk_free(r->name);
        tk_free(r);
        r = next;
    }
    head = nullptr;
}

} // namespace

// The pointer is kept, not the text, and records copy that pointer, so the string must outlive
// them.
void sim_set_current_function(const char *name) { current_function = name; }
void sim_set_current_file(const char *name) { current_file = name; }
const char *sim_current_function() { return current_function; }
const char *sim_current_file() { return current_file; }

// Takes over name, which free_list later releases with tk_free, so callers pass a tk_strdup copy.
// With sim_dynamic_switch set the record joins no list here, and linking it is left to the caller.
SimDeclRecord *sim_decl_record_new(int32_t decl, int op_class, char *name, int line, const char *function,
                                   const char *file) {
    auto *r = static_cast<SimDeclRecord *>(tk_alloc(sizeof(SimDeclRecord)));
    if (!r) sim_out_of_memory();
    r->var_no = var_no_counter++;
    r->decl = decl;
    r->op_class = op_class;
    r->name = name;
    r->line = line;
    r->function_name = function;
    r->file_name = file;
    r->valtype = DECL_VALTYPE_INT;
    r->ovf_mode = sim_opt.ovf_mode;
    r->rnd_mode = sim_opt.rnd_mode;
    r->floating_call = sim_floating_call;
    if (!sim_dynamic_switch) {
        r->next = sim_decl_list;
        sim_decl_list = r;
    }
    return r;
}

SimDeclRecord *sim_temp_record_new() {
    auto *r = static_cast<SimDeclRecord *>(tk_alloc(sizeof(SimDeclRecord)));
    if (!r) sim_out_of_memory();
    r->next = sim_temp_list;
    sim_temp_list = r;
    return r;
}

int sim_next_var_no() { return var_no_counter; }

void sim_decl_records_free(CdfgGraph *g) {
    // Records hung on several nodes (return values on the function too) are
    // found again through those nodes; clear what still points at them.
    for (SimDeclRecord *list : {sim_decl_list, sim_temp_list, sim_dyn_list})
        for (SimDeclRecord *r = list; r; r = r->next)
            if (r->partner_decl && cdfg_user(g, r->partner_decl) == r) cdfg_set_user(g, r->partner_decl, nullptr);
    free_list(g, sim_decl_list);
    free_list(g, sim_temp_list);
    free_list(g, sim_dyn_list);
}

void sim_global_map_open(CdfgGraph *g) {
    sim_global_map_close();
    global_map = cdx_global_map_build(g);
    if (!global_map) sim_out_of_memory();
}

void sim_global_map_close() {
    cdx_global_map_free(global_map);
    global_map = nullptr;
}

// Turns an extern declaration into its definition, so that references from different files share
// one record; other nodes come back unchanged. Without an open map the definition is looked up
// through cdx_global_definition.
int32_t sim_record_decl(CdfgGraph *g, int32_t decl) {
    if (!decl) return 0;
    if (cdfg_kind(g, decl) != CFG_DECLARE || cdfg_get_int(g, decl, CfgDecl_CLASS) != CDFG_CLASS_EXTERN) return decl;
    return global_map ? cdx_global_map_definition(global_map, decl) : cdx_global_definition(g, decl);
}

SimDeclRecord *sim_record_of(CdfgGraph *g, int32_t decl) {
    int32_t d = sim_record_decl(g, decl);
    return d ? static_cast<SimDeclRecord *>(cdfg_user(g, d)) : nullptr;
}

// ---- Queries ---------------------------------------------------------------------

int sim_struct_from_system_header(CdfgGraph *g, int32_t node) {
    int32_t def = 0;
    if (cdfg_kind(g, node) == CFG_DECLARE) def = cdfg_get_node(g, node, CfgDecl_STRUCTORGNODE);
    else if (cdfg_kind(g, node) == DFG_SPEC) def = cdfg_get_node(g, node, DfgSpec_STRUCTNODE);
    const char *path = def ? cdfg_file_name(g, def) : nullptr;
    if (!path) return 0;
    // The last path component is compared, so /usr/include/math.h matches math.h. A backslash is
    // tried when the path holds no slash.
    const char *base = std::strrchr(path, '/');
    if (!base) base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    for (const char *h : {"ctype.h", "math.h", "signal.h", "stdio.h", "stdlib.h", "string.h", "time.h", "unistd.h"})
        if (!std::strcmp(base, h)) return 1;
    return 0;
}

// Multiplies the dimension counts: [4][8] gives 32, and no dimension gives 0. The product is
// checked after each step, so with 32-bit counts it cannot overflow 64 bits; 65536 by 65536 is
// 4294967296 and is returned as INT32_MAX.
int sim_decl_dim_count(CdfgGraph *g, int32_t first_dimension) {
    if (!first_dimension) return 0;
    int64_t product = 1;
    for (int32_t d = first_dimension; d; d = cdfg_next(g, d)) {
        product *= cdfg_get_int(g, d, DfgDim_CNT);
        if (product == 0 || product > INT32_MAX) return product ? INT32_MAX : 0;
    }
    return static_cast<int>(product);
}

int sim_valtype_is_float(int valtype) {
    return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE || valtype == CDFG_VALTYPE_LONGDOUBLE;
}

int sim_valtype_width(int valtype) {
    switch (valtype) {
    case DECL_VALTYPE_CHAR: return 8;
    case CDFG_VALTYPE_SHORT: return 16;
    case DECL_VALTYPE_LONGLONG:
    case DECL_VALTYPE_DOUBLE: return 64;
    case DECL_VALTYPE_BOOL: return 1;
    case CDFG_VALTYPE_LONGDOUBLE: return 96;
    default: return 32;
    }
}

MemberListEntry *sim_member_list_find(int32_t decl) {
    for (MemberListEntry *e = sim_member_list; e; e = e->next)
        if (e->decl == decl) return e;
    return nullptr;
}

// Entries whose declaration has no record are passed over. Member records are named by dotted
// path, so member a of struct s is found as s.a, and file must equal the record's file_name.
MemberListEntry *sim_member_list_find_by_name(CdfgGraph *g, const char *name, const char *file) {
    if (!name || !file) return nullptr;
    for (MemberListEntry *e = sim_member_list; e; e = e->next) {
        auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, e->decl));
        if (r && r->name && r->file_name && !std::strcmp(r->name, name) && !std::strcmp(r->file_name, file))
            return e;
    }
    return nullptr;
}

void sim_member_list_free() {
    for (MemberListEntry *e = sim_member_list; e;) {
        MemberListEntry *next = e->next;
        tk_free(e);
        e = next;
    }
    sim_member_list = nullptr;
}

// A null file leaves the recorded file names as they are. For a struct the same value and file are
// handed down to the members.
void sim_mark_global_in_file(CdfgGraph *g, int32_t decl, int value, const char *file) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl));
    if (!r) return;
    r->is_global = value;
    if (file) r->file_name = file;
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return;
    for (int32_t m = cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER); m;
         m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == CFG_DECLARE) sim_mark_global_in_file(g, m, value, file);
}
