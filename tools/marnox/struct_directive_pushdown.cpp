// Directives written on struct variables copied down to the members they name.
// Stands empty until the pass is written.
#include "passes.h"

int elab_split_inout_directives(CdfgGraph *) { return 0; }
