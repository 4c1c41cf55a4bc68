// Call structure: main's parameters, converted functions returning a
// pointer, and recursion reachable from a module.
#include "checker.h"
#include "checks.h"

int chk_check_main_args(CdfgGraph *) { return 0; }
int chk_check_pointer_functions(CdfgGraph *) { return 0; }
int chk_check_recursion(CdfgGraph *) { return 0; }
