// The constraint file reader, shared by the driver (option section) and the
// input checker (directive section).
//
// A constraint file holds an option section ($def_start_option ...
// $end_start_option) and a directive section ($def_directive ...
// $end_directive). The reader dispatches each logical line on its first
// word through keyword tables and keeps what it read in program-wide state:
// one slot per option, one list per directive keyword (newest entry first).
// Use: ctf_set_mode, one ctf_read_file, any number of accessors, finders and
// list heads, then ctf_free_all.
#pragma once

#include <cstdio>

// One keyword of a table; a table ends with an entry whose keyword is null.
// The handler gets the rest of the line (null when nothing follows the
// keyword) and the entry's argument; it returns 0 to accept the line, -1 to
// reject it after leaving its usage text in the reader's message.
using ConstraintHandler = int (*)(FILE *in, char *rest, int argument);
struct ConstraintKeyword {
    const char *keyword;
    int argument;
    ConstraintHandler handler;
};

// One word of a list slot (-D, -lp, -ip), in file order.
struct ConstraintWord {
    char *text;
    ConstraintWord *next;
};

// One option slot.
struct ConstraintOption {
    int set;              // 1 once a line set the slot
    int value;            // integer, letter code or flag value
    char *text;           // text value, or null
    ConstraintWord *list; // list slots only
};

// One line of the directive section.
struct ConstraintDirective {
    char *file;
    char *function;
    char *variable; // null for the keywords without a variable
    char *extra;    // null when the line has none
    int matched;    // set by the input checker once the entry is attached
    int line;       // the reader's line count when the line was handled
    ConstraintDirective *next; // the entry recorded before this one
};

void ctf_set_mode(int directives, int options);
int ctf_read_file(const char *path);
void ctf_free_all();

// ---- Option slots --------------------------------------------------------------
// Integer, letter and flag slots: store the value (0 when unset) and return
// 1 when the slot is set, else 0.
int ctf_get_max(int *out);
int ctf_get_maxt(int *out);
int ctf_get_maxt_suffix(int *out); // the letter after the -maxt number
int ctf_get_opt_level(int *out);
int ctf_get_nfloat_store(int *out);
int ctf_get_simmode(int *out);
int ctf_get_sim_nmleft(int *out);
int ctf_get_mul_func(int *out);
int ctf_get_mul_dword(int *out);
int ctf_get_fdp(int *out);
int ctf_get_fdp_rnd(int *out);
int ctf_get_div_func(int *out);
int ctf_get_simdbg(int *out);
int ctf_get_rnd_w(int *out);
int ctf_get_stdmath(int *out);
int ctf_get_s_mathtbl(int *out);
int ctf_get_n_sqrttbl(int *out);
int ctf_get_avar_max_size(int *out);
int ctf_get_simdbg3(int *out);
int ctf_get_gpp(int *out);
int ctf_get_gwl(int *out);
int ctf_get_gm0(int *out);
int ctf_get_gm1(int *out);
int ctf_get_gm2(int *out);
int ctf_get_mev(int *out);
int ctf_get_amdl(int *out);
int ctf_get_ex_mode(int *out);
int ctf_get_ex_mode_word(int *out); // the integer of the optional -ex_mode word
int ctf_get_bx_mode(int *out);
int ctf_get_bx_byte(int *out);
int ctf_get_bx_short(int *out);
int ctf_get_bx_int(int *out);
int ctf_get_bx_longlong(int *out);
int ctf_get_bx_accum(int *out);
int ctf_get_grun_level(int *out);
int ctf_get_grun_float(int *out);
int ctf_get_f2fx(int *out);
int ctf_get_ghbit(int *out);
int ctf_get_Ec(int *out);
int ctf_get_En(int *out);
int ctf_get_float(int *out);
int ctf_get_bsim_mode(int *out);
int ctf_get_nbsim_mode(int *out);
int ctf_get_dsp_tg(int *out);
int ctf_get_erep(int *out);
// The letter code of -rnd and -ovf, 0 when unset.
int ctf_get_rnd();
int ctf_get_ovf();
// Text slots: the text, or null.
const char *ctf_get_p();
const char *ctf_get_p_tvar();
const char *ctf_get_p_cvar();
const char *ctf_get_simdbgf();
const char *ctf_get_n_mathtbl();
const char *ctf_get_n_costbl();
const char *ctf_get_n_tantbl();
const char *ctf_get_n_acostbl();
const char *ctf_get_n_atantbl();
const char *ctf_get_n_atan2tbl();
const char *ctf_get_erate();
const char *ctf_get_bx_bits();
const char *ctf_get_ghrate();
const char *ctf_get_erep_o();
// List slots: the first word, or null.
const ConstraintWord *ctf_get_D();
const ConstraintWord *ctf_get_lp();
const ConstraintWord *ctf_get_ip();

// ---- Directive lists -------------------------------------------------------------
ConstraintDirective *ctf_new_directive(const char *file, const char *function, const char *variable,
                                       const char *extra, int line);
ConstraintDirective *ctf_push_directive(ConstraintDirective *head, ConstraintDirective *entry);
// The first entry whose file, function (and variable) are present and equal.
ConstraintDirective *ctf_find_entry(ConstraintDirective *list, const char *file, const char *function,
                                    const char *variable);
ConstraintDirective *ctf_find_entry2(ConstraintDirective *list, const char *file, const char *function);

ConstraintDirective *ctf_find_module(const char *file, const char *function);
ConstraintDirective *ctf_find_evfunc(const char *file, const char *function);
ConstraintDirective *ctf_find_roll(const char *file, const char *function);
ConstraintDirective *ctf_find_unmodule(const char *file, const char *function);
ConstraintDirective *ctf_find_unroll(const char *file, const char *function);
ConstraintDirective *ctf_find_fixedp(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_int(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_input(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_output(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_inout(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_scale(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_float(const char *file, const char *function, const char *variable);
ConstraintDirective *ctf_find_muladd_var(const char *file, const char *function, const char *variable);

ConstraintDirective *ctf_module_list();
ConstraintDirective *ctf_evfunc_list();
ConstraintDirective *ctf_roll_list();
ConstraintDirective *ctf_unmodule_list();
ConstraintDirective *ctf_unroll_list();
ConstraintDirective *ctf_fixedp_list();
ConstraintDirective *ctf_int_list();
ConstraintDirective *ctf_input_list();
ConstraintDirective *ctf_output_list();
ConstraintDirective *ctf_inout_list();
ConstraintDirective *ctf_float_list();
ConstraintDirective *ctf_muladd_var_list();
