// The passes of the pre-elaborator, in the order elab_run_passes runs them.
// Each works on the whole graph in place and returns 0; none reports failure.
#pragma once

#include "cdfg.h"

// A statement `c ? f(x) : f(y);` choosing module calls becomes the if it
// stands for.
int elab_conditional_module_calls(CdfgGraph *g);
// Loop bodies of converted functions become begin/end blocks.
int elab_statement_to_block(CdfgGraph *g);
// Struct definitions nested in struct definitions move out under tags of
// their own.
int elab_modify_structure(CdfgGraph *g);
// Constant array dimensions and constant expressions.
int elab_fold_declarations(CdfgGraph *g);
int elab_fold_module_functions(CdfgGraph *g);
int elab_fold_main_call_dims(CdfgGraph *g);
// Local initialisers of converted functions become assignment statements.
int elab_init_to_assign(CdfgGraph *g);
// Block-local variables whose names clash get names of their own.
int elab_unique_block_locals(CdfgGraph *g);
// The initialisers of one declaration statement inside a block become
// assignments behind it, by the same rules.
void elab_move_initialisers(CdfgGraph *g, int32_t declare_def);
// Declarations that a later case label of their switch jumps past move in
// front of the switch, in every function.
int elab_hoist_case_declarations(CdfgGraph *g);
// Calls marked `roll` get their own copies of the called function.
int elab_roll_instances(CdfgGraph *g);
// `?:` whose alternatives may only run when chosen (calls, divisions,
// indexed or pointer reads) become ifs in converted functions.
int elab_guarded_conditionals(CdfgGraph *g);
// && and || whose right operand computes floating-point values become int
// flags computed in front by ifs, in converted functions.
int elab_logic_flags(CdfgGraph *g);
// One assignment per operation; side effects of conditions pulled out.
int elab_split_expressions(CdfgGraph *g);
// Chained assignments split, parenthesis runs shrunk, `?:` branches typed.
int elab_remake_dfg(CdfgGraph *g);
// Every operation of a datapath statement gets a statement of its own.
int elab_split_datapath(CdfgGraph *g);
// Float operands of `*` and `/` copied into temporaries.
int elab_mul_div_temporaries(CdfgGraph *g);
// Directives of struct variables pushed down to their members.
int elab_split_inout_directives(CdfgGraph *g);

// The whole sequence, from the conditional module calls to the directive
// push-down; with debug on, each group's progress line before it.
void elab_run_passes(CdfgGraph *g, bool debug);
