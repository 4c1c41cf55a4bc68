// Constant evaluation on the graph: an operation whose operands are
// constants becomes one new constant behind a parenthesis node, at the
// operation's source position (1 + 2 becomes (3)). The folded operation and
// its operands stay in the graph, unlinked once the caller has put the
// replacement in their place.
//
// Functions that return a replacement return 0 when nothing was folded. The
// caller stores a replacement where the folded node was (cfold_place) and
// makes the holder its prev, except for an assignment edge, whose prev is
// its target.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "constant_value.h"

// Puts a replacement into the owner's attribute and makes the owner its prev
// (not for a DFG_EDGE_BLOCKING, whose prev stays its target).
void cfold_place(CdfgGraph *g, int32_t owner, int32_t attr, int32_t replacement);
// The same for a replacement that takes the owner's next link.
void cfold_place_next(CdfgGraph *g, int32_t owner, int32_t replacement);

// The first node along next links from the node that is not a parenthesis.
int32_t cfold_strip_parens(CdfgGraph *g, int32_t node);

// One DFG_OPERATION whose operands (through parentheses) are constants;
// the operands themselves are not folded first.
int32_t cfold_operation(CdfgGraph *g, int32_t operation);
// The operator of the operation on constant operands.
int32_t cfold_unary(CdfgGraph *g, int32_t operation, int32_t operand);
int32_t cfold_pair(CdfgGraph *g, int32_t operation, int32_t left, int32_t right);
// An operation tree, innermost operations first; operands are entered only
// where they are operations themselves (not through parentheses).
int32_t cfold_expression(CdfgGraph *g, int32_t node);

// Declaration level; each returns 0.
// Dimensions, struct members and initialiser of a CFG_DECLARE.
int cfold_declaration(CdfgGraph *g, int32_t decl);
// The dimension expressions; a dimension that folds to a constant gets its
// size (DfgDim_CNT) from it.
int cfold_dimensions(CdfgGraph *g, int32_t decl);
// The member declarations of the declaration's own struct copy.
int cfold_struct_members(CdfgGraph *g, int32_t decl);
// The element expressions of a brace-list initialiser, nested lists entered.
int cfold_init_list(CdfgGraph *g, int32_t chain);
