// Initialisers of local declarations in converted functions turned into assignment statements.
// Stands empty until the pass is written.
#include "passes.h"

int elab_init_to_assign(CdfgGraph *) { return 0; }
