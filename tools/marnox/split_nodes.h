// Node builders the statement passes share: assignments, operations,
// variable references and new statements in front of old ones. Every new
// node takes the source position of the node it stands for.
#pragma once

#include <cstdint>
#include <functional>

#include "cdfg.h"

// target = value: a new DFG_EDGE_BLOCKING between the two; returns the edge.
// The target keeps prev 0, as every assignment target does.
int32_t elab_assign(CdfgGraph *g, int32_t target, int32_t value, int32_t position);
// A new DFG_MANAGE_OPERATION naming the expression, unlinked.
int32_t elab_new_operation(CdfgGraph *g, int32_t expression, int32_t position);
// A DFG_OUTPUT_VAR of the declaration.
int32_t elab_write_ref(CdfgGraph *g, int32_t decl, int32_t position);
// A DFG_INPUT_VAR of the declaration behind a new wrapper; returns the wrapper.
int32_t elab_read_ref(CdfgGraph *g, int32_t decl, int32_t position);
// The node behind a new DFG_EDGE_PRESEDENCE; returns the wrapper.
int32_t elab_wrap(CdfgGraph *g, int32_t node, int32_t position);
// A read of what a port writes or reads: a copy with its indices and
// members, output kinds turned into DFG_INPUT_VAR, behind a new wrapper.
int32_t elab_read_copy(CdfgGraph *g, int32_t port);
// A write of the same: a copy with input kinds turned into DFG_OUTPUT_VAR.
int32_t elab_write_copy(CdfgGraph *g, int32_t port);
// The port a wrapped read names (the wrapper's next).
int32_t elab_unwrap(CdfgGraph *g, int32_t node);
// Adds n dereferences to a port.
void elab_add_dereferences(CdfgGraph *g, int32_t port, int32_t n);

// A new CFG_STATE_DATAPATH holding the operation list.
int32_t elab_new_datapath(CdfgGraph *g, int32_t operations, int32_t position);
// if (condition) A; else B; followed by its end: returns the if, whose next
// is the end. The condition is an expression; then_statement() and
// else_statement() make A and B (each may head a chain) once the parts
// exist. The if and its end stand where `position` does, the condition and
// the parts where `part_position` does.
int32_t elab_new_if(CdfgGraph *g, int32_t condition, int32_t position, int32_t part_position,
                    const std::function<int32_t()> &then_statement, const std::function<int32_t()> &else_statement);
// The first node of the chain, at any depth, that is computed whenever the
// chain is (not behind && or ||, nor an alternative of ?:) and that wanted()
// accepts; its holder and the attribute naming it (0 for the holder's next)
// go to *out_holder and *out_attr. Call arguments and indices are searched,
// operands of what wanted() accepts are not. 0 when there is none.
int32_t elab_find_always_computed(CdfgGraph *g, int32_t holder, int32_t attr, int32_t node,
                                  const std::function<bool(int32_t)> &wanted, int32_t *out_holder, int32_t *out_attr);
// Puts the new statement (a single node) in front of the statement: after
// the statement's prev, or first under `owner` when the statement heads its
// chain without naming its owner.
void elab_insert_before(CdfgGraph *g, int32_t statement, int32_t new_statement, int32_t owner);
// The operation list `tail` appended to the list `list` (either may be 0);
// returns the joined list's first operation.
int32_t elab_join_operations(CdfgGraph *g, int32_t list, int32_t tail);

// A call of malloc, calloc or realloc: its cast stays with it.
bool elab_is_allocation_call(CdfgGraph *g, int32_t node);
