// The pass "Bind source data": initialisers that read arguments turned into
// statements, the division list, and the source binding itself.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_retype.h"
#include "sim_walk_util.h"

namespace {

// An initialiser that reads an argument or calls a converted function,
// anywhere in it, must run behind the binds: as a declaration it runs before
// them, and a call's result is recorded only through a statement.
bool needs_statement(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        CdfgNode *node = cdfg_node(g, n);
        if (!node) return false;
        int32_t kind = node->kind;
        if (sim_is_operand_port(kind)) {
            const SimDeclRecord *r = sim_record_of(g, cdfg_get_node(g, n, DfgPort_DECL));
            if (r && r->is_arg) return true;
        }
        if (kind == DFG_FUNC_CALL) {
            int32_t callee = cdfg_jump(g, n);
            if (callee && cdfg_kind(g, callee) == CFG_FUNCTION && cdfg_user(g, callee)) return true;
        }
        for (CdfgAttr *a = node->attrs; a; a = a->next)
            if (a->kind == ATTR_NODE && a->value.i && !cdx_copy_is_link(kind, a->id) && needs_statement(g, a->value.i))
                return true;
    }
    return false;
}

// A brace list cannot be assigned, and a static local is initialised once.
bool movable(CdfgGraph *g, int32_t decl, int32_t init) {
    return cdfg_kind(g, init) != CFG_MEMBER_LIST && cdfg_get_int(g, decl, CfgDecl_CLASS) != CDFG_CLASS_STATIC &&
           needs_statement(g, init);
}

// "d = initialiser" as a statement; the declaration loses its initialiser.
int32_t init_statement(CdfgGraph *g, int32_t d, int32_t init) {
    int32_t dp = cdx_create_node_like(g, CFG_STATE_DATAPATH, init);
    int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, init);
    cdfg_set_node(g, dp, CfgDatapath_OPELIST, op);
    cdfg_set_prev(g, op, dp);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, init);
    int32_t port = cdx_create_node_like(g, DFG_OUTPUT_PORT, init);
    cdfg_set_node(g, port, DfgPort_DECL, d);
    cdfg_set_string(g, port, DfgPort_NAME, cdfg_get_string(g, d, CfgDecl_NAME));
    // The manage operation holds the edge; the target stands in front of it.
    cdfg_set_node(g, op, DfgOpeman_OPE, edge);
    cdfg_set_next(g, port, edge);
    cdfg_set_prev(g, edge, port);
    cdfg_set_next(g, edge, init);
    cdfg_set_prev(g, init, edge);
    cdfg_set_node(g, d, CfgDecl_INIT, 0);
    return dp;
}

// The statements of the movable initialisers of one declaration chain, in
// declaration order (0 when none).
int32_t init_statements(CdfgGraph *g, int32_t first_decl) {
    int32_t first = 0, last = 0;
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (cdfg_kind(g, d) != CFG_DECLARE || !init || !movable(g, d, init)) continue;
        sim_chain_append(g, first, last, init_statement(g, d, init));
    }
    return first;
}

// A declaration inside a block of the body (a const local in a loop body)
// keeps its initialiser there, where it would run before the binds that
// follow the declarations and escape the passes that walk statements: its
// statement goes directly behind the declarations, where the binds will
// precede it.
void move_in_blocks(CdfgGraph *g, int32_t first_statement) {
    for (int32_t s = first_statement; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_DECLARE_DEF) {
            if (int32_t first = init_statements(g, cdfg_get_node(g, s, CfgDeclDef_DECL))) {
                int32_t last = cdx_chain_last(g, first);
                sim_link_behind(g, s, first);
                s = last;
            }
            continue;
        }
        sim_statement_parts(g, s, false, [](int32_t) {}, [&](int32_t body) { move_in_blocks(g, body); });
    }
}

} // namespace

int sim_move_arg_inits_to_stmts(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        move_in_blocks(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        int32_t first = init_statements(g, cdfg_get_node(g, f, CfgFunc_DECLARE));
        if (!first) return;
        int32_t last = cdx_chain_last(g, first);
        if (int32_t old = cdfg_get_node(g, f, CfgFunc_STARTCFG)) {
            cdfg_set_next(g, last, old);
            cdfg_set_prev(g, old, last);
        }
        cdfg_set_node(g, f, CfgFunc_STARTCFG, first);
        cdfg_set_prev(g, first, f);
    });
    return 0;
}

// ---- The division list ----------------------------------------------------------------------

namespace {

int division_depth = 0; // open translate_off regions of this step

const SimDeclRecord *operand_record(CdfgGraph *g, int32_t node) {
    if (!sim_is_operand_port(cdfg_kind(g, node))) return nullptr;
    return sim_record_of(g, cdfg_get_node(g, sim_innermost_member(g, node), DfgPort_DECL));
}

std::string listed_name(const SimDeclRecord *r) {
    const char *n = r->display_name ? r->display_name : r->name;
    std::string s = n ? n : "";
    return s.compare(0, 8, "_bvntmp_") == 0 ? s.substr(8) : s;
}

void look_at(CdfgGraph *g, FILE *out, int32_t element) {
    int32_t op = 0;
    for (int32_t n = cdfg_get_node(g, element, 1); n; n = cdfg_next(g, n))
        if (cdfg_kind(g, n) == DFG_OPERATION) {
            op = n;
            break;
        }
    if (!op || cdfg_get_int(g, op, DfgOpe_TYPE) != CALC_Div) return;
    const SimDeclRecord *x = operand_record(g, cdx_top_operation(g, op));
    const SimDeclRecord *a = operand_record(g, cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_LEFT)));
    const SimDeclRecord *b = operand_record(g, cdx_chain_last(g, cdfg_get_node(g, op, DfgOpe_RIGHT)));
    if (!x || !a || !b) return;
    std::fprintf(out, "div %d:%s %d:%s %d:%s ;\n", x->var_no, listed_name(x).c_str(), a->var_no, listed_name(a).c_str(),
                 b->var_no, listed_name(b).c_str());
}

void look_at_list(CdfgGraph *g, FILE *out, int32_t first) {
    for (int32_t e = first; e; e = cdfg_next(g, e)) look_at(g, out, e);
}

void division_walk(CdfgGraph *g, FILE *out, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_BEGIN:
            if (sim_first_directive_is(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off")) ++division_depth;
            break;
        case CFG_STATE_END:
            if (sim_first_directive_is(g, cdfg_get_node(g, s, kSimStateEndDirective), "translate_on")) --division_depth;
            break;
        case CFG_STATE_DATAPATH:
            if (division_depth == 0) look_at_list(g, out, cdfg_get_node(g, s, CfgDatapath_OPELIST));
            break;
        case CFG_RETURN:
            if (division_depth == 0) look_at_list(g, out, cdfg_get_node(g, s, CfgReturn_EXP));
            break;
        default:
            if (division_depth == 0)
                sim_statement_parts(
                    g, s, true, [&](int32_t list) { look_at_list(g, out, list); },
                    [&](int32_t body) { division_walk(g, out, body); });
        }
    }
}

} // namespace

int sim_write_division_list(CdfgGraph *g, InfoTable *info) {
    const char *path = "qel_work/simexp.lst";
    SimOutFile out;
    if (sim_out_open(&out, path)) {
        std::printf("selvk:Error:Can't open '%s'\n", path);
        return -1;
    }
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) { division_walk(g, out.file, cdfg_get_node(g, f, CfgFunc_STARTCFG)); });
    if (sim_out_commit(&out)) {
        std::printf("selvk:Error:Can't open '%s'\n", path);
        return -1;
    }
    return 0;
}

// ---- The source binding ---------------------------------------------------------------------

namespace {

void bind_files(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        if (cdfg_kind(g, file) == CFG_FILEINFO)
            sim_bind_functions(g, info, cdfg_get_string(g, file, CfgFileinfo_NAME),
                               cdfg_get_node(g, file, CfgFileinfo_ELEMENT));
}

// A converted global pointer initialised with an address (float *p = &t[0])
// points at the converted object: its initialiser names the converted
// globals by their new names (the plain copy keeps the plain ones).
void rename_in_global_initialisers(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t el = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); el; el = cdfg_next(g, el)) {
            if (cdfg_kind(g, el) != CFG_DECLARE_DEF) continue;
            for (int32_t d = cdfg_get_node(g, el, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
                const SimDeclRecord *r = cdfg_kind(g, d) == CFG_DECLARE ? sim_record_of(g, d) : nullptr;
                if (r && r->decl == d && r->is_global == 1 && cdfg_get_int(g, d, CfgDecl_POINTERCNT) > 0)
                    sim_initialiser_references(g, cdfg_get_node(g, d, CfgDecl_INIT),
                                               [g](int32_t n) { sim_rename_global_operand(g, n); });
            }
        }
    }
}

// The bench's declarations inside its body (C99 declarations after
// statements, those of nested blocks): the binds of their copies follow each
// declaration statement, where the variables exist. A struct's copy is bound
// from the copy's own declaration (one of the call's copies), so it is placed
// here too, behind the statement declaring the struct it stands for; `late`
// collects those declarations so that the function's top leaves them out.
void bind_block_declarations(CdfgGraph *g, int32_t first, int32_t first_copy, std::vector<int32_t> &late) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_DECLARE_DEF) {
            int32_t decls = cdfg_get_node(g, s, CfgDeclDef_DECL);
            sim_insert_decl_binds(g, s, decls, 0);
            for (int32_t d = decls; d; d = cdfg_next(g, d))
                if (cdfg_kind(g, d) == CFG_DECLARE) late.push_back(d);
            sim_bind_skip_global = 1;
            sim_insert_decl_binds(g, s, first_copy, 0, [&](int32_t copy) {
                const SimDeclRecord *r = sim_record_of(g, copy);
                if (!r || !r->partner_decl) return false;
                for (int32_t d = decls; d; d = cdfg_next(g, d))
                    if (d == r->partner_decl) return true;
                return false;
            });
            sim_bind_skip_global = 0;
            continue;
        }
        sim_statement_parts(g, s, false, [](int32_t) {},
                            [&](int32_t body) { bind_block_declarations(g, body, first_copy, late); });
    }
}

void finish(CdfgGraph *g, InfoTable *info) {
    sim_insert_index_casts(g, info);
    sim_make_struct_copies(g);
    sim_struct_types_free();
}

} // namespace

int sim_bind_source_data(CdfgGraph *g, InfoTable *info) {
    // The type change renamed converted globals and their extern
    // redeclarations; the extern-to-definition map is keyed by name.
    sim_global_map_open(g);
    // The main function of the run, when no pass has named one yet.
    if (!sim_main_function) sim_find_main(g);
    sim_make_static_init_switches(g);
    sim_opwalk_files(g, info, sim_rename_global_operand);
    rename_in_global_initialisers(g);
    bind_files(g, info);
    finish(g, info);
    return 0;
}

int sim_bind_source_data_with_targets(CdfgGraph *g, InfoTable *info, int32_t user_main,
                                      const std::vector<SimTargetBind> &targets) {
    sim_global_map_open(g);
    sim_main_function = user_main;
    sim_make_static_init_switches(g);
    sim_opwalk_files(g, info, sim_rename_global_operand);
    rename_in_global_initialisers(g);
    sim_make_global_bind_functions(g, user_main);
    bind_files(g, info);
    for (const SimTargetBind &t : targets) {
        if (t.first_copy) {
            sim_bind_naming_mode = 1;
            sim_insert_decl_binds(g, t.caller, cdfg_get_node(g, t.caller, CfgFunc_DECLARE), 0);
            // A parameter whose address the call passes has its copy too.
            sim_insert_decl_binds(g, t.caller, cdfg_get_node(g, t.caller, CfgFunc_ARGLIST), 0);
            std::vector<int32_t> late;
            bind_block_declarations(g, cdfg_get_node(g, t.caller, CfgFunc_STARTCFG), t.first_copy, late);
            sim_bind_skip_global = 1;
            sim_insert_decl_binds(g, t.caller, t.first_copy, 0, [&](int32_t copy) {
                const SimDeclRecord *r = sim_record_of(g, copy);
                return !r || std::find(late.begin(), late.end(), r->partner_decl) == late.end();
            });
            sim_bind_skip_global = 0;
            sim_bind_naming_mode = 0;
        }
        sim_insert_stt_pop(g, t.call_operation);
    }
    finish(g, info);
    return 0;
}
