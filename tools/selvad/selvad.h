// selvad: the simulation inserter of -amdl runs.
#pragma once

#include "cdfg.h"
#include "info_file.h"

// The program; the exit status (0, or -1).
int sim_main(int argc, char **argv);

// ---- The generated test-bench model ----------------------------------------------------

// The pass "Changing main function": target calls, their ports and copies.
int sim_change_main_function(CdfgGraph *g, InfoTable *info);
// The pass "Making main (model)": the generated _main.
int sim_make_model_main(CdfgGraph *g);
// Renames the user's main "__main" at the end of the run.
int sim_rename_user_main(CdfgGraph *g);
// Frees the copies made for global ports.
void sim_global_copy_cache_free();
