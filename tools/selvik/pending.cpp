// Steps of selvik whose building is still to come. Each leaves the graph as
// it is and returns 0, so the pass sequence runs whole meanwhile:
// - the copies that struct-pointer arguments and pointer members reach
//   through the pointer relation (the argument stays as it is);
// - the default variant's source binding, of which only the last step, the
//   simulation copies of the struct types, is made here.
#include "selvik.h"
#include "sim_retype.h"

int32_t mev_make_struct_ptr_arg_copy(CdfgGraph *, int32_t, int32_t, int) { return 0; }
int mev_bind_source_data(CdfgGraph *g, InfoTable *) {
    sim_make_struct_copies(g);
    sim_struct_types_free();
    return 0;
}
