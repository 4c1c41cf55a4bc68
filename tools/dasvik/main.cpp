/*
 * Hands the command line to dsp_main and returns its result as the exit status.
 */
#include "dasvik.h"

int main(int argc, char **argv) { return dsp_main(argc, argv); }
