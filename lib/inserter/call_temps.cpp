// The order of the declaration table (by class, widest integer part first)
// and the temporaries through which results of converted functions pass.
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_walk_util.h"
#include "toolkit.h"

namespace {

// Inserts in front of the first record with fewer integer bits, else at the end.
void sort_insert(SimDeclRecord *&head, SimDeclRecord *r) {
    // The cursor holds the address of a link, not a record, so putting a record at the head needs
    // no special case. Because the test is >=, a new record goes behind those of equal width: with
    // widths 9, 8, 4 in the list, another 8 lands between the old 8 and the 4, so table order
    // survives among equals.
    SimDeclRecord **at = &head;
    while (*at && (*at)->int_bits >= r->int_bits) at = &(*at)->sort_link;
    r->sort_link = *at;
    *at = r;
}

// Moves a chain joined through sort_link to the end of the list joined through next. Head and tail
// are references, so successive calls build one list, and an empty chain changes nothing.
void append_chain(SimDeclRecord *&head, SimDeclRecord *&tail, SimDeclRecord *chain) {
    for (SimDeclRecord *r = chain; r;) {
        // Read the successor first, since the sort link is cleared below.
        SimDeclRecord *next = r->sort_link;
        r->next = nullptr;
        r->sort_link = nullptr;
        if (tail)
            tail->next = r;
        else
            head = r;
        tail = r;
        r = next;
    }
}

} // namespace

// Sorts the global table in two passes. The first threads the records through sort_link, one list
// per class, and the second rebuilds the next links from those lists.
int sim_sort_declare_table() {
    SimDeclRecord *lists[5] = {};
    for (SimDeclRecord *r = sim_decl_list; r; r = r->next) {
        int c = r->op_class;
        // Class 4 goes to list 0, class 3 to list 1, down to class 1 in list 3. A class outside 1
        // to 4 goes to list 4 and so ends up last. Only sort_link changes here, so the walk along
        // next stays intact.
        sort_insert(lists[c >= 1 && c <= 4 ? 4 - c : 4], r);
    }
    SimDeclRecord *head = nullptr, *tail = nullptr;
    for (SimDeclRecord *list : lists) append_chain(head, tail, list);
    sim_decl_list = head;
    return 0;
}

// ---- Call-result temporaries -------------------------------------------------------------

namespace {

// Pairs of callee function node and temporary declaration, for the function being processed.
// Repeated calls of one callee within that function share one temporary.
std::vector<std::pair<int32_t, int32_t>> node_map;
// The function whose declaration list receives new temporaries. It must be set before the scan
// starts, and is 0 outside it.
int32_t processing_function = 0;

int32_t map_find(int32_t key) {
    for (const auto &p : node_map)
        if (p.first == key) return p.second;
    // 0 means not found, which callee_temp takes as the order to create the temporary.
    return 0;
}

// A struct temporary's members are a copy of the return value's members:
// they take the callee's member records, so the temporary's members are bound
// to the return records' formats like the value itself, and the returned
// struct is quantised where it is assigned.
void share_member_records(CdfgGraph *g, int32_t from_struct, int32_t to_struct) {
    int32_t m = cdfg_get_node(g, from_struct, CfgStruct_MEMBER);
    int32_t c = cdfg_get_node(g, to_struct, CfgStruct_MEMBER);
    // Both member lists are walked in step and matched by position, not by name. The walk stops at
    // the end of the shorter one.
    for (; m && c; m = cdfg_next(g, m), c = cdfg_next(g, c)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_kind(g, c) != CFG_DECLARE) continue;
        // A record already attached to the target member is kept.
        if (void *r = cdfg_user(g, m); r && !cdfg_user(g, c)) cdfg_set_user(g, c, r);
        int32_t nested = cdfg_get_node(g, m, CfgDecl_STRUCTNODE);
        // Only structs held by value are entered. A struct can refer to itself only through a
        // pointer, so stopping at pointers also keeps the recursion finite.
        if (nested && cdfg_get_int(g, m, CfgDecl_POINTERCNT) == 0)
            share_member_records(g, nested, cdfg_get_node(g, c, CfgDecl_STRUCTNODE));
    }
}

// The temporary holding the callee's results in the function being processed.
int32_t callee_temp(CdfgGraph *g, int32_t callee, SimDeclRecord *callee_record) {
    int32_t temp = map_find(callee);
    if (!temp) {
        int32_t decl = callee_record->decl;
        temp = cdx_copy_declaration(g, decl, nullptr);
        // The type links and the value type are set on the copy explicitly, so that it describes
        // the same type as the callee's declaration.
        if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, temp, CfgDecl_TYPEDEFLINK, t);
        if (int32_t o = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE)) cdfg_set_node(g, temp, CfgDecl_STRUCTORGNODE, o);
        cdfg_set_int(g, temp, CfgDecl_VALTYPE, cdfg_get_int(g, decl, CfgDecl_VALTYPE));
        if (int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE))
            share_member_records(g, s, cdfg_get_node(g, temp, CfgDecl_STRUCTNODE));
        node_map.emplace_back(callee, temp);
        SimDeclRecord *r = sim_temp_record_new();
        // The structure assignment below overwrites the whole record, including its list link. The
        // link is saved here and put back, or the new record would take over the callee's place in
        // the list.
        SimDeclRecord *keep = r->next;
        *r = *callee_record;
        r->next = keep;
        // The temporary's record gets its own copy of the name instead of sharing the callee
        // record's string.
        r->name = tk_strdup(callee_record->name ? callee_record->name : "");
        r->decl = temp;
        // The source field leads back to the callee's record, while decl and struct_owner now name
        // the temporary.
        r->source = callee_record;
        r->struct_owner = temp;
        r->sort_link = nullptr;
        cdfg_set_user(g, temp, r);
        sim_append_to_attr(g, processing_function, CfgFunc_DECLARE, temp);
    }
    return temp;
}

// Each use gets a fresh variable node, because a node has only one pair of neighbour links. The
// nodes share the temporary's declaration.
int32_t temp_ref(CdfgGraph *g, int32_t temp, int32_t call) {
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, call);
    cdfg_set_string(g, var, DfgPort_NAME, cdfg_get_string(g, temp, CfgDecl_NAME));
    cdfg_set_node(g, var, DfgPort_DECL, temp);
    return var;
}

// Puts "temp =" in front of a call: before -> call becomes before -> var -> edge -> call. With "x
// = f()" this gives "x = temp = f()".
void temp_assign(CdfgGraph *g, int32_t op, int32_t call, int32_t callee, SimDeclRecord *callee_record) {
    int32_t var = temp_ref(g, callee_temp(g, callee, callee_record), call);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, call);
    cdfg_set_next(g, var, edge);
    cdfg_set_prev(g, edge, var);
    // Fetch the old predecessor now, as the call's back link is redirected to the edge two lines
    // below.
    int32_t before = cdfg_prev(g, call);
    cdfg_set_next(g, edge, call);
    cdfg_set_prev(g, call, edge);
    if (cdfg_get_node(g, op, DfgOpeman_ORGOPE) == call) {
        cdfg_set_node(g, op, DfgOpeman_ORGOPE, edge);
    }
    // The first node of an operation has the operation itself as its predecessor. That is how a
    // call standing alone is told from one that follows an assignment edge.
    if (before == op && cdfg_get_node(g, op, DfgOpeman_OPE) == call) {
        // A bare call becomes an assignment: the operation holds the edge.
        cdfg_set_node(g, op, DfgOpeman_OPE, edge);
    } else if (before) {
        cdfg_set_next(g, before, var);
        cdfg_set_prev(g, var, before);
    }
}

// Returns the record attached to the called function's node. It returns null when the call does
// not lead to a function node or that node has no record, and the callers then leave the call as
// it is.
SimDeclRecord *converted_callee(CdfgGraph *g, int32_t call, int32_t *callee) {
    *callee = cdfg_jump(g, call);
    if (!*callee || cdfg_kind(g, *callee) != CFG_FUNCTION) return nullptr;
    return static_cast<SimDeclRecord *>(cdfg_user(g, *callee));
}

// Calls inside an operand of an operation (an initialiser moved into the
// body is not split like a statement): the operand becomes "(temp = call)".
void scan_operands(CdfgGraph *g, int32_t operation) {
    for (int32_t slot : {DfgOpe_COND, DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t head = cdfg_get_node(g, operation, slot);
        // Precedence edges in front of the value are skipped to find the call, but head is kept so
        // that the assignment goes in front of those edges too.
        int32_t value = head;
        while (value && cdfg_kind(g, value) == DFG_EDGE_PRESEDENCE) value = cdfg_next(g, value);
        if (!value) continue;
        if (cdfg_kind(g, value) == DFG_OPERATION) {
            scan_operands(g, value);
            continue;
        }
        int32_t callee = 0;
        // The call must be the last node of the operand.
        SimDeclRecord *r = cdfg_kind(g, value) == DFG_FUNC_CALL && !cdfg_next(g, value)
                               ? converted_callee(g, value, &callee)
                               : nullptr;
        if (!r) continue;
        int32_t var = temp_ref(g, callee_temp(g, callee, r), value);
        int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, value);
        cdfg_set_next(g, var, edge);
        cdfg_set_prev(g, edge, var);
        cdfg_set_next(g, edge, head);
        cdfg_set_prev(g, head, edge);
        // The slot holds the edge, and the variable is reached through the edge's back link, the
        // same shape temp_assign gives a bare call.
        cdfg_set_node(g, operation, slot, edge);
    }
}

void scan_list(CdfgGraph *g, int32_t first_op) {
    for (int32_t op = first_op; op; op = cdfg_next(g, op)) {
        for (int32_t n = cdfg_get_node(g, op, DfgOpeman_OPE); n; n = cdfg_next(g, n)) {
            if (cdfg_kind(g, n) == DFG_OPERATION) scan_operands(g, n);
            if (cdfg_kind(g, n) != DFG_FUNC_CALL) continue;
            int32_t callee = 0;
            // New nodes go in front of the call, so the loop, which continues behind it, does not
            // meet them.
            if (SimDeclRecord *r = converted_callee(g, n, &callee)) temp_assign(g, op, n, callee, r);
        }
    }
}

void scan_stmts(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_DATAPATH: scan_list(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN: scan_list(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        default:
            sim_statement_parts(
                g, s, true, [&](int32_t list) { scan_list(g, list); }, [&](int32_t body) { scan_stmts(g, body); });
        }
    }
}

} // namespace

int sim_make_call_result_temps(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        processing_function = f;
        scan_stmts(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        // Temporaries are declared in one function only, so the next function must start with an
        // empty map and create its own.
        node_map.clear();
    });
    processing_function = 0;
    return 0;
}
