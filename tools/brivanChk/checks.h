// The steps of the checking run, each in a file of its own: the constraint
// directives, the function tree, the checks of the design and the
// information file. The run (run.cpp) calls them in this order:
// chk_attach_constraints, chk_check_prototypes, chk_build_function_tree,
// chk_check_main_args, chk_check_pointer_functions, chk_check_recursion,
// chk_check_constructs, chk_check_outside_calls, chk_check_global_updates,
// then chk_write_info_file and chk_free_module_table.
//
// The checks return 0, or -1 when they reported; the run looks only at the
// error count they leave, except where a comment says otherwise.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "modtab.h"

// ---- Constraint directives in the graph (constraint_directives.cpp) -------------
struct ConstraintDirective;
// 0, or -1 when the constraint file could not be read.
int chk_attach_constraints(CdfgGraph *graph, const char *path);
// The walk that attaches the entries read from the file at path.
int chk_attach_entries(CdfgGraph *graph, const char *path);
int chk_attach_to_call(CdfgGraph *graph, int32_t call);
int chk_attach_to_decl(CdfgGraph *graph, int32_t declaration, const char *keyword, ConstraintDirective *entry,
                       int port);
// The declarations of a chain against the lists of variable directives, for
// the current function or, with file_scope 1, for the function name "$".
int chk_match_decls(CdfgGraph *graph, int32_t first, int file_scope);
// Warning 603 for every entry that matched nothing (scale, float and
// muladd_var entries are not reported).
void chk_report_unmatched_all();

// ---- Function tree (function_tree.cpp) ---------------------------------------------
// Builds the module function table (modtab.h) with the checker's visitors:
// 0, or -1 after its message (no main, no module call); -1 ends the run.
int chk_build_function_tree(CdfgGraph *graph);
// The register pass: the statement walker and the visitor of every call (1
// when it registered a new module).
int chk_scan_statements(CdfgGraph *graph, int32_t first);
int chk_scan_module_call(CdfgGraph *graph, int32_t call);
// The callee pass: the initialiser walker and the clone routine.
int chk_scan_members(CdfgGraph *graph, ModuleEntry *entry, int32_t init);
int32_t chk_clone_function(CdfgGraph *graph, int32_t definition, const char *name);
// The checks of a module's first call: its value used, its arguments.
int chk_check_module_call(CdfgGraph *graph, int32_t call);
// 1 when the definition (with that name and file) is a module or a member.
int chk_in_function_tree(int32_t definition, const char *name, const char *file);
ModuleMember *chk_find_member(ModuleMember *list, int32_t definition, const char *name, const char *file);
// The first member, over all modules, made from the definition (a clone's
// original, or the function itself when it is not cloned); null when none.
ModuleMember *chk_is_clone_original(CdfgGraph *graph, int32_t definition);
ModuleMember *chk_find_member_by_original(ModuleMember *list, int32_t definition);
// The definition node of main found while building the tree; 0 when none.
int32_t chk_main_function();
// The callee of the last evFunc call met; 0 when none.
int32_t chk_evaluation_function();
void chk_free_module_table();

// ---- Directive placement (placement_checks.cpp) -----------------------------------
// 546 for every variable-format directive of a function outside the tree.
int chk_check_directive_placement(CdfgGraph *graph, int32_t function);
int chk_check_decl_placement(CdfgGraph *graph, int32_t declaration);
int chk_check_decl_list(CdfgGraph *graph, int32_t first);
int chk_check_stmt_decls(CdfgGraph *graph, int32_t first);
// 517 for every unpaired translate_off / translate_on, in every function.
int chk_check_translate_pairs(CdfgGraph *graph);
int chk_check_translate_block(CdfgGraph *graph, int32_t first);
int chk_check_translate_off(CdfgGraph *graph, int32_t begin);
int chk_check_translate_on(CdfgGraph *graph, int32_t end);

// ---- Call structure (call_structure_checks.cpp) -----------------------------------
int chk_check_main_args(CdfgGraph *graph);
int chk_check_pointer_functions(CdfgGraph *graph);
int chk_check_recursion(CdfgGraph *graph);

// ---- Construct walk (construct_walk.cpp) ------------------------------------------
int chk_check_constructs(CdfgGraph *graph);

// ---- Declaration checks (decl_checks.cpp) -----------------------------------------
void chk_record_declaration(CdfgGraph *graph, int32_t node);
int chk_check_declarations(CdfgGraph *graph);
void chk_release_declarations(CdfgGraph *graph);
// 1 when it reported, else 0.
int chk_check_pointer_depth(CdfgGraph *graph, int32_t declaration, int32_t parent);

// ---- Declaration directive checks (decl_directive_checks.cpp) ---------------------
int chk_check_decl_directives(CdfgGraph *graph, int32_t declaration);

// ---- Global updates and outside calls (global_update_checks.cpp) ------------------
int chk_check_outside_calls(CdfgGraph *graph);
int chk_check_global_updates(CdfgGraph *graph);

// ---- Prototypes and returns (prototype_checks.cpp) --------------------------------
int chk_check_prototypes(CdfgGraph *graph);
int chk_check_missing_return(CdfgGraph *graph, int32_t function);

// ---- Information file (info_file_writer.cpp) ----------------------------------------
// 0, or -1 after its message (no main, file not written); -1 ends the run.
int chk_write_info_file(CdfgGraph *graph, const char *path);
