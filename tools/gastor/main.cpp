// gastor: writes a CDFG back as C source files.
#include "gastor.h"

int main(int argc, char **argv) { return gas_main(argc, argv); }
