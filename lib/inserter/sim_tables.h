// The three tables that tell the simulation run-time how to simulate:
// simopt.txt (the run's options), simvar.lst (the format of every variable
// by variable number) and simvaldata.txt (the profiled bounds). Both
// inserters write them with these writers.
#pragma once

// Each writes one file; 0, or -1 after its error line when the file cannot
// be written (no partial file is left under the name).
int sim_write_options(const char *path);
int sim_write_var_list(const char *path);
int sim_write_value_data(const char *path);
// The value-type word of simvar.lst.
const char *sim_valtype_word(int valtype);
