// Loop bodies into blocks: the body of every loop of a converted function
// stands between a begin and an end node, so a one-statement body has the
// same shape as a braced one.
#include "cdfg_edit.h"
#include "converted.h"
#include "passes.h"

namespace {

void wrap_body(CdfgGraph *g, int32_t stat) {
    int32_t body = cdfg_get_node(g, stat, CfgLoopStat_CFG);
    if (body && cdfg_kind(g, body) == CFG_STATE_BEGIN) return;
    int32_t begin = cdx_create_node_like(g, CFG_STATE_BEGIN, stat);
    int32_t end = cdx_create_node_like(g, CFG_STATE_END, stat);
    cdfg_set_jump(g, begin, end);
    cdfg_set_jump(g, end, begin);
    cdfg_set_node(g, stat, CfgLoopStat_CFG, begin);
    cdfg_set_prev(g, begin, stat);
    if (body) {
        cdfg_set_next(g, begin, body);
        cdfg_set_prev(g, body, begin);
        cdfg_append(g, body, end);
    } else {
        cdfg_append(g, begin, end);
    }
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        elab_for_each_nested_list(g, s, [g](int32_t part) {
            // Loop bodies are wrapped before the walk goes into them, so
            // nested loops are wrapped too; branches and items stay as they are.
            if (cdfg_kind(g, part) == CFG_LOOP_STAT) wrap_body(g, part);
            walk(g, elab_part_statements(g, part));
        });
    }
}

} // namespace

int elab_statement_to_block(CdfgGraph *g) {
    elab_for_each_converted(g, [g](int32_t function, const char *) {
        walk(g, cdfg_get_node(g, function, CfgFunc_STARTCFG));
    });
    return 0;
}
