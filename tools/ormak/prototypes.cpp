// Prototypes rebuilt from the definitions as they stand after conversion.
#include "ormak.h"

int acb_make_prototype(AcConverter &, int) { return 0; }
