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
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) walk(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) walk(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) walk(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                if (cdfg_kind(g, p) != CFG_LOOP_STAT) continue;
                wrap_body(g, p);
                walk(g, cdfg_get_node(g, p, CfgLoopStat_CFG));
            }
            break;
        default: break;
        }
    }
}

} // namespace

int elab_statement_to_block(CdfgGraph *g) {
    elab_for_each_converted(g, [g](int32_t function, const char *) {
        walk(g, cdfg_get_node(g, function, CfgFunc_STARTCFG));
    });
    return 0;
}
