// Struct arguments whose struct has pointer members: the copy's members are
// bound to the test bench's members one by one, take their values in front
// of the call and hand them back behind it (through a pointer parameter),
// and every pointer member is pointed at the converted copy of the variable
// the pointer relation says it reaches; a member the relation does not know
// is set to NULL.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

struct Context {
    std::vector<int32_t> statements;
    int32_t user_decl = 0;
    int32_t copy_decl = 0;
    int32_t user_inner = 0; // the bench's data of this level in binds; 0 none
    int32_t user_op = 0;
    int32_t copy_inner = 0; // names the copy's data of this level; 0 none
    int32_t copy_op = 0;    // where pointer assignments on the copy's side write
    int direction = 0;
    int after = 0;          // 0 in front of the call, 1 behind it
    std::string element_path;
    std::string member_path;
};

std::string name_of(CdfgGraph *g, int32_t decl) {
    const char *n = cdfg_get_string(g, decl, CfgDecl_NAME);
    return n ? n : "";
}

int32_t first_member(CdfgGraph *g, int32_t decl) {
    return cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
}

int element_count(CdfgGraph *g, int32_t decl) { return sim_bind_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE)); }

// The targets whose bind and transfers were made for the call being
// reworked. The marks only keep one call from binding and moving a target
// twice (two arguments reaching it); every call that reaches it binds it
// and moves its data, or a call site that runs first would work on data
// nobody filled and hand nothing back.
std::vector<PtrTarget *> marked;

// Marks `slot` of the target for this call; false when it was marked already.
bool mark(PtrTarget *t, int slot) {
    if (t->slot[slot]) return false;
    t->slot[slot] = 1;
    marked.push_back(t);
    return true;
}

int32_t position() { return mev_current_call()->call; }

// The operand with element `index` on its innermost member (a copy).
int32_t indexed(CdfgGraph *g, int32_t operand, int index) {
    if (!operand) return 0;
    int32_t copy = cdx_copy_port(g, operand);
    int32_t last = mev_last_member(g, copy);
    int32_t dim = mev_make_index_dim(g, index);
    cdfg_set_node(g, last, DfgPort_DIMNODE, dim);
    cdfg_set_prev(g, dim, last);
    cdfg_set_int(g, last, DfgPort_DIMCNT, 1);
    return copy;
}

void add_statement(CdfgGraph *g, Context *c, int32_t operation_node) {
    c->statements.push_back(mev_make_datapath(g, operation_node, operation_node));
}

void add_assignment(CdfgGraph *g, Context *c, int32_t target_operand, int32_t source) {
    c->statements.push_back(mev_make_assignment_stmt(g, target_operand, source));
}

void add_null_assignment(CdfgGraph *g, Context *c, int32_t operand) {
    c->statements.push_back(mev_make_null_assignment(g, operand));
}

// The one variable a pointer source reaches. Without a target the operand
// becomes NULL; several targets are an error naming `named`. Either way no
// target comes back and the caller makes nothing more.
PtrTarget *single_target(CdfgGraph *g, Context *c, PtrSource *s, int32_t operand, int32_t named) {
    if (!s || s->target_count == 0) {
        add_null_assignment(g, c, operand);
        return nullptr;
    }
    if (s->target_count > 1) {
        std::printf("selvik error : %s <- Multiple address assign\n", name_of(g, named).c_str());
        sim_set_error();
        return nullptr;
    }
    return s->targets[0];
}

// The copy's data: the copy innermost operand extended by the declaration,
// or an operand naming just the declaration.
int32_t copy_access(CdfgGraph *g, const Context &c, int32_t decl) {
    return c.copy_inner ? mev_make_member_operand(g, c.copy_inner, decl, -1) : mev_make_member_operand(g, 0, decl, -1);
}

void append_member_call(CdfgGraph *g, int32_t access, int32_t call) {
    int32_t last = mev_last_member(g, access);
    cdfg_set_node(g, last, DfgPort_STRSON, call);
    cdfg_set_node(g, call, DfgPort_STRPARENT, last);
    cdfg_set_prev(g, call, last);
}

void add_bind(CdfgGraph *g, Context *c, int32_t decl, int offset, bool append) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl));
    if (!r) return;
    int count = element_count(g, decl) - offset;
    int32_t data = c->user_inner ? c->user_inner : c->user_op;
    int32_t source = append ? mev_make_member_operand(g, data, decl, -1) : cdx_copy_port(g, data);
    bool address = count <= 0 &&
                   cdfg_get_int(g, cdfg_get_node(g, mev_last_member(g, source), DfgPort_DECL), CfgDecl_POINTERCNT) <= 0;
    int32_t call = mev_make_bind_call(g, "bind", r, count, source, address, position());
    int32_t access = copy_access(g, *c, decl);
    append_member_call(g, access, call);
    add_statement(g, c, access);
}

void add_transfer(CdfgGraph *g, Context *c, int32_t decl, bool out) {
    int32_t access = copy_access(g, *c, decl);
    int32_t text = cdx_create_node_like(g, DFG_INPUT_VAR, position());
    cdfg_set_string(g, text, DfgPort_NAME, out ? "ToShadowData(1)" : "FromShadowData(0)");
    append_member_call(g, access, text);
    add_statement(g, c, access);
}

// The elements of a target's copy behind what the pointer reaches: a copy
// made for a pointer-to-pointer argument keeps the whole array, though the
// pointer starts at element `elem_index` of it (binding the whole copy would
// read and write past the end of the bench's array).
int beyond_reach(CdfgGraph *g, const PtrTarget *t, int32_t copy) {
    int reach = t->elem_count - t->elem_index;
    int extra = element_count(g, copy) - reach;
    return t->elem_count > 0 && extra > 0 ? extra : 0;
}

// The converted copy of a variable a pointer member reaches, for the run.
int32_t make_target_copy(CdfgGraph *g, PtrTarget *t) {
    if (t->slot[kTargetCopySlot]) return t->slot[kTargetCopySlot];
    char *name = mev_unique_name("_bvntmp_", name_of(g, t->decl).c_str());
    int32_t c = cdx_copy_declaration(g, t->decl, name);
    tk_free(name);
    if (int32_t link = cdfg_get_node(g, t->decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, link);
    int count = t->storage == 3 ? t->elem_count : element_count(g, c);
    if (t->storage == 3) cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    if (t->storage == 3 || t->elem_index > 0) mev_set_element_count(g, c, count - t->elem_index);
    t->slot[kTargetCopySlot] = c;
    mev_pending_decl_add(c);
    sim_declaration_mode = 1;
    sim_add_decl_record(g, c);
    sim_declaration_mode = 0;
    if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, c))) {
        r->partner_decl = t->decl;
        r->owner_function = mev_current_call()->caller;
        r->line = cdfg_line(g, t->decl);
        if (const char *file = cdfg_file_name(g, t->decl)) r->file_name = file;
        r->valtype = cdfg_get_int(g, c, CfgDecl_VALTYPE);
        r->is_arg_copy = 1;
        r->no_bind = 1;
        r->is_global = sim_member_list_find(t->decl) ? 1 : 0;
    }
    return c;
}

void mark_not_written(CdfgGraph *g, int32_t decl) {
    if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl))) r->not_written = 1;
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == CFG_DECLARE) mark_not_written(g, m);
}

// The saved copy of the bench's pointer `decl` for this call. Each call
// that reaches a struct of its own type saves the pointer again, declared
// with that call's copies: a second call's declaration takes a free name,
// so that two calls of one function do not declare the same name twice.
std::vector<int32_t> named_saved;

int32_t saved_pointer(CdfgGraph *g, int32_t decl) {
    int32_t saved = mev_orig_copy_decl(g, decl);
    if (!saved || std::find(named_saved.begin(), named_saved.end(), saved) != named_saved.end()) return saved;
    named_saved.push_back(saved);
    std::string name = name_of(g, saved);
    if (cdx_name_exists(name.c_str())) {
        char *free_name = mev_unique_name("_oRg_", name_of(g, decl).c_str());
        cdfg_set_string(g, saved, CfgDecl_NAME, free_name);
        tk_free(free_name);
    } else {
        cdx_add_name(name.c_str());
    }
    return saved;
}

void walk_members(CdfgGraph *g, Context *c);

void nested_member(CdfgGraph *g, Context *c, int32_t m, int32_t m2) {
    Context child = *c;
    child.statements.clear();
    child.user_decl = m;
    child.copy_decl = m2;
    int32_t user_inner = c->user_inner ? mev_make_member_operand(g, c->user_inner, m, -1) : 0;
    int32_t user_op = mev_make_member_operand(g, c->user_op, m2, -1);
    int32_t copy_inner = c->copy_inner ? mev_make_member_operand(g, c->copy_inner, m2, -1) : 0;
    int32_t copy_op = mev_make_member_operand(g, c->copy_op, m2, -1);
    int n = element_count(g, m);
    if (n <= 0) {
        child.element_path = c->element_path.empty() ? "-1" : c->element_path + ",-1";
        child.user_inner = user_inner, child.user_op = user_op, child.copy_inner = copy_inner, child.copy_op = copy_op;
        walk_members(g, &child);
    } else {
        for (int i = 0; i < n; ++i) {
            child.element_path = c->element_path + "," + std::to_string(i);
            child.user_inner = indexed(g, user_inner, i);
            child.user_op = indexed(g, user_op, i);
            child.copy_inner = indexed(g, copy_inner, i);
            child.copy_op = indexed(g, copy_op, i);
            walk_members(g, &child);
        }
    }
    c->statements.insert(c->statements.end(), child.statements.begin(), child.statements.end());
}

// One source of a pointer member and the one variable it reaches. The
// copy's member (its element `index` when not -1) takes the target's copy.
void member_ptr_target(CdfgGraph *g, Context *c, int32_t m, int32_t m2, PtrSource *s, int index) {
    int32_t copy_op = mev_make_member_operand(g, c->copy_op, m2, index);
    PtrTarget *t = single_target(g, c, s, copy_op, m);
    if (!t) return;
    int32_t copy = make_target_copy(g, t);
    mev_apply_member_directive(g, copy, c->member_path.c_str());
    Context child = *c;
    child.statements.clear();
    child.user_inner = child.copy_inner = 0;
    child.copy_op = copy_op;
    child.user_op = mev_make_member_operand(g, c->user_op, m, index);
    // What a pointer to const reaches, or a const table, is only read: a
    // copy-out would write read-only memory.
    bool read_only = cdfg_get_int(g, m, CfgDecl_QUALITI) == CDFG_QUAL_CONST ||
                     cdfg_get_int(g, t->decl, CfgDecl_QUALITI) == CDFG_QUAL_CONST;
    if (!c->after) {
        // A copy of one value (a variable, a one-element block, the last
        // element of an array) is pointed at by its address.
        int32_t source = mev_make_member_operand(g, 0, copy, -1);
        if (cdfg_get_int(g, copy, CfgDecl_POINTERCNT) <= 0 && cdfg_get_int(g, copy, CfgDecl_DIMCNT) <= 0)
            cdfg_set_int(g, source, DfgPort_ADDRFLG, 1);
        add_assignment(g, &child, copy_op, source);
        if (mark(t, kTargetInMadeSlot)) {
            add_bind(g, &child, copy, beyond_reach(g, t, copy), false);
            if (c->direction == 0 || c->direction == 1) add_transfer(g, &child, copy, false);
        }
    } else if ((c->direction == 0 || c->direction == 2) && !read_only && mark(t, kTargetOutMadeSlot)) {
        add_transfer(g, &child, copy, true);
    }
    c->statements.insert(c->statements.end(), child.statements.begin(), child.statements.end());
}

// A plain pointer member (element `index` of an array of pointers when not -1).
void pointer_member(CdfgGraph *g, Context *c, int32_t m, int32_t m2, int index) {
    member_ptr_target(g, c, m, m2, mev_ptr_source_find(m, 0, index < 0 ? 0 : index, c->element_path.c_str()), index);
}

// A member that points to pointers: the array of pointers it reaches gets a
// "_bvntmp_CA_" copy, the copy's member is pointed at it, and each element
// is pointed at the copy of what the bench's element reaches (NULL when the
// relation knows nothing of it). `each(element source, i)` makes the
// element's statements.
template <typename Each>
void pointers_member(CdfgGraph *g, Context *c, int32_t m, int32_t m2, bool structs, Each each) {
    PtrSource *s = mev_ptr_source_find(m, 0, 0, c->element_path.c_str());
    int32_t member = mev_make_member_operand(g, c->copy_op, m2, -1);
    PtrTarget *t = single_target(g, c, s, member, m);
    if (!t) return;
    if (!s->slot) {
        s->slot = t->slot[kTargetCopySlot] ? t->slot[kTargetCopySlot] : mev_make_ca_copy(g, t->decl);
        // The copy only carries pointers: no format of its own.
        if (structs) mark_not_written(g, s->slot);
    }
    // The member points at element `from` of the array of pointers; element
    // i of the array is its element i - from.
    int from = t->elem_count > 0 && t->elem_index > 0 ? t->elem_index : 0;
    // Without this the elements below would be written through the copy's
    // uninitialised member.
    if (!c->after) {
        int32_t source = mev_make_member_operand(g, 0, s->slot, from > 0 ? from : -1);
        if ((t->elem_count <= 0 && cdfg_get_int(g, s->slot, CfgDecl_DIMCNT) <= 0) || from > 0)
            cdfg_set_int(g, source, DfgPort_ADDRFLG, 1);
        add_assignment(g, c, member, source);
    }
    for (int i = from; i < (t->elem_count > 0 ? t->elem_count : 1); ++i) {
        PtrSource *element = mev_ptr_source_find(t->decl, t->member_key, i, nullptr);
        if (!element && t->member_key != 0) element = sim_ptr_source_find_member(t->member_key, i);
        if (element && !element->slot) element->slot = s->slot;
        each(element, i - from);
    }
}

void struct_ptr_target(CdfgGraph *g, Context *p, PtrSource *s);

// One source of a pointer member to a struct: the struct it reaches gets
// its converted copy, whose members are bound and moved like the argument's
// own. (Element `index` of the member when not -1.)
void struct_member_target(CdfgGraph *g, Context *c, int32_t m, int32_t m2, PtrSource *s, int index) {
    Context child = *c;
    child.statements.clear();
    child.user_decl = m;
    child.copy_decl = 0;
    child.user_inner = child.copy_inner = 0;
    child.copy_op = mev_make_member_operand(g, c->copy_op, m2, index);
    child.user_op = mev_make_member_operand(g, c->user_op, m, index);
    child.element_path.clear();
    if (!s) add_null_assignment(g, &child, child.copy_op);
    else struct_ptr_target(g, &child, s);
    c->statements.insert(c->statements.end(), child.statements.begin(), child.statements.end());
}

void struct_pointer_member(CdfgGraph *g, Context *c, int32_t m, int32_t m2, int index) {
    struct_member_target(g, c, m, m2, mev_ptr_source_find(m, 0, index < 0 ? 0 : index, c->element_path.c_str()),
                         index);
}

void walk_members(CdfgGraph *g, Context *c) {
    int32_t m2 = first_member(g, c->copy_decl);
    for (int32_t m = first_member(g, c->user_decl); m && m2; m = cdfg_next(g, m), m2 = cdfg_next(g, m2)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        std::string saved = c->member_path;
        const char *name = cdfg_get_string(g, m, CfgDecl_NAME);
        c->member_path += std::string(".") + (name ? name : "??");
        bool pointer = cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0;
        bool plain_pointer = pointer && cdfg_get_int(g, m, CfgDecl_POINTERCNT) <= 1 && element_count(g, m) <= 0 &&
                             cdfg_get_int(g, m, CfgDecl_DIMCNT) <= 0;
        bool pointer_array = pointer && cdfg_get_int(g, m, CfgDecl_POINTERCNT) == 1 && element_count(g, m) > 0;
        bool struct_type = cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
        if (pointer && !plain_pointer && !pointer_array) {
            // A pointer to pointers (or a pointer with open dimensions).
            pointers_member(g, c, m, m2, struct_type, [&](PtrSource *element, int i) {
                if (struct_type) struct_member_target(g, c, m, m2, element, i);
                else member_ptr_target(g, c, m, m2, element, i);
            });
        } else if (struct_type) {
            if (!pointer) nested_member(g, c, m, m2);
            else if (plain_pointer) struct_pointer_member(g, c, m, m2, -1);
            else
                for (int i = 0; i < element_count(g, m); ++i) struct_pointer_member(g, c, m, m2, i);
        } else if (!pointer) {
            mev_apply_member_directive(g, m2, c->member_path.c_str());
            if (!c->after) {
                add_bind(g, c, m2, 0, true);
                if (c->direction == 0 || c->direction == 1) add_transfer(g, c, m2, false);
            } else if (c->direction == 0 || c->direction == 2) {
                add_transfer(g, c, m2, true);
            }
        } else if (plain_pointer) {
            pointer_member(g, c, m, m2, -1);
        } else if (pointer_array) {
            for (int i = 0; i < element_count(g, m); ++i) pointer_member(g, c, m, m2, i);
        }
        c->member_path = saved;
    }
}

// The one struct variable a struct pointer reaches: the pointer copy takes
// the address of its converted copy, whose members are bound and moved
// around every call that reaches it.
void struct_ptr_target(CdfgGraph *g, Context *p, PtrSource *s) {
    PtrTarget *t = single_target(g, p, s, p->copy_op, p->user_decl);
    if (!t) return;
    int32_t copy = make_target_copy(g, t);
    // The copy's members share the formats of the members the pointer
    // reaches them by: the callee computes on the copy, so its own members'
    // formats are the ones the run must observe. (A block from malloc has
    // no variable the pointer groups could link to the pointer's at all.)
    mev_join_struct_groups(g, copy, p->user_decl);
    Context child = *p;
    child.statements.clear();
    child.user_decl = t->decl;
    child.copy_decl = copy;
    child.user_inner = mev_make_member_operand(g, 0, t->decl, -1);
    child.copy_inner = mev_make_member_operand(g, 0, copy, -1);
    child.user_op = child.user_inner;
    child.copy_op = child.copy_inner;
    int made_slot = p->after ? kTargetOutMadeSlot : kTargetInMadeSlot;
    if (!p->after) {
        // A copy of one struct (a variable, a one-element block, the last
        // element of an array) is pointed at by its address.
        int32_t source = mev_make_member_operand(g, 0, copy, -1);
        if (cdfg_get_int(g, copy, CfgDecl_POINTERCNT) <= 0 && cdfg_get_int(g, copy, CfgDecl_DIMCNT) <= 0)
            cdfg_set_int(g, source, DfgPort_ADDRFLG, 1);
        add_assignment(g, &child, p->copy_op, source);
    }
    if (mark(t, made_slot)) {
        // A struct reached from a struct of its own type (a list): its
        // members are read through a saved copy of the bench's pointer.
        if (mev_member_chain_has_struct(g, p->copy_op, t->decl)) {
            if (int32_t saved = saved_pointer(g, p->user_decl)) {
                add_assignment(g, &child, mev_make_member_operand(g, 0, saved, -1), cdx_copy_port(g, p->user_op));
                child.user_inner = child.user_op = mev_make_member_operand(g, 0, saved, -1);
            }
        }
        int n = element_count(g, copy);
        if (n <= 0) {
            child.element_path = p->element_path.empty() ? "-1" : p->element_path + ",-1";
            walk_members(g, &child);
        } else {
            Context base = child;
            for (int i = 0; i < n; ++i) {
                Context e = base;
                e.statements.clear();
                e.element_path = p->element_path.empty() ? std::to_string(i)
                                                         : p->element_path + "," + std::to_string(i);
                e.copy_inner = e.copy_op = indexed(g, base.copy_inner, i);
                e.user_inner = e.user_op = indexed(g, base.user_inner, t->elem_index + i);
                walk_members(g, &e);
                child.statements.insert(child.statements.end(), e.statements.begin(), e.statements.end());
            }
        }
    }
    p->statements.insert(p->statements.end(), child.statements.begin(), child.statements.end());
}

void link_in_front(CdfgGraph *g, const std::vector<int32_t> &statements) {
    for (int32_t s : statements) mev_insert_statement_before(g, mev_current_call()->statement, s);
}

void link_behind(CdfgGraph *g, const std::vector<int32_t> &statements) {
    int32_t at = mev_current_call()->statement;
    for (int32_t s : statements) {
        mev_insert_statement_after(g, at, s);
        at = s;
    }
}

} // namespace

void mev_make_struct_member_stmts(CdfgGraph *g, int32_t user_decl, int32_t copy, int32_t user_operand, int direction,
                                  int by_pointer, const char *param_name) {
    if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, copy))) r->no_bind = 1;
    Context c;
    c.user_decl = user_decl;
    c.copy_decl = copy;
    c.user_op = user_operand;
    c.user_inner = mev_last_member(g, user_operand);
    c.copy_op = mev_make_member_operand(g, 0, copy, -1);
    c.copy_inner = c.copy_op;
    c.direction = direction;
    c.element_path = "-1";
    c.member_path = param_name ? param_name : "";
    int n = element_count(g, user_decl);
    bool back = by_pointer && (direction == 0 || direction == 2);
    for (int after = 0; after <= (back ? 1 : 0); ++after) {
        c.after = after;
        c.statements.clear();
        if (n <= 0) {
            walk_members(g, &c);
        } else {
            Context base = c;
            for (int i = 0; i < n; ++i) {
                Context e = base;
                e.statements.clear();
                e.element_path = std::to_string(i);
                e.user_op = indexed(g, base.user_op, i);
                e.user_inner = indexed(g, base.user_inner, i);
                e.copy_op = indexed(g, base.copy_op, i);
                e.copy_inner = indexed(g, base.copy_inner, i);
                walk_members(g, &e);
                c.statements.insert(c.statements.end(), e.statements.begin(), e.statements.end());
            }
        }
        if (after) link_behind(g, c.statements);
        else link_in_front(g, c.statements);
    }
}

namespace {

// The struct one source reaches, its copy pointed at by the parameter's copy
// (element `index` of it when not -1), with the statements around the call.
void struct_ptr_copies(CdfgGraph *g, int32_t param, int32_t operand, int direction, PtrSource *s, int index) {
    Context c;
    c.user_decl = param;
    c.copy_decl = s->slot;
    c.user_op = index < 0 ? cdx_copy_port(g, operand) : indexed(g, operand, index);
    c.copy_op = mev_make_member_operand(g, 0, s->slot, index);
    c.direction = direction;
    const char *name = cdfg_get_string(g, param, CfgDecl_NAME);
    c.member_path = name ? name : "";
    c.element_path.clear();
    struct_ptr_target(g, &c, s);
    link_in_front(g, c.statements);
    if (direction == 0 || direction == 2) {
        c.statements.clear();
        c.after = 1;
        struct_ptr_target(g, &c, s);
        link_behind(g, c.statements);
    }
}

} // namespace

int32_t mev_make_struct_ptr_arg_copy(CdfgGraph *g, int32_t param, int32_t operand, int direction) {
    int pointers = cdfg_get_int(g, param, CfgDecl_POINTERCNT);
    PtrSource *s = mev_ptr_source_find(param, 0, 0, nullptr);
    if (!s) return 0;
    if (pointers <= 1 && element_count(g, param) <= 0 && cdfg_get_int(g, param, CfgDecl_DIMCNT) <= 0) {
        if (!s->slot) {
            s->slot = mev_make_ca_copy(g, param);
            // The pointer copy's own format is never simulated.
            mark_not_written(g, s->slot);
        }
        struct_ptr_copies(g, param, operand, direction, s, -1);
        return s->slot;
    }
    // A pointer to pointers or an array of pointers: the copy of the pointers
    // reached, each element pointed at the copy of the struct it reaches.
    if (s->target_count < 1) return 0;
    PtrTarget *t = s->targets[0];
    int32_t c = s->slot ? s->slot : mev_make_ca_copy(g, t->decl);
    if (!s->slot) mark_not_written(g, c);
    s->slot = c;
    for (int e = 0; e < t->elem_count; ++e) {
        PtrSource *element = mev_ptr_source_find(t->decl, t->member_key, e, nullptr);
        if (!element && t->member_key != 0) element = sim_ptr_source_find_member(t->member_key, e);
        if (!element) continue;
        if (!element->slot) element->slot = c;
        struct_ptr_copies(g, param, operand, direction, element, e);
    }
    return c;
}

void mev_struct_copies_new_call() {
    for (PtrTarget *t : marked) t->slot[kTargetInMadeSlot] = t->slot[kTargetOutMadeSlot] = 0;
    marked.clear();
}

void mev_struct_copies_done() {
    mev_struct_copies_new_call();
    named_saved.clear();
}
