// The walk the passes share.
#include "walk.h"

// Drives a pass over the graph in stored order, calling its hooks with file_ and function_ set to
// the current place. walk_program goes through files, their declarations and functions;
// walk_statements recurses into nested bodies and gives leaf statements to the statement hook. The
// successor is read only after a hook returns, so a hook may insert nodes behind the current one,
// and they will be visited, but it must leave the current node linked.
void ErepWalker::walk_program() {
    CdfgGraph *g = graph_;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        file_ = cdfg_get_string(g, file, CfgFileinfo_NAME);
        // Cleared here and after each function, so a file-scope declaration is not taken for a
        // local of the function before it.
        function_ = nullptr;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) == CFG_FUNCTION) {
                function_ = cdfg_get_string(g, e, CfgFunc_NAME);
                // Runs with function_ already set, so parameters are looked up under their own
                // function.
                function_begin(e);
                walk_statements(cdfg_get_node(g, e, CfgFunc_STARTCFG));
                function_ = nullptr;
            } else if (cdfg_kind(g, e) == CFG_DECLARE_DEF) {
                file_declarations(e);
            }
        }
    }
}

void ErepWalker::walk_statements(int32_t first) {
    CdfgGraph *g = graph_;
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_IF:
            for (int32_t item = cdfg_get_node(g, s, CfgStateIf_STATOPE); item; item = cdfg_next(g, item)) {
                // Then and else parts are items of one list; other kinds of item are skipped.
                if (cdfg_kind(g, item) == CFG_IF_THEN) walk_statements(cdfg_get_node(g, item, CfgIfThen_CFG));
                if (cdfg_kind(g, item) == CFG_IF_ELSE) walk_statements(cdfg_get_node(g, item, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) walk_statements(cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            // Initialisation, condition and step hold operations, not statements, so they go to
            // loop_list; only the body recurses. The loop node itself reaches no statement hook.
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                switch (cdfg_kind(g, part)) {
                case CFG_LOOP_INIT: loop_list(s, part, cdfg_get_node(g, part, CfgLoopInit_OPELIST)); break;
                case CFG_LOOP_COND: loop_list(s, part, cdfg_get_node(g, part, CfgLoopCond_CONDOPE)); break;
                case CFG_LOOP_STEP: loop_list(s, part, cdfg_get_node(g, part, CfgLoopStep_OPELIST)); break;
                case CFG_LOOP_STAT: walk_statements(cdfg_get_node(g, part, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: statement(s); break;
        }
    }
}
