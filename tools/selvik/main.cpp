/*
 * Passes the command line to mev_main and returns its status.
 */
#include "selvik.h"

int main(int argc, char **argv) { return mev_main(argc, argv); }
