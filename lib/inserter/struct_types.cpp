// The registry of struct types used by retyped code.
#include <vector>

#include "sim_retype.h"

namespace {
std::vector<SimStructType *> types;
}

SimStructType *sim_struct_type_new(int32_t typedef_link, int32_t definition, int32_t struct_node, int32_t copy) {
    auto *t = new SimStructType{typedef_link, definition, struct_node, copy, {}};
    types.push_back(t);
    return t;
}

void sim_struct_type_add_user(SimStructType *type, int32_t node) {
    if (!type || !node) return;
    for (int32_t u : type->users)
        if (u == node) return;
    type->users.push_back(node);
}

SimStructType *sim_struct_type_find_by_typedef(int32_t node) {
    if (!node) return nullptr;
    for (SimStructType *t : types)
        if (t->typedef_link == node) return t;
    return nullptr;
}

SimStructType *sim_struct_type_find_by_def(int32_t node) {
    if (!node) return nullptr;
    for (SimStructType *t : types)
        if (t->definition == node) return t;
    return nullptr;
}

SimStructType *sim_struct_type_find_by_node(int32_t node) {
    if (!node) return nullptr;
    for (SimStructType *t : types)
        if (t->struct_node == node) return t;
    return nullptr;
}

int sim_struct_type_count() { return static_cast<int>(types.size()); }

SimStructType *sim_struct_type_at(int index) {
    return index >= 0 && index < static_cast<int>(types.size()) ? types[index] : nullptr;
}

void sim_struct_types_free() {
    for (SimStructType *t : types) delete t;
    types.clear();
}

SimStructType *sim_struct_type_of_decl(CdfgGraph *g, int32_t decl) {
    int32_t tdef = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK);
    int32_t def = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    int32_t sn = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    SimStructType *t = sim_struct_type_find_by_typedef(tdef);
    if (!t) t = sim_struct_type_find_by_def(def);
    if (!t) t = sim_struct_type_find_by_def(sn);
    if (!t) t = sim_struct_type_new(tdef, def, sn, 0);
    else if (!t->definition && def) t->definition = def;
    sim_struct_type_add_user(t, decl);
    return t;
}

int sim_is_nested_struct_def(CdfgGraph *g, int32_t definition) {
    int32_t p = cdfg_prev(g, definition);
    return cdfg_kind(g, p) == CFG_STRUCT_DEF && cdfg_kind(g, cdfg_prev(g, p)) == CFG_DECLARE;
}

int32_t sim_typedef_attr_of(CdfgGraph *g, int32_t user) {
    switch (cdfg_kind(g, user)) {
    case CFG_FUNCTION:
    case CFG_PROTO_FUNC: return CfgFunc_TYPEDEFLINK;
    case DFG_SPEC: return DfgSpec_TYPEDEFLINK;
    case CFG_DECLARE: return CfgDecl_TYPEDEFLINK;
    default: return 0;
    }
}

namespace {

// A type met first under its tag and then under its typedef was registered
// by its definition alone: it takes the typedef of such a user, so that its
// copy is made of the tag and of the typedef and every user is pointed at one
// of them (else the typedef's users kept the floating type).
void adopt_users_typedef(CdfgGraph *g, SimStructType *t) {
    if (t->typedef_link || t->copy) return;
    for (int32_t u : t->users)
        if (int32_t attr = u ? sim_typedef_attr_of(g, u) : 0)
            if (int32_t tdef = cdfg_get_node(g, u, attr)) {
                t->typedef_link = tdef;
                return;
            }
}

} // namespace

void sim_walk_struct_types(CdfgGraph *g, void (*struct_copy)(CdfgGraph *, SimStructType *),
                           void (*typedef_copy)(CdfgGraph *, SimStructType *)) {
    // By index: the actions may register further types, which are handled too.
    for (size_t i = 0; i < types.size(); ++i) {
        SimStructType *t = types[i];
        adopt_users_typedef(g, t);
        if (t->typedef_link) typedef_copy(g, t);
        else struct_copy(g, t);
    }
}
