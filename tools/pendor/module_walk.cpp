// The module-call walk: from main through the plain calls to every call
// under a `module` directive.
#include "pendor.h"

// Module calls are left as they are for now: the program behaves like the
// design, with its globals shadowed and bound.
int pfl_walk_for_modules(ProfilerContext &, PflFunction *) { return 0; }
