// The call-site table: every call with a module directive of a function the
// design defines, and the file-scope copies through which floating variables
// of the calling code cross into the converted function.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_decl_table.h"
#include "sim_model_index.h"
#include "sim_walk_util.h"
#include "toolkit.h"

CallSite *dsp_call_sites = nullptr;

namespace {

int32_t scanned_function = 0;
// The functions being converted: a module directive on a call of any other
// function (one the checker did not take as a module) leaves the call alone,
// since its callee keeps its floating parameters.
std::set<int32_t> converted_functions;
int32_t scanned_statement = 0;
CallSite *current_site = nullptr;
// (copied declaration, copy) of the arguments of one call.
std::vector<std::pair<int32_t, int32_t>> copy_map;
// The member paths the copies' records show (records do not own their display names).
std::deque<std::string> display_names;

int32_t copy_map_find(int32_t decl) {
    for (const auto &[original, copy] : copy_map)
        if (original == decl) return copy;
    return 0;
}

bool is_var_ref(CdfgGraph *g, int32_t n) {
    int32_t k = cdfg_kind(g, n);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

// A call is a call site when it reaches a defined function and its first
// directive that says module or evFunc says module.
bool is_module_call(CdfgGraph *g, int32_t call) {
    if (!converted_functions.count(cdfg_jump(g, call))) return false;
    for (int32_t d = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE); d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        if (!std::string(text).compare(0, 6, "module")) return true;
        if (!std::string(text).compare(0, 6, "evFunc")) return false;
    }
    return false;
}

void scan_chain(CdfgGraph *g, int32_t operation, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            // A module call may stand on either side of an operator
            // (`0.25 + f(x) * 2.0`) or in a condition's alternatives.
            for (int32_t part : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
                scan_chain(g, operation, cdfg_get_node(g, n, part));
        } else if (kind == DFG_FUNC_CALL && is_module_call(g, n)) {
            auto *s = new CallSite{cdfg_jump(g, n), n, operation, scanned_statement, scanned_function, 0, dsp_call_sites};
            dsp_call_sites = s;
        }
    }
}

void scan_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_STATE_DATAPATH) {
            scanned_statement = s;
            for (int32_t m = cdfg_get_node(g, s, CfgDatapath_OPELIST); m; m = cdfg_next(g, m))
                if (cdfg_kind(g, m) == DFG_MANAGE_OPERATION) scan_chain(g, m, cdfg_get_node(g, m, DfgOpeman_OPE));
            continue;
        }
        sim_statement_parts(g, s, false, [](int32_t) {}, [&](int32_t body) { scan_statements(g, body); });
    }
}

// "a.b.c" of the operand and its member chain.
std::string member_path(CdfgGraph *g, int32_t operand) {
    std::string path;
    for (int32_t n = operand; n; n = cdfg_get_node(g, n, DfgPort_STRSON)) {
        const char *name = cdfg_get_string(g, n, DfgPort_NAME);
        if (!path.empty()) path += ".";
        path += name ? name : "";
    }
    return path;
}

char *owned_text(const std::string &text) {
    char *c = tk_strdup(text.c_str());
    if (!c) dsp_out_of_memory();
    return c;
}

// A floating variable of the calling code passed to a parameter.
void float_argument(CdfgGraph *g, int32_t A, int32_t B, int32_t P) {
    if (dsp_record_of(g, B) || !sim_valtype_is_float(cdfg_get_int(g, B, CfgDecl_VALTYPE))) return;
    ExprType type{};
    cdx_expr_type(g, A, &type);
    if (type.pointer_depth <= 0) {
        if (DspVarRecord *r = dsp_record_of(g, P)) r->pinned = 1;
        return;
    }
    // A pointer variable passed on reaches memory the pointer relation
    // describes; its copies come with the pointer arguments.
    if (cdfg_get_int(g, B, CfgDecl_POINTERCNT) > 0) return;
    std::string path = member_path(g, A);
    int32_t C = cdx_copy_declaration(g, B, nullptr);
    std::string name;
    if (int32_t earlier = copy_map_find(B)) {
        name = cdfg_get_string(g, earlier, CfgDecl_NAME);
    } else {
        std::string base = path;
        for (char &c : base)
            if (c == '.') c = '_';
        char *unique = dsp_unique_name("_bvntmp_", base.c_str());
        name = unique;
        tk_free(unique);
        copy_map.emplace_back(B, C);
    }
    DspVarRecord *r = dsp_var_record_new(C, owned_text(name), cdfg_line(g, B), "main", cdfg_file_name(g, B));
    if (cdfg_get_int(g, B, CfgDecl_SIGNED) == DECL_UNSIGNED) r->sign = r->declSign = 2;
    display_names.push_back(path);
    r->displayName = display_names.back().c_str();
    r->copyDecl = B;
    r->pinned = 1;
    r->isGlobal = dsp_member_list_find(B) ? 1 : 0;
    r->valtype = cdfg_get_int(g, C, CfgDecl_VALTYPE);
    r->isFloat = 1;
    if (int32_t dims = cdfg_get_node(g, C, CfgDecl_DIMNODE)) r->elemCount = sim_decl_dim_count(g, dims);
    cdfg_set_user(g, C, r);
    cdfg_set_string(g, C, CfgDecl_NAME, name.c_str());
    cdfg_set_node(g, sim_operand_last_member(g, A), DfgPort_DECL, C);
    dsp_add_to_decl_group(g, C);
}

void site_arguments(CdfgGraph *g, CallSite *site) {
    int32_t a = cdfg_get_node(g, site->call, DfgFuncCall_ARGLIST);
    int32_t p = cdfg_get_node(g, site->callee, CfgFunc_ARGLIST);
    for (; a && p; a = cdfg_next(g, a), p = cdfg_next(g, p)) {
        int32_t A = cdx_chain_last(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
        if (!is_var_ref(g, A)) continue;
        int32_t B = cdfg_get_node(g, sim_operand_last_member(g, A), DfgPort_DECL);
        if (!B) continue;
        // Struct arguments are carried member by member elsewhere.
        if (cdfg_get_int(g, B, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) continue;
        float_argument(g, A, B, p);
    }
    copy_map.clear();
}

} // namespace

char *dsp_unique_name(const char *prefix, const char *name) {
    std::string candidate = std::string(prefix) + name;
    for (int counter = 0; cdx_name_exists(candidate.c_str()); ++counter) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.3d", counter);
        candidate = std::string(prefix) + name + suffix;
    }
    cdx_add_name(candidate.c_str());
    return owned_text(candidate);
}

void dsp_set_current_site(CallSite *site) { current_site = site; }

int dsp_make_call_site_table(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    converted_functions.clear();
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) == CFG_FUNCTION && name && file_name && inf_has_function(info, name, file_name))
                converted_functions.insert(f);
        }
    }
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            scanned_function = f;
            scan_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        }
    }
    for (CallSite *s = dsp_call_sites; s; s = s->next) {
        current_site = s;
        site_arguments(g, s);
    }
    current_site = nullptr;
    return 0;
}

void dsp_call_sites_free() {
    while (CallSite *s = dsp_call_sites) {
        dsp_call_sites = s->next;
        delete s;
    }
    current_site = nullptr;
}

int dsp_add_to_decl_group(CdfgGraph *g, int32_t decls) {
    if (!current_site) return 0;
    int32_t G = current_site->declGroup;
    if (!G) {
        int32_t caller = current_site->caller;
        G = cdx_create_node_like(g, CFG_DECLARE_DEF, 0);
        current_site->declGroup = G;
        int32_t N = cdfg_prev(g, caller);
        if (cdfg_kind(g, N) == CFG_FILEINFO) cdfg_set_node(g, N, CfgFileinfo_ELEMENT, G);
        else cdfg_set_next(g, N, G);
        cdfg_set_prev(g, G, N);
        dsp_set_next(g, G, caller);
    }
    if (!decls) return 0;
    int32_t first = cdfg_get_node(g, G, CfgDeclDef_DECL);
    if (first) dsp_set_next(g, cdx_chain_last(g, first), decls);
    else dsp_set_child(g, G, CfgDeclDef_DECL, decls);
    return 0;
}

int32_t dsp_member_chain_end(CdfgGraph *g, int32_t operand, int *hasPointer) {
    int32_t last = operand;
    int pointer = 0;
    for (int32_t n = operand; n; n = cdfg_get_node(g, n, DfgPort_STRSON)) {
        last = n;
        if (cdfg_get_int(g, cdfg_get_node(g, n, DfgPort_DECL), CfgDecl_POINTERCNT) != 0) pointer = 1;
    }
    if (hasPointer) *hasPointer = pointer;
    return last;
}
