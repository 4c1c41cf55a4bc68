// Struct arguments of target calls. A struct of the test bench that is not
// converted data gets a file-scope "_bvntmp_" copy that the call passes; its
// members take the bench's values in front of the call and, when the struct
// is passed through a pointer, hand the results back behind it.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "mev_directive.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

using TextList = std::vector<std::pair<std::string, int>>; // text, no-semicolon flag

// Declaration 0 counts as no pointer, so a caller may pass a lookup that found nothing.
bool is_pointer(CdfgGraph *g, int32_t decl) { return decl && cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0; }

int32_t first_member(CdfgGraph *g, int32_t decl) {
    return cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
}

// Tells whether a pointer sits at any depth of the struct. The pointer test comes before the
// recursion, so only structs held by value are entered and a list type that points to itself ends
// here.
bool has_pointer_member(CdfgGraph *g, int32_t decl) {
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (is_pointer(g, m)) return true;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT && has_pointer_member(g, m)) return true;
    }
    return false;
}

// An unnamed declaration gives an empty string, since a std::string must not be built from a null
// pointer.
std::string name_of(CdfgGraph *g, int32_t decl) {
    const char *n = cdfg_get_string(g, decl, CfgDecl_NAME);
    return n ? n : "";
}

// Declared ahead because struct_texts and member_texts call each other for nested structs.
void struct_texts(CdfgGraph *g, int32_t decl, bool from, const std::string &path, int arrow, int *counter,
                  TextList *out);
int32_t statement_of(CdfgGraph *g, const TextList &texts, int32_t position);

// One transfer per scalar member; struct members recurse, pointers to structs give nothing.
void member_texts(CdfgGraph *g, int32_t first, bool from, const std::string &path, int arrow, int *counter,
                  TextList *out) {
    for (int32_t m = first; m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            if (!is_pointer(g, m)) struct_texts(g, m, from, path, arrow, counter, out);
            continue;
        }
        std::string base = path + (arrow > 0 ? "->" : ".") + name_of(g, m);
        int depth = cdfg_get_int(g, m, CfgDecl_POINTERCNT) + cdfg_get_int(g, m, CfgDecl_DIMCNT);
        std::string access;
        // Pointer levels and array dimensions count alike: x gives "s.x.", a pointer p or an array
        // v[4] gives "s.p->" or "s.v->", and v[4][3] has depth 2 and gives "(*s.v)->".
        if (depth <= 0) {
            access = base + ".";
        } else if (depth == 1) {
            access = base + "->";
        } else {
            access.assign(1, '(').append(depth - 1, '*').append(base).append(")->");
        }
        out->push_back({access + (from ? "FromShadowData(0)" : "ToShadowData(1)"), 0});
    }
}

// The member-wise transfers of a struct declaration, with a loop per dimension.
void struct_texts(CdfgGraph *g, int32_t decl, bool from, const std::string &path, int arrow, int *counter,
                  TextList *out) {
    std::string access = path.empty() ? name_of(g, decl) : path + (arrow > 0 ? "->" : ".") + name_of(g, decl);
    // An indexed element is followed by "."; without dimensions, a pointer count above 0 selects
    // "->" for the members.
    int separator = cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0 ? 0 : cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    int opened = 0;
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(g, d), ++opened) {
        char line[160];
        // The loop variable is numbered by nesting depth. For s[2][3] with the counter at 0, the
        // loops run _bvn_i0 below 2 and _bvn_i1 below 3, and a scalar member x is reached as
        // "s[_bvn_i0][_bvn_i1].x.".
        int n = *counter;
        std::snprintf(line, sizeof line, "for( int _bvn_i%d = 0; _bvn_i%d < %d; _bvn_i%d++ ){\n", n, n,
                      cdfg_get_int(g, d, DfgDim_CNT), n);
        out->push_back({line, 1});
        access += "[_bvn_i" + std::to_string(n) + "]";
        ++*counter;
    }
    member_texts(g, first_member(g, decl), from, access, separator, counter, out);
    // Closes exactly the loops opened here and gives their numbers back, so the counter leaves
    // with the value it came with and sibling arrays reuse the same names.
    for (; opened > 0; --opened) {
        out->push_back({"}\n", 1});
        --*counter;
    }
}

} // namespace

int32_t mev_struct_transfer_statement(CdfgGraph *g, int32_t decl, int from, int32_t position) {
    TextList texts;
    int counter = 0;
    // The empty path makes the texts start at the declaration's own name.
    struct_texts(g, decl, from != 0, "", 0, &counter, &texts);
    return statement_of(g, texts, position);
}

namespace {

int32_t statement_of(CdfgGraph *g, const TextList &texts, int32_t position) {
    // A struct without transferable members yields no statement; callers test for 0 before
    // linking.
    if (texts.empty()) return 0;
    int32_t statement = cdx_create_node_like(g, CFG_STATE_DATAPATH, position);
    int32_t last = 0;
    for (const auto &[text, flag] : texts) {
        int32_t op = sim_make_text_stmt(g, text.c_str(), flag);
        if (last) cdfg_set_next(g, last, op);
        else cdfg_set_node(g, statement, CfgDatapath_OPELIST, op);
        // The first operation points back to the statement that owns the list, each later one to
        // its predecessor.
        cdfg_set_prev(g, op, last ? last : statement);
        last = op;
    }
    return statement;
}

// The copy's record and its member records name the copied declaration's
// members as their shadows.
void link_copy_record(CdfgGraph *g, int32_t copy_decl, int32_t original) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, copy_decl));
    if (r) r->partner_decl = original;
    int32_t c = first_member(g, copy_decl), o = first_member(g, original);
    // Both member lists advance in lockstep, also past nodes that are no declarations, so the
    // pairing relies on the copy keeping the original's member order.
    for (; c && o; c = cdfg_next(g, c), o = cdfg_next(g, o)) {
        if (cdfg_kind(g, c) != CFG_DECLARE) continue;
        if (auto *m = static_cast<SimDeclRecord *>(cdfg_user(g, c))) m->partner_decl = o;
        if (cdfg_get_int(g, c, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) link_copy_record(g, c, o);
    }
}

// Hands the copy's record down to its members at every depth. The global mark is only ever set,
// and names replace a member's own only when the record has them; the owner function is
// overwritten in any case.
void fill_member_records(CdfgGraph *g, int32_t decl, const SimDeclRecord *r) {
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (auto *mr = static_cast<SimDeclRecord *>(cdfg_user(g, m))) {
            if (r->is_global) mr->is_global = 1;
            if (r->function_name) mr->function_name = r->function_name;
            if (r->file_name) mr->file_name = r->file_name;
            mr->owner_function = r->owner_function;
            mr->is_arg_copy = 1;
        }
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) fill_member_records(g, m, r);
    }
}

} // namespace

void mev_apply_member_directive(CdfgGraph *g, int32_t member, const char *path) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, member));
    if (!r) return;
    // Both directives go into the same record, the member's own before the table's, so this order
    // matters where they touch the same setting.
    for (int32_t d : {cdfg_get_node(g, member, CfgDecl_DIRECTIVE), mev_varname_table_find(path)}) {
        if (!d) continue;
        DirectiveSpec spec;
        // The float test is reached only when the directive could not be read as a format.
        if (mev_read_directive(g, d, &spec)) mev_apply_directive_to_record(g, r, &spec);
        else if (sim_directive_is_float(g, d)) r->shift_mode = 3;
        sim_directive_spec_release(&spec);
    }
}

// Handles structs without pointer members. By value, the copy is filled whatever the direction
// says and nothing is handed back, because the callee's changes to its own parameter do not reach
// the caller.
void mev_make_struct_arg_stmts(CdfgGraph *g, int32_t copy, int direction, int by_pointer, const char *param_name) {
    TargetCall *call = mev_current_call();
    mev_apply_member_directives(g, copy, param_name, mev_apply_member_directive);
    // Both directions can share the counter, as struct_texts brings it back to 0.
    int counter = 0;
    if (!by_pointer || direction == 0 || direction == 1) {
        TextList texts;
        struct_texts(g, copy, true, "", 0, &counter, &texts);
        if (int32_t s = statement_of(g, texts, call->call)) mev_insert_statement_before(g, call->statement, s);
    }
    if (by_pointer && (direction == 0 || direction == 2)) {
        TextList texts;
        struct_texts(g, copy, false, "", 0, &counter, &texts);
        if (int32_t s = statement_of(g, texts, call->call)) mev_insert_statement_after(g, call->statement, s);
    }
}

// Redirects one struct argument to a converted copy. An argument that goes through a pointer is
// renamed to the record's declaration or a pointer copy and is finished there; a struct named
// directly gets its own copy, a record and the statements around the call.
void mev_rework_struct_arg(CdfgGraph *g, TargetCall *call, const TargetArg &arg, int by_pointer) {
    sim_set_current_function(call->caller_name);
    sim_set_current_file(call->file_name);
    int32_t op = cdx_chain_last(g, arg.expr);
    int32_t d = cdfg_get_node(g, op, DfgPort_DECL);
    if (!d || sim_struct_from_system_header(g, d)) return;
    int32_t inner = mev_last_member(g, op);
    // The pointer may be the outermost variable or the last member of the path, as in s.p, so both
    // are checked.
    if (is_pointer(g, d) || is_pointer(g, cdfg_get_node(g, inner, DfgPort_DECL))) {
        SimDeclRecord *r = sim_record_of(g, d);
        int32_t t = r ? r->decl : mev_make_struct_ptr_arg_copy(g, arg.param, op, mev_arg_direction(g, d));
        // With no copy to name, the argument stays as the bench wrote it.
        if (!t) return;
        cdfg_set_node(g, inner, DfgPort_DECL, t);
        cdfg_set_string(g, inner, DfgPort_NAME, cdfg_get_string(g, t, CfgDecl_NAME));
        mev_replace_operand(g, op, inner);
        return;
    }
    // A declaration that already has a record is simulated data itself and needs no copy.
    if (sim_record_of(g, d)) return;
    // Taken before the operand is renamed below, since the member binds still need the bench's own
    // struct. The address mark is cleared on this duplicate only: for &s the binds start from s
    // while the argument keeps its mark.
    int32_t user_operand = cdx_copy_port(g, op);
    cdfg_set_int(g, mev_last_member(g, user_operand), DfgPort_ADDRFLG, 0);
    // Two arguments naming the same struct share one copy.
    int32_t copy = mev_arg_copy_find(d);
    if (!copy) {
        char *name = mev_unique_name("_bvntmp_", name_of(g, d).c_str());
        copy = cdx_copy_declaration(g, d, name);
        tk_free(name);
        if (int32_t t = cdfg_get_node(g, d, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, copy, CfgDecl_TYPEDEFLINK, t);
        mev_arg_copy_add(d, copy);
    }
    // The record is to carry the file that declares the original, not the caller's, so the current
    // file changes before the record is made and read back below.
    if (const char *file = cdfg_file_name(g, d)) sim_set_current_file(file);
    // The operand must name the copy before the record is added, because the record is requested
    // through the operand and then read from the copy.
    cdfg_set_node(g, op, DfgPort_DECL, copy);
    cdfg_set_string(g, op, DfgPort_NAME, cdfg_get_string(g, copy, CfgDecl_NAME));
    sim_add_decl_record(g, op);
    if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, copy))) {
        r->owner_function = call->caller;
        r->line = cdfg_line(g, d);
        r->function_name = call->caller_name;
        r->file_name = sim_current_file();
        r->valtype = cdfg_get_int(g, copy, CfgDecl_VALTYPE);
        r->is_arg_copy = 1;
        if (sim_member_list_find(d)) sim_mark_global_in_file(g, copy, 1, sim_current_file());
        link_copy_record(g, copy, d);
        // Runs last, as it passes on the fields set above.
        fill_member_records(g, copy, r);
    }
    if (!mev_holder_has_decl(g, copy)) mev_holder_add_decl(g, copy);
    // A struct passed through a pointer moves as its parameter's directive
    // says; a const struct is only read (a copy-out would write read-only
    // memory).
    int direction = by_pointer ? mev_param_direction(g, arg.param) : mev_arg_direction(g, d);
    if (cdfg_get_int(g, d, CfgDecl_QUALITI) == CDFG_QUAL_CONST) direction = 1;
    const char *param_name = cdfg_get_string(g, arg.param, CfgDecl_NAME);
    // The parameter's directive fills the varname table that mev_apply_member_directive searches
    // by member path, so it must be loaded before either statement maker runs and released after.
    sim_collect_port_varnames(g, cdfg_get_node(g, arg.param, CfgDecl_DIRECTIVE));
    // Pointer members need the member-wise form, which also points them at copies of what they
    // reach. By value it walks the parameter's members, so the pointer relation is looked up for
    // those rather than for the bench's variable.
    if (has_pointer_member(g, d))
        mev_make_struct_member_stmts(g, by_pointer ? d : arg.param, copy, user_operand, direction, by_pointer,
                                     param_name ? param_name : "");
    else
        mev_make_struct_arg_stmts(g, copy, direction, by_pointer, param_name ? param_name : "");
    sim_varname_table_free();
}
