// The settings of one simulation-inserter run, read from its command line,
// and the run state every pass shares: the error flag, progress lines and the
// out-of-memory handler.
//
// Every message of the inserters uses the tool word "selvik", whichever
// program prints it.
#pragma once

#include <cstdint>
#include <cstdio>

// A math-table option: mode 0 not given, 1 off, 2 set with the numbers.
struct SimTableSetting {
    int mode;
    int size;
    int bits;
    int period;
};

struct SimOptions {
    // Positional arguments.
    const char *in_cdfg;
    const char *info_path;
    const char *profile_path;
    const char *out_cdfg;
    int max_bits;       // at least 1
    int min_bits;       // at least 0; only echoed in simopt.txt
    int ovf_mode;       // default overflow mode of new records: 1 saturate, 0 wrap
    int rnd_mode;       // default rounding mode of new records: 0 t, 1 r, 2 e
    int mode_letter;    // 1 for b, 2 for c, else 0
    int extra_number;   // the optional tenth argument

    // Options.
    int maxt;           // second width limit, never below max_bits after parsing
    int maxt_suffix;    // 'd' or 0
    int rnd_w;          // rounding width
    int target_style;   // 0 dsp (default), 1 algoc, 2 ansic
    int simturn;
    int mul_noleft;
    int mul_mode;       // 1 -mul_func, 2 -mul_dword
    int div_func;
    int fdp;            // 1 y, 0 n, 2 m
    int fdp_rnd_set;
    int fdp_rnd;
    int title;
    int debug;
    int debug2;
    int simdbg;         // simulation debug calls on
    int simdbg3;
    const char *simdbgf; // the only function to instrument, or null
    int stdmath;
    int s_mathtbl;
    int simple_mode;    // 0 default, 1 simple/ex/lite, 2 simple2/bx, 3 bx2
    int bx_b[5];        // byte, short, int, long long, accum widths
    const char *bx_bits;
    int grun_level;
    int grun_float;
    int bs_mode;
    const char *erate_text;
    double erate_value; // 0.005 unless given
    int erate_unit;     // 0 relative, 1 absolute
    int f2fx;
    int gwl;
    int gm0, gm1, gm2;
    SimTableSetting mathtbl, costbl, acostbl, tantbl, atantbl, atan2tbl;
    int sqrttbl;        // 0 not given, 1 off, 2 on, 3 the value 2
    int ghbit_set;
    int ghbit;
    const char *ghrate;
    int stack_check;
    int stack_size;
    int ec;             // -Ec
    int float_keep;     // -float
};

// The settings of this run (process-wide).
extern SimOptions sim_opt;

// Back to the defaults of a run without options (the parser starts here).
void sim_options_reset();
// Fills sim_opt from the words; 0, or -1 for too few words or a bad value
// (after its error line, if any). The banner is printed at the first -title
// or -debug, so it precedes the line of a bad option after it.
int sim_parse_options(int argc, char **argv);
// The argument of a math-table option: "off" gives mode 1; SIZE:BITS[:PERIOD]
// (PERIOD exactly when `period` is given) gives mode 2 and the numbers. A
// field given as 0 takes its default (1024, 32, 90). 0, or -1 for a bad
// value with the outputs untouched.
int sim_parse_table_option(const char *text, int *mode, int *size, int *bits, int *period);

// The version the banner names; each inserter sets its own before parsing.
extern const char *sim_tool_version;
void sim_print_banner();
void sim_print_usage();
void sim_install_oom_handler();
[[noreturn]] void sim_out_of_memory();

// ---- Run state ---------------------------------------------------------------

// Set by passes that report an error and go on; the run then ends with -1
// after writing all its outputs.
extern int sim_error_flag;
void sim_set_error();
// A progress line, printed only with -debug.
void sim_progress(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A heap text holding `first` followed by `second`; `first` is freed (null
// gives a copy of `second`).
char *sim_str_append(char *first, const char *second);

// A text table written beside its final name and renamed over it, so a
// failed write leaves no partial file under that name.
struct SimOutFile {
    FILE *file;
    char *final_path;
    char *temp_path;
};
// Opens the temporary file; 0, or -1 when it cannot be opened.
int sim_out_open(SimOutFile *out, const char *path);
// Closes and renames; 0, or -1 (nothing left under either name) when
// anything failed.
int sim_out_commit(SimOutFile *out);
