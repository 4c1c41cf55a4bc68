// Member-wise and element-wise copies between variables whose AlgorithmicC
// forms differ, the copies through the ports of a module call, and the
// arguments of calls of converted functions.
#include <cstring>
#include <map>
#include <string>

#include "cdfg_edit.h"
#include "conversion.h"

namespace {

// Counted loops, outermost first, for the sizes; the outermost loop's begin
// and end go to `out`, the others into the body of the loop before.
struct Loops {
    // In the order of the sizes, so the index list built from them runs index i of an access over
    // sizes[i].
    std::vector<int> counters;
    // Begin node of the deepest loop made so far. Zero means that there is no loop, and place()
    // then writes to the plain statement list.
    int innermost = 0;
};

// Sizes {4, 3} put the begin and end of the 4-loop into `out`, then the begin and end of the
// 3-loop into the body of the 4-loop, and leave `innermost` at the 3-loop. An empty size list
// makes no loop and still succeeds. After -1, loops made before the failure may already stand in
// `out`, so the list is only usable after a return of 0.
int make_loops(AcConverter &ctx, ProfileFunction *function, const std::vector<int> &sizes, std::vector<int> &out,
               Loops &loops) {
    CdfgAccess &c = ctx.cdfg;
    for (int size : sizes) {
        int counter = acb_take_loop_counter(ctx, function);
        if (!counter) return -1;
        loops.counters.push_back(counter);
        int begin = 0, end = 0;
        be_make_counted_loop(ctx, counter, size, &begin, &end);
        if (loops.innermost) {
            cda_append_to_loop_body(c, loops.innermost, begin);
            cda_append_to_loop_body(c, loops.innermost, end);
        } else {
            out.push_back(begin);
            out.push_back(end);
        }
        // Moved on only once both nodes are placed; set earlier, the loop would be appended to its
        // own body.
        loops.innermost = begin;
    }
    return 0;
}

void place(AcConverter &ctx, const Loops &loops, std::vector<int> &out, int statement) {
    if (loops.innermost)
        cda_append_to_loop_body(ctx.cdfg, loops.innermost, statement);
    else
        out.push_back(statement);
}

// Clearing the list along with the nodes keeps a later call from deleting the same nodes twice.
void delete_all(AcConverter &ctx, std::vector<int> &scratch) {
    for (int n : scratch) ctx.cdfg.delete_node(n);
    scratch.clear();
}

// The members of two struct declarations, paired by name: a variant leaves
// out the members without a record.
std::vector<std::pair<int, int>> member_pairs(AcConverter &ctx, int dstDecl, int srcDecl) {
    // The pairs come out in the destination's member order. A member found on one side only yields
    // no pair and is not an error, and where a name occurs twice in the source, emplace keeps the
    // first.
    CdfgAccess &c = ctx.cdfg;
    std::map<std::string, int> source;
    for (int m = c.get_node(c.struct_of_declaration(srcDecl), CfgStruct_MEMBER); m; m = c.next(m))
        if (const char *n = c.get_string(m, CfgDecl_NAME)) source.emplace(n, m);
    std::vector<std::pair<int, int>> pairs;
    for (int m = c.get_node(c.struct_of_declaration(dstDecl), CfgStruct_MEMBER); m; m = c.next(m)) {
        const char *n = c.get_string(m, CfgDecl_NAME);
        auto it = n ? source.find(n) : source.end();
        if (it != source.end()) pairs.emplace_back(m, it->second);
    }
    return pairs;
}

// A copy of the reference with a member reference of `member` under its
// innermost element; the nodes go to scratch. The member's index chain is
// `dims` (none for 0).
int with_member(AcConverter &ctx, int first, int member, int dimCount, int dims, std::vector<int> &scratch,
                int *inner) {
    CdfgAccess &c = ctx.cdfg;
    int f = 0, l = 0;
    // Zero is the failure value here, so callers test the returned reference. Whatever was put
    // into scratch stays there for the caller to delete.
    if (be_copy_operand(ctx, first, &scratch, &f, &l) != 0) return 0;
    int m = c.create_node(DFG_INPUT_VAR);
    scratch.push_back(m);
    c.set_string_copy(m, DfgPort_NAME, c.get_string(member, CfgDecl_NAME));
    c.set_node(m, DfgPort_DECL, member);
    c.set_int(m, DfgPort_DIMCNT, dimCount);
    if (dims) c.set_node(m, DfgPort_DIMNODE, dims);
    // `l` is the last element of the copied chain, so a.b with member c becomes a.b.c. The new
    // element is handed back through `inner`, as the next level down reads its declaration and
    // hangs further members on it.
    c.link_member(l, m);
    *inner = m;
    return f;
}

// dst = src from fresh copies of the two references; the source's innermost
// member gets the conversion member when one is given.
int copy_statement(AcConverter &ctx, int dst, int src, const char *member) {
    int df = 0, dl = 0, sf = 0, sl = 0;
    // No scratch list is passed, because these copies become part of the new assignment and must
    // outlive the delete_all of the caller's working references.
    if (be_copy_operand(ctx, dst, nullptr, &df, &dl) != 0 || be_copy_operand(ctx, src, nullptr, &sf, &sl) != 0)
        return 0;
    if (member) acb_hang_member(ctx, sl, member);
    return acb_new_assignment(ctx, df, sf);
}

// The source's type text picks the conversion: an ac_int gives to_int64() for a long long
// destination and to_int() for others, and an ac_fixed gives to_double(). Null means a plain
// assignment, which is also the answer for a source in a C type, so one call serves both copy
// directions.
const char *port_conversion(AcConverter &ctx, int srcDecl, int dstDecl) {
    const char *type = ctx.cdfg.get_string(srcDecl, CfgDecl_TYPESTR);
    if (!type) return nullptr;
    if (std::strstr(type, "ac_int"))
        return ctx.cdfg.get_int(dstDecl, CfgDecl_VALTYPE) == DECL_VALTYPE_LONGLONG ? "to_int64()" : "to_int()";
    if (std::strstr(type, "ac_fixed")) return "to_double()";
    return nullptr;
}

// Recursion over the struct members: the First arguments are the heads of the whole references,
// which get copied, and the Inner ones are their last elements, whose declarations decide what to
// do. It ends at a destination that is no struct, where one assignment is made. Array members get
// their loops and indices one level above, before the recursive call, so a call here already sees
// single elements.
int member_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner, int srcFirst,
                  int srcInner, std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    int DD = c.get_node(dstInner, DfgPort_DECL), SD = c.get_node(srcInner, DfgPort_DECL);
    if (c.get_int(DD, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        // A member that stays in its C type takes a plain number.
        const char *type = c.get_string(DD, CfgDecl_TYPESTR);
        // An AlgorithmicC destination takes the source as it is; only a C destination needs the
        // source turned into a number, so int = ac_int becomes a copy from to_int().
        const char *member = type && std::strstr(type, "ac_") ? nullptr : port_conversion(ctx, SD, DD);
        int s = copy_statement(ctx, dstFirst, srcFirst, member);
        if (!s) return -1;
        out.push_back(s);
        return 0;
    }
    if (c.get_int(SD, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return -1;
    // Holds the working references and index nodes of all pairs. The assignments are built from
    // copies of them, so they can go at the end, and the error paths leave the loop by break to
    // reach the same cleanup.
    std::vector<int> scratch;
    int status = 0;
    for (auto [dm, sm] : member_pairs(ctx, DD, SD)) {
        std::vector<int> sizes;
        cda_element_count(c, dm, sizes);
        Loops loops;
        if (make_loops(ctx, function, sizes, out, loops) != 0) { status = -1; break; }
        int n = static_cast<int>(loops.counters.size());
        int di = 0, si = 0;
        // Both sides are indexed by the same counters, but each gets an index chain of its own,
        // since the nodes hang under one reference each.
        int df = with_member(ctx, dstFirst, dm, n, be_make_index_dimensions(ctx, loops.counters, &scratch), scratch, &di);
        int sf = with_member(ctx, srcFirst, sm, n, be_make_index_dimensions(ctx, loops.counters, &scratch), scratch, &si);
        std::vector<int> inner;
        if (!df || !sf || member_copies(ctx, function, df, di, sf, si, inner) != 0) { status = -1; break; }
        // The deeper level writes to a list of its own so that its loops can be nested here. For a
        // member p[4] whose struct has q[3], `inner` holds the begin and end of the 3-loop, and
        // both go into the body of the 4-loop.
        for (int s : inner) place(ctx, loops, out, s);
    }
    delete_all(ctx, scratch);
    return status;
}

// Works like member_copies, but also accepts a whole array variable, and makes the loops for an
// array on entry rather than at the member above it. Conversion of the source is governed by
// `sourceKind` instead of the type text.
int variable_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner, int srcFirst,
                    int srcInner, std::vector<int> &out, const int *sourceKind) {
    CdfgAccess &c = ctx.cdfg;
    int DD = c.get_node(dstInner, DfgPort_DECL), SD = c.get_node(srcInner, DfgPort_DECL);
    std::vector<int> scratch;
    Loops loops;
    int dims = c.get_int(DD, CfgDecl_DIMCNT);
    // An array named without an index. A reference such as a[i] already has a dimension count and
    // is copied as one element, without loops.
    bool whole = dims > 0 && c.get_int(dstInner, DfgPort_DIMCNT) == 0;
    if (whole) {
        // Both sides must then be whole arrays of the same rank, since one set of counters indexes
        // both.
        if (c.get_int(SD, CfgDecl_DIMCNT) != dims || c.get_int(srcInner, DfgPort_DIMCNT) > 0) return -1;
        std::vector<int> sizes;
        cda_element_count(c, DD, sizes);
        if (make_loops(ctx, function, sizes, out, loops) != 0) return -1;
        int n = static_cast<int>(loops.counters.size());
        // The indices are written into the caller's own references, so that every copy taken from
        // them below carries the indices. They have to be taken out again before returning.
        for (int ref : {dstInner, srcInner}) {
            c.set_int(ref, DfgPort_DIMCNT, n);
            c.set_node(ref, DfgPort_DIMNODE, be_make_index_dimensions(ctx, loops.counters, &scratch));
        }
    }
    int status = 0;
    if (c.get_int(DD, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        if (c.get_int(SD, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) status = -1;
        // With a failed status the empty list skips the loop, so control still passes through the
        // restoring and deleting at the end.
        for (auto [dm, sm] : status ? std::vector<std::pair<int, int>>() : member_pairs(ctx, DD, SD)) {
            int di = 0, si = 0;
            // The member is left without indices, so the recursive call sees an array member as a
            // whole array and makes the loops for it there.
            int df = with_member(ctx, dstFirst, dm, 0, 0, scratch, &di);
            int sf = with_member(ctx, srcFirst, sm, 0, 0, scratch, &si);
            std::vector<int> inner;
            // The null `sourceKind` means that members are assigned without a conversion call; the
            // kind given by the caller applies only when the variable itself is no struct.
            if (!df || !sf || variable_copies(ctx, function, df, di, sf, si, inner, nullptr) != 0) {
                status = -1;
                break;
            }
            for (int s : inner) place(ctx, loops, out, s);
        }
    } else {
        const char *member = nullptr;
        if (sourceKind) member = *sourceKind == 0 ? "to_int()" : *sourceKind == 1 ? "to_double()" : nullptr;
        int s = copy_statement(ctx, dstFirst, srcFirst, member);
        if (s) place(ctx, loops, out, s);
        else status = -1;
    }
    // Gives the caller's references back unindexed. This comes before delete_all, as the index
    // nodes are in scratch and the references would otherwise still point at deleted nodes.
    if (whole)
        for (int ref : {dstInner, srcInner}) {
            c.set_int(ref, DfgPort_DIMCNT, 0);
            c.set_node(ref, DfgPort_DIMNODE, 0);
        }
    delete_all(ctx, scratch);
    return status;
}

// Each level works on copies of both references, so indices and members can be hung on them
// without touching the caller's nodes. Those copies are deleted on each way out.
int port_copies(AcConverter &ctx, ProfileFunction *function, int dst, int src, bool toAc, const CdxMemberUse *named,
                std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> scratch;
    int df = 0, dl = 0, sf = 0, sl = 0;
    if (be_copy_operand(ctx, dst, &scratch, &df, &dl) != 0 || be_copy_operand(ctx, src, &scratch, &sf, &sl) != 0) {
        delete_all(ctx, scratch);
        return -1;
    }
    int DD = c.get_node(dl, DfgPort_DECL), SD = c.get_node(sl, DfgPort_DECL);
    std::vector<int> sizes;
    // The extents come from the AlgorithmicC side, the destination when `toAc` is set and the
    // source otherwise; the other side may be declared as a pointer, which has no extent of its
    // own.
    cda_element_count(c, toAc ? DD : SD, sizes);
    Loops loops;
    if (make_loops(ctx, function, sizes, out, loops) != 0) {
        delete_all(ctx, scratch);
        return -1;
    }
    int n = static_cast<int>(loops.counters.size());
    if (n) {
        c.set_int(dl, DfgPort_DIMCNT, n);
        c.set_node(dl, DfgPort_DIMNODE, be_make_index_dimensions(ctx, loops.counters, &scratch));
        c.set_int(sl, DfgPort_DIMCNT, n);
        c.set_node(sl, DfgPort_DIMNODE, be_make_index_dimensions(ctx, loops.counters, &scratch));
    }
    int status = 0;
    if (c.get_int(DD, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        for (auto [dm, sm] : member_pairs(ctx, DD, SD)) {
            // Members outside the `named` selection get no copy. The same selection is handed
            // down, so it also filters the members of nested structs.
            if (!cdx_member_named(named, c.get_string(dm, CfgDecl_NAME))) continue;
            int dmr = c.new_variable_ref(dm, false), smr = c.new_variable_ref(sm, false);
            scratch.push_back(dmr);
            scratch.push_back(smr);
            c.link_member(dl, dmr);
            c.link_member(sl, smr);
            std::vector<int> inner;
            // The recursion copies `df` and `sf` with this member hung on them, which has to
            // happen before the next pass links another member to the same `dl` and `sl`.
            if (port_copies(ctx, function, df, sf, toAc, named, inner) != 0) {
                status = -1;
                break;
            }
            for (int s : inner) place(ctx, loops, out, s);
        }
    } else {
        // Without loops, a port declared as a pointer is marked with one pointer level so that the
        // copy goes to or from the value behind it. With loops the index already reaches the
        // element.
        if (!n) {
            if (toAc && c.get_int(SD, CfgDecl_POINTERCNT) > 0) c.set_int(sl, DfgPort_POINTERCNT, 1);
            if (!toAc && c.get_int(DD, CfgDecl_POINTERCNT) > 0) c.set_int(dl, DfgPort_POINTERCNT, 1);
        }
        int s = copy_statement(ctx, df, sf, port_conversion(ctx, SD, DD));
        if (s) place(ctx, loops, out, s);
        else status = -1;
    }
    delete_all(ctx, scratch);
    return status;
}

} // namespace

int acb_make_member_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner, int srcFirst,
                           int srcInner, std::vector<int> &out) {
    out.clear();
    // The counters are released once per set of copies and not in the recursive part, where a
    // reset could give an inner loop the counter of a loop still around it.
    cda_reset_loop_counters(function->freeLoopCounters, function->loopCounters);
    return member_copies(ctx, function, dstFirst, dstInner, srcFirst, srcInner, out);
}

int acb_make_variable_copies(AcConverter &ctx, ProfileFunction *function, int dstFirst, int dstInner,
                             int srcFirst, int srcInner, std::vector<int> &out, const int *sourceKind) {
    out.clear();
    cda_reset_loop_counters(function->freeLoopCounters, function->loopCounters);
    return variable_copies(ctx, function, dstFirst, dstInner, srcFirst, srcInner, out, sourceKind);
}

// Appends to `out` without clearing it, unlike the other two entry points, so copies already in
// the list stay in front of the new ones.
int acb_make_port_copies(AcConverter &ctx, ProfileFunction *function, int dst, int src, bool toAc,
                         std::vector<int> &out, const CdxMemberUse *named) {
    cda_reset_loop_counters(function->freeLoopCounters, function->loopCounters);
    return port_copies(ctx, function, dst, src, toAc, named, out);
}

// Steps through arguments and parameters side by side and succeeds only when both lists end
// together. A return of -1 may come after earlier arguments were already changed.
int acb_convert_call_arguments(AcConverter &ctx, ProfileFunction *function, ProfileFunction *callee,
                               NodePosition &position, int call) {
    CdfgAccess &c = ctx.cdfg;
    int arg = c.get_node(call, DfgFuncCall_ARGLIST);
    int param = c.get_node(callee->functionNode, CfgFunc_ARGLIST);
    for (;; arg = arg ? c.next(arg) : 0, param = param ? c.next(param) : 0) {
        if (!arg && !param) return 0;
        if (!arg || !param) {
            // For a call f() of a function declared f(void), the lone void parameter has no
            // argument; stepping over it ends both lists in the next pass.
            if (param && c.get_int(param, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID) continue;
            return -1;
        }
        int edge = c.get_node(arg, DfgPortInfo_SIGNAL);
        int value = c.skip_precedence(edge);
        if (!acb_is_variable_ref(ctx, value)) continue;
        FixedFormat format;
        int inner = 0;
        if (acb_reference_format(ctx, value, &inner, format) != 0) continue;
        const char *name = c.get_string(param, CfgDecl_NAME);
        auto it = name ? callee->variables.find(name) : callee->variables.end();
        if (it == callee->variables.end()) return -1;
        ProfileVariable *record = it->second;
        acb_rename_reference(ctx, value);
        // Pointers and arrays hand over the storage itself. A copy in a temporary would keep the
        // callee's writes from the caller's variable, so only the renaming above applies to them.
        if (c.get_int(param, CfgDecl_POINTERCNT) > 0 || c.get_int(param, CfgDecl_DIMCNT) > 0) continue;
        if (record->format.kind == 2) {
            if (format.kind != 2) return -1;
            StructVariant *variant = record->format.structVariant;
            if (!variant || variant == format.structVariant) continue;
            // The callee takes a different variant of the struct, so the argument is copied member
            // by member into a temporary of that variant in front of the calling statement, and
            // the temporary is passed instead.
            int temp = acb_make_struct_temporary(ctx, function, record->format, variant->variantNode);
            int dst = c.new_variable_ref(temp, true);
            std::vector<int> copies;
            if (acb_make_member_copies(ctx, function, dst, dst, value, inner, copies) != 0) return -1;
            for (int s : copies) acb_insert_in_front(ctx, position, s);
            int ref = c.new_variable_ref(temp, false);
            // The temporary is passed by value, so the reference carries neither a pointer level
            // nor an address flag.
            c.set_int(ref, DfgPort_POINTERCNT, 0);
            c.set_int(ref, DfgPort_ADDRFLG, 0);
            // Precedence edges may follow the argument's first edge; the new reference goes behind
            // the last of them, where the old value stood.
            int last = edge;
            while (c.kind(c.next(last)) == DFG_EDGE_PRESEDENCE) last = c.next(last);
            c.link(last, ref);
        } else if (record->format.widthMode == 3 && format.widthMode != 3) {
            acb_append_value_conversion(ctx, format, value);
        }
    }
}
