// pendor: the profiling inserter. It rewrites the elaborated graph into an
// instrumented C++ program: every profiled variable x gets a shadow object
// x$pfl_ of the profiling run-time library, bound to x and used in its place
// inside the code that module calls reach; loops and blocks carry counting
// hooks; every module call becomes an evaluation point whose ports pass
// through bound port temporaries. Beside the graph it writes the block, unit
// and port tables into qel_work/.
//
// One ProfilerContext holds the run; the records below hang in its
// containers and, for files and functions, on their nodes' user pointers.
// Declarations are found again through the context's maps only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdfg_access.h"
#include "cdfg_globals.h"
#include "table_queries.h"

struct PflFile;
struct PflFunction;

// Bits of PflModulePorts::flags and PflFunction::rec_flags.
constexpr int PFL_REC_IN = 1;
constexpr int PFL_REC_OUT = 2;

// Port directions of a port directive.
constexpr int PFL_DIR_NONE = 0;
constexpr int PFL_DIR_INPUT = 3;
constexpr int PFL_DIR_OUTPUT = 4;
constexpr int PFL_DIR_INOUT = 5;

// Kinds of port statements.
constexpr int PFL_KIND_REC_IN = 1;
constexpr int PFL_KIND_REC_OUT = 2;
constexpr int PFL_KIND_BIND = 4;
constexpr int PFL_KIND_VERIFY = 8;

// PflFunction kinds.
constexpr int PFL_FN_ORDINARY = 0;
constexpr int PFL_FN_BIND = 1;
constexpr int PFL_FN_REC = 2;
constexpr int PFL_FN_VERIFY = 3;
constexpr int PFL_FN_MODULE = 4;

struct PflPortSpec {
    int direction = PFL_DIR_NONE;
    std::string name;
    int fixed_point = 0;
    int is_signed = 1;
    int bits = 32;
    int fraction_bits = 0;
    int has_range = 0;
    std::string range[4];
};

struct PflModulePorts {
    std::string name;
    int flags = 0;
    std::map<std::string, PflPortSpec> specs; // by the variable name the directive speaks of
};

struct PflVariable {
    PflFile *file = nullptr;
    PflFunction *function = nullptr; // a file-scope variable: its file's bind function
    std::string name;
    int original = 0;
    int shadow = 0;
};

struct PflStructPair {
    std::string name;
    int original = 0;
    int shadow = 0;
};

struct PflUnit {
    int id = -1;
    PflFunction *function = nullptr;
    std::string name;
    int line = 0;
    int is_float = 0;
    int is_signed = 1;
    int element_count = 0;
    int bits = 32;
    int fraction_bits = 0;
    int has_range = 0;
    std::string range[4];
};

struct PflFunction {
    PflFile *file = nullptr;
    int kind = PFL_FN_ORDINARY;
    std::string name;
    int original = 0;
    int instrumented = 0;
    int instrumented_count = 0;
    PflVariable *return_variable = nullptr;
    std::map<std::string, PflVariable *> locals;
    std::vector<int> loop_counters;
    std::vector<int> free_loop_counters;
    int heap_temp_count = 0;
    int pointer_port_count = 0;
    std::vector<int> before_evaluation, before_call, after_call;
    PflModulePorts *current_ports = nullptr;
    int rec_flags = 0;
    std::vector<PflModulePorts *> ports;
    std::vector<PflFile *> reached_files;
    std::vector<std::string> instances;

    // Not instrumented after all (a head or parameter shadow that cannot be
    // made): the function stays plain and is called like a library function.
    bool left_plain = false;
    // The module-call walk has been through this function's body.
    bool walked = false;
    // The parameter declarations as the definition had them, with a copy of
    // each made before instrumentation turns them into locals (the port
    // temporaries of later calls are made from the copies).
    bool parameters_known = false;
    std::vector<int> parameters;
    std::vector<int> parameter_templates;
    // Port temporaries this function (as a caller) declares, by name.
    std::map<std::string, std::pair<int, int>> port_temporaries; // name -> (declaration, shadow)
};

struct PflFile {
    std::string name;
    int node = 0;
    PflFunction *bind_function = nullptr;
    PflFunction *recin_function = nullptr;
    PflFunction *recout_function = nullptr;
    PflFunction *verify_function = nullptr;
    std::map<std::string, PflVariable *> variables;
    std::map<std::string, PflStructPair *> structs;
};

// Where a statement sits: the chain that starts in the owner's slot.
struct NodePosition {
    int owner = 0;
    int slot = 0;
    int node = 0;
};

struct ProfilerContext {
    CdfgAccess cdfg;
    VartabTables *tables = nullptr;
    int bit_limit = 32;
    bool module_eval = false;
    std::map<std::string, PflFile *> files;
    int anon_struct_count = 0;
    std::map<int, PflStructPair *> struct_pairs;
    std::map<int, PflVariable *> variables;
    std::map<int, int> shadow_structs;
    std::set<int> block_ids;
    std::map<std::string, PflUnit *> units;
    std::vector<PflFunction *> module_functions;

    // Uses inside converted code, per declaration (a global's extern
    // declarations count toward its definition).
    std::unordered_map<int, int> use_counts;
    // Maps an extern declaration to the global that defines it.
    CdxGlobalMap *globals = nullptr;
    // Set when a pass met a port it cannot bind: the run stops.
    bool failed = false;
    // Local variables that ports reach and that start without a value, as
    // (function, declaration): cleared where they are declared.
    std::set<std::pair<int, int>> unwritten_targets;

    ProfilerContext() = default;
    ~ProfilerContext();
    ProfilerContext(const ProfilerContext &) = delete;
    ProfilerContext &operator=(const ProfilerContext &) = delete;

    // Record storage; records live as long as the context.
    PflFile *new_file();
    PflFunction *new_function();
    PflVariable *new_variable();
    PflStructPair *new_struct_pair();
    PflModulePorts *new_ports();

private:
    std::deque<PflFile> file_store_;
    std::deque<PflFunction> function_store_;
    std::deque<PflVariable> variable_store_;
    std::deque<PflStructPair> pair_store_;
    std::deque<PflModulePorts> ports_store_;
    std::deque<PflUnit> unit_store_;
    friend PflUnit *pfl_unit_for(ProfilerContext &, PflFunction *, const std::string &);
};

// ---- Command line and run -------------------------------------------------------------
int pfl_main(int argc, char **argv);
void pfl_print_usage(const char *program);
ProfilerContext &pfl_context();
int pfl_run(ProfilerContext &ctx, const char *input, const char *output, int bit_limit, bool module_eval);
std::string pfl_heap_temp_name(PflFunction *function);
std::string pfl_pointer_port_name(PflFunction *function);
bool pfl_is_file_scope_function(const PflFunction *function);
// The record of a variable: the one registered for the declaration, or for
// the global an extern declaration stands for; null when none.
PflVariable *pfl_variable_of(ProfilerContext &ctx, int declaration);
// The function record hung on a definition node, or null.
PflFunction *pfl_function_of(ProfilerContext &ctx, int definition);

// ---- Tables ---------------------------------------------------------------------------------
int pfl_write_block_table(ProfilerContext &ctx);
int pfl_write_unit_info(ProfilerContext &ctx);
int pfl_write_port_list(ProfilerContext &ctx);

// ---- Files and file-scope shadows -------------------------------------------------------
PflFunction *pfl_register_files(ProfilerContext &ctx);
PflFunction *pfl_shadow_file_globals(ProfilerContext &ctx, PflFile *file);

// ---- Module-call walk ---------------------------------------------------------------------
int pfl_walk_for_modules(ProfilerContext &ctx, PflFunction *function);

// ---- Use counts -----------------------------------------------------------------------------
void pfl_count_uses(ProfilerContext &ctx);
int pfl_find_main(ProfilerContext &ctx, int file);

// ---- Instrumentation helpers ----------------------------------------------------------------
int pfl_make_index_chain(ProfilerContext &ctx, const std::vector<int> &counters, std::vector<int> *collect);
int pfl_make_constant_index_chain(ProfilerContext &ctx, int count, const int *values, std::vector<int> *collect);
void pfl_copy_reference(ProfilerContext &ctx, int reference, int *first, int *last, std::vector<int> *collect);
// Appends the index chain to the indices of the reference's innermost member.
void pfl_append_indices(ProfilerContext &ctx, int reference, int chain);
// Gives `to` a bracketed declarator like `from`'s (a new DFG_SPEC with its
// pointer count), when `from` has one.
void pfl_copy_spec(ProfilerContext &ctx, int from, int to);
bool pfl_is_heap_call(ProfilerContext &ctx, int call);
bool pfl_is_null_ref(ProfilerContext &ctx, int node);
int pfl_new_null_ref(ProfilerContext &ctx);
bool pfl_is_file_ref(ProfilerContext &ctx, int reference);
bool pfl_ref_is_pointer(ProfilerContext &ctx, int reference);
bool pfl_ref_is_address(ProfilerContext &ctx, int reference);
bool pfl_ref_is_element_address(ProfilerContext &ctx, int reference);
int pfl_take_loop_counter(ProfilerContext &ctx, PflFunction *function);
int pfl_find_member(ProfilerContext &ctx, int structure, const char *name);
PflUnit *pfl_unit_for(ProfilerContext &ctx, PflFunction *function, const std::string &name);
// Gives the declaration a new dimension chain with the sizes of the chain
// from first_dimension (an open dimension gets an empty DFG_DIMENSION).
int pfl_copy_dimensions(ProfilerContext &ctx, int declaration, int first_dimension);
// A declaration statement holding the declaration alone.
int pfl_declaration_statement(ProfilerContext &ctx, int declaration);
// Appends every counter of the function not yet in the node's declarations.
void pfl_declare_loop_counters(ProfilerContext &ctx, PflFunction *function, int function_node);

// ---- Function instrumentation ---------------------------------------------------------------
// Records the function's parameters and their copies, once, before anything
// changes them.
void pfl_function_parameters(ProfilerContext &ctx, PflFunction *function);
int pfl_instrument_function(ProfilerContext &ctx, PflFunction *function);
int pfl_param_to_local(ProfilerContext &ctx, int parameter);
int pfl_instrument_statements(ProfilerContext &ctx, PflFunction *function, int owner, int slot, int statement);

// ---- Shadows ------------------------------------------------------------------------------------
int pfl_make_shadow_declaration(ProfilerContext &ctx, int declaration, const char *name);
int pfl_make_shadow_struct(ProfilerContext &ctx, int structure, const std::string &tag);
const char *pfl_type_string(ProfilerContext &ctx, int declaration);
const char *pfl_return_type_string(int signedness, int value_type);
int pfl_make_function_head(ProfilerContext &ctx, PflFunction *function);
std::string pfl_shadow_name(ProfilerContext &ctx, int declaration);
// The shadowed definition of a struct: the struct itself, or for a private
// copy the definition of the same tag (the file's own first); 0 for none.
int pfl_struct_definition(ProfilerContext &ctx, PflFile *file, int structure);

// ---- Binds and hooks ------------------------------------------------------------------------------
int pfl_bind_variable(ProfilerContext &ctx, PflVariable *variable, int mode, const char *unit_name,
                      std::vector<int> &list);
int pfl_bind_references(ProfilerContext &ctx, PflFunction *function, int shadow_ref, int variable_ref,
                        const std::string &unit_name, int mode, std::vector<int> &list);
int pfl_emit_bind(ProfilerContext &ctx, PflFunction *function, int shadow_ref, int variable_ref,
                  const std::string &unit_name, int mode, std::vector<int> &list);
void pfl_make_counter_loop(ProfilerContext &ctx, int counter, int bound, int *loop, int *loop_end);
// Counter loops nested over the sizes, outermost first: the outermost loop
// and its end go into the list, each further one into the body of the one
// before. The counters (taken from the function) go to `counters`; the
// result is the innermost loop.
int pfl_make_counter_loops(ProfilerContext &ctx, PflFunction *function, const std::vector<int> &sizes,
                           std::vector<int> &counters, std::vector<int> &list);
// Makes a shadow struct for a struct definition (tag, or a generated name
// for an untagged one), registers the pair and links the shadow behind it.
PflStructPair *pfl_shadow_struct_definition(ProfilerContext &ctx, int structure);
int pfl_make_mmap_statement(ProfilerContext &ctx, int shadow_ref, int variable_ref);
int pfl_make_loop_hook(ProfilerContext &ctx, int node);
int pfl_make_loop_count_hook(ProfilerContext &ctx, int node);
int pfl_make_block_hook(ProfilerContext &ctx, int node);
int pfl_make_watch_on(ProfilerContext &ctx, int number, const std::string &file);
int pfl_make_watch_off(ProfilerContext &ctx);
// A call of the named function with the argument expressions.
int pfl_new_call(ProfilerContext &ctx, const char *name, const std::vector<int> &arguments);
// Makes the call a member of the reference (printed ref.call(...)).
void pfl_hang_call(ProfilerContext &ctx, int reference, int call);
// A statement calling the named function without arguments.
int pfl_make_call_statement(ProfilerContext &ctx, const std::string &name);

// ---- Expressions ------------------------------------------------------------------------------------
int pfl_instrument_expression(ProfilerContext &ctx, PflFunction *function, const NodePosition &at, int node);
int pfl_redirect_to_shadow(ProfilerContext &ctx, int reference);
int pfl_wrap_constant(ProfilerContext &ctx, int target, int constant);
bool pfl_has_float_directive(ProfilerContext &ctx, int reference);

// ---- Prototypes and program entry ---------------------------------------------------------------
int pfl_fix_prototypes(ProfilerContext &ctx);
int pfl_make_prototype(ProfilerContext &ctx, int function);
int pfl_copy_declaration(ProfilerContext &ctx, int declaration, bool as_extern);
int pfl_wrap_main(ProfilerContext &ctx, PflFunction *main_function);
int pfl_add_module_function_prototypes(ProfilerContext &ctx);

// ---- Module calls ---------------------------------------------------------------------------------------
int pfl_instrument_module_call(ProfilerContext &ctx, PflFunction *caller, const NodePosition &at, int call);
int pfl_emit_port_kinds(ProfilerContext &ctx, PflFunction *caller, PflFunction *bind_record,
                        PflFunction *record_record, const std::string &bind_name, const std::string &record_name,
                        int shadow_ref, int plain_ref, int flags);

// ---- Per-file module functions -------------------------------------------------------------------------
void pfl_make_file_functions(ProfilerContext &ctx, PflFile *file);
int pfl_emit_global_port_statements(ProfilerContext &ctx, PflVariable *variable, std::vector<int> &recin,
                                    std::vector<int> &recout, std::vector<int> &verify);

// ---- Allocation rewriting --------------------------------------------------------------------------------
int pfl_convert_heap_call(ProfilerContext &ctx, PflFunction *function, const NodePosition &at, int target,
                          int call);
int pfl_convert_free(ProfilerContext &ctx, PflFunction *function, const NodePosition &at, int call);

// ---- Port directives ------------------------------------------------------------------------------------------
int pfl_directive_kind(const char *text);
int pfl_collect_port_specs(ProfilerContext &ctx, int declaration, PflModulePorts *ports);
PflPortSpec pfl_parse_port_spec(ProfilerContext &ctx, int declaration, int directive);

// ---- Port statements --------------------------------------------------------------------------------------------
int pfl_emit_port_kind(ProfilerContext &ctx, PflFunction *placement, PflFunction *bind_record,
                       PflFunction *record_record, int kind, int flags, int shadow_ref, int plain_ref,
                       const std::string &bind_name, const std::string &record_name, std::vector<int> &out);
int pfl_emit_port_statements(ProfilerContext &ctx, PflFunction *placement, PflFunction *bind_record,
                             PflFunction *record_record, int kind, int flags, int shadow_ref, int plain_ref,
                             const std::string &bind_name, const std::string &record_name, std::vector<int> &out);
const PflPortSpec *pfl_find_port_spec(const PflModulePorts *ports, const std::string &name);

// ---- Pointer ports ------------------------------------------------------------------------------------------------
// Clears every local variable that a port reaches and that starts without
// a value, where the variable is declared.
void pfl_clear_unwritten_targets(ProfilerContext &ctx);
int pfl_follow_pointer_port(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, const std::string &name,
                            int shadow_ref, int plain_ref, PtrtabRelation *relation);
// A struct passed by value whose pointer members have relations: its members
// bound and recorded going in, its pointer members followed to their targets.
// 1 when no pointer inside the parameter has a relation (nothing done), -1
// after an error, 0 otherwise.
int pfl_follow_struct_port(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, const std::string &name,
                           int shadow_ref, int plain_ref, int parameter);
