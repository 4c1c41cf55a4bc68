// Constraint directives in the graph: every entry of the constraint file's
// directive section becomes a directive node on the call or declaration it
// names, as if it had been written in the source. The run writes the graph
// back afterwards, so the pre-elaborator and every later tool see them.
// Entries that name nothing in the design draw warning 603.
#include <cstring>
#include <string>
#include <unordered_map>

#include "cdfg_edit.h"
#include "checker.h"
#include "checks.h"
#include "constraint_file.h"
#include "messages.h"
#include "toolkit.h"

namespace {

// The walk's place: the file and function being walked, and the constraint
// file whose path and lines the new nodes carry.
std::string g_file;
std::string g_function;
const char *g_path = nullptr;
// Every top-level function definition with the name of its file.
std::unordered_map<int32_t, std::string> *g_definitions = nullptr;

using FindVariable = ConstraintDirective *(*)(const char *, const char *, const char *);
using FindFunction = ConstraintDirective *(*)(const char *, const char *);

bool same_text(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// A new directive node of the system's own type placed at the entry's line
// of the constraint file, hung at the end of the owner's directive chain.
void add_directive(CdfgGraph *g, int32_t owner, int32_t attr, const std::string &text, int line) {
    int32_t node = cdx_create_node_like(g, INFO_DIRECTIVE, 0);
    cdfg_set_int(g, node, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
    cdfg_set_string(g, node, DfgDirective_STR, text.c_str());
    cdfg_set_file_name(g, node, g_path);
    cdfg_set_line(g, node, line);
    if (int32_t chain = cdfg_get_node(g, owner, attr)) {
        cdfg_append(g, chain, node);
    } else {
        cdfg_set_node(g, owner, attr, node);
        cdfg_set_prev(g, node, owner);
    }
}

// Whether the extra text holds the word "varname".
bool names_variable(const char *extra) {
    std::string copy = extra;
    char *words[64];
    int n = tk_split(64, words, copy.data(), " \t\n\r=;");
    for (int i = 0; i < n; ++i)
        if (std::strcmp(words[i], "varname") == 0) return true;
    return false;
}

void build_index(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        const char *name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION) g_definitions->emplace(e, name ? name : "");
    }
}

// Calls are searched in the expression that starts at the operation of a
// statement's entry, along the next links and through operands: a call
// standing alone, as an assigned value or inside an operation. The
// arguments of a call are not searched.
void search_calls(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            search_calls(g, cdfg_get_node(g, n, DfgOpe_LEFT));
            search_calls(g, cdfg_get_node(g, n, DfgOpe_RIGHT));
            search_calls(g, cdfg_get_node(g, n, DfgOpe_COND));
            break;
        case DFG_FUNC_CALL: chk_attach_to_call(g, n); break;
        default: break;
        }
    }
}

void attach_in_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: chk_match_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL), 0); break;
        case CFG_STATE_DATAPATH:
            for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op))
                search_calls(g, cdfg_get_node(g, op, DfgOpeman_OPE));
            break;
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) attach_in_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) attach_in_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) attach_in_statements(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
                if (cdfg_kind(g, p) == CFG_LOOP_STAT) attach_in_statements(g, cdfg_get_node(g, p, CfgLoopStat_CFG));
            break;
        default: break;
        }
    }
}

// The keyword lists searched for a declaration, in this order.
struct DeclarationList {
    const char *keyword;
    FindVariable find;
    int port;
};
const DeclarationList kDeclarationLists[] = {
    {"fixedP", ctf_find_fixedp, 0}, {"int", ctf_find_int, 0},       {"input", ctf_find_input, 1},
    {"output", ctf_find_output, 1}, {"inout", ctf_find_inout, 1},   {"scale", ctf_find_scale, 0},
    {"float", ctf_find_float, 0},   {"muladd_var", ctf_find_muladd_var, 0},
};

// The lists searched for a call: the first list with an entry for the
// callee decides.
struct CallList {
    const char *keyword;
    FindFunction find;
};
const CallList kCallLists[] = {
    {"module", ctf_find_module}, {"evFunc", ctf_find_evfunc},   {"roll", ctf_find_roll},
    {"unmodule", ctf_find_unmodule}, {"unroll", ctf_find_unroll},
};

std::string call_directive_text(const char *keyword, const ConstraintDirective *entry) {
    std::string k = keyword;
    if ((k == "module" || k == "unmodule") && entry->extra) return k + " " + entry->extra;
    return k;
}

bool call_has_directive(CdfgGraph *g, int32_t call, const char *keyword) {
    size_t length = std::strlen(keyword);
    for (int32_t d = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE); d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (cdfg_get_int(g, d, DfgDirective_TYPE) == CDFG_DIRE_BRIVAN && text && std::strncmp(text, keyword, length) == 0)
            return true;
    }
    return false;
}

void report_unmatched(ConstraintDirective *list) {
    for (ConstraintDirective *e = list; e; e = e->next)
        if (!e->matched) chk_message(W_NO_TARGET, g_path, e->line);
}

} // namespace

int chk_attach_to_decl(CdfgGraph *g, int32_t decl, const char *keyword, ConstraintDirective *entry, int port) {
    entry->matched = 1;
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    const char *extra = entry->extra;
    std::string argument;
    if (port && cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        // A port directive on a structure names the structure's variable.
        if (extra) argument = (name && !names_variable(extra)) ? std::string("varname=") + name + " " + extra : extra;
        else argument = name ? std::string("varname=") + name : "";
    } else {
        argument = extra ? extra : " ";
    }
    add_directive(g, decl, CfgDecl_DIRECTIVE, std::string(keyword) + " " + argument, entry->line);
    return 0;
}

int chk_attach_to_call(CdfgGraph *g, int32_t call) {
    int32_t callee = cdfg_jump(g, call);
    auto found = g_definitions->find(callee);
    if (!callee || found == g_definitions->end()) return 0;
    const char *file = found->second.c_str();
    const char *function = cdfg_get_string(g, callee, CfgFunc_NAME);
    for (const CallList &list : kCallLists) {
        ConstraintDirective *entry = list.find(file, function);
        if (!entry) continue;
        entry->matched = 1;
        // Every call of the function gets the directive, unless it has the
        // same kind of directive from the source already.
        if (!call_has_directive(g, call, list.keyword))
            add_directive(g, call, DfgFuncCall_DIRECTIVE, call_directive_text(list.keyword, entry), entry->line);
        return 0;
    }
    return 0;
}

int chk_match_decls(CdfgGraph *g, int32_t first, int file_scope) {
    const char *file = g_file.c_str();
    const char *function = file_scope ? "$" : g_function.c_str();
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        const char *name = cdfg_get_string(g, d, CfgDecl_NAME);
        if (!name) continue;
        for (const DeclarationList &list : kDeclarationLists) {
            for (ConstraintDirective *e = list.find(file, function, name); e; e = e->next)
                if (same_text(e->file, file) && same_text(e->function, function) && same_text(e->variable, name))
                    chk_attach_to_decl(g, d, list.keyword, e, list.port);
        }
    }
    return 0;
}

int chk_attach_entries(CdfgGraph *g, const char *path) {
    std::unordered_map<int32_t, std::string> definitions;
    g_definitions = &definitions;
    g_path = path;
    build_index(g);
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        g_file = chk_text_of(g, file, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            switch (cdfg_kind(g, e)) {
            case CFG_FUNCTION:
                g_function = chk_text_of(g, e, CfgFunc_NAME);
                chk_match_decls(g, cdfg_get_node(g, e, CfgFunc_ARGLIST), 0);
                chk_match_decls(g, cdfg_get_node(g, e, CfgFunc_DECLARE), 0);
                attach_in_statements(g, cdfg_get_node(g, e, CfgFunc_STARTCFG));
                break;
            case CFG_DECLARE_DEF: chk_match_decls(g, cdfg_get_node(g, e, CfgDeclDef_DECL), 1); break;
            default: break;
            }
        }
    }
    g_definitions = nullptr;
    return 0;
}

void chk_report_unmatched_all() {
    for (ConstraintDirective *list : {ctf_module_list(), ctf_evfunc_list(), ctf_roll_list(), ctf_unmodule_list(),
                                      ctf_unroll_list(), ctf_fixedp_list(), ctf_int_list(), ctf_input_list(),
                                      ctf_output_list(), ctf_inout_list()})
        report_unmatched(list);
}

int chk_attach_constraints(CdfgGraph *graph, const char *path) {
    ctf_set_mode(1, 0);
    if (ctf_read_file(path) != 0) {
        chk_message(E_READ_FILE, path);
        ctf_free_all();
        return -1;
    }
    chk_attach_entries(graph, path);
    chk_report_unmatched_all();
    ctf_free_all();
    g_path = nullptr;
    return 0;
}
