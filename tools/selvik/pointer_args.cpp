// Pointer and array arguments of a target call. The target works on
// converted data while the test bench keeps its doubles: an array (or a
// scalar whose address is passed) that is not converted data gets a
// file-scope "_bvntmp_" copy that the call passes instead, with shadow
// transfers around the call. The record of the copy is hung on the copied
// declaration, so later target calls pass the same copy.
#include <list>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "mev_builders.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

// The records' display names of the copies, for the whole run.
std::list<std::string> display_names;


bool is_pointer(CdfgGraph *g, int32_t decl) { return decl && cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0; }

void point_at(CdfgGraph *g, int32_t operand, int32_t decl, const char *name) {
    cdfg_set_node(g, operand, DfgPort_DECL, decl);
    cdfg_set_string(g, operand, DfgPort_NAME, name);
}

} // namespace

void mev_replace_operand(CdfgGraph *g, int32_t op, int32_t inner) {
    if (op == inner) return;
    int32_t before = cdfg_prev(g, op);
    if (cdfg_kind(g, before) == DFG_PORT_INFO && cdfg_get_node(g, before, DfgPortInfo_SIGNAL) == op)
        cdfg_set_node(g, before, DfgPortInfo_SIGNAL, inner);
    else
        cdfg_set_next(g, before, inner);
    cdfg_set_prev(g, inner, before);
    cdfg_set_next(g, inner, 0);
    cdfg_set_node(g, inner, DfgPort_STRPARENT, 0);
    // The path's outer operands no longer lead to it.
    for (int32_t n = op; n && n != inner;) {
        int32_t son = cdfg_get_node(g, n, DfgPort_STRSON);
        if (son == inner) cdfg_set_node(g, n, DfgPort_STRSON, 0);
        n = son;
    }
}

namespace {


// "C.bind(number, [count,] ovf, [rnd,] (void*)G)" as a statement of its own.
int32_t make_bind_statement(CdfgGraph *g, int32_t copy, int32_t source, const SimDeclRecord *r, int32_t position) {
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, position);
    point_at(g, var, copy, cdfg_get_string(g, copy, CfgDecl_NAME));
    int count = sim_bind_dim_count(g, cdfg_get_node(g, copy, CfgDecl_DIMNODE));
    bool address = count <= 0 && !is_pointer(g, cdfg_get_node(g, mev_last_member(g, source), DfgPort_DECL));
    int32_t bind = mev_make_bind_call(g, "bind", r, count, source, address, position);
    cdfg_set_node(g, var, DfgPort_STRSON, bind);
    cdfg_set_node(g, bind, DfgPort_STRPARENT, var);
    return mev_make_datapath(g, var, var);
}

// The record of a copy: the copied declaration's facts, hung on the copied
// declaration so that it counts as converted data from now on.
SimDeclRecord *make_copy_record(CdfgGraph *g, TargetCall *call, int32_t inner, int32_t original, int32_t copy,
                                const std::string &path) {
    sim_add_decl_record(g, inner);
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, copy));
    if (!r) return nullptr;
    cdfg_set_user(g, copy, nullptr);
    cdfg_set_user(g, original, r);
    r->partner_decl = original;
    r->owner_function = call->caller;
    r->line = cdfg_line(g, original);
    r->function_name = call->caller_name;
    MemberListEntry *entry = sim_member_list_find(original);
    const char *file = cdfg_file_name(g, original);
    if (entry) file = cdfg_get_string(g, entry->file, CfgFileinfo_NAME);
    r->file_name = file ? file : call->file_name;
    r->valtype = cdfg_get_int(g, copy, CfgDecl_VALTYPE);
    r->is_arg_copy = 1;
    r->is_global = entry ? 1 : 0;
    display_names.push_back(path);
    r->display_name = display_names.back().c_str();
    return r;
}

} // namespace

void mev_rework_pointer_arg(CdfgGraph *g, TargetCall *call, const TargetArg &arg) {
    sim_set_current_function(call->caller_name);
    sim_set_current_file(call->file_name);
    int32_t op = cdx_chain_last(g, arg.expr);
    int32_t inner = mev_last_member(g, op);
    std::string path;
    bool pointer_on_path = false;
    for (int32_t n = op; n; n = cdfg_get_node(g, n, DfgPort_STRSON)) {
        const char *name = cdfg_get_string(g, n, DfgPort_NAME);
        if (!path.empty()) path += '.';
        path += name ? name : "";
        if (is_pointer(g, cdfg_get_node(g, n, DfgPort_DECL))) pointer_on_path = true;
    }
    int32_t e = cdfg_get_node(g, inner, DfgPort_DECL);
    if (!e) return;
    SimDeclRecord *r = sim_record_of(g, e);
    if (pointer_on_path) {
        // Pointers reach their targets through the pointer table.
        int32_t t = r ? r->decl : mev_make_pointer_arg_copy(g, arg.param, op, mev_arg_direction(g, e));
        if (!t) return;
        point_at(g, inner, t, cdfg_get_string(g, t, CfgDecl_NAME));
        cdfg_set_int(g, inner, DfgPort_ADDRFLG, 0);
        if (int from = r ? 0 : mev_pointer_arg_offset(g, arg.param)) {
            int32_t dim = mev_make_index_dim(g, from);
            cdfg_set_node(g, inner, DfgPort_DIMNODE, dim);
            cdfg_set_prev(g, dim, inner);
            cdfg_set_int(g, inner, DfgPort_DIMCNT, 1);
            cdfg_set_int(g, inner, DfgPort_ADDRFLG, 1);
        }
        mev_replace_operand(g, op, inner);
        return;
    }
    if (r) {
        // Converted data: the argument names its converted object.
        std::string name = r->is_arg_copy || !r->is_global ? cdfg_get_string(g, r->decl, CfgDecl_NAME)
                                                           : std::string("_bvntmp_") + (r->name ? r->name : "");
        cdfg_set_string(g, inner, DfgPort_NAME, name.c_str());
        mev_replace_operand(g, op, inner);
        mev_shadow_transfers(g, r->decl, mev_arg_direction(g, e));
        return;
    }
    std::string flat = path;
    for (char &ch : flat)
        if (ch == '.') ch = '_';
    char *name = mev_unique_name("_bvntmp_", flat.c_str());
    int32_t copy = cdx_copy_declaration(g, e, name);
    tk_free(name);
    int32_t source = cdx_copy_port(g, op);
    mev_arg_copy_add(e, copy);
    point_at(g, inner, copy, cdfg_get_string(g, copy, CfgDecl_NAME));
    mev_replace_operand(g, op, inner);
    SimDeclRecord *record = make_copy_record(g, call, inner, e, copy, path);
    if (!mev_holder_has_decl(g, copy)) mev_holder_add_decl(g, copy);
    if (op != inner && record)
        mev_insert_statement_before(g, call->statement, make_bind_statement(g, copy, source, record, call->call));
    mev_shadow_transfers(g, copy, mev_arg_direction(g, e));
}
