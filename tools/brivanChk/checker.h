// brivanChk, the input checker: its run settings, the run itself, the coded
// message module and the small helpers every check shares.
//
// The checker runs twice per conversion: in the check phase it attaches the
// constraint file's directives, checks the design and writes checkInput.inf;
// with -nochk, after elaboration, it only writes elaboration.inf. Both runs
// reset the source file names of the top-level elements and write the graph
// back over their input first.
#pragma once

#include <cstdint>

#include "cdfg.h"

// The run settings, fixed once the command line is read; the checks read them.
struct CheckSettings {
    int title = 0;
    int debug = 0;
    int run_checks = 1;              // cleared by -nochk
    const char *cdfg_path = nullptr; // first word that is not an option
    const char *info_path = nullptr; // second word that is not an option
    const char *ctf_path = nullptr;  // -ctf
    int evaluation_mode = 0;         // -mev: a missing evFunc call is an error
    int ec_mode = 0;                 // -Ec
    int algoc_output = 0;
    int ansic_output = 0;
    int dsp_output = 0;              // kept for the command line; nothing reads it
    int max_bits = 32;               // kept for the command line; nothing reads it
    int64_t auto_var_max_size = 16384;
    int check_allocation = 1;
    int check_pointer_count = 0;
    int check_struct_pointer_members = 0;
    int check_pointer_functions = 0;
    int check_module_pointer_args = 0;
};

CheckSettings &chk_settings();

// ---- The run -------------------------------------------------------------------
[[noreturn]] void chk_main(int argc, char **argv);
// Prints the version line and ends with 0 when any word is -version; else 0.
int chk_version_exit(int argc, char **argv);
int chk_scan_title(int argc, char **argv);
void chk_print_banner();
void chk_usage();
// 0 when the run may go on, 1 after -help, -1 after a word that is no option
// or a missing path.
int chk_parse_options(int argc, char **argv);
// Prints the summary (and with -title the finish line) and ends the process;
// counted errors turn a status 0 into -1.
[[noreturn]] void chk_exit(int status);
[[noreturn]] void chk_on_out_of_memory();
void chk_report_no_main();
void chk_report_write_error(const char *path);
void chk_reset_file_names(CdfgGraph *graph);
void chk_set_file_name(CdfgGraph *graph, int32_t node, const char *name);

// ---- Coded messages --------------------------------------------------------------
enum CheckMessageKind : int { CHK_MESSAGE = 0, CHK_ERROR = 1, CHK_WARNING = 2 };

struct CheckMessage {
    int code;
    int kind;
    const char *text; // a printf format
};

// Code of the plain, uncounted lines: the first argument is the format.
constexpr int CHK_PLAIN = 9999;

// The checker's own table, in code order, ended by code -1.
const CheckMessage *chk_message_table();
// Makes the table current; mode 1 also sets both counts to 0.
void chk_message_setup(int mode, const CheckMessage *table);
// Prints one report: the coded prefix by kind and the entry's text with the
// arguments; errors and warnings are counted.
void chk_message(int code, ...);
int chk_error_count();
int chk_warning_count();
const CheckMessage *chk_find_message(int code);
void chk_show_version(const char *tool, const char *version);
void chk_show_banner(const char *tool, const char *role, const char *version);
void chk_show_finish(const char *tool, int errors);

// ---- Helpers of the checks ---------------------------------------------------------
// The node's source file name for a message: the empty text when it has none.
const char *chk_file_of(CdfgGraph *graph, int32_t node);
// Where a message about a directive points: the directive itself when it
// knows its place (a constraint-file directive knows the file's line),
// else the declaration or call that carries it.
int32_t chk_directive_place(CdfgGraph *graph, int32_t directive, int32_t owner);
// A text attribute for a message: the empty text when it is missing.
const char *chk_text_of(CdfgGraph *graph, int32_t node, int32_t attr);
