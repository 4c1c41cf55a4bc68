// Linking the variables of the bit-size error file to their declarations:
// each listed variable's declaration (for a struct member, the member's
// declaration in the variable's struct node) carries a link to its record,
// so that the call insertion recognises an assignment by the declaration the
// assigned operand names.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "erep.h"
#include "walk.h"

namespace {

// Finds the declarations that the error file lists and hangs a record on each one as its user
// pointer. The walk hands over file-scope, parameter, function-level and block-local declarations;
// structs are opened into dotted member paths, and each path is looked up together with the
// current file and function. This vector owns the records while graph nodes hold bare pointers to
// them, so erep_free_links must run while the graph still exists. Later passes read the links
// through erep_link_of.
std::vector<std::unique_ptr<ErepVarLink>> g_links;

class LinkWalk : public ErepWalker {
public:
    using ErepWalker::ErepWalker;

private:
    void file_declarations(int32_t def) override { link_declarations(cdfg_get_node(graph_, def, CfgDeclDef_DECL)); }
    void function_begin(int32_t function) override {
        link_declarations(cdfg_get_node(graph_, function, CfgFunc_ARGLIST));
        link_declarations(cdfg_get_node(graph_, function, CfgFunc_DECLARE));
    }
    // Block-local declarations.
    void statement(int32_t s) override {
        if (cdfg_kind(graph_, s) == CFG_DECLARE_DEF) link_declarations(cdfg_get_node(graph_, s, CfgDeclDef_DECL));
    }

    // A name the error file does not list leaves the declaration without a user pointer, which
    // erep_link_of reports as null.
    void link(int32_t declaration, const char *path) {
        BitErrorMatch match = erep_find_variable(path, file_, function_);
        if (!match.variable) return;
        auto record = std::make_unique<ErepVarLink>();
        record->declaration = declaration;
        record->variable = match.variable;
        record->group_first = match.group_first;
        cdfg_set_user(graph_, declaration, record.get());
        g_links.push_back(std::move(record));
    }

    // Builds the path level by level and links only the leaves: for variable s with struct member
    // a holding b, the lookup is for "s.a.b" and neither s nor s.a gets a link.
    void link_members(int32_t declaration, const std::string &prefix) {
        int32_t structure = cdfg_get_node(graph_, declaration, CfgDecl_STRUCTNODE);
        for (int32_t m = cdfg_get_node(graph_, structure, CfgStruct_MEMBER); m; m = cdfg_next(graph_, m)) {
            if (cdfg_kind(graph_, m) != CFG_DECLARE) continue;
            const char *name = cdfg_get_string(graph_, m, CfgDecl_NAME);
            std::string path = prefix + "." + (name ? name : "");
            if (cdfg_get_int(graph_, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
                link_members(m, path);
            else
                link(m, path.c_str());
        }
    }

    void link_declarations(int32_t first) {
        // The lookup depends on the file name, so declarations met without one are passed over.
        if (!file_) return;
        for (int32_t d = first; d; d = cdfg_next(graph_, d)) {
            if (cdfg_kind(graph_, d) != CFG_DECLARE) continue;
            const char *name = cdfg_get_string(graph_, d, CfgDecl_NAME);
            if (cdfg_get_int(graph_, d, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
                if (name) link(d, name);
            } else if (!erep_struct_from_standard_header(graph_, d)) {
                link_members(d, name ? name : "");
            }
        }
    }
};

// The base name of a path written with "/" or, failing that, with "\".
const char *base_name(const char *path) {
    // The backslash is tried only when there is no "/": "inc\stdio.h" gives "stdio.h", and
    // "a\b/time.h" gives "time.h".
    const char *slash = std::strrchr(path, '/');
    if (!slash) slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

} // namespace

bool erep_struct_from_standard_header(CdfgGraph *graph, int32_t declaration) {
    static const char *const kHeaders[] = {"ctype.h", "math.h",   "signal.h", "stdio.h",
                                           "stdlib.h", "string.h", "time.h",   "unistd.h"};
    // A DFG_SPEC node keeps its struct definition under another attribute than a declaration does,
    // so the kind is tested first.
    int32_t definition = cdfg_kind(graph, declaration) == DFG_SPEC
                             ? cdfg_get_node(graph, declaration, DfgSpec_STRUCTNODE)
                             : cdfg_get_node(graph, declaration, CfgDecl_STRUCTORGNODE);
    const char *file = definition ? cdfg_file_name(graph, definition) : nullptr;
    if (!file) return false;
    const char *base = base_name(file);
    for (const char *header : kHeaders)
        if (std::strcmp(base, header) == 0) return true;
    return false;
}

int erep_link_variables(CdfgGraph *graph) {
    LinkWalk(graph).walk_program();
    return 0;
}

const ErepVarLink *erep_link_of(CdfgGraph *graph, int32_t declaration) {
    // The cast holds only as long as nothing but a link is stored as a declaration's user pointer.
    return declaration ? static_cast<const ErepVarLink *>(cdfg_user(graph, declaration)) : nullptr;
}

void erep_free_links(CdfgGraph *graph) {
    // The pointer is cleared only if it is still this record's own; a declaration linked twice
    // carries the later record, and the earlier one must not wipe it. A null graph just releases
    // the records.
    for (const auto &record : g_links)
        if (graph && cdfg_user(graph, record->declaration) == record.get())
            cdfg_set_user(graph, record->declaration, nullptr);
    g_links.clear();
}
