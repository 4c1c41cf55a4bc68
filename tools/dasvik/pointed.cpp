// The data behind the pointer members of a struct argument at a module
// call: the variable a member points to (by the pointer relation of the
// profile) gets an integer copy over the elements reachable from where the
// pointer points; before the call the copy's member is pointed at it and it
// is filled from the caller's data, after the call it is written back.
#include <cstdio>
#include <vector>

#include "calls.h"
#include "pointed.h"
#include "dasvik.h"
#include "cdfg_edit.h"
#include "mev_builders.h"
#include "rewrite.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_decl_table.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace dsp_pointed {

Context ctx;
std::vector<PtrTarget *> touched;

// The caller's member at M's place in the struct type of the formats.
int32_t caller_member(CdfgGraph *g, int32_t M) {
    int32_t a = cdfg_get_node(g, ctx.formats, CfgStruct_MEMBER);
    int32_t b = cdfg_get_node(g, cdfg_get_node(g, ctx.caller, CfgDecl_STRUCTNODE), CfgStruct_MEMBER);
    int32_t c = cdfg_get_node(g, cdfg_get_node(g, ctx.caller, CfgDecl_STRUCTORGNODE), CfgStruct_MEMBER);
    for (; a; a = cdfg_next(g, a), b = b ? cdfg_next(g, b) : 0, c = c ? cdfg_next(g, c) : 0)
        if (a == M) return b ? b : c;
    return -1;
}

PtrSource *member_source(int32_t M, int32_t m, int element) {
    for (PtrSource *s = sim_ptr_sources(); s; s = s->next)
        if ((s->decl == m || s->decl == M) && s->elem_index == element) return s;
    return nullptr;
}

// The copy of the target: the target's declaration in the member's integer
// type, over the elements from where the pointer points to the end.
int32_t target_copy(CdfgGraph *g, PtrTarget *t, int32_t M) {
    if (t->slot[kCopy]) return t->slot[kCopy];
    const char *base = cdfg_get_string(g, t->decl, CfgDecl_NAME);
    char *name = dsp_unique_name("_bvntmp_", base ? base : "");
    int32_t c = cdx_copy_declaration(g, t->decl, name);
    tk_free(name);
    cdfg_set_int(g, c, CfgDecl_VALTYPE, cdfg_get_int(g, M, CfgDecl_VALTYPE));
    cdfg_set_int(g, c, CfgDecl_POINTERCNT, 0);
    cdfg_set_int(g, c, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, c, CfgDecl_INIT, 0);
    int count = t->storage == 3 || t->elem_index > 0 ? t->elem_count - (t->elem_index > 0 ? t->elem_index : 0) : 0;
    if (count >= 1 || t->storage == 3) mev_set_element_count(g, c, count);
    dsp_add_to_decl_group(g, c);
    t->slot[kCopy] = c;
    return c;
}

void append(CdfgGraph *g, int32_t &first, int32_t statement) {
    if (!statement) return;
    if (!first) first = statement;
    else dsp_set_next(g, cdx_chain_last(g, first), statement);
}

// copy[k] = caller's member[k] converted (mode 0), or the other way (mode 1),
// over the copy's elements; one value through the pointer without them.
int32_t data_copy(CdfgGraph *g, int mode, int32_t copy, int32_t member_operand, int32_t M) {
    int32_t var = mev_make_member_operand(g, 0, copy, -1);
    int32_t ptr = member_operand;
    int32_t dims = cdfg_get_node(g, copy, CfgDecl_DIMNODE);
    if (!dims) cdfg_set_int(g, dsp_last_member(g, ptr), DfgPort_POINTERCNT, 1);
    int32_t inner = 0;
    char *index = nullptr;
    int32_t outer = dims ? dsp_make_copy_loops(g, ctx.scope, dims, &inner, &index) : 0;
    CopyRequest q = mode == 0 ? CopyRequest{0, ctx.scope, copy, M, var, 0, M, ptr, 0}
                              : CopyRequest{1, ctx.scope, copy, M, ptr, 0, M, var, 0};
    if (mode == 0) copyWithRoundCall = 1;
    int32_t body = dsp_copy_value(g, &q, index);
    copyWithRoundCall = 0;
    std::free(index);
    return outer ? dsp_loop_frame(g, inner, outer, body) : body;
}

// One pointer of member M (element `element` of a pointer array, else -1)
// and its source s in the pointer relation.
int32_t source_copies(CdfgGraph *g, int mode, int32_t copy_side, int32_t caller_side, int32_t M, int element,
                      PtrSource *s) {
    const char *name = cdfg_get_string(g, M, CfgDecl_NAME);
    int32_t K = mev_make_member_operand(g, copy_side, M, element);
    if (!s || s->target_count == 0) return mode == 0 ? mev_make_null_assignment(g, K) : 0;
    if (s->target_count > 1) {
        if (mode == 0) {
            std::printf("dasvik error : %s <- Multiple address assign\n", name ? name : "");
            dsp_opt.errorFlag = 1;
        }
        return 0;
    }
    PtrTarget *t = s->targets[0];
    int32_t copy = target_copy(g, t, M);
    int32_t S = mev_make_member_operand(g, caller_side, M, element);
    int32_t first = 0;
    if (mode == 0) {
        int32_t value = mev_make_member_operand(g, 0, copy, -1);
        if (!cdfg_get_node(g, copy, CfgDecl_DIMNODE)) cdfg_set_int(g, value, DfgPort_ADDRFLG, 1);
        append(g, first, mev_make_assignment_stmt(g, K, value));
        if (!t->slot[kCopiedIn] && (ctx.direction == 0 || ctx.direction == 1)) {
            t->slot[kCopiedIn] = 1;
            append(g, first, data_copy(g, 0, copy, S, M));
        }
    } else if (!t->slot[kCopiedOut] && (ctx.direction == 0 || ctx.direction == 2) &&
               cdfg_get_int(g, M, CfgDecl_QUALITI) != CDFG_QUAL_CONST) {
        // Data behind a pointer to const is never written back: the module
        // cannot change it, and the caller's data may itself be read-only.
        t->slot[kCopiedOut] = 1;
        append(g, first, data_copy(g, 1, copy, S, M));
    }
    touched.push_back(t);
    return first;
}

int32_t pointer_copies(CdfgGraph *g, int mode, int32_t dst, int32_t src, int32_t M, int32_t m, int element) {
    return source_copies(g, mode, mode == 0 ? dst : src, mode == 0 ? src : dst, M, element,
                         member_source(M, m, element < 0 ? 0 : element));
}

int32_t pointed_copies(CdfgGraph *g, int mode, int32_t dst, int32_t src, int32_t M, bool *handled) {
    int32_t m = caller_member(g, M);
    if (m < 0) return 0; // a member of a nested struct: not followed
    OperandFormat F{};
    dsp_format_of_declaration(g, M, &F);
    if (!F.fixed) return 0; // shared data: the pointer is copied as it is
    if (cdfg_get_int(g, M, CfgDecl_POINTERCNT) == 2) {
        // An array of pointers to pointers is not followed.
        if (cdfg_get_node(g, M, CfgDecl_DIMNODE)) return 0;
        *handled = true;
        return pointer_pointer_member(g, mode, dst, src, M, m);
    }
    *handled = true;
    int32_t dims = cdfg_get_node(g, M, CfgDecl_DIMNODE);
    if (!dims) return pointer_copies(g, mode, dst, src, M, m, -1);
    // A pointer array: each element with its own target.
    int32_t first = 0;
    for (int i = 0, n = sim_decl_dim_count(g, dims); i < n; ++i)
        append(g, first, pointer_copies(g, mode, dst, src, M, m, i));
    return first;
}

} // namespace dsp_pointed

DspPointedCopier dsp_pointed_copier = nullptr;

namespace dsp_pointed {

// The pointer copy of B: its declaration in P's integer type, once.
int32_t pointer_copy(CdfgGraph *g, PtrSource *s, int32_t B, int32_t P) {
    if (s->slot) return s->slot;
    char *name = dsp_unique_name("_bvntmp_", cdfg_get_string(g, B, CfgDecl_NAME));
    int32_t c = cdx_copy_declaration(g, B, name);
    tk_free(name);
    cdfg_set_int(g, c, CfgDecl_VALTYPE, cdfg_get_int(g, P, CfgDecl_VALTYPE));
    cdfg_set_int(g, c, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, c, CfgDecl_INIT, 0);
    dsp_add_to_decl_group(g, c);
    s->slot = c;
    return c;
}

// One pointer (element `element` of the array copy C, else -1) and its one
// target: the set-up and the copy-in into before, the copy-out into after.
// The caller's data is reached through B (with the index from, else -1).
bool one_pointer(CdfgGraph *g, PtrSource *s, int32_t B, int from, int32_t C, int32_t P, int d, int element,
                 int32_t *before, int32_t *after) {
    if (!s || s->target_count != 1) return false;
    PtrTarget *t = s->targets[0];
    int32_t copy = target_copy(g, t, P);
    int32_t value = mev_make_member_operand(g, 0, copy, -1);
    if (!cdfg_get_node(g, copy, CfgDecl_DIMNODE)) cdfg_set_int(g, value, DfgPort_ADDRFLG, 1);
    append(g, *before, mev_make_assignment_stmt(g, mev_make_member_operand(g, 0, C, element), value));
    if ((d == 0 || d == 1) && !t->slot[kCopiedIn]) {
        t->slot[kCopiedIn] = 1;
        append(g, *before, data_copy(g, 0, copy, mev_make_member_operand(g, 0, B, from), P));
    }
    if ((d == 0 || d == 2) && !t->slot[kCopiedOut]) {
        t->slot[kCopiedOut] = 1;
        append(g, *after, data_copy(g, 1, copy, mev_make_member_operand(g, 0, B, from), P));
    }
    touched.push_back(t);
    return true;
}

} // namespace dsp_pointed

using namespace dsp_pointed;

bool dsp_pointer_var_copies(CdfgGraph *g, int32_t A, int32_t P, int32_t scope, int32_t *before, int32_t *after) {
    *before = *after = 0;
    int32_t B = cdfg_get_node(g, A, DfgPort_DECL);
    if (!B || cdfg_get_node(g, A, DfgPort_STRSON) || cdfg_get_int(g, A, DfgPort_POINTERCNT) != 0 ||
        cdfg_get_int(g, A, DfgPort_ADDRFLG) || cdfg_get_int(g, A, DfgPort_DIMCNT))
        return false;
    if (cdfg_get_int(g, B, CfgDecl_POINTERCNT) == 2) return pointer_pointer_var(g, A, B, P, scope, before, after);
    if (cdfg_get_int(g, B, CfgDecl_POINTERCNT) != 1 || dsp_decl_record(g, B) ||
        !sim_valtype_is_float(cdfg_get_int(g, B, CfgDecl_VALTYPE)) || cdfg_get_int(g, B, CfgDecl_DIMCNT) > 1)
        return false;
    int32_t dims = cdfg_get_node(g, B, CfgDecl_DIMNODE);
    if (cdfg_get_int(g, P, CfgDecl_POINTERCNT) != (dims ? 2 : 1) ||
        cdfg_get_int(g, P, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        return false;
    OperandFormat F{};
    dsp_format_of_declaration(g, P, &F);
    if (!F.fixed) return false;
    int d = dsp_port_direction(g, cdfg_get_node(g, P, CfgDecl_DIRECTIVE));
    if (dims) {
        // An array of pointers for a pointer to pointers: the copy is an
        // integer pointer array, each element pointed at its own target's
        // copy; the copy-outs follow the call in element order.
        PtrSource *s0 = sim_ptr_source_find(B, 0, 0, nullptr);
        if (!s0) return false;
        Context saved = ctx;
        ctx.scope = scope;
        int32_t C = pointer_copy(g, s0, B, P);
        for (int i = 0, n = sim_decl_dim_count(g, dims); i < n; ++i)
            one_pointer(g, sim_ptr_source_find(B, 0, i, nullptr), B, i, C, P, d, i, before, after);
        ctx = saved;
        cdfg_set_string(g, A, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
        cdfg_set_node(g, A, DfgPort_DECL, C);
        return true;
    }
    PtrSource *s = sim_ptr_source_find(B, 0, 0, nullptr);
    if (!s || s->target_count != 1) return false;
    Context saved = ctx;
    ctx.scope = scope;
    int32_t C = pointer_copy(g, s, B, P);
    one_pointer(g, s, B, -1, C, P, d, -1, before, after);
    ctx = saved;
    cdfg_set_string(g, A, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
    cdfg_set_node(g, A, DfgPort_DECL, C);
    return true;
}

void dsp_pointed_copies_new_call() {
    // The flags only stop a second copy of one target within one call:
    // another call passing the same struct reads fresh data and writes back.
    for (PtrTarget *t : touched) t->slot[kCopiedIn] = t->slot[kCopiedOut] = 0;
    touched.clear();
}

void dsp_pointed_copies_begin(int32_t caller, int32_t formats, int32_t scope, int direction) {
    ctx = {caller, formats, scope, direction};
    dsp_pointed_copier = pointed_copies;
}

void dsp_pointed_copies_end() { dsp_pointed_copier = nullptr; }

int32_t dsp_pointer_source_copies(CdfgGraph *g, int mode, int32_t copyBase, int32_t callerBase, int32_t M, int element,
                                  PtrSource *source, int32_t scope, int direction) {
    Context saved = ctx;
    ctx.scope = scope;
    ctx.direction = direction;
    int32_t first = source_copies(g, mode, copyBase, callerBase, M, element, source);
    ctx = saved;
    return first;
}

int32_t dsp_pointed_target_copy(CdfgGraph *g, PtrTarget *target, int32_t M) { return target_copy(g, target, M); }
