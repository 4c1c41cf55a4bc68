// Shadow transfers of the target-call copies: the copy takes the test bench's
// double values in front of the call (FromShadowData) and hands the results
// back behind it (ToShadowData with argument 1), written as text statements of
// the call's statement with the shared transfer builders.
#include <string>

#include "cdfg_edit.h"
#include "selvik.h"
#include "sim_bind.h"

namespace {

// The shared shadow argument is 1 while a target-call pass builds copy-out
// texts, and 0 again for the binding walk.
struct CopyOutArgument {
    int saved = sim_shadow_argument;
    CopyOutArgument() { sim_shadow_argument = 1; }
    ~CopyOutArgument() { sim_shadow_argument = saved; }
};

void link_after(CdfgGraph *g, int32_t at, int32_t op) {
    int32_t after = cdfg_next(g, at);
    cdfg_set_next(g, at, op);
    cdfg_set_prev(g, op, at);
    cdfg_set_next(g, op, after);
    if (after) cdfg_set_prev(g, after, op);
}

} // namespace

std::string mev_transfer_text(CdfgGraph *g, int32_t decl, int from) {
    CopyOutArgument one;
    return sim_transfer_text(g, decl, from);
}

void mev_insert_statement_after(CdfgGraph *g, int32_t statement, int32_t fresh) { link_after(g, statement, fresh); }

void mev_shadow_transfers(CdfgGraph *g, int32_t decl, int direction) {
    TargetCall *call = mev_current_call();
    if (direction == 0 || direction == 1) sim_insert_from_shadow(g, decl, call->operation, 0, 0);
    if (direction == 0 || direction == 2) {
        CopyOutArgument one;
        sim_insert_to_shadow(g, decl, call->operation, 1);
    }
}

void mev_insert_statement_before(CdfgGraph *g, int32_t statement, int32_t fresh) {
    int32_t before = cdfg_prev(g, statement);
    if (before && cdfg_next(g, before) == statement) {
        cdfg_set_next(g, before, fresh);
        cdfg_set_prev(g, fresh, before);
    } else {
        cdx_attach_child(g, before, fresh);
    }
    cdfg_set_next(g, fresh, statement);
    cdfg_set_prev(g, statement, fresh);
}
