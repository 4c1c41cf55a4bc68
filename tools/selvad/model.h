// The generated test bench of selvad: the port copies of the target calls,
// the statement builders, the port walks, the model main, the evaluation
// files and the struct definitions the model needs. Shared between the
// files of this tool only.
#pragma once

#include <cstdint>
#include <string>

#include "cdfg.h"
#include "sim_decl_table.h"
#include "sim_ports.h"

// ---- Port copies (port_copies.cpp) -------------------------------------------------------

// The record of a declaration, made for a port copy when it is missing.
SimDeclRecord *sim_port_decl_record(CdfgGraph *g, int32_t decl);
// The port directives of the declaration (later ones win) applied to the port.
void sim_apply_port_directives(CdfgGraph *g, int32_t decl, TargetPort *port);
// Copies for every argument port of the target from `first` on that has a declaration.
void sim_make_port_copies(CdfgGraph *g, TargetModule *target, size_t first);
// The port and copies of one $global entry.
void sim_copy_global_port(CdfgGraph *g, TargetModule *target, MemberListEntry *global, PortEntry *entry,
                          int32_t decl);

// ---- State of the model pass (model_main.cpp) ---------------------------------------------

struct ModelState {
    int32_t model_main;    // the generated _main
    int32_t decl_block;    // the CFG_DECLARE_DEF in front of _main, made by its first declaration
    std::string end_label; // the label the short reads of the current target jump to
    int global_port;       // set while the statements of a $global entry are built
    int default_eval;      // a target uses the default evaluation
    int32_t eval_file;     // the CFG_FILEINFO of _evfunc__.c
};
extern ModelState sim_model;

// ---- Statement builders (model_builders.cpp) ----------------------------------------------

// Links `child` as the value of the owner's attribute, with the owner as its prev.
void sim_model_hang(CdfgGraph *g, int32_t owner, int32_t attr, int32_t child);
// Appends the chain `b` to the chain `a` (either may be 0); the head of the result.
int32_t sim_model_chain(CdfgGraph *g, int32_t a, int32_t b);
// Puts a declaration at the head of the model main's local declarations.
void sim_model_local_first(CdfgGraph *g, int32_t decl);
int32_t sim_model_ref(CdfgGraph *g, int32_t decl);
int32_t sim_model_member_ref(CdfgGraph *g, int32_t decl, int32_t parent, int32_t *created);
// A reference to a $global port's variable (`decl`, its D or F copy): the
// user's global, or with `simulated` its "_bvntmp_" copy; through the chain
// from the struct variable when the entry names a member (g.v, _bvntmp_g.v).
int32_t sim_model_global_ref(CdfgGraph *g, const TargetPort *port, int32_t decl, bool simulated);
// Clears the member link in front of a member reference.
void sim_model_detach(CdfgGraph *g, int32_t member);
void sim_model_body_append(CdfgGraph *g, int32_t function, int32_t statements);
int32_t sim_model_text_stmt(CdfgGraph *g, const char *text);
int32_t sim_model_decl(CdfgGraph *g, int valtype, const char *name);
// Nested counted loops over a dimension chain; the outermost loop.
int32_t sim_model_index_loops(CdfgGraph *g, int32_t first_dim, int32_t *innermost, std::string *index);
// Puts a body (CFG_STATE_BEGIN, the chain, CFG_STATE_END) into a loop.
void sim_model_loop_body(CdfgGraph *g, int32_t loop, int32_t body);
// Puts a parsed index behind the dimensions a reference's last member has.
void sim_model_add_index(CdfgGraph *g, int32_t ref, const std::string &index);
// An index of one constant on the last member of a reference (replacing its dimensions).
void sim_model_set_index(CdfgGraph *g, int32_t ref, int index);
// The sizes of a dimension chain as "[n]" or "[]" each; empty for none.
std::string sim_model_dims_text(CdfgGraph *g, int32_t first_dim);
void sim_model_deref_rule(CdfgGraph *g, int32_t ref);
int32_t sim_model_addr_pair(CdfgGraph *g, int32_t a, int32_t b);
int32_t sim_model_bind(CdfgGraph *g, int32_t f_ref, int32_t d_ref, int count, const SimDeclRecord *r);
int32_t sim_model_shadow(CdfgGraph *g, int32_t f_ref, int store);
int32_t sim_model_fread(CdfgGraph *g, int32_t ref, int count, const char *file);
int32_t sim_model_port_io(CdfgGraph *g, int32_t f, int32_t d, int32_t r, int count, int direction, int return_turn,
                          int load, int store);
int32_t sim_model_eval_call(CdfgGraph *g, int32_t r_ref, int32_t d_ref, int unit, const char *rate_text,
                            const char *evfunc);
int32_t sim_model_eval_leaf(CdfgGraph *g, int32_t decl, int32_t d_ref, int32_t r_ref, const TargetPort *port);
int32_t sim_model_fopen(CdfgGraph *g, const char *path, const char *file);
int32_t sim_model_ptr_assign(CdfgGraph *g, int32_t ref, int32_t decl, int index);
int32_t sim_model_shared_assign(CdfgGraph *g, int32_t ref, int32_t saved);
int32_t sim_model_null_assign(CdfgGraph *g, int32_t ref);
// An if statement on a text condition around a statement chain.
int32_t sim_model_if(CdfgGraph *g, const char *condition, int32_t body);
// A CFG_PROTO_FUNC of return type int and storage class extern with one
// type-less parameter named by the text.
int32_t sim_model_proto(CdfgGraph *g, const char *name, const char *parameters);

enum GlobalKind { kGlobalBind, kGlobalFromShadow, kGlobalToShadow, kGlobalEval };
// Wraps the statements of a $global entry into its function (made once per
// global and kind) and returns the statement that calls it.
int32_t sim_model_gfunc(CdfgGraph *g, GlobalKind kind, TargetPort *port, int32_t statements);
void sim_model_gfunc_table_free();

// ---- Port walks (port_walks.cpp) ----------------------------------------------------------

int32_t sim_model_bind_walk(CdfgGraph *g, const TargetModule *target);
int32_t sim_model_io_walk(CdfgGraph *g, const TargetModule *target, int load, int store);
int32_t sim_model_eval_walk(CdfgGraph *g, const TargetModule *target);
void sim_model_declare_walk(CdfgGraph *g, const TargetModule *target);
// Adds a declaration at the end of the global declaration block (made on first use).
void sim_model_block_add(CdfgGraph *g, int32_t decl);
// The simulated variable of a port and the copy set it belongs to (0 / null when none).
int32_t sim_model_port_sim_copy(const TargetPort *port, const PortCopySet **set);

// ---- Evaluation files (eval_files.cpp) ----------------------------------------------------

// The call of the user evaluation function named by the module directive,
// with its prototype at the end of the model main's local declarations.
int32_t sim_eval_user_call(CdfgGraph *g, int32_t model_main, TargetModule *target);
// Copies the template (when the default evaluation is used) and includes it in the main's file.
int sim_eval_template(CdfgGraph *g, int32_t main_file);
// Writes qel_work/brivaner_work/_bvn_evfunc___.c with the headers of the user evaluation functions.
int sim_eval_include_file();
// The stand-alone evaluation function of one target, in _evfunc__.c.
int sim_eval_function(CdfgGraph *g, const TargetModule *target, int32_t statements);
// The C type of a declaration by its value type ("double", "struct S", a typedef name).
std::string sim_model_c_type(CdfgGraph *g, int32_t decl);
// 0, or -1 with a message.
int sim_copy_text_file(const char *destination, const char *source);

// ---- Struct definitions (model_structs.cpp) --------------------------------------------------

// Copies the struct types the declaration block needs and the main's file does not define.
int sim_model_struct_defs(CdfgGraph *g, int32_t first_decl);
void sim_model_struct_types_free();
