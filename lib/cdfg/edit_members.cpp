// The struct members a module reaches by name through one of its
// parameters. A member that no access through the parameter names, in the
// module's body or in the design's functions the module hands the parameter
// on to, is never read or written through the struct the caller passed
// (unless the struct is used there as a whole): the caller's value of it must
// come back from the call as it went, not through a format the module's
// profile never saw it in. Accesses to other structs do not count, not even
// to a global of the same type whose members share the names.
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cdfg_edit.h"

namespace {

// The design's definitions by name (a static function of one file and one of
// another with the same name both count).
std::multimap<std::string, int32_t> definitions(CdfgGraph *g) {
    std::multimap<std::string, int32_t> found;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f))
            if (cdfg_kind(g, f) == CFG_FUNCTION)
                if (const char *name = cdfg_get_string(g, f, CfgFunc_NAME)) found.emplace(name, f);
    }
    return found;
}

// Whether the walk goes on through the attribute: owned children only, and
// not into the struct type a declaration names (its members are no accesses,
// and the type may sit in the file's chain beside other functions).
bool owned_child(int32_t kind, int32_t attr) {
    if (cdfg_kind_attr_is_link(kind, attr)) return false;
    if (kind == CFG_DECLARE) return attr == CfgDecl_INIT || attr == CfgDecl_DIMNODE;
    return true;
}

std::string name_of(CdfgGraph *g, int32_t decl) {
    const char *name = decl ? cdfg_get_string(g, decl, CfgDecl_NAME) : nullptr;
    return name ? name : "";
}

// The parameter at the position in the definition's own list; 0 past its end.
int32_t parameter_at(CdfgGraph *g, int32_t function, int position) {
    int32_t p = cdfg_get_node(g, function, CfgFunc_ARGLIST);
    for (; p && position > 0; --position) p = cdfg_next(g, p);
    return p;
}

// One function to walk for accesses through one of its parameters. The
// parameter is known by its declarations (a back end may have replaced the
// one the body's accesses still name) and by its name: within its function
// only the parameter itself is a parameter of that name, whichever of its
// declarations an access names.
struct Walk {
    int32_t function;
    std::set<int32_t> decls;
    std::string name;
};

bool reaches_parameter(CdfgGraph *g, const Walk &w, int32_t decl) {
    if (!decl) return false;
    if (w.decls.count(decl)) return true;
    return cdfg_get_int(g, decl, CfgDecl_KIND) == DECL_ARG && !w.name.empty() && name_of(g, decl) == w.name;
}

bool is_struct(CdfgGraph *g, int32_t decl) {
    return decl && cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
}

} // namespace

void cdx_members_named(CdfgGraph *g, int32_t function, int32_t parameter, int32_t other, CdxMemberUse *use) {
    use->names.clear();
    use->whole = false;
    if (!function || !parameter) return;
    std::multimap<std::string, int32_t> defs = definitions(g);
    std::set<std::pair<int32_t, std::string>> walked;
    Walk first{function, {parameter}, name_of(g, parameter)};
    if (other) first.decls.insert(other);
    std::vector<Walk> pending{first};
    while (!pending.empty() && !use->whole) {
        Walk w = pending.back();
        pending.pop_back();
        if (!walked.insert({w.function, w.name}).second) continue;
        std::unordered_set<int32_t> seen, passed;
        std::vector<int32_t> stack;
        for (CdfgAttr *a = cdfg_node(g, w.function)->attrs; a; a = a->next)
            if (a->kind == ATTR_NODE && owned_child(CFG_FUNCTION, a->id) && a->value.i) stack.push_back(a->value.i);
        while (!stack.empty()) {
            int32_t n = stack.back();
            stack.pop_back();
            CdfgNode *node = cdfg_node(g, n);
            if (!node || !seen.insert(n).second) continue;
            int32_t kind = node->kind;
            if (kind == CFG_FUNCTION || kind == CFG_FILEINFO || kind == CFG_ROOT) continue;
            if (node->next) stack.push_back(node->next);
            // An assignment's target leads to its edge by its next link and
            // hangs under nothing else.
            if (node->prev && cdfg_next(g, node->prev) == n) stack.push_back(node->prev);
            for (CdfgAttr *a = node->attrs; a; a = a->next)
                if (a->kind == ATTR_NODE && owned_child(kind, a->id) && a->value.i) stack.push_back(a->value.i);
            if (kind == DFG_FUNC_CALL) {
                // The parameter (or a member of it) handed to a design
                // function: what that function names through its own
                // parameter counts. Handed anywhere else, it may be used as
                // a whole.
                const char *name = cdfg_get_string(g, n, DfgFuncCall_NAME);
                auto [from, to] = defs.equal_range(name ? name : "");
                int position = 0;
                for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a), ++position) {
                    int32_t port = cdx_unwrap_precedence(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
                    if (!port || !cdx_is_port_kind(cdfg_kind(g, port)) ||
                        !reaches_parameter(g, w, cdfg_get_node(g, port, DfgPort_DECL)))
                        continue;
                    // A member that is no struct (a value, or an array the
                    // callee takes as a plain pointer) is named by the
                    // argument itself; what the callee does with its
                    // parameter touches that member only.
                    int32_t member = port;
                    for (int32_t m = cdfg_get_node(g, port, DfgPort_STRSON); m;
                         m = cdfg_get_node(g, m, DfgPort_STRSON))
                        member = m;
                    if (member != port && !is_struct(g, cdfg_get_node(g, member, DfgPort_DECL))) continue;
                    bool handed = from != to;
                    for (auto it = from; it != to; ++it) {
                        int32_t p = parameter_at(g, it->second, position);
                        if (p && cdfg_kind(g, p) == CFG_DECLARE)
                            pending.push_back({it->second, {p}, name_of(g, p)});
                        else
                            handed = false;
                    }
                    if (handed) passed.insert(port);
                }
                continue;
            }
            if (!cdx_is_port_kind(kind) || cdfg_get_node(g, n, DfgPort_STRPARENT)) continue;
            if (!reaches_parameter(g, w, cdfg_get_node(g, n, DfgPort_DECL))) continue;
            int32_t last = n;
            for (int32_t m = cdfg_get_node(g, n, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON)) {
                if (const char *name = cdfg_get_string(g, m, DfgPort_NAME)) use->names.insert(name);
                last = m;
            }
            // The struct (or a struct member of it) named without a member
            // of its own: every member may be read or written.
            if (!passed.count(n) && (last == n || is_struct(g, cdfg_get_node(g, last, DfgPort_DECL))))
                use->whole = true;
        }
    }
}

bool cdx_member_named(const CdxMemberUse *use, const char *member) {
    return !use || use->whole || (member && use->names.count(member));
}
