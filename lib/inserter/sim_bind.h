// Binding converted code to the simulation run-time: text statements and
// shadow transfers, bind statements, the binding walk with its call
// treatments (math rewrite, calls into unconverted code, stack pops), the
// operand walk with the global renaming, index casts, argument initialisers
// and the division list.
//
// Both inserters run these; selvik composes its own binding pass from the
// same steps (its target calls and global bind functions added).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cdfg.h"
#include "info_file.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "var_table.h"

// ---- Run state of the binding (process-wide) ------------------------------------------

// The number printed by every ToShadowData text; 0 unless a caller sets it.
extern int sim_shadow_argument;
// Numbers the element loops "_bvn_i%d" of one declaration's statements.
extern int sim_shadow_loop_counter;
// 0 ordinary; 1 for _main's locals and argument copies of globals; 2 for globals.
extern int sim_bind_naming_mode;
// While set, sim_insert_decl_binds skips declarations of global records.
extern int sim_bind_skip_global;
// The DFG_MANAGE_OPERATION the binding walk is at, and its last datapath.
extern int32_t sim_bind_current_op;
extern int32_t sim_bind_current_datapath;
// Open translate_off regions seen by the binding walk (never reset).
extern int sim_bind_translate_off_depth;

// ---- Text statements and transfers -----------------------------------------------------

// A text statement with the source position of `node`; never flagged.
int32_t sim_make_text_op(CdfgGraph *g, int32_t node, const char *text);
// Links the chain first..last in front of `op` (first takes op's place in
// its list) or, with after 1, behind the last operation of op's list.
void sim_insert_stmts(CdfgGraph *g, int32_t op, int32_t first, int after);
// "x.", "x->" or "(*x)->" by the declaration's pointer depth, then
// FromShadowData(0) (direction 1) or ToShadowData(<shadow argument>) (0).
std::string sim_transfer_text(CdfgGraph *g, int32_t decl, int direction);
void sim_insert_to_shadow(CdfgGraph *g, int32_t decl, int32_t op, int after);
void sim_insert_from_shadow(CdfgGraph *g, int32_t decl, int32_t op, int after, int n);
// Transfer statements of a struct declaration (direction 0 to the shadow,
// 1 back); the first of the chain or 0.
int32_t sim_make_shadow_stmts(CdfgGraph *g, int32_t decl, int direction, const char *path, int arrow);
int32_t sim_make_shadow_stmts_members(CdfgGraph *g, int32_t first_member, int direction, const char *path, int arrow);
void sim_insert_shadow_stmts(CdfgGraph *g, int32_t decl, int32_t op, int direction, int after);
void sim_insert_stt_push(CdfgGraph *g, int32_t function);
void sim_insert_stt_pop(CdfgGraph *g, int32_t op);

// ---- Bind statements ---------------------------------------------------------------------

// The bind statements of a declaration chain as one datapath, first in the
// body of a CFG_FUNCTION owner or right behind an owner statement. Pointer
// depth counts dimensions when count_dims is 1; with `keep`, only the
// declarations it accepts are bound.
void sim_insert_decl_binds(CdfgGraph *g, int32_t owner, int32_t first_decl, int count_dims,
                           const std::function<bool(int32_t)> &keep = {});
int32_t sim_make_bind_stmts(CdfgGraph *g, int32_t decl);
int32_t sim_make_scalar_bind(CdfgGraph *g, const SimDeclRecord *r);
int32_t sim_make_array_bind(CdfgGraph *g, const SimDeclRecord *r, int count);
int32_t sim_make_struct_addr_pairs(CdfgGraph *g, int32_t decl);

// ---- The binding walk --------------------------------------------------------------------

void sim_bind_functions(CdfgGraph *g, InfoTable *info, const char *file_name, int32_t first_element);
void sim_bindwalk_stmts(CdfgGraph *g, int32_t first_statement);
void sim_bindwalk_oplist(CdfgGraph *g, int32_t first_operation);
void sim_bindwalk_expr(CdfgGraph *g, int32_t first_node);
void sim_insert_result_var_call(CdfgGraph *g, int32_t target_port, int rounding);
// The copy of a variable node (members and indices) whose innermost member
// gets one more member of the name: y.f_width.
int32_t sim_member_extended_copy(CdfgGraph *g, int32_t var, const char *member);
// The first node of the statement that holds the node.
int32_t sim_statement_head(CdfgGraph *g, int32_t node);

// Calls into unconverted code.
void sim_wrap_unconverted_call(CdfgGraph *g, int32_t call);
int32_t sim_make_arg_cast(CdfgGraph *g, int32_t var);

// Math calls: 1 when rewritten to the run-time's math library.
struct SimMathRow {
    const char *name;
    const char *replacement; // null: known but unsupported
};
const SimMathRow *sim_math_lookup(const char *name);
int sim_math_rewrite(CdfgGraph *g, int32_t call);

// Dynamic memory: the size variables forced to integers, the shadow
// allocation and the element binds of a malloc, calloc or realloc call.
void sim_dyn_int_args(CdfgGraph *g, int32_t call);
void sim_dyn_bind(CdfgGraph *g, int32_t call);

// ---- Operand walk and global renaming ------------------------------------------------------

using SimPortVisitor = void (*)(CdfgGraph *g, int32_t port);
void sim_opwalk_files(CdfgGraph *g, InfoTable *info, SimPortVisitor visitor);
void sim_opwalk_stmts(CdfgGraph *g, int32_t first_statement, SimPortVisitor visitor);
void sim_opwalk_oplist(CdfgGraph *g, int32_t first_operation, SimPortVisitor visitor);
void sim_opwalk_expr(CdfgGraph *g, int32_t first_node, SimPortVisitor visitor);
void sim_opwalk_decls(CdfgGraph *g, int32_t first_decl, SimPortVisitor visitor);
void sim_rename_global_operand(CdfgGraph *g, int32_t port);
void sim_mark_global_record(CdfgGraph *g, int32_t decl, int value);
void sim_mark_global_record_file(CdfgGraph *g, int32_t decl, int value, const char *file);

// ---- Index casts ----------------------------------------------------------------------------

int sim_insert_index_casts(CdfgGraph *g, InfoTable *info);

// ---- Static-initialisation switches -----------------------------------------------------------

// Set in the main function of the run (sim_main_function), when known.
int sim_make_static_init_switches(CdfgGraph *g);
// A copy of the declaration under the name (no storage class) with a copy of
// its initialiser: the value a restore assigns.
int32_t sim_restore_copy(CdfgGraph *g, int32_t decl, const char *name);
// "name = copy", in element loops over "_bvnCnt%d" for an array.
int32_t sim_restore_stmts(CdfgGraph *g, int32_t decl, const char *name, const char *copy_name);

// ---- Loop counters --------------------------------------------------------------------------

// Reads "<loop node id> <count>" lines (the last line of an id wins); the
// number of lines kept. A missing file keeps none. -1, after a message with
// the file and line, for a line whose id or count is not a whole number from
// 0 to the largest int, or for a NUL byte or an over-long line.
int sim_read_loop_counts(const char *path);
// The count read for a loop node id, 0 when none.
int32_t sim_loop_count_of(int32_t loop);
int sim_loop_cond_contains(int32_t decl);

// ---- Global bind functions ----------------------------------------------------------------

// "_BVN_GLOBAL_BIND_%04d" per file with converted globals (numbered from the
// last file): binds and restores of the file's globals, extern
// redeclarations of argument copies; called at the start of the main
// function (behind its push when it has one), prototypes first. 0.
int sim_make_global_bind_functions(CdfgGraph *g, int32_t main_function);

// ---- Stack-overflow check ---------------------------------------------------------------

// A static signal_handler directly in front of the function in its file.
int sim_make_signal_handler(CdfgGraph *g, int32_t function);
// The block that installs the handler for SIGSEGV (on an alternate signal
// stack), as the first statement of the function.
int sim_insert_sigaction_setup(CdfgGraph *g, int32_t function);

// ---- Pointer relation ---------------------------------------------------------------------

// The member of struct B at the position of `member` in struct A (nested
// structs searched); 0 when A does not hold it.
int32_t sim_struct_member_peer(CdfgGraph *g, int32_t a, int32_t b, int32_t member);
// The declaration an entry denotes; for a dynamic object the receiving
// pointer's declaration, or the member of its struct copy.
int32_t sim_ptr_entry_decl(CdfgGraph *g, const VartabEntry *entry);
// The declaration an allocation call's block is kept in: the one it
// initialises, or the innermost member of the assignment's target; 0 when
// neither.
int32_t sim_allocation_receiver(CdfgGraph *g, int32_t allocation);
PtrTarget *sim_ptr_target_find_in(PtrSource *source, int32_t decl, int object, int index);
PtrTarget *sim_ptr_target_find(int32_t decl, int object, int index);
// The copy declarations of sources and targets (slot, slot[0]) as one chain.
int32_t sim_ptr_pending_chain(CdfgGraph *g);
// The source list, newest first.
PtrSource *sim_ptr_sources();

// ---- The binding pass of the default variant ------------------------------------------

// One call of the user's test bench to a converted function.
struct SimTargetBind {
    int32_t caller;          // the calling CFG_FUNCTION
    int32_t call_operation;  // the call's DFG_MANAGE_OPERATION
    int32_t first_copy;      // first of the copy declarations made for it; 0 none
};
// Static switches and global bind functions in the user's main, global
// renaming, the binding of every file (the test bench as "_main"), for each
// target call the binds of the caller's locals and of its copies (globals
// skipped; naming mode 1) and a pop behind the call, index casts, struct
// copies. 0.
int sim_bind_source_data_with_targets(CdfgGraph *g, InfoTable *info, int32_t user_main,
                                      const std::vector<SimTargetBind> &targets);
