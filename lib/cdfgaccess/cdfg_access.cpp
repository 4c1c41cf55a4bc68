/*
 * Wraps one graph behind methods that take integer node ids, with 0 standing for no node. load or
 * adopt has to supply the graph before nodes are used; most other methods pass graph_ straight to
 * the cdfg_ functions. The composite operations build on these and keep sibling chains linked both
 * ways, with the first child's prev naming its owner. The free functions at the end use the same
 * accessors to measure arrays, extend loop bodies and find function definitions.
 */
#include "cdfg_access.h"

#include <cstdio>
#include <cstring>

int CdfgAccess::load(const char *path) {
    // Refuses to replace a graph already held, which would lose the only pointer kept here. After
    // a failed read graph_ stays null, so another load can be tried.
    if (graph_) return -1;
    graph_ = cdfg_read(path);
    return graph_ ? 0 : -1;
}

int CdfgAccess::save(const char *path) {
    if (!graph_) return -1;
    return cdfg_write(graph_, path) == 0 ? 0 : -1;
}

// Stores the pointer itself, not a copy of the graph. On -1 nothing was taken over and the graph
// remains the caller's concern.
int CdfgAccess::adopt(CdfgGraph *graph) {
    if (graph_ || !graph) return -1;
    graph_ = graph;
    return 0;
}

int CdfgAccess::root() { return cdfg_find_root(graph_); }

// ---- Forwarders ----------------------------------------------------------------------

int CdfgAccess::get_node(int node, int attr) { return cdfg_get_node(graph_, node, attr); }

int CdfgAccess::set_node(int node, int attr, int value) {
    cdfg_set_node(graph_, node, attr, value);
    return 0;
}

const char *CdfgAccess::get_string(int node, int attr) { return cdfg_get_string(graph_, node, attr); }

int CdfgAccess::set_string(int node, int attr, const char *text) {
    cdfg_set_string(graph_, node, attr, text);
    return 0;
}

// For text that may come from the graph itself, as in new_variable_ref. A null stays null and
// doesn't become an empty string.
int CdfgAccess::set_string_copy(int node, int attr, const char *text) {
    // The setter releases the old value before it stores the new one.
    std::string copy = text ? text : "";
    cdfg_set_string(graph_, node, attr, text ? copy.c_str() : nullptr);
    return 0;
}

int CdfgAccess::get_int(int node, int attr) { return cdfg_get_int(graph_, node, attr); }

int CdfgAccess::set_int(int node, int attr, int value) {
    cdfg_set_int(graph_, node, attr, value);
    return 0;
}

int CdfgAccess::next(int node) { return cdfg_next(graph_, node); }
int CdfgAccess::prev(int node) { return cdfg_prev(graph_, node); }

int CdfgAccess::set_next(int node, int target) {
    cdfg_set_next(graph_, node, target);
    return 0;
}

int CdfgAccess::set_prev(int node, int target) {
    cdfg_set_prev(graph_, node, target);
    return 0;
}

int CdfgAccess::set_jump(int node, int target) {
    cdfg_set_jump(graph_, node, target);
    return 0;
}

// Gives 0 for a missing node, so callers can test the kind of a lookup result without checking it
// first.
int CdfgAccess::kind(int node) { return node > 0 ? cdfg_kind(graph_, node) : 0; }
int CdfgAccess::line(int node) { return cdfg_line(graph_, node); }
int CdfgAccess::create_node(int kind) { return cdfg_create_node(graph_, kind); }

int CdfgAccess::delete_node(int node) {
    cdfg_delete_node(graph_, node);
    return 0;
}

int CdfgAccess::set_user(int node, void *record) { return cdfg_set_user(graph_, node, record); }
void *CdfgAccess::user(int node) { return cdfg_user(graph_, node); }

// ---- Composite operations ---------------------------------------------------------------

int CdfgAccess::link(int a, int b) {
    set_next(a, b);
    // With b as 0 this just ends the chain at a. The former successor of a is not touched, so
    // callers that still need it must read it beforehand.
    if (b) set_prev(b, a);
    return 0;
}

int CdfgAccess::copy_int(int destination, int source, int attr) {
    int value = get_int(source, attr);
    set_int(destination, attr, value);
    return value;
}

const char *CdfgAccess::copy_string(int destination, int source, int attr) {
    const char *text = get_string(source, attr);
    if (text) set_string(destination, attr, text);
    return text;
}

int CdfgAccess::copy_position(int destination, int source) {
    if (const char *file = cdfg_file_name(graph_, source)) cdfg_set_file_name(graph_, destination, file);
    return cdfg_set_line(graph_, destination, cdfg_line(graph_, source));
}

int CdfgAccess::skip_precedence(int node) {
    while (node && kind(node) == DFG_EDGE_PRESEDENCE) node = next(node);
    return node;
}

// A direct structure link wins; the typedef is consulted only when there is none.
int CdfgAccess::struct_of_declaration(int declaration) {
    if (int s = get_node(declaration, CfgDecl_STRUCTORGNODE)) return s;
    if (int t = get_node(declaration, CfgDecl_TYPEDEFLINK)) return get_node(t, CfgTDef_STRUCTNODE);
    return 0;
}

int CdfgAccess::call_argument(int call, int n) {
    // Arguments count from 1: n = 3 takes two steps along the list. Past the end the result is 0.
    if (n < 1) return 0;
    int element = get_node(call, DfgFuncCall_ARGLIST);
    for (int i = 1; element && i < n; ++i) element = next(element);
    return element ? skip_precedence(get_node(element, DfgPortInfo_SIGNAL)) : 0;
}

int CdfgAccess::insert_before(int owner, int slot, int anchor, int new_node) {
    int p = prev(anchor);
    if (!p) return 0;
    // The anchor is the first child when its prev is the owner, so the owner's slot must be moved
    // to the new node instead of a sibling link.
    if (p == owner) {
        set_node(owner, slot, new_node);
        set_prev(new_node, owner);
    } else {
        link(p, new_node);
    }
    link(new_node, anchor);
    return new_node;
}

void CdfgAccess::replace_in_chain(int owner, int slot, int old, int fresh) {
    // Read before relinking, because fresh may take over links that the later steps rely on.
    int successor = next(old);
    if (get_node(owner, slot) == old)
        set_child(owner, slot, fresh);
    else
        link(prev(old), fresh);
    // Cuts off whatever followed fresh earlier, so that only this one node replaces old.
    set_next(fresh, 0);
    if (successor) link(fresh, successor);
}

int CdfgAccess::insert_after(int anchor, int new_node) {
    int old = next(anchor);
    link(anchor, new_node);
    if (old) link(new_node, old);
    return new_node;
}

int CdfgAccess::insert_nodes_after(int anchor, const std::vector<int> &nodes) {
    // The follower is saved before the first link overwrites it. For anchor A, follower F and
    // nodes x and y the chain becomes A, x, y, F; an empty list returns the anchor.
    int follower = next(anchor), last = anchor;
    for (int node : nodes) {
        link(last, node);
        last = node;
    }
    if (follower) link(last, follower);
    else set_next(last, 0);
    return last;
}

int CdfgAccess::insert_first(int owner, int slot, int new_node) {
    int old = get_node(owner, slot);
    set_child(owner, slot, new_node);
    if (old) link(new_node, old);
    return new_node;
}

// The node passed in may head a whole chain, which is kept. append_child clears its next first and
// so adds a single node.
int CdfgAccess::append_chain(int owner, int slot, int first) {
    int last = get_node(owner, slot);
    if (!last) {
        set_child(owner, slot, first);
        return first;
    }
    while (next(last)) last = next(last);
    link(last, first);
    return first;
}

int CdfgAccess::append_child(int owner, int slot, int new_node) {
    set_next(new_node, 0);
    return append_chain(owner, slot, new_node);
}

bool CdfgAccess::is_file_declaration(int declaration) {
    if (get_int(declaration, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return false;
    int t = get_node(declaration, CfgDecl_TYPEDEFLINK);
    const char *name = t ? get_string(t, CfgTDef_NAME) : nullptr;
    return name && std::strcmp(name, "FILE") == 0;
}

// Puts an edge node ahead of the expression; skip_precedence steps over it again when
// call_argument reads the argument.
int CdfgAccess::new_precedence_edge(int expression) {
    int edge = create_node(DFG_EDGE_PRESEDENCE);
    link(edge, expression);
    return edge;
}

int CdfgAccess::new_argument(int expression) {
    int info = create_node(DFG_PORT_INFO);
    set_node(info, DfgPortInfo_SIGNAL, new_precedence_edge(expression));
    return info;
}

int CdfgAccess::new_call(const char *name, const std::vector<int> &arguments) {
    int call = create_node(DFG_FUNC_CALL);
    set_string(call, DfgFuncCall_NAME, name);
    int last = 0;
    for (int a : arguments) {
        int info = new_argument(a);
        if (last)
            link(last, info);
        else
            set_child(call, DfgFuncCall_ARGLIST, info);
        last = info;
    }
    return call;
}

int CdfgAccess::new_operation(int operation) {
    int manager = create_node(DFG_MANAGE_OPERATION);
    set_node(manager, DfgOpeman_OPE, operation);
    return manager;
}

int CdfgAccess::new_datapath(int operation) {
    int manager = new_operation(operation);
    int datapath = create_node(CFG_STATE_DATAPATH);
    set_child(datapath, CfgDatapath_OPELIST, manager);
    return datapath;
}

int CdfgAccess::new_int_constant(int value) {
    int constant = create_node(DFG_INPUT_CONST);
    // The longest 32-bit value, -2147483648, takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    set_string(constant, DfgInputCnst_STRVALUE, text);
    set_int(constant, DfgInputCnst_INTVALUE, value);
    return constant;
}

// Setting prev to the owner is what lets insert_before and cda_append_to_loop_body recognise a
// first child.
int CdfgAccess::set_child(int owner, int slot, int child) {
    set_node(owner, slot, child);
    set_prev(child, owner);
    return 0;
}

int CdfgAccess::new_variable_ref(int declaration, bool output) {
    int ref = create_node(output ? DFG_OUTPUT_VAR : DFG_INPUT_VAR);
    set_string_copy(ref, DfgPort_NAME, get_string(declaration, CfgDecl_NAME));
    set_node(ref, DfgPort_DECL, declaration);
    return ref;
}

int CdfgAccess::link_member(int struct_ref, int member_ref) {
    set_node(struct_ref, DfgPort_STRSON, member_ref);
    set_node(member_ref, DfgPort_STRPARENT, struct_ref);
    return 0;
}

std::vector<int> CdfgAccess::node_ids() {
    std::vector<int> ids;
    // Without a graph the list is empty, and holders whose node is null are skipped.
    for (CdfgHolder *h = graph_ ? graph_->head : nullptr; h; h = h->next)
        if (h->node) ids.push_back(h->node->id);
    return ids;
}

// ---- Graph helpers --------------------------------------------------------------------

int cda_element_count(CdfgAccess &cdfg, int declaration, std::vector<int> &sizes) {
    int n = cdfg.get_int(declaration, CfgDecl_DIMCNT);
    int dim = cdfg.get_node(declaration, CfgDecl_DIMNODE);
    // Not an array: returns 0 and leaves sizes as it was.
    if (n <= 0 || !dim) return 0;
    sizes.clear();
    long long product = 1;
    int count = 0;
    for (; dim; dim = cdfg.next(dim)) {
        // More dimension nodes than the declared count gives -1 with sizes emptied. Otherwise
        // dimensions 3 and 4 give sizes {3, 4} and a result of 12.
        if (++count > n) {
            sizes.clear();
            return -1;
        }
        int size = cdfg.get_int(dim, DfgDim_CNT);
        product *= size;
        sizes.push_back(size);
    }
    return int(product);
}

int cda_innermost_member_ref(CdfgAccess &cdfg, int reference) {
    while (int son = cdfg.get_node(reference, DfgPort_STRSON)) {
        // A member call hung under the reference ends the member chain.
        if (cdfg.kind(son) == DFG_FUNC_CALL) break;
        reference = son;
    }
    return reference;
}

void cda_reset_loop_counters(std::vector<int> &free_counters, const std::vector<int> &all_counters) {
    free_counters = all_counters;
}

void cda_append_to_loop_body(CdfgAccess &cdfg, int loop, int statement) {
    for (int part = cdfg.get_node(loop, CfgLoopBegin_CFG); part; part = cdfg.next(part)) {
        if (cdfg.kind(part) != CFG_LOOP_STAT) continue;
        // The statement goes in just before the CFG_STATE_END node of the body. Without a body
        // part or such a node, nothing is changed.
        int end = cdfg.get_node(part, CfgLoopStat_CFG);
        while (end && cdfg.kind(end) != CFG_STATE_END) end = cdfg.next(end);
        if (!end) return;
        int before = cdfg.prev(end);
        if (before == part)
            cdfg.set_child(part, CfgLoopStat_CFG, statement);
        else
            cdfg.link(before, statement);
        cdfg.link(statement, end);
        return;
    }
}

int pfl_find_function(CdfgAccess &cdfg, int file, const char *name, int *found_file, int *definition) {
    if (!name) return -1;
    // A static function is visible only in its own file, so the search of the given file accepts
    // it and the searches of other files pass over it. Prototypes have another kind and don't
    // match.
    auto search = [&](int in_file, bool non_static_only) {
        for (int e = cdfg.get_node(in_file, CfgFileinfo_ELEMENT); e; e = cdfg.next(e)) {
            if (cdfg.kind(e) != CFG_FUNCTION) continue;
            const char *fname = cdfg.get_string(e, CfgFunc_NAME);
            if (!fname || std::strcmp(fname, name) != 0) continue;
            if (non_static_only && cdfg.get_int(e, CfgFunc_CLASS) == CDFG_CLASS_STATIC) continue;
            return e;
        }
        return 0;
    };
    int found = search(file, false);
    int where = file;
    for (int f = cdfg.get_node(cdfg.root(), CfgRoot_ELEMENT); !found && f; f = cdfg.next(f)) {
        if (f == file || cdfg.kind(f) != CFG_FILEINFO) continue;
        found = search(f, true);
        where = f;
    }
    // The two outputs are written only on success, so after -1 they hold what the caller put
    // there.
    if (!found) return -1;
    *found_file = where;
    *definition = found;
    return 0;
}
