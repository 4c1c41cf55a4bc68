// The functions the passes work on: for every file of the root's chain, in
// order, each function the module function table lists under that file.
#pragma once

#include <functional>
#include <string>

#include "cdfg.h"

// Calls visit(function, file name) for each converted function. The next
// function is read after the visit, so a visit may insert nodes in front of
// the current function but must not unlink it.
void elab_for_each_converted(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit);

// Calls visit(function) for each function of the design's files that has a
// body, converted or not, under the same rule for the next function.
void elab_for_each_function(CdfgGraph *g, const std::function<void(int32_t)> &visit);

// Calls visit(part) for each statement list nested directly in a statement:
// the CFG_IF_THEN and CFG_IF_ELSE of an if, the CFG_CASE_ITEM of a case, the
// CFG_LOOP_STAT of a loop. Conditions, labels and loop parts are not lists.
void elab_for_each_nested_list(CdfgGraph *g, int32_t statement, const std::function<void(int32_t)> &visit);
// The first statement of such a part.
int32_t elab_part_statements(CdfgGraph *g, int32_t part);

// Whether the call's first system directive begins with the word module, in
// any case.
bool elab_is_module_call(CdfgGraph *g, int32_t call);

// Calls visit(node) for each node of the chain from `first` and, depth
// first, for every node they own (not the declarations a port names nor
// other links); a member's value counts as owned, and so does an
// assignment's target.
void elab_walk_owned(CdfgGraph *g, int32_t first, const std::function<void(int32_t)> &visit);

// The name with the lowest three-digit counter ("<name>%03d") that `taken`
// refuses.
std::string elab_unused_name(const std::string &name, const std::function<bool(const char *)> &taken);
