// Queries on the variable and pointer tables (qel_work/vartab.lst and
// qel_work/ptrtab.lst) that the profiling inserter and the back ends run:
// pointer relations by source, whether a variable holds a pointer source
// anywhere inside it, per-dimension element indices and dotted member names.
// None of them prints anything; a missing relation is null.
#pragma once

#include "var_table.h"

// As vartab_read, but a missing qel_work/vartab.lst gives null without a
// message (every other failure is reported as vartab_read reports it).
VartabTables *vartab_read_quiet();

// The first line (its first group, of either kind) whose source is named
// `name` and whose relation id is `id`.
PtrtabRelation *ptrtab_find_by_name_and_decl(VartabTables *tables, const char *name, int id);
// Over every group of every line: the first whose source entry's
// declaration is `decl` and which has a target.
PtrtabRelation *ptrtab_find_by_source_decl(VartabTables *tables, int decl);
// The first line of kind "i" whose first group's source is the entry at
// element `index` (-1: the whole variable).
PtrtabRelation *ptrtab_find_by_source_element(VartabTables *tables, const VartabEntry *entry, int index);
// 1 when the variable, one of its elements or (recursively) one of its
// members is a pointer source.
int ptrtab_variable_is_source(VartabTables *tables, const VartabEntry *entry);
// 1 when a member of the entry's member chain for the element (-1: the one
// chain of an entry without dimensions) is a pointer source.
int ptrtab_members_are_source(VartabTables *tables, const VartabEntry *entry, int index);

// Splits a linear element index (innermost dimension fastest) into one index
// per dimension, out[0] outermost; out must hold the entry's dim_count ints.
// -1 for no entry, no dimensions or a negative index (out untouched), and
// for an index beyond the last element (out filled all the same).
int vartab_element_indices(const VartabEntry *entry, int index, int *out);
// The same with the outermost index negated.
int vartab_element_indices_rebased(const VartabEntry *entry, int index, int *out);
// The entry's name with all its parents, outermost first, joined by "."
// (a.b.c), as a new text the caller releases with std::free. Null for no
// entry, or when no_text is set.
char *vartab_dotted_name(VartabTables *tables, const VartabEntry *entry, int no_text = 0);
// The outermost parent of the entry (the entry itself without one).
VartabEntry *vartab_outermost_parent(VartabTables *tables, VartabEntry *entry);
