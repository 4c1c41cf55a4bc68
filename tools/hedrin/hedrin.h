// hedrin, the include restorer: records the #include lines of the user's C
// files (read mode) and writes them in front of generated files (write mode).
#pragma once

#include <cstdio>
#include <string>

#include "toolkit.h"

struct HedOptions {
    bool read_mode;         // -read (also when neither mode is given)
    bool write_mode;        // -write
    const char *info_path;  // -inc; null: standard output (read) or input (write)
    const char *out_prefix; // -p
    const char *out_suffix; // -s
    TkArray *c_files;       // const char *, the arguments not beginning with "-"
    TkArray *add_headers;   // const char *, -add
};

extern HedOptions hed_options;

// The include-information file read back: characters come through the
// comment-skipping reader or plain, and a name reader hands back the
// character that stopped it.
struct HedInfoInput {
    FILE *file;
    int held; // a character handed back, or HED_NO_CHAR
};
constexpr int HED_NO_CHAR = -2;

// ---- Program ---------------------------------------------------------------
int hed_main(int argc, char **argv);
void hed_init();
int hed_parse_options(int argc, char **argv);
void hed_usage();
// Ends the program for exhausted memory.
[[noreturn]] void hed_out_of_memory();

// ---- Read mode -------------------------------------------------------------
int hed_scan_files();
int hed_scan_source(FILE *in, FILE *out);
int hed_record_include(FILE *in, FILE *out);

// ---- Write mode ------------------------------------------------------------
// Reads the user header list (qel_work/userinclude.icd, the first word of
// each line; none when the file is absent). -1 after a message for a NUL
// byte or an over-long line, else 0.
int hed_load_user_includes();
void hed_free_user_includes();
int hed_is_user_header(const char *name);
int hed_write_sources();
int hed_write_from_info();
int hed_walk_records(FILE *in);
int hed_write_record(const std::string &path, HedInfoInput &in);
std::string hed_read_name(HedInfoInput &in);
std::string hed_output_path(const char *path, const char *prefix);
TkHashTable *hed_new_name_set();
