// Datapath split: every operation of a datapath statement in a converted
// function gets a statement of its own, in the order of the list, so each
// statement holds one assignment. On its way the pass makes the first
// statement of every body it walks name its owner.
#include "cdfg_edit.h"
#include "converted.h"
#include "passes.h"

namespace {

void walk(CdfgGraph *g, int32_t first);

// A statement list, with its first statement pointing back to its owner.
void walk_list(CdfgGraph *g, int32_t owner, int32_t first) {
    if (first && !cdfg_prev(g, first)) cdfg_set_prev(g, first, owner);
    walk(g, first);
}

void split(CdfgGraph *g, int32_t statement) {
    int32_t first = cdfg_get_node(g, statement, CfgDatapath_OPELIST);
    if (!first) return;
    int32_t rest = cdfg_next(g, first);
    cdfg_set_next(g, first, 0);
    int32_t new_first = 0, new_last = 0;
    for (int32_t op = rest; op;) {
        int32_t next = cdfg_next(g, op);
        int32_t s = cdx_create_node_like(g, CFG_STATE_DATAPATH, statement);
        cdfg_set_node(g, s, CfgDatapath_OPELIST, op);
        cdfg_set_prev(g, op, s);
        cdfg_set_next(g, op, 0);
        if (new_last) cdfg_append(g, new_last, s);
        else new_first = s;
        new_last = s;
        op = next;
    }
    if (!new_first) return;
    int32_t after = cdfg_next(g, statement);
    cdfg_set_next(g, new_last, after);
    if (after) cdfg_set_prev(g, after, new_last);
    cdfg_set_next(g, statement, new_first);
    cdfg_set_prev(g, new_first, statement);
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_STATE_DATAPATH) split(g, s);
        elab_for_each_nested_list(g, s, [g](int32_t part) { walk_list(g, part, elab_part_statements(g, part)); });
    }
}

} // namespace

int elab_split_datapath(CdfgGraph *g) {
    elab_for_each_converted(g, [g](int32_t function, const char *) {
        walk_list(g, function, cdfg_get_node(g, function, CfgFunc_STARTCFG));
    });
    return 0;
}
