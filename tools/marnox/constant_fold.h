// The pieces of the constant folding passes (the passes themselves are in
// passes.h): folding along expression chains and statement operations, and
// the table of the globals that converted functions use.
#pragma once

#include <cstdint>

#include "cdfg.h"

// Folds in place along the chain from the node; returns the replacement of
// the last operation at the chain's own level that folded (0 for none), for
// the caller to put where the chain began.
int32_t cfold_walk(CdfgGraph *g, int32_t node);
// Folds the target part of an assignment, from `first` up to the edge.
void cfold_target(CdfgGraph *g, int32_t edge, int32_t first);
// Folds the expression of one DFG_MANAGE_OPERATION.
void cfold_statement_op(CdfgGraph *g, int32_t element);

// One global declaration and whether a converted function uses it; the
// records exist only while elab_fold_module_functions runs.
struct GlobalUseRecord {
    int32_t decl;
    int used;
    GlobalUseRecord *next;
};

// A record for every global declaration of every file, newest first.
int guse_build(CdfgGraph *g);
// Marks the records of the globals that converted functions read or write.
int guse_mark(CdfgGraph *g);
// Folds the declarations of the marked globals.
int guse_fold_used(CdfgGraph *g);
int guse_free(CdfgGraph *g);
// The records, newest first (for tests).
GlobalUseRecord *guse_records();
