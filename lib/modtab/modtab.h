// The module function table: which functions the system converts. A
// function called under a `module` directive is a module; every function it
// reaches through calls is a member of it and is converted with it. A module
// with a prefix gets its own copies (clones) of the functions it reaches,
// named "<prefix>_<name>", so the originals stay as they are for every other
// caller.
//
// The pre-elaborator builds the table with modtab_build; the input checker
// links the same code and drives the register and callee walks with visitors
// of its own through ModtabHooks.
#pragma once

#include <cstdint>

#include "cdfg.h"

// One function reached from a module.
struct ModuleMember {
    int32_t used;  // the definition the calls now reach (a clone, or the base itself)
    int32_t base;  // the definition the calls named before any redirection
    char *name;    // the name the calls use (the clone's name for a clone)
    char *file;    // the base definition's source file name
    ModuleMember *next;
};

// One function called under a `module` directive.
struct ModuleEntry {
    int32_t definition; // the CFG_FUNCTION called under the directive
    char *name;
    char *file;         // the definition node's source file name
    char *prefix;       // null when the directive gave none
    ModuleMember *members; // newest first
    ModuleEntry *next;
};

// ---- The table (one per process, newest entry first) --------------------------

// The head of the table: the module registered last.
ModuleEntry *modtab_head();
ModuleEntry *modtab_new_module(int32_t definition, const char *name, const char *file);
void modtab_add_module(ModuleEntry *entry);
ModuleEntry *modtab_find_module(int32_t definition);
ModuleMember *modtab_new_member(int32_t used, int32_t base, const char *name, const char *file);
void modtab_add_member(ModuleEntry *entry, ModuleMember *member);
ModuleMember *modtab_find_member(ModuleMember *list, int32_t base, const char *name, const char *file);
// modtab_find_member over the lists of all entries, from the head.
ModuleMember *modtab_find_clone(int32_t base, const char *name, const char *file);
// 1 when an entry, or a member of any entry, has exactly this name and file.
int modtab_contains(const char *name, const char *file);
// A new member in front of the first module's list: 1, or 0 and nothing
// when the table is empty.
int modtab_add_to_first_module(int32_t used, int32_t base, const char *name, const char *file);
void modtab_free();

// ---- Walks -------------------------------------------------------------------------

// What a tool plugs into the walks. The defaults are the pre-elaborator's;
// the input checker sets its own before it walks.
struct ModtabHooks {
    // Register pass: the statement walker that nested statement lists are
    // handed back to, and the visitor of every call met.
    int (*scan_statements)(CdfgGraph *g, int32_t first);
    int (*scan_call)(CdfgGraph *g, int32_t call);
    // Callee pass: the walker of a declaration's initialiser, and the routine
    // that makes a prefixed clone (returns the clone's node).
    int (*scan_initialiser)(CdfgGraph *g, ModuleEntry *entry, int32_t init);
    int32_t (*clone_function)(CdfgGraph *g, int32_t definition, const char *name);
};

ModtabHooks modtab_default_hooks();
void modtab_set_hooks(const ModtabHooks &hooks);

// Register pass, callee pass and prototype pass, in this order; 0.
int modtab_build(CdfgGraph *g);
int modtab_register_modules(CdfgGraph *g);
int modtab_collect_callees(CdfgGraph *g);
int modtab_dup_prototypes(CdfgGraph *g);

// The pre-elaborator's register statement walker and call visitor.
int modtab_scan_statements(CdfgGraph *g, int32_t first);
// One statement of a function body (a function element is not entered).
int modtab_scan_statement(CdfgGraph *g, int32_t statement);
int modtab_scan_module_call(CdfgGraph *g, int32_t call);
// The register walk's pieces, shared with the checker's statement walker.
int modtab_scan_decls(CdfgGraph *g, int32_t first);
int modtab_scan_oplist(CdfgGraph *g, int32_t first);
// Every call of an expression chain (operands, indices and arguments) to
// the call visitor; 0.
int modtab_scan_expr(CdfgGraph *g, int32_t first);
int modtab_scan_if(CdfgGraph *g, int32_t statement);
int modtab_scan_case(CdfgGraph *g, int32_t statement);
int modtab_scan_loop(CdfgGraph *g, int32_t statement);

// The callee pass's expression walker and its call step; 0.
int modtab_scan_callee_expr(CdfgGraph *g, ModuleEntry *entry, int32_t first);
int modtab_add_callee(CdfgGraph *g, ModuleEntry *entry, int32_t call);
// The pre-elaborator's initialiser walker: brace lists element by element,
// any other initialiser as an expression.
int modtab_scan_initialiser(CdfgGraph *g, ModuleEntry *entry, int32_t init);

// ---- Copies of functions ----------------------------------------------------------

// Copies the definition under the name, with references relinked to the
// copy's own declarations, and inserts it right after the definition.
int32_t modtab_clone_function(CdfgGraph *g, int32_t definition, const char *name);
// A copy of the function alone, linked nowhere yet, that owns its
// declarations, structs and brace-list expressions and refers to them.
int32_t elab_copy_function(CdfgGraph *g, int32_t definition);
// Points every reference of a fresh function copy at the copied
// declarations, through the copy map the subtree copy left on the originals.
void elab_relink_copy(CdfgGraph *g, int32_t copy);
