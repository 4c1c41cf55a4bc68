// The pass "Bind source data": initialisers that read arguments turned into
// statements, the division list, and the source binding itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_retype.h"

namespace {

constexpr int32_t kStateEndDirective = 4;

bool is_operand_port(int32_t kind) {
    return kind == DFG_INPUT_PORT || kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_PORT || kind == DFG_OUTPUT_VAR;
}

int32_t innermost(CdfgGraph *g, int32_t port) {
    for (int32_t son; (son = cdfg_get_node(g, port, DfgPort_STRSON)) != 0;) port = son;
    return port;
}

bool first_directive_is(CdfgGraph *g, int32_t directive, const char *word) {
    const char *text = cdfg_get_string(g, directive, DfgDirective_STR);
    return directive && text && !std::strcmp(text, word);
}

// Calls fn(function, file name) for every function the information table lists.
template <class Fn> void for_converted(CdfgGraph *g, InfoTable *info, Fn fn) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) == CFG_FUNCTION && name && inf_has_function(info, name, file_name)) fn(f, file_name);
        }
    }
}

bool reads_argument(CdfgGraph *g, int32_t init) {
    for (int32_t n = init; n; n = cdfg_next(g, n)) {
        if (!is_operand_port(cdfg_kind(g, n))) continue;
        const SimDeclRecord *r = sim_record_of(g, cdfg_get_node(g, n, DfgPort_DECL));
        if (r && r->is_arg) return true;
    }
    return false;
}

} // namespace

int sim_move_arg_inits_to_stmts(CdfgGraph *g, InfoTable *info) {
    for_converted(g, info, [&](int32_t f, const char *) {
        int32_t first = 0, last = 0;
        for (int32_t d = cdfg_get_node(g, f, CfgFunc_DECLARE); d; d = cdfg_next(g, d)) {
            int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
            if (cdfg_kind(g, d) != CFG_DECLARE || !init || !reads_argument(g, init)) continue;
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
            if (!first) {
                first = dp;
            } else {
                cdfg_set_next(g, last, dp);
                cdfg_set_prev(g, dp, last);
            }
            last = dp;
        }
        if (!first) return;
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
    if (!is_operand_port(cdfg_kind(g, node))) return nullptr;
    return sim_record_of(g, cdfg_get_node(g, innermost(g, node), DfgPort_DECL));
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
            if (first_directive_is(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off")) ++division_depth;
            break;
        case CFG_STATE_END:
            if (first_directive_is(g, cdfg_get_node(g, s, kStateEndDirective), "translate_on")) --division_depth;
            break;
        case CFG_STATE_DATAPATH:
            if (division_depth == 0) look_at_list(g, out, cdfg_get_node(g, s, CfgDatapath_OPELIST));
            break;
        case CFG_RETURN:
            if (division_depth == 0) look_at_list(g, out, cdfg_get_node(g, s, CfgReturn_EXP));
            break;
        case CFG_STATE_IF:
            if (division_depth != 0) break;
            look_at_list(g, out, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t item = cdfg_get_node(g, s, CfgStateIf_STATOPE); item; item = cdfg_next(g, item)) {
                if (cdfg_kind(g, item) == CFG_IF_THEN) division_walk(g, out, cdfg_get_node(g, item, CfgIfThen_CFG));
                if (cdfg_kind(g, item) == CFG_IF_ELSE) division_walk(g, out, cdfg_get_node(g, item, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            if (division_depth != 0) break;
            look_at_list(g, out, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) division_walk(g, out, cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            if (division_depth != 0) break;
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                int32_t kind = cdfg_kind(g, part);
                if (kind == CFG_LOOP_INIT || kind == CFG_LOOP_COND || kind == CFG_LOOP_STEP)
                    look_at_list(g, out, cdfg_get_node(g, part, 2));
                else if (kind == CFG_LOOP_STAT)
                    division_walk(g, out, cdfg_get_node(g, part, CfgLoopStat_CFG));
            }
            break;
        default: break;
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
    for_converted(g, info, [&](int32_t f, const char *) { division_walk(g, out.file, cdfg_get_node(g, f, CfgFunc_STARTCFG)); });
    if (sim_out_commit(&out)) {
        std::printf("selvk:Error:Can't open '%s'\n", path);
        return -1;
    }
    return 0;
}

// ---- The source binding ---------------------------------------------------------------------

int sim_bind_source_data(CdfgGraph *g, InfoTable *info) {
    // The main function of the run, when no pass has named one yet.
    if (!sim_main_function) sim_find_main(g);
    sim_make_static_init_switches(g);
    sim_opwalk_files(g, info, sim_rename_global_operand);
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        if (cdfg_kind(g, file) == CFG_FILEINFO)
            sim_bind_functions(g, info, cdfg_get_string(g, file, CfgFileinfo_NAME),
                               cdfg_get_node(g, file, CfgFileinfo_ELEMENT));
    sim_insert_index_casts(g, info);
    sim_make_struct_copies(g);
    sim_struct_types_free();
    return 0;
}
