// bvn_erep: instruments the elaborated graph of a failed bit-size run for the
// error report.
#include "erep.h"

int main(int argc, char **argv) { return erep_main(argc, argv); }
