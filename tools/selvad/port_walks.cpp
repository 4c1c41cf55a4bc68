// The walks over the ports of one target that give the test bench its
// statements: the bind section (every simulated copy bound to its data
// copy, the copies of pointer ports pointed at the copies of their
// targets), the load and store sections around the target call, the
// default evaluation, and the declarations of the copies. One traversal
// covers every port shape; the leaf at the end of each path differs.
#include <string>

#include "cdfg_edit.h"
#include "model.h"
#include "sim_model_index.h"
#include "sim_passes.h"

namespace {

// The mode decides which copies a walk may mention. Bind, load and store use the reference to the
// simulated copy. Bind, load and eval use the data copy. The reference copy serves load and eval,
// and in bind only ports with copies of their own and nested structs. The walk helpers repeat this
// split in their conditions, so a new mode has to be placed in each of them.
enum Mode { kBind, kLoad, kStore, kEval };

// Node ids of the references a walk carries down: f to the simulated copy, d to the data copy, r
// to the reference copy. 0 means the walk has no such reference, and statements needing it are
// left out or built without it.
struct Refs {
    int32_t f = 0, d = 0, r = 0;
};

// Declaration 0 gives a null record. The cast is unchecked, so it holds only for declarations
// whose user data is a SimDeclRecord.
SimDeclRecord *record(CdfgGraph *g, int32_t decl) { return decl ? static_cast<SimDeclRecord *>(cdfg_user(g, decl)) : nullptr; }
bool is_struct(CdfgGraph *g, int32_t decl) { return decl && cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT; }
int elements(CdfgGraph *g, int32_t decl) { return sim_bind_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE)); }
int32_t ref_or_0(CdfgGraph *g, int32_t decl) { return decl ? sim_model_ref(g, decl) : 0; }

// Overwrites the index in the reference node itself, so every holder of the same node id sees the
// new element. A reference of 0 is skipped, which lets callers index f, d and r without testing
// them.
void set_index(CdfgGraph *g, int32_t ref, int i) {
    if (ref) sim_model_set_index(g, ref, i);
}

// Falls back to the first element port alone. If that one has no copies either, the result is null
// and entry_statements emits nothing for a port without own copies.
const PortCopySet *first_set(const TargetPort *p) {
    if (!p->copies.empty()) return &p->copies[0];
    if (!p->element_ports.empty() && !p->element_ports[0]->copies.empty()) return &p->element_ports[0]->copies[0];
    return nullptr;
}

// The walk is mutually recursive: struct_walk calls member_walk, which calls element_set for
// members with own copies and struct_walk for nested structs, and element_set comes back to
// struct_walk. Each round descends one level of the port tree, and the recursion ends at a leaf
// statement.
int32_t struct_walk(CdfgGraph *g, Mode mode, TargetPort *p, int32_t y, Refs refs);
int32_t element_set(CdfgGraph *g, Mode mode, TargetPort *p, Refs refs, const TargetPort *leaf_port);

// Refs to the copies of a set, for the references the walk has.
Refs set_refs(CdfgGraph *g, const PortCopySet &c, const Refs &have, Mode mode) {
    // Bind always gets a data reference, because it pairs both copies. Otherwise a reference is
    // made only where the walk already has one, so a store walk that starts with f alone still has
    // f alone here.
    Refs n;
    if (have.f) n.f = sim_model_ref(g, c.sim_copy);
    if (have.d || mode == kBind) n.d = sim_model_ref(g, c.data_copy);
    if (have.r && c.ref_copy) n.r = sim_model_ref(g, c.ref_copy);
    return n;
}

// The statements of one copy set C of port P (the first case of the element sets).
int32_t copy_set_stmts(CdfgGraph *g, Mode mode, TargetPort *struct_port, const PortCopySet &c,
                       Refs refs, const TargetPort *leaf_port) {
    int32_t chain = 0;
    bool st = is_struct(g, c.sim_copy);
    // With elem_index 0 the walk's own references serve as they are. Above 0 the copies are
    // referenced directly, since the pointers were assigned with that offset in bind mode.
    Refs own = c.elem_index > 0 ? set_refs(g, c, refs, mode) : refs;
    switch (mode) {
    case kBind: {
        // The pointer assignments come first in the chain, because with elem_index 0 the bind
        // further down goes through these same pointers and needs them already set.
        chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.f, c.sim_copy, c.elem_index));
        chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.d, c.data_copy, c.elem_index));
        if (c.ref_copy && refs.r) chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.r, c.ref_copy, c.elem_index));
        if (st) {
            // Below a struct the walk continues on the copies themselves, whatever elem_index is,
            // so member references are built on the struct and not on the pointer to it.
            Refs n{sim_model_ref(g, c.sim_copy), sim_model_ref(g, c.data_copy), ref_or_0(g, c.ref_copy)};
            chain = sim_model_chain(g, chain, sim_model_addr_pair(g, n.f, n.d));
            chain = sim_model_chain(g, chain, struct_walk(g, mode, struct_port, c.sim_copy, n));
        } else {
            Refs n = c.elem_index > 0 ? Refs{sim_model_ref(g, c.sim_copy), sim_model_ref(g, c.data_copy), 0} : refs;
            chain = sim_model_chain(g, chain,
                                    sim_model_bind(g, n.f, n.d, elements(g, c.sim_copy), record(g, c.sim_copy)));
        }
        break;
    }
    case kLoad:
    case kStore:
        if (st) {
            // The simulated copy is always referenced, but data and reference copies only if the
            // walk carries them. In a store both stay 0.
            Refs n{sim_model_ref(g, c.sim_copy), refs.d ? sim_model_ref(g, c.data_copy) : 0,
                   refs.r && c.ref_copy ? sim_model_ref(g, c.ref_copy) : 0};
            chain = struct_walk(g, mode, struct_port, c.sim_copy, n);
        } else {
            // Direction and return turn come from leaf_port, not from struct_port. For an element
            // port the two differ: the element supplies the copies, while the port that owns the
            // array supplies the direction.
            chain = sim_model_port_io(g, own.f, own.d, own.r, elements(g, c.sim_copy), leaf_port->direction,
                                      leaf_port->return_turn, mode == kLoad, mode == kStore);
        }
        break;
    case kEval:
        if (st) {
            Refs n{0, sim_model_ref(g, c.data_copy), ref_or_0(g, c.ref_copy)};
            chain = struct_walk(g, mode, struct_port, c.sim_copy, n);
        } else {
            // The copies themselves: the references of the walk are the
            // pointers to them, which the evaluation cannot take.
            Refs n{0, sim_model_ref(g, c.data_copy), ref_or_0(g, c.ref_copy)};
            // Two conditions must hold: the set has a reference copy, and the walk carries a
            // reference for it. Without either there is nothing to compare with, and the set
            // yields no statement.
            if (n.r && refs.r) chain = sim_model_eval_leaf(g, c.sim_copy, n.d, n.r, leaf_port);
        }
        break;
    }
    return chain;
}

// A port walked element by element: its copy sets, or its element ports.
int32_t element_set(CdfgGraph *g, Mode mode, TargetPort *p, Refs refs, const TargetPort *leaf_port) {
    int32_t chain = 0;
    auto index_refs = [&](int i) {
        if (mode != kEval) set_index(g, refs.f, i);
        if (mode == kBind || mode == kLoad || mode == kEval) set_index(g, refs.d, i);
        if (mode == kBind || mode == kLoad || mode == kEval) set_index(g, refs.r, i);
    };
    // Two or more copy sets are one set per element, so set 2 is handled with the references at
    // index 2. A port with a single set falls through to the last part of the function, where no
    // index is set.
    if (p->copies.size() >= 2) {
        for (size_t i = 0; i < p->copies.size(); ++i) {
            index_refs(static_cast<int>(i));
            chain = sim_model_chain(g, chain, copy_set_stmts(g, mode, p, p->copies[i], refs, leaf_port));
        }
        return chain;
    }
    if (!p->element_ports.empty()) {
        for (size_t i = 0; i < p->element_ports.size(); ++i) {
            TargetPort *e = p->element_ports[i];
            if (mode == kBind) {
                // Null and shared assignments write only the simulated pointer, so f must be at
                // element i before either is built. index_refs repeats this below for elements
                // that have copies.
                set_index(g, refs.f, static_cast<int>(i));
                if (e->unresolved) {
                    chain = sim_model_chain(g, chain, sim_model_null_assign(g, refs.f));
                    continue;
                }
                if (e->shared) {
                    // A shared element is pointed at the place another port was bound to. That
                    // port's saved_sim_ref has to be filled by then, so it must come earlier in
                    // the bind walk.
                    chain = sim_model_chain(g, chain, sim_model_shared_assign(g, refs.f, e->shared->saved_sim_ref));
                    continue;
                }
            }
            // In load, store and eval, shared elements emit nothing, so their data is handled
            // once, through the port that holds it. For example, with elements 0 and 1 where 1 is
            // shared, only 0 gets statements.
            if (e->unresolved || e->shared || e->copies.empty()) continue;
            index_refs(static_cast<int>(i));
            chain = sim_model_chain(g, chain, copy_set_stmts(g, mode, e, e->copies[0], refs, leaf_port));
        }
        return chain;
    }
    if (mode == kBind) {
        // A copy of the reference is kept because the caller goes on changing the original:
        // member_walk detaches the member part after each step. It is taken before the early
        // returns, so unresolved and shared ports record their place too.
        p->saved_sim_ref = refs.f ? cdx_copy_port(g, refs.f) : 0;
        if (p->unresolved) return sim_model_null_assign(g, refs.f);
        if (p->shared) return sim_model_shared_assign(g, refs.f, p->shared->saved_sim_ref);
    }
    if (p->copies.empty()) return 0;
    const PortCopySet &c = p->copies[0];
    if (mode == kBind) {
        chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.f, c.sim_copy, c.elem_index));
        chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.d, c.data_copy, c.elem_index));
        if (c.ref_copy && refs.r) chain = sim_model_chain(g, chain, sim_model_ptr_assign(g, refs.r, c.ref_copy, c.elem_index));
        if (is_struct(g, c.sim_copy)) {
            Refs n = c.elem_index > 0 ? Refs{sim_model_ref(g, c.sim_copy), sim_model_ref(g, c.data_copy), ref_or_0(g, c.ref_copy)}
                                      : refs;
            chain = sim_model_chain(g, chain, sim_model_addr_pair(g, refs.f, refs.d));
            chain = sim_model_chain(g, chain, struct_walk(g, mode, p, c.sim_copy, n));
        } else {
            // The leaf bind names the copies directly instead of going through the pointers
            // assigned above, so elem_index makes no difference here.
            chain = sim_model_chain(g, chain, sim_model_bind(g, sim_model_ref(g, c.sim_copy), sim_model_ref(g, c.data_copy),
                                                             elements(g, c.sim_copy), record(g, c.sim_copy)));
        }
        return chain;
    }
    if (is_struct(g, c.sim_copy)) {
        Refs n = c.elem_index > 0 ? set_refs(g, c, refs, mode) : refs;
        return struct_walk(g, mode, p, c.sim_copy, n);
    }
    if (mode == kEval) {
        // Eval has no use for the simulated reference, so the fresh set leaves f at 0. A set
        // without a reference copy gives r as 0 and the line below then returns no statement.
        Refs n = c.elem_index > 0 ? Refs{0, sim_model_ref(g, c.data_copy), ref_or_0(g, c.ref_copy)} : refs;
        return n.r ? sim_model_eval_leaf(g, c.sim_copy, n.d, n.r, leaf_port) : 0;
    }
    Refs n = set_refs(g, c, refs, mode);
    return sim_model_port_io(g, n.f, n.d, n.r, elements(g, c.sim_copy), leaf_port->direction, leaf_port->return_turn,
                             mode == kLoad, mode == kStore);
}

// The member ports of P beside the members of Y's struct type.
int32_t member_walk(CdfgGraph *g, Mode mode, TargetPort *p, int32_t y, Refs refs) {
    int32_t chain = 0;
    // Member declarations and member_ports advance in step, so member_ports must be in declaration
    // order. Nodes that are not declarations use up no port: for a declaration, another node and a
    // declaration, the two declarations take ports 0 and 1. The walk stops when either list ends.
    int32_t m = cdfg_get_node(g, cdfg_get_node(g, y, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    size_t qi = 0;
    for (; m && qi < p->member_ports.size(); m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        TargetPort *q = p->member_ports[qi++];
        bool own = q->own_data || q->own_sim;
        // A pointer to a struct does not count as a nested struct. Its target is reached through
        // the port's own copies, or else the pointer is treated as a leaf.
        bool mstruct = is_struct(g, m) && cdfg_get_int(g, m, CfgDecl_POINTERCNT) == 0;
        Refs mr;
        int32_t mf = 0, md = 0, mrr = 0;
        // A leaf bind takes only f and d, so in bind mode r is extended only for members that are
        // walked further down.
        bool want_f = mode != kEval, want_d = mode != kStore, want_r = mode == kLoad || mode == kEval ||
                                                                   (mode == kBind && (own || mstruct));
        // The member is attached to the struct reference in place, which is why mr takes the same
        // node id as refs. The added parts are remembered in mf, md and mrr so they can be removed
        // again.
        if (want_f && refs.f) sim_model_member_ref(g, m, refs.f, &mf), mr.f = refs.f;
        if (want_d && refs.d) sim_model_member_ref(g, m, refs.d, &md), mr.d = refs.d;
        if (want_r && refs.r) sim_model_member_ref(g, m, refs.r, &mrr), mr.r = refs.r;
        int32_t part = 0;
        if (own) {
            part = element_set(g, mode, q, mr, q);
        } else if (mstruct) {
            part = struct_walk(g, mode, q, m, mr);
        } else if (mode == kBind) {
            part = sim_model_bind(g, mr.f, mr.d, elements(g, m), record(g, m));
        } else if (mode == kEval) {
            if (mr.r) part = sim_model_eval_leaf(g, m, mr.d, mr.r, q);
        } else {
            part = sim_model_port_io(g, mr.f, mr.d, mr.r, elements(g, m), q->direction, q->return_turn, mode == kLoad,
                                     mode == kStore);
        }
        chain = sim_model_chain(g, chain, part);
        // This has to follow the building of part and precede the next member. Otherwise the next
        // member would be attached to a reference that still names this one.
        sim_model_detach(g, mf);
        sim_model_detach(g, md);
        sim_model_detach(g, mrr);
    }
    return chain;
}

void index_all(CdfgGraph *g, const Refs &refs, const std::string &index, bool f, bool d, bool r) {
    if (f) sim_model_add_index(g, refs.f, index);
    if (d) sim_model_add_index(g, refs.d, index);
    if (r) sim_model_add_index(g, refs.r, index);
}

// Expects the references to denote y as a whole. An array gets either one block per element port
// or a generated loop over its dimensions. In both cases the member statements are built by
// member_walk on the indexed references.
int32_t struct_walk(CdfgGraph *g, Mode mode, TargetPort *p, int32_t y, Refs refs) {
    bool dims = cdfg_get_int(g, y, CfgDecl_DIMCNT) > 0 && cdfg_get_node(g, y, CfgDecl_DIMNODE);
    if (mode == kBind) {
        if (dims && !p->element_ports.empty()) {
            int32_t chain = 0;
            // Each element port may have different targets for its pointers, so bind writes the
            // elements out one by one with constant indexes: three element ports give three
            // address pairs, each followed by its member statements.
            for (size_t i = 0; i < p->element_ports.size(); ++i) {
                set_index(g, refs.f, static_cast<int>(i));
                set_index(g, refs.d, static_cast<int>(i));
                set_index(g, refs.r, static_cast<int>(i));
                p->saved_sim_ref = cdx_copy_port(g, refs.f);
                chain = sim_model_chain(g, chain, sim_model_addr_pair(g, refs.f, refs.d));
                chain = sim_model_chain(g, chain, member_walk(g, mode, p->element_ports[i], y, refs));
            }
            return chain;
        }
        if (dims) {
            int32_t inner = 0;
            std::string index;
            // Outer is what the caller links into its chain, and inner is where the body hangs.
            // The loops are made first because the references need their index text before the
            // body is built.
            int32_t outer = sim_model_index_loops(g, cdfg_get_node(g, y, CfgDecl_DIMNODE), &inner, &index);
            index_all(g, refs, index, true, true, true);
            int32_t body = sim_model_addr_pair(g, refs.f, refs.d);
            // The returned head can be dropped because body already is the head: the address pair
            // comes first and the members are chained behind it.
            sim_model_chain(g, body, member_walk(g, mode, p, y, refs));
            sim_model_loop_body(g, inner, body);
            return outer;
        }
        // Saved before the members are walked, while the reference still denotes the struct
        // itself. Ports that share this one read it later.
        p->saved_sim_ref = refs.f ? cdx_copy_port(g, refs.f) : 0;
        int32_t chain = sim_model_addr_pair(g, refs.f, refs.d);
        return sim_model_chain(g, chain, member_walk(g, mode, p, y, refs));
    }
    if (!dims) return member_walk(g, mode, p, y, refs);
    int32_t inner = 0;
    std::string index;
    int32_t outer = sim_model_index_loops(g, cdfg_get_node(g, y, CfgDecl_DIMNODE), &inner, &index);
    index_all(g, refs, index, mode != kEval, mode != kStore, mode != kStore);
    // Outside bind one loop body serves all elements, so the first element port stands for the
    // others. Bind has already set the pointers of each element separately.
    TargetPort *q = p->element_ports.empty() ? p : p->element_ports[0];
    int32_t body = member_walk(g, mode, q, y, refs);
    if (!body) return 0; // the loop node stays unlinked
    sim_model_loop_body(g, inner, body);
    return outer;
}

// Chooses the starting references for one entry and hands them on. Ports with own copies go to
// element_set, structs to struct_walk, and the rest become a single leaf statement. A result of 0
// means the entry contributes nothing.
int32_t entry_statements(CdfgGraph *g, Mode mode, const PortEntry *e) {
    TargetPort *p = e->matched;
    const PortCopySet *c = first_set(p);
    bool own = p->own_data || p->own_sim;
    Refs refs;
    // The references start at the port's own copies, and element_set moves from there to the
    // target copies. Only those the mode uses are filled, and the walk below relies on the zeros
    // to leave statements out.
    if (own) {
        if (mode != kEval) refs.f = sim_model_ref(g, p->own_sim);
        if (mode != kStore) refs.d = sim_model_ref(g, p->own_data);
        if (mode != kStore && p->own_ref) refs.r = sim_model_ref(g, p->own_ref);
        return element_set(g, mode, p, refs, p);
    }
    if (!c) return 0;
    if (e->kind == 1) {
        refs.f = sim_model_global_ref(g, p, c->sim_copy, true);
        refs.d = sim_model_global_ref(g, p, c->data_copy, false);
    } else {
        refs.f = sim_model_ref(g, c->sim_copy);
        refs.d = sim_model_ref(g, c->data_copy);
    }
    refs.r = ref_or_0(g, c->ref_copy);
    if (e->type == DECL_VALTYPE_STRUCT) {
        // The references were filled for all modes above, so the ones this mode must not touch are
        // cleared before the members are walked.
        if (mode == kStore) refs.d = refs.r = 0;
        if (mode == kEval) refs.f = 0;
        return struct_walk(g, mode, p, c->sim_copy, refs);
    }
    switch (mode) {
    case kBind: return sim_model_bind(g, refs.f, refs.d, elements(g, c->sim_copy), record(g, c->sim_copy));
    case kLoad:
    case kStore:
        return sim_model_port_io(g, refs.f, refs.d, refs.r, elements(g, c->sim_copy), p->direction, p->return_turn,
                                 mode == kLoad, mode == kStore);
    case kEval: return refs.r ? sim_model_eval_leaf(g, c->data_copy, refs.d, refs.r, p) : 0;
    }
    return 0;
}

int32_t walk(CdfgGraph *g, const TargetModule *t, Mode mode) {
    int32_t chain = 0;
    for (const PortEntry *e : t->entries) {
        TargetPort *p = e->matched;
        if (!p || (p->copies.empty() && p->element_ports.empty())) continue;
        bool global = e->kind == 1;
        // This is shared state that holds only while the statements of one global entry are built.
        // It is cleared before the wrapping call, so it reaches neither that call nor the next
        // entry.
        sim_model.global_port = global && mode != kBind;
        int32_t part = entry_statements(g, mode, e);
        sim_model.global_port = 0;
        // A global's statements are replaced in the chain by what sim_model_gfunc returns. In bind
        // mode this happens even when part is 0, while in the other modes an empty part is
        // dropped.
        if (global && (mode == kBind || part)) {
            GlobalKind kind = mode == kBind    ? kGlobalBind
                              : mode == kLoad  ? kGlobalFromShadow
                              : mode == kStore ? kGlobalToShadow
                                               : kGlobalEval;
            part = sim_model_gfunc(g, kind, p, part);
        }
        chain = sim_model_chain(g, chain, part);
    }
    return chain;
}

// The search starts at from itself and only goes forward, so a node linked before from is reported
// as not linked.
bool linked_after(CdfgGraph *g, int32_t from, int32_t node) {
    for (int32_t n = from; n; n = cdfg_next(g, n))
        if (n == node) return true;
    return false;
}

void declare_behind_global(CdfgGraph *g, int32_t global, int32_t decl) {
    // Appending a node that is already in the list would corrupt the links, and the same copy can
    // be reached through more than one port.
    if (!decl || linked_after(g, global, decl)) return;
    cdfg_append(g, global, decl);
}

// With whole false only the reference copies of p's own sets are declared, while everything below
// p is declared in full. For a global struct with one pointer member that means the struct's
// reference copy, then all three copies in the member's sets.
void declare_sets_behind(CdfgGraph *g, int32_t global, const TargetPort *p, bool whole) {
    for (const PortCopySet &c : p->copies) {
        if (whole) {
            declare_behind_global(g, global, c.data_copy);
            declare_behind_global(g, global, c.sim_copy);
        }
        declare_behind_global(g, global, c.ref_copy);
    }
    for (const TargetPort *e : p->element_ports) declare_sets_behind(g, global, e, true);
    for (const TargetPort *m : p->member_ports) declare_sets_behind(g, global, m, true);
}

// Adds an extern declaration of decl to the local declarations of model_main. The node is a copy,
// so decl keeps its own place in whatever list holds it.
void extern_copy(CdfgGraph *g, int32_t decl, const char *name) {
    if (!decl) return;
    int32_t c = cdx_copy_declaration(g, decl, name);
    cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK));
    cdfg_set_int(g, c, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    // An empty declaration list has no node to append to, so the first extern is hung on the
    // function directly.
    int32_t first = cdfg_get_node(g, sim_model.model_main, CfgFunc_DECLARE);
    if (first) cdfg_append(g, first, c);
    else sim_model_hang(g, sim_model.model_main, CfgFunc_DECLARE, c);
}

void declare_sets(CdfgGraph *g, const TargetPort *p) {
    for (const PortCopySet &c : p->copies) {
        SimDeclRecord *r = record(g, c.data_copy);
        // Copies of a global stay out of the declaration block and are reached through extern
        // declarations instead. A set without a record counts as not global. The reference copy
        // goes into the block in both cases.
        if (!r || !r->is_global) {
            sim_model_block_add(g, c.data_copy);
            sim_model_block_add(g, c.sim_copy);
        }
        if (c.ref_copy) sim_model_block_add(g, c.ref_copy);
        if (r && r->is_global) {
            extern_copy(g, c.data_copy, nullptr);
            extern_copy(g, c.sim_copy, r->name);
            extern_copy(g, c.ref_copy, nullptr);
        }
    }
    for (const TargetPort *e : p->element_ports) declare_sets(g, e);
    for (const TargetPort *m : p->member_ports) declare_sets(g, m);
}

} // namespace

int32_t sim_model_bind_walk(CdfgGraph *g, const TargetModule *target) { return walk(g, target, kBind); }

// The load flag picks the mode: 1 gives kLoad and 0 gives kStore, so the two sections around the
// target call take one call each.
int32_t sim_model_io_walk(CdfgGraph *g, const TargetModule *target, int load, int store) {
    (void)store;
    return walk(g, target, load ? kLoad : kStore);
}

int32_t sim_model_eval_walk(CdfgGraph *g, const TargetModule *target) { return walk(g, target, kEval); }

// Accepts 0 and repeated declarations without effect, so callers can pass optional copies
// unchecked.
void sim_model_block_add(CdfgGraph *g, int32_t decl) {
    if (!decl) return;
    // The block is created on first use and placed right before model_main, which must therefore
    // exist already. Later calls find it in sim_model.
    if (!sim_model.decl_block) {
        int32_t block = cdx_create_node_like(g, CFG_DECLARE_DEF, 0);
        sim_model.decl_block = block;
        int32_t before = cdfg_prev(g, sim_model.model_main);
        cdfg_insert_after(g, before, block);
    }
    int32_t first = cdfg_get_node(g, sim_model.decl_block, CfgDeclDef_DECL);
    if (!first) {
        sim_model_hang(g, sim_model.decl_block, CfgDeclDef_DECL, decl);
        cdfg_set_next(g, decl, 0);
        return;
    }
    // This test must come before the next link is cleared. For a declaration already in the block,
    // clearing it would cut off all that follow.
    if (linked_after(g, first, decl)) return;
    cdfg_set_next(g, decl, 0);
    cdfg_append(g, first, decl);
}

// Declares what the other walks refer to. Copies of globals are linked behind the global's own
// declaration, and those of other ports go into the block before model_main.
void sim_model_declare_walk(CdfgGraph *g, const TargetModule *target) {
    for (const PortEntry *e : target->entries) {
        const TargetPort *p = e->matched;
        if (!p) continue;
        if (e->kind == 1) {
            // When the port has a global_member, the declaration is taken from that member port,
            // otherwise from the port itself.
            int32_t global = p->global_member ? cdfg_get_node(g, p->global_member, DfgPort_DECL) : p->decl;
            declare_behind_global(g, global, p->own_ref);
            declare_sets_behind(g, global, p, false);
            continue;
        }
        for (int32_t own : {p->own_data, p->own_sim, p->own_ref}) sim_model_block_add(g, own);
        declare_sets(g, p);
    }
    // The target call passes the copies of every argument port, listed or
    // not; undeclared they would leave the test bench uncompilable.
    for (const TargetPort *p : target->arg_ports) {
        // Ports are compared by identity. Those matched by an entry were dealt with in the loop
        // above, whether global or not, so only the remaining ones are added to the block.
        bool listed = false;
        for (const PortEntry *e : target->entries) listed = listed || e->matched == p;
        if (listed) continue;
        for (int32_t own : {p->own_data, p->own_sim, p->own_ref}) sim_model_block_add(g, own);
        declare_sets(g, p);
    }
}
