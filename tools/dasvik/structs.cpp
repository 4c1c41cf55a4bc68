// Integer copies of the struct types converted code uses: "_bvn_<tag>" (and
// "_bvn_<typedef>"), each floating member typed from the formats that member
// has in all the variables of the type, and every user pointed at the copy.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "rewrite.h"
#include "sim_retype.h"

namespace {

// The value 11 counts as floating as well, so retype_members turns such members into integers like
// the two named types.
bool floating_valtype(int t) { return t == DECL_VALTYPE_FLOAT || t == DECL_VALTYPE_DOUBLE || t == 11; }

// A node without a name stays nameless. The new name is built in a std::string of its own before
// it is set, so "point" becomes "_bvn_point" without reading the old text while it is replaced.
void prefix_name(CdfgGraph *g, int32_t node, int32_t attr) {
    const char *old = cdfg_get_string(g, node, attr);
    if (!old) return;
    std::string name = std::string("_bvn_") + old;
    cdfg_set_string(g, node, attr, name.c_str());
}

// The users' struct nodes walked member by member beside the copy.
using Cursors = std::vector<int32_t>;

// A user without a struct node keeps a 0 in its place, so the cursors stay parallel to the list
// they were made from.
Cursors first_members(CdfgGraph *g, const Cursors &struct_nodes) {
    Cursors c;
    for (int32_t s : struct_nodes) c.push_back(s ? cdfg_get_node(g, s, CfgStruct_MEMBER) : 0);
    return c;
}

// Works on the copy S in place. The cursors are taken by value because each level of nesting moves
// its own set; they carry the variable records, while S supplies the members that are changed.
void retype_members(CdfgGraph *g, int32_t S, Cursors cursors) {
    if (!S) return;
    prefix_name(g, S, CfgStruct_TAGNAME);
    for (int32_t M = cdfg_get_node(g, S, CfgStruct_MEMBER); M; M = cdfg_next(g, M)) {
        if (cdfg_kind(g, M) == CFG_DECLARE) {
            int valtype = cdfg_get_int(g, M, CfgDecl_VALTYPE);
            // One user is enough to set either flag: a single widthMode 3 keeps the member
            // floating for all users, and a single format too long for the word widens it for all.
            // With wordBits 32, formats of 8+16 and 20+16 bits give 24 and 36, so the member
            // becomes dwordType.
            bool floating_kept = false, wide = false;
            for (int32_t c : cursors) {
                const DspVarRecord *r = c ? dsp_record_of(g, c) : nullptr;
                if (!r) continue;
                if (r->widthMode == 3) floating_kept = true;
                if (r->intBits + r->fracBits > dsp_opt.wordBits) wide = true;
            }
            if (valtype == DECL_VALTYPE_STRUCT) {
                int32_t c = cdfg_get_node(g, M, CfgDecl_TYPEDEFLINK), d = cdfg_get_node(g, M, CfgDecl_STRUCTORGNODE);
                int32_t e = cdfg_get_node(g, M, CfgDecl_STRUCTNODE);
                // A struct defined inside this one is retyped here by recursion, with every cursor
                // moved down to the same member's own struct node. The member then gets a fresh
                // CFG_STRUCT_DEF holder around the retyped struct in place of its former
                // STRUCTORGNODE.
                if (d && sim_is_nested_struct_def(g, d)) {
                    Cursors inner;
                    for (int32_t cur : cursors) inner.push_back(cur ? cdfg_get_node(g, cur, CfgDecl_STRUCTNODE) : 0);
                    retype_members(g, e, first_members(g, inner));
                    int32_t holder = cdx_create_node_like(g, CFG_STRUCT_DEF, e);
                    cdfg_set_node(g, holder, CfgStructDef_STRUCT, e);
                    cdfg_set_node(g, M, CfgDecl_STRUCTORGNODE, holder);
                } else if (c || d) {
                    // The type is defined elsewhere, so its members are not retyped here; only the
                    // reference of this member is handled.
                    sim_point_member_at_copy(g, M, c, d, e);
                }
            } else if (floating_valtype(valtype)) {
                // A floating member becomes an integer even if no user has a record for it, since
                // both flags are then false.
                if (!floating_kept) cdfg_set_int(g, M, CfgDecl_VALTYPE, wide ? dsp_opt.dwordType : DECL_VALTYPE_INT);
            } else if (wide) {
                // A member that is already an integer changes only when some user needs the double
                // word.
                cdfg_set_int(g, M, CfgDecl_VALTYPE, dsp_opt.dwordType);
            }
        }
        // Cursors advance for every node of S, also for those that are not declarations; otherwise
        // the records read next would belong to another member. A cursor at its end stays 0 and is
        // passed over.
        for (int32_t &c : cursors)
            if (c) c = cdfg_next(g, c);
    }
}

// One cursor per user, on the user's own struct node.
Cursors user_cursors(CdfgGraph *g, const SimStructType *t) {
    // Functions and DFG_SPEC users give a 0, so only declarations contribute formats. This has to
    // run before the users are redirected, because redirecting sets their entries to 0.
    Cursors nodes;
    for (int32_t u : t->users)
        nodes.push_back(u && cdfg_kind(g, u) == CFG_DECLARE ? cdfg_get_node(g, u, CfgDecl_STRUCTNODE) : 0);
    return first_members(g, nodes);
}

int32_t copy_of_definition(CdfgGraph *g, SimStructType *t) {
    int32_t source = t->struct_node ? t->struct_node : t->definition;
    return sim_copy_node_alone(g, source);
}

// The copy is made at the first call and kept in t->copy. Later calls only redirect users that are
// still listed, so the member types rest on the users known when the copy was made.
void make_struct_copy(CdfgGraph *g, SimStructType *t) {
    if (!t->definition) return;
    if (!t->copy) {
        int32_t C = copy_of_definition(g, t);
        // The copy gets its name and member types before it is linked behind the definition.
        retype_members(g, C, user_cursors(g, t));
        sim_link_after_chain(g, t->definition, C);
        t->copy = C;
    }
    // Taken by reference so that the entry can be cleared below: a handled user is not redirected
    // a second time.
    for (int32_t &u : t->users) {
        if (!u) continue;
        switch (cdfg_kind(g, u)) {
        case CFG_FUNCTION:
        case CFG_PROTO_FUNC: cdfg_set_node(g, u, CfgFunc_RETDECL, t->copy); break;
        case DFG_SPEC: cdfg_set_node(g, u, DfgSpec_STRUCTNODE, t->copy); break;
        // Only STRUCTORGNODE moves to the copy. STRUCTNODE stays on the variable's own struct
        // node, whose members are the ones looked up for records.
        case CFG_DECLARE: cdfg_set_node(g, u, CfgDecl_STRUCTORGNODE, t->copy); break;
        default: std::printf("  New struct illegal node 1\n"); break;
        }
        u = 0;
    }
}

// Here t->copy holds the copied typedef, not the struct; the struct copy is reached through its
// CfgTDef_STRUCTNODE.
void make_typedef_struct_copy(CdfgGraph *g, SimStructType *t) {
    if (!t->definition) return;
    if (!t->copy) {
        int32_t C = copy_of_definition(g, t);
        // The tag must be filled in before retype_members, which puts the prefix on it; a tag set
        // afterwards would equal the one of the source struct.
        if (!cdfg_get_string(g, C, CfgStruct_TAGNAME))
            if (const char *tag = cdfg_get_string(g, t->definition, CfgStruct_TAGNAME)) {
                std::string keep = tag;
                cdfg_set_string(g, C, CfgStruct_TAGNAME, keep.c_str());
            }
        retype_members(g, C, user_cursors(g, t));
        sim_link_after_chain(g, t->definition, C);
        int32_t Y = sim_copy_node_alone(g, t->typedef_link);
        prefix_name(g, Y, CfgTDef_NAME);
        sim_link_after_chain(g, t->typedef_link, Y);
        // Ties the new typedef to the new struct; without this it would not lead to the retyped
        // members, and the lookup of C below depends on it.
        cdfg_set_node(g, Y, CfgTDef_STRUCTNODE, C);
        t->copy = Y;
    }
    int32_t C = cdfg_get_node(g, t->copy, CfgTDef_STRUCTNODE);
    for (int32_t &u : t->users) {
        if (!u) continue;
        // Both attributes left at 0 mean that the user is not redirected. That happens for a
        // declaration with widthMode 3, which keeps its floating type, and for an unexpected node
        // kind; the entry is cleared all the same.
        int32_t tdef_attr = 0, struct_attr = 0;
        switch (cdfg_kind(g, u)) {
        case CFG_FUNCTION:
        case CFG_PROTO_FUNC: tdef_attr = CfgFunc_TYPEDEFLINK, struct_attr = CfgFunc_RETDECL; break;
        case CFG_DECLARE:
            tdef_attr = CfgDecl_TYPEDEFLINK, struct_attr = CfgDecl_STRUCTORGNODE;
            if (const DspVarRecord *r = dsp_record_of(g, u))
                if (r->widthMode == 3) tdef_attr = struct_attr = 0;
            break;
        case DFG_SPEC: tdef_attr = DfgSpec_TYPEDEFLINK, struct_attr = DfgSpec_STRUCTNODE; break;
        default: std::printf("  New struct illegal node 2\n"); break;
        }
        // A user that names the type through the typedef gets the new typedef, one that names the
        // struct directly gets the struct copy.
        if (tdef_attr && cdfg_get_node(g, u, tdef_attr)) cdfg_set_node(g, u, tdef_attr, t->copy);
        else if (struct_attr) cdfg_set_node(g, u, struct_attr, C);
        u = 0;
    }
}

} // namespace

// The first handler leaves a struct node in t->copy, the second a typedef node;
// dsp_unify_struct_copies tells them apart by node kind.
void dsp_make_struct_copies(CdfgGraph *g) { sim_walk_struct_types(g, make_struct_copy, make_typedef_struct_copy); }

namespace {

// The scalar members of a struct copy in order, those of struct members
// without pointers in their place.
void scalar_members(CdfgGraph *g, int32_t S, std::vector<int32_t> &out) {
    for (int32_t M = cdfg_get_node(g, S, CfgStruct_MEMBER); M; M = cdfg_next(g, M)) {
        if (cdfg_kind(g, M) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, M, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
            // Pointers to scalars are listed too; only pointers to structs are left out, which
            // also ends the recursion for a struct that points to its own type.
            out.push_back(M);
        } else if (cdfg_get_int(g, M, CfgDecl_POINTERCNT) <= 0) {
            int32_t inner = cdfg_get_node(g, M, CfgDecl_STRUCTNODE);
            if (!inner) inner = cdfg_get_node(g, M, CfgDecl_STRUCTORGNODE);
            // Nested definitions hang behind a CFG_STRUCT_DEF holder, as retype_members creates
            // it, so the holder is opened to reach the members.
            if (inner && cdfg_kind(g, inner) == CFG_STRUCT_DEF) inner = cdfg_get_node(g, inner, CfgStructDef_STRUCT);
            scalar_members(g, inner, out);
        }
    }
}

// Two missing names do not count as equal.
bool same_text(const char *a, const char *b) { return a && b && std::string(a) == b; }

int32_t struct_of(CdfgGraph *g, int32_t decl) {
    int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    return s ? s : cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
}

// Returns 0 for equal formats, 1 for different fraction bits, -1 when a struct node is missing or
// only one side is floating, and -3 when a member has no record. The first finding ends the walk.
// With fracBits 12 on both sides but ownFracBits 12 and 10, the result is 1, or 0 if frac_only is
// set.
int members_differ(CdfgGraph *g, int32_t sa, int32_t sb, int frac_only) {
    int32_t a = cdfg_get_node(g, sa, CfgStruct_MEMBER), b = cdfg_get_node(g, sb, CfgStruct_MEMBER);
    for (; a && b; a = cdfg_next(g, a), b = cdfg_next(g, b)) {
        if (cdfg_kind(g, a) != CFG_DECLARE && cdfg_kind(g, b) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, a, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            // What a pointer member points to is not compared.
            if (cdfg_get_int(g, a, CfgDecl_POINTERCNT) > 0) continue;
            int32_t ia = cdfg_get_node(g, a, CfgDecl_STRUCTNODE), ib = cdfg_get_node(g, b, CfgDecl_STRUCTNODE);
            if (!ia || !ib) return -1;
            if (int d = members_differ(g, ia, ib, frac_only)) return d;
            continue;
        }
        const DspVarRecord *ra = dsp_record_of(g, a), *rb = dsp_record_of(g, b);
        if (!ra || !rb) return -3;
        if (ra->isFloat != rb->isFloat) return -1;
        if (ra->isFloat && (ra->fracBits != rb->fracBits || (!frac_only && ra->ownFracBits != rb->ownFracBits)))
            return 1;
    }
    return 0;
}

} // namespace

void dsp_unify_struct_copies(CdfgGraph *g) {
    // Copies with one tag (two files defining the same struct): a member
    // one of them holds in the double word is held so in all of them.
    std::vector<std::vector<int32_t>> groups;
    // Only types that already have a copy take part, so dsp_make_struct_copies has to run first.
    for (int i = 0; i < sim_struct_type_count(); ++i) {
        const SimStructType *t = sim_struct_type_at(i);
        if (!t->copy) continue;
        int32_t C = cdfg_kind(g, t->copy) == CFG_TYPEDEF ? cdfg_get_node(g, t->copy, CfgTDef_STRUCTNODE) : t->copy;
        const char *tag = C ? cdfg_get_string(g, C, CfgStruct_TAGNAME) : nullptr;
        bool joined = false;
        for (auto &group : groups)
            if (tag && same_text(cdfg_get_string(g, group.front(), CfgStruct_TAGNAME), tag)) {
                // The same struct node may be reached from more than one type; it is entered once,
                // so a group of two or more holds distinct copies.
                if (std::find(group.begin(), group.end(), C) == group.end()) group.push_back(C);
                joined = true;
                break;
            }
        // A copy without a tag matches no group and stays alone, and groups of one are skipped
        // below.
        if (!joined && C) groups.push_back({C});
    }
    for (const auto &group : groups) {
        if (group.size() < 2) continue;
        std::vector<std::vector<int32_t>> members(group.size());
        for (size_t c = 0; c < group.size(); ++c) scalar_members(g, group[c], members[c]);
        // Members are matched by their position in the flattened lists, not by name. If position 2
        // is an int in one copy and dwordType in another, both end up as dwordType.
        for (size_t i = 0; i < members[0].size(); ++i) {
            bool wide = false;
            for (const auto &m : members)
                if (i < m.size() && cdfg_get_int(g, m[i], CfgDecl_VALTYPE) == dsp_opt.dwordType) wide = true;
            if (!wide) continue;
            for (const auto &m : members)
                if (i < m.size()) cdfg_set_int(g, m[i], CfgDecl_VALTYPE, dsp_opt.dwordType);
        }
    }
}

// Takes two declarations and compares their own struct nodes, without falling back to
// STRUCTORGNODE; -1 also means that one of them has no such node.
int dsp_struct_formats_differ(CdfgGraph *g, int32_t a, int32_t b, int frac_only) {
    int32_t sa = cdfg_get_node(g, a, CfgDecl_STRUCTNODE), sb = cdfg_get_node(g, b, CfgDecl_STRUCTNODE);
    if (!sa || !sb) return -1;
    return members_differ(g, sa, sb, frac_only);
}

// Accepts a DFG_SPEC node or a declaration, which keep their struct under different attributes.
int dsp_struct_has_float(CdfgGraph *g, int32_t x) {
    if (cdfg_kind(g, x) == DFG_SPEC) return dsp_struct_node_has_float(g, cdfg_get_node(g, x, DfgSpec_STRUCTNODE));
    return dsp_struct_node_has_float(g, struct_of(g, x));
}
