// The DSP back end: the settings of one run, the variable records that every
// pass reads, and the passes over the output-phase graph.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cdfg.h"
#include "info_file.h"
#include "profile_result.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "var_table.h"

// ---- Settings ---------------------------------------------------------------------------

struct DspOptions {
    const char *version;
    int wordBits;     // 32, or 16 when maxBits is 16 or less
    int dwordType;    // DECL_VALTYPE_LONGLONG, or DECL_VALTYPE_LONG with a 16-bit word
    int maxBits;
    int maxtBits;
    int cosTable, acosTable, tanTable, atanTable, atan2Table;
    int sqrtMode;     // 0 off, 1 on, 2
    int mulMode;      // 0 -mul_func, 1 -mul_noleft, 2 -mul_dword
    int errorFlag;
    int tg;
    int grunFloat;
    int stdMath;
    int roundMode;    // 0 truncate, 1 half away from zero, 2 half even, 3 ceiling, 4 floor
    int overflowMode; // 0 wrap, 1 saturate
    int noGroup;
    int maxtDword;    // 100 when the -maxt value ends in d
    int divFunc;
    int fdpMode;      // 0 n, 1 y, 2 m
    int fdpRndSet;
    int fdpRnd;
    const char *outputPrefix;
    const char *inCdfg;
    const char *outCdfg;
    const char *infFile;
    const char *resultPfl;
    const char *constFile;
    int title;
    int debug;
};

extern DspOptions dsp_opt;

// Back to the defaults of a run without options.
void dsp_options_reset();
// Fills dsp_opt; 0, or -1 after the message of the failing option.
int dsp_parse_options(int argc, char **argv);
void dsp_print_banner();
void dsp_print_usage();
[[noreturn]] void dsp_out_of_memory();
// The word and double-word types that follow from maxBits.
void dsp_derive_word_types();
// A progress line, printed only with -debug.
void dsp_progress(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- Variable records ----------------------------------------------------------------------

struct DspVarRecord {
    int32_t declNode;
    int32_t copyDecl;
    int32_t owner;
    int isGlobal;
    int overflowMark;
    char *name;              // owned
    const char *displayName; // not owned
    int intBits;
    int fracBits;
    int ownFracBits;
    int widthMode;           // 3: the value stays floating point
    int shift;
    int sign;                // 2 unsigned, 0 signed (1 for a signed literal before the update)
    int isFloat;
    int declSign;
    int valtype;
    int32_t structOrg;
    int32_t structNode;
    int32_t typedefLink;
    int line;
    const char *function;    // not owned
    const char *file;        // not owned
    int isConstant;
    int isReturn;
    int elemCount;
    int overflowMode;
    int roundMode;
    int grouped;
    int pinned;
    int usedByUnconverted;
    int noConstFormat;       // a literal the constant table gave no format
    int32_t shadowDecl;
    int64_t intBounds[4];
    long double floatBounds[4];
    DspVarRecord *next;
};

// Newest first; owns the records.
extern DspVarRecord *dsp_records;

// The global declaration list is the shared one (sim_member_list): file-level
// declarations and the members of file-level struct variables, newest first.
// The slots keep a global's conversion functions.
constexpr int kDspFtoDSlot = 0;
constexpr int kDspDtoFSlot = 1;

DspVarRecord *dsp_var_record_new(int32_t node, char *name, int line, const char *function, const char *file);
DspVarRecord *dsp_record_of(CdfgGraph *g, int32_t node);
int dsp_make_declare_table(CdfgGraph *g, InfoTable *info);
// Makes the integer copy of every struct type converted code uses (types
// registered since the last call included) and points the users at it.
void dsp_make_struct_copies(CdfgGraph *g);
// Struct copies with one tag (two files defining it) agree on the members
// held in the double word. Once, after the expression rewrite.
void dsp_unify_struct_copies(CdfgGraph *g);
// Member formats of two struct declarations: 0 equal; 1 a floating pair
// differs in fraction bits (or, unless frac_only, in own fraction bits); -1
// a struct node missing or a pair differing in being floating; -3 a scalar
// member without a record.
int dsp_struct_formats_differ(CdfgGraph *g, int32_t a, int32_t b, int frac_only);
// 1 when the struct of a declaration (its struct node, else its definition)
// or of a cast holds a floating member.
int dsp_struct_has_float(CdfgGraph *g, int32_t x);
void dsp_set_current_function(const char *name);
void dsp_set_current_file(const char *name);
int dsp_add_decl_record(CdfgGraph *g, int32_t node, int declaration_form);
int dsp_add_struct_record(CdfgGraph *g, int32_t decl);
int dsp_add_member_record(CdfgGraph *g, int32_t member, int32_t owner, const char *path);
int dsp_add_return_record(CdfgGraph *g, int32_t function, const char *file, const char *functionName);
int dsp_add_const_record(CdfgGraph *g, int32_t literal);
MemberListEntry *dsp_member_list_find(int32_t decl);
void dsp_var_record_merge(DspVarRecord *target, const DspVarRecord *other);
void dsp_var_records_free(CdfgGraph *g);
void dsp_member_list_free();

// ---- Update from the result table, the constant file and the directives ------------------

struct ConstEntry {
    int nodeId;
    char *literal;
    char *declName;
    ConstEntry *next;
};
extern ConstEntry *dsp_const_list;

// Reads the constant file ("<literal> <declaration> <node id>" lines); a
// missing file is an empty one and a short line ends the reading with a
// warning. -1 after a message for a node id that is not a whole number from
// 1 to the largest int, a NUL byte or an over-long line; else 0.
int dsp_read_const_file(const char *path);
ConstEntry *dsp_const_find(int nodeId);
void dsp_const_list_free();
int dsp_parse_fixedp_directive(FixedDirective *fixed, int count, char **words);
// Reads one directive node into the parsed record with this tool's fixedp parser; 1
// for input, output, inout, fixedp and int, else 0.
int dsp_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec);
int dsp_apply_directive(DspVarRecord *record, const DirectiveSpec *spec);
int dsp_update_declare_table(CdfgGraph *g, ProfileTable *result);
// A struct member's own directive, then the port directive recorded for its dotted path; 0.
int dsp_apply_member_directive(CdfgGraph *g, int32_t member, const char *path);

// ---- Output table, grouping, retyping, directive texts -------------------------------------

int dsp_write_dspout(const char *path);
// One record's line.
std::string dsp_dspout_line(const DspVarRecord *record);

// Builds the pointer groups from the tables (step 9); freed by dsp_group_pointers' caller at the end.
void dsp_build_pointer_groups(CdfgGraph *g, VartabTables *tables);
void dsp_free_pointer_groups();
int dsp_group_pointers(CdfgGraph *g);

int dsp_word_type(const DspVarRecord *record);
int dsp_retype_declarations(CdfgGraph *g, InfoTable *info);
void dsp_retype_record(CdfgGraph *g, const DspVarRecord *record);
void dsp_retype_spec(CdfgGraph *g, int32_t spec);
// 1 when the struct holds a floating member (recursively through struct members without pointers).
int dsp_struct_node_has_float(CdfgGraph *g, int32_t struct_node);

int dsp_write_fixed_directives(CdfgGraph *g);
char *dsp_fixed_text(const DspVarRecord *record);
char *dsp_int_text(const DspVarRecord *record);

// The program.
int dsp_main(int argc, char **argv);
