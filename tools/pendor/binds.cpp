// Bind statements (a shadow tied to its variable and to a unit) and the
// hook statements of the profiling run-time library.
#include <string>
#include <vector>

#include "pendor.h"

namespace {

// A call made a member of the reference (printed ref.call(...)); the call
// itself gets no back link, which on a call node would mean another thing.
void hang_call(CdfgAccess &c, int reference, int call) { c.set_node(reference, DfgPort_STRSON, call); }

// The statement is not attached to anything yet; placing it is up to the caller.
int hook(ProfilerContext &ctx, const char *name, const std::vector<int> &arguments) {
    return ctx.cdfg.new_datapath(ctx.cdfg.new_call(name, arguments));
}

void delete_all(CdfgAccess &c, const std::vector<int> &nodes) {
    for (int n : nodes) c.delete_node(n);
}

} // namespace

int pfl_new_call(ProfilerContext &ctx, const char *name, const std::vector<int> &arguments) {
    return ctx.cdfg.new_call(name, arguments);
}

void pfl_hang_call(ProfilerContext &ctx, int reference, int call) { hang_call(ctx.cdfg, reference, call); }

int pfl_bind_variable(ProfilerContext &ctx, PflVariable *variable, int mode, const char *unit_name,
                      std::vector<int> &list) {
    CdfgAccess &c = ctx.cdfg;
    // A pointer is not bound here: the block it receives is bound where the heap call is
    // converted.
    if (c.get_int(variable->original, CfgDecl_POINTERCNT) > 0 || !variable->shadow) return 0;
    int shadow_ref = c.new_variable_ref(variable->shadow, false);
    int variable_ref = c.new_variable_ref(variable->original, false);
    return pfl_bind_references(ctx, variable->function, shadow_ref, variable_ref,
                               unit_name ? std::string(unit_name) : variable->name, mode, list);
}

// Entry point for a bind that stands on its own. It resets the function's loop counters so that
// successive binds can reuse them; nested binds go straight to pfl_emit_bind, which must not reset
// counters still in use by an outer loop.
int pfl_bind_references(ProfilerContext &ctx, PflFunction *function, int shadow_ref, int variable_ref,
                        const std::string &unit_name, int mode, std::vector<int> &list) {
    cda_reset_loop_counters(function->free_loop_counters, function->loop_counters);
    return pfl_emit_bind(ctx, function, shadow_ref, variable_ref, unit_name, mode, list);
}

// Recurses through structs down to numbers. For a struct s[2] with members a and b[3], it makes a
// loop over i holding an mmap of s[i], a bind of s[i].a to unit s.a and one of s[i].b to unit s.b.
// The references passed in are only copied, so they stay the caller's.
int pfl_emit_bind(ProfilerContext &ctx, PflFunction *function, int shadow_ref, int variable_ref,
                  const std::string &unit_name, int mode, std::vector<int> &list) {
    CdfgAccess &c = ctx.cdfg;
    int ds = c.get_node(cda_innermost_member_ref(c, shadow_ref), DfgPort_DECL);
    int dx = c.get_node(cda_innermost_member_ref(c, variable_ref), DfgPort_DECL);
    std::vector<int> sizes;
    int count = cda_element_count(c, ds, sizes);
    // A pointer member ends the recursion here and leaves the list as it was.
    if (c.get_int(ds, CfgDecl_POINTERCNT) > 0) return 0;
    int value_type = c.get_int(dx, CfgDecl_VALTYPE);

    if (value_type == DECL_VALTYPE_STRUCT) {
        std::vector<int> work;
        int s1 = 0, x1 = 0, s_first = 0, x_first = 0;
        // s_first is the head of the copied chain, used to pass the whole reference on; s1 is its
        // last member, where indices and further members are attached.
        pfl_copy_reference(ctx, shadow_ref, &s_first, &s1, &work);
        pfl_copy_reference(ctx, variable_ref, &x_first, &x1, &work);
        int ts = c.struct_of_declaration(ds), tx = c.struct_of_declaration(dx);
        std::vector<int> inner;
        // Statements go straight to the list for a single struct. For an array they are collected
        // in inner first and moved into the innermost loop afterwards.
        std::vector<int> *out = &list;
        int innermost_loop = 0;
        if (!sizes.empty()) {
            std::vector<int> counters;
            innermost_loop = pfl_make_counter_loops(ctx, function, sizes, counters, list);
            pfl_append_indices(ctx, s1, pfl_make_index_chain(ctx, counters, &work));
            pfl_append_indices(ctx, x1, pfl_make_index_chain(ctx, counters, &work));
            out = &inner;
        }
        // Made while the chains still end at the struct itself, so that mmap gets the address of
        // the whole struct.
        out->push_back(pfl_make_mmap_statement(ctx, s_first, x_first));
        int sm = c.create_node(DFG_INPUT_VAR), xm = c.create_node(DFG_INPUT_VAR);
        work.push_back(sm);
        work.push_back(xm);
        c.link_member(s1, sm);
        c.link_member(x1, xm);
        for (int u = c.get_node(ts, CfgStruct_MEMBER); u; u = c.next(u)) {
            const char *name = c.get_string(u, CfgDecl_NAME);
            // This member is the one the mmap statement works on, so it gets no bind.
            if (!name || std::string(name) == "__pfl_raw") continue;
            c.set_string(sm, DfgPort_NAME, name);
            c.set_node(sm, DfgPort_DECL, u);
            c.set_string(xm, DfgPort_NAME, name);
            // The loop walks the shadow struct's members, so the plain declaration has to be found
            // by name.
            c.set_node(xm, DfgPort_DECL, pfl_find_member(ctx, tx, name));
            pfl_emit_bind(ctx, function, s_first, x_first, unit_name + "." + name, mode, *out);
        }
        // For a single struct inner is empty, so the loop id 0 is never used.
        for (int statement : inner) cda_append_to_loop_body(c, innermost_loop, statement);
        // Only now can the patterns go: each recursive call above copied from them.
        delete_all(c, work);
        return 0;
    }

    int s_first = 0, s1 = 0, x_first = 0, x1 = 0;
    // No work list here, since these copies become the bind statement itself.
    pfl_copy_reference(ctx, shadow_ref, &s_first, &s1, nullptr);
    pfl_copy_reference(ctx, variable_ref, &x_first, &x1, nullptr);
    if (!sizes.empty()) {
        // bind is called on an element, so for sizes {2, 3} the shadow gets [0][0]. The plain
        // array is passed whole, which in C already yields its address.
        std::vector<int> zeros(sizes.size(), 0);
        int chain = pfl_make_constant_index_chain(ctx, int(sizes.size()), zeros.data(), nullptr);
        c.set_child(s1, DfgPort_DIMNODE, chain);
        c.set_int(s1, DfgPort_DIMCNT, int(sizes.size()));
    } else if (!pfl_ref_is_pointer(ctx, x_first)) {
        // A single number is passed by address. A reference that is already a pointer goes as it
        // stands.
        c.set_int(x1, DfgPort_ADDRFLG, 1);
    }
    PflUnit *unit = pfl_unit_for(ctx, function, unit_name);
    unit->line = c.line(dx);
    unit->is_float = value_type == DECL_VALTYPE_FLOAT || value_type == DECL_VALTYPE_DOUBLE;
    // An element count that is not positive is recorded as 0.
    unit->element_count = count > 0 ? count : 0;
    int call = c.new_call("bind", {c.new_int_constant(unit->id), x_first, c.new_int_constant(mode)});
    // The call hangs on the innermost member, but the statement is built from the head of the
    // chain, so the full path to the member is kept.
    hang_call(c, s1, call);
    list.push_back(c.new_datapath(s_first));
    return 0;
}

// Sizes run from the outermost dimension inwards: {2, 3} gives a loop to 2 around a loop to 3, and
// counters in the same order, ready for an index chain. Only the outermost loop is added to list.
// Returns the innermost loop, or 0 when there are no sizes.
int pfl_make_counter_loops(ProfilerContext &ctx, PflFunction *function, const std::vector<int> &sizes,
                           std::vector<int> &counters, std::vector<int> &list) {
    CdfgAccess &c = ctx.cdfg;
    int innermost = 0;
    for (int size : sizes) {
        int counter = pfl_take_loop_counter(ctx, function);
        counters.push_back(counter);
        int loop = 0, loop_end = 0;
        pfl_make_counter_loop(ctx, counter, c.new_int_constant(size), &loop, &loop_end);
        if (innermost) {
            cda_append_to_loop_body(c, innermost, loop);
            cda_append_to_loop_body(c, innermost, loop_end);
        } else {
            list.push_back(loop);
            list.push_back(loop_end);
        }
        innermost = loop;
    }
    return innermost;
}

// Builds for (counter = 0; counter < bound; counter++) with an empty body. The bound node becomes
// part of the condition, so each loop needs a fresh one. A bound of 0 means the body never runs.
void pfl_make_counter_loop(ProfilerContext &ctx, int counter, int bound, int *loop, int *loop_end) {
    CdfgAccess &c = ctx.cdfg;
    int step_op = c.create_node(DFG_OPERATION);
    c.set_int(step_op, DfgOpe_TYPE, CALC_IncP);
    c.set_child(step_op, DfgOpe_LEFT, c.new_precedence_edge(c.new_variable_ref(counter, false)));
    int step = c.create_node(CFG_LOOP_STEP);
    c.set_child(step, CfgLoopStep_OPELIST, c.new_operation(step_op));
    // The back link leads to the wrapper, which is read from the slot and so must be set there
    // first.
    c.set_prev(step_op, c.get_node(step, CfgLoopStep_OPELIST));

    int cond_op = c.create_node(DFG_OPERATION);
    c.set_int(cond_op, DfgOpe_TYPE, CALC_Les);
    c.set_child(cond_op, DfgOpe_LEFT, c.new_precedence_edge(c.new_variable_ref(counter, false)));
    c.set_child(cond_op, DfgOpe_RIGHT, c.new_precedence_edge(bound));
    int cond = c.create_node(CFG_LOOP_COND);
    c.set_child(cond, CfgLoopCond_CONDOPE, c.new_operation(cond_op));
    c.set_prev(cond_op, c.get_node(cond, CfgLoopCond_CONDOPE));

    int target = c.new_variable_ref(counter, true);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, c.new_precedence_edge(c.new_int_constant(0)));
    int init = c.create_node(CFG_LOOP_INIT);
    c.set_child(init, CfgLoopInit_OPELIST, c.new_operation(edge));

    // The body starts as a bare begin and end pair; cda_append_to_loop_body fills it later.
    int stat = c.create_node(CFG_LOOP_STAT);
    int begin = c.create_node(CFG_STATE_BEGIN), end = c.create_node(CFG_STATE_END);
    c.set_int(begin, CfgStateBegin_TYPE, 1);
    c.set_jump(begin, end);
    c.set_child(stat, CfgLoopStat_CFG, begin);
    c.link(begin, end);

    int l = c.create_node(CFG_LOOP_BEGIN), e = c.create_node(CFG_LOOP_END);
    // Only the init is a child of the loop. Condition, step and body follow it as a linked chain.
    c.set_child(l, CfgLoopBegin_CFG, init);
    c.link(init, cond);
    c.link(cond, step);
    c.link(step, stat);
    c.set_int(l, CfgLoopBegin_LOOPKIND, 0);
    c.set_int(l, CfgLoopBegin_LOOPTYPE, LOOP_FOR);
    // Begin and end are tied both by jump and as neighbours, so they have to be placed together,
    // end directly after begin.
    c.set_jump(l, e);
    c.link(l, e);
    *loop = l;
    *loop_end = e;
}

// Gives shadow.__pfl_raw.mmap(&variable). Both references are copied, so the caller can go on
// extending its own.
int pfl_make_mmap_statement(ProfilerContext &ctx, int shadow_ref, int variable_ref) {
    CdfgAccess &c = ctx.cdfg;
    int s_first = 0, s1 = 0, x_first = 0, x1 = 0;
    pfl_copy_reference(ctx, shadow_ref, &s_first, &s1, nullptr);
    int raw = c.create_node(DFG_INPUT_VAR);
    c.set_string(raw, DfgPort_NAME, "__pfl_raw");
    c.link_member(s1, raw);
    pfl_copy_reference(ctx, variable_ref, &x_first, &x1, nullptr);
    c.set_int(x1, DfgPort_ADDRFLG, 1);
    // The call hangs on the added raw member, not on the struct, while x_first carries the address
    // of the plain struct.
    hang_call(c, raw, c.new_call("mmap", {x_first}));
    return c.new_datapath(s_first);
}

int pfl_make_loop_hook(ProfilerContext &ctx, int node) {
    return hook(ctx, "__PFL_LOOP", {ctx.cdfg.new_int_constant(node)});
}

int pfl_make_loop_count_hook(ProfilerContext &ctx, int node) {
    return hook(ctx, "__PFL_LOOP_CNT", {ctx.cdfg.new_int_constant(node)});
}

// Also records the id in the context, so making the hook and registering the block happen
// together.
int pfl_make_block_hook(ProfilerContext &ctx, int node) {
    ctx.block_ids.insert(node);
    return hook(ctx, "__PFL_BLOCK", {ctx.cdfg.new_int_constant(node)});
}

// The file name is passed as a string constant node, not as a reference by name.
int pfl_make_watch_on(ProfilerContext &ctx, int number, const std::string &file) {
    CdfgAccess &c = ctx.cdfg;
    int name = c.create_node(DFG_INPUT_STRING);
    c.set_string(name, DfgInputStr_STRING, file.c_str());
    return hook(ctx, "__PFL_WATCH_ON", {c.new_int_constant(number), name});
}

int pfl_make_watch_off(ProfilerContext &ctx) { return hook(ctx, "__PFL_WATCH_OFF", {}); }

int pfl_make_call_statement(ProfilerContext &ctx, const std::string &name) { return hook(ctx, name.c_str(), {}); }
