// The struct members a module reaches by name. A member that no access in
// the module's body, nor in the design's functions it calls, names is never
// read or written through a struct handed to it (unless a struct is used as
// a whole somewhere there): the caller's value of it must come back from the
// call as it went, not through a format the module's profile never saw it in.
#include <map>
#include <string>
#include <unordered_set>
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

} // namespace

void cdx_members_named(CdfgGraph *g, int32_t function, CdxMemberUse *use) {
    use->names.clear();
    use->whole = false;
    if (!function) return;
    std::multimap<std::string, int32_t> defs = definitions(g);
    std::unordered_set<int32_t> functions{function}, seen;
    std::vector<int32_t> pending{function};
    while (!pending.empty()) {
        int32_t f = pending.back();
        pending.pop_back();
        std::vector<int32_t> stack;
        for (CdfgAttr *a = cdfg_node(g, f)->attrs; a; a = a->next)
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
                const char *name = cdfg_get_string(g, n, DfgFuncCall_NAME);
                auto [from, to] = defs.equal_range(name ? name : "");
                for (auto it = from; it != to; ++it)
                    if (functions.insert(it->second).second) pending.push_back(it->second);
                continue;
            }
            if (!cdx_is_port_kind(kind)) continue;
            int32_t member = cdfg_get_node(g, n, DfgPort_STRSON);
            for (int32_t m = member; m; m = cdfg_get_node(g, m, DfgPort_STRSON))
                if (const char *name = cdfg_get_string(g, m, DfgPort_NAME)) use->names.insert(name);
            // A struct (or a struct member) named without a member of its
            // own: every member may be read or written.
            int32_t decl = cdfg_get_node(g, n, DfgPort_DECL);
            if (!member && decl && cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) use->whole = true;
        }
    }
}

bool cdx_member_named(const CdxMemberUse *use, const char *member) {
    return !use || use->whole || (member && use->names.count(member));
}
