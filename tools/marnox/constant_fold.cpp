// Constant folding: array dimensions of declarations, constant expressions of module functions, dimensions
// of what main passes to module calls.
// Stands empty until the pass is written.
#include "passes.h"

int elab_fold_declarations(CdfgGraph *) { return 0; }
int elab_fold_module_functions(CdfgGraph *) { return 0; }
int elab_fold_main_call_dims(CdfgGraph *) { return 0; }
