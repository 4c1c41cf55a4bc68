// Memory that converted code allocates: the size variables take an integer
// format, the shadow pointer gets memory of its own by a copy of the
// allocation on the shadows, and the new elements are bound behind the
// statement (member by member in element loops for structs).
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_walk_util.h"

namespace {

// Two entry points handle a statement that allocates memory. sim_dyn_int_args changes the records
// of the size variables, while sim_dyn_bind adds the shadow allocation and then the binds. For
// plain element types bind_stmts makes a single bind call that carries the element count; for
// structs struct_loop makes a loop, and member_binds and nested_binds descend through the members
// in its body. sim_dyn_bind inserts at sim_bind_current_op and sim_bind_current_datapath, so both
// must already stand at the statement being handled. The counter below is shared by both kinds of
// loop, which keeps nested index names apart.
int dyn_loop_counter = 0; // numbers every "_bvn_D%d" loop of the run

// The kind tells which argument holds the size and what it counts: calloc (1) has an element count
// first, realloc (2) a byte count second, and any other call (0), such as malloc, a byte count
// first.
int alloc_kind(const char *name) {
    if (name && !std::strcmp(name, "calloc")) return 1;
    if (name && !std::strcmp(name, "realloc")) return 2;
    return 0;
}

// Counts from 0 and gives 0 when the list is shorter than that.
int32_t argument(CdfgGraph *g, int32_t call, int index) {
    int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST);
    for (int i = 0; arg && i < index; ++i) arg = cdfg_next(g, arg);
    return arg;
}

int32_t decimal(CdfgGraph *g, int value) { return cdx_create_const(g, nullptr, value, 3, 0, 0, 0); }

// Wraps a signal as one element of an argument list. Arguments are chained through these wrappers,
// which leaves the signal's own next link free, for example for a cast followed by its operand.
int32_t port_info(CdfgGraph *g, int32_t signal) {
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, 0);
    cdfg_set_node(g, info, DfgPortInfo_SIGNAL, signal);
    cdfg_set_prev(g, signal, info);
    return info;
}

// Appends a member port (or call) behind the innermost member of a port.
void add_member(CdfgGraph *g, int32_t port, int32_t member) {
    int32_t last = sim_innermost_member(g, port);
    cdfg_set_node(g, last, DfgPort_STRSON, member);
    cdfg_set_node(g, member, DfgPort_STRPARENT, last);
}

// Null when there is no record or it has no partner; callers then keep the name already on the
// port.
const char *shadow_name(CdfgGraph *g, const SimDeclRecord *r) {
    return r && r->partner_decl ? cdfg_get_string(g, r->partner_decl, CfgDecl_NAME) : nullptr;
}

// Builds the list for "bind": variable number, element count if there is one, overflow mode,
// rounding mode for records with is_float 1, and the shadow as a void pointer. For p = malloc(40)
// with variable number 7 and overflow mode 0 this is 7, 40 / sizeof(type), 0, (void *)shadow. The
// target is copied, not changed, so it must be passed in before a "bind" call has been added to
// it.
int32_t bind_args(CdfgGraph *g, const SimDeclRecord *r, int32_t target, int32_t count_node, int count,
                  int member_flag) {
    int32_t first = 0, last = 0;
    sim_chain_append(g, first, last, port_info(g, decimal(g, r->var_no)));
    // A count expression wins over a fixed count; with neither of them the argument is left out.
    if (count_node)
        sim_chain_append(g, first, last, port_info(g, count_node));
    else if (count > 0)
        sim_chain_append(g, first, last, port_info(g, decimal(g, count)));
    sim_chain_append(g, first, last, port_info(g, decimal(g, r->ovf_mode)));
    if (r->is_float == 1) sim_chain_append(g, first, last, port_info(g, decimal(g, r->rnd_mode)));
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, 0);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, DECL_VALTYPE_VOID);
    cdfg_set_int(g, cast, DfgSpec_POINTERCNT, 1);
    int32_t copy = cdx_copy_port(g, target);
    const char *name = nullptr;
    if (member_flag == 0) {
        name = shadow_name(g, r);
    } else {
        // The record given here belongs to the member, so the shadow's name has to come from the
        // variable at the outer end of the access.
        name = shadow_name(g, sim_record_of(g, cdfg_get_node(g, target, DfgPort_DECL)));
        // Without a count the member is a single object and its address is needed; an array member
        // already turns into a pointer.
        if (!count_node && count <= 0) cdfg_set_int(g, sim_innermost_member(g, copy), DfgPort_ADDRFLG, 1);
    }
    if (name) cdfg_set_string(g, copy, DfgPort_NAME, name);
    // The cast and its operand are neighbours in one chain, and together they form a single
    // argument.
    cdfg_set_next(g, cast, copy);
    cdfg_set_prev(g, copy, cast);
    sim_chain_append(g, first, last, port_info(g, cast));
    return first;
}

// A statement whose operand is the copy extended by a "bind" call.
int32_t bind_statement(CdfgGraph *g, int32_t extended, int32_t args) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, 0);
    cdfg_set_string(g, call, DfgFuncCall_NAME, "bind");
    cdfg_set_node(g, call, DfgFuncCall_ARGLIST, args);
    if (args) cdfg_set_prev(g, args, call);
    // The port is extended in place, so callers hand over a copy of the user's port.
    add_member(g, extended, call);
    int32_t op = cdx_wrap_operation(g, extended, 0);
    return op;
}

// Builds one index such as [_bvn_D4]; the number must be that of a loop enclosing the access.
int32_t dim_index(CdfgGraph *g, int n) {
    int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, 0);
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
    cdfg_set_string(g, var, DfgPort_NAME, ("_bvn_D" + std::to_string(n)).c_str());
    cdfg_set_node(g, dim, DfgDim_NODE, var);
    cdfg_set_prev(g, var, dim);
    return dim;
}

// Appends the index behind those already there, so loops opened from outside to inside give their
// indexes in the same order. The stored dimension count has to grow along with the chain.
void add_index(CdfgGraph *g, int32_t port, int n) {
    int32_t dim = dim_index(g, n);
    int32_t dims = cdfg_get_node(g, port, DfgPort_DIMNODE);
    if (dims) {
        int32_t last = cdx_chain_last(g, dims);
        cdfg_set_next(g, last, dim);
        cdfg_set_prev(g, dim, last);
    } else {
        cdfg_set_node(g, port, DfgPort_DIMNODE, dim);
        cdfg_set_prev(g, dim, port);
    }
    cdfg_set_int(g, port, DfgPort_DIMCNT, cdfg_get_int(g, port, DfgPort_DIMCNT) + 1);
}

// Declared ahead because member_binds and nested_binds call each other, one struct level at a
// time.
int32_t member_binds(CdfgGraph *g, int32_t target, int32_t struct_decl);

// The access of a struct member; its declaration tells the writer "." from "->".
int32_t member_port(CdfgGraph *g, int32_t member) {
    int32_t m = cdx_create_node_like(g, DFG_INPUT_PORT, 0);
    cdfg_set_string(g, m, DfgPort_NAME, cdfg_get_string(g, member, CfgDecl_NAME));
    cdfg_set_node(g, m, DfgPort_DECL, member);
    return m;
}

// Works on a copy of the target, which the caller reuses for the next member. A member without a
// record gets no bind.
int32_t member_bind(CdfgGraph *g, int32_t target, int32_t member) {
    const SimDeclRecord *r = sim_record_of(g, member);
    if (!r) return 0;
    int32_t copy = cdx_copy_port(g, target);
    int32_t m = member_port(g, member);
    add_member(g, copy, m);
    // The arguments are made before the bind call is attached, because bind_args copies this same
    // port.
    int32_t args = bind_args(g, r, copy, 0, sim_bind_dim_count(g, cdfg_get_node(g, member, CfgDecl_DIMNODE)), 1);
    return bind_statement(g, copy, args);
}

// Binds the members of a struct inside a struct. For a member s[2][3] it opens two text loops,
// adds both loop variables as indexes to s, places the inner binds between them and closes two
// braces. A member that is no array gets no loop.
int32_t nested_binds(CdfgGraph *g, int32_t target, int32_t member) {
    int32_t copy = cdx_copy_port(g, target);
    int32_t m = member_port(g, member);
    add_member(g, copy, m);
    int32_t first = 0, last = 0;
    int opened = 0;
    for (int32_t d = cdfg_get_node(g, member, CfgDecl_DIMNODE); d; d = cdfg_next(g, d), ++opened) {
        int n = dyn_loop_counter++;
        std::string v = "_bvn_D" + std::to_string(n);
        sim_chain_append(g, first, last,
                     sim_make_text_stmt(g,
                                        ("for( int " + v + " = 0; " + v + " < " +
                                         std::to_string(cdfg_get_int(g, d, DfgDim_CNT)) + "; " + v + "++ ){\n")
                                            .c_str(),
                                        1));
        // The member is already linked into the copy, so the index shows up in that access as
        // well.
        add_index(g, m, n);
    }
    // Has to follow the loop above, as the inner binds copy this port with all its indexes.
    sim_chain_append(g, first, last, member_binds(g, copy, member));
    for (; opened > 0; --opened) sim_chain_append(g, first, last, sim_make_text_stmt(g, "}\n", 1));
    return first;
}

// Gives 0 when no member can be bound. The descent ends because a struct cannot contain itself by
// value, and pointer members are passed over.
int32_t member_binds(CdfgGraph *g, int32_t target, int32_t struct_decl) {
    int32_t first = 0, last = 0;
    int32_t sn = cdfg_get_node(g, struct_decl, CfgDecl_STRUCTNODE);
    for (int32_t m = cdfg_get_node(g, sn, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0) continue;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            sim_chain_append(g, first, last, nested_binds(g, target, m));
        else
            sim_chain_append(g, first, last, member_bind(g, target, m));
    }
    return first;
}

// Builds the graph form of for( int _bvn_D0 = 0; _bvn_D0 < count; _bvn_D0++ ) without a body, and
// hands the number back for the index. The count node is linked into the condition, so it must be
// a fresh one that has no other parent.
int32_t make_loop(CdfgGraph *g, int32_t count, int *number) {
    int n = dyn_loop_counter++;
    *number = n;
    std::string v = "_bvn_D" + std::to_string(n);
    int32_t loop = cdfg_create_node(g, CFG_LOOP_BEGIN);
    cdfg_set_int(g, loop, CfgLoopBegin_LOOPTYPE, LOOP_FOR);
    // The loop counters pass over it: an element loop that breaks after a
    // few elements would leave the rest unbound.
    int32_t directive = cdfg_create_node(g, INFO_DIRECTIVE);
    cdfg_set_int(g, directive, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
    cdfg_set_string(g, directive, DfgDirective_STR, "dummy_blk");
    cdfg_set_node(g, loop, CfgLoopBegin_DIRECTIVE, directive);
    cdfg_set_prev(g, directive, loop);
    int32_t init = cdfg_create_node(g, CFG_LOOP_INIT);
    int32_t init_op = sim_make_text_stmt(g, ("int " + v + " = 0").c_str(), 0);
    cdfg_set_node(g, init, CfgLoopInit_OPELIST, init_op);
    cdfg_set_prev(g, init_op, init);
    int32_t cond = cdfg_create_node(g, CFG_LOOP_COND);
    int32_t cmp = cdx_create_node_like(g, DFG_OPERATION, 0);
    cdfg_set_int(g, cmp, DfgOpe_TYPE, CALC_Les);
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
    cdfg_set_string(g, var, DfgPort_NAME, v.c_str());
    cdfg_set_node(g, cmp, DfgOpe_LEFT, var);
    cdfg_set_prev(g, var, cmp);
    cdfg_set_node(g, cmp, DfgOpe_RIGHT, count);
    cdfg_set_prev(g, count, cmp);
    int32_t cond_op = cdx_wrap_operation(g, cmp, 0);
    cdfg_set_node(g, cond, CfgLoopCond_CONDOPE, cond_op);
    cdfg_set_prev(g, cond_op, cond);
    int32_t step = cdfg_create_node(g, CFG_LOOP_STEP);
    int32_t step_op = sim_make_text_stmt(g, (v + "++").c_str(), 0);
    cdfg_set_node(g, step, CfgLoopStep_OPELIST, step_op);
    cdfg_set_prev(g, step_op, step);
    int32_t first = 0, last = 0;
    // The parts hang below the loop in the order start, condition, step; struct_loop adds the body
    // behind the last one.
    sim_chain_append(g, first, last, init);
    sim_chain_append(g, first, last, cond);
    sim_chain_append(g, first, last, step);
    cdfg_set_node(g, loop, CfgLoopBegin_CFG, first);
    cdfg_set_prev(g, first, loop);
    int32_t end = cdfg_create_node(g, CFG_LOOP_END);
    // The end node is the loop's neighbour, not its child, so the returned node heads a chain of
    // two.
    cdfg_set_next(g, loop, end);
    cdfg_set_prev(g, end, loop);
    return loop;
}

int32_t struct_loop(CdfgGraph *g, int32_t target, int32_t decl, int32_t count) {
    int n = 0;
    int32_t loop = make_loop(g, count, &n);
    int32_t indexed = cdx_copy_port(g, target);
    // The index belongs to the innermost member, since that is the pointer which received the
    // memory: a.p becomes a.p[_bvn_D0].
    add_index(g, sim_innermost_member(g, indexed), n);
    int32_t stat = cdfg_create_node(g, CFG_LOOP_STAT);
    int32_t begin = cdfg_create_node(g, CFG_STATE_BEGIN);
    int32_t dp = cdfg_create_node(g, CFG_STATE_DATAPATH);
    // The binds are made after the index was added, so they refer to one element of the
    // allocation.
    int32_t binds = member_binds(g, indexed, decl);
    if (binds) {
        cdfg_set_node(g, dp, CfgDatapath_OPELIST, binds);
        cdfg_set_prev(g, binds, dp);
    }
    int32_t end = cdfg_create_node(g, CFG_STATE_END);
    int32_t first = 0, last = 0;
    sim_chain_append(g, first, last, begin);
    sim_chain_append(g, first, last, dp);
    sim_chain_append(g, first, last, end);
    cdfg_set_node(g, stat, CfgLoopStat_CFG, first);
    cdfg_set_prev(g, first, stat);
    int32_t part = cdx_chain_last(g, cdfg_get_node(g, loop, CfgLoopBegin_CFG));
    cdfg_set_next(g, part, stat);
    cdfg_set_prev(g, stat, part);
    return loop;
}

// Gives the number of elements as an expression of its own. calloc already states it; otherwise
// the bytes are divided by the element size, so 40 bytes of a 4-byte type give 10. The size is
// copied because the original stays in the allocation call.
int32_t count_of(CdfgGraph *g, int32_t decl, int32_t size, int kind) {
    int32_t copy = cdx_copy_subtree(g, size);
    if (kind == 1) return copy;
    int32_t div = cdx_create_node_like(g, DFG_OPERATION, 0);
    cdfg_set_int(g, div, DfgOpe_TYPE, CALC_Div);
    cdfg_set_node(g, div, DfgOpe_LEFT, copy);
    cdfg_set_prev(g, copy, div);
    int32_t so = cdx_create_node_like(g, DFG_SIZEOF, 0);
    int32_t spec = cdx_create_node_like(g, DFG_SPEC, 0);
    // The declaration's pointer level is not carried over, so sizeof measures what the pointer
    // points to and not the pointer.
    cdfg_set_int(g, spec, DfgSpec_SIGNED, cdfg_get_int(g, decl, CfgDecl_SIGNED));
    cdfg_set_int(g, spec, DfgSpec_VALTYPE, cdfg_get_int(g, decl, CfgDecl_VALTYPE));
    if (int32_t sn = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE)) {
        int32_t c = cdx_copy_subtree(g, sn);
        cdfg_set_node(g, spec, DfgSpec_STRUCTNODE, c);
        cdfg_set_prev(g, c, spec);
    }
    if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, spec, DfgSpec_TYPEDEFLINK, t);
    if (const char *text = cdfg_get_string(g, decl, CfgDecl_TYPESTR)) cdfg_set_string(g, spec, DfgSpec_TYPESTR, text);
    cdfg_set_node(g, so, DfgSizeof_OPE, spec);
    cdfg_set_prev(g, spec, so);
    cdfg_set_node(g, div, DfgOpe_RIGHT, so);
    cdfg_set_prev(g, so, div);
    return div;
}

// The count ends up either in the loop condition or in the bind call. A plain type without a
// record gives 0 and thus no bind.
int32_t bind_stmts(CdfgGraph *g, int32_t target, int kind, int32_t decl, int32_t size) {
    int32_t count = count_of(g, decl, size, kind);
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return struct_loop(g, target, decl, count);
    const SimDeclRecord *r = sim_record_of(g, decl);
    if (!r) return 0;
    int32_t copy = cdx_copy_port(g, target);
    int32_t op = bind_statement(g, copy, bind_args(g, r, target, count, 0, 0));
    // The single statement is wrapped in a datapath, so that it can be linked behind another
    // datapath just like the loop.
    return sim_datapath_holding(g, op);
}

} // namespace

// Gives plain variables among the size arguments the full width of their type and no fraction
// bits, so that they hold whole numbers.
void sim_dyn_int_args(CdfgGraph *g, int32_t call) {
    // The first argument of realloc is the old block, not a size.
    int skip = alloc_kind(cdfg_get_string(g, call, DfgFuncCall_NAME)) == 2 ? 1 : 0;
    int index = 0;
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg), ++index) {
        if (index < skip) continue;
        // Casts stand in front of their operand, so the last node is looked at. When it is not an
        // operand port, as with a computed size, the argument is left alone.
        int32_t last = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        if (!sim_is_operand_port(cdfg_kind(g, last))) continue;
        SimDeclRecord *r = sim_record_of(g, cdfg_get_node(g, last, DfgPort_DECL));
        if (!r) continue;
        r->int_bits = sim_valtype_width(r->valtype);
        r->frac_bits = 0;
    }
}

// Copies the whole statement, renames the copy to the shadows and inserts it, then binds the new
// elements through the user's own variable. While walking the copy it notes the declaration that
// receives the memory and the size expression, which the binds need afterwards.
void sim_dyn_bind(CdfgGraph *g, int32_t call) {
    int kind = alloc_kind(cdfg_get_string(g, call, DfgFuncCall_NAME));
    int32_t assigned = 0, size = 0;
    int32_t head = sim_statement_head(g, call);
    int32_t copy = cdx_copy_subtree(g, head);
    for (int32_t n = copy; n; n = cdfg_next(g, n)) {
        int32_t k = cdfg_kind(g, n);
        if (sim_is_var(k)) {
            const SimDeclRecord *r = sim_record_of(g, cdfg_get_node(g, n, DfgPort_DECL));
            if (const char *shadow = shadow_name(g, r)) cdfg_set_string(g, n, DfgPort_NAME, shadow);
            // The name comes from the outer variable but the type from the innermost member: for
            // a.p the shadow of a is named, and p tells what was allocated.
            assigned = cdfg_get_node(g, sim_innermost_member(g, n), DfgPort_DECL);
        } else if (k == DFG_FUNC_CALL) {
            if (int32_t arg = argument(g, n, kind == 2 ? 1 : 0)) size = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL);
            // The shadow block is reallocated, not the user's.
            if (kind == 2)
                if (int32_t first = argument(g, n, 0))
                    for (int32_t v = cdfg_get_node(g, first, DfgPortInfo_SIGNAL); v; v = cdfg_next(g, v))
                        if (sim_is_var(cdfg_kind(g, v)))
                            if (const char *shadow = shadow_name(g, sim_record_of(g, cdfg_get_node(g, v, DfgPort_DECL))))
                                cdfg_set_string(g, v, DfgPort_NAME, shadow);
        } else if (k == DFG_SPEC) {
            // This relies on the assigned variable coming before the cast in the chain.
            if (cdfg_get_int(g, n, DfgSpec_VALTYPE) == DECL_VALTYPE_STRUCT && assigned) {
                cdfg_set_node(g, n, DfgSpec_STRUCTNODE, cdfg_get_node(g, assigned, CfgDecl_STRUCTNODE));
                cdfg_set_node(g, n, DfgSpec_TYPEDEFLINK, cdfg_get_node(g, assigned, CfgDecl_TYPEDEFLINK));
            }
            cdfg_set_string(g, n, DfgSpec_TYPESTR, "");
        }
    }
    int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    // The copied head is left behind; the nodes after it become the operand of a new operation.
    int32_t body = cdfg_next(g, copy);
    cdfg_set_node(g, op, DfgOpeman_OPE, body);
    sim_insert_stmts(g, sim_bind_current_op, op, 0);
    // The check comes after the insertion, so the shadow receives its memory even if there is
    // nothing to bind.
    if (!size || !assigned) return;
    // The user's assigned variable, whose copy the binds are written on.
    int32_t user_target = 0;
    // Searches the original statement, because the variables in the copy may carry shadow names by
    // now. The last variable counts, as it did in the walk above.
    for (int32_t n = head; n; n = cdfg_next(g, n))
        if (sim_is_var(cdfg_kind(g, n))) user_target = n;
    int32_t stmts = bind_stmts(g, user_target, kind, assigned, size);
    sim_link_behind(g, sim_bind_current_datapath, stmts);
}
