/*
 * Maps an extern variable declaration to the declaration that defines it, matching by name across
 * the file-scope declarations of the whole graph. A caller with many queries builds a name table
 * once and asks it; a single query can scan the graph directly. Both routes share one walk and one
 * set of tests, so on an unchanged graph they give the same answer: the first definition in walk
 * order. A declaration that is not an extern variable, has no name or finds no definition comes
 * back as it was.
 */
#include "cdfg_globals.h"

#include <new>
#include <string>
#include <unordered_map>

#include "cdfg_vocab.h"

// The graph is borrowed and must outlive the map. The table is filled once, so definitions added
// after the build are not found.
struct CdxGlobalMap {
    CdfgGraph *graph = nullptr;
    std::unordered_map<std::string, int32_t> definitions; // name -> first defining declaration
};

namespace {

bool is_variable_declaration(CdfgGraph *graph, int32_t decl) {
    return decl > 0 && cdfg_kind(graph, decl) == CFG_DECLARE && cdfg_get_int(graph, decl, CfgDecl_KIND) == DECL_VAR;
}

// Calls visit(decl) for every variable declaration at file scope, files in
// root order, declarations in chain order.
template <typename Visit> void for_each_file_scope_declaration(CdfgGraph *graph, Visit visit) {
    int32_t root = cdfg_find_root(graph);
    if (root <= 0) return;
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file > 0; file = cdfg_next(graph, file)) {
        if (cdfg_kind(graph, file) != CFG_FILEINFO) continue;
        for (int32_t element = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); element > 0;
             element = cdfg_next(graph, element)) {
            if (cdfg_kind(graph, element) != CFG_DECLARE_DEF) continue;
            for (int32_t decl = cdfg_get_node(graph, element, CfgDeclDef_DECL); decl > 0;
                 decl = cdfg_next(graph, decl))
                if (is_variable_declaration(graph, decl)) visit(decl);
        }
    }
}

// A static name belongs to its own file, so it must not satisfy an extern in another one.
bool is_definition(CdfgGraph *graph, int32_t decl) {
    int32_t storage = cdfg_get_int(graph, decl, CfgDecl_CLASS);
    return storage != CDFG_CLASS_EXTERN && storage != CDFG_CLASS_STATIC;
}

bool is_extern(CdfgGraph *graph, int32_t decl) {
    return is_variable_declaration(graph, decl) && cdfg_get_int(graph, decl, CfgDecl_CLASS) == CDFG_CLASS_EXTERN;
}

} // namespace

CdxGlobalMap *cdx_global_map_build(CdfgGraph *graph) {
    CdxGlobalMap *map = new (std::nothrow) CdxGlobalMap;
    if (!map) return nullptr;
    map->graph = graph;
    try {
        for_each_file_scope_declaration(graph, [&](int32_t decl) {
            const char *name = cdfg_get_string(graph, decl, CfgDecl_NAME);
            // emplace keeps an existing entry: if declarations 12 and 40 both define x, x stays at
            // 12.
            if (name && is_definition(graph, decl)) map->definitions.emplace(name, decl);
        });
    } catch (const std::bad_alloc &) {
        delete map;
        return nullptr;
    }
    return map;
}

void cdx_global_map_free(CdxGlobalMap *map) { delete map; }

int32_t cdx_global_map_definition(const CdxGlobalMap *map, int32_t decl) {
    if (!map || !is_extern(map->graph, decl)) return decl;
    const char *name = cdfg_get_string(map->graph, decl, CfgDecl_NAME);
    if (!name) return decl;
    auto found = map->definitions.find(name);
    return found == map->definitions.end() ? decl : found->second;
}

int32_t cdx_global_definition(CdfgGraph *graph, int32_t decl) {
    if (!is_extern(graph, decl)) return decl;
    const char *name = cdfg_get_string(graph, decl, CfgDecl_NAME);
    if (!name) return decl;
    int32_t found = 0;
    for_each_file_scope_declaration(graph, [&](int32_t candidate) {
        // The walk cannot be stopped early, so later candidates are passed over and the first
        // match stands.
        if (found) return;
        const char *other = cdfg_get_string(graph, candidate, CfgDecl_NAME);
        if (other && std::string(other) == name && is_definition(graph, candidate)) found = candidate;
    });
    return found ? found : decl;
}
