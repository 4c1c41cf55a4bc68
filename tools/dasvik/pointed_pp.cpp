// The data behind pointers to pointers at a module call: a `float **`
// variable or struct member reaches an array of float pointers, each of
// which reaches float data of its own. The array gets an integer pointer
// copy whose elements point at the integer copies of those data; the
// argument (or the copy's member) points into it where the caller's pointer
// points into the array. Each element gets its own set-up and copies, the
// write-backs after the call in element order.
#include <cstdio>

#include "calls.h"
#include "cdfg_edit.h"
#include "dasvik.h"
#include "mev_builders.h"
#include "pointed.h"
#include "sim_retype.h"

namespace dsp_pointed {

namespace {

// The single array of pointers that source s reaches, and its first element
// that has a source of its own (the one that keeps the array's copy).
struct PointerArray {
    PtrTarget *array = nullptr;
    PtrSource *first = nullptr;
    int from = 0; // the element the pointer points at
};

PointerArray pointer_array(PtrSource *s) {
    PointerArray r;
    if (!s || s->target_count != 1 || s->targets[0]->elem_count < 1) return r;
    PtrTarget *t = s->targets[0];
    r.from = t->elem_index > 0 ? t->elem_index : 0;
    for (int i = r.from; i < t->elem_count && !r.first; ++i)
        r.first = sim_ptr_source_find(t->decl, t->member_key, i, nullptr);
    if (r.first) r.array = t;
    return r;
}

PtrSource *element_source(const PointerArray &r, int i) {
    return sim_ptr_source_find(r.array->decl, r.array->member_key, i, nullptr);
}

// The copy of the array, or the address of its element `from`.
int32_t array_value(CdfgGraph *g, int32_t C, int from) {
    int32_t v = mev_make_member_operand(g, 0, C, from > 0 ? from : -1);
    if (from > 0) cdfg_set_int(g, v, DfgPort_ADDRFLG, 1);
    return v;
}

} // namespace

int32_t pointer_pointer_member(CdfgGraph *g, int mode, int32_t dst, int32_t src, int32_t M, int32_t m) {
    const char *name = cdfg_get_string(g, M, CfgDecl_NAME);
    int32_t K = mev_make_member_operand(g, mode == 0 ? dst : src, M, -1);
    PtrSource *s = member_source(M, m, 0);
    if (s && s->target_count > 1) {
        if (mode == 0) {
            std::printf("dasvik error : %s <- Multiple address assign\n", name ? name : "");
            dsp_opt.errorFlag = 1;
        }
        return 0;
    }
    PointerArray r = pointer_array(s);
    if (!r.array) return mode == 0 ? mev_make_null_assignment(g, K) : 0;
    int32_t C = pointer_copy(g, r.first, r.array->decl, M);
    int32_t first = 0;
    // The copy's member points into the array copy before its elements are
    // pointed at their targets' copies through it.
    if (mode == 0) append(g, first, mev_make_assignment_stmt(g, K, array_value(g, C, r.from)));
    for (int i = r.from; i < r.array->elem_count; ++i)
        append(g, first, source_copies(g, mode, mode == 0 ? dst : src, mode == 0 ? src : dst, M, i - r.from,
                                         element_source(r, i)));
    return first;
}

bool pointer_pointer_var(CdfgGraph *g, int32_t A, int32_t B, int32_t P, int32_t scope, int32_t *before,
                         int32_t *after) {
    if (dsp_decl_record(g, B) || !sim_valtype_is_float(cdfg_get_int(g, B, CfgDecl_VALTYPE)) ||
        cdfg_get_node(g, B, CfgDecl_DIMNODE) || cdfg_get_int(g, P, CfgDecl_POINTERCNT) != 2 ||
        cdfg_get_node(g, P, CfgDecl_DIMNODE) || cdfg_get_int(g, P, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        return false;
    OperandFormat F{};
    dsp_format_of_declaration(g, P, &F);
    if (!F.fixed) return false;
    PointerArray r = pointer_array(sim_ptr_source_find(B, 0, 0, nullptr));
    if (!r.array) return false;
    int d = dsp_port_direction(g, cdfg_get_node(g, P, CfgDecl_DIRECTIVE));
    Context saved = ctx;
    ctx.scope = scope;
    int32_t C = pointer_copy(g, r.first, r.array->decl, P);
    // Element i of the array is element i - from of the caller's pointer.
    for (int i = r.from; i < r.array->elem_count; ++i)
        one_pointer(g, element_source(r, i), B, i - r.from, C, P, d, i, before, after);
    ctx = saved;
    cdfg_set_string(g, A, DfgPort_NAME, cdfg_get_string(g, C, CfgDecl_NAME));
    cdfg_set_node(g, A, DfgPort_DECL, C);
    if (r.from > 0) {
        int32_t dim = mev_make_index_dim(g, r.from);
        cdfg_set_node(g, A, DfgPort_DIMNODE, dim);
        cdfg_set_prev(g, dim, A);
        cdfg_set_int(g, A, DfgPort_DIMCNT, 1);
        cdfg_set_int(g, A, DfgPort_ADDRFLG, 1);
    }
    return true;
}

} // namespace dsp_pointed
