/*
 * Passes the command line to acb_main, whose result becomes the exit status.
 */
#include "ormak.h"

int main(int argc, char **argv) { return acb_main(argc, argv); }
