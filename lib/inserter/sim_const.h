// Numeric constants of converted code turned into declarations: each becomes
// a "__brivan_cnst_%.6d" temporary initialised with the constant, with a
// declaration record whose format follows from the value; the list maps the
// constant nodes to their declarations (qel_work/simconst.lst).
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "info_file.h"

struct ConstDecl {
    int32_t node;        // the constant node, now the declaration's initialiser
    const char *literal; // its text (owned by the graph)
    const char *name;    // the declaration's name (owned by the graph)
    ConstDecl *next;
};
extern ConstDecl *sim_const_list; // newest first

// The pass "Makeing const to declare", then the write of ./qel_work/simconst.lst; 0.
int sim_make_const_declares(CdfgGraph *g, InfoTable *info);
// Converts one constant node (in place, with its record).
void sim_convert_constant(CdfgGraph *g, int32_t constant);
const char *sim_const_decl_name(int32_t node);
// 0, or -1 after "selvk : Error : Cat't open '%s'" when the file cannot be written.
int sim_write_const_list(const char *path);
void sim_const_list_free();
