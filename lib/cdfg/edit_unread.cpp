// Floating locals that nothing reads. The profile sees a variable only where
// an operation names it, so a float or double local that no operation names
// gets no format, and the back ends would leave it in floating point inside
// the converted function. Such a local is dead: when its initialiser does
// nothing but compute a value (no call, no assignment, no increment), the
// converted function loses nothing without it.
#include <unordered_set>
#include <vector>

#include "cdfg_edit.h"

namespace {

// Calls visit(n) for every node of the chain from `first` and of everything
// those nodes own; a brace list's members count their values as their own.
template <class Visit> void walk_owned(CdfgGraph *g, int32_t first, std::unordered_set<int32_t> &seen, Visit &visit) {
    for (int32_t n = first; n && seen.insert(n).second; n = cdfg_next(g, n)) {
        CdfgNode *node = cdfg_node(g, n);
        if (!node) return;
        visit(n, node->kind);
        for (CdfgAttr *a = node->attrs; a; a = a->next) {
            if (a->kind != ATTR_NODE || !a->value.i) continue;
            bool value = node->kind == CFG_MEMBER && a->id == CfgMember_SIGNAL;
            if (value || !cdx_copy_is_link(node->kind, a->id)) walk_owned(g, a->value.i, seen, visit);
        }
    }
}

bool has_effect(CdfgGraph *g, int32_t init) {
    bool effect = false;
    std::unordered_set<int32_t> seen;
    auto visit = [&](int32_t n, int32_t kind) {
        if (kind == DFG_FUNC_CALL || kind == DFG_TASK_CALL || kind == DFG_EDGE_BLOCKING ||
            kind == DFG_EDGE_NONBLOCKING || kind == DFG_POSTFIX ||
            (kind == DFG_OPERATION && cdfg_get_int(g, n, DfgOpe_TYPE) >= CALC_MulEqu))
            effect = true;
    };
    walk_owned(g, init, seen, visit);
    return effect;
}

bool droppable(CdfgGraph *g, int32_t d, const std::unordered_set<int32_t> &named) {
    if (cdfg_kind(g, d) != CFG_DECLARE || named.count(d)) return false;
    int32_t type = cdfg_get_int(g, d, CfgDecl_VALTYPE);
    if (type != DECL_VALTYPE_FLOAT && type != DECL_VALTYPE_DOUBLE) return false;
    if (cdfg_get_int(g, d, CfgDecl_POINTERCNT) > 0 || cdfg_get_int(g, d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN)
        return false;
    return !has_effect(g, cdfg_get_node(g, d, CfgDecl_INIT));
}

// Takes the node out of the chain it belongs to: its prev is either the node
// before it or the owner holding the chain in one of its attributes.
void unlink(CdfgGraph *g, int32_t n) {
    int32_t prev = cdfg_prev(g, n), next = cdfg_next(g, n);
    if (prev && cdfg_next(g, prev) == n) {
        cdfg_set_next(g, prev, next);
    } else if (CdfgNode *owner = prev ? cdfg_node(g, prev) : nullptr) {
        for (CdfgAttr *a = owner->attrs; a; a = a->next)
            if (a->kind == ATTR_NODE && a->value.i == n) {
                cdfg_set_node(g, prev, a->id, next);
                break;
            }
    }
    if (next) cdfg_set_prev(g, next, prev);
    cdfg_set_next(g, n, 0);
    cdfg_set_prev(g, n, 0);
}

void drop_from(CdfgGraph *g, int32_t first, const std::unordered_set<int32_t> &named, std::vector<int32_t> &dropped) {
    for (int32_t d = first; d;) {
        int32_t next = cdfg_next(g, d);
        if (droppable(g, d, named)) {
            unlink(g, d);
            dropped.push_back(d);
        }
        d = next;
    }
}

} // namespace

std::vector<int32_t> cdx_drop_unread_float_locals(CdfgGraph *g, int32_t function) {
    std::vector<int32_t> dropped;
    if (cdfg_kind(g, function) != CFG_FUNCTION) return dropped;
    // Every node of the graph counts, not only those the function owns: the
    // target of an assignment hangs in front of its edge, where no owned
    // link leads, and a stray reference only keeps a declaration.
    std::unordered_set<int32_t> named, seen;
    for (CdfgHolder *h = g->head; h; h = h->next)
        if (h->node && (cdx_is_input_port_kind(h->node->kind) || cdx_is_output_port_kind(h->node->kind)))
            named.insert(cdfg_get_node(g, h->node->id, DfgPort_DECL));
    std::vector<int32_t> blocks;
    auto visit = [&](int32_t n, int32_t kind) {
        if (kind == CFG_DECLARE_DEF) blocks.push_back(n);
    };
    walk_owned(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), seen, visit);
    drop_from(g, cdfg_get_node(g, function, CfgFunc_DECLARE), named, dropped);
    for (int32_t b : blocks) {
        drop_from(g, cdfg_get_node(g, b, CfgDeclDef_DECL), named, dropped);
        // A declaration statement left without declarations goes too.
        if (!cdfg_get_node(g, b, CfgDeclDef_DECL)) unlink(g, b);
    }
    return dropped;
}
