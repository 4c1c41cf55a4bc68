// Copies of a whole value between two variables whose formats may differ:
// one assignment for a scalar, member by member for a struct, loops or
// element by element for array members.
#include "ostrin.h"

namespace {

// Builds the assignments that carry a value from one variable to another and converts the format
// on the way where the two records differ. A struct is taken apart recursively until scalars
// remain, and each scalar ends as one assignment in the caller's InsertionList. That list's
// statement_mode decides whether entries are whole statements, with loops for array members, or
// bare assignment edges with one entry per element. After a failure the list may already hold part
// of the copy, so it must not be inserted.
void append_assignment(AnsiConverter &context, InsertionList &out, int target, int value) {
    CdfgAccess &g = context.cdfg;
    int edge = g.create_node(DFG_EDGE_BLOCKING);
    g.link(target, edge);
    g.link(edge, g.new_precedence_edge(value));
    out.nodes.push_back(out.statement_mode ? g.new_datapath(target) : edge);
}

class FormatCopy {
public:
    FormatCopy(AnsiConverter &context, ProfileFunction *function, int mode, bool negate)
        : context_(context), g_(context.cdfg), function_(function), mode_(mode), negate_(negate) {}

    // The target's type alone picks the path; copy_struct then refuses a source that is no struct.
    int copy(int target, int dt, int source, int ds, InsertionList &out) {
        if (g_.get_int(dt, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return copy_struct(target, dt, source, ds, out);
        return copy_scalar(target, dt, source, ds, out);
    }

private:
    // Works on fresh copies of both references, so the nodes handed in are not used up and the
    // same member reference can serve for the next element.
    int copy_scalar(int target, int dt, int source, int ds, InsertionList &out) {
        int t = 0, ti = 0, s = 0, si = 0;
        if (be_copy_operand(context_, target, nullptr, &t, &ti) != 0) return -1;
        if (be_copy_operand(context_, source, nullptr, &s, &si) != 0) return -1;
        ProfileVariable *rt = record_of(target, dt), *rs = record_of(source, ds);
        int value = s;
        // Mode 1 looks only at the target's record and converts into its fixed format. The other
        // modes need both records and convert from one format to the other.
        if (mode_ == 1) {
            if (rt && rt->format.kind == FIX_KIND_FIXED) {
                const FixedFormat &f = rt->format;
                // Saturation has to know the whole range, so this call also gets the integer bits;
                // without it the fraction bits and the rounding are enough.
                value = f.overflow == FIX_OVERFLOW_SATURATE
                            ? ansi_call_syn_ftoi2(context_, s, f.integer_bits, f.fraction_bits, f.overflow, f.rounding)
                            : ansi_call_syn_ftoi(context_, s, f.fraction_bits, f.rounding);
            }
        } else if (rt && rs && (rt->format.kind == FIX_KIND_FIXED || rs->format.kind == FIX_KIND_FIXED) &&
                   (rt->format != rs->format || negate_)) {
            value = ansi_call_fix_set(context_, s, negate_, rs->format, rt->format);
        }
        if (!value) return -1;
        append_assignment(context_, out, t, value);
        return 0;
    }

    // The record of the whole reference path (p->m reaches the member of
    // p's target); a member declaration is shared by every variable of its
    // struct type, so its own record is only the fallback.
    ProfileVariable *record_of(int reference, int declaration) {
        if (ProfileVariable *r = ansi_reference_record(context_, reference)) return r;
        return static_cast<ProfileVariable *>(g_.user(declaration));
    }

    // A copy of the reference with a member reference below its innermost node.
    int member_of(int reference, int member_ref, std::vector<int> &templates) {
        // The reference is copied before the member is linked, so the caller's target or source
        // can be extended again for the next member.
        int outer = 0, inner = 0;
        if (be_copy_operand(context_, reference, &templates, &outer, &inner) != 0) return 0;
        g_.link_member(inner, member_ref);
        return outer;
    }

    int member_ref(int member, int dims, std::vector<int> &templates) {
        int ref = g_.new_variable_ref(member, false);
        g_.set_int(ref, DfgPort_DIMCNT, dims);
        templates.push_back(ref);
        return ref;
    }

    // Members are paired by position, not by name. The references built here are only patterns:
    // copy_scalar copies them into the assignments, so they can be deleted once the members are
    // done, also after a failure.
    int copy_struct(int target, int dt, int source, int ds, InsertionList &out) {
        if (g_.get_int(ds, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return -1;
        int st = g_.get_node(dt, CfgDecl_STRUCTNODE), ss = g_.get_node(ds, CfgDecl_STRUCTNODE);
        std::vector<int> templates;
        int status = 0;
        for (int mt = g_.get_node(st, CfgStruct_MEMBER), ms = g_.get_node(ss, CfgStruct_MEMBER); mt && ms && !status;
             mt = g_.next(mt), ms = g_.next(ms)) {
            std::vector<int> sizes;
            int count = ansi_dimension_sizes(context_, mt, sizes);
            int rt = member_ref(mt, int(sizes.size()), templates);
            int rs = member_ref(ms, int(sizes.size()), templates);
            if (sizes.empty()) {
                int t = member_of(target, rt, templates), s = member_of(source, rs, templates);
                status = t && s ? copy(t, mt, s, ms, out) : -1;
            } else if (out.statement_mode) {
                status = copy_array_loops(target, mt, rt, source, ms, rs, sizes, out, templates);
            } else {
                for (int j = 0; j < count && !status; ++j) {
                    // Each side gets index nodes of its own. Replacing the index of the shared
                    // member reference is possible because the previous element has already been
                    // copied out of it.
                    g_.set_child(rt, DfgPort_DIMNODE, ansi_make_element_index(context_, sizes, j, nullptr));
                    g_.set_child(rs, DfgPort_DIMNODE, ansi_make_element_index(context_, sizes, j, nullptr));
                    int t = member_of(target, rt, templates), s = member_of(source, rs, templates);
                    status = t && s ? copy(t, mt, s, ms, out) : -1;
                }
            }
        }
        for (int node : templates) g_.delete_node(node);
        return status;
    }

    // Builds one counted loop per dimension and puts a single element copy into the deepest one.
    // For sizes {2, 3} the loop over 2 goes to the caller's list, the loop over 3 goes into its
    // body, and the copy goes inside that.
    int copy_array_loops(int target, int mt, int rt, int source, int ms, int rs, const std::vector<int> &sizes,
                         InsertionList &out, std::vector<int> &templates) {
        std::vector<int> counters;
        int innermost = 0;
        for (size_t d = 0; d < sizes.size(); ++d) {
            int counter = ansi_loop_index_variable(context_, function_);
            counters.push_back(counter);
            int begin = 0, end = 0;
            be_make_counted_loop(context_, counter, sizes[d], &begin, &end);
            // Only the outermost pair belongs in the caller's list; deeper pairs are reached
            // through the body of the loop around them.
            if (!innermost) {
                out.nodes.push_back(begin);
                out.nodes.push_back(end);
            } else {
                cda_append_to_loop_body(g_, innermost, begin);
                cda_append_to_loop_body(g_, innermost, end);
            }
            innermost = begin;
        }
        g_.set_child(rt, DfgPort_DIMNODE, be_make_index_dimensions(context_, counters, nullptr));
        g_.set_child(rs, DfgPort_DIMNODE, be_make_index_dimensions(context_, counters, nullptr));
        int t = member_of(target, rt, templates), s = member_of(source, rs, templates);
        if (!t || !s) return -1;
        // The element copy is collected apart, as it belongs in the innermost body and not beside
        // the loops. A struct element may open further loops here.
        InsertionList scratch;
        scratch.statement_mode = true;
        if (copy(t, mt, s, ms, scratch) != 0) return -1;
        for (int node : scratch.nodes) cda_append_to_loop_body(g_, innermost, node);
        return 0;
    }

    AnsiConverter &context_;
    CdfgAccess &g_;
    ProfileFunction *function_;
    int mode_;
    bool negate_;
};

} // namespace

// Finds the declaration that decides the copy's type: the one at the end of the member path, or
// the one the pointer table gives for it when that entry has a declaration.
int ansi_copy_declaration_of(AnsiConverter &context, int reference) {
    CdfgAccess &g = context.cdfg;
    int inner = cda_innermost_member_ref(g, reference);
    int declaration = g.get_node(inner, DfgPort_DECL);
    if (const VartabEntry *entry = ptrtab_final_entry(context.varTables, declaration))
        if (entry->decl_id) return entry->decl_id;
    return declaration;
}

int ansi_make_format_copy(AnsiConverter &context, ProfileFunction *function, int target, int source, int mode,
                          bool negate, InsertionList &out) {
    // Done once for the whole copy and not for nested structs, so inner loops draw their counters
    // from the same run as the loops around them.
    cda_reset_loop_counters(function->free_loop_index_declarations, function->loop_index_declarations);
    FormatCopy copy(context, function, mode, negate);
    return copy.copy(target, ansi_copy_declaration_of(context, target), source,
                     ansi_copy_declaration_of(context, source), out);
}
