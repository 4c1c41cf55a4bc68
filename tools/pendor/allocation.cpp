// Heap blocks in instrumented functions: every block the design allocates
// gets a block of shadow objects of the same length, registered with the
// run-time library and bound element by element; free releases both.
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "pendor.h"

namespace {

// Statements made here carry this mark, so the statement walk leaves them.
void *const kGenerated = reinterpret_cast<void *>(1);

// Returns the id it was given, so marking can be nested inside the insert calls below.
int marked(CdfgAccess &c, int statement) {
    c.set_user(statement, kGenerated);
    return statement;
}

// Arguments count from 1: calloc has its element count at 1 and its element size at 2, realloc its
// old pointer at 1 and its new size at 2.
int argument(CdfgAccess &c, int call, int n) { return c.call_argument(call, n); }

// Copies the whole reference chain and returns its head. The copy becomes part of the statement it
// is put into, so each new statement needs one of its own.
int copy_of(ProfilerContext &ctx, int reference) {
    int first = 0, last = 0;
    pfl_copy_reference(ctx, reference, &first, &last, nullptr);
    return first;
}

// The redirection rewrites a reference in place, so it is done on a copy and the caller's
// reference stays plain. For a variable without a shadow the copy comes back unchanged.
int shadow_copy(ProfilerContext &ctx, int reference) {
    return pfl_redirect_to_shadow(ctx, copy_of(ctx, reference));
}

// Each operand goes under a precedence edge, so a size written as n + 4 is divided as a whole and
// not just its last term.
int operation(CdfgAccess &c, int type, int left, int right) {
    int op = c.create_node(DFG_OPERATION);
    c.set_int(op, DfgOpe_TYPE, type);
    c.set_child(op, DfgOpe_LEFT, c.new_precedence_edge(left));
    c.set_child(op, DfgOpe_RIGHT, c.new_precedence_edge(right));
    return op;
}

// The element binds of a new block under the unit m$<call id>: one bind of
// the first element for numbers (the run-time extends it to the block's
// end), a counter loop of struct maps and member binds for structs.
void bind_block(ProfilerContext &ctx, PflFunction *f, int target, int shadow, int call, int count, int mode,
                std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    std::string label;
    cda_format(label, "m$%d", call);
    int decl = c.get_node(cda_innermost_member_ref(c, target), DfgPort_DECL);
    int value_type = c.get_int(decl, CfgDecl_VALTYPE);
    // Only blocks of elements are bound here. The block of an int ** holds pointers, so it adds
    // nothing to out.
    if (c.get_int(decl, CfgDecl_POINTERCNT) != 1) return;
    if (value_type != DECL_VALTYPE_STRUCT) {
        if (!pfl_type_string(ctx, decl)) return;
        int s = copy_of(ctx, shadow);
        int zero = 0;
        // bind is called on an element, so the shadow gets the index [0], while the plain pointer
        // is passed without one, being the address of the first element already.
        pfl_append_indices(ctx, s, pfl_make_constant_index_chain(ctx, 1, &zero, nullptr));
        PflUnit *unit = pfl_unit_for(ctx, f, label);
        unit->line = c.line(call);
        unit->is_float = value_type == DECL_VALTYPE_FLOAT || value_type == DECL_VALTYPE_DOUBLE;
        // The length is known only when the program runs, so the unit records 0.
        unit->element_count = 0;
        int bind = pfl_new_call(ctx, "bind", {c.new_int_constant(unit->id), copy_of(ctx, target), c.new_int_constant(mode)});
        pfl_hang_call(ctx, cda_innermost_member_ref(c, s), bind);
        out.push_back(c.new_datapath(s));
        return;
    }
    // The count comes first because operator[] alone would add an empty entry for an unknown
    // struct.
    int shadow_struct = ctx.shadow_structs.count(c.struct_of_declaration(decl))
                            ? ctx.shadow_structs[c.struct_of_declaration(decl)]
                            : 0;
    if (!shadow_struct) return;
    int counter = pfl_take_loop_counter(ctx, f);
    int loop = 0, loop_end = 0;
    pfl_make_counter_loop(ctx, counter, c.new_variable_ref(count, false), &loop, &loop_end);
    // Both ends go out as neighbours. The body is filled at the end, through the loop node, and
    // does not go through out.
    out.push_back(loop);
    out.push_back(loop_end);
    std::vector<int> work;
    int s = 0, s_last = 0, x = 0, x_last = 0;
    // These two copies serve as patterns for all the statements of the body. Their nodes are
    // gathered in work and deleted at the end.
    pfl_copy_reference(ctx, shadow, &s, &s_last, &work);
    pfl_copy_reference(ctx, target, &x, &x_last, &work);
    // Both references use the same counter, so shadow element i is tied to plain element i.
    pfl_append_indices(ctx, s, pfl_make_index_chain(ctx, {counter}, &work));
    pfl_append_indices(ctx, x, pfl_make_index_chain(ctx, {counter}, &work));
    // This has to come before sm and xm are linked: from then on s and x name a member, no longer
    // the whole element.
    std::vector<int> inner = {pfl_make_mmap_statement(ctx, s, x)};
    // One pair of member nodes is renamed for each member in turn. That works because
    // pfl_emit_bind copies the references it is given.
    int sm = c.create_node(DFG_INPUT_VAR), xm = c.create_node(DFG_INPUT_VAR);
    work.push_back(sm);
    work.push_back(xm);
    c.link_member(s_last, sm);
    c.link_member(x_last, xm);
    int plain_struct = c.struct_of_declaration(decl);
    for (int m = c.get_node(shadow_struct, CfgStruct_MEMBER); m; m = c.next(m)) {
        const char *name = c.get_string(m, CfgDecl_NAME);
        if (!name || std::strcmp(name, "__pfl_raw") == 0) continue;
        c.set_string(sm, DfgPort_NAME, name);
        c.set_node(sm, DfgPort_DECL, m);
        c.set_string(xm, DfgPort_NAME, name);
        c.set_node(xm, DfgPort_DECL, pfl_find_member(ctx, plain_struct, name));
        // pfl_bind_references would reset the function's loop counters, and an array member's loop
        // could then take the counter of the loop around it. For call 57 and member x the unit is
        // m$57.x.
        pfl_emit_bind(ctx, f, s, x, label + "." + name, mode, inner);
    }
    for (int statement : inner) cda_append_to_loop_body(c, loop, statement);
    for (int n : work) c.delete_node(n);
}

} // namespace

// For p = malloc(n) the statements that follow the call are, in order: the element count, the new
// of the shadow block, the address mapping and the binds. Only realloc also puts statements in
// front of it.
int pfl_convert_heap_call(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int target, int call) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(cda_innermost_member_ref(c, target), DfgPort_DECL);
    int pointers = c.get_int(decl, CfgDecl_POINTERCNT);
    int value_type = c.get_int(decl, CfgDecl_VALTYPE);
    int structure = value_type == DECL_VALTYPE_STRUCT ? c.struct_of_declaration(decl) : 0;

    // The element type is the target's type with one pointer level removed: int *p is measured
    // with sizeof(int), int **q with sizeof(int *).
    int spec = c.create_node(DFG_SPEC);
    c.set_int(spec, DfgSpec_SIGNED, c.get_int(decl, CfgDecl_SIGNED));
    c.set_int(spec, DfgSpec_VALTYPE, value_type);
    c.set_int(spec, DfgSpec_POINTERCNT, pointers - 1);
    if (structure) c.set_node(spec, DfgSpec_STRUCTNODE, structure);
    int size = c.create_node(DFG_SIZEOF);
    c.set_child(size, DfgSizeof_OPE, spec);

    // The call's own arguments stay where they are; the count works on copies.
    const char *name = c.get_string(call, DfgFuncCall_NAME);
    // mode is handed on to the binds. Only calloc, whose block starts out zeroed, sets it to 1.
    int bytes = 0, mode = 0;
    if (std::strcmp(name, "calloc") == 0) {
        bytes = operation(c, CALC_Mul, cdx_copy_subtree(c.graph(), argument(c, call, 1)),
                          cdx_copy_subtree(c.graph(), argument(c, call, 2)));
        mode = 1;
    } else if (std::strcmp(name, "realloc") == 0) {
        bytes = cdx_copy_subtree(c.graph(), argument(c, call, 2));
        // Only a variable's old block has a shadow block to look up; NULL
        // (whichever way it is written) has none.
        int old = argument(c, call, 1);
        int old_kind = c.kind(old);
        if ((old_kind == DFG_INPUT_VAR || old_kind == DFG_OUTPUT_VAR) && !pfl_is_null_ref(ctx, old)) {
            // The lookup goes in front of the statement because it needs the old address, which p
            // = realloc(p, n) overwrites.
            int old_shadow = shadow_copy(ctx, old);
            c.insert_before(at.owner, at.slot, at.node,
                            marked(c, c.new_datapath(pfl_new_call(ctx, "__PFL_GET_ADDR", {copy_of(ctx, old), old_shadow}))));
            // Each insertion lands directly in front of the same statement, so this one follows
            // the lookup and deletes the block just found.
            c.insert_before(at.owner, at.slot, at.node,
                            marked(c, c.new_datapath(pfl_new_call(ctx, "delete []", {copy_of(ctx, old_shadow)}))));
        }
    } else {
        bytes = cdx_copy_subtree(c.graph(), argument(c, call, 1));
    }
    // With a 4-byte int, malloc(40) for an int * gives 40 / 4 = 10 elements, and calloc(10, 4)
    // gives (10 * 4) / 4 = 10. Integer division drops a remainder.
    int count_value = operation(c, CALC_Div, bytes, size);

    // The count is kept in a variable because the new expression names it and the loop over a
    // struct block uses it as its bound.
    int temporary = c.create_node(CFG_DECLARE);
    std::string temp_name = pfl_heap_temp_name(f);
    c.set_string(temporary, CfgDecl_NAME, temp_name.c_str());
    c.set_int(temporary, CfgDecl_KIND, DECL_VAR);
    c.set_int(temporary, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    for (int attr : {CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_CLASS})
        c.set_int(temporary, attr, 0);
    // The declaration goes into the instrumented function, where the new statements stand.
    c.append_child(f->instrumented, CfgFunc_DECLARE, temporary);

    int count_ref = c.new_variable_ref(temporary, true);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(count_ref, edge);
    c.link(edge, count_value);
    // Every later statement is inserted after last, which keeps them in the order they are made.
    int last = c.insert_after(at.node, marked(c, c.new_datapath(edge)));

    int shadow = shadow_copy(ctx, target);
    std::string block;
    if (structure) {
        auto pair = ctx.struct_pairs.find(structure);
        std::string tag = pair != ctx.struct_pairs.end() ? c.get_string(pair->second->shadow, CfgStruct_TAGNAME) : "";
        cda_format(block, "new struct %s[%s]", tag.c_str(), temp_name.c_str());
    } else {
        const char *type = pfl_type_string(ctx, decl);
        cda_format(block, "new %s[%s]", type ? type : "PFL_D", temp_name.c_str());
    }
    // The complete new expression, length included, is carried as the name of a single reference
    // node.
    int block_ref = c.create_node(DFG_INPUT_VAR);
    c.set_string(block_ref, DfgPort_NAME, block.c_str());
    int assign = c.create_node(DFG_EDGE_BLOCKING);
    int shadow_target = copy_of(ctx, shadow);
    c.link(shadow_target, assign);
    c.link(assign, c.new_precedence_edge(block_ref));
    last = c.insert_after(last, marked(c, c.new_datapath(assign)));
    // The mapping takes both pointers, so it must follow the heap call and the assignment of the
    // shadow block.
    last = c.insert_after(
        last, marked(c, c.new_datapath(pfl_new_call(ctx, "__PFL_MAP_ADDR", {copy_of(ctx, shadow), copy_of(ctx, target)}))));

    std::vector<int> binds;
    bind_block(ctx, f, target, shadow, call, temporary, mode, binds);
    for (int b : binds) last = c.insert_after(last, marked(c, b));
    return 0;
}

// The free statement itself is left as it is. The shadow is looked up before it, from the plain
// address, and deleted after it.
int pfl_convert_free(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int call) {
    (void)f;
    CdfgAccess &c = ctx.cdfg;
    int pointer = argument(c, call, 1);
    // An argument that is not a plain reference, such as a call's result, gets no statements.
    if (!pointer || (c.kind(pointer) != DFG_INPUT_VAR && c.kind(pointer) != DFG_OUTPUT_VAR)) return 0;
    int shadow = shadow_copy(ctx, pointer);
    c.insert_before(at.owner, at.slot, at.node,
                    marked(c, c.new_datapath(pfl_new_call(ctx, "__PFL_GET_ADDR", {copy_of(ctx, pointer), shadow}))));
    c.insert_after(at.node, marked(c, c.new_datapath(pfl_new_call(ctx, "delete []", {copy_of(ctx, shadow)}))));
    return 0;
}
