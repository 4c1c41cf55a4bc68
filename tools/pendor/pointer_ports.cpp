// Pointer ports: a pointer or array parameter of a module function carries
// the values of the variables it points to.
#include <cstdio>

#include "messages.h"
#include "pendor.h"

int pfl_follow_pointer_port(ProfilerContext &ctx, PflFunction *, PflFunction *callee, const std::string &name, int,
                            int, PtrtabRelation *) {
    std::fprintf(stderr, pfl_msg::kPortUnsupported, name.c_str(), callee->name.c_str());
    ctx.failed = true;
    return -1;
}
