// The functions the passes work on: for every file of the root's chain, in
// order, each function the module function table lists under that file.
#pragma once

#include <functional>

#include "cdfg.h"

// Calls visit(function, file name) for each converted function. The next
// function is read after the visit, so a visit may insert nodes in front of
// the current function but must not unlink it.
void elab_for_each_converted(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit);
