// Pointer arguments of target calls. The pointer relation of the pointer
// profile says which variables a pointer parameter can reach; the parameter
// gets a "_bvntmp_CA_" copy (the pointer the call receives) and every
// variable it reaches a converted "_bvntmp_CA_" copy. In front of the call
// the pointer copy is pointed at the target copy, which is bound to the test
// bench's memory and takes its values; behind the call the results go back.
// A parameter that can reach several variables cannot be served this way and
// fails the run.
#include <cstdio>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

MevSourceFinder mev_ptr_source_find = sim_ptr_source_find;

namespace {

// Work slots of a PtrTarget: the operations made for it (its copy is in
// kTargetCopySlot).
constexpr int kCopySlot = kTargetCopySlot;
constexpr int kBindSlot = 3;
constexpr int kCopyInSlot = 4;
constexpr int kCopyOutSlot = 5;
constexpr int kAssignSlot = 6;

std::list<std::string> display_names;

std::string name_of(CdfgGraph *g, int32_t decl) {
    const char *n = cdfg_get_string(g, decl, CfgDecl_NAME);
    return n ? n : "";
}

int32_t decimal(CdfgGraph *g, int value, int32_t position) {
    return cdx_create_const(g, std::to_string(value).c_str(), value, 3, 0, position, 0);
}

int32_t operation_of(CdfgGraph *g, int32_t node, int32_t position) {
    int32_t manage = cdx_create_node_like(g, DFG_MANAGE_OPERATION, position);
    cdfg_set_node(g, manage, DfgOpeman_OPE, node);
    cdfg_set_prev(g, node, manage);
    return manage;
}

// A record of a copy: no bind of its own, the copied declaration as shadow.
SimDeclRecord *copy_record(CdfgGraph *g, int32_t copy, int32_t original, const std::string &display) {
    sim_declaration_mode = 1;
    sim_add_decl_record(g, copy);
    sim_declaration_mode = 0;
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, copy));
    if (!r) return nullptr;
    TargetCall *call = mev_current_call();
    display_names.push_back(display);
    r->display_name = display_names.back().c_str();
    r->partner_decl = original;
    r->owner_function = call->caller;
    r->line = cdfg_line(g, original);
    r->function_name = sim_current_function();
    const char *file = cdfg_file_name(g, original);
    r->file_name = file ? file : sim_current_file();
    r->valtype = cdfg_get_int(g, copy, CfgDecl_VALTYPE);
    r->is_arg_copy = 1;
    r->no_bind = 1;
    r->is_global = sim_member_list_find(original) ? 1 : 0;
    return r;
}

std::string entry_path(const VartabEntry *e) {
    std::string path = e->name ? e->name : "";
    for (const VartabEntry *p = e->parent; p; p = p->parent) path = std::string(p->name ? p->name : "") + "." + path;
    return path;
}

int32_t make_target_ca_copy(CdfgGraph *g, PtrTarget *t) {
    if (t->slot[kCopySlot]) return t->slot[kCopySlot];
    char *name = mev_unique_name("_bvntmp_CA_", name_of(g, t->decl).c_str());
    int32_t c = cdx_copy_declaration(g, t->decl, name);
    tk_free(name);
    cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    if (t->storage == 3 && t->elem_count > 1) {
        int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, t->decl);
        cdfg_set_int(g, dim, DfgDim_CNT, t->elem_count);
        int32_t count = decimal(g, t->elem_count, t->decl);
        cdfg_set_node(g, dim, DfgDim_NODE, count);
        cdfg_set_prev(g, count, dim);
        cdfg_set_node(g, c, CfgDecl_DIMNODE, dim);
        cdfg_set_prev(g, dim, c);
        cdfg_set_int(g, c, CfgDecl_DIMCNT, 1);
    }
    t->slot[kCopySlot] = c;
    mev_pending_decl_add(c);
    const char *saved = sim_current_function();
    if (t->entry && t->entry->function && t->entry->function->name) sim_set_current_function(t->entry->function->name);
    copy_record(g, c, t->decl, t->entry ? entry_path(t->entry) : name_of(g, t->decl));
    sim_set_current_function(saved);
    return c;
}

// "C->bind(number, [count,] ovf, [rnd,] (void*)argument)" with the argument's
// element i when there is an index.
int32_t make_bind(CdfgGraph *g, PtrTarget *t, int32_t operand, int index, int32_t position) {
    int32_t c = t->slot[kCopySlot];
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, c));
    if (!r) return 0;
    int32_t source = cdx_copy_port(g, operand);
    if (index >= 0) {
        int32_t inner = mev_last_member(g, source);
        cdfg_set_node(g, inner, DfgPort_DIMNODE, mev_make_index_dim(g, index));
        cdfg_set_prev(g, cdfg_get_node(g, inner, DfgPort_DIMNODE), inner);
        cdfg_set_int(g, inner, DfgPort_DIMCNT, 1);
    }
    // An allocated block of one element has a scalar copy.
    bool array = t->elem_count > 0 && cdfg_get_int(g, c, CfgDecl_DIMCNT) > 0;
    std::string name = name_of(g, c) + (array ? "->bind" : ".bind");
    return operation_of(g, mev_make_bind_call(g, name.c_str(), r, array ? t->elem_count - t->elem_index : 0, source, 0,
                                              position),
                        position);
}

// The pointer copy (its element i) takes the target copy, or its address.
int32_t make_pointer_assignment(CdfgGraph *g, int32_t pointer_copy, PtrTarget *t, int index, int32_t) {
    int32_t target = mev_make_member_operand(g, 0, pointer_copy, index);
    int32_t source = mev_make_member_operand(g, 0, t->slot[kCopySlot], -1);
    if (t->elem_count <= 0 || cdfg_get_int(g, t->slot[kCopySlot], CfgDecl_DIMCNT) <= 0)
        cdfg_set_int(g, source, DfgPort_ADDRFLG, 1);
    // The assignment's operation joins the other operations of one statement.
    int32_t statement = mev_make_assignment_stmt(g, target, source);
    int32_t manage = cdfg_get_node(g, statement, CfgDatapath_OPELIST);
    cdfg_set_node(g, statement, CfgDatapath_OPELIST, 0);
    cdfg_delete_node(g, statement);
    return manage;
}

int32_t statement_of(CdfgGraph *g, const std::vector<int32_t> &operations, int32_t position) {
    int32_t statement = cdx_create_node_like(g, CFG_STATE_DATAPATH, position);
    int32_t last = 0;
    for (int32_t op : operations) {
        if (last) cdfg_set_next(g, last, op);
        else cdfg_set_node(g, statement, CfgDatapath_OPELIST, op);
        cdfg_set_prev(g, op, last ? last : statement);
        cdfg_set_next(g, op, 0);
        last = op;
    }
    return statement;
}

int32_t transfer(CdfgGraph *g, int32_t copy, bool in) {
    return sim_make_text_stmt(g, mev_transfer_text(g, copy, in).c_str(), 0);
}

// The copy-in in front of and the copy-out behind the current call, fresh
// for every call site (a statement is never linked twice).
void transfers_around_call(CdfgGraph *g, PtrTarget *t, std::vector<int32_t> *in_front, int direction) {
    TargetCall *call = mev_current_call();
    if (direction == 0 || direction == 1) in_front->push_back(transfer(g, t->slot[kCopySlot], true));
    if (direction == 0 || direction == 2)
        mev_insert_statement_after(g, call->statement, statement_of(g, {transfer(g, t->slot[kCopySlot], false)}, call->call));
}

void report_multiple(CdfgGraph *g, const PtrSource *s) {
    std::printf("selvik error : %s <- Multiple address assign\n", name_of(g, s->decl).c_str());
    sim_set_error();
}

// The copies and statements of one source, element `index` (-1 none) of the
// pointer copy; the bench's data through element `from` of the operand.
void copies_for_source(CdfgGraph *g, int32_t param, PtrSource *s, int32_t operand, int index, int direction,
                       int from) {
    TargetCall *call = mev_current_call();
    if (!s->slot) s->slot = mev_make_ca_copy(g, param);
    for (int i = 0; i < s->target_count; ++i) {
        const PtrTarget *t = s->targets[i];
        if (t->storage == 0 && t->entry && !t->entry->parent && t->entry->function)
            mev_clear_if_unwritten(g, t->entry->function->number, t->decl);
        make_target_ca_copy(g, s->targets[i]);
    }
    if (s->target_count != 1) {
        if (s->target_count > 1) {
            report_multiple(g, s); // once for the statements in front of the call,
            report_multiple(g, s); // once for those behind it
        }
        return;
    }
    PtrTarget *t = s->targets[0];
    t->slot[kBindSlot] = make_bind(g, t, operand, from, call->call);
    t->slot[kAssignSlot] = make_pointer_assignment(g, s->slot, t, index, call->call);
    std::vector<int32_t> in_front{t->slot[kAssignSlot]};
    if (t->slot[kBindSlot]) in_front.push_back(t->slot[kBindSlot]);
    transfers_around_call(g, t, &in_front, direction);
    mev_insert_statement_before(g, call->statement, statement_of(g, in_front, call->call));
}

// A parameter that points at plain data (not at pointers, not an array).
bool plain_pointer(CdfgGraph *g, int32_t param) {
    return cdfg_get_int(g, param, CfgDecl_POINTERCNT) <= 1 &&
           sim_bind_dim_count(g, cdfg_get_node(g, param, CfgDecl_DIMNODE)) <= 0 &&
           cdfg_get_int(g, param, CfgDecl_DIMCNT) <= 0;
}

} // namespace

void mev_clear_if_unwritten(CdfgGraph *g, int32_t function, int32_t decl) {
    static std::set<int32_t> cleared;
    if (!cdx_starts_unwritten(g, decl) || sim_record_of(g, decl) || !cleared.insert(decl).second) return;
    cdx_insert_at_declaration(g, function, decl, cdx_make_variable_call(g, "_BVNSIM_Clear", decl));
}

int32_t mev_make_ca_copy(CdfgGraph *g, int32_t decl) {
    char *name = mev_unique_name("_bvntmp_CA_", name_of(g, decl).c_str());
    int32_t c = cdx_copy_declaration(g, decl, name);
    tk_free(name);
    if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, t);
    mev_pending_decl_add(c);
    copy_record(g, c, decl, name_of(g, decl));
    return c;
}

int32_t mev_make_pointer_arg_copy(CdfgGraph *g, int32_t param, int32_t operand, int direction) {
    PtrSource *s = mev_ptr_source_find(param, 0, 0, nullptr);
    if (!s) return 0;
    if (plain_pointer(g, param)) {
        // Every call site points the copy, binds and moves the target: the
        // sites run in source order, the calls are reworked the other way
        // round. Several targets were reported at the first site reworked.
        if (!s->slot || s->target_count == 1) copies_for_source(g, param, s, operand, -1, direction, -1);
        return s->slot;
    }
    if (s->target_count < 1) return 0;
    PtrTarget *t = s->targets[0];
    int32_t c = t->slot[kCopySlot] ? t->slot[kCopySlot] : mev_make_ca_copy(g, t->decl);
    s->slot = c;
    // The bench's pointer points at element `from` of the array of pointers:
    // element e of the array is its element e - from.
    int from = t->elem_index > 0 ? t->elem_index : 0;
    for (int e = from; e < t->elem_count; ++e) {
        PtrSource *element = mev_ptr_source_find(t->decl, t->member_key, e, nullptr);
        if (!element) continue;
        if (!element->slot) element->slot = c;
        copies_for_source(g, param, element, operand, e, direction, e - from);
    }
    return c;
}

int mev_pointer_arg_offset(CdfgGraph *g, int32_t param) {
    // A plain pointer's copy already starts where the bench's pointer
    // points; only a pointer into an array of pointers passes an element.
    if (plain_pointer(g, param)) return 0;
    PtrSource *s = mev_ptr_source_find(param, 0, 0, nullptr);
    if (!s || s->target_count < 1 || s->targets[0]->elem_count < 1) return 0;
    return s->targets[0]->elem_index > 0 ? s->targets[0]->elem_index : 0;
}
