// The global conversion module of the default-variant inserters: file-scope
// variables that both unconverted code and the code a call reaches use are
// carried between their double and converted forms around the call by
// generated functions. Here: the walk over function bodies with a caller's
// operand visitor (unconverted functions, or everything a call reaches), the
// list of globals one call reaches, and the builders of the conversion
// functions, their prototypes and calls. selvik and the DSP back end share it.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "info_file.h"
#include "sim_decl_table.h"

// ---- The walk -------------------------------------------------------------------------

struct MevWalk;
// An operand met by the walk: read (written 0) or assigned (written 1).
using MevOperandVisitor = void (*)(CdfgGraph *g, int32_t operand, int written, const MevWalk *walk);
// A call met by the walk (the walk goes on behind it).
using MevCallVisitor = void (*)(CdfgGraph *g, int32_t call, const MevWalk *walk);

struct MevWalk {
    MevOperandVisitor operand;
    MevCallVisitor call;  // null: the expression walk of every argument
    void *context;        // the caller's
};

void mev_walk_statements(CdfgGraph *g, int32_t first, const MevWalk *walk);
void mev_walk_operations(CdfgGraph *g, int32_t first, const MevWalk *walk);
void mev_walk_expression(CdfgGraph *g, int32_t first, const MevWalk *walk);
void mev_walk_declarations(CdfgGraph *g, int32_t first, const MevWalk *walk);
// The expression walk of the signal of every argument of a call.
void mev_walk_call_arguments(CdfgGraph *g, int32_t call, const MevWalk *walk);

// Bodies and local declarations (not parameters) of every function of the
// file's element chain that the information table does not list.
void mev_walk_unconverted_functions(CdfgGraph *g, InfoTable *info, const char *file_name, int32_t first_element,
                                    const MevWalk *walk);
// The same over every file of the graph.
void mev_walk_unconverted_files(CdfgGraph *g, InfoTable *info, const MevWalk *walk);

// ---- Globals reached by one call --------------------------------------------------------

struct TargetGlobal {
    int32_t decl;
    MemberListEntry *entry;
    int written;        // assigned, or passed to a call as a pointer
    int read;           // used in any other way
    int port_direction; // of the last input/output/inout directive; 0 none
    TargetGlobal *next;
};
// Newest first.
extern TargetGlobal *mev_target_globals;

// Walks the callee's body and, once each, every function defined in the
// design that it reaches through calls; every operand whose declaration is
// in the global declaration list gets its TargetGlobal.
void mev_collect_target_globals(CdfgGraph *g, int32_t callee);
void mev_target_globals_free();

// ---- Conversion functions -----------------------------------------------------------------

// A CFG_FUNCTION "%s_%s" of the prefix and the declaration's name, returning
// void, without parameters or body, appended to the file's element chain.
int32_t mev_make_conv_function(CdfgGraph *g, int32_t decl, int32_t file, const char *prefix);
// A prototype of the function in front of the local declarations of `caller`.
void mev_add_conv_prototype(CdfgGraph *g, int32_t function, int32_t caller);
// A call of the function as an operation of its own, behind (after 1) or in
// front of (after 0) the operation.
void mev_insert_conv_call(CdfgGraph *g, int32_t function, int32_t operation, int after);
