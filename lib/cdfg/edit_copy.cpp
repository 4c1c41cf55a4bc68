// Deep copy of statement and expression chains: every owned attribute is
// copied with its node, links keep their targets, jumps between copied
// statements follow the copy, and (while cdx_copy_remap is on) each copied
// declaration and struct records its copy so a tool can relink the clone.
#include <algorithm>

#include "cdfg_edit.h"
#include "toolkit.h"

int cdx_copy_remap = 0;
int cdx_copy_members = 0;

namespace {

// Records made under cdx_copy_remap, kept until cdx_clear_copy_map.
CopyRemapRecord **remap_records = nullptr;
size_t remap_count = 0;
size_t remap_capacity = 0;

// (original, copy) pairs of the statements of one cdx_copy_subtree call.
struct JumpPair {
    int32_t original;
    int32_t copy;
};
JumpPair *jump_pairs = nullptr;
size_t jump_count = 0;
size_t jump_capacity = 0;

// Makes room for one more element of a list that grows through the checked
// allocator; false when memory ran out (and the tool's handler returned).
template <class T>
bool reserve_one(T *&items, size_t count, size_t &capacity) {
    if (count < capacity) return true;
    size_t wanted = capacity ? capacity * 2 : 64;
    void *grown = tk_realloc(items, wanted * sizeof(T));
    if (!grown) return false;
    items = static_cast<T *>(grown);
    capacity = wanted;
    return true;
}

bool is_assignment_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

// Statements whose jump links may point at each other inside a copy.
bool is_jump_statement(int32_t kind) {
    switch (kind) {
    case CFG_STATE_BEGIN:
    case CFG_STATE_END:
    case CFG_STATE_IF:
    case CFG_STATE_ENDIF:
    case CFG_STATE_CASE:
    case CFG_STATE_ENDCASE:
    case CFG_LOOP_BEGIN:
    case CFG_LOOP_END:
    case CFG_STATE_LABEL:
    case CFG_GOTO: return true;
    default: return false;
    }
}

CopyRemapRecord *record_of(CdfgGraph *g, int32_t node) {
    return static_cast<CopyRemapRecord *>(cdfg_user(g, node));
}

// Step 4 of the chain copy: remember what a copied node stands for.
void register_copy(CdfgGraph *g, int32_t original, int32_t copy) {
    int32_t kind = cdfg_kind(g, original);
    if (kind == CFG_STRUCT && cdx_copy_remap == 1) {
        cdx_remap_add(g, original, copy);
    } else if (kind == CFG_DECLARE && cdx_copy_remap == 1) {
        cdx_remap_add(g, original, copy);
        // A struct copied before this declaration takes its place as the
        // declaration's struct of origin.
        if (int32_t origin = cdfg_get_node(g, copy, CfgDecl_STRUCTORGNODE)) {
            CopyRemapRecord *r = record_of(g, origin);
            if (r && r->copy) cdfg_set_node(g, copy, CfgDecl_STRUCTORGNODE, r->copy);
        }
    } else if (is_jump_statement(kind)) {
        cdx_jump_map_add(original, copy);
    } else if (kind == DFG_FUNC_CALL) {
        cdfg_set_jump(g, copy, cdfg_jump(g, original)); // the called function stays the same
    }
}

// A new node of the original's kind, position and attributes, unlinked.
int32_t copy_one(CdfgGraph *g, int32_t original) {
    int32_t copy = cdx_create_node_like(g, cdfg_kind(g, original), original);
    cdx_copy_attrs(g, original, copy);
    return copy;
}

} // namespace

int cdx_copy_is_link(int32_t kind, int32_t attr_id) {
    switch (kind) {
    case CFG_FUNCTION: return attr_id == CfgFunc_RETDECL || attr_id == CfgFunc_TYPEDEFLINK;
    case CFG_INSTANCE: return attr_id == CfgInstance_CELL;
    case CFG_DEFPARAM: return attr_id == CfgDefparam_PARADECL;
    case CFG_TYPEDEF: return attr_id == CfgTDef_STRUCTNODE;
    case CFG_DECLARE:
        return attr_id == CfgDecl_FIRSTUSE || attr_id == CfgDecl_LASTUSE || attr_id == CfgDecl_STRUCTORGNODE ||
               attr_id == CfgDecl_TYPEDEFLINK;
    case CFG_MEMBER: return attr_id == CfgMember_SIGNAL && cdx_copy_members == 0;
    case DFG_FUNC_CALL: return attr_id == DfgFuncCall_FUNC_RETDECL || attr_id == DfgFuncCall_FUNC_TYPEDEFLINK;
    case DFG_SPEC: return attr_id == DfgSpec_TYPEDEFLINK;
    case DFG_POSTFIX: return attr_id == DfgPostfix_STRPARENT;
    case DFG_PORT_INFO: return attr_id == DfgPortInfo_ALIAS;
    case DFG_PORT_LIST: return attr_id == DfgPortList_DECL;
    default: break;
    }
    if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind))
        return attr_id == DfgPort_DECL || attr_id == DfgPort_BEFOR || attr_id == DfgPort_PREV ||
               attr_id == DfgPort_NEXT || attr_id == DfgPort_STRPARENT;
    return 0;
}

void cdx_copy_attrs(CdfgGraph *g, int32_t source, int32_t copy) {
    CdfgNode *src = cdfg_node(g, source);
    if (!src) return;
    // The source is only read while its owned chains are copied, so its
    // attribute list stays as it is during the walk.
    for (CdfgAttr *a = src->attrs; a; a = a->next) {
        if (a->id == 0) continue;
        switch (a->kind) {
        case ATTR_CHAR: cdfg_set_char(g, copy, a->id, a->value.c); break;
        case ATTR_INT: cdfg_set_int(g, copy, a->id, a->value.i); break;
        case ATTR_LONGLONG: cdfg_set_llong(g, copy, a->id, a->value.ll); break;
        case ATTR_FLOAT: cdfg_set_double(g, copy, a->id, a->value.d); break;
        case ATTR_STRING:
            if (a->value.s) cdfg_set_string(g, copy, a->id, a->value.s);
            break;
        case ATTR_NODE: {
            int32_t target = a->value.i;
            if (target == 0) break;
            if (cdx_copy_is_link(src->kind, a->id)) {
                cdfg_set_node(g, copy, a->id, target);
                break;
            }
            int32_t owned = cdx_copy_chain(g, target);
            if (!owned) break; // the attribute named no node of the graph
            cdfg_set_node(g, copy, a->id, owned);
            // An assignment's prev is its target, never its owner.
            if (!is_assignment_edge(cdfg_kind(g, owned)) && src->kind != DFG_MANAGE_OPERATION)
                cdfg_set_prev(g, owned, copy);
            break;
        }
        default: break; // a value kind outside the vocabulary has no form to copy
        }
    }
}

int32_t cdx_copy_prev_chain(CdfgGraph *g, int32_t start) {
    if (!cdfg_node(g, start)) return 0;
    int32_t first_copy = copy_one(g, start);
    int32_t later_copy = first_copy;
    for (int32_t p = cdfg_prev(g, start); p && cdfg_node(g, p); p = cdfg_prev(g, p)) {
        int32_t c = copy_one(g, p);
        cdfg_set_prev(g, later_copy, c);
        cdfg_set_next(g, c, later_copy);
        later_copy = c;
    }
    return first_copy;
}

int32_t cdx_copy_chain(CdfgGraph *g, int32_t first) {
    int32_t result = 0, prev_original = 0, prev_copy = 0;
    for (int32_t n = first; n && cdfg_node(g, n); n = cdfg_next(g, n)) {
        int32_t copy = copy_one(g, n);
        // An assignment whose target is not the node before it in this walk
        // (the head of the walk, or an inner assignment of a chain a = b = e)
        // brings a copy of its own target along.
        bool own_target = false;
        if (is_assignment_edge(cdfg_kind(g, n))) {
            int32_t target = cdfg_prev(g, n);
            if (target && (n == first || target != prev_original)) {
                cdfg_append(g, cdx_copy_prev_chain(g, target), copy);
                own_target = true;
            }
        }
        if (!result) result = copy;
        else if (own_target) cdfg_set_next(g, prev_copy, copy);
        else cdfg_append(g, prev_copy, copy);
        register_copy(g, n, copy);
        prev_original = n;
        prev_copy = copy;
    }
    return result;
}

int32_t cdx_copy_subtree(CdfgGraph *g, int32_t first) {
    if (!first) return 0;
    int32_t copy = cdx_copy_chain(g, first);
    cdx_jump_map_apply(g);
    cdx_jump_map_clear();
    return copy;
}

void cdx_remap_add(CdfgGraph *g, int32_t original, int32_t copy) {
    if (!reserve_one(remap_records, remap_count, remap_capacity)) return;
    auto *r = static_cast<CopyRemapRecord *>(tk_alloc(sizeof(CopyRemapRecord)));
    if (!r) return;
    r->original = original;
    r->copy = copy;
    remap_records[remap_count++] = r;
    cdfg_set_user(g, original, r);
}

void cdx_clear_copy_map(CdfgGraph *g) {
    for (size_t i = 0; i < remap_count; ++i) {
        cdfg_set_user(g, remap_records[i]->original, nullptr);
        tk_free(remap_records[i]);
    }
    tk_free(remap_records);
    remap_records = nullptr;
    remap_count = remap_capacity = 0;
}

void cdx_jump_map_add(int32_t original, int32_t copy) {
    if (!reserve_one(jump_pairs, jump_count, jump_capacity)) return;
    jump_pairs[jump_count++] = {original, copy};
}

int32_t cdx_jump_map_find(int32_t original) {
    for (size_t i = 0; i < jump_count; ++i)
        if (jump_pairs[i].original == original) return jump_pairs[i].copy;
    return 0;
}

void cdx_jump_map_apply(CdfgGraph *g) {
    // Large functions have thousands of statements: look the targets up in
    // a sorted index rather than walking the map for each one. Among equal
    // originals the earliest pair sorts first, as the walk would find it.
    auto *index = static_cast<JumpPair *>(tk_alloc((jump_count ? jump_count : 1) * sizeof(JumpPair)));
    if (index) {
        for (size_t i = 0; i < jump_count; ++i) index[i] = {jump_pairs[i].original, static_cast<int32_t>(i)};
        std::sort(index, index + jump_count, [](const JumpPair &a, const JumpPair &b) {
            return a.original != b.original ? a.original < b.original : a.copy < b.copy;
        });
    }
    auto find = [&](int32_t original) -> int32_t {
        if (!index) return cdx_jump_map_find(original);
        JumpPair *end = index + jump_count;
        JumpPair *at = std::lower_bound(index, end, original,
                                        [](const JumpPair &p, int32_t o) { return p.original < o; });
        return at != end && at->original == original ? jump_pairs[at->copy].copy : 0;
    };
    for (size_t i = 0; i < jump_count; ++i) {
        int32_t target = cdfg_jump(g, jump_pairs[i].original);
        if (!target) continue;
        if (int32_t target_copy = find(target)) cdfg_set_jump(g, jump_pairs[i].copy, target_copy);
    }
    tk_free(index);
}

void cdx_jump_map_clear() {
    tk_free(jump_pairs);
    jump_pairs = nullptr;
    jump_count = jump_capacity = 0;
}
