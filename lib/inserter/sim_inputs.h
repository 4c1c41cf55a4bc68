// The four inputs both simulation inserters start from, read in one order with
// one set of messages, and the release of everything a run built on them.
#pragma once

#include "cdfg.h"
#include "info_file.h"
#include "profile_result.h"
#include "var_table.h"

struct SimInputs {
    InfoTable *info = nullptr;
    ProfileTable *profile = nullptr;
    CdfgGraph *g = nullptr;
    VartabTables *tables = nullptr;
};

// Reads the information file, the profile, the graph (and its name table) and
// the variable and pointer tables named by sim_opt, then builds the pointer
// relation and groups. On a failure prints the message, releases what was read
// and returns -1.
int sim_read_inputs(SimInputs &in);

// Frees the pointer relation and groups, the declaration records and tables
// of the run, and the inputs themselves.
void sim_release_inputs(SimInputs &in);
