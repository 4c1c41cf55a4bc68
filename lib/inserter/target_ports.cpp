// Target modules, argument ports and the port list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "sim_ports.h"
#include "tabread.h"
#include "toolkit.h"

// Collects the calls marked with a module directive and the port descriptions read from a list
// file. sim_collect_target_calls appends a TargetModule for each such call it finds, and
// sim_make_argument_ports then gives these modules one port per argument, so it has to run second.
// sim_read_port_list fills the separate sim_port_modules, which sim_port_module_find searches by
// call node id. Both lists own their entries until the matching free function empties them.
std::vector<TargetModule *> sim_target_modules;
std::vector<PortModule *> sim_port_modules;
int32_t sim_main_function = 0;
int32_t sim_main_file = 0;

namespace {

// The position of the walk: file and caller stay fixed for a function, while statement is updated
// at each CFG_STATE_DATAPATH before its operations are scanned.
struct CollectState {
    InfoTable *info;
    const char *file_name;
    const char *caller_name;
    int32_t statement;
};

bool is_variable_reference(int32_t kind) {
    return kind == DFG_INPUT_PORT || kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_PORT || kind == DFG_OUTPUT_VAR;
}

void test_call(CdfgGraph *g, int32_t call, const CollectState &s) {
    int32_t callee = cdfg_jump(g, call);
    if (!callee || !sim_info_names_callee(g, s.info, callee)) return;
    for (int32_t d = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE); d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        // Just the first six characters are compared, and sim_module_evfunc_name receives the
        // whole text. The first directive that matches ends the search, so a call yields at most
        // one module here.
        if (!text || std::strncmp(text, "module", 6)) continue;
        TargetModule *m = sim_target_module_new(call, callee, s.file_name, s.caller_name);
        m->statement = s.statement;
        m->evfunc = sim_module_evfunc_name(text);
        sim_target_modules.push_back(m);
        return;
    }
}

// Right operands only; calls inside call arguments are not visited.
void scan_operation(CdfgGraph *g, int32_t first, const CollectState &s) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) scan_operation(g, cdfg_get_node(g, n, DfgOpe_RIGHT), s);
        else if (kind == DFG_FUNC_CALL) test_call(g, n, s);
    }
}

void walk_statements(CdfgGraph *g, int32_t first, CollectState &s) {
    for (int32_t st = first; st; st = cdfg_next(g, st)) {
        switch (cdfg_kind(g, st)) {
        case CFG_STATE_DATAPATH:
            s.statement = st;
            for (int32_t m = cdfg_get_node(g, st, CfgDatapath_OPELIST); m; m = cdfg_next(g, m))
                scan_operation(g, cdfg_get_node(g, m, DfgOpeman_OPE), s);
            break;
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, st, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) walk_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG), s);
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) walk_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG), s);
            }
            break;
        case CFG_STATE_CASE:
            for (int32_t item = cdfg_get_node(g, st, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) walk_statements(g, cdfg_get_node(g, item, CfgCaseItem_CFG), s);
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, st, CfgLoopBegin_CFG); part; part = cdfg_next(g, part))
                if (cdfg_kind(g, part) == CFG_LOOP_STAT) walk_statements(g, cdfg_get_node(g, part, CfgLoopStat_CFG), s);
            break;
        default: break;
        }
    }
}

// Gives 1 for out, 2 for inout and 0 for every other word, in included.
int direction_of(const char *word) {
    if (!std::strcmp(word, "out")) return 1;
    if (!std::strcmp(word, "inout")) return 2;
    return 0;
}

// A port owns its element and member ports, so they are freed recursively before the port.
void free_port(TargetPort *p) {
    if (!p) return;
    tk_free(p->rate_text);
    tk_free(p->evfunc);
    for (TargetPort *e : p->element_ports) free_port(e);
    for (TargetPort *m : p->member_ports) free_port(m);
    delete p;
}

} // namespace

// Both results are reset first, so a graph without a main leaves them at 0 and not at an earlier
// graph's nodes.
void sim_find_main(CdfgGraph *g) {
    sim_main_function = sim_main_file = 0;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) == CFG_FUNCTION && name && !std::strcmp(name, "main")) {
                sim_main_function = f;
                sim_main_file = file;
                return;
            }
        }
}

// Without an information table, or for a callee that is not a CFG_FUNCTION, the answer is true.
// Otherwise the callee needs a name and a file, and the table must list that pair.
bool sim_info_names_callee(CdfgGraph *g, InfoTable *info, int32_t callee) {
    if (!info || !callee || cdfg_kind(g, callee) != CFG_FUNCTION) return true;
    const char *name = cdfg_get_string(g, callee, CfgFunc_NAME);
    const char *file = cdfg_file_name(g, callee);
    return name && file && inf_has_function(info, name, file);
}

// Appends to sim_target_modules without clearing it, so a second run needs sim_target_modules_free
// first.
void sim_collect_target_calls(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        CollectState s{info, cdfg_get_string(g, file, CfgFileinfo_NAME), nullptr, 0};
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            s.caller_name = name && !std::strcmp(name, "__main") ? "main" : name;
            walk_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG), s);
        }
    }
}

void sim_make_argument_ports(CdfgGraph *g) {
    for (TargetModule *m : sim_target_modules) {
        for (int32_t arg = cdfg_get_node(g, m->call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
            int32_t ref = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
            int32_t member = ref;
            // Follows the member links to the innermost one: for an argument a.b.c, ref is the
            // node of a and member that of c. Without members the two are the same node.
            if (is_variable_reference(cdfg_kind(g, ref)))
                for (int32_t s = cdfg_get_node(g, ref, DfgPort_STRSON); s; s = cdfg_get_node(g, s, DfgPort_STRSON))
                    member = s;
            m->arg_ports.push_back(sim_target_port_new(arg, ref, member, 0));
        }
        size_t i = 0;
        // Arguments and parameters are paired by position, and a node that is not a CFG_DECLARE
        // uses up no argument. With three arguments and two declared parameters, the third port
        // keeps decl 0.
        for (int32_t p = cdfg_get_node(g, m->callee, CfgFunc_ARGLIST); p && i < m->arg_ports.size();
             p = cdfg_next(g, p)) {
            if (cdfg_kind(g, p) != CFG_DECLARE) continue;
            m->arg_ports[i++]->decl = p;
        }
    }
}

// Each $port or $global line belongs to the latest $port_def above it; lines before the first
// $port_def and lines with too few words are ignored. Braces, commas, colons and semicolons count
// as separators, so they never end up in a word.
int sim_read_port_list(const char *path) {
    TabReader r;
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) {
        std::printf("selvik:Error:Cat't open '%s'\n", path);
        return -1;
    }
    int got;
    while ((got = tabread_next(&r)) > 0) {
        char *w[5] = {};
        int n = tk_split(5, w, r.text, " ,\t\n\r{}:;");
        if (n >= 2 && !std::strcmp(w[0], "$port_def")) {
            // An instance is named by its function and its call's node id.
            const char *u = std::strrchr(w[1], '_');
            int number = 0;
            if (!u || tabread_i32(&r, u + 1, "the call's node id after the instance name's last '_'", 0, INT32_MAX,
                                  &number) != 0) {
                if (!u) tabread_refuse(&r, "the instance name %.60s has no '_' before its call's node id", w[1]);
                // Leaves through the same exit as a read error, so the message is printed once and
                // the reader is closed.
                got = -1;
                break;
            }
            auto *m = new PortModule{tk_strdup(w[1]), number, {}};
            // Inserting at the front keeps the current instance at front(), where the port lines
            // below add their entries. The list thus runs in reverse file order, and for a
            // repeated number sim_port_module_find returns the later definition.
            sim_port_modules.insert(sim_port_modules.begin(), m);
        } else if (!sim_port_modules.empty() && ((n >= 3 && !std::strcmp(w[0], "$port")) ||
                                                 (n >= 4 && !std::strcmp(w[0], "$global")))) {
            // The second character tells $global from $port. A line "$port out y" becomes an entry
            // with name y, direction 1 and no text; a $global line also stores its fourth word as
            // text.
            bool global = w[0][1] == 'g';
            auto *e = new PortEntry{global ? 1 : 0, tk_strdup(w[2]), global ? tk_strdup(w[3]) : nullptr, 0,
                                    direction_of(w[1]), nullptr};
            sim_port_modules.front()->entries.push_back(e);
        }
    }
    if (got < 0) std::printf("selvik:Error: %s\n", r.message);
    tabread_close(&r);
    return got < 0 ? -1 : 0;
}

PortModule *sim_port_module_find(int number) {
    for (PortModule *m : sim_port_modules)
        if (m->number == number) return m;
    return nullptr;
}

// The names are kept as pointers and not freed with the module, so the strings must outlive it.
// Fields not set here start at zero, and the caller adds the module to the list.
TargetModule *sim_target_module_new(int32_t call, int32_t callee, const char *file_name, const char *caller_name) {
    auto *m = new TargetModule{};
    m->call = call;
    m->callee = callee;
    m->file_name = file_name;
    m->caller_name = caller_name;
    return m;
}

TargetPort *sim_target_port_new(int32_t argument, int32_t arg_ref, int32_t member_ref, int32_t decl) {
    auto *p = new TargetPort{};
    p->argument = argument;
    p->arg_ref = arg_ref;
    p->member_ref = member_ref;
    p->decl = decl;
    // The rate is taken from the options at this moment, so they must be set before ports are
    // made.
    p->rate_unit = sim_opt.erate_unit;
    p->rate = sim_opt.erate_value;
    return p;
}

// Releases the modules with their argument and global ports; the graph nodes they refer to are
// left alone.
void sim_target_modules_free() {
    for (TargetModule *m : sim_target_modules) {
        tk_free(m->evfunc);
        for (TargetPort *p : m->arg_ports) free_port(p);
        for (TargetPort *p : m->global_ports) free_port(p);
        delete m;
    }
    sim_target_modules.clear();
}

// Pointers obtained from sim_port_module_find are invalid after this.
void sim_port_list_free() {
    for (PortModule *m : sim_port_modules) {
        for (PortEntry *e : m->entries) {
            tk_free(e->name);
            tk_free(e->text);
            delete e;
        }
        tk_free(m->name);
        delete m;
    }
    sim_port_modules.clear();
}
