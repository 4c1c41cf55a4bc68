// Remake of data-flow nodes: chained assignments, parenthesis runs, `?:` branches of the other floating-
// point type.
// Stands empty until the pass is written.
#include "passes.h"

int elab_remake_dfg(CdfgGraph *) { return 0; }
