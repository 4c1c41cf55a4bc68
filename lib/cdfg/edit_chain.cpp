// Walking statement and operand chains, port declarations, and hanging a
// child chain under its owner.
#include "cdfg_edit.h"

#include <cstring>

// A range test: it depends on the input kinds being numbered without a gap from DFG_INPUT_PORT to
// DFG_INPUT_VAR. The output test below depends on its own range in the same way.
bool cdx_is_input_port_kind(int32_t kind) { return kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_VAR; }

bool cdx_is_output_port_kind(int32_t kind) { return kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_VAR; }

bool cdx_is_port_kind(int32_t kind) { return cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind); }

// Looks through every id in the graph, so the cost grows with the graph's size on each call. Ids
// may have gaps, hence the node check. Passing 0 as other is fine, since a port without a
// declaration is skipped before the comparison.
bool cdx_declaration_named(CdfgGraph *g, int32_t decl, int32_t other) {
    for (int32_t id = 1; id <= g->last_id; ++id) {
        if (!cdfg_node(g, id)) continue;
        int32_t kind = cdfg_kind(g, id);
        if (!cdx_is_input_port_kind(kind) && !cdx_is_output_port_kind(kind)) continue;
        int32_t d = cdfg_get_node(g, id, DfgPort_DECL);
        if (d && (d == decl || d == other)) return true;
    }
    return false;
}

// Returns the first match in chain order. When text is given it is set on a miss too, to null, so
// the caller never reads a stale pointer.
int32_t cdx_find_directive(CdfgGraph *g, int32_t first, int32_t type, const char **text) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_get_int(g, n, DfgDirective_TYPE) == type) {
            if (text) *text = cdfg_get_string(g, n, DfgDirective_STR);
            return n;
        }
    }
    if (text) *text = nullptr;
    return 0;
}

// The first word needs just to begin with "unmodule", and the second must be exactly "float".
// "unmodule_x float" gives 1, while "unmodule floats" does not match. Both skipping loops stop at
// the terminator, because it does not count as blank.
int cdx_has_unmodule_float(CdfgGraph *g, int32_t first) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text || std::strncmp(text, "unmodule", 8)) continue;
        const char *p = text + 8;
        while (*p && !blank(*p)) ++p; // the rest of the first word
        while (blank(*p)) ++p;
        if (!std::strncmp(p, "float", 5) && (!p[5] || blank(p[5]))) return 1;
    }
    return 0;
}

// Follows next until it is 0, so the chain must not form a ring.
int32_t cdx_chain_last(CdfgGraph *g, int32_t node) {
    if (!node) return 0;
    for (int32_t next; (next = cdfg_next(g, node)) != 0;) node = next;
    return node;
}

// Follows prev until it is 0. cdx_attach_child makes the owner the prev of its first child, so
// from an attached chain this walk climbs through the owner and on to whatever precedes it.
int32_t cdx_chain_first(CdfgGraph *g, int32_t node) {
    if (!node) return 0;
    for (int32_t prev; (prev = cdfg_prev(g, node)) != 0;) node = prev;
    return node;
}

int32_t cdx_chain_head(CdfgGraph *g, int32_t node) { return cdx_chain_first(g, node); }

// Unlike cdx_chain_first, this stops below a DFG_MANAGE_OPERATION node and returns the top of the
// expression itself. The result is 0 for node 0.
int32_t cdx_top_operation(CdfgGraph *g, int32_t node) {
    while (node) {
        int32_t prev = cdfg_prev(g, node);
        if (prev == 0 || cdfg_kind(g, prev) == DFG_MANAGE_OPERATION) return node;
        node = prev;
    }
    return 0;
}

// Members of another kind are left alone, but the walk goes on past them.
void cdx_rekind_members(CdfgGraph *g, int32_t node, int32_t old_kind, int32_t new_kind) {
    for (int32_t n = node; n; n = cdfg_get_node(g, n, DfgPort_STRSON))
        if (cdfg_kind(g, n) == old_kind) cdfg_set_kind(g, n, new_kind);
}

int32_t cdx_input_port_decl(CdfgGraph *g, int32_t node) {
    return cdx_is_input_port_kind(cdfg_kind(g, node)) ? cdfg_get_node(g, node, DfgPort_DECL) : 0;
}

int32_t cdx_output_port_decl(CdfgGraph *g, int32_t node) {
    return cdx_is_output_port_kind(cdfg_kind(g, node)) ? cdfg_get_node(g, node, DfgPort_DECL) : 0;
}

// The innermost member decides: for a.b.c the result is the declaration of c. It may be an input
// or an output port, so both lookups are tried, and 0 means that neither found one.
int32_t cdx_member_decl(CdfgGraph *g, int32_t port) {
    if (!port) return 0;
    for (int32_t son; (son = cdfg_get_node(g, port, DfgPort_STRSON)) != 0;) port = son;
    int32_t decl = cdx_input_port_decl(g, port);
    return decl ? decl : cdx_output_port_decl(g, port);
}

namespace {

// The attribute that holds an owner's child chain; 0 when the chain hangs
// on the owner's next link.
int32_t child_attribute(int32_t kind) {
    switch (kind) {
    case CFG_ROOT: return CfgRoot_ELEMENT;
    case CFG_FILEINFO: return CfgFileinfo_ELEMENT;
    case CFG_FUNCTION: return CfgFunc_STARTCFG;
    case CFG_STATE_IF: return CfgStateIf_STATOPE;
    case CFG_STATE_CASE: return CfgStateCase_STATOPE;
    case CFG_IF_THEN: return CfgIfThen_CFG;
    case CFG_IF_ELSE: return CfgIfElse_CFG;
    case CFG_LOOP_BEGIN: return CfgLoopBegin_CFG;
    case CFG_LOOP_STAT: return CfgLoopStat_CFG;
    case CFG_CASE_ITEM: return CfgCaseItem_CFG;
    default: return 0;
    }
}

} // namespace

// Makes child the head of the owner's body and links it back through prev. The owner's kind picks
// the slot: a CFG_IF_THEN stores it in CfgIfThen_CFG, and a kind without an entry in
// child_attribute uses its next link. A child of 0 writes 0 into that slot.
void cdx_attach_child(CdfgGraph *g, int32_t owner, int32_t child) {
    if (!owner) return;
    int32_t attr = child_attribute(cdfg_kind(g, owner));
    if (attr) cdfg_set_node(g, owner, attr, child);
    else cdfg_set_next(g, owner, child);
    if (child) cdfg_set_prev(g, child, owner);
}
