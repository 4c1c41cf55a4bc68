// Pointer ports: a pointer or array parameter of a module function carries
// the values of the variables it points to. The pointer table names them;
// the caller declares a shadow of each target, points the port's shadow
// pointer at the right element of it, and binds, records and verifies the
// target through the port.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "messages.h"
#include "pendor.h"

namespace {

int copy_of(ProfilerContext &ctx, int reference) {
    int first = 0, last = 0;
    pfl_copy_reference(ctx, reference, &first, &last, nullptr);
    return first;
}

// A copy of the reference whose innermost reference is indexed by the
// element's per-dimension indices.
int indexed_copy(ProfilerContext &ctx, int reference, const std::vector<int> &indices) {
    CdfgAccess &c = ctx.cdfg;
    int copy = copy_of(ctx, reference);
    int m = cda_innermost_member_ref(c, copy);
    c.set_int(m, DfgPort_DIMCNT, int(indices.size()));
    c.set_child(m, DfgPort_DIMNODE, pfl_make_constant_index_chain(ctx, int(indices.size()), indices.data(), nullptr));
    return copy;
}

int with_address(ProfilerContext &ctx, int reference) {
    ctx.cdfg.set_int(cda_innermost_member_ref(ctx.cdfg, reference), DfgPort_ADDRFLG, 1);
    return reference;
}

int var_c_addr(ProfilerContext &ctx, int a, int b) {
    return ctx.cdfg.new_datapath(pfl_new_call(ctx, "__PFL_VAR_C_ADDR", {a, b}));
}

int assignment(ProfilerContext &ctx, int a, int b) {
    CdfgAccess &c = ctx.cdfg;
    int target = copy_of(ctx, a);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, c.new_precedence_edge(b));
    return c.new_datapath(edge);
}

std::vector<int> indices_of(const VartabEntry *entry, int index, bool rebased) {
    std::vector<int> out(size_t(entry->dim_count), 0);
    if (rebased)
        vartab_element_indices_rebased(entry, index, out.data());
    else
        vartab_element_indices(entry, index, out.data());
    return out;
}

std::string dotted(ProfilerContext &ctx, const VartabEntry *entry) {
    char *text = vartab_dotted_name(ctx.tables, entry);
    std::string name = text ? text : "";
    std::free(text);
    return name;
}

// A static pointer temporary of the caller, of the declaration's type with
// `pointers` pointer levels.
int make_pointer_temporary(ProfilerContext &ctx, PflFunction *caller, int decl, int pointers) {
    CdfgAccess &c = ctx.cdfg;
    int d = c.create_node(CFG_DECLARE);
    c.copy_position(d, decl);
    c.set_string(d, CfgDecl_NAME, pfl_pointer_port_name(caller).c_str());
    c.set_int(d, CfgDecl_KIND, DECL_VAR);
    c.set_int(d, CfgDecl_STATE, 0);
    c.set_int(d, CfgDecl_QUALITI, 0);
    c.set_int(d, CfgDecl_CLASS, CDFG_CLASS_STATIC);
    for (int attr : {CfgDecl_SIGNED, CfgDecl_VALTYPE}) c.copy_int(d, decl, attr);
    c.set_int(d, CfgDecl_POINTERCNT, pointers);
    if (c.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        const char *tag = c.get_string(c.struct_of_declaration(decl), CfgStruct_TAGNAME);
        auto found = tag ? caller->file->structs.find(tag) : caller->file->structs.end();
        if (found != caller->file->structs.end()) c.set_node(d, CfgDecl_STRUCTORGNODE, found->second->original);
    }
    if (int t = c.get_node(decl, CfgDecl_TYPEDEFLINK)) c.set_node(d, CfgDecl_TYPEDEFLINK, t);
    c.append_child(caller->original, CfgFunc_DECLARE, d);
    return d;
}

class PortFollower {
public:
    PortFollower(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee)
        : ctx_(ctx), c_(ctx.cdfg), caller_(caller), callee_(callee) {}

    int follow(const std::string &name, int a, int b, PtrtabRelation *r, bool top) {
        if (!r->target) {
            if (top) return fail(pfl_msg::kPortNoRelation, name);
            return expand(name, a, b, r->source, r->source_index);
        }
        VartabEntry *t = r->target;
        int i = r->target_index;
        if (t->pointer && t->dim_count == 0) return fail(pfl_msg::kPortPointerToPointer, name);
        int s = target_shadow(t, r->source ? r->source->decl_id : 0);
        if (!s) return fail(pfl_msg::kPortUnsupported, name);
        // The port is bound to the first target only, but at run time it
        // may reach any of them.
        for (const PtrtabRelation *group = r; group; group = group->next)
            if (group->target) note_unwritten(group->target);
        c_.append_child(caller_->original, CfgFunc_DECLARE, s);
        int rs = c_.new_variable_ref(s, false);
        std::vector<int> &out = caller_->before_evaluation;
        if (t->dim_count > 0) {
            int count = vartab_element_count(t);
            // A whole array (no element given) is its first element.
            if (i < 0) i = 0;
            if (i >= count) {
                std::fprintf(stderr, pfl_msg::kPortTargetIndex, name.c_str(), instance_.c_str(),
                             dotted(ctx_, t).c_str());
                ctx_.failed = true;
                return -1;
            }
            out.push_back(var_c_addr(ctx_, with_address(ctx_, copy_of(ctx_, a)),
                                     with_address(ctx_, indexed_copy(ctx_, rs, indices_of(t, i, false)))));
            if (i > 0) {
                // The start of the target: b stepped back by the element, on
                // top of the indices b already has (an element of an array of
                // pointers stays that element); the temporary has the
                // pointer levels left after them.
                int m = cda_innermost_member_ref(c_, b);
                int decl = c_.get_node(m, DfgPort_DECL);
                int levels = c_.get_int(decl, CfgDecl_POINTERCNT) + c_.get_int(decl, CfgDecl_DIMCNT) -
                             c_.get_int(m, DfgPort_DIMCNT);
                int p = make_pointer_temporary(ctx_, caller_, decl, levels);
                int ref = c_.new_variable_ref(p, true);
                c_.set_int(ref, DfgPort_ADDRFLG, 1);
                std::vector<int> back = indices_of(t, i, true);
                int start = copy_of(ctx_, b);
                pfl_append_indices(ctx_, start, pfl_make_constant_index_chain(ctx_, int(back.size()), back.data(), nullptr));
                out.push_back(var_c_addr(ctx_, ref, with_address(ctx_, start)));
                b = c_.new_variable_ref(p, true);
            }
            if (ptrtab_variable_is_source(ctx_.tables, t)) {
                // Every element by its own index: on the shadow side through
                // the target shadow itself, since A points at its element i.
                int shadow_side = i > 0 ? rs : a;
                for (int e = 0; e < count; ++e) {
                    std::vector<int> at = indices_of(t, e, false);
                    int ae = indexed_copy(ctx_, shadow_side, at), be = indexed_copy(ctx_, b, at);
                    if (!t->pointer) {
                        if (expand(name, ae, be, t, e) != 0) return -1;
                    } else if (PtrtabRelation *inner = ptrtab_find_by_source_element(ctx_.tables, t, e)) {
                        if (follow(name, ae, be, inner, false) != 0) return -1;
                    } else {
                        out.push_back(assignment(ctx_, ae, pfl_new_null_ref(ctx_)));
                    }
                }
                return 0;
            }
            return emit(t, name, rs, b);
        }
        int target = c_.new_variable_ref(s, false);
        c_.set_int(target, DfgPort_ADDRFLG, 1);
        out.push_back(assignment(ctx_, a, target));
        if (ptrtab_variable_is_source(ctx_.tables, t)) return expand(name, a, b, t, i);
        return emit(t, name, rs, b);
    }

    void set_instance(const std::string &instance) { instance_ = instance; }

    int by_value(const std::string &name, int a, int b, const VartabEntry *t) {
        // The struct itself only goes in; what its pointers reach also comes out.
        return expand(name, a, b, t, -1, PFL_REC_IN);
    }

private:
    int fail(const char *format, const std::string &name) {
        std::fprintf(stderr, format, name.c_str(), instance_.c_str());
        ctx_.failed = true;
        return -1;
    }

    // A target that is a local variable without initialiser may be read by
    // the port statements before the program writes it.
    void note_unwritten(const VartabEntry *t) {
        const VartabEntry *top = vartab_outermost_parent(ctx_.tables, const_cast<VartabEntry *>(t));
        if (top && top->function && cdx_starts_unwritten(c_.graph(), top->decl_id))
            ctx_.unwritten_targets.insert({top->function->number, top->decl_id});
    }

    // The target shadow: a static shadow of the target's declaration, named
    // with the module's own counter. An allocated block has no declaration
    // (its entry names the allocation call): its shadow takes the type the
    // pointer `via` points to and the block's element count.
    int target_shadow(const VartabEntry *t, int via) {
        bool block = t->storage == VARTAB_DYNAMIC && !t->parent && c_.kind(t->decl_id) != CFG_DECLARE;
        int decl = block ? via : t->decl_id;
        if (!decl || c_.kind(decl) != CFG_DECLARE) return 0;
        // Only a block of known size, reached through a plain pointer.
        if (block && (t->dim_count < 1 || c_.get_int(decl, CfgDecl_POINTERCNT) < 1 ||
                      c_.get_int(decl, CfgDecl_DIMCNT) > 0))
            return 0;
        std::string name = pfl_pointer_port_name(callee_);
        int s = pfl_make_shadow_declaration(ctx_, decl, name.c_str());
        if (s) c_.set_int(s, CfgDecl_CLASS, CDFG_CLASS_STATIC);
        if (s && block) {
            c_.set_int(s, CfgDecl_POINTERCNT, c_.get_int(decl, CfgDecl_POINTERCNT) - 1);
            c_.set_child(s, CfgDecl_DIMNODE, pfl_make_constant_index_chain(ctx_, t->dim_count, t->dims, nullptr));
            c_.set_int(s, CfgDecl_DIMCNT, t->dim_count);
            for (int d = c_.get_node(s, CfgDecl_DIMNODE), k = 0; d; d = c_.next(d), ++k)
                c_.set_int(d, DfgDim_CNT, t->dims[k]);
        }
        return s;
    }

    PflFunction *vartab_function(const VartabEntry *t) {
        if (t->function) {
            PflFunction *f = pfl_function_of(ctx_, t->function->number);
            if (f) return f;
        } else if (t->file) {
            PflFile *file = static_cast<PflFile *>(c_.user(t->file->number));
            if (c_.kind(t->file->number) == CFG_FILEINFO && file && file->bind_function) return file->bind_function;
        }
        return callee_;
    }

    int emit(const VartabEntry *t, const std::string &name, int shadow_ref, int plain_ref) {
        pfl_emit_port_kinds(ctx_, caller_, vartab_function(t), callee_, dotted(ctx_, t), name, shadow_ref, plain_ref,
                            PFL_REC_IN | PFL_REC_OUT);
        return 0;
    }

    // The members of the struct (element x of t): plain members, and those
    // of struct members, are bound and recorded with the flags; pointer
    // members are followed to their targets.
    int expand(const std::string &name, int a, int b, const VartabEntry *t, int x, int flags = PFL_REC_IN | PFL_REC_OUT) {
        if (c_.get_int(t->decl_id, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return 0;
        int sa = c_.get_node(c_.get_node(cda_innermost_member_ref(c_, a), DfgPort_DECL), CfgDecl_STRUCTORGNODE);
        int sb = c_.get_node(c_.get_node(cda_innermost_member_ref(c_, b), DfgPort_DECL), CfgDecl_STRUCTORGNODE);
        for (VartabEntry *m = vartab_member_chain(t, x); m; m = m->sibling) {
            std::string member = name + "." + (m->name ? m->name : "");
            int am = member_copy(a, sa, m->name), bm = member_copy(b, sb, m->name);
            if (!ptrtab_variable_is_source(ctx_.tables, m)) {
                pfl_emit_port_kinds(ctx_, caller_, callee_, callee_, member, member, am, bm, flags);
                continue;
            }
            if (m->dim_count == 0) {
                int status = 0;
                if (PtrtabRelation *r = ptrtab_find_by_source_element(ctx_.tables, m, -1))
                    status = follow(member, am, bm, r, false);
                else
                    status = expand(member, am, bm, m, -1, flags);
                if (status != 0) return -1;
                continue;
            }
            int count = vartab_element_count(m);
            for (int e = 0; e < count; ++e) {
                std::vector<int> at = indices_of(m, e, false);
                int ame = indexed_copy(ctx_, am, at), bme = indexed_copy(ctx_, bm, at);
                if (PtrtabRelation *r = ptrtab_find_by_source_element(ctx_.tables, m, e)) {
                    int md = pfl_find_member(ctx_, sb, m->name);
                    int p = make_pointer_temporary(ctx_, caller_, md, c_.get_int(md, CfgDecl_POINTERCNT));
                    caller_->before_evaluation.push_back(assignment(ctx_, c_.new_variable_ref(p, false), bme));
                    if (follow(member, ame, c_.new_variable_ref(p, false), r, false) != 0) return -1;
                } else {
                    caller_->before_evaluation.push_back(assignment(ctx_, ame, pfl_new_null_ref(ctx_)));
                }
            }
        }
        return 0;
    }

    // A copy of the reference with the struct's member of that name as its
    // innermost member.
    int member_copy(int reference, int structure, const char *name) {
        int first = 0, last = 0;
        pfl_copy_reference(ctx_, reference, &first, &last, nullptr);
        int member = pfl_find_member(ctx_, structure, name);
        int ref = member ? c_.new_variable_ref(member, false) : c_.create_node(DFG_INPUT_VAR);
        if (!member) c_.set_string(ref, DfgPort_NAME, name);
        c_.link_member(last, ref);
        return first;
    }

    ProfilerContext &ctx_;
    CdfgAccess &c_;
    PflFunction *caller_;
    PflFunction *callee_;
    std::string instance_;
};

// The table entry of the parameter when a pointer somewhere inside it has a
// relation; null otherwise.
VartabEntry *parameter_with_pointer_sources(ProfilerContext &ctx, int parameter) {
    if (!ctx.tables) return nullptr;
    for (PtrtabRelation *r : ctx.tables->lines) {
        VartabEntry *top = r->source ? vartab_outermost_parent(ctx.tables, r->source) : nullptr;
        if (top && top != r->source && top->decl_id == parameter) return top;
    }
    return nullptr;
}

} // namespace

void pfl_clear_unwritten_targets(ProfilerContext &ctx) {
    CdfgGraph *g = ctx.cdfg.graph();
    for (const auto &target : ctx.unwritten_targets) {
        // An instrumented function's locals are bound without a value and
        // count as unset until written.
        PflFunction *f = pfl_function_of(ctx, target.first);
        if (f && f->instrumented_count > 0) continue;
        cdx_insert_at_declaration(g, target.first, target.second,
                                  cdx_make_variable_call(g, "__PFL_CLEAR", target.second));
    }
}

int pfl_follow_struct_port(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, const std::string &name,
                           int shadow_ref, int plain_ref, int parameter) {
    VartabEntry *entry = parameter_with_pointer_sources(ctx, parameter);
    if (!entry) return 1;
    PortFollower follower(ctx, caller, callee);
    follower.set_instance(callee->instances.empty() ? callee->name : callee->instances.back());
    return follower.by_value(name, shadow_ref, plain_ref, entry);
}

int pfl_follow_pointer_port(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, const std::string &name,
                            int shadow_ref, int plain_ref, PtrtabRelation *relation) {
    PortFollower follower(ctx, caller, callee);
    follower.set_instance(callee->instances.empty() ? callee->name : callee->instances.back());
    return follower.follow(name, shadow_ref, plain_ref, relation, true);
}
