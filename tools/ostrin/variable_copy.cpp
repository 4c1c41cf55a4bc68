// Copies between a floating variable and its fixed-point copy (whole arrays
// by counted loops, structs member by member), and the calls of the files'
// context functions around a module call.
#include "cdfg_edit.h"
#include "ostrin.h"

namespace {

// Builds the statements of one copy. copy handles the dimensions and passes on to copy_members or
// copy_scalar; copy_members calls copy again for each member, so nested structs and member arrays
// unfold by recursion.
class VariableCopy {
public:
    VariableCopy(AnsiConverter &context, ProfileFunction *function, int direction, const CdxMemberUse *named)
        : context_(context), g_(context.cdfg), function_(function), direction_(direction), named_(named) {}

    // t is the whole target reference, ti its innermost member reference and dt the declaration
    // behind ti; s, si and ds are the same for the source. Statements are appended to out. Returns
    // -1 if the shapes differ or a needed format is absent.
    int copy(int t, int ti, int dt, int s, int si, int ds, std::vector<int> &out) {
        std::vector<int> st, ss;
        ansi_dimension_sizes(context_, dt, st);
        ansi_dimension_sizes(context_, ds, ss);
        // One set of counters indexes both sides, so the sizes have to agree dimension by
        // dimension.
        if (st != ss) return -1;
        std::vector<int> *sink = &out;
        std::vector<int> scratch;
        int innermost = 0;
        if (!st.empty()) {
            std::vector<int> counters;
            for (int size : st) {
                int counter = ansi_loop_index_variable(context_, function_);
                counters.push_back(counter);
                int begin = 0, end = 0;
                be_make_counted_loop(context_, counter, size, &begin, &end);
                // Only the outermost loop goes to out; each further loop goes into the body of the
                // one before. For [3][4], out receives the loop over 3, and the loop over 4 sits
                // inside it.
                if (!innermost) {
                    out.push_back(begin);
                    out.push_back(end);
                } else {
                    cda_append_to_loop_body(g_, innermost, begin);
                    cda_append_to_loop_body(g_, innermost, end);
                }
                innermost = begin;
            }
            // Both sides use the same counters, but each needs dimension nodes of its own.
            g_.set_child(ti, DfgPort_DIMNODE, be_make_index_dimensions(context_, counters, nullptr));
            g_.set_child(si, DfgPort_DIMNODE, be_make_index_dimensions(context_, counters, nullptr));
            // Statements for the elements are collected apart and moved into the innermost loop at
            // the end.
            sink = &scratch;
        } else {
            g_.set_node(ti, DfgPort_DIMNODE, 0);
            g_.set_node(si, DfgPort_DIMNODE, 0);
        }
        g_.set_int(ti, DfgPort_DIMCNT, int(st.size()));
        g_.set_int(si, DfgPort_DIMCNT, int(st.size()));
        int status = g_.get_int(dt, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT ? copy_members(t, dt, s, ds, *sink)
                                                                             : copy_scalar(t, dt, s, ds, *sink);
        for (int node : scratch) cda_append_to_loop_body(g_, innermost, node);
        return status;
    }

private:
    // Pairs the members by position, not by name, so both structs must list them in the same
    // order. The filter looks at the names on the target side.
    int copy_members(int t, int dt, int s, int ds, std::vector<int> &out) {
        if (g_.get_int(ds, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return -1;
        // These nodes serve only as patterns: copy_scalar duplicates the operands again for each
        // statement, so the patterns can be deleted after the loop.
        std::vector<int> templates;
        int status = 0;
        int st = g_.get_node(dt, CfgDecl_STRUCTNODE), ss = g_.get_node(ds, CfgDecl_STRUCTNODE);
        for (int mt = g_.get_node(st, CfgStruct_MEMBER), ms = g_.get_node(ss, CfgStruct_MEMBER); mt && ms && !status;
             mt = g_.next(mt), ms = g_.next(ms)) {
            if (!cdx_member_named(named_, g_.get_string(mt, CfgDecl_NAME))) continue;
            int tc = 0, tci = 0, sc = 0, sci = 0;
            if (be_copy_operand(context_, t, &templates, &tc, &tci) != 0 ||
                be_copy_operand(context_, s, &templates, &sc, &sci) != 0)
                return -1;
            int rt = g_.new_variable_ref(mt, false), rs = g_.new_variable_ref(ms, false);
            templates.push_back(rt);
            templates.push_back(rs);
            // Hanging the member reference on the innermost part turns t into t.m, and rt is then
            // the innermost reference passed to the recursive call.
            g_.link_member(tci, rt);
            g_.link_member(sci, rs);
            status = copy(tc, rt, mt, sc, rs, ms, out);
        }
        for (int node : templates) g_.delete_node(node);
        return status;
    }

    // Emits one assignment. The operands are copied first, because the same references can serve
    // several statements.
    int copy_scalar(int t, int dt, int s, int ds, std::vector<int> &out) {
        int tc = 0, tci = 0, sc = 0, sci = 0;
        if (be_copy_operand(context_, t, nullptr, &tc, &tci) != 0) return -1;
        if (be_copy_operand(context_, s, nullptr, &sc, &sci) != 0) return -1;
        int value = sc;
        if (direction_ == 1) {
            // Towards fixed point, the format comes from the record attached to the target
            // declaration. Without a record there is no scale to apply, so the copy fails; a kind
            // other than fixed is assigned without a conversion call.
            auto *r = static_cast<ProfileVariable *>(g_.user(dt));
            if (!r) return -1;
            const FixedFormat &f = r->format;
            if (f.kind == FIX_KIND_FIXED)
                value = f.overflow == FIX_OVERFLOW_SATURATE
                            ? ansi_call_syn_ftoi2(context_, sc, f.integer_bits, f.fraction_bits, f.overflow, f.rounding)
                            : ansi_call_syn_ftoi(context_, sc, f.fraction_bits, f.rounding);
        } else if (direction_ == 2) {
            // On the way back the source is the scaled side, so its record supplies the fraction
            // bits.
            auto *r = static_cast<ProfileVariable *>(g_.user(ds));
            if (!r) return -1;
            if (r->format.kind == FIX_KIND_FIXED) value = ansi_call_syn_itof(context_, sc, r->format.fraction_bits);
        } else {
            return -1;
        }
        if (!value) return -1;
        int edge = g_.create_node(DFG_EDGE_BLOCKING);
        // The target is linked to the blocking edge and the edge to the value; the data path node
        // around the target is the finished statement.
        g_.link(tc, edge);
        g_.link(edge, g_.new_precedence_edge(value));
        out.push_back(g_.new_datapath(tc));
        return 0;
    }

    AnsiConverter &context_;
    CdfgAccess &g_;
    ProfileFunction *function_;
    // 1 converts to the fixed-point copy and 2 converts back; copy_scalar fails on other values.
    int direction_;
    const CdxMemberUse *named_;
};

} // namespace

// Appends the statements of the copy to out and returns -1 on failure, in which case out may
// already hold part of them.
int ansi_make_variable_copy(AnsiConverter &context, ProfileFunction *function, int target, int source, int direction,
                            std::vector<int> &out, const CdxMemberUse *named) {
    // Must precede the copy, which draws its loop counters from the free list of the function.
    cda_reset_loop_counters(function->free_loop_index_declarations, function->loop_index_declarations);
    CdfgAccess &g = context.cdfg;
    int ti = cda_innermost_member_ref(g, target), si = cda_innermost_member_ref(g, source);
    VariableCopy copy(context, function, direction, named);
    return copy.copy(target, ti, ansi_copy_declaration_of(context, target), source, si,
                     ansi_copy_declaration_of(context, source), out);
}

// Each file contributes one call to before and one to after, both in the order of the files map.
int ansi_call_context_functions(AnsiConverter &context, std::vector<int> &before, std::vector<int> &after) {
    CdfgAccess &g = context.cdfg;
    // Each call gets nodes of its own: no arguments, a void result, wrapped as a statement.
    auto call_statement = [&](ProfileFunction *f) {
        int call = g.create_node(DFG_FUNC_CALL);
        g.set_string(call, DfgFuncCall_NAME, f->name.c_str());
        g.set_int(call, DfgFuncCall_FUNC_SIGNED, 0);
        g.set_int(call, DfgFuncCall_FUNC_RETTYPE, DECL_VALTYPE_VOID);
        g.set_int(call, DfgFuncCall_FUNC_POINTERCNT, 0);
        return g.new_datapath(call);
    };
    for (auto &[name, file] : context.files) {
        // A file that lacks either function is skipped, so the calls before and after the module
        // call stay paired.
        if (!file->context_in || !file->context_out) continue;
        before.push_back(call_statement(file->context_in));
        after.push_back(call_statement(file->context_out));
    }
    return 0;
}
