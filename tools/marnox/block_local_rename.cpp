// Block-local variables whose names clash within their function get names of their own.
// Stands empty until the pass is written.
#include "passes.h"

int elab_unique_block_locals(CdfgGraph *) { return 0; }
