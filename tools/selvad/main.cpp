/*
 * Hands the command line to sim_main and returns its exit status.
 */
#include "selvad.h"

int main(int argc, char **argv) { return sim_main(argc, argv); }
