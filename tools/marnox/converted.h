// The functions the passes work on: for every file of the root's chain, in
// order, each function the module function table lists under that file.
#pragma once

#include <functional>

#include "cdfg.h"

// Calls visit(function, file name) for each converted function. The next
// function is read after the visit, so a visit may insert nodes in front of
// the current function but must not unlink it.
void elab_for_each_converted(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit);

// Calls visit(part) for each statement list nested directly in a statement:
// the CFG_IF_THEN and CFG_IF_ELSE of an if, the CFG_CASE_ITEM of a case, the
// CFG_LOOP_STAT of a loop. Conditions, labels and loop parts are not lists.
void elab_for_each_nested_list(CdfgGraph *g, int32_t statement, const std::function<void(int32_t)> &visit);
// The first statement of such a part.
int32_t elab_part_statements(CdfgGraph *g, int32_t part);

// Whether the call's first system directive begins with the word module, in
// any case.
bool elab_is_module_call(CdfgGraph *g, int32_t call);
