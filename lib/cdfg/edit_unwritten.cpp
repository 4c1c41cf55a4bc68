// Local variables that start without a value. The generated profiling and
// simulation programs read a port's data in the caller's memory before the
// module runs; what the program never wrote there is stack garbage, which
// must not reach a value range. The tools clear such a variable where it
// comes into being: an automatic variable without initialiser holds no
// defined value in C, so 0 is as good as any, and 0 widens no range.
#include "cdfg_edit.h"

namespace {

bool declares(CdfgGraph *g, int32_t first, int32_t decl) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (d == decl) return true;
    return false;
}

// The CFG_DECLARE_DEF statement declaring decl in the statement chain from
// first, looking into the bodies of ifs, switches and loops; 0 when none.
int32_t find_declaration_statement(CdfgGraph *g, int32_t first, int32_t decl) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t found = 0;
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF:
            if (declares(g, cdfg_get_node(g, s, CfgDeclDef_DECL), decl)) return s;
            break;
        case CFG_STATE_IF:
            for (int32_t branch = cdfg_get_node(g, s, CfgStateIf_STATOPE); branch && !found;
                 branch = cdfg_next(g, branch))
                found = find_declaration_statement(
                    g, cdfg_get_node(g, branch, cdfg_kind(g, branch) == CFG_IF_ELSE ? int32_t(CfgIfElse_CFG) : int32_t(CfgIfThen_CFG)),
                    decl);
            break;
        case CFG_STATE_CASE:
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item && !found; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM)
                    found = find_declaration_statement(g, cdfg_get_node(g, item, CfgCaseItem_CFG), decl);
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part && !found; part = cdfg_next(g, part))
                if (cdfg_kind(g, part) == CFG_LOOP_STAT)
                    found = find_declaration_statement(g, cdfg_get_node(g, part, CfgLoopStat_CFG), decl);
            break;
        default: break;
        }
        if (found) return found;
    }
    return 0;
}

} // namespace

bool cdx_starts_unwritten(CdfgGraph *g, int32_t decl) {
    if (!decl || cdfg_kind(g, decl) != CFG_DECLARE || cdfg_get_int(g, decl, CfgDecl_KIND) != DECL_VAR) return false;
    int32_t storage = cdfg_get_int(g, decl, CfgDecl_CLASS);
    return storage != CDFG_CLASS_STATIC && storage != CDFG_CLASS_EXTERN && !cdfg_get_node(g, decl, CfgDecl_INIT);
}

int32_t cdx_make_variable_call(CdfgGraph *g, const char *name, int32_t decl) {
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, decl);
    cdfg_set_string(g, var, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, var, DfgPort_DECL, decl);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, decl);
    cdfg_set_next(g, edge, var);
    cdfg_set_prev(g, var, edge);
    int32_t argument = cdx_create_node_like(g, DFG_PORT_INFO, decl);
    cdfg_set_node(g, argument, DfgPortInfo_SIGNAL, edge);
    cdfg_set_prev(g, edge, argument);
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, decl);
    cdfg_set_string(g, call, DfgFuncCall_NAME, name);
    cdfg_set_node(g, call, DfgFuncCall_ARGLIST, argument);
    cdfg_set_prev(g, argument, call);
    int32_t manage = cdx_wrap_operation(g, call, decl);
    int32_t statement = cdx_create_node_like(g, CFG_STATE_DATAPATH, decl);
    cdfg_set_node(g, statement, CfgDatapath_OPELIST, manage);
    cdfg_set_prev(g, manage, statement);
    return statement;
}

int cdx_insert_at_declaration(CdfgGraph *g, int32_t function, int32_t decl, int32_t statement) {
    if (!function || !decl || !statement) return -1;
    int32_t body = cdfg_get_node(g, function, CfgFunc_STARTCFG);
    if (declares(g, cdfg_get_node(g, function, CfgFunc_DECLARE), decl)) {
        // Declared at the top of the function: first in the body.
        cdfg_set_node(g, function, CfgFunc_STARTCFG, statement);
        cdfg_set_prev(g, statement, function);
        cdfg_set_next(g, statement, body);
        if (body) cdfg_set_prev(g, body, statement);
        return 0;
    }
    int32_t at = find_declaration_statement(g, body, decl);
    if (!at) return -1;
    return cdfg_insert_after(g, at, statement);
}
