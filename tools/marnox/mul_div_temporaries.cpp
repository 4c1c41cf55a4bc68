// Float operands of multiplications and divisions copied into temporaries.
// Stands empty until the pass is written.
#include "passes.h"

int elab_mul_div_temporaries(CdfgGraph *) { return 0; }
