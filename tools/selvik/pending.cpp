// Steps of selvik whose building is still to come. Each leaves the graph as
// it is and returns 0, so the pass sequence runs whole meanwhile:
// - the struct and pointer reworks of target-call arguments (the converted
//   copies with their binds and shadow transfers) leave the argument as it is;
// - the default variant's source binding;
// - the global double/fixed conversions around target calls.
#include "selvik.h"

void mev_rework_struct_arg(CdfgGraph *, TargetCall *, const TargetArg &, int) {}
int32_t mev_make_pointer_arg_copy(CdfgGraph *, int32_t, int32_t, int) { return 0; }
int mev_bind_source_data(CdfgGraph *, InfoTable *) { return 0; }
