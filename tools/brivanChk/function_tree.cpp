// The function tree of the checking run: the module functions and every
// function they reach, with the checks of each module call.
#include "checker.h"
#include "checks.h"

int chk_build_function_tree(CdfgGraph *) { return 0; }
int chk_in_function_tree(int32_t, const char *, const char *) { return 0; }
int32_t chk_main_function() { return 0; }
void chk_free_module_table() {}
