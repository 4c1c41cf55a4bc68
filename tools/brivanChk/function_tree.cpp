// The function tree of the checking run: the functions called under a
// `module` directive and every function they reach are converted; the
// checks of the design look at exactly these. The table is the
// pre-elaborator's module function table, built with the checker's own
// visitors: the first call of each module is checked for its arguments and
// for the use of its value, and prefixed modules get clones as they will in
// the pre-elaborator (kept in memory only: the graph was written back before).
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "checker.h"
#include "checks.h"
#include "messages.h"
#include "toolkit.h"

namespace {

int32_t g_main = 0;
int32_t g_evaluation = 0;
// Set while the calls of a plain initialiser are visited.
bool g_in_initialiser = false;

bool same_text(const char *a, const char *b) { return (a && b) ? std::strcmp(a, b) == 0 : a == b; }

// The next word of a directive text cut at the delimiters (each word may end
// at other delimiters); `rest` moves on after it.
const char *cut_word(char *&rest, const char *delimiters) {
    char *fields[2] = {nullptr, nullptr};
    if (!rest || tk_split_rest(2, fields, rest, delimiters) < 1) {
        rest = nullptr;
        return nullptr;
    }
    rest = fields[1];
    return fields[0];
}

int32_t find_main(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION && same_text(cdfg_get_string(g, e, CfgFunc_NAME), "main")) return e;
    }
    return 0;
}

// The module calls in plain initialisers of a declaration chain (brace
// lists are the register walk's): a call's value that initialises a
// declaration is refused like an assigned one, and the module is still
// registered so the design is not also told it has no module call.
void scan_initialisers(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (!init || cdfg_kind(g, init) == CFG_MEMBER_LIST) continue;
        g_in_initialiser = true;
        modtab_scan_expr(g, init);
        g_in_initialiser = false;
    }
}

void register_modules(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) != CFG_FUNCTION) continue;
            scan_initialisers(g, cdfg_get_node(g, e, CfgFunc_DECLARE));
            chk_scan_statements(g, cdfg_get_node(g, e, CfgFunc_STARTCFG));
        }
    }
}

int module_return_check(CdfgGraph *g, int32_t call) {
    int32_t before = cdfg_kind(g, cdfg_prev(g, call));
    if (before != DFG_EDGE_BLOCKING && before != DFG_EDGE_NONBLOCKING) return 0;
    chk_message(E_MODULE_RETURN, chk_file_of(g, call), cdfg_line(g, call));
    return -1;
}

// One argument that names a variable: the reference and its member
// references in turn.
int module_reference_check(CdfgGraph *g, int32_t call, int32_t reference) {
    const CheckSettings &s = chk_settings();
    for (int32_t r = reference; r; r = cdfg_get_node(g, r, DfgPort_STRSON)) {
        int32_t decl = cdfg_get_node(g, r, DfgPort_DECL);
        int32_t pointers = cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
        int32_t dims = cdfg_get_int(g, decl, CfgDecl_DIMCNT);
        if (pointers > 0 && dims > 0) {
            if (!s.check_module_pointer_args) {
                chk_check_pointer_depth(g, decl, 0);
                return 0;
            }
            chk_message(E_MODULE_ARG_POINTER_ARRAY, chk_file_of(g, call), cdfg_line(g, call),
                        chk_text_of(g, decl, CfgDecl_NAME));
            return -1;
        }
        if (pointers > 0) {
            if (s.check_module_pointer_args) {
                chk_message(E_MODULE_ARG_POINTER, chk_file_of(g, call), cdfg_line(g, call));
                return -1;
            }
            // The address of a pointer variable (f(&p)): the module may move
            // the caller's pointer, which no later phase can follow.
            if (cdfg_get_int(g, r, DfgPort_ADDRFLG) && !cdfg_get_node(g, r, DfgPort_STRSON)) {
                chk_message(E_MODULE_ARG_POINTER_ADDRESS, chk_file_of(g, call), cdfg_line(g, call),
                            chk_text_of(g, decl, CfgDecl_NAME));
                return -1;
            }
            chk_check_pointer_depth(g, decl, 0);
        }
    }
    return 0;
}

// The variables an argument's expression reads, in order, each once.
void variables_in(CdfgGraph *g, int32_t first, std::vector<std::string> &names) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            variables_in(g, cdfg_get_node(g, n, DfgOpe_LEFT), names);
            variables_in(g, cdfg_get_node(g, n, DfgOpe_RIGHT), names);
            variables_in(g, cdfg_get_node(g, n, DfgOpe_COND), names);
            break;
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR: {
            const char *name = chk_text_of(g, cdfg_get_node(g, n, DfgPort_DECL), CfgDecl_NAME);
            if (*name && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
            break;
        }
        default: break;
        }
    }
}

// "argument 2 (from x, k)" for each computed argument, joined into one text.
std::string describe_arguments(const std::vector<std::pair<int, std::vector<std::string>>> &computed) {
    std::string text;
    for (size_t i = 0; i < computed.size(); ++i) {
        if (i > 0) text += i + 1 == computed.size() ? " and " : ", ";
        text += "argument " + std::to_string(computed[i].first);
        const std::vector<std::string> &names = computed[i].second;
        for (size_t k = 0; k < names.size(); ++k) text += (k == 0 ? " (from " : ", ") + names[k];
        if (!names.empty()) text += ")";
    }
    return text;
}

// Without -mev the driver runs with -amdl: the module is replayed alone
// from the values recorded at its calls, and only numeric ports and the
// tables right behind a struct port's pointer members are recorded. Other
// arguments would reach the replayed module empty or dangling, so they are
// refused here rather than judged on a wrong result.
bool pointer_member_below(CdfgGraph *g, int32_t struct_node, int depth, std::vector<int32_t> &seen) {
    if (!struct_node || std::find(seen.begin(), seen.end(), struct_node) != seen.end()) return false;
    seen.push_back(struct_node);
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0) {
            if (depth > 0) return true;
            continue;
        }
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT &&
            pointer_member_below(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), depth + 1, seen))
            return true;
    }
    return false;
}

bool has_pointer_member(CdfgGraph *g, int32_t struct_node) {
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m))
        if (cdfg_kind(g, m) == CFG_DECLARE && cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0) return true;
    return false;
}

// Why the argument cannot be replayed, or null. `value` is the argument's
// last operand.
const char *replay_refusal(CdfgGraph *g, int32_t parameter, int32_t value) {
    if (cdx_is_text_declaration(g, parameter)) return "text is not recorded, so the replayed call would get none";
    if (cdfg_get_int(g, parameter, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return nullptr;
    int32_t type = cdfg_get_node(g, parameter, CfgDecl_STRUCTNODE);
    std::vector<int32_t> seen;
    if (pointer_member_below(g, type, 0, seen))
        return "the data behind the pointer members of its inner structs is not recorded";
    int kind = cdfg_kind(g, value);
    int32_t named = (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) ? cdfg_get_node(g, value, DfgPort_DECL) : 0;
    bool several =
        named && (cdfg_get_int(g, named, CfgDecl_POINTERCNT) > 0 || cdfg_get_int(g, named, CfgDecl_DIMCNT) > 0);
    if (several && has_pointer_member(g, type))
        return "it is a pointer variable or an array whose structs hold pointer members, whose data is not "
               "recorded";
    return nullptr;
}

int module_replay_check(CdfgGraph *g, int32_t call) {
    if (chk_settings().evaluation_mode) return 0;
    int32_t callee = cdfg_jump(g, call);
    if (!callee) return 0;
    int result = 0;
    int32_t parameter = cdfg_get_node(g, callee, CfgFunc_ARGLIST);
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg && parameter; arg = cdfg_next(g, arg)) {
        if (cdfg_kind(g, arg) != DFG_PORT_INFO) continue;
        while (parameter && cdfg_kind(g, parameter) != CFG_DECLARE) parameter = cdfg_next(g, parameter);
        if (!parameter) break;
        int32_t value = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        if (const char *why = replay_refusal(g, parameter, value)) {
            chk_message(E_MODULE_ARG_NOT_REPLAYED, chk_file_of(g, call), cdfg_line(g, call),
                        chk_text_of(g, parameter, CfgDecl_NAME), chk_text_of(g, call, DfgFuncCall_NAME), why);
            result = -1;
        }
        parameter = cdfg_next(g, parameter);
    }
    return result;
}

int module_args_check(CdfgGraph *g, int32_t call) {
    int result = 0;
    int position = 0;
    // One message per call names every argument that is computed.
    std::vector<std::pair<int, std::vector<std::string>>> computed;
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
        if (cdfg_kind(g, arg) != DFG_PORT_INFO) continue;
        ++position;
        int32_t value = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        switch (cdfg_kind(g, value)) {
        case DFG_OPERATION:
            computed.emplace_back(position, std::vector<std::string>{});
            variables_in(g, value, computed.back().second);
            result = -1;
            break;
        case DFG_FUNC_CALL:
            chk_message(E_MODULE_ARG_CALL, chk_file_of(g, call), cdfg_line(g, call));
            result = -1;
            break;
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR: result |= module_reference_check(g, call, value); break;
        default: break;
        }
    }
    if (!computed.empty())
        chk_message(E_MODULE_ARG_OPERATION, chk_file_of(g, call), cdfg_line(g, call),
                    describe_arguments(computed).c_str(), chk_text_of(g, call, DfgFuncCall_NAME));
    return result;
}

} // namespace

int chk_check_module_call(CdfgGraph *graph, int32_t call) {
    return module_return_check(graph, call) | module_args_check(graph, call) | module_replay_check(graph, call);
}

int chk_scan_module_call(CdfgGraph *g, int32_t call) {
    int32_t callee = cdfg_jump(g, call);
    if (!callee) return 0;
    const char *text = nullptr;
    if (!cdx_find_directive(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE), CDFG_DIRE_BRIVAN, &text) || !text)
        return 0;
    std::string copy = text;
    char *rest = copy.data();
    const char *first = cut_word(rest, " \t,");
    if (!first) return 0;
    if (g_in_initialiser) {
        if (std::strcmp(first, "module") != 0) return 0;
        chk_message(E_MODULE_RETURN, chk_file_of(g, call), cdfg_line(g, call));
    } else if (std::strcmp(first, "evFunc") == 0) {
        g_evaluation = callee;
        return 0;
    }
    if (std::strcmp(first, "module") != 0 || modtab_find_module(callee)) return 0;
    // Only the first call met of a module registers it (with its prefix)
    // and is checked; a module may be called any number of times.
    ModuleEntry *entry =
        modtab_new_module(callee, cdfg_get_string(g, callee, CfgFunc_NAME), cdfg_file_name(g, callee));
    const char *key = cut_word(rest, " =:\t,");
    if (key && std::strcmp(key, "prefix") == 0)
        if (const char *prefix = cut_word(rest, " =:\t,")) entry->prefix = tk_strdup(prefix);
    modtab_add_module(entry);
    chk_check_module_call(g, call);
    return 1;
}

int chk_scan_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_DECLARE_DEF) scan_initialisers(g, cdfg_get_node(g, s, CfgDeclDef_DECL));
        modtab_scan_statement(g, s);
    }
    return 0;
}

// A plain initialiser runs in the converted function like any other
// expression, so the functions it calls belong to the tree, as they do in
// the pre-elaborator's table; brace lists are walked member by member.
int chk_scan_members(CdfgGraph *g, ModuleEntry *entry, int32_t init) { return modtab_scan_initialiser(g, entry, init); }

int32_t chk_clone_function(CdfgGraph *g, int32_t definition, const char *name) {
    int32_t after = cdfg_next(g, definition);
    cdfg_set_next(g, definition, 0);
    cdx_copy_remap = 1;
    int32_t copy = cdx_copy_subtree(g, definition);
    cdx_copy_remap = 0;
    cdx_clear_copy_map(g);
    cdfg_set_next(g, definition, after);
    cdfg_set_string(g, copy, CfgFunc_NAME, name);
    cdfg_insert_after(g, definition, copy);
    return copy;
}

int chk_build_function_tree(CdfgGraph *graph) {
    g_main = find_main(graph);
    if (!g_main) {
        chk_message(E_NO_MAIN);
        return -1;
    }
    modtab_set_hooks(ModtabHooks{chk_scan_statements, chk_scan_module_call, chk_scan_members, chk_clone_function});
    register_modules(graph);
    if (!modtab_head()) {
        chk_message(E_NO_MODULE);
        return -1;
    }
    if (!g_evaluation && chk_settings().evaluation_mode) chk_message(E_NO_EVFUNC);
    modtab_collect_callees(graph);
    return 0;
}

ModuleMember *chk_find_member(ModuleMember *list, int32_t definition, const char *name, const char *file) {
    for (ModuleMember *m = list; m; m = m->next)
        if (m->used == definition && same_text(m->name, name) && same_text(m->file, file)) return m;
    return nullptr;
}

int chk_in_function_tree(int32_t definition, const char *name, const char *file) {
    for (ModuleEntry *e = modtab_head(); e; e = e->next) {
        if (e->definition == definition && same_text(e->name, name) && same_text(e->file, file)) return 1;
        if (chk_find_member(e->members, definition, name, file)) return 1;
    }
    return 0;
}

ModuleMember *chk_find_member_by_original(ModuleMember *list, int32_t definition) {
    for (ModuleMember *m = list; m; m = m->next)
        if (m->base == definition) return m;
    return nullptr;
}

ModuleMember *chk_is_clone_original(CdfgGraph *, int32_t definition) {
    for (ModuleEntry *e = modtab_head(); e; e = e->next)
        if (ModuleMember *m = chk_find_member_by_original(e->members, definition)) return m;
    return nullptr;
}

int32_t chk_main_function() { return g_main; }
int32_t chk_evaluation_function() { return g_evaluation; }

void chk_free_module_table() { modtab_free(); }
