// Checks of the directive texts on declarations.
#include "checker.h"
#include "checks.h"

int chk_check_decl_directives(CdfgGraph *, int32_t) { return 0; }
