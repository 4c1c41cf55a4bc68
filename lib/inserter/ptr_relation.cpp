// The pointer relation: one source record per distinct pointer position of
// the pointer table, one target record per distinct position a pointer
// reaches (shared by every source that reaches it). Objects are compared as
// full ints: as 8-bit values, variable numbers above 127 would wrap and
// distinct objects would match.
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

// Owns the source records, their index paths and their target arrays, but not the targets in those
// arrays.
PtrSource *sources = nullptr; // newest first
// Owns the target records. Several sources can hold the same one, so they are released from this
// list.
PtrTarget *targets = nullptr; // newest first

const VartabEntry *outermost(const VartabEntry *e) {
    while (e && e->parent) e = e->parent;
    return e;
}

// Tells allocated objects apart by the variable number of their outermost entry. Anything else,
// null included, gives 0 and is identified by its declaration alone.
int object_of(const VartabEntry *e) {
    return e && e->storage == VARTAB_DYNAMIC ? outermost(e)->number : 0;
}

// A null path and "-" both stand for no path.
bool no_path(const char *p) { return !p || !std::strcmp(p, "-"); }

// Indices in the parents, innermost first, joined by ","; none without parent.
char *path_of(const VartabEntry *e) {
    if (!e || !e->parent) return nullptr;
    std::string path;
    // The outermost entry adds no index: an entry with index 2 in a parent with index 0, itself
    // directly inside the top, gives "2,0". The caller owns the text.
    for (const VartabEntry *x = e; x && x->parent; x = x->parent) {
        if (!path.empty()) path += ",";
        path += std::to_string(x->index);
    }
    return tk_strdup(path.c_str());
}

// Walks two structs in step, so the member at a given position in a is answered with the node at
// the same position in b. Nodes that are not declarations are stepped over on both sides to keep
// the positions equal.
int32_t struct_member_search(CdfgGraph *g, int32_t a, int32_t b, int32_t member, bool *found) {
    int32_t ma = cdfg_get_node(g, a, CfgStruct_MEMBER), mb = cdfg_get_node(g, b, CfgStruct_MEMBER);
    for (; ma && mb; ma = cdfg_next(g, ma), mb = cdfg_next(g, mb)) {
        if (cdfg_kind(g, ma) != CFG_DECLARE) continue;
        if (ma == member) {
            *found = true;
            return mb;
        }
        if (cdfg_get_int(g, ma, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            // A nested struct is searched through its definition on the a side and through its own
            // struct node on the b side, the same pairing that sim_ptr_entry_decl starts with.
            int32_t na = cdfg_get_node(g, ma, CfgDecl_STRUCTORGNODE), nb = cdfg_get_node(g, mb, CfgDecl_STRUCTNODE);
            if (na && nb) {
                int32_t r = struct_member_search(g, na, nb, member, found);
                if (*found) return r;
            }
        }
    }
    return 0;
}

} // namespace

int32_t sim_struct_member_peer(CdfgGraph *g, int32_t a, int32_t b, int32_t member) {
    bool found = false;
    int32_t r = struct_member_search(g, a, b, member, &found);
    return found ? r : 0;
}

// Finds the declaration that an allocation is stored in, either the one it initialises or the one
// it is assigned to.
int32_t sim_allocation_receiver(CdfgGraph *g, int32_t allocation) {
    // An allocation that initialises a declaration (T *p = malloc(...)).
    for (int32_t n = allocation, up; (up = cdfg_prev(g, n)) != 0; n = up) {
        // Prev links also lead up from other parts of a declaration, so it counts as receiver only
        // if the climb came out of its initialiser; otherwise the answer is 0.
        if (cdfg_kind(g, up) == CFG_DECLARE) return cdfg_get_node(g, up, CfgDecl_INIT) == n ? up : 0;
        if (cdfg_kind(g, up) == DFG_MANAGE_OPERATION) break;
    }
    int32_t head = cdx_top_operation(g, allocation);
    // Follows STRSON to its end, so that the innermost member gives the declaration and not the
    // struct variable around it.
    for (int32_t son; (son = cdfg_get_node(g, head, DfgPort_STRSON)) != 0;) head = son;
    return cdfg_get_node(g, head, DfgPort_DECL);
}

// Static entries have their own declaration. For a dynamic one, decl_id of the outermost entry is
// the allocation node, so the receiving pointer stands in for it; a member of an allocated struct
// maps to the same member in the receiver's struct node, or to the receiver if there is none.
int32_t sim_ptr_entry_decl(CdfgGraph *g, const VartabEntry *entry) {
    if (!entry) return 0;
    if (entry->storage != VARTAB_DYNAMIC) return entry->decl_id;
    const VartabEntry *top = outermost(entry);
    int32_t receiver = sim_allocation_receiver(g, top->decl_id);
    if (entry == top || cdfg_get_int(g, receiver, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return receiver;
    int32_t peer = sim_struct_member_peer(g, cdfg_get_node(g, receiver, CfgDecl_STRUCTORGNODE),
                                          cdfg_get_node(g, receiver, CfgDecl_STRUCTNODE), entry->decl_id);
    return peer ? peer : receiver;
}

// The four values together form the key of a source record; sim_ptr_relation_build relies on this
// to keep one record per position.
PtrSource *sim_ptr_source_find(int32_t decl, int object, int index, const char *path) {
    for (PtrSource *s = sources; s; s = s->next) {
        if (s->decl != decl || s->member_key != object || s->elem_index != index) continue;
        bool q = no_path(path), r = no_path(s->index_path);
        if (q && r) return s;
        if (!q && !r && !std::strcmp(path, s->index_path)) return s;
    }
    return nullptr;
}

// Ignores declaration and path, so where several records share object and index the newest one is
// returned.
PtrSource *sim_ptr_source_find_member(int object, int index) {
    for (PtrSource *s = sources; s; s = s->next)
        if (s->member_key == object && s->elem_index == index) return s;
    return nullptr;
}

// Returns 0 if no pointer member of struct type def has a target, 1 if they all reach one object,
// and 2 if they reach several. With 2, only still holds the first one found.
int sim_ptr_member_objects(CdfgGraph *g, int32_t def, PtrTarget **only) {
    *only = nullptr;
    for (PtrSource *s = sources; s; s = s->next) {
        // Only members: a pointer variable of that type has a record of its own.
        if (!s->relation || !s->relation->source || !s->relation->source->parent) continue;
        if (cdfg_get_int(g, s->decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT ||
            cdfg_get_int(g, s->decl, CfgDecl_POINTERCNT) <= 0 || cdfg_get_node(g, s->decl, CfgDecl_STRUCTORGNODE) != def)
            continue;
        for (int i = 0; i < s->target_count; ++i) {
            PtrTarget *t = s->targets[i];
            if (!*only) *only = t;
            else if (t->decl != (*only)->decl || t->member_key != (*only)->member_key) return 2;
        }
    }
    return *only ? 1 : 0;
}

PtrTarget *sim_ptr_target_find_in(PtrSource *source, int32_t decl, int object, int index) {
    for (int i = 0; source && i < source->target_count; ++i) {
        PtrTarget *t = source->targets[i];
        if (t->decl == decl && t->member_key == object && t->elem_index == index) return t;
    }
    return nullptr;
}

// Going through the sources reaches every target, because the build attaches a new target to a
// source in the same step that creates it.
PtrTarget *sim_ptr_target_find(int32_t decl, int object, int index) {
    for (PtrSource *s = sources; s; s = s->next)
        if (PtrTarget *t = sim_ptr_target_find_in(s, decl, object, index)) return t;
    return nullptr;
}

int sim_ptr_relation_build(CdfgGraph *g, VartabTables *tables) {
    if (!tables) return 0;
    for (PtrtabRelation *line : tables->lines)
        for (PtrtabRelation *rel = line; rel; rel = rel->next) {
            // A row without a target adds nothing, so a pointer that appears only in such rows
            // gets no record.
            if (!rel->target) continue;
            int32_t sdecl = sim_ptr_entry_decl(g, rel->source);
            int sobj = object_of(rel->source);
            // A negative index is stored as 0, here and for targets, so the searches see one form.
            int sindex = rel->source_index < 0 ? 0 : rel->source_index;
            char *path = path_of(rel->source);
            PtrSource *s = sim_ptr_source_find(sdecl, sobj, sindex, path);
            if (!s) {
                s = new PtrSource{};
                s->decl = sdecl;
                s->member_key = sobj;
                s->elem_index = sindex;
                // The record takes over the path; if the source already exists, the text is freed
                // instead.
                s->index_path = path;
                s->relation = rel;
                s->next = sources;
                sources = s;
            } else {
                tk_free(path);
            }
            int32_t tdecl = sim_ptr_entry_decl(g, rel->target);
            int tobj = object_of(rel->target);
            int tindex = rel->target_index < 0 ? 0 : rel->target_index;
            // This source already has the target, so a repeated row changes nothing.
            if (sim_ptr_target_find_in(s, tdecl, tobj, tindex)) continue;
            // Another source may have created the target; sharing that record keeps one per
            // position.
            PtrTarget *t = sim_ptr_target_find(tdecl, tobj, tindex);
            if (!t) {
                t = new PtrTarget{};
                t->decl = tdecl;
                t->member_key = tobj;
                t->elem_index = tindex;
                // Zero marks a target that is not an array.
                t->elem_count = rel->target->dim_count ? vartab_element_count(rel->target) : 0;
                t->storage = rel->target->storage;
                t->entry = rel->target;
                t->next = targets;
                targets = t;
            }
            // The array holds exactly target_count pointers, so each addition needs a new one.
            // Deleting the old array leaves the targets themselves alone, and for the first target
            // it deletes null.
            auto **grown = new PtrTarget *[s->target_count + 1];
            for (int i = 0; i < s->target_count; ++i) grown[i] = s->targets[i];
            grown[s->target_count++] = t;
            delete[] s->targets;
            s->targets = grown;
        }
    return 0;
}

// Strings the slot nodes of sources and targets into one chain and returns its first node, or 0 if
// no slot is set. It rewrites the next links of those nodes.
int32_t sim_ptr_pending_chain(CdfgGraph *g) {
    int32_t first = 0;
    auto add = [&](int32_t d) {
        if (!d) return;
        // Records may share a slot node; adding it a second time would close the chain into a
        // loop.
        for (int32_t n = first; n; n = cdfg_next(g, n))
            if (n == d) return;
        if (!first) {
            first = d;
            cdfg_set_next(g, d, 0);
        } else {
            cdfg_append(g, cdx_chain_last(g, first), d);
            // Cuts whatever followed the node before, so the chain ends here until another node is
            // added.
            cdfg_set_next(g, d, 0);
        }
    };
    for (PtrSource *s = sources; s; s = s->next) add(s->slot);
    for (PtrTarget *t = targets; t; t = t->next) add(t->slot[0]);
    return first;
}

PtrSource *sim_ptr_sources() { return sources; }

void sim_ptr_relation_free() {
    for (PtrSource *s = sources; s;) {
        // Read before the delete, as the record is gone afterwards.
        PtrSource *next = s->next;
        tk_free(const_cast<char *>(s->index_path));
        delete[] s->targets;
        delete s;
        s = next;
    }
    sources = nullptr;
    for (PtrTarget *t = targets; t;) {
        PtrTarget *next = t->next;
        delete t;
        t = next;
    }
    targets = nullptr;
}
