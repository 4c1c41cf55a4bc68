// The pass "Changing main function": every target call is matched with its
// block of the port list, and every port gets its copies: the data copy
// ($D) that receives the recorded values, the simulated copy ($F) that the
// simulated target is called with, and the reference copy ($R) that
// receives the recorded results. The record of a port variable moves to its
// simulated copy, so the later passes retype and bind the copy and leave the
// user's variable alone.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "model.h"
#include "selvad.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

// Builds a tree of ports for each target call and attaches declarations for recorded data,
// simulation and reference to its nodes. Each argument goes through struct_port or scalar_port;
// pointers are followed through the pointer relations of the profiling run, and structs are walked
// member by member with a WalkContext. copy_table makes pointers that reach the same variable
// share its copies across the targets of one pass, while global_copies lasts until it is freed.
// Entries are matched before the copies are made, since they set the direction, and member
// directives come last because they need the finished tree.
int copy_counter = 0;

// Links a variable to its data, simulated and reference copies. Element count and index are left
// out on purpose: they belong to the pointer that reaches the variable, so each port fills them in
// from its own target.
struct CopyRow {
    int32_t decl, d, f, r;
};
// Pointer targets copied so far; a target reached again reuses its copies.
std::vector<CopyRow> copy_table;

// Links a global that is not a struct to its set. Struct globals are not entered, because their
// member ports are built for each target.
struct GlobalCopy {
    int32_t decl;
    PortCopySet set;
};
// The sets of $global ports: a global that is a port of several targets has one set.
std::vector<GlobalCopy> global_copies;

// State of one walk, passed down by copy so that a change made for a member does not reach its
// siblings. current is the port being filled, top the port where the walk began, which is searched
// for shared elements and gives the struct owner. member_key and path pick the pointer source:
// path lists the array indexes passed so far, as in "2,0".
struct WalkContext {
    TargetModule *target;
    TargetPort *current;
    TargetPort *top;
    int pointer_member;
    int member_key;
    const char *path; // null for none
    int global;       // a global struct is walked: pointer members are skipped
};

int ival(CdfgGraph *g, int32_t n, int32_t attr) { return cdfg_get_int(g, n, attr); }
// Gives an empty string instead of null, so callers can join and compare names without a test.
const char *name_of(CdfgGraph *g, int32_t decl) {
    const char *n = cdfg_get_string(g, decl, CfgDecl_NAME);
    return n ? n : "";
}
SimDeclRecord *record(CdfgGraph *g, int32_t decl) { return decl ? static_cast<SimDeclRecord *>(cdfg_user(g, decl)) : nullptr; }
bool is_struct(CdfgGraph *g, int32_t decl) { return ival(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT; }

int32_t struct_members(CdfgGraph *g, int32_t decl) {
    return cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
}

// 1 when the struct type of the declaration has a pointer member at any depth.
bool has_pointer_member(CdfgGraph *g, int32_t decl) {
    for (int32_t m = struct_members(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (ival(g, m, CfgDecl_POINTERCNT) > 0) return true;
        if (is_struct(g, m) && has_pointer_member(g, m)) return true;
    }
    return false;
}

TargetPort *new_port(int32_t decl, int direction) {
    TargetPort *p = sim_target_port_new(0, 0, 0, decl);
    p->direction = direction;
    return p;
}

// The count is stored twice, as a number and as a constant node below the dimension; both must be
// changed together.
int32_t dimension_of(CdfgGraph *g, int count) {
    int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, 0);
    cdfg_set_int(g, dim, DfgDim_CNT, count);
    int32_t c = cdx_create_const(g, std::to_string(count).c_str(), count, 10, 32, 0, 0);
    sim_model_hang(g, dim, DfgDim_NODE, c);
    return dim;
}

void drop_dimensions(CdfgGraph *g, int32_t decl) {
    cdfg_set_int(g, decl, CfgDecl_DIMCNT, 0);
    cdfg_set_node(g, decl, CfgDecl_DIMNODE, 0);
}

// Replaces all dimensions by one, so a variable with 3 by 4 elements reached as 12 elements gets a
// flat copy of 12.
void give_one_dimension(CdfgGraph *g, int32_t decl, int count) {
    sim_model_hang(g, decl, CfgDecl_DIMNODE, dimension_of(g, count));
    cdfg_set_int(g, decl, CfgDecl_DIMCNT, 1);
}

// A declaration of the same type under a new name. The typedef link is set from the original
// explicitly, and the dimensions go unless the caller wants the same shape.
int32_t copy_of(CdfgGraph *g, int32_t x, const std::string &name, bool keep_dims) {
    int32_t c = cdx_copy_declaration(g, x, name.c_str());
    if (!keep_dims) drop_dimensions(g, c);
    cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, x, CfgDecl_TYPEDEFLINK));
    return c;
}

// A block from malloc stands for the declaration of the pointer that keeps
// it: its copies hold what the pointer points to.
void drop_pointer_level(CdfgGraph *g, const PtrTarget *t, const PortCopySet &set) {
    // For a pointer p that keeps a block of 10 int, the copies were made as arrays of 10 pointers;
    // taking one level away leaves arrays of 10 int. Other storage already has the declaration of
    // the data itself.
    if (t->storage != VARTAB_DYNAMIC) return;
    for (int32_t c : {set.data_copy, set.sim_copy, set.ref_copy})
        if (c && ival(g, c, CfgDecl_POINTERCNT) > 0)
            cdfg_set_int(g, c, CfgDecl_POINTERCNT, ival(g, c, CfgDecl_POINTERCNT) - 1);
}

// D, F and R of declaration X for one copy step.
void make_copies(CdfgGraph *g, const char *callee, int32_t x, int count, bool with_r, bool global, int32_t *d,
                 int32_t *f, int32_t *r) {
    // For callee fir, variable x and counter 7 the names are _fir_x$D_007, _fir_x$F_007 and
    // _fir_x$R_007. A global is its own data copy, and its simulated copy is _bvntmp_x with the
    // dimensions kept. Without a reference copy the result is 0.
    const char *v = name_of(g, x);
    char number[16];
    std::snprintf(number, sizeof number, "%03d", copy_counter);
    std::string stem = std::string("_") + callee + "_" + v;
    *d = global ? x : copy_of(g, x, stem + "$D_" + number, false);
    *f = copy_of(g, x, global ? std::string("_bvntmp_") + v : stem + "$F_" + number, global);
    *r = with_r ? copy_of(g, x, stem + "$R_" + number, global) : 0;
    // A count of 0 or 1 leaves the copies without a dimension; code that passes or indexes them
    // relies on DIMCNT to tell the two shapes apart.
    if (!global && count > 1)
        for (int32_t c : {*d, *f, *r})
            if (c) give_one_dimension(g, c, count);
    // Advances once per step, so the copies of one step carry the same number.
    ++copy_counter;
}

const char *callee_name(CdfgGraph *g, const TargetModule *t) {
    const char *n = cdfg_get_string(g, t->callee, CfgFunc_NAME);
    return n ? n : "";
}

// The record of `from` goes over to `to`.
void move_record(CdfgGraph *g, int32_t from, int32_t to, int32_t owner) {
    // The record is moved, not duplicated: afterwards the old declaration has none, and
    // partner_decl is the way back to it. Code that meets the old declaration again must therefore
    // look for its copies before it makes a record. An owner of 0 keeps the struct owner as it
    // was.
    SimDeclRecord *r = record(g, from);
    if (!r) return;
    r->decl = to;
    r->partner_decl = from;
    if (owner) r->struct_owner = owner;
    cdfg_set_user(g, to, r);
    cdfg_set_user(g, from, nullptr);
}

// The member records follow, member beside member, nested structs too.
void move_member_records(CdfgGraph *g, int32_t from, int32_t to, int32_t owner) {
    // Both member chains are stepped together, so the two declarations must have the same struct
    // layout. Pointer members hand over their record but are not entered, as the struct behind
    // them is a variable of its own.
    int32_t a = struct_members(g, from), b = struct_members(g, to);
    for (; a && b; a = cdfg_next(g, a), b = cdfg_next(g, b)) {
        if (cdfg_kind(g, a) != CFG_DECLARE) continue;
        move_record(g, a, b, owner);
        if (is_struct(g, a) && ival(g, a, CfgDecl_POINTERCNT) == 0) move_member_records(g, a, b, owner);
    }
}

// Records of `from` and its members are shared by `to` and its members.
void share_records(CdfgGraph *g, int32_t from, int32_t to) {
    // Used for globals, where the variable stays in use as the data copy. Both declarations then
    // refer to one record, so a change made through either is seen by both.
    if (SimDeclRecord *r = record(g, from)) cdfg_set_user(g, to, r);
    int32_t a = struct_members(g, from), b = struct_members(g, to);
    for (; a && b; a = cdfg_next(g, a), b = cdfg_next(g, b)) {
        if (cdfg_kind(g, a) != CFG_DECLARE) continue;
        if (SimDeclRecord *r = record(g, a)) {
            r->struct_owner = from;
            cdfg_set_user(g, b, r);
        }
        if (is_struct(g, a) && ival(g, a, CfgDecl_POINTERCNT) == 0) share_records(g, a, b);
    }
}

// The names of a reference's member chain joined with '.'.
std::string member_path(CdfgGraph *g, int32_t ref) {
    // Follows the reference from the outermost struct inwards: s, then in, then gain gives
    // "s.in.gain".
    std::string path;
    for (int32_t m = ref; m; m = cdfg_get_node(g, m, DfgPort_STRSON)) {
        if (!path.empty()) path += '.';
        const char *n = cdfg_get_string(g, m, DfgPort_NAME);
        path += n ? n : "";
    }
    return path;
}

// Member records of a struct reached by a member path are named under that path.
void rename_members(CdfgGraph *g, int32_t decl, const std::string &path) {
    // Each level adds its member name to the path, so renaming s to "t.s" gives its member v the
    // name "t.s.v". The record owns its name, hence the free before the new string is stored.
    for (int32_t m = struct_members(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        std::string sub = path + "." + name_of(g, m);
        if (SimDeclRecord *r = record(g, m)) {
            tk_free(r->name);
            r->name = tk_strdup(sub.c_str());
        }
        if (is_struct(g, m) && ival(g, m, CfgDecl_POINTERCNT) == 0) rename_members(g, m, sub);
    }
}

// Renames a struct together with its members, whose names begin with the path of the struct. A
// declaration without a record is skipped.
void rename_record(CdfgGraph *g, int32_t decl, const std::string &name) {
    SimDeclRecord *r = record(g, decl);
    if (!r) return;
    tk_free(r->name);
    r->name = tk_strdup(name.c_str());
    if (is_struct(g, decl)) rename_members(g, decl, name);
}

// Entry name for a member path: a parent of dynamic storage or without name
// contributes its declaration's name.
std::string vartab_part(CdfgGraph *g, const VartabEntry *e, bool use_decl) {
    if ((use_decl || !e->name || !*e->name) && e->decl_id) {
        const char *n = cdfg_get_string(g, e->decl_id, CfgDecl_NAME);
        if (n) return n;
    }
    return e->name ? e->name : "";
}

// Climbs from the entry to its parents and puts each name in front: entry p below in below s gives
// "s.in.p". Without a relation the path is empty, and callers then choose another name.
std::string source_member_path(CdfgGraph *g, const PtrSource *s) {
    const VartabEntry *e = s->relation ? s->relation->source : nullptr;
    if (!e) return "";
    std::string path = e->name ? e->name : "";
    for (const VartabEntry *p = e->parent; p; p = p->parent)
        path = vartab_part(g, p, p->storage == VARTAB_DYNAMIC) + "." + path;
    return path;
}

// A target that is not a member has just its declaration's name; a member gets the dotted path of
// its parents.
std::string target_member_path(CdfgGraph *g, const PtrTarget *t) {
    const VartabEntry *e = t->entry;
    if (!e || !e->parent) return name_of(g, t->decl);
    std::string path = e->name ? e->name : "";
    for (const VartabEntry *p = e->parent; p; p = p->parent)
        path = vartab_part(g, p, t->storage == VARTAB_DYNAMIC) + "." + path;
    return path;
}

// The result points into copy_table and is valid only until the next row is added, so callers read
// it at once.
const CopyRow *copy_row(int32_t decl) {
    for (const CopyRow &row : copy_table)
        if (row.decl == decl) return &row;
    return nullptr;
}

// With unit 'm' the value is divided by 100 and stored with rate_unit 0; with 'a' it is stored as
// given, along with its text, and rate_unit is 1. Without a rate, or with another letter, the port
// keeps what it has.
void set_rate(TargetPort *port, const DirectiveSpec &spec) {
    if (!spec.rate_set) return;
    if (spec.rate_unit == 'm') {
        port->rate_unit = 0;
        port->rate = spec.rate / 100;
    } else if (spec.rate_unit == 'a') {
        port->rate = spec.rate;
        tk_free(port->rate_text);
        port->rate_text = spec.rate_text ? tk_strdup(spec.rate_text) : nullptr;
        port->rate_unit = 1;
    }
}

// ---- Pointer ports ---------------------------------------------------------------------------

// The pointer itself: its own copies, made arrays of n elements when n > 0.
void copy_pointer_itself(CdfgGraph *g, WalkContext &k, TargetPort *p, int32_t a, int n, const PtrSource *s) {
    // The pointer's own record stays with it. Only the variable it points to hands its record
    // over, so the simulated pointer below gets a new record that refers back through
    // partner_decl.
    if (!record(g, a)) sim_port_decl_record(g, a);
    sim_apply_port_directives(g, a, p);
    make_copies(g, callee_name(g, k.target), a, 1, true, false, &p->own_data, &p->own_sim, &p->own_ref);
    for (int32_t c : {p->own_data, p->own_sim, p->own_ref}) {
        if (n > 0) give_one_dimension(g, c, n);
        // Several pointer levels become one, because the levels below are covered by the array:
        // int **pp that reaches 4 pointers is copied as an array of 4 int pointers.
        if (ival(g, p->own_data, CfgDecl_POINTERCNT) > 0) cdfg_set_int(g, c, CfgDecl_POINTERCNT, 1);
    }
    SimDeclRecord *r = sim_port_decl_record(g, p->own_sim);
    if (!r) return;
    r->partner_decl = a;
    // The path seen in profiling is the first choice of name; without it the name of the pointer's
    // own record is used.
    std::string path = s ? source_member_path(g, s) : "";
    SimDeclRecord *ar = record(g, a);
    if (!path.empty()) rename_record(g, p->own_sim, path);
    else if (ar && ar->name) rename_record(g, p->own_sim, ar->name);
}

// A scalar pointer target copied into port p.
// The target a pointer source stands for at this port: the first one, or the
// one the call's argument reaches (argument_target).
void copy_scalar_target(CdfgGraph *g, WalkContext &k, TargetPort *p, const PtrSource *s,
                        const PtrTarget *chosen = nullptr) {
    // Without a target the port stays without copies, and the callers go on.
    if (!s || s->target_count < 1) return;
    const PtrTarget *t0 = chosen ? chosen : s->targets[0];
    int32_t x = t0->decl;
    // Count and index come from this pointer even when the copies are reused: two pointers to
    // elements 0 and 5 of one array share its copies and differ only in elem_index.
    PortCopySet set{0, 0, 0, t0->elem_count, t0->elem_index};
    if (const CopyRow *row = copy_row(x)) {
        set.data_copy = row->d, set.sim_copy = row->f, set.ref_copy = row->r;
    } else {
        SimDeclRecord *r = record(g, x);
        if (!r) {
            r = sim_port_decl_record(g, x);
            // The name of the function comes from the profiled entry, as the variable can belong
            // to another function than the caller.
            if (r && t0->entry && t0->entry->function) r->function_name = t0->entry->function->name;
            if (r && t0->entry && t0->entry->parent) rename_record(g, x, target_member_path(g, t0));
        }
        bool global = r && r->is_global;
        make_copies(g, callee_name(g, k.target), x, t0->elem_count, true, global, &set.data_copy, &set.sim_copy,
                    &set.ref_copy);
        drop_pointer_level(g, t0, set);
        copy_table.push_back({x, set.data_copy, set.sim_copy, set.ref_copy});
        // A global stays in use beside its simulated copy, so both refer to the record; for other
        // variables the record moves to the copy.
        if (global) cdfg_set_user(g, set.sim_copy, r);
        else move_record(g, x, set.sim_copy, 0);
    }
    p->copies.push_back(set);
}

void member_sub_ports(CdfgGraph *g, WalkContext k, int32_t x);

void sub_ports(CdfgGraph *g, const WalkContext &k, int32_t x);

// Finds an earlier port under the top port that stands for the same target element.
TargetPort *find_shared(TargetPort *p, int32_t x, int index, const TargetPort *except) {
    // Searches depth first through element and member ports. Declaration and element index must
    // both agree, and the port now being filled is left out so that it cannot find itself.
    if (p != except && p->target_decl == x && !p->copies.empty() && p->copies[0].elem_index == index) return p;
    for (TargetPort *e : p->element_ports)
        if (TargetPort *f = find_shared(e, x, index, except)) return f;
    for (TargetPort *m : p->member_ports)
        if (TargetPort *f = find_shared(m, x, index, except)) return f;
    return nullptr;
}

// An owner set earlier is kept; otherwise the port where the walk began gives it.
void set_owner_if_missing(CdfgGraph *g, int32_t decl, const WalkContext &k) {
    SimDeclRecord *r = record(g, decl);
    if (r && !r->struct_owner) r->struct_owner = k.top->decl;
}

// Makes or finds the copies of the variable a struct pointer or pointer member reaches, then walks
// its members if it is a struct. An index of -1 means a single pointer, served by the current port
// itself.
void target_member_copies(CdfgGraph *g, WalkContext &k, const PtrSource *s, int i,
                          const PtrTarget *chosen = nullptr) {
    if (!s || s->target_count < 1) {
        k.current->unresolved = 1;
        return;
    }
    const PtrTarget *t0 = chosen ? chosen : s->targets[0];
    int32_t x = t0->decl;
    // After a copy the variable has no record, because it has moved. The table is asked first,
    // otherwise a second record would be made for a variable already handled.
    if (!copy_row(x) && !record(g, x)) {
        SimDeclRecord *r = sim_port_decl_record(g, x);
        if (r && t0->entry && t0->entry->function) r->function_name = t0->entry->function->name;
        if (r && t0->entry && t0->entry->parent) rename_record(g, x, target_member_path(g, t0));
    }
    TargetPort *n = k.current;
    // If the struct has pointer members, each element needs a port of its own to hold what its
    // members reach. Otherwise the sets of successive elements are appended to the current port.
    if (k.pointer_member && i != -1) {
        n = new_port(x, k.current->direction);
        k.current->element_ports.push_back(n);
    }
    if (is_struct(g, k.current->decl)) {
        // Ends the walk on linked data. If a list node's next pointer leads back to a node already
        // copied under this top port, the port refers to that one; without this the recursion
        // through sub_ports would not end on a ring.
        if (TargetPort *shared = find_shared(k.top, x, t0->elem_index, n)) {
            n->shared = shared;
            set_owner_if_missing(g, n->decl, k);
            return;
        }
    }
    // Target and copy set are stored before the members are walked, since find_shared recognises a
    // visited element by exactly these two.
    n->target_decl = x;
    PortCopySet set{0, 0, 0, t0->elem_count, t0->elem_index};
    if (const CopyRow *row = copy_row(x)) {
        set.data_copy = row->d, set.sim_copy = row->f, set.ref_copy = row->r;
        n->copies.push_back(set);
    } else {
        SimDeclRecord *r = record(g, x);
        bool global = r && r->is_global;
        make_copies(g, callee_name(g, k.target), x, t0->elem_count, true, global, &set.data_copy, &set.sim_copy,
                    &set.ref_copy);
        drop_pointer_level(g, t0, set);
        n->copies.push_back(set);
        if (global) {
            share_records(g, x, set.sim_copy);
            if (r) r->struct_owner = r->struct_owner ? r->struct_owner : 0;
        } else {
            // A struct copy is its own struct owner and that of its members; a plain variable gets
            // no new owner.
            move_record(g, x, set.sim_copy, is_struct(g, x) ? set.sim_copy : 0);
            if (is_struct(g, x)) move_member_records(g, x, set.sim_copy, set.sim_copy);
        }
        copy_table.push_back({x, set.data_copy, set.sim_copy, set.ref_copy});
    }
    // Members are walked even when the copies came from the table, since this port still needs its
    // own member ports. The lookups below use the member key of the target just reached.
    if (is_struct(g, x)) {
        WalkContext sub = k;
        sub.current = n;
        sub.member_key = t0->member_key;
        sub_ports(g, sub, x);
    }
}

// A placeholder with the declaration of the pointer itself, so that the elements after it keep
// their positions.
void unresolved_element(CdfgGraph *g, WalkContext &k) {
    TargetPort *e = new_port(k.current->decl, k.current->direction);
    e->unresolved = 1;
    k.current->element_ports.push_back(e);
    set_owner_if_missing(g, k.current->decl, k);
}

// Tries the exact key, index and path first. A walk that started from a struct value has key -1
// and tries key 0 next; a positive key can also be looked up with the index alone, without
// declaration and path.
PtrSource *member_lookup(const WalkContext &k, int32_t m, int index) {
    PtrSource *s = sim_ptr_source_find(m, k.member_key, index, k.path);
    if (!s && k.member_key == -1) s = sim_ptr_source_find(m, 0, index, k.path);
    if (!s && k.member_key > 0) s = sim_ptr_source_find_member(k.member_key, index);
    return s;
}

// The elements a pointer source reaches through its first target.
void pointer_elements(CdfgGraph *g, WalkContext &k, const PtrSource *s, int count) {
    const PtrTarget *t0 = s->targets[0];
    for (int i = 0; i < count; ++i) {
        PtrSource *e = sim_ptr_source_find(t0->decl, t0->member_key, i, nullptr);
        if (!e && t0->member_key != 0) e = sim_ptr_source_find_member(t0->member_key, i);
        if (e) target_member_copies(g, k, e, i);
        else unresolved_element(g, k);
    }
}

void member_pointer_copies(CdfgGraph *g, WalkContext k, int32_t m) {
    // Three shapes are told apart: a single pointer T *m, pointers whose number only the profile
    // knows (T **m, or an array without a usable count), and T *m[e] with e declared elements.
    int p = ival(g, m, CfgDecl_POINTERCNT), d = ival(g, m, CfgDecl_DIMCNT);
    int e = sim_bind_dim_count(g, cdfg_get_node(g, m, CfgDecl_DIMNODE));
    k.pointer_member = is_struct(g, m) ? has_pointer_member(g, m) : 0;
    TargetPort *port = k.current;
    if (p == 1 && d <= 0) {
        PtrSource *s = member_lookup(k, m, 0);
        copy_pointer_itself(g, k, port, m, s && s->target_count ? s->targets[0]->elem_count : 0, s);
        set_owner_if_missing(g, m, k);
        if (s) target_member_copies(g, k, s, -1);
        else port->unresolved = 1;
    } else if (p > 1 || e <= 0) {
        PtrSource *s = sim_ptr_source_find(m, k.member_key, 0, k.path);
        if (!s && k.member_key == -1) s = sim_ptr_source_find(m, 0, 0, k.path);
        // The number of pointers is unknown without a target, so no array can be declared for them
        // and the member gets no copies.
        if (!s || s->target_count < 1) return;
        copy_pointer_itself(g, k, port, m, s->targets[0]->elem_count, s);
        set_owner_if_missing(g, m, k);
        pointer_elements(g, k, s, s->targets[0]->elem_count);
    } else {
        PtrSource *s0 = member_lookup(k, m, 0);
        copy_pointer_itself(g, k, port, m, e, s0);
        set_owner_if_missing(g, m, k);
        for (int i = 0; i < e; ++i) {
            // Each declared element is looked up separately, as each can reach another variable.
            PtrSource *s = member_lookup(k, m, i);
            if (s) target_member_copies(g, k, s, i);
            else unresolved_element(g, k);
        }
    }
}

void member_sub_ports(CdfgGraph *g, WalkContext k, int32_t x) {
    TargetPort *parent = k.current;
    for (int32_t m = struct_members(g, x); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        int p = ival(g, m, CfgDecl_POINTERCNT);
        // In a global struct pointer members are left out; its walk covers only the data held in
        // the struct.
        if (p > 0 && k.global) continue;
        TargetPort *mp = new_port(m, parent->direction);
        parent->member_ports.push_back(mp);
        // A separate context for each member, so that current of the parent is unchanged when the
        // next member is reached.
        WalkContext sub = k;
        sub.current = mp;
        if (is_struct(g, m) && p == 0) sub_ports(g, sub, m);
        else if (is_struct(g, m)) {
            // Marks the port as a pointer. copy_pointer_itself replaces the value by the real data
            // copy; if no source is found the mark stays, and code that shares formats still
            // passes the member by.
            mp->own_data = m;
            member_pointer_copies(g, sub, m);
        } else if (p == 0) sim_apply_port_directives(g, m, mp);
        else member_pointer_copies(g, sub, m);
    }
}

// Extends the index path by one step for each struct level: inside element 2 of an array, a nested
// single struct has the path "2,-1", and element 0 of a nested array has "2,0". The string lives
// in this function, so the context must not be kept after the walk.
void element_sub_ports(CdfgGraph *g, const WalkContext &k, int32_t x) {
    int e = sim_bind_dim_count(g, cdfg_get_node(g, x, CfgDecl_DIMNODE));
    std::string base = k.path ? std::string(k.path) + "," : "";
    if (e <= 0) {
        std::string path = base + "-1";
        WalkContext sub = k;
        sub.path = path.c_str();
        member_sub_ports(g, sub, x);
        return;
    }
    for (int i = 0; i < e; ++i) {
        TargetPort *ep = new_port(x, k.current->direction);
        k.current->element_ports.push_back(ep);
        std::string path = base + std::to_string(i);
        WalkContext sub = k;
        sub.current = ep;
        sub.path = path.c_str();
        member_sub_ports(g, sub, x);
    }
}

// Elements are told apart only where a pointer is inside, because each element's pointer can reach
// another variable. For plain data one set of member ports serves the whole array.
void sub_ports(CdfgGraph *g, const WalkContext &k, int32_t x) {
    if (has_pointer_member(g, x)) element_sub_ports(g, k, x);
    else member_sub_ports(g, k, x);
}

// ---- Argument ports ---------------------------------------------------------------------------

// The relation lists every variable a pointer parameter pointed to over the
// whole profiling run. A call site stands for the one its argument names
// (an array, an address, or a pointer variable that reaches one variable):
// with the first target for every call, a second call on another array
// would replay through the first call's copies and leave its own array
// without copies and without a format.
const PtrTarget *argument_target(CdfgGraph *g, const TargetPort *port, const PtrSource *s) {
    if (!s || s->target_count < 1) return nullptr;
    int32_t v = port->member_ref ? cdfg_get_node(g, port->member_ref, DfgPort_DECL) : 0;
    // If a parameter reached a and b, a call with b as its argument gets targets[1]. With one
    // target, or without a variable in the argument, there is nothing to choose.
    if (s->target_count == 1 || !v) return s->targets[0];
    // A pointer variable is not itself in the list of targets, so it is replaced by the variable
    // it reaches, provided there is just one.
    if (ival(g, v, CfgDecl_POINTERCNT) > 0 && ival(g, v, CfgDecl_DIMCNT) <= 0) {
        const PtrSource *q = sim_ptr_source_find(v, 0, 0, nullptr);
        if (q && q->target_count == 1) v = q->targets[0]->decl;
    }
    for (int i = 0; i < s->target_count; ++i)
        if (s->targets[i]->decl == v) return s->targets[i];
    // No target matches the argument, so the first one stands in.
    return s->targets[0];
}

void pointer_port(CdfgGraph *g, TargetModule *t, TargetPort *port, int32_t a) {
    WalkContext k{t, port, port, 0, 0, nullptr, 0};
    sim_apply_port_directives(g, a, port);
    int p = ival(g, a, CfgDecl_POINTERCNT), d = ival(g, a, CfgDecl_DIMCNT);
    int e = sim_bind_dim_count(g, cdfg_get_node(g, a, CfgDecl_DIMNODE));
    PtrSource *s = sim_ptr_source_find(a, 0, 0, nullptr);
    // Covers a single pointer and an array parameter, which both pass one address: the variable
    // behind it is copied and the pointer gets no copies of its own.
    if (p <= 0 || (p == 1 && e <= 0 && d <= 0)) {
        if (s) copy_scalar_target(g, k, port, s, argument_target(g, port, s));
        return;
    }
    if (!s || s->target_count < 1) return;
    const PtrTarget *t0 = s->targets[0];
    // With more levels the pointers are data too. They are copied as an array with one entry for
    // each pointer the profile saw.
    copy_pointer_itself(g, k, port, a, t0->elem_count, s);
    // Each element of the pointers reached is a source of its own: its copy
    // set stands in an element port at its own index, and an element that
    // reaches nothing is set to 0 (a set left out would shift the later
    // elements onto the wrong pointers).
    for (int i = 0; i < t0->elem_count; ++i) {
        PtrSource *e2 = sim_ptr_source_find(t0->decl, t0->member_key, i, nullptr);
        if (!e2 || e2->target_count < 1) {
            unresolved_element(g, k);
            continue;
        }
        TargetPort *ep = new_port(a, port->direction);
        port->element_ports.push_back(ep);
        copy_scalar_target(g, k, ep, e2);
    }
}

// Handles arguments passed by value and sends the others on to pointer_port.
void scalar_port(CdfgGraph *g, TargetModule *t, TargetPort *port) {
    int32_t a = port->decl;
    bool constant = cdfg_kind(g, port->member_ref) == DFG_INPUT_CONST;
    // A constant argument has no variable in the caller, so the parameter takes its place.
    int32_t s = constant ? a : cdfg_get_node(g, port->member_ref, DfgPort_DECL);
    if (ival(g, a, CfgDecl_POINTERCNT) > 0 || ival(g, a, CfgDecl_DIMCNT) > 0) {
        pointer_port(g, t, port, a);
        return;
    }
    if (s && !record(g, s)) {
        if (SimDeclRecord *r = sim_port_decl_record(g, s)) {
            r->function_name = t->caller_name;
            // If the argument is a struct member, its record is named by the full path, as in
            // "s.gain", not by the member name alone.
            if (port->arg_ref != port->member_ref) rename_record(g, s, member_path(g, port->arg_ref));
        }
    }
    sim_apply_port_directives(g, a, port);
    PortCopySet set{0, 0, 0, 0, 0};
    // The copies are made from the parameter, so they have its type and not that of the argument.
    // A reference copy is needed only for directions 1 and 2.
    make_copies(g, callee_name(g, t), a, 1, port->direction == 1 || port->direction == 2, false, &set.data_copy,
                &set.sim_copy, &set.ref_copy);
    if (s && s != a) {
        move_record(g, s, set.sim_copy, 0);
        SimDeclRecord *r = record(g, set.sim_copy);
        int av = ival(g, a, CfgDecl_VALTYPE);
        // The record came from the caller's variable, but the copy has the parameter's type: an
        // int variable passed to a float parameter must be recorded as float from here on.
        if (r && ival(g, s, CfgDecl_VALTYPE) != av) {
            r->valtype = av;
            r->is_float = sim_valtype_is_float(av);
        }
    } else if (SimDeclRecord *r = sim_port_decl_record(g, set.sim_copy)) {
        // No record could be moved for a constant, so the copy gets a new one under the
        // parameter's name and with the caller as its function.
        tk_free(r->name);
        r->name = tk_strdup(name_of(g, a));
        r->function_name = t->caller_name;
        r->partner_decl = a;
    }
    port->copies.push_back(set);
}

void struct_pointer_port(CdfgGraph *g, TargetModule *t, TargetPort *port, int32_t a) {
    WalkContext k{t, port, port, has_pointer_member(g, a) ? 1 : 0, 0, nullptr, 0};
    int p = ival(g, a, CfgDecl_POINTERCNT);
    int e = sim_bind_dim_count(g, cdfg_get_node(g, a, CfgDecl_DIMNODE));
    PtrSource *s = sim_ptr_source_find(a, 0, 0, nullptr);
    // An array parameter of structs is one pointer to the caller's array,
    // like a single struct pointer: its target is copied whole (its elements
    // are no pointers of their own).
    if ((p == 1 && ival(g, a, CfgDecl_DIMCNT) <= 0) || p <= 0) {
        if (s) target_member_copies(g, k, s, -1, argument_target(g, port, s));
        else port->unresolved = 1;
        return;
    }
    if (!s || s->target_count < 1) return;
    const PtrTarget *t0 = s->targets[0];
    copy_pointer_itself(g, k, port, a, t0->elem_count, s);
    // For S *a[4] the declared 4 is used. With more pointer levels, or without a declared size,
    // the number of elements the profile saw is used.
    int count = (p > 1 || e < 1) ? t0->elem_count : e;
    pointer_elements(g, k, s, count);
}

void struct_port(CdfgGraph *g, TargetModule *t, TargetPort *port) {
    int32_t a = port->decl;
    // Types from system headers get no copies, so the port remains empty.
    if (sim_struct_from_system_header(g, a)) return;
    if (ival(g, a, CfgDecl_POINTERCNT) > 0 || ival(g, a, CfgDecl_DIMCNT) > 0) {
        struct_pointer_port(g, t, port, a);
        return;
    }
    int32_t s = cdfg_get_node(g, port->member_ref, DfgPort_DECL);
    if (!s) return;
    if (!record(g, s)) {
        if (SimDeclRecord *r = sim_port_decl_record(g, s)) {
            r->function_name = t->caller_name;
            if (port->arg_ref != port->member_ref) rename_record(g, s, member_path(g, port->arg_ref));
        }
    }
    PortCopySet set{0, 0, 0, 0, 0};
    // Unlike in scalar_port, the copies are made from the argument's variable, and a reference
    // copy is made whatever the direction, as members can have directions of their own.
    make_copies(g, callee_name(g, t), s, 1, true, false, &set.data_copy, &set.sim_copy, &set.ref_copy);
    move_record(g, s, set.sim_copy, set.sim_copy);
    move_member_records(g, s, set.sim_copy, set.sim_copy);
    port->copies.push_back(set);
    // The struct is passed by value and no pointer led to it, so there is no member key; -1 lets
    // member_lookup fall back on key 0. The walk uses the parameter's members, which therefore
    // become the declarations of the member ports.
    WalkContext k{t, port, port, 0, -1, nullptr, 0};
    sub_ports(g, k, a);
}

// ---- Member directives -------------------------------------------------------------------------

void apply_spec(TargetPort *p, const DirectiveSpec &spec) {
    // Direction and return_turn are overwritten, while an evaluation function or rate that the
    // directive does not give stays as it was.
    p->direction = spec.direction;
    p->return_turn = spec.return_turn;
    if (spec.evfunc) {
        tk_free(p->evfunc);
        p->evfunc = tk_strdup(spec.evfunc);
    }
    set_rate(p, spec);
}

// Sets the port itself and then its members at every depth.
void apply_to_members(TargetPort *p, const DirectiveSpec &spec) {
    apply_spec(p, spec);
    for (TargetPort *m : p->member_ports) apply_to_members(m, spec);
}

// On true the caller owns what the spec holds and has to release it; on false there is nothing
// left to release.
bool port_spec_of(CdfgGraph *g, const std::string &path, DirectiveSpec *spec) {
    VarnameEntry *e = sim_varname_table_find(path.c_str());
    if (!e) return false;
    if (sim_read_directive(g, e->directive, spec) && spec->is_port) return true;
    sim_directive_spec_release(spec);
    return false;
}

void visit_members(CdfgGraph *g, TargetPort *p, const std::string &path) {
    for (TargetPort *m : p->member_ports) {
        std::string sub = path + "." + name_of(g, m->decl);
        DirectiveSpec spec;
        bool found = port_spec_of(g, sub, &spec);
        if (is_struct(g, m->decl)) {
            // A directive on a nested struct goes to all its members first, and the deeper visit
            // follows, so one on "s.in.v" overrides one on "s.in".
            if (found) apply_to_members(m, spec);
            visit_members(g, m, sub);
        } else if (found) {
            apply_spec(m, spec);
        }
        if (found) sim_directive_spec_release(&spec);
    }
}

void member_directives(CdfgGraph *g) {
    for (TargetModule *t : sim_target_modules) {
        for (PortEntry *e : t->entries) {
            TargetPort *p = e->matched;
            if (!p || !is_struct(g, p->decl)) continue;
            // Fills the shared table with the names from this parameter's directives; it is
            // emptied again below, so names of one parameter cannot match those of the next.
            if (sim_collect_port_varnames(g, cdfg_get_node(g, p->decl, CfgDecl_DIRECTIVE)) == 0) continue;
            std::string name = name_of(g, p->decl);
            DirectiveSpec spec;
            if (port_spec_of(g, name, &spec)) {
                apply_to_members(p, spec);
                sim_directive_spec_release(&spec);
            }
            visit_members(g, p, name);
            sim_varname_table_free();
        }
    }
}

// A $global entry may name a member of a file-level struct variable by its
// dotted path: the member is reached through a reference chain from the
// variable (g.v), and the copies are made for the member. 0 when the path
// does not lead to the member as one object (a level that is an array or a
// pointer has no single member of that name).
int32_t global_member_chain(CdfgGraph *g, const PortEntry *e, int32_t member) {
    // For "g.in.v" the variable g is looked up, then in among its members, then v among those of
    // in, and each step adds a reference to the chain.
    std::string path = e->name;
    size_t dot = path.find('.');
    MemberListEntry *root = sim_member_list_find_by_name(g, path.substr(0, dot).c_str(), e->text);
    if (!root) return 0;
    int32_t level = root->decl;
    int32_t chain = sim_model_ref(g, level);
    while (dot != std::string::npos) {
        if (ival(g, level, CfgDecl_DIMCNT) > 0 || ival(g, level, CfgDecl_POINTERCNT) > 0 || !is_struct(g, level))
            return 0;
        size_t next = path.find('.', dot + 1);
        std::string part = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        int32_t found = 0;
        for (int32_t m = struct_members(g, level); m && !found; m = cdfg_next(g, m))
            if (cdfg_kind(g, m) == CFG_DECLARE && part == name_of(g, m)) found = m;
        if (!found) return 0;
        sim_model_member_ref(g, found, chain, nullptr);
        level = found;
        dot = next;
    }
    // The path must end at the very declaration the member list gave; otherwise it names something
    // else and 0 is returned.
    return level == member ? chain : 0;
}

void match_entries(CdfgGraph *g, TargetModule *t) {
    for (PortEntry *e : t->entries) {
        // Kind 0 names a parameter of the target and is matched by name. Other entries name a
        // global, looked up by name together with the entry's text. An entry that fails is
        // reported, stays without a matched port, and the remaining ones are still tried.
        if (e->kind == 0) {
            TargetPort *found = nullptr;
            for (TargetPort *p : t->arg_ports)
                if (p->decl && !std::strcmp(name_of(g, p->decl), e->name)) {
                    found = p;
                    break;
                }
            if (!found) {
                std::printf("selvk: Error:It is not in agreement with portlist.txt. '%s'\n", e->name);
                sim_set_error();
                continue;
            }
            e->matched = found;
            e->type = ival(g, found->decl, CfgDecl_VALTYPE);
            found->direction = e->direction;
        } else {
            MemberListEntry *global = sim_member_list_find_by_name(g, e->name, e->text);
            int32_t chain = global && std::strchr(e->name, '.') ? global_member_chain(g, e, global->decl) : 0;
            if (!global || (std::strchr(e->name, '.') && !chain)) {
                std::printf("selvk: Error:It is not in agreement with portlist.txt. '%s':'%s'\n",
                            e->text ? e->text : "", e->name);
                sim_set_error();
                continue;
            }
            // Makes the port and stores it in e->matched, so it must run before the member chain
            // is attached to that port.
            sim_copy_global_port(g, t, global, e, global->decl);
            e->matched->global_member = chain;
        }
    }
}

} // namespace

SimDeclRecord *sim_port_decl_record(CdfgGraph *g, int32_t decl) {
    // An existing record is returned unchanged, so the function can be called again for the same
    // declaration.
    if (SimDeclRecord *r = record(g, decl)) return r;
    // The mode is shared state that the record maker reads, so it is switched for this one call
    // and then put back.
    int saved = sim_declaration_mode;
    sim_declaration_mode = 1;
    sim_add_decl_record(g, decl);
    sim_declaration_mode = saved;
    SimDeclRecord *r = record(g, decl);
    if (!r) return nullptr;
    r->profile_mark = 0;
    r->line = cdfg_line(g, decl);
    if (const char *file = cdfg_file_name(g, decl)) r->file_name = file;
    r->valtype = ival(g, decl, CfgDecl_VALTYPE);
    r->is_port_copy = 1;
    r->no_bind = 1;
    // A declaration in the member list is at file level. is_global set here later decides that a
    // variable serves as its own data copy and shares its record.
    if (MemberListEntry *e = sim_member_list_find(decl)) {
        const char *file = e->file ? cdfg_get_string(g, e->file, CfgFileinfo_NAME) : nullptr;
        sim_mark_global_in_file(g, decl, 1, file ? file : r->file_name);
        r->is_global = 1;
    }
    return r;
}

// Directives are applied in their order, so a later one overrides an earlier one. The spec is
// released at the end of each turn, which is why strings are duplicated into the port.
void sim_apply_port_directives(CdfgGraph *g, int32_t decl, TargetPort *port) {
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
        DirectiveSpec spec;
        int recognised = sim_read_directive(g, d, &spec);
        if (spec.is_port) {
            port->direction = spec.direction;
            port->return_turn = spec.return_turn;
            if (spec.rate_set) {
                set_rate(port, spec);
            } else {
                // A port directive without a rate resets the port to the rate given by the
                // options, and the old rate text is dropped with it.
                port->rate_unit = sim_opt.erate_unit;
                port->rate = sim_opt.erate_value;
                tk_free(port->rate_text);
                port->rate_text = nullptr;
            }
        }
        // An evaluation function is accepted from a recognised directive even if that is not a
        // port directive.
        if (recognised && spec.evfunc) {
            tk_free(port->evfunc);
            port->evfunc = tk_strdup(spec.evfunc);
        }
        sim_directive_spec_release(&spec);
    }
}

void sim_make_port_copies(CdfgGraph *g, TargetModule *target, size_t first) {
    // Function and file are shared state and are set to the caller's before records are made.
    // Ports before first are left alone, and so are those without a declaration.
    sim_set_current_function(target->caller_name);
    sim_set_current_file(target->file_name);
    for (size_t i = first; i < target->arg_ports.size(); ++i) {
        TargetPort *p = target->arg_ports[i];
        if (!p->decl) continue;
        if (is_struct(g, p->decl)) struct_port(g, target, p);
        else scalar_port(g, target, p);
    }
}

void sim_copy_global_port(CdfgGraph *g, TargetModule *target, MemberListEntry *global, PortEntry *entry, int32_t x) {
    TargetPort *p = new_port(x, entry->direction);
    p->file = global->file;
    target->global_ports.push_back(p);
    entry->type = ival(g, x, CfgDecl_VALTYPE);
    entry->matched = p;
    // A member named by its dotted path gets a file-level R named by the
    // path, with '_' for each '.'.
    std::string stem = std::strchr(entry->name, '.') ? entry->name : name_of(g, x);
    for (char &c : stem)
        if (c == '.') c = '_';
    auto make_r = [&]() {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", copy_counter++);
        return copy_of(g, x, std::string("__") + stem + "$R_" + number, true);
    };
    if (!is_struct(g, x)) {
        for (const GlobalCopy &c : global_copies)
            if (c.decl == x) {
                p->copies.push_back(c.set);
                return;
            }
        // Directives come before the reference copy, because they can change the direction that
        // decides whether one is made.
        sim_apply_port_directives(g, x, p);
        int32_t r = (p->direction == 1 || p->direction == 2) ? make_r() : 0;
        // A global is its own data and simulated copy, so only the reference copy is a new
        // variable. Count and index are 0, as no pointer is involved.
        PortCopySet set{x, x, r, 0, 0};
        p->copies.push_back(set);
        global_copies.insert(global_copies.begin(), {x, set});
        return;
    }
    PortCopySet set{x, x, make_r(), 0, 0};
    p->copies.push_back(set);
    // The last value marks the walk as global, which leaves pointer members out; key -1 is used as
    // for a struct passed by value.
    WalkContext k{target, p, p, 0, -1, nullptr, 1};
    sub_ports(g, k, x);
}

// Order matters: main has to be found before its calls are collected, and the calls need argument
// ports before entries can be matched to them. A call without a module is an error, yet its copies
// are still made and the pass goes on to the next target.
int sim_change_main_function(CdfgGraph *g, InfoTable *info) {
    sim_find_main(g);
    sim_collect_target_calls(g, info);
    sim_make_argument_ports(g);
    for (TargetModule *t : sim_target_modules) {
        if (PortModule *m = sim_port_module_find(t->call)) {
            t->port_module = m->name;
            t->entries = m->entries;
            match_entries(g, t);
        } else {
            const char *name = cdfg_get_string(g, t->call, DfgFuncCall_NAME);
            std::printf("selvik:Error:Not module in qel_work/portlist.txt. '%s'\n", name ? name : "");
            sim_set_error();
        }
        sim_make_port_copies(g, t, 0);
    }
    // Emptied only after the last target, so that two calls with the same array use the same
    // copies.
    copy_table.clear();
    member_directives(g);
    return 0;
}

// The cached sets hold declaration numbers of one graph, so they have to be dropped before another
// graph is handled.
void sim_global_copy_cache_free() { global_copies.clear(); }
