// Statement splitting: one assignment per operation, side effects of conditions, loops and return values in
// front of their statements.
// Stands empty until the pass is written.
#include "passes.h"

int elab_split_expressions(CdfgGraph *) { return 0; }
