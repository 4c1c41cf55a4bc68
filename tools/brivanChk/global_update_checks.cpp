// The boundary of the converted code: globals updated on both sides, and
// converted functions called from outside.
#include "checker.h"
#include "checks.h"

int chk_check_outside_calls(CdfgGraph *) { return 0; }
int chk_check_global_updates(CdfgGraph *) { return 0; }
