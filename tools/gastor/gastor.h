// gastor: the C source writer. It reads one CDFG and writes the design back
// as C text, either as one file holding every source file or as one file per
// source file. The writers share one run's options and one writer state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cdfg.h"

// Settings of one run, fixed once the command line is parsed.
struct GasOptions {
    std::string input_path;
    std::string output_path;
    bool title = true;
    bool incl_def = true; // off: definitions from ".h" files are left out
    bool mfile = false;
    std::string mfile_prefix;
    bool inc = false;
    bool dcdfg = false;
    bool toff = false;
    bool debug = false;
    bool algoc = false;
};

// State the declaration, statement and expression writers share.
struct GasWriter {
    int indent = 0;
    bool in_toplevel = false;
    bool in_param_list = false;
    bool in_condition = false;
    bool in_sizeof = false;
    std::string edge_suffix;
};

extern GasOptions g_gas_options;
extern GasWriter g_gas_writer;

// ---- Program, options and output files ----------------------------------
int gas_main(int argc, char **argv);
void gas_scan_notitle(int argc, char **argv);
void gas_print_banner();
void gas_usage();
int gas_parse_options(int argc, char **argv);
int gas_write_program(CdfgGraph *graph, const std::string &output_path);
int gas_write_files(FILE *out, CdfgGraph *graph, int32_t first_fileinfo);
int gas_keep_definition(CdfgGraph *graph, int32_t node);
// The output name of one source file in -mfile mode: the prefix followed by
// the base name of path.
std::string gas_mfile_name(const std::string &prefix, const std::string &path);

// ---- Code-to-text tables ---------------------------------------------------
const char *gas_valtype_name(int32_t code);
const char *gas_sign_name(int32_t code);
const char *gas_qualifier_name(int32_t code);
const char *gas_storage_name(int32_t code);
const char *gas_operator_text(int32_t code);

// ---- Small output routines ---------------------------------------------------
void gas_indent(FILE *out, int level);
void gas_stars(FILE *out, int n);
// "%s " when text is not empty, nothing otherwise.
void gas_word(FILE *out, const char *text);
int gas_write_directives(FILE *out, CdfgGraph *graph, int32_t first, bool line_mode);
int gas_write_comment(FILE *out, CdfgGraph *graph, int32_t c, bool line_mode);
int32_t gas_find_directive(CdfgGraph *graph, int32_t first, const char *text);
int gas_block_marker(CdfgGraph *graph, int32_t begin);
// A text attribute, "" when missing.
const char *gas_text(CdfgGraph *graph, int32_t id, int32_t attr_id);
// Whether node id exists and has the given kind.
bool gas_is(CdfgGraph *graph, int32_t id, int32_t kind);

// ---- Declarations and types --------------------------------------------------
int gas_write_declaration(FILE *out, CdfgGraph *graph, int32_t decl, const char *terminator);
int gas_write_prototype(FILE *out, CdfgGraph *graph, int32_t proto);
int gas_write_declare_def(FILE *out, CdfgGraph *graph, int32_t block);
int gas_write_struct_def(FILE *out, CdfgGraph *graph, int32_t def);
int gas_write_members(FILE *out, CdfgGraph *graph, int32_t first);
int gas_write_inline_struct(FILE *out, CdfgGraph *graph, int32_t def);
int gas_write_anon_struct(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_struct_type(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_typedef_name(FILE *out, CdfgGraph *graph, int32_t t);
int gas_write_typedef_def(FILE *out, CdfgGraph *graph, int32_t def);
int gas_write_enum(FILE *out, CdfgGraph *graph, int32_t e);
int gas_write_initializer(FILE *out, CdfgGraph *graph, int32_t init);
int gas_write_init_list(FILE *out, CdfgGraph *graph, int32_t first);
int gas_write_fixed_type(FILE *out, CdfgGraph *graph, int32_t decl);
// Storage class, qualifier, type words and asterisks of a function's return
// type (prototypes and definitions).
int gas_write_return_prefix(FILE *out, CdfgGraph *graph, int32_t func);

// ---- Expressions ---------------------------------------------------------------
int gas_write_expr(FILE *out, CdfgGraph *graph, int32_t first);
int gas_write_operation(FILE *out, CdfgGraph *graph, int32_t o);
int gas_write_operand(FILE *out, CdfgGraph *graph, int32_t n);
int gas_write_cond_operand(FILE *out, CdfgGraph *graph, int32_t n);
int gas_write_port(FILE *out, CdfgGraph *graph, int32_t p);
int gas_write_member_port(FILE *out, CdfgGraph *graph, int32_t f);
int gas_write_member_chain(FILE *out, CdfgGraph *graph, int32_t first, bool *outer_open, bool *member_open);
int gas_write_call(FILE *out, CdfgGraph *graph, int32_t c);
int gas_write_call_member(FILE *out, CdfgGraph *graph, int32_t c);
int gas_write_cast(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_sizeof(FILE *out, CdfgGraph *graph, int32_t z);
int gas_write_postfix(FILE *out, CdfgGraph *graph, int32_t x);
int gas_write_const(FILE *out, CdfgGraph *graph, int32_t k);
int gas_write_string_const(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_dims(FILE *out, CdfgGraph *graph, int32_t first, bool use_mode);
int32_t gas_chain_start(CdfgGraph *graph, int32_t n);
int gas_has_pointer_var(CdfgGraph *graph, int32_t first);
int gas_decl_depth(CdfgGraph *graph, int32_t decl);
int gas_is_plain_array(CdfgGraph *graph, int32_t decl, int d, int s);

// ---- Statements ------------------------------------------------------------------
int gas_write_toplevel(FILE *out, CdfgGraph *graph, int32_t first);
int gas_write_function(FILE *out, CdfgGraph *graph, int32_t f);
int gas_write_statements(FILE *out, CdfgGraph *graph, int32_t first);
int gas_write_if(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_switch(FILE *out, CdfgGraph *graph, int32_t s);
int gas_write_loop(FILE *out, CdfgGraph *graph, int32_t l);
int gas_write_while(FILE *out, CdfgGraph *graph, int32_t l);
int gas_write_do_while(FILE *out, CdfgGraph *graph, int32_t l);
int gas_write_for(FILE *out, CdfgGraph *graph, int32_t l);
int gas_write_opelist(FILE *out, CdfgGraph *graph, int32_t first, bool statement_mode);
int gas_write_comma_list(FILE *out, CdfgGraph *graph, int32_t first);
