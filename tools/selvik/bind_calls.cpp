// The bind calls of the argument copies, and their overflow and rounding
// arguments, which are set again from the records once the update pass has
// applied the directives (the calls are made before it runs).
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "selvik.h"
#include "sim_decl_table.h"

namespace {

// Ties a finished bind call's mode constants to the record they came from. The record is held by
// pointer, so it must outlive the call to mev_update_bind_modes.
struct BindModes {
    const SimDeclRecord *record;
    int32_t overflow; // the constant nodes; 0 when the call has none
    int32_t rounding;
};
std::vector<BindModes> bind_modes;

// Wraps the value in a port info node, the form an argument list links. The constant's own node is
// handed out through `constant` only when a caller has to change it later.
int32_t decimal_argument(CdfgGraph *g, int value, int32_t position, int32_t *constant) {
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, position);
    int32_t c = cdx_create_const(g, std::to_string(value).c_str(), value, 3, 0, position, 0);
    cdfg_set_node(g, info, DfgPortInfo_SIGNAL, c);
    cdfg_set_prev(g, c, info);
    if (constant) *constant = c;
    return info;
}

// The constant holds its value as text and as a number, so both are rewritten together.
void set_decimal(CdfgGraph *g, int32_t constant, int value) {
    if (!constant) return;
    cdfg_set_string(g, constant, DfgInputCnst_STRVALUE, std::to_string(value).c_str());
    cdfg_set_int(g, constant, DfgInputCnst_INTVALUE, value);
}

} // namespace

// Builds the argument list as number, optional count, overflow, optional rounding, pointer. With
// var_no 7, count 4, ovf_mode 1 and no float, that gives name(7, 4, 1, (void *)source). `source`
// is linked in itself, not copied, and its prev link is overwritten.
int32_t mev_make_bind_call(CdfgGraph *g, const char *name, const SimDeclRecord *r, int count, int32_t source,
                           int take_address, int32_t position) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, position);
    cdfg_set_string(g, call, DfgFuncCall_NAME, name);
    BindModes modes{r, 0, 0};
    std::vector<int32_t> args{decimal_argument(g, r->var_no, position, nullptr)};
    if (count > 0) args.push_back(decimal_argument(g, count, position, nullptr));
    args.push_back(decimal_argument(g, r->ovf_mode, position, &modes.overflow));
    // Whether this argument exists is settled here; the later update changes values, never the
    // number of arguments.
    if (r->is_float) args.push_back(decimal_argument(g, r->rnd_mode, position, &modes.rounding));
    bind_modes.push_back(modes);
    if (take_address) cdfg_set_int(g, mev_last_member(g, source), DfgPort_ADDRFLG, 1);
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, position);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, DECL_VALTYPE_VOID);
    cdfg_set_int(g, cast, DfgSpec_POINTERCNT, 1);
    // The cast stands in front of its operand in the signal chain.
    cdfg_set_next(g, cast, source);
    cdfg_set_prev(g, source, cast);
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, position);
    cdfg_set_node(g, info, DfgPortInfo_SIGNAL, cast);
    cdfg_set_prev(g, cast, info);
    args.push_back(info);
    cdfg_set_node(g, call, DfgFuncCall_ARGLIST, args[0]);
    cdfg_set_prev(g, args[0], call);
    for (size_t i = 1; i < args.size(); ++i) {
        cdfg_set_next(g, args[i - 1], args[i]);
        cdfg_set_prev(g, args[i], args[i - 1]);
    }
    return call;
}

void mev_update_bind_modes(CdfgGraph *g) {
    for (const BindModes &b : bind_modes) {
        set_decimal(g, b.overflow, b.record->ovf_mode);
        set_decimal(g, b.rounding, b.record->rnd_mode);
    }
    // The entries hold node numbers and record pointers of this run, so none is kept once applied.
    bind_modes.clear();
}
