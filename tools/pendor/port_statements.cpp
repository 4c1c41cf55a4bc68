// Port statements: the bind, record and verify statements of one value that
// crosses a module boundary, member by member for structs, inside counter
// loops for arrays of structs, and the port directive that applies.
#include <string>
#include <vector>

#include "pendor.h"

namespace {

// Both record kinds reach the default and share the name "rec", so the emitted call itself does
// not tell an input record from an output one.
const char *call_name(int kind) {
    switch (kind) {
    case PFL_KIND_BIND: return "bind";
    case PFL_KIND_VERIFY: return "verify";
    default: return "rec";
    }
}

// Without a port directive the unit keeps the format it already has. A bind passes with_range =
// false, so it copies signedness and bit counts and leaves has_range and the four range values
// alone.
void set_format(PflUnit *unit, const PflPortSpec *spec, bool with_range) {
    if (!spec) return;
    unit->is_signed = spec->is_signed;
    unit->bits = spec->bits;
    unit->fraction_bits = spec->fraction_bits;
    if (!with_range) return;
    unit->has_range = spec->has_range;
    for (int k = 0; k < 4; ++k) unit->range[k] = spec->range[k];
}

// Decides whether a value is recorded on this side of the call. Without a directive the caller's
// flags decide; with one the flags are ignored. An input port asked for PFL_KIND_REC_OUT gives
// false even when PFL_REC_OUT is set, while an inout or undirected port is recorded on both sides.
bool records(const PflPortSpec *spec, int kind, int flags) {
    if (!spec) return kind == PFL_KIND_REC_IN ? (flags & PFL_REC_IN) != 0 : (flags & PFL_REC_OUT) != 0;
    if (spec->direction == PFL_DIR_INOUT || spec->direction == PFL_DIR_NONE) return true;
    return kind == PFL_KIND_REC_IN ? spec->direction == PFL_DIR_INPUT : spec->direction == PFL_DIR_OUTPUT;
}

} // namespace

// Entry for one value and one kind. The counters are reset here and not in
// pfl_emit_port_statements, because that function calls itself for nested members and a reset
// there would hit counters that an enclosing loop still uses.
int pfl_emit_port_kind(ProfilerContext &ctx, PflFunction *placement, PflFunction *bind_record,
                       PflFunction *record_record, int kind, int flags, int shadow_ref, int plain_ref,
                       const std::string &bind_name, const std::string &record_name, std::vector<int> &out) {
    cda_reset_loop_counters(placement->free_loop_counters, placement->loop_counters);
    return pfl_emit_port_statements(ctx, placement, bind_record, record_record, kind, flags, shadow_ref, plain_ref,
                                    bind_name, record_name, out);
}

// Recurses through struct members until it reaches a scalar or an array of scalars, then appends
// one call statement for it to out. Both names grow by ".member" on the way down, so a field x of
// member pos in p is known as "p.pos.x".
int pfl_emit_port_statements(ProfilerContext &ctx, PflFunction *placement, PflFunction *bind_record,
                             PflFunction *record_record, int kind, int flags, int shadow_ref, int plain_ref,
                             const std::string &bind_name, const std::string &record_name, std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    int da = c.get_node(cda_innermost_member_ref(c, shadow_ref), DfgPort_DECL);
    int db = c.get_node(cda_innermost_member_ref(c, plain_ref), DfgPort_DECL);
    std::vector<int> sizes;
    int count = cda_element_count(c, da, sizes);
    int pointers = c.get_int(da, CfgDecl_POINTERCNT);
    // The type is read from the plain side: a scalar shadow carries only a type string such as
    // "PFL_I" and no value type.
    int value_type = c.get_int(db, CfgDecl_VALTYPE);

    if (value_type == DECL_VALTYPE_STRUCT && pointers == 0) {
        // Collects the nodes of the two scratch references. Each leaf makes its own copy of the
        // path it is given, so these can be deleted once all members are done.
        std::vector<int> work;
        int a_first = 0, a1 = 0, b_first = 0, b1 = 0;
        pfl_copy_reference(ctx, shadow_ref, &a_first, &a1, &work);
        pfl_copy_reference(ctx, plain_ref, &b_first, &b1, &work);
        int sa = c.struct_of_declaration(da), sb = c.struct_of_declaration(db);
        std::vector<int> inner;
        std::vector<int> *target = &out;
        int innermost_loop = 0;
        if (!sizes.empty()) {
            std::vector<int> counters;
            // The loops themselves go to out, while the member statements are gathered in inner
            // and moved into the innermost body afterwards. For p[2][3] with scalar members x and
            // y this gives two nested loops around two statements.
            innermost_loop = pfl_make_counter_loops(ctx, placement, sizes, counters, out);
            pfl_append_indices(ctx, a1, pfl_make_index_chain(ctx, counters, &work));
            pfl_append_indices(ctx, b1, pfl_make_index_chain(ctx, counters, &work));
            target = &inner;
        }
        // One pair of member nodes serves all members: name and declaration are overwritten on
        // each pass, which works only because the recursive call copies the references it keeps.
        int ma = c.create_node(DFG_INPUT_VAR), mb = c.create_node(DFG_INPUT_VAR);
        work.push_back(ma);
        work.push_back(mb);
        c.link_member(a1, ma);
        c.link_member(b1, mb);
        // The walk follows the shadow struct, so members left out of it get no statement.
        // __pfl_raw exists only there, and the plain counterpart is found by name because
        // positions may differ.
        for (int m = c.get_node(sa, CfgStruct_MEMBER); m; m = c.next(m)) {
            const char *name = c.get_string(m, CfgDecl_NAME);
            if (!name || std::string(name) == "__pfl_raw") continue;
            c.set_string(ma, DfgPort_NAME, name);
            c.set_node(ma, DfgPort_DECL, m);
            c.set_string(mb, DfgPort_NAME, name);
            c.set_node(mb, DfgPort_DECL, pfl_find_member(ctx, sb, name));
            pfl_emit_port_statements(ctx, placement, bind_record, record_record, kind, flags, a_first, b_first,
                                     bind_name + "." + name, record_name + "." + name, *target);
        }
        for (int statement : inner) cda_append_to_loop_body(c, innermost_loop, statement);
        for (int n : work) c.delete_node(n);
        return 0;
    }
    if (pointers > 0) return 0;

    const PflPortSpec *spec = nullptr;
    if (ctx.module_eval) spec = pfl_find_port_spec(record_record->current_ports, record_name);
    // A bind has its unit under the binding function and bind_name; record and verify share the
    // one under record_name.
    PflUnit *unit = kind == PFL_KIND_BIND ? pfl_unit_for(ctx, bind_record, bind_name)
                                          : pfl_unit_for(ctx, record_record, record_name);
    unit->line = c.line(db);
    unit->is_float = value_type == DECL_VALTYPE_FLOAT || value_type == DECL_VALTYPE_DOUBLE;
    unit->element_count = count > 0 ? count : 0;
    int mode = 0;
    switch (kind) {
    case PFL_KIND_BIND:
        set_format(unit, spec, false);
        // Outside module evaluation (3) the bind only attaches: the module's
        // own reads and writes through the shadows sample what it really
        // uses, not what the caller's memory holds (an output array the
        // caller never wrote). An output port (0) holds no value yet.
        mode = !ctx.module_eval ? 3 : spec && spec->direction == PFL_DIR_OUTPUT ? 0 : 1;
        break;
    case PFL_KIND_REC_IN:
    case PFL_KIND_REC_OUT:
        set_format(unit, spec, true);
        // The format is stored before this test, so a port not recorded on this side still has it
        // in its unit. rec_flags is raised only for a side that gets a statement.
        if (!records(spec, kind, flags)) return 0;
        record_record->rec_flags |= kind == PFL_KIND_REC_IN ? PFL_REC_IN : PFL_REC_OUT;
        break;
    case PFL_KIND_VERIFY:
        if (spec && spec->direction == PFL_DIR_OUTPUT) return 0;
        set_format(unit, spec, true);
        break;
    default: return 0;
    }

    int a_first = 0, a2 = 0;
    pfl_copy_reference(ctx, shadow_ref, &a_first, &a2, nullptr);
    // For an array the call hangs on the element whose indices are all 0, for example a[0][0] for
    // a[2][3]; unit->element_count holds the number of elements.
    if (!sizes.empty()) {
        std::vector<int> zeros(sizes.size(), 0);
        c.set_child(a2, DfgPort_DIMNODE,
                    pfl_make_constant_index_chain(ctx, int(sizes.size()), zeros.data(), nullptr));
        c.set_int(a2, DfgPort_DIMCNT, int(sizes.size()));
    }
    std::vector<int> arguments = {c.new_int_constant(unit->id)};
    if (kind == PFL_KIND_BIND || kind == PFL_KIND_VERIFY) {
        int b_first = 0, b2 = 0;
        pfl_copy_reference(ctx, plain_ref, &b_first, &b2, nullptr);
        // A plain scalar needs the address operator; an array name or a pointer already yields an
        // address.
        if (sizes.empty() && !pfl_ref_is_pointer(ctx, b_first)) c.set_int(b2, DfgPort_ADDRFLG, 1);
        arguments.push_back(b_first);
        if (kind == PFL_KIND_BIND) arguments.push_back(c.new_int_constant(mode));
    }
    pfl_hang_call(ctx, a2, pfl_new_call(ctx, call_name(kind), arguments));
    out.push_back(c.new_datapath(a_first));
    return 0;
}
