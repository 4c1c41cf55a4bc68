// bvn_erep: the error-report instrumentation of a failed bit-size run. The
// passes of the tool and the state they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bit_errors.h"
#include "cdfg.h"

// ---- Command line, banner, option file ----------------------------------------

struct ErepOptions {
    bool title = false;
    bool debug = false;
    bool has_out_file = false;
    std::string out_file;         // the value of -o
    std::vector<std::string> files; // input CDFG, bit-size error file, output CDFG
};

// 0, 1 for -help, -1 for an illegal option or a missing file name (the
// illegal option is reported here, the usage by the caller).
int erep_parse_options(int argc, char **argv, ErepOptions &options);
void erep_print_banner();
void erep_usage();
// Writes ./qel_work/bvnerep_opt.txt beside its final name and renames it; 0 or -1.
int erep_write_options_file(const ErepOptions &options);

int erep_main(int argc, char **argv);

// ---- Linking the listed variables to their declarations ------------------------

// Hung on a declaration node as its user pointer.
struct ErepVarLink {
    int32_t declaration = 0;
    const BitErrorVariable *variable = nullptr;
    const BitErrorVariable *group_first = nullptr;
};

int erep_link_variables(CdfgGraph *graph);
// The link of a declaration, null when it has none.
const ErepVarLink *erep_link_of(CdfgGraph *graph, int32_t declaration);
// Clears the user pointers and releases the links.
void erep_free_links(CdfgGraph *graph);
// Whether a struct declaration's type comes from one of the standard headers
// (judged by the base name of the file its definition stands in).
bool erep_struct_from_standard_header(CdfgGraph *graph, int32_t declaration);

// ---- Error-report calls ----------------------------------------------------------

int erep_insert_calls(CdfgGraph *graph);
// -1 when ./qel_work/simconst.lst cannot be opened, -2 after a message when
// a line of it is damaged (nothing inserted in either case), else 0.
int erep_insert_const_calls(CdfgGraph *graph);
int erep_rename_main(CdfgGraph *graph);
