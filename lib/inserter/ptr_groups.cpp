// Pointer groups: the variables that pointers link (a pointer, what it can
// point to, and through shared targets the other pointers) are sorted into
// numbered chains whose records later share one format.
#include <algorithm>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"

namespace {

struct Member;

// A flattened struct member as seen from its struct. The Member it points to may be shared by
// several structs, and number repeats what number_struct_groups settled for that slot.
struct MemberRef {
    int number;
    Member *member;
};

struct Member {
    // Zero means not numbered yet. Real numbers start at 1, because member_counter is incremented
    // before it is used.
    int number = 0;
    const VartabEntry *entry = nullptr;
    int32_t decl = 0;
    // Filled by expand for struct variables, with nested structs flattened: {int x; struct {int y,
    // z;} s;} gives three refs in the order x, y, z.
    std::vector<MemberRef> refs;
};

// Borrows its members: the file-wide members list owns them, and one Member may sit in several
// groups. The pointer itself is added first, so members[0] is the source of the relation.
struct Group {
    PtrtabRelation *relation;
    int32_t decl;
    bool is_struct;
    std::vector<Member *> members;
};

// Newest first.
std::vector<Group *> struct_groups, plain_groups;
std::vector<Member *> members;
int member_counter = 0;
CdfgGraph *graph = nullptr;
VartabTables *tables = nullptr;

struct Pointee {
    const VartabEntry *entry;
    int32_t decl;
};

Pointee first_pointee(int32_t d) {
    if (!d) return {nullptr, 0};
    for (PtrtabRelation *line : tables->lines)
        for (PtrtabRelation *rel = line; rel; rel = rel->next) {
            // The id of a relation is either the pointer's declaration or a node that holds that
            // declaration in attribute 2.
            int32_t named = cdfg_kind(graph, rel->id) == CFG_DECLARE ? rel->id : cdfg_get_node(graph, rel->id, 2);
            if (!named || named != d) continue;
            if (rel->target) return {rel->target, rel->target->decl_id};
            // Without a target the pointer itself is the answer, so callers must expect to get
            // back the declaration they asked about.
            return {rel->source, rel->source ? rel->source->decl_id : 0};
        }
    return {nullptr, 0};
}

bool encloses_decl(const VartabEntry *e, int32_t a) {
    // The walk starts at the parent, so an entry does not count as enclosing itself.
    for (const VartabEntry *p = e ? e->parent : nullptr; p; p = p->parent)
        if (p->decl_id == a) return true;
    return false;
}

// The entries in variable-number order.
std::vector<const VartabEntry *> entries_by_number() {
    std::vector<const VartabEntry *> out;
    for (const VartabEntry *e : tables->dense)
        if (e) out.push_back(e);
    // The sparse part is copied and sorted so that the first match taken in expand does not depend
    // on the table's iteration order.
    std::vector<std::pair<int32_t, const VartabEntry *>> rest(tables->sparse.begin(), tables->sparse.end());
    std::sort(rest.begin(), rest.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    for (const auto &p : rest) out.push_back(p.second);
    return out;
}

// For a declared struct the declaration b alone identifies the member. Two allocations of one
// struct type share b, so there the member's entry must also lie inside allocation a; a Member
// without an entry is accepted as it is.
Member *find_struct_member(int32_t b, int32_t a, bool allocated) {
    for (Member *m : members) {
        if (m->decl != b) continue;
        if (!allocated) return m;
        if (!m->entry || encloses_decl(m->entry, a)) return m;
        if (!m->entry->parent) return nullptr;
    }
    return nullptr;
}

Member *new_member(const VartabEntry *entry, int32_t decl) {
    auto *m = new Member;
    m->entry = entry;
    m->decl = decl;
    // Inserting at the front makes searches by declaration meet the latest Member first.
    members.insert(members.begin(), m);
    return m;
}

int32_t struct_members(int32_t decl) {
    return cdfg_get_node(graph, cdfg_get_node(graph, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
}

void expand(Member *m, int32_t a, bool outermost) {
    int32_t b = 0, c = 0;
    bool allocated = false;
    if (cdfg_kind(graph, a) == DFG_FUNC_CALL) {
        int32_t r = sim_allocation_receiver(graph, a);
        // For an allocation, b runs over the members of the struct definition and c over those of
        // the receiver's own struct node. Only b is looked up; c just ends the walk when it runs
        // out first.
        b = cdfg_get_node(graph, cdfg_get_node(graph, r, CfgDecl_STRUCTORGNODE), CfgStruct_MEMBER);
        c = struct_members(r);
        allocated = true;
    } else {
        b = c = struct_members(a);
        // A declaration without a struct node of its own borrows the members of an enclosing
        // entry: the nearest one with the same struct definition, else the topmost one if it has a
        // definition at all.
        if (!b && outermost && m->entry && m->entry->parent) {
            int32_t org = cdfg_get_node(graph, a, CfgDecl_STRUCTORGNODE);
            const VartabEntry *use = nullptr, *top = nullptr;
            for (const VartabEntry *p = m->entry->parent; p; p = p->parent) {
                top = p;
                if (!use && cdfg_get_node(graph, p->decl_id, CfgDecl_STRUCTORGNODE) == org) use = p;
            }
            if (!use && top && cdfg_get_node(graph, top->decl_id, CfgDecl_STRUCTORGNODE)) use = top;
            if (use) b = c = struct_members(use->decl_id);
        }
    }
    for (; b && c; b = cdfg_next(graph, b), c = cdfg_next(graph, c)) {
        if (cdfg_kind(graph, b) != CFG_DECLARE) continue;
        if (cdfg_get_int(graph, b, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            // The same m is passed down, so the inner members land in its refs at the position of
            // the nested struct.
            expand(m, b, false);
            continue;
        }
        // Reusing an existing Member is what lets two structs, or a struct and a plain pointer
        // group, meet in one number later.
        Member *found = find_struct_member(b, a, allocated);
        if (!found) {
            const VartabEntry *entry = nullptr;
            for (const VartabEntry *e : entries_by_number())
                if (e->decl_id == b && (!allocated || !e->parent || encloses_decl(e, a))) {
                    entry = e;
                    break;
                }
            found = new_member(entry, b);
        }
        m->refs.push_back({0, found});
    }
}

void add_member(Group *g, const VartabEntry *entry, int32_t default_id) {
    int32_t id = entry && entry->decl_id ? entry->decl_id : default_id;
    // A variable reached twice by the same pointer is kept once.
    for (Member *m : g->members)
        if (m->decl == id) return;
    Member *m = nullptr;
    for (Member *x : members)
        if (x->decl == id) {
            m = x;
            break;
        }
    if (!m) {
        m = new_member(entry, id);
        // Expansion happens once, when the Member is created; a reused one keeps the refs it
        // already has.
        if (g->is_struct) expand(m, id, true);
    }
    g->members.push_back(m);
}

Group *group_of(int32_t decl, bool is_struct) {
    for (Group *g : is_struct ? struct_groups : plain_groups)
        if (g->decl == decl) return g;
    return nullptr;
}

// Gives slot i the same number in the structs of a group. If p points to a and b, both {x, y},
// then a.x and b.x share one number and a.y and b.y another. The structs themselves stay
// unnumbered here.
void number_struct_groups() {
    for (Group *g : struct_groups) {
        if (g->members.empty()) continue;
        size_t k = g->members[0]->refs.size();
        for (size_t i = 0; i < k; ++i) {
            int number = 0;
            // A number that a slot already got through another group is taken over, which ties the
            // two groups together.
            for (Member *m : g->members)
                if (m->refs.size() > i && m->refs[i].member->number) {
                    number = m->refs[i].member->number;
                    break;
                }
            if (!number) number = ++member_counter;
            for (Member *m : g->members)
                if (m->refs.size() > i) {
                    m->refs[i].number = number;
                    m->refs[i].member->number = number;
                }
        }
    }
}

// Called first without new numbers, so that those of struct members spread, then with them. Take
// groups {p, x} and {q, x, s} where s has 3: the first call skips {p, x} and gives q and x 3, and
// the second finds x at 3 and gives p 3 instead of a fresh number.
void number_plain_groups(bool give_new) {
    for (Group *g : plain_groups) {
        int number = 0;
        for (Member *m : g->members)
            if (m->number) {
                number = m->number;
                break;
            }
        if (!number && give_new && !g->members.empty()) number = ++member_counter;
        if (!number) continue;
        for (Member *m : g->members) m->number = number;
    }
}

PtrGroupChain *chain_record(Member *m) {
    auto *r = new PtrGroupChain{};
    r->group_no = m->number;
    r->member = new PtrGroupMember{const_cast<VartabEntry *>(m->entry), m->decl};
    return r;
}

// The head has to stay in front because it alone carries the next_chain link; new records
// therefore go in second place.
void insert_after_first(PtrGroupChain *chain, PtrGroupChain *r) {
    r->chain_next = chain->chain_next;
    chain->chain_next = r;
}

void make_chains() {
    for (Member *m : members) {
        PtrGroupChain *r = chain_record(m);
        PtrGroupChain *found = nullptr;
        // Unnumbered members skip the search and get a chain each; otherwise they would all gather
        // under 0.
        if (m->number)
            for (PtrGroupChain *c = sim_ptr_chains; c && !found; c = c->next_chain)
                if (c->group_no == m->number) found = c;
        if (found) {
            insert_after_first(found, r);
        } else {
            r->next_chain = sim_ptr_chains;
            sim_ptr_chains = r;
        }
    }
}

// Moves a lone non-struct pointer into the chain that holds what it points to, so that both end up
// with one number.
void join_single_chains() {
    std::vector<PtrGroupChain *> grown;
    auto is_single = [&](PtrGroupChain *c) {
        return !c->chain_next && std::find(grown.begin(), grown.end(), c) == grown.end();
    };
    for (PtrGroupChain *c = sim_ptr_chains; c; c = c->next_chain) {
        if (!is_single(c) || !c->member) continue;
        int32_t id = c->member->var_node;
        if (cdfg_get_int(graph, id, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) continue;
        int32_t p = first_pointee(id).decl;
        if (!p || p == id) continue;
        PtrGroupChain *into = nullptr;
        for (PtrGroupChain *d = sim_ptr_chains; d && !into; d = d->next_chain)
            for (PtrGroupChain *e = d; e; e = e->chain_next)
                if (e->member && e->member->var_node == p) {
                    into = d;
                    break;
                }
        if (!into) continue;
        auto *r = new PtrGroupChain{};
        r->member = c->member;
        // The emptied head stays linked in sim_ptr_chains with a null member, which is why the
        // loops here test member before use.
        c->member = nullptr;
        insert_after_first(into, r);
        grown.push_back(into);
    }
}

void final_numbers() {
    int n = 0;
    for (PtrGroupChain *c = sim_ptr_chains; c; c = c->next_chain) {
        // Only chains with two or more records count: lengths 1, 3, 1, 2 give the numbers 0, 1, 0,
        // 2 and a group counter of 2.
        int number = c->chain_next ? ++n : 0;
        for (PtrGroupChain *e = c; e; e = e->chain_next) e->group_no = number;
    }
    sim_group_counter = n;
}

} // namespace

int sim_ptr_groups_analyse(CdfgGraph *g, VartabTables *t) {
    if (!t) return 0;
    graph = g;
    tables = t;
    for (PtrtabRelation *line : t->lines)
        for (PtrtabRelation *rel = line; rel; rel = rel->next) {
            if (!rel->target || !rel->source) continue;
            int32_t sdecl = rel->source->decl_id;
            bool is_struct = cdfg_get_int(g, sdecl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
            Group *grp = group_of(sdecl, is_struct);
            if (!grp) {
                grp = new Group{rel, sdecl, is_struct, {}};
                auto &list = is_struct ? struct_groups : plain_groups;
                list.insert(list.begin(), grp);
                add_member(grp, rel->source, sdecl);
            }
            add_member(grp, rel->target, rel->target->decl_id);
            // Goes one level further, so that for a pointer to a pointer the final object joins
            // the group as well.
            Pointee p = first_pointee(rel->target->decl_id);
            if (p.decl || p.entry) add_member(grp, p.entry, p.decl);
        }
    // Struct slots are numbered first because the plain groups pick those numbers up; the chains
    // are built from the finished numbers.
    number_struct_groups();
    number_plain_groups(false);
    number_plain_groups(true);
    make_chains();
    join_single_chains();
    final_numbers();
    return 0;
}

// Resets the state that an analysis adds to, so it belongs between two runs. Members are deleted
// through their own list, since groups share them.
void sim_ptr_groups_free() {
    for (Group *g : struct_groups) delete g;
    for (Group *g : plain_groups) delete g;
    struct_groups.clear();
    plain_groups.clear();
    for (Member *m : members) delete m;
    members.clear();
    member_counter = 0;
    graph = nullptr;
    tables = nullptr;
}
