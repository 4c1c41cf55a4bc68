// The generated test-bench model. Not written yet: the passes below leave the
// graph as it is and return 0, so the design keeps its own main meanwhile.
#include "selvad.h"

int sim_change_main_function(CdfgGraph *) { return 0; }
int sim_make_model_main(CdfgGraph *) { return 0; }
int sim_rename_user_main(CdfgGraph *) { return 0; }
void sim_global_copy_cache_free() {}
