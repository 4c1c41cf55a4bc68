// Operand and statement builders of the default-variant inserters' argument
// copies, and the saved-pointer declarations ("_oRg_" + name) that a copy of
// a self-referencing struct reads through. selvik and the DSP back end share
// them.
#pragma once

#include <cstdint>

#include "cdfg.h"

// The innermost member operand (the operand itself without members).
int32_t mev_last_member(CdfgGraph *g, int32_t operand);
// A DFG_DIMENSION whose node is the decimal constant of the index.
int32_t mev_make_index_dim(CdfgGraph *g, int index);
// Reshapes a copy's declaration to hold `count` elements: one dimension of
// that size from 2 on, a scalar below.
void mev_set_element_count(CdfgGraph *g, int32_t decl, int count);
// A DFG_INPUT_VAR naming the declaration (element `index` when 0 or more);
// with a base, a copy of the base with it as the innermost member.
int32_t mev_make_member_operand(CdfgGraph *g, int32_t base, int32_t decl, int index);
// A CFG_STATE_DATAPATH whose one operation holds the expression chain that
// starts at `first` (the operation names `named`, a node of that chain).
int32_t mev_make_datapath(CdfgGraph *g, int32_t first, int32_t named);
// A CFG_STATE_DATAPATH assigning "NULL" to a copy of the operand.
int32_t mev_make_null_assignment(CdfgGraph *g, int32_t operand);
// A CFG_STATE_DATAPATH assigning a copy of b to a copy of a.
int32_t mev_make_assignment_stmt(CdfgGraph *g, int32_t a, int32_t b);
// The saved-pointer declaration of a declaration, made on first use; 0 for
// a declaration without name.
int32_t mev_orig_copy_decl(CdfgGraph *g, int32_t decl);
// The saved-pointer declarations made so far as one chain (newest first);
// the list is emptied. 0 when none.
int32_t mev_orig_copies_chain(CdfgGraph *g);
// 1 when the declaration has a struct origin and a node of the operand's
// member chain before its last has a declaration of the same origin.
int mev_member_chain_has_struct(CdfgGraph *g, int32_t operand, int32_t decl);
