// selvik: the simulation inserter of the bit-size phase whose test bench is
// the user's own main. The shared first half lives in lib/inserter; this
// tool adds the rework of main (target and evaluation calls), the argument
// format links and its pass sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdfg.h"
#include "info_file.h"
#include "mev_builders.h"

struct SimDeclRecord;

// ---- The program ---------------------------------------------------------------------

// The tool's entry; the exit status (0 or -1).
int mev_main(int argc, char **argv);
// The command line into sim_opt; 0, or -1 after its message (no usage).
int mev_parse_options(int argc, char **argv);
// qel_work/simopt.txt; 0, or -1 after the writer's message.
int mev_write_options(const char *path);
// The signal handler and its set-up in the user's _main (nothing without main); 0.
int mev_insert_stack_check(CdfgGraph *g);

// ---- Target and evaluation calls in the user's main ---------------------------------

struct TargetCall {
    int32_t callee;     // the called function's definition; 0 when it has no body
    int32_t call;       // the DFG_FUNC_CALL
    int32_t caller;     // the CFG_FUNCTION holding the statement
    int32_t operation;  // the statement's DFG_MANAGE_OPERATION holding the call
    int32_t statement;  // the CFG_STATE_DATAPATH
    int32_t file;       // the CFG_FILEINFO holding the caller
    int32_t copy_decls; // first declaration of the call's copy holder; 0 none
    char *file_name;    // owned
    char *caller_name;  // owned; the name during the scan ("main" for the user's main)
    TargetCall *next;
};

struct EvaluationCall {
    int32_t call;
    int32_t operation;
};

// One argument of the target call being reworked.
struct TargetArg {
    int32_t arg;       // the DFG_PORT_INFO
    int32_t expr;      // its signal chain
    int32_t arg_decl;  // declaration the argument finally names (innermost member); 0 none
    int32_t param;     // the callee's parameter in the same position; 0 none
};

// Last call found first.
extern TargetCall *mev_target_calls;
// In the order found.
extern std::vector<EvaluationCall> mev_evaluation_calls;
// The user's main (renamed _main), 0 when the design has none.
extern int32_t mev_main_function;

// The pass "Changing main function"; 0.
int mev_change_main_function(CdfgGraph *g, InfoTable *info);
// The argument rework of one target call; 0.
int mev_rework_target_call(CdfgGraph *g, TargetCall *call);
// The argument table of the call being reworked (empty outside a rework).
const std::vector<TargetArg> &mev_target_args();
// Direction of a declaration passed to the current target call: 1 input,
// 2 output, 0 both ways or not stated.
int mev_arg_direction(CdfgGraph *g, int32_t decl);
// Direction the input/output/inout directives of a parameter give (same codes).
int mev_param_direction(CdfgGraph *g, int32_t param);
// prefix+name when undeclared, else prefix_name_NNN; joins the declared
// names; the caller frees it.
char *mev_unique_name(const char *prefix, const char *name);

// Clears the plain local variable of the function where it is declared
// ("_BVNSIM_Clear(x)"), once, when it starts without a value: the call's
// ports read it before the bench may have written it.
void mev_clear_if_unwritten(CdfgGraph *g, int32_t function, int32_t decl);

// The rework context of the current target call.
void mev_holder_add_decl(CdfgGraph *g, int32_t decl);
int mev_holder_has_decl(CdfgGraph *g, int32_t decl);
void mev_pending_decl_add(int32_t decl);
int32_t mev_arg_copy_find(int32_t decl);
void mev_arg_copy_add(int32_t decl, int32_t copy);
TargetCall *mev_current_call();

// The reworks of one argument (entry of the argument table).
void mev_rework_struct_arg(CdfgGraph *g, TargetCall *call, const TargetArg &arg, int param_is_pointer);
void mev_rework_pointer_arg(CdfgGraph *g, TargetCall *call, const TargetArg &arg);

void mev_target_calls_free();

// ---- Steps of "Bind source data" -------------------------------------------------------

// Source binding of the default variant; 0.
int mev_bind_source_data(CdfgGraph *g, InfoTable *info);
// Global double/fixed conversions around target calls; 0.
int mev_convert_target_globals(CdfgGraph *g, InfoTable *info);
// Argument formats linked to value parameters of target calls; 0.
int mev_copy_target_args(CdfgGraph *g);
int mev_link_call_arg_formats(CdfgGraph *g, TargetCall *call);
int mev_link_struct_arg_formats(CdfgGraph *g, int32_t arg_decl, int32_t param_decl);
// The members of a struct copy and those of the struct pointer that reaches
// the copied object become one group each (groups already made are joined).
int mev_join_struct_groups(CdfgGraph *g, int32_t copy_decl, int32_t pointer_decl);
int mev_link_arg_format(CdfgGraph *g, int32_t arg_decl, int32_t param_decl);

// ---- Shadow transfers and statements around a target call ------------------------------

// "X->FromShadowData(0)" in front of the current target call's operation and
// "X->ToShadowData(1)" behind the last operation of its list, as the
// direction asks (0 both, 1 in, 2 out).
void mev_shadow_transfers(CdfgGraph *g, int32_t decl, int direction);
// "X.FromShadowData(0)" / "X->ToShadowData(1)" ... by X's pointer depth (the
// copy-out texts of the target-call passes hand back with argument 1).
std::string mev_transfer_text(CdfgGraph *g, int32_t decl, int from);
// Links a new statement (or operation) directly behind another.
void mev_insert_statement_after(CdfgGraph *g, int32_t statement, int32_t fresh);
// Links a new statement in front of a statement of a body.
void mev_insert_statement_before(CdfgGraph *g, int32_t statement, int32_t fresh);

// Sets the overflow and rounding arguments of the binds made for argument
// copies from their records (after the update pass).
void mev_update_bind_modes(CdfgGraph *g);
// The call "name(number, [count,] ovf, [rnd,] (void*)source)" from the
// record (count only when above 0; with take_address the source's innermost
// operand gets the address mark); its modes are set again by that update.
int32_t mev_make_bind_call(CdfgGraph *g, const char *name, const SimDeclRecord *r, int count, int32_t source,
                           int take_address, int32_t position);

// ---- Pointer-argument copies ---------------------------------------------------------------

// The copy of the target that a pointer argument reaches, bound and
// transferred around the call; the declaration the argument is to name, or 0.
int32_t mev_make_pointer_arg_copy(CdfgGraph *g, int32_t param, int32_t operand, int direction);
// The element of its array of pointers that a pointer-to-pointer parameter
// reaches (0 for other parameters): the argument points there in the copy.
int mev_pointer_arg_offset(CdfgGraph *g, int32_t param);
// The slot of a PtrTarget that keeps its converted copy for the run (the
// relation's copy declaration, slot 0, which the shared pointer passes read as
// such), and the work slots that mark its copy-in and copy-out statements as
// made.
constexpr int kTargetCopySlot = 0;
constexpr int kTargetInMadeSlot = 1;
constexpr int kTargetOutMadeSlot = 2;
// The "_bvntmp_CA_" copy of a declaration, declared with the call's copies.
int32_t mev_make_ca_copy(CdfgGraph *g, int32_t decl);
// The pointer-relation lookup the copies use (the shared one; tests put
// relations of their own here).
struct PtrSource;
using MevSourceFinder = PtrSource *(*)(int32_t decl, int member_key, int elem_index, const char *index_path);
extern MevSourceFinder mev_ptr_source_find;

// The innermost member operand takes the place of the whole member path in
// the argument's expression chain.
void mev_replace_operand(CdfgGraph *g, int32_t op, int32_t inner);

// ---- Struct arguments -------------------------------------------------------------------------

// The statements tying a struct copy to the bench's struct around the current call.
void mev_make_struct_arg_stmts(CdfgGraph *g, int32_t copy, int direction, int by_pointer, const char *param_name);
// The member-wise form for a struct with pointer members: binds of the
// copy's members to the bench's, transfers, and the copies the pointer
// members reach; the statements around the current call.
void mev_make_struct_member_stmts(CdfgGraph *g, int32_t user_decl, int32_t copy, int32_t user_operand, int direction,
                                  int by_pointer, const char *param_name);
// The copy of the struct a struct-pointer argument reaches; the declaration
// the argument is to name, or 0.
int32_t mev_make_struct_ptr_arg_copy(CdfgGraph *g, int32_t param, int32_t operand, int direction);
// Forgets which targets the previous call bound and moved: each call binds
// and moves the data its struct arguments reach.
void mev_struct_copies_new_call();
// The same after the last call, and the saved pointers' names forgotten:
// nothing of this run's relation or graph is kept.
void mev_struct_copies_done();
// A statement of the member-wise transfers of a struct declaration (from
// the shadow: 1, to it: 0), with loops over its dimensions; 0 for none.
int32_t mev_struct_transfer_statement(CdfgGraph *g, int32_t decl, int from, int32_t position);
// Member visitor of the member directive lookups: the member's own first
// directive, then the one the varname table holds for its path.
void mev_apply_member_directive(CdfgGraph *g, int32_t member, const char *path);
