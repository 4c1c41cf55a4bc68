/*
 * Hands the arguments to pfl_main and returns its result.
 */
#include "pendor.h"

int main(int argc, char **argv) { return pfl_main(argc, argv); }
