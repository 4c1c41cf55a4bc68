// Struct definitions nested in other struct definitions moved out under tags of their own.
// Stands empty until the pass is written.
#include "passes.h"

int elab_modify_structure(CdfgGraph *) { return 0; }
