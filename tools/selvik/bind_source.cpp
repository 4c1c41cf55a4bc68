// The source binding of selvik: the shared binding pass, with the user's main
// as the main function of the run and the target calls found by the main
// rework (each caller binds its locals and the call's copies; a stack pop
// follows every target call).
#include <vector>

#include "selvik.h"
#include "sim_bind.h"

int mev_bind_source_data(CdfgGraph *g, InfoTable *info) {
    std::vector<SimTargetBind> targets;
    for (TargetCall *t = mev_target_calls; t; t = t->next) targets.push_back({t->caller, t->operation, t->copy_decls});
    return sim_bind_source_data_with_targets(g, info, mev_main_function, targets);
}
