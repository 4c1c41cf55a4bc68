// Shadow transfers of the target-call copies: the copy takes the test bench's
// double values in front of the call (FromShadowData) and hands the results
// back behind it (ToShadowData), written as text statements of the call's
// statement.
#include <string>

#include "cdfg_edit.h"
#include "selvik.h"
#include "sim_passes.h"

namespace {

// "x.", "x->" or "(*..x)->" by the pointer depth of the declaration.
std::string access_of(CdfgGraph *g, int32_t decl) {
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    int depth = cdfg_get_int(g, decl, CfgDecl_POINTERCNT) + cdfg_get_int(g, decl, CfgDecl_DIMCNT);
    std::string n = name ? name : "";
    if (depth <= 0) return n + ".";
    if (depth == 1) return n + "->";
    return "(" + std::string(depth - 1, '*') + n + ")->";
}

void link_after(CdfgGraph *g, int32_t at, int32_t op) {
    int32_t after = cdfg_next(g, at);
    cdfg_set_next(g, at, op);
    cdfg_set_prev(g, op, at);
    cdfg_set_next(g, op, after);
    if (after) cdfg_set_prev(g, after, op);
}

} // namespace

std::string mev_transfer_text(CdfgGraph *g, int32_t decl, int from) {
    return access_of(g, decl) + (from ? "FromShadowData(0)" : "ToShadowData(1)");
}

void mev_insert_statement_after(CdfgGraph *g, int32_t statement, int32_t fresh) { link_after(g, statement, fresh); }

void mev_insert_from_shadow(CdfgGraph *g, int32_t decl, int32_t statement, int32_t operation) {
    int32_t op = sim_make_text_stmt(g, mev_transfer_text(g, decl, 1).c_str(), 0);
    cdx_copy_position(g, op, operation);
    int32_t before = cdfg_prev(g, operation);
    if (before == statement || !before) {
        cdfg_set_node(g, statement, CfgDatapath_OPELIST, op);
        cdfg_set_prev(g, op, statement);
    } else {
        cdfg_set_next(g, before, op);
        cdfg_set_prev(g, op, before);
    }
    cdfg_set_next(g, op, operation);
    cdfg_set_prev(g, operation, op);
}

void mev_insert_to_shadow(CdfgGraph *g, int32_t decl, int32_t operation) {
    int32_t op = sim_make_text_stmt(g, mev_transfer_text(g, decl, 0).c_str(), 0);
    cdx_copy_position(g, op, operation);
    link_after(g, cdx_chain_last(g, operation), op);
}

void mev_shadow_transfers(CdfgGraph *g, int32_t decl, int direction) {
    TargetCall *call = mev_current_call();
    if (direction == 0 || direction == 1) mev_insert_from_shadow(g, decl, call->statement, call->operation);
    if (direction == 0 || direction == 2) mev_insert_to_shadow(g, decl, call->operation);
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
