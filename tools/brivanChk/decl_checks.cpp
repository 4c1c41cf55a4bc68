// Declaration checks of the variables converted code uses.
#include "checker.h"
#include "checks.h"

void chk_record_declaration(CdfgGraph *, int32_t) {}
int chk_check_declarations(CdfgGraph *) { return 0; }
void chk_release_declarations(CdfgGraph *) {}
int chk_check_pointer_depth(CdfgGraph *, int32_t, int32_t) { return 0; }
