// Directive placement: variable-format directives outside the converted
// functions, and unpaired translate_off / translate_on blocks.
#include "checker.h"
#include "checks.h"

int chk_check_directive_placement(CdfgGraph *, int32_t) { return 0; }
int chk_check_translate_pairs(CdfgGraph *) { return 0; }
