// The struct types that the test bench's copies need but the file of main
// does not define: copied, member types first and each typedef after its
// struct, right after the user's main, and registered so that the
// declaration type change gives them their simulation copies.
#include <cstring>
#include <functional>
#include <vector>

#include "cdfg_edit.h"
#include "model.h"
#include "sim_retype.h"

namespace {

struct ModelStructType {
    int needed;
    int32_t origin; // CfgDecl_STRUCTORGNODE
    int32_t node;   // CfgDecl_STRUCTNODE
    int32_t tdef;   // CfgDecl_TYPEDEFLINK
};
// Newest first.
std::vector<ModelStructType> types;

const char *name_of(CdfgGraph *g, int32_t n) { return n ? cdfg_get_string(g, n, 1) : nullptr; }

bool same(CdfgGraph *g, int32_t a, int32_t b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const char *x = name_of(g, a), *y = name_of(g, b);
    return x && y && *x && !std::strcmp(x, y);
}

ModelStructType *find(CdfgGraph *g, int32_t ModelStructType::*role, int32_t n) {
    for (ModelStructType &t : types)
        if (same(g, t.*role, n)) return &t;
    return nullptr;
}

void collect_entry(CdfgGraph *g, int32_t d);

void collect_members(CdfgGraph *g, int32_t struct_node) {
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_get_int(g, m, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) continue;
        int32_t origin = cdfg_get_node(g, m, CfgDecl_STRUCTORGNODE);
        if (cdfg_kind(g, origin) == CFG_STRUCT_DEF) continue; // defined inside the member declaration
        collect_entry(g, m);
        // A pointer member needs its type, not the types of that type's members.
        if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) == 0) collect_members(g, origin);
    }
}

void collect_entry(CdfgGraph *g, int32_t d) {
    int32_t o = cdfg_get_node(g, d, CfgDecl_STRUCTORGNODE), s = cdfg_get_node(g, d, CfgDecl_STRUCTNODE),
            t = cdfg_get_node(g, d, CfgDecl_TYPEDEFLINK);
    ModelStructType *e = t ? find(g, &ModelStructType::tdef, t)
                           : o ? find(g, &ModelStructType::origin, o)
                               : s ? find(g, &ModelStructType::node, s) : nullptr;
    if (e) {
        if (!e->origin) e->origin = o;
        if (!e->node) e->node = s;
        if (!e->tdef) e->tdef = t;
    } else {
        types.insert(types.begin(), {1, o, s, t});
    }
}

// A copy of the node alone, its chain links left as they were.
int32_t copy_alone(CdfgGraph *g, int32_t n) {
    int32_t next = cdfg_next(g, n), prev = cdfg_prev(g, n);
    cdfg_set_next(g, n, 0);
    int32_t c = cdx_copy_subtree(g, n);
    cdfg_set_next(g, n, next);
    cdfg_set_prev(g, n, prev);
    return c;
}

void filter(CdfgGraph *g) {
    for (int32_t e = cdfg_get_node(g, sim_main_file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
        int32_t kind = cdfg_kind(g, e);
        int32_t first = kind == CFG_STRUCT_DEF    ? cdfg_get_node(g, e, CfgStructDef_STRUCT)
                        : kind == CFG_TYPEDEF_DEF ? cdfg_get_node(g, e, CfgTypedefDef_TDEF)
                                                  : 0;
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            ModelStructType *t = nullptr;
            if (cdfg_kind(g, n) == CFG_STRUCT) {
                t = find(g, &ModelStructType::origin, n);
                if (!t) t = find(g, &ModelStructType::node, n);
            } else if (cdfg_kind(g, n) == CFG_TYPEDEF) {
                t = find(g, &ModelStructType::tdef, n);
            }
            if (t) t->needed = 0;
        }
    }
}

} // namespace

int sim_model_struct_defs(CdfgGraph *g, int32_t first_decl) {
    for (int32_t d = first_decl; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE && cdfg_get_int(g, d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            collect_entry(g, d);
            collect_members(g, cdfg_get_node(g, d, CfgDecl_STRUCTORGNODE));
        }
    filter(g);
    std::vector<bool> emitted(types.size(), false);
    int32_t chain = 0;
    // The front of the list holds the member types of what follows, unless a
    // type was met first on its own: each type's member types are placed
    // before it, so every copy compiles where it stands.
    std::function<void(size_t)> emit = [&](size_t i) {
        if (emitted[i]) return;
        emitted[i] = true;
        const ModelStructType &t = types[i];
        int32_t source = t.origin ? t.origin : t.node;
        for (int32_t m = cdfg_get_node(g, source, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
            if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_get_int(g, m, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) continue;
            int32_t o = cdfg_get_node(g, m, CfgDecl_STRUCTORGNODE), tl = cdfg_get_node(g, m, CfgDecl_TYPEDEFLINK);
            ModelStructType *e = tl ? find(g, &ModelStructType::tdef, tl) : find(g, &ModelStructType::origin, o);
            if (e) emit(static_cast<size_t>(e - types.data()));
        }
        if (!t.needed || !source) return;
        int32_t copy = copy_alone(g, source);
        int32_t def = cdx_create_node_like(g, CFG_STRUCT_DEF, 0);
        sim_model_hang(g, def, CfgStructDef_STRUCT, copy);
        chain = sim_model_chain(g, chain, def);
        int32_t tcopy = 0;
        if (t.tdef) {
            tcopy = copy_alone(g, t.tdef);
            int32_t tdef = cdx_create_node_like(g, CFG_TYPEDEF_DEF, 0);
            sim_model_hang(g, tdef, CfgTypedefDef_TDEF, tcopy);
            sim_model_chain(g, chain, tdef);
        }
        sim_struct_type_new(tcopy, copy, 0, 0);
    };
    for (size_t i = 0; i < types.size(); ++i) emit(i);
    if (chain) {
        int32_t after = cdfg_next(g, sim_main_function);
        int32_t last = cdx_chain_last(g, chain);
        cdfg_set_next(g, sim_main_function, chain);
        cdfg_set_prev(g, chain, sim_main_function);
        cdfg_set_next(g, last, after);
        if (after) cdfg_set_prev(g, after, last);
    }
    sim_model_struct_types_free();
    return 0;
}

void sim_model_struct_types_free() { types.clear(); }
