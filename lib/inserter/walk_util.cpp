// Shared pieces of the binding-side passes.
#include "sim_walk_util.h"

// first and last are the caller's running ends of the joined chain, with first 0 while it is
// empty. An empty chain changes neither, and last is found anew from the added chain because that
// may bring several nodes.
void sim_chain_append(CdfgGraph *g, int32_t &first, int32_t &last, int32_t chain) {
    if (!chain) return;
    if (!first) {
        first = chain;
    } else {
        cdfg_set_next(g, last, chain);
        cdfg_set_prev(g, chain, last);
    }
    last = cdx_chain_last(g, chain);
}

void sim_link_behind(CdfgGraph *g, int32_t node, int32_t first) {
    if (!first || !node) return;
    int32_t last = cdx_chain_last(g, first);
    // The follower is read before the next link of node is overwritten, or the rest of the old
    // chain would be lost.
    int32_t following = cdfg_next(g, node);
    cdfg_set_next(g, node, first);
    cdfg_set_prev(g, first, node);
    cdfg_set_next(g, last, following);
    if (following) cdfg_set_prev(g, following, last);
}

void sim_append_to_attr(CdfgGraph *g, int32_t owner, int32_t attr, int32_t node) {
    int32_t first = cdfg_get_node(g, owner, attr);
    if (!first) {
        // The head of an attribute's chain has its owner as prev, so the owner can be reached from
        // it.
        cdfg_set_node(g, owner, attr, node);
        cdfg_set_prev(g, node, owner);
        return;
    }
    int32_t last = cdx_chain_last(g, first);
    cdfg_set_next(g, last, node);
    cdfg_set_prev(g, node, last);
}

void sim_link_first_in_body(CdfgGraph *g, int32_t function, int32_t first) {
    if (!first) return;
    int32_t old = cdfg_get_node(g, function, CfgFunc_STARTCFG);
    cdfg_set_node(g, function, CfgFunc_STARTCFG, first);
    cdfg_set_prev(g, first, function);
    // The former body follows the whole new chain, so its head no longer points back at the
    // function.
    if (old) {
        int32_t last = cdx_chain_last(g, first);
        cdfg_set_next(g, last, old);
        cdfg_set_prev(g, old, last);
    }
}

int32_t sim_datapath_holding(CdfgGraph *g, int32_t first_operation) {
    int32_t dp = cdfg_create_node(g, CFG_STATE_DATAPATH);
    cdfg_set_node(g, dp, CfgDatapath_OPELIST, first_operation);
    if (first_operation) cdfg_set_prev(g, first_operation, dp);
    return dp;
}

int32_t sim_innermost_member(CdfgGraph *g, int32_t port) {
    for (int32_t son; (son = cdfg_get_node(g, port, DfgPort_STRSON)) != 0;) port = son;
    return port;
}

bool sim_is_operand_port(int32_t kind) {
    return kind == DFG_INPUT_PORT || kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_PORT || kind == DFG_OUTPUT_VAR;
}

bool sim_is_var(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// The whole text must equal the word: `module prefix=p` does not match `module`. A zero directive
// or a missing text gives false.
bool sim_first_directive_is(CdfgGraph *g, int32_t directive, const char *word) {
    const char *text = directive ? cdfg_get_string(g, directive, DfgDirective_STR) : nullptr;
    return text && !std::strcmp(text, word);
}
