// Datapath split: every operation of a datapath statement in a statement of its own.
// Stands empty until the pass is written.
#include "passes.h"

int elab_split_datapath(CdfgGraph *) { return 0; }
