// Parsed directives: the format directives (`fixedp`, `int`) of a
// declaration and the port directives (`input`, `output`, `inout`) with their
// keys, parsed from the text of one INFO_DIRECTIVE node. The parsers print
// nothing: a word that does not fit is skipped, a malformed format stays
// unset.
#pragma once

#include <cstdint>

#include "cdfg.h"

// Letters are stored as their character codes; 0 means not given.
struct IntDirective {
    int set;
    int sign;      // 'u', 's' or 0
    int bits;      // 1 .. 64
    int overflow;  // 's', 'i' or 0
};

struct FixedDirective {
    int set;
    int sign;
    int int_bits;
    int frac_bits;
    int shift_mode; // 0 none, 1 the fraction was wider than the total, 2 it was negative
    int shift;
    int overflow;   // 's', 'i' or 0
    int rounding;   // 't', 'r', 'e' or 0
};

struct DirectiveSpec {
    int is_port;
    int direction;       // 0 input, 1 output, 2 inout
    int return_turn;     // the key "r-turn"
    IntDirective int_format;
    FixedDirective fixed_format;
    int rate_set;
    double rate;
    char *rate_text;     // owned; passes to whoever reads the record
    int rate_unit;       // first character of the unit word
    char *evfunc;        // owned; null when absent
    // Bounds of a `drang` key: the DSP back end reads them; this tool does not.
    double drang[4];
    int drang_set[4];
};

// Clears the parsed record and parses the node's text; 1 when the head word is input,
// output, inout, fixedp or int, else 0 (also for a node without text).
int sim_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec);
// The word arrays start with the head word or key itself.
void sim_parse_port_directive(DirectiveSpec *spec, int count, char **words);
void sim_parse_fixedp_directive(FixedDirective *format, int count, char **words);
// 0, or -1 when the words hold no valid width.
int sim_parse_int_directive(IntDirective *format, int count, char **words);
// Frees the owned texts of a parsed record and clears them.
void sim_directive_spec_release(DirectiveSpec *spec);

int sim_directive_is_float(CdfgGraph *g, int32_t directive);
int sim_directive_is_muladd_var(CdfgGraph *g, int32_t directive);

// The varname table: (directive node, owned varname value) pairs of the port
// directives of one chain.
struct VarnameEntry {
    int32_t directive;
    char *name;
};
// Empties the table, fills it from the chain, returns the number of entries.
int sim_collect_port_varnames(CdfgGraph *g, int32_t first_directive);
VarnameEntry *sim_varname_table_find(const char *name);
int sim_varname_table_count();
VarnameEntry *sim_varname_table_at(int index);
void sim_varname_table_free();

// An owned copy of the evfunc value of a `module` directive text, or null.
char *sim_module_evfunc_name(const char *text);

// 1 when a directive of the chain has exactly this text.
int sim_directive_chain_has(CdfgGraph *g, int32_t first_directive, const char *text);

