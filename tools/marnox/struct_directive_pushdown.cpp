// Struct directive push-down: directives written on a struct variable reach
// the members later tools look at. A port directive naming a member path
// with `varname` is copied to that member; a `float` directive gives every
// float and double member a "float" directive of its own.
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "modtab.h"
#include "passes.h"
#include "toolkit.h"

namespace {

struct PathEntry {
    int32_t directive;
    std::string path;
};

struct PushDown {
    CdfgGraph *g;
    std::vector<PathEntry> table; // per struct variable, in order of entry
    bool float_flag = false;

    void append_directive(int32_t decl, int32_t type, const char *text) {
        int32_t d = cdx_create_node_like(g, INFO_DIRECTIVE, 0); // no source position
        cdfg_set_int(g, d, DfgDirective_TYPE, type);
        cdfg_set_string(g, d, DfgDirective_STR, text);
        int32_t first = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE);
        if (!first) {
            cdfg_set_node(g, decl, CfgDecl_DIRECTIVE, d);
            cdfg_set_prev(g, d, decl);
        } else {
            cdfg_append(g, cdx_chain_last(g, first), d);
        }
    }

    void visit_members(int32_t var, const std::string &prefix) {
        int32_t structure = cdfg_get_node(g, var, CfgDecl_STRUCTNODE);
        for (int32_t m = cdfg_get_node(g, structure, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
            if (cdfg_kind(g, m) != CFG_DECLARE) continue;
            const char *name = cdfg_get_string(g, m, CfgDecl_NAME);
            std::string path = prefix + "." + (name ? name : "??");
            int32_t valtype = cdfg_get_int(g, m, CfgDecl_VALTYPE);
            if (valtype == DECL_VALTYPE_STRUCT) {
                visit_members(m, path);
                continue;
            }
            for (const PathEntry &e : table) {
                if (e.path != path) continue;
                append_directive(m, cdfg_get_int(g, e.directive, DfgDirective_TYPE),
                                 cdfg_get_string(g, e.directive, DfgDirective_STR));
                break;
            }
            if (float_flag && (valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE))
                append_directive(m, CDFG_DIRE_BRIVAN, "float");
        }
    }

    static bool is_struct(CdfgGraph *g, int32_t decl) {
        return cdfg_kind(g, decl) == CFG_DECLARE && cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    }

    std::string var_name(int32_t var) {
        const char *name = cdfg_get_string(g, var, CfgDecl_NAME);
        return name ? name : "??";
    }

    // Port directives and `float` directives of three words or more.
    void port_directives(int32_t var) {
        table.clear();
        float_flag = false;
        for (int32_t d = cdfg_get_node(g, var, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
            const char *text = cdfg_get_string(g, d, DfgDirective_STR);
            if (!text) continue;
            std::string copy = text;
            char *words[30];
            int n = tk_split(30, words, copy.data(), " \t:=\n\r");
            if (n < 3) continue;
            if (!std::strcmp(words[0], "input") || !std::strcmp(words[0], "output") || !std::strcmp(words[0], "inout")) {
                for (int i = 1; i + 1 < n; ++i) {
                    if (std::strcmp(words[i], "varname") != 0) continue;
                    table.push_back({d, words[i + 1]});
                    break;
                }
            } else if (!std::strcmp(words[0], "float")) {
                float_flag = true;
            }
        }
        if (!table.empty() || float_flag) visit_members(var, var_name(var));
        table.clear();
        float_flag = false;
    }

    void float_directives(int32_t var) {
        for (int32_t d = cdfg_get_node(g, var, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
            const char *text = cdfg_get_string(g, d, DfgDirective_STR);
            if (!text || std::strncmp(text, "float", 5) != 0) continue;
            float_flag = true;
            visit_members(var, var_name(var));
            float_flag = false;
            return;
        }
    }

    void both_steps(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d))
            if (is_struct(g, d)) port_directives(d);
        float_steps(first);
    }

    void float_steps(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d))
            if (is_struct(g, d)) float_directives(d);
    }
};

} // namespace

int elab_split_inout_directives(CdfgGraph *g) {
    PushDown pass{g, {}};
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FILEINFO) continue;
        const char *file = cdfg_get_string(g, f, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) == CFG_FUNCTION && modtab_contains(cdfg_get_string(g, e, CfgFunc_NAME), file)) {
                pass.both_steps(cdfg_get_node(g, e, CfgFunc_ARGLIST));
                pass.float_steps(cdfg_get_node(g, e, CfgFunc_DECLARE));
            } else if (cdfg_kind(g, e) == CFG_DECLARE_DEF) {
                pass.both_steps(cdfg_get_node(g, e, CfgDeclDef_DECL));
            }
        }
    }
    return 0;
}
