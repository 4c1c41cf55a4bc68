// Module calls: where the conversion of a called function and its ports
// will start. Until then a module call is left as it is.
#include "ormak.h"

int acb_convert_module_call(AcConverter &, ProfileFunction *, int, int, int, int) { return 0; }
