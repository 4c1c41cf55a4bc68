/*
 * Answers lookups on the loaded variable and pointer tables by scanning their linked records; the
 * tables themselves are not changed. Whether a variable holds a pointer source is found by mutual
 * recursion: a variable asks about each of its elements, an element about its members, and each
 * member is tested as a variable again. The remaining functions work on one entry's dimensions or
 * parent links.
 */
#include "table_queries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

VartabTables *vartab_read_quiet() {
    // Probing first keeps vartab_read from being called, and from reporting, when the file is
    // missing.
    FILE *probe = std::fopen("./qel_work/vartab.lst", "r");
    if (!probe) return nullptr;
    std::fclose(probe);
    return vartab_read();
}

PtrtabRelation *ptrtab_find_by_name_and_decl(VartabTables *tables, const char *name, int id) {
    if (!tables || !name) return nullptr;
    for (PtrtabRelation *r : tables->lines)
        if (r->id == id && r->source && r->source->name && std::strcmp(r->source->name, name) == 0) return r;
    return nullptr;
}

PtrtabRelation *ptrtab_find_by_source_decl(VartabTables *tables, int decl) {
    if (!tables) return nullptr;
    // One line can carry several groups, linked by next; a group without a target is passed over.
    for (PtrtabRelation *line : tables->lines)
        for (PtrtabRelation *r = line; r; r = r->next)
            if (r->source && r->source->decl_id == decl && r->target) return r;
    return nullptr;
}

PtrtabRelation *ptrtab_find_by_source_element(VartabTables *tables, const VartabEntry *entry, int index) {
    if (!tables || !entry) return nullptr;
    for (PtrtabRelation *r : tables->lines)
        if (r->kind == 1 && r->source && r->source->number == entry->number && r->source_index == index) return r;
    return nullptr;
}

int ptrtab_members_are_source(VartabTables *tables, const VartabEntry *entry, int index) {
    for (VartabEntry *m = vartab_member_chain(entry, index); m; m = m->sibling)
        if (ptrtab_variable_is_source(tables, m)) return 1;
    return 0;
}

int ptrtab_variable_is_source(VartabTables *tables, const VartabEntry *entry) {
    if (!entry) return 0;
    // An entry with dimensions is tested only element by element, never with index -1, which
    // stands for an undimensioned one.
    if (entry->dim_count > 0) {
        int count = vartab_element_count(entry);
        for (int e = 0; e < count; ++e)
            if (ptrtab_find_by_source_element(tables, entry, e) || ptrtab_members_are_source(tables, entry, e))
                return 1;
        return 0;
    }
    return ptrtab_find_by_source_element(tables, entry, -1) || ptrtab_members_are_source(tables, entry, -1) ? 1 : 0;
}

int vartab_element_indices(const VartabEntry *entry, int index, int *out) {
    if (!entry || entry->dim_count <= 0 || index < 0) return -1;
    // With dims 2 and 3, index 5 gives 2, then 1, and leaves 0; index 7 gives 1, then 0, and
    // leaves 1, so it lies beyond the last element.
    for (int d = entry->dim_count - 1; d >= 0; --d) {
        out[d] = index % entry->dims[d];
        index /= entry->dims[d];
    }
    return index > 0 ? -1 : 0;
}

int vartab_element_indices_rebased(const VartabEntry *entry, int index, int *out) {
    if (!entry || entry->dim_count <= 0 || index < 0) return -1;
    int status = vartab_element_indices(entry, index, out);
    out[0] = -out[0];
    return status;
}

char *vartab_dotted_name(VartabTables *, const VartabEntry *entry, int no_text) {
    if (!entry || no_text) return nullptr;
    std::vector<const VartabEntry *> path;
    for (const VartabEntry *e = entry; e; e = e->parent) path.push_back(e);
    std::string text;
    // The path was gathered innermost first, so it is read backwards, with no dot before the
    // outermost name.
    for (size_t i = path.size(); i-- > 0;) {
        if (i + 1 < path.size()) text += '.';
        text += path[i]->name ? path[i]->name : "";
    }
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

VartabEntry *vartab_outermost_parent(VartabTables *, VartabEntry *entry) {
    while (entry && entry->parent) entry = entry->parent;
    return entry;
}
