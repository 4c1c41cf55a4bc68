// Counted index loops and parsed index texts over a declaration's
// dimensions, shared by the generated test bench and the DSP back end, each
// with its own loop-variable prefix and declaration word.
#pragma once

#include <cstdint>

#include "cdfg.h"

// Loops made so far in this run; every new loop takes the next number.
extern int sim_index_loop_counter;

// A `for` loop over `count` elements whose header is three text operations:
// "<decl_word><prefix>_N = 0", "<prefix>_N < count" and "<prefix>_N++",
// followed by its CFG_LOOP_END; the body is empty. N (the loop number) goes
// to *number. decl_word is "int " where the header declares its variable,
// "" where the function declares it.
int32_t sim_make_index_loop(CdfgGraph *g, int count, int *number, const char *prefix, const char *decl_word);
// A DFG_DIMENSION chain from an index text ("[a][b]"): one dimension per
// word between blanks, tabs and brackets, each holding a DFG_INPUT_VAR named
// by the word; the word count goes to *count (0 and no chain for none).
int32_t sim_parse_dim_text(CdfgGraph *g, const char *text, int *count);
// The last node of a reference's member chain (the reference itself without one).
int32_t sim_operand_last_member(CdfgGraph *g, int32_t ref);
