// Steps of selvik whose building is still to come. Each leaves the graph as
// it is and returns 0, so the pass sequence runs whole meanwhile:
// - the default variant's source binding, of which only the last step, the
//   simulation copies of the struct types, is made here.
#include "selvik.h"
#include "sim_retype.h"

int mev_bind_source_data(CdfgGraph *g, InfoTable *) {
    sim_make_struct_copies(g);
    sim_struct_types_free();
    return 0;
}
