// The pass "Making main (model)": a new function _main replays, for every
// target call the port list knows, the values the profiling run recorded:
// call by call it reads the inputs, hands them to the simulated copies,
// calls the target, stores the results back and evaluates them against the
// recorded outputs. The user's main becomes __main at the end of the run,
// so _main is what the simulation run-time starts.
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "model.h"
#include "selvad.h"
#include "sim_model_index.h"
#include "sim_passes.h"
#include "sim_retype.h"

// Builds _main as graph nodes and hangs it behind the user's main. Formats are shared between
// records first, because the text of array casts is later taken from those records. After that
// come the declarations and the bindings for the target calls, then one replay block per target
// that has a port module, each with its own pair of data files. The walks pass their state through
// sim_model: the function node, the declaration block, the label that ends the current loop. The
// original call statements are emptied only once the replay blocks have copied the calls.
ModelState sim_model;

namespace {

// Gives null for declaration 0 as well as for a declaration without a record, so callers test one
// result for both cases.
SimDeclRecord *record(CdfgGraph *g, int32_t decl) { return decl ? static_cast<SimDeclRecord *>(cdfg_user(g, decl)) : nullptr; }

// ---- Format sharing ------------------------------------------------------------------------------

void take_format(SimDeclRecord *to, const SimDeclRecord *from) {
    // Carries over the format fields and nothing else: name, group number and declaration of the
    // receiving record stay its own.
    to->int_bits = from->int_bits;
    to->frac_bits = from->frac_bits;
    to->is_unsigned = from->is_unsigned;
    to->ovf_mode = from->ovf_mode;
    to->rnd_mode = from->rnd_mode;
    to->is_directive = from->is_directive;
    to->shift_mode = from->shift_mode;
    to->shift = from->shift;
}

// The simulated copy's record A and the port declaration's record B share one group and one format.
void share_format(SimDeclRecord *a, SimDeclRecord *b, bool members) {
    // The first pairing wins: a copy that already has a group is left alone, so a variable reached
    // by several ports keeps its first partner. A group that B already has is joined; otherwise
    // both get the next number, so with the counter at 4 both become group 5.
    if (!a || !b || a == b || a->group_no) return;
    if (b->group_no) a->group_no = b->group_no;
    else a->group_no = b->group_no = ++sim_group_counter;
    // Without a directive of its own the copy takes B's format whole, is_directive included.
    if (!a->is_directive) {
        take_format(a, b);
    } else if (members) {
        // For struct members a directive on the copy stands and B's record is not touched; the two
        // are still in one group by now.
        return;
    } else if (!b->is_directive) {
        take_format(b, a);
    } else {
        // With a directive on both sides the larger of each width is kept, so neither loses range
        // or resolution: int_bits 8 and 6 with frac_bits 4 and 10 give 8 and 10 for both. The
        // remaining fields come from B.
        int ib = a->int_bits > b->int_bits ? a->int_bits : b->int_bits;
        int fb = a->frac_bits > b->frac_bits ? a->frac_bits : b->frac_bits;
        a->int_bits = b->int_bits = ib;
        a->frac_bits = b->frac_bits = fb;
        a->is_unsigned = b->is_unsigned;
        a->ovf_mode = b->ovf_mode;
        a->rnd_mode = b->rnd_mode;
        a->is_directive = b->is_directive;
        a->shift_mode = b->shift_mode;
        a->shift = b->shift;
    }
}

// Walks the members of the copied struct beside the member ports and goes down into nested
// structs. The port index moves only on CFG_DECLARE nodes, so another kind of node in the member
// chain uses up no port.
void share_member_formats(CdfgGraph *g, const TargetPort *p, int32_t sim_struct) {
    int32_t m = cdfg_get_node(g, cdfg_get_node(g, sim_struct, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    size_t qi = 0;
    for (; m && qi < p->member_ports.size(); m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        const TargetPort *q = p->member_ports[qi++];
        // A member with copies of its own is a pointer; what it points to has a separate copy and
        // record.
        if (q->own_data || q->own_sim) continue;
        if (!q->member_ports.empty() || !q->element_ports.empty()) {
            // Element ports of one struct array are built on the same member declarations, so the
            // first one stands for them all.
            const TargetPort *inner = q->element_ports.empty() ? q : q->element_ports[0];
            share_member_formats(g, inner, m);
            continue;
        }
        share_format(record(g, m), record(g, q->decl), true);
    }
}

void share_formats(CdfgGraph *g) {
    for (TargetModule *t : sim_target_modules)
        for (PortEntry *e : t->entries) {
            TargetPort *p = e->matched;
            if (!p || (p->copies.empty() && p->element_ports.empty()) || p->own_data || p->own_sim) continue;
            const PortCopySet *c = nullptr;
            // Called for the set it stores in c; the returned declaration is not needed here.
            sim_model_port_sim_copy(p, &c);
            if (!c) continue;
            if (e->type == DECL_VALTYPE_STRUCT) share_member_formats(g, p, c->sim_copy);
            else share_format(record(g, c->sim_copy), record(g, p->decl), false);
        }
}

// ---- The function -----------------------------------------------------------------------------------

int32_t make_model_main(CdfgGraph *g) {
    int32_t f = cdx_create_node_like(g, CFG_FUNCTION, 0);
    cdfg_set_string(g, f, CfgFunc_NAME, "_main");
    cdfg_set_int(g, f, CfgFunc_RETTYPE, DECL_VALTYPE_INT);
    int32_t argc = sim_model_decl(g, DECL_VALTYPE_INT, "argc");
    int32_t argv = sim_model_decl(g, DECL_VALTYPE_CHAR, "argv");
    for (int32_t a : {argc, argv}) cdfg_set_int(g, a, CfgDecl_KIND, DECL_ARG);
    // One pointer level and one dimension without a count declare argv as char *argv[].
    cdfg_set_int(g, argv, CfgDecl_POINTERCNT, 1);
    cdfg_set_int(g, argv, CfgDecl_DIMCNT, 1);
    sim_model_hang(g, argv, CfgDecl_DIMNODE, cdx_create_node_like(g, DFG_DIMENSION, 0));
    cdfg_insert_after(g, argc, argv);
    sim_model_hang(g, f, CfgFunc_ARGLIST, argc);
    int32_t error = sim_model_decl(g, DECL_VALTYPE_INT, "__bvnsim_error");
    cdfg_set_int(g, error, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    int32_t locals = error;
    // The text passed as a name is the whole declaration here, and in the loop below it carries
    // the initial value, as in "evRet = 0".
    sim_model_chain(g, locals, sim_model_decl(g, 0, "FILE *fp1, *fp2"));
    for (const char *name : {"evRet = 0", "sysRet = 0", "sysTurn = 0"})
        sim_model_chain(g, locals, sim_model_decl(g, DECL_VALTYPE_INT, name));
    sim_model_hang(g, f, CfgFunc_DECLARE, locals);
    return f;
}

// The copied target call, its arguments the simulated copies.
int32_t target_call(CdfgGraph *g, const TargetModule *t) {
    // The call is cut from its successors while it is copied, since the copy follows the chain,
    // and both links are put back afterwards.
    int32_t next = cdfg_next(g, t->call), prev = cdfg_prev(g, t->call);
    cdfg_set_next(g, t->call, 0);
    int32_t c = cdx_copy_subtree(g, t->call);
    cdfg_set_next(g, t->call, next);
    cdfg_set_prev(g, t->call, prev);
    cdfg_set_node(g, c, DfgFuncCall_DIRECTIVE, 0);
    size_t i = 0;
    // The port index advances with every argument, also with those skipped by continue, so
    // argument and port stay at the same position.
    for (int32_t a = cdfg_get_node(g, c, DfgFuncCall_ARGLIST); a && i < t->arg_ports.size(); a = cdfg_next(g, a), ++i) {
        if (cdfg_kind(g, a) != DFG_PORT_INFO) continue;
        TargetPort *p = t->arg_ports[i];
        // The operand is reduced to its last reference without a struct parent, because the
        // simulated copy is a variable of its own: for an argument s.v only the reference to v
        // remains, and it is then renamed to the copy.
        int32_t last = cdx_chain_last(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
        last = sim_operand_last_member(g, last);
        cdfg_set_next(g, last, 0);
        cdfg_set_node(g, last, DfgPort_STRPARENT, 0);
        sim_model_hang(g, a, DfgPortInfo_SIGNAL, last);
        const PortCopySet *set = nullptr;
        int32_t sim = sim_model_port_sim_copy(p, &set);
        if (!sim) continue;
        cdfg_set_string(g, last, DfgPort_NAME, cdfg_get_string(g, sim, CfgDecl_NAME));
        cdfg_set_node(g, last, DfgPort_DECL, sim);
        // The old '&', '*' and index described the user's variable. They are cleared here and
        // worked out again from the parameter and the shape of the copy.
        for (int32_t attr : {DfgPort_POINTERCNT, DfgPort_ADDRFLG, DfgPort_DIMCNT}) cdfg_set_int(g, last, attr, 0);
        cdfg_set_node(g, last, DfgPort_DIMNODE, 0);
        int32_t param = p->decl;
        // Counts the address levels of the parameter: 0 is a value, 1 is one pointer or a
        // one-dimensional array.
        int s = cdfg_get_int(g, param, CfgDecl_POINTERCNT) + cdfg_get_int(g, param, CfgDecl_DIMCNT);
        bool sim_dims = cdfg_get_int(g, sim, CfgDecl_DIMCNT) > 0;
        // A pointer into the middle of an array must start at the same element of the copy: with
        // elem_index 5 a pointer parameter gets the address of element 5. With own_sim the set
        // describes what is pointed to, not the variable that is passed, so its index does not
        // apply.
        if (set && set->elem_index > 0 && !p->own_sim) {
            sim_model_set_index(g, last, set->elem_index);
            if (s > 0) cdfg_set_int(g, last, DfgPort_ADDRFLG, 1);
        } else if (s == 0) {
            if (sim_dims) cdfg_set_int(g, last, DfgPort_POINTERCNT, 1);
        } else if (s == 1) {
            if (!sim_dims) cdfg_set_int(g, last, DfgPort_ADDRFLG, 1);
        }
        // The copies have at most one dimension, so a parameter with several needs a cast. For
        // m[4][8] the argument becomes a cast to "element (*)[8]" before the copy; the first
        // dimension is left out because an array parameter is a pointer to its rows.
        if (cdfg_get_int(g, param, CfgDecl_POINTERCNT) == 0 && cdfg_get_int(g, param, CfgDecl_DIMCNT) > 1) {
            std::string element;
            if (cdfg_get_int(g, sim, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
                int32_t tdef = cdfg_get_node(g, sim, CfgDecl_TYPEDEFLINK);
                const char *tag = cdfg_get_string(g, cdfg_get_node(g, sim, CfgDecl_STRUCTNODE), CfgStruct_TAGNAME);
                element = tdef ? std::string("_bvn_") + (cdfg_get_string(g, tdef, CfgTDef_NAME) ? cdfg_get_string(g, tdef, CfgTDef_NAME) : "")
                               : std::string("struct _bvn_") + (tag ? tag : "");
            } else if (const SimDeclRecord *r = record(g, sim)) {
                element = sim_record_type_text(r);
            } else {
                // A copy without record keeps its declared type.
                element = sim_model_c_type(g, sim);
            }
            std::string rows;
            for (int32_t d = cdfg_next(g, cdfg_get_node(g, param, CfgDecl_DIMNODE)); d; d = cdfg_next(g, d)) {
                int count = cdfg_get_int(g, d, DfgDim_CNT);
                rows += '[';
                if (count > 0) rows += std::to_string(count);
                rows += ']';
            }
            int32_t spec = cdx_create_node_like(g, DFG_SPEC, 0);
            int vt = cdfg_get_int(g, param, CfgDecl_VALTYPE);
            cdfg_set_int(g, spec, DfgSpec_VALTYPE, vt == DECL_VALTYPE_STRUCT ? DECL_VALTYPE_INT : vt);
            cdfg_set_string(g, spec, DfgSpec_TYPESTR, (element + " (*)" + rows).c_str());
            sim_model_hang(g, a, DfgPortInfo_SIGNAL, spec);
            cdfg_insert_after(g, spec, last);
        }
    }
    // The call is wrapped as an operation inside a datapath state, which is the form in which it
    // can stand in a statement chain.
    int32_t h = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    sim_model_hang(g, h, DfgOpeman_OPE, c);
    int32_t d = cdx_create_node_like(g, CFG_STATE_DATAPATH, 0);
    sim_model_hang(g, d, CfgDatapath_OPELIST, h);
    return d;
}

// A target with its own evaluation function gets a call to that. Otherwise the walk makes the
// default statements, which are handed to sim_eval_function and also placed in the loop.
int32_t evaluation(CdfgGraph *g, TargetModule *t) {
    if (t->evfunc) return sim_eval_user_call(g, sim_model.model_main, t);
    sim_model.default_eval = 1;
    int32_t statements = sim_model_eval_walk(g, t);
    sim_eval_function(g, t, statements);
    return statements;
}

// Builds the endless loop of one target in the order read, call, second walk, evaluation. The
// chain may start empty when nothing is read, so the head returned by each step has to be kept.
int32_t replay_loop(CdfgGraph *g, TargetModule *t) {
    int32_t body = sim_model_io_walk(g, t, 1, 0);
    // Only a short read ends the loop; a target without reads runs once.
    bool reads = body != 0;
    body = sim_model_chain(g, body, target_call(g, t));
    body = sim_model_chain(g, body, sim_model_text_stmt(g, "_BVNSIM_SttPop()"));
    body = sim_model_chain(g, body, sim_model_io_walk(g, t, 0, 1));
    body = sim_model_chain(g, body, evaluation(g, t));
    // Set at the end of the body, so the first turn sees sysTurn 0 and later turns see 1.
    body = sim_model_chain(g, body, sim_model_text_stmt(g, "sysTurn = 1"));
    if (!reads) body = sim_model_chain(g, body, sim_model_text_stmt(g, "break"));
    int32_t loop = cdx_create_node_like(g, CFG_LOOP_BEGIN, 0);
    cdfg_set_int(g, loop, CfgLoopBegin_LOOPTYPE, LOOP_WHILE);
    int32_t cond = cdx_create_node_like(g, CFG_LOOP_COND, 0);
    sim_model_hang(g, cond, CfgLoopCond_CONDOPE, sim_make_text_stmt(g, "1 ", 0));
    sim_model_hang(g, loop, CfgLoopBegin_CFG, cond);
    sim_model_loop_body(g, loop, body);
    int32_t end = cdx_create_node_like(g, CFG_LOOP_END, 0);
    cdfg_insert_after(g, loop, end);
    // Loop begin and loop end refer to each other; both jumps have to be set for the pair to form
    // one loop.
    cdfg_set_jump(g, loop, end);
    cdfg_set_jump(g, end, loop);
    return loop;
}

int32_t replay_block(CdfgGraph *g, TargetModule *t, int n) {
    // Set before the loop is built, because the walks take it from the shared state. The number
    // keeps labels apart within the one function: the first block uses _bvnsim_end_0.
    sim_model.end_label = "_bvnsim_end_" + std::to_string(n);
    std::string in = std::string("./qel_work/") + t->port_module + ".in.dat";
    std::string out = std::string("./qel_work/") + t->port_module + ".out.dat";
    int32_t chain = sim_model_fopen(g, in.c_str(), "fp1");
    sim_model_chain(g, chain, sim_model_fopen(g, out.c_str(), "fp2"));
    sim_model_chain(g, chain, sim_model_text_stmt(g, "sysTurn = 0"));
    sim_model_chain(g, chain, replay_loop(g, t));
    // The label stands behind the loop and before the fclose statements, so a jump to it and a
    // break both close the two files.
    int32_t label = cdx_create_node_like(g, CFG_STATE_LABEL, 0);
    cdfg_set_string(g, label, CfgStateLabel_NAME, sim_model.end_label.c_str());
    sim_model_chain(g, chain, label);
    sim_model_chain(g, chain, sim_model_text_stmt(g, "fclose( fp1 )"));
    sim_model_chain(g, chain, sim_model_text_stmt(g, "fclose( fp2 )"));
    return chain;
}

// Looks for the name in a chain and, by recursion, inside the declaration groups of that chain.
bool declares_proto(CdfgGraph *g, int32_t first, const char *name) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == CFG_PROTO_FUNC) {
            const char *p = cdfg_get_string(g, n, CfgFunc_NAME);
            if (p && !std::strcmp(p, name)) return true;
        } else if (kind == CFG_DECLARE_DEF && declares_proto(g, cdfg_get_node(g, n, CfgDeclDef_DECL), name)) {
            return true;
        }
    }
    return false;
}

void prototypes(CdfgGraph *g) {
    int32_t top = cdfg_get_node(g, sim_main_file, CfgFileinfo_ELEMENT);
    for (const TargetModule *t : sim_target_modules) {
        const char *name = cdfg_get_string(g, t->call, DfgFuncCall_NAME);
        if (!name || declares_proto(g, top, name)) continue;
        int32_t p = cdx_create_node_like(g, CFG_PROTO_FUNC, 0);
        cdfg_set_string(g, p, CfgFunc_NAME, name);
        // The arguments are copied, as the callee's own list must stay with its definition; the
        // return type links below are only referred to.
        if (int32_t args = cdfg_get_node(g, t->callee, CfgFunc_ARGLIST))
            sim_model_hang(g, p, CfgFunc_ARGLIST, cdx_copy_subtree(g, args));
        cdfg_set_int(g, p, CfgFunc_CLASS, CDFG_CLASS_EXTERN);
        for (int32_t attr : {CfgFunc_RETTYPE, CfgFunc_SIGNED, CfgFunc_POINTERCNT})
            cdfg_set_int(g, p, attr, cdfg_get_int(g, t->callee, attr));
        for (int32_t attr : {CfgFunc_RETDECL, CfgFunc_TYPEDEFLINK})
            cdfg_set_node(g, p, attr, cdfg_get_node(g, t->callee, attr));
        sim_model_local_first(g, p);
    }
}

} // namespace

// The result and the set can describe different variables: with own_sim the pointer's own copy is
// returned, while the set still tells about what it points to. A port without copies falls back on
// its first element port. Without any copy the result is 0 and the set is null.
int32_t sim_model_port_sim_copy(const TargetPort *port, const PortCopySet **set) {
    if (set) *set = nullptr;
    if (!port->copies.empty() && set) *set = &port->copies[0];
    else if (port->copies.empty() && !port->element_ports.empty() && !port->element_ports[0]->copies.empty() && set)
        *set = &port->element_ports[0]->copies[0];
    if (port->own_sim) return port->own_sim;
    if (!port->copies.empty()) return port->copies[0].sim_copy;
    if (!port->element_ports.empty() && !port->element_ports[0]->copies.empty())
        return port->element_ports[0]->copies[0].sim_copy;
    return 0;
}

int sim_make_model_main(CdfgGraph *g) {
    if (!sim_main_function) return 0;
    share_formats(g);
    sim_model.model_main = make_model_main(g);
    cdfg_insert_after(g, sim_main_function, sim_model.model_main);
    // All copies are declared and bound before the first replay block, since targets can share
    // copies.
    for (const TargetModule *t : sim_target_modules) sim_model_declare_walk(g, t);
    for (const TargetModule *t : sim_target_modules)
        sim_model_body_append(g, sim_model.model_main, sim_model_bind_walk(g, t));
    int n = 0;
    for (TargetModule *t : sim_target_modules) {
        // The port module names the data files, so a target without one is not replayed and uses
        // up no label number.
        if (!t->port_module) continue;
        sim_model_body_append(g, sim_model.model_main, replay_block(g, t, n++));
    }
    sim_model_gfunc_table_free();
    sim_model_body_append(g, sim_model.model_main, sim_model_text_stmt(g, "return 0"));
    prototypes(g);
    // Empties the original call statements, so the user's main no longer calls the targets. It has
    // to follow the replay blocks and the prototypes, which still read the calls.
    for (const TargetModule *t : sim_target_modules) cdfg_set_node(g, t->statement, CfgDatapath_OPELIST, 0);
    sim_eval_template(g, sim_main_file);
    sim_eval_include_file();
    // Comes after the declarations it collects types from, and inserts the structs directly behind
    // the user's main, which puts them ahead of _main.
    sim_model_struct_defs(g, cdfg_get_node(g, sim_model.decl_block, CfgDeclDef_DECL));
    return 0;
}

// Changes only the name; sim_main_function still refers to the same node. Without a main there is
// nothing to do.
int sim_rename_user_main(CdfgGraph *g) {
    if (sim_main_function) cdfg_set_string(g, sim_main_function, CfgFunc_NAME, "__main");
    return 0;
}
