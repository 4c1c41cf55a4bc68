// The construct walk over the converted functions.
#include "checker.h"
#include "checks.h"

int chk_check_constructs(CdfgGraph *) { return 0; }
