// The declaration type change.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace {

const char kShadowPrefix[] = "_bvntmp_";

// (declaration, type text or empty) of the retyped globals.
std::vector<std::pair<int32_t, std::string>> extern_table;
// (function, type text or empty) of the converted functions.
std::vector<std::pair<int32_t, std::string>> return_table;
// Copies made for the extern declarations of the chain being walked.
std::vector<int32_t> extern_copies;



// Removes the qualifier if it is const or volatile and leaves other values as they are.
void clear_qualifier(CdfgGraph *g, int32_t node, int32_t attr) {
    int q = cdfg_get_int(g, node, attr);
    if (q == CDFG_QUAL_CONST || q == CDFG_QUAL_VOLATILE) cdfg_set_int(g, node, attr, 0);
}

// A copy of the declaration under the name, with its storage class and typedef link.
int32_t copy_with_class(CdfgGraph *g, int32_t decl, const char *name) {
    int32_t c = cdx_copy_declaration(g, decl, name);
    if (int cls = cdfg_get_int(g, decl, CfgDecl_CLASS)) cdfg_set_int(g, c, CfgDecl_CLASS, cls);
    if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, t);
    return c;
}

// Gives a variable that is about to be retyped a partner that keeps the plain type. It has to run
// before the new type text is written, or the copy would carry that text too.
void make_shadow(CdfgGraph *g, SimDeclRecord *r) {
    std::string name = std::string(kShadowPrefix) + (r->name ? r->name : "");
    int32_t copy = copy_with_class(g, r->decl, name.c_str());
    // The plain variable stays volatile: plain code keeps taking its address
    // as a pointer to volatile data.
    if (cdfg_get_int(g, r->decl, CfgDecl_QUALITI) == CDFG_QUAL_VOLATILE)
        cdfg_set_int(g, copy, CfgDecl_QUALITI, CDFG_QUAL_VOLATILE);
    if (int32_t init = cdfg_get_node(g, r->decl, CfgDecl_INIT)) {
        int32_t ic = cdx_copy_subtree(g, init);
        cdfg_set_node(g, copy, CfgDecl_INIT, ic);
        // The copied initialiser must name the copy as its parent; sim_allocation_receiver, for
        // one, climbs these links to find the declaration.
        cdfg_set_prev(g, ic, copy);
    }
    r->partner_decl = copy;
    if (r->is_arg && r->owner_function) {
        // The partner of a parameter becomes a local variable, and a local array needs its sizes.
        // If one dimension has none, all dimensions turn into pointer levels: int a[][4] with 0
        // pointers and 2 dimensions ends with 2 pointers and 0 dimensions.
        bool unsized = false;
        for (int32_t d = cdfg_get_node(g, copy, CfgDecl_DIMNODE); d; d = cdfg_next(g, d))
            if (!cdfg_get_node(g, d, DfgDim_NODE)) unsized = true;
        if (unsized) {
            cdfg_set_int(g, copy, CfgDecl_POINTERCNT,
                         cdfg_get_int(g, copy, CfgDecl_POINTERCNT) + cdfg_get_int(g, copy, CfgDecl_DIMCNT));
            cdfg_set_node(g, copy, CfgDecl_DIMNODE, 0);
            cdfg_set_int(g, copy, CfgDecl_DIMCNT, 0);
        }
        int32_t f = r->owner_function;
        int32_t first = cdfg_get_node(g, f, CfgFunc_DECLARE);
        // Puts the copy at the head of the function's declarations. The first node of a chain has
        // its parent as prev, hence the function here and the copy for the former first node.
        cdfg_set_next(g, copy, first);
        if (first) cdfg_set_prev(g, first, copy);
        cdfg_set_node(g, f, CfgFunc_DECLARE, copy);
        cdfg_set_prev(g, copy, f);
        // A class the parameter already had is kept; otherwise the local copy becomes static.
        if (!cdfg_get_int(g, copy, CfgDecl_CLASS)) cdfg_set_int(g, copy, CfgDecl_CLASS, CDFG_CLASS_STATIC);
        return;
    }
    cdfg_insert_after(g, r->decl, copy);
    // For a global the names are exchanged: the retyped g becomes _bvntmp_g and the plain copy is
    // called g. For a local x it stays the other way round, with the copy named _bvntmp_x. The old
    // name is saved first because the next line overwrites it.
    if (r->is_global) {
        // Unconverted code keeps the plain variable under the global's name.
        std::string plain = cdfg_get_string(g, r->decl, CfgDecl_NAME) ? cdfg_get_string(g, r->decl, CfgDecl_NAME) : "";
        cdfg_set_string(g, r->decl, CfgDecl_NAME, name.c_str());
        cdfg_set_string(g, copy, CfgDecl_NAME, plain.c_str());
    }
}

void retype_record(CdfgGraph *g, SimDeclRecord *r) {
    if (!r->decl) return;
    // Struct members, function returns and constants get no partner, and a record that already has
    // one is not given a second.
    if (!r->struct_owner && !r->partner_decl && !r->is_return && !r->is_const) make_shadow(g, r);
    bool is_struct = cdfg_get_int(g, r->decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    const char *text = nullptr;
    if (!is_struct) {
        text = sim_record_type_text(r);
        cdfg_set_string(g, r->decl, CfgDecl_TYPESTR, text);
        clear_qualifier(g, r->decl, CfgDecl_QUALITI);
    }
    // For a member the variable that contains it is entered, since that is what an extern
    // declaration names. An empty text means that the type is a struct.
    if (r->is_global) extern_table.emplace_back(r->struct_owner ? r->struct_owner : r->decl, text ? text : "");
    int32_t owner = r->struct_owner;
    if (owner && cdfg_get_int(g, owner, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        auto *owner_record = static_cast<SimDeclRecord *>(cdfg_user(g, owner));
        // The owner of such a floating call keeps its qualifier and is not handed to the struct
        // types.
        if (owner_record && owner_record->floating_call && owner_record->shift_mode == 3) return;
        clear_qualifier(g, owner, CfgDecl_QUALITI);
        sim_struct_type_of_decl(g, owner);
    }
}

// A retyped global may have been renamed by make_shadow, so both the current name and the one in
// its record are compared. An extern g thus still finds the entry now named _bvntmp_g.
const std::pair<int32_t, std::string> *extern_entry(CdfgGraph *g, const char *name) {
    if (!name) return nullptr;
    for (const auto &e : extern_table) {
        const char *current = cdfg_get_string(g, e.first, CfgDecl_NAME);
        auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, e.first));
        if ((current && !std::strcmp(current, name)) || (r && r->name && !std::strcmp(r->name, name))) return &e;
    }
    return nullptr;
}

// Splits an extern declaration in two: this one follows the retyped variable, and the copy goes on
// declaring the plain one.
void redeclare_extern(CdfgGraph *g, int32_t decl) {
    if (cdfg_kind(g, decl) != CFG_DECLARE || cdfg_get_int(g, decl, CfgDecl_CLASS) != CDFG_CLASS_EXTERN) return;
    const auto *entry = extern_entry(g, cdfg_get_string(g, decl, CfgDecl_NAME));
    if (!entry) return;
    // Copied before the changes below, so the copy keeps the plain name and type.
    int32_t copy = copy_with_class(g, decl, nullptr);
    // Only collected here. Linked in at once, the copy would be met by the same walk, match the
    // table again and be split without end.
    extern_copies.push_back(copy);
    std::string name = cdfg_get_string(g, entry->first, CfgDecl_NAME) ? cdfg_get_string(g, entry->first, CfgDecl_NAME) : "";
    cdfg_set_string(g, decl, CfgDecl_NAME, name.c_str());
    // Each extern declaration takes the qualifier of the definition it
    // names, or the compiler sees two different variables: the simulation
    // copy is written by its binds, so it lost its const where it was defined.
    cdfg_set_int(g, decl, CfgDecl_QUALITI, cdfg_get_int(g, entry->first, CfgDecl_QUALITI));
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, entry->first));
    int32_t plain = r ? r->partner_decl : 0;
    // Without a plain partner the copy ends up with no qualifier.
    cdfg_set_int(g, copy, CfgDecl_QUALITI, plain ? cdfg_get_int(g, plain, CfgDecl_QUALITI) : 0);
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        if (!entry->second.empty()) cdfg_set_string(g, decl, CfgDecl_TYPESTR, entry->second.c_str());
    } else {
        sim_struct_type_of_decl(g, decl);
    }
}

// Runs when a chain has been walked to its end. Clearing the list keeps the copies of one chain
// out of the next.
void append_extern_copies(CdfgGraph *g, int32_t first) {
    if (extern_copies.empty()) return;
    int32_t last = cdx_chain_last(g, first);
    for (int32_t c : extern_copies) {
        cdfg_set_next(g, last, c);
        cdfg_set_prev(g, c, last);
        last = c;
    }
    extern_copies.clear();
}

// ---- The walks --------------------------------------------------------------------------

struct DeclChainWalk {
    SimNodeAction action;
    SimNodeAction chain_done;
};

void walk_decl_chain(CdfgGraph *g, int32_t first, const DeclChainWalk &w) {
    // An empty chain gets no chain_done call either, so that step can count on a first node.
    if (!first) return;
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) w.action(g, d);
    if (w.chain_done) w.chain_done(g, first);
}

// Statements: declaration blocks and the bodies of if, case and loop.
template <typename Fn> void walk_bodies(CdfgGraph *g, int32_t first, Fn on_block) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: on_block(cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_IF:
            // The then and else parts are siblings that keep their statements in different
            // attributes, so the kind decides which one is read.
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b))
                walk_bodies(g, cdfg_get_node(g, b, int32_t(cdfg_kind(g, b) == CFG_IF_THEN ? int(CfgIfThen_CFG) : int(CfgIfElse_CFG))),
                            on_block);
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                walk_bodies(g, cdfg_get_node(g, item, CfgCaseItem_CFG), on_block);
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part))
                if (cdfg_kind(g, part) == CFG_LOOP_STAT) walk_bodies(g, cdfg_get_node(g, part, CfgLoopStat_CFG), on_block);
            break;
        default: break;
        }
    }
}

template <typename Fn> void for_each_file(CdfgGraph *g, Fn fn) {
    for (int32_t file = cdfg_get_node(g, cdfg_find_root(g), CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        if (cdfg_kind(g, file) == CFG_FILEINFO) fn(file);
}

void protos_in_chain(CdfgGraph *g, int32_t first, SimNodeAction action) {
    for (int32_t n = first; n; n = cdfg_next(g, n))
        if (cdfg_kind(g, n) == CFG_PROTO_FUNC) action(g, n);
}

// ---- Function returns and prototypes ----------------------------------------------------

const char *struct_tag(CdfgGraph *g, int32_t node) {
    if (cdfg_kind(g, node) == CFG_STRUCT_DEF) node = cdfg_get_node(g, node, CfgStructDef_STRUCT);
    return node && cdfg_kind(g, node) == CFG_STRUCT ? cdfg_get_string(g, node, CfgStruct_TAGNAME) : nullptr;
}

// A function returning "struct P" holds a struct node of its own: it takes
// the type of its file's definition with the same tag.
SimStructType *struct_type_by_tag(CdfgGraph *g, int32_t function, int32_t struct_node) {
    const char *tag = struct_tag(g, struct_node), *file = cdfg_file_name(g, function);
    // Without both tag and file no match is possible. The file is part of it because two sources
    // may define different structs under one tag.
    if (!tag || !file) return nullptr;
    for (int i = 0; i < sim_struct_type_count(); ++i) {
        SimStructType *t = sim_struct_type_at(i);
        const char *other = struct_tag(g, t->definition), *other_file = cdfg_file_name(g, t->definition);
        if (other && other_file && !std::strcmp(other, tag) && !std::strcmp(other_file, file)) return t;
    }
    return nullptr;
}

// Tries the typedef, then the definition, and compares tags last, since that is the loosest match.
SimStructType *type_of_function(CdfgGraph *g, int32_t function) {
    SimStructType *t = sim_struct_type_find_by_typedef(cdfg_get_node(g, function, CfgFunc_TYPEDEFLINK));
    if (!t) t = sim_struct_type_find_by_def(cdfg_get_node(g, function, CfgFunc_RETDECL));
    if (!t) t = struct_type_by_tag(g, function, cdfg_get_node(g, function, CfgFunc_RETDECL));
    return t;
}

// Enters the function in return_table in every case, because its prototypes need their arguments
// adapted even if the return type stays. An empty text says that there is no type text to pass on.
void retype_function_return(CdfgGraph *g, int32_t f) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, f));
    if (!r) {
        return_table.emplace_back(f, "");
        return;
    }
    if (r->valtype == DECL_VALTYPE_STRUCT) {
        return_table.emplace_back(f, "");
        // The return type is not changed yet: the function is registered as a user and redirected
        // once the struct copy exists.
        if (SimStructType *t = type_of_function(g, f)) sim_struct_type_add_user(t, f);
        return;
    }
    const char *text = sim_valtype_is_float(r->valtype) ? "bvn_Fixed" : r->is_unsigned ? "bvn_UInt" : "bvn_Int";
    cdfg_set_string(g, f, CfgFunc_TYPESTR, text);
    return_table.emplace_back(f, text);
}

// A static prototype in another source file belongs to a different function of the same name. With
// the function in a.c, a static prototype in b.c gives true, but one in a.h gives false, as a
// header can be included by a.c.
bool static_of_other_source(CdfgGraph *g, int32_t proto, int32_t function) {
    if (cdfg_get_int(g, proto, CfgFunc_CLASS) != CDFG_CLASS_STATIC) return false;
    const char *pf = cdfg_file_name(g, proto), *ff = cdfg_file_name(g, function);
    if (!pf || !ff || !std::strcmp(pf, ff)) return false;
    const char *dot = std::strchr(pf, '.');
    return dot && std::strcmp(dot, ".h") != 0;
}

// Brings a prototype in line with its function, found by name in return_table. That table must be
// complete by then, since a prototype can come before the definition.
void retype_prototype(CdfgGraph *g, int32_t p) {
    const char *name = cdfg_get_string(g, p, CfgFunc_NAME);
    const std::pair<int32_t, std::string> *entry = nullptr;
    for (const auto &e : return_table) {
        const char *fn = cdfg_get_string(g, e.first, CfgFunc_NAME);
        if (name && fn && !std::strcmp(name, fn)) {
            entry = &e;
            break;
        }
    }
    if (!entry || static_of_other_source(g, p, entry->first)) return;
    if (!entry->second.empty()) cdfg_set_string(g, p, CfgFunc_TYPESTR, entry->second.c_str());
    else if (SimStructType *t = type_of_function(g, entry->first)) sim_struct_type_add_user(t, p);
    // Arguments are paired by position and the loop stops at the shorter list, so a prototype
    // without arguments is left as it is.
    int32_t pa = cdfg_get_node(g, p, CfgFunc_ARGLIST), fa = cdfg_get_node(g, entry->first, CfgFunc_ARGLIST);
    for (; pa && fa; pa = cdfg_next(g, pa), fa = cdfg_next(g, fa)) {
        // Taken from the function's own argument, which has its new text because the records were
        // retyped earlier.
        if (const char *text = cdfg_get_string(g, fa, CfgDecl_TYPESTR)) {
            std::string copy = text;
            cdfg_set_string(g, pa, CfgDecl_TYPESTR, copy.c_str());
            // A const left on the prototype would no longer agree with the function, whose
            // argument lost it in retype_record.
            if (cdfg_get_int(g, pa, CfgDecl_QUALITI) == CDFG_QUAL_CONST) cdfg_set_int(g, pa, CfgDecl_QUALITI, 0);
        } else if (cdfg_get_int(g, pa, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            int32_t tdef = cdfg_get_node(g, pa, CfgDecl_TYPEDEFLINK);
            int32_t def = cdfg_get_node(g, pa, CfgDecl_STRUCTORGNODE);
            int32_t sn = cdfg_get_node(g, pa, CfgDecl_STRUCTNODE);
            SimStructType *t = sim_struct_type_find_by_typedef(tdef);
            // Remembers the definition tried last. If none of the lookups succeeds, the new struct
            // type is created from it.
            int32_t last_def = def;
            if (!t) t = sim_struct_type_find_by_def(def);
            if (!t && sn) t = sim_struct_type_find_by_def(last_def = sn);
            if (!t && tdef) t = sim_struct_type_find_by_def(last_def = cdfg_get_node(g, tdef, CfgTDef_STRUCTNODE));
            if (!t) t = sim_struct_type_new(tdef, last_def, sn, 0);
            sim_struct_type_add_user(t, pa);
            if (cdfg_get_int(g, pa, CfgDecl_QUALITI) == CDFG_QUAL_CONST) cdfg_set_int(g, pa, CfgDecl_QUALITI, 0);
        }
    }
}

void free_return_table() { return_table.clear(); }

// ---- Struct copies ------------------------------------------------------------------------

void set_prefixed(CdfgGraph *g, int32_t node, int32_t attr, const char *prefix) {
    const char *old = cdfg_get_string(g, node, attr);
    if (!old) return;
    std::string name = std::string(prefix) + old;
    cdfg_set_string(g, node, attr, name.c_str());
}

// Changes a copied struct in place: struct P becomes struct _bvn_P, plain members get the new type
// texts and struct members lead to the copies of their own types.
void retype_struct_copy(CdfgGraph *g, int32_t copy) {
    set_prefixed(g, copy, CfgStruct_TAGNAME, "_bvn_");
    for (int32_t m = cdfg_get_node(g, copy, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
            // A text already present stays, since retype_record may have chosen it from the record
            // and not from the value type.
            if (!cdfg_get_string(g, m, CfgDecl_TYPESTR))
                cdfg_set_string(g, m, CfgDecl_TYPESTR,
                                sim_type_text_of(cdfg_get_int(g, m, CfgDecl_VALTYPE), cdfg_get_int(g, m, CfgDecl_SIGNED)));
            continue;
        }
        int32_t def = cdfg_get_node(g, m, CfgDecl_STRUCTORGNODE);
        int32_t tdef = cdfg_get_node(g, m, CfgDecl_TYPEDEFLINK);
        int32_t sn = cdfg_get_node(g, m, CfgDecl_STRUCTNODE);
        // A struct defined inside this one has no copy of its own elsewhere. Its node is converted
        // here, by recursion, and wrapped in a new definition node for the member to refer to.
        if (def && sim_is_nested_struct_def(g, def) && sn) {
            retype_struct_copy(g, sn);
            int32_t holder = cdx_create_node_like(g, CFG_STRUCT_DEF, sn);
            cdfg_set_node(g, holder, CfgStructDef_STRUCT, sn);
            cdfg_set_node(g, m, CfgDecl_STRUCTORGNODE, holder);
            continue;
        }
        // With neither typedef nor definition there is nothing to look a type up by, and the
        // member is left alone.
        if (tdef || def) sim_point_member_at_copy(g, m, tdef, def, sn);
    }
}

// The attribute that holds the struct differs by node kind. A kind not listed is reported and left
// unchanged.
void point_user_at_struct(CdfgGraph *g, int32_t user, int32_t struct_copy) {
    switch (cdfg_kind(g, user)) {
    case CFG_FUNCTION:
    case CFG_PROTO_FUNC: cdfg_set_node(g, user, CfgFunc_RETDECL, struct_copy); break;
    case DFG_SPEC: cdfg_set_node(g, user, DfgSpec_STRUCTNODE, struct_copy); break;
    case CFG_DECLARE: cdfg_set_node(g, user, CfgDecl_STRUCTORGNODE, struct_copy); break;
    default: std::printf("  New struct illegal node\n"); break;
    }
}

// Makes the converted twin of a struct and redirects the registered users to it.
void make_struct_copy(CdfgGraph *g, SimStructType *t) {
    if (!t->definition) return;
    int32_t source = t->struct_node ? t->struct_node : t->definition;
    int32_t copy = sim_copy_node_alone(g, source);
    // Comes before the users are redirected. In struct P { struct P *next; } the member finds its
    // type without a copy yet and is added to users, so the loop below points it at the copy too.
    retype_struct_copy(g, copy);
    sim_link_after_chain(g, t->definition, copy);
    t->copy = copy;
    for (size_t i = 0; i < t->users.size(); ++i) point_user_at_struct(g, t->users[i], copy);
}

// Copies both struct and typedef: typedef struct P {...} T gains _bvn_P and _bvn_T, with the new
// typedef leading to the new struct.
void make_typedef_copy(CdfgGraph *g, SimStructType *t) {
    if (!t->definition) return;
    int32_t source = t->struct_node ? t->struct_node : t->definition;
    int32_t copy = sim_copy_node_alone(g, source);
    // The node copied may lack the tag that the definition has. It is filled in before
    // retype_struct_copy, which then adds the prefix.
    if (!cdfg_get_string(g, copy, CfgStruct_TAGNAME))
        if (const char *tag = cdfg_get_string(g, t->definition, CfgStruct_TAGNAME)) {
            std::string keep = tag;
            cdfg_set_string(g, copy, CfgStruct_TAGNAME, keep.c_str());
        }
    retype_struct_copy(g, copy);
    sim_link_after_chain(g, t->definition, copy);
    int32_t tcopy = sim_copy_node_alone(g, t->typedef_link);
    set_prefixed(g, tcopy, CfgTDef_NAME, "_bvn_");
    sim_link_after_chain(g, t->typedef_link, tcopy);
    cdfg_set_node(g, tcopy, CfgTDef_STRUCTNODE, copy);
    // For a type with a typedef, copy is the typedef node and not the struct;
    // sim_point_member_at_copy tells the two apart by typedef_link.
    t->copy = tcopy;
    for (size_t i = 0; i < t->users.size(); ++i) {
        int32_t user = t->users[i];
        int32_t attr = sim_typedef_attr_of(g, user);
        // Users that refer to the type by its typedef get the new typedef; the others are pointed
        // straight at the struct copy.
        if (attr && cdfg_get_node(g, user, attr)) cdfg_set_node(g, user, attr, tcopy);
        else point_user_at_struct(g, user, copy);
    }
}

} // namespace

// Works whatever the order of copying: if the member's type already has a copy the member is
// redirected at once, otherwise it is registered as a user and redirected when the copy is made.
// An unknown type is created with the member as its first user.
void sim_point_member_at_copy(CdfgGraph *g, int32_t m, int32_t tdef, int32_t def, int32_t sn) {
    SimStructType *t = sim_struct_type_find_by_typedef(tdef);
    if (!t) t = sim_struct_type_find_by_def(def);
    if (!t) t = sim_struct_type_find_by_node(sn);
    if (!t) {
        sim_struct_type_add_user(sim_struct_type_new(tdef, def, sn, 0), m);
    } else if (t->copy && !t->typedef_link) {
        cdfg_set_node(g, m, CfgDecl_STRUCTORGNODE, t->copy);
        cdfg_set_node(g, m, CfgDecl_STRUCTNODE, t->copy);
    } else if (t->copy) {
        cdfg_set_node(g, m, CfgDecl_TYPEDEFLINK, t->copy);
    } else {
        sim_struct_type_add_user(t, m);
    }
}

// Detaches the node from its siblings while it is copied, so that the copy does not take the rest
// of the chain along. The link must be restored, or the original chain would end here.
int32_t sim_copy_node_alone(CdfgGraph *g, int32_t node) {
    int32_t next = cdfg_next(g, node);
    cdfg_set_next(g, node, 0);
    int32_t copy = cdx_copy_subtree(g, node);
    cdfg_set_next(g, node, next);
    return copy;
}

// Any node of the chain will do as the second argument, as the end is looked up from it. The new
// node must not be in the chain yet, and its own next link is dropped.
void sim_link_after_chain(CdfgGraph *g, int32_t member_of_chain, int32_t node) {
    int32_t last = cdx_chain_last(g, member_of_chain);
    cdfg_set_next(g, last, node);
    cdfg_set_prev(g, node, last);
    cdfg_set_next(g, node, 0);
}

// ---- Texts -----------------------------------------------------------------------------------

const char *sim_type_text_of(int valtype, int sign) {
    if (sim_valtype_is_float(valtype)) return "bvn_Fixed";
    return sign == DECL_UNSIGNED ? "bvn_UInt" : "bvn_Int";
}

// Goes by the flags in the record and not by the value type in the graph, so the two functions can
// differ for one variable.
const char *sim_record_type_text(const SimDeclRecord *r) {
    if (r->is_float) return "bvn_Fixed";
    return r->is_unsigned ? "bvn_UInt" : "bvn_Int";
}

// ---- Walks ------------------------------------------------------------------------------------

void sim_retype_extern_decls(CdfgGraph *g, SimNodeAction action, SimNodeAction chain_done) {
    DeclChainWalk w{action, chain_done};
    for_each_file(g, [&](int32_t file) {
        for (int32_t el = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); el; el = cdfg_next(g, el)) {
            if (cdfg_kind(g, el) == CFG_FUNCTION) {
                walk_decl_chain(g, cdfg_get_node(g, el, CfgFunc_DECLARE), w);
                walk_bodies(g, cdfg_get_node(g, el, CfgFunc_STARTCFG),
                            [&](int32_t first) { walk_decl_chain(g, first, w); });
            } else if (cdfg_kind(g, el) == CFG_DECLARE_DEF) {
                walk_decl_chain(g, cdfg_get_node(g, el, CfgDeclDef_DECL), w);
            }
        }
    });
}

// Looks in the places where a prototype can stand: between the elements of a file, in declaration
// blocks, among a function's declarations and in the top statement chain of its body.
void sim_protowalk_decls(CdfgGraph *g, SimNodeAction action) {
    for_each_file(g, [&](int32_t file) {
        int32_t elements = cdfg_get_node(g, file, CfgFileinfo_ELEMENT);
        protos_in_chain(g, elements, action);
        for (int32_t el = elements; el; el = cdfg_next(g, el)) {
            if (cdfg_kind(g, el) == CFG_DECLARE_DEF) {
                protos_in_chain(g, cdfg_get_node(g, el, CfgDeclDef_DECL), action);
            } else if (cdfg_kind(g, el) == CFG_FUNCTION) {
                protos_in_chain(g, cdfg_get_node(g, el, CfgFunc_DECLARE), action);
                int32_t body = cdfg_get_node(g, el, CfgFunc_STARTCFG);
                protos_in_chain(g, body, action);
                walk_bodies(g, body, [&](int32_t first) { protos_in_chain(g, first, action); });
            }
        }
    });
}

// Functions of all files come first, then the prototypes, because proto_action needs what action
// gathered, even from a later file. done runs last and can drop that data.
void sim_retype_function_returns(CdfgGraph *g, InfoTable *info, SimNodeAction action, SimNodeAction proto_action,
                                 void (*done)()) {
    for_each_file(g, [&](int32_t file) {
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            // Functions that the info table does not list under this file are not converted, so
            // their prototypes keep their types too.
            if (cdfg_kind(g, f) == CFG_FUNCTION && name && file_name && inf_has_function(info, name, file_name))
                action(g, f);
        }
    });
    sim_protowalk_decls(g, proto_action);
    if (done) done();
}

// ---- This tool's pass ---------------------------------------------------------------------------

int sim_change_declare_types(CdfgGraph *g, InfoTable *info) {

    // The records come first: they fill extern_table and write the argument texts that the
    // prototypes copy later.
    for (SimDeclRecord *list : {sim_decl_list, sim_temp_list})
        for (SimDeclRecord *r = list; r; r = r->next) retype_record(g, r);
    sim_retype_extern_decls(g, redeclare_extern, append_extern_copies);
    // The extern walk was the last reader; emptying the table keeps a second call from matching
    // old entries.
    extern_table.clear();
    sim_retype_function_returns(g, info, retype_function_return, retype_prototype, free_return_table);
    return 0;
}

// Retypes a cast. A plain type gets its text directly, while a struct cast is registered as a user
// and gets its new struct when the copies are made.
int sim_retype_cast(CdfgGraph *g, int32_t cast) {
    if (cdfg_get_int(g, cast, DfgSpec_VALTYPE) == DECL_VALTYPE_STRUCT) {
        // System structs keep their type, and the cast keeps its qualifier as well, because this
        // returns before it is cleared.
        if (sim_struct_from_system_header(g, cast)) return 0;
        int32_t tdef = cdfg_get_node(g, cast, DfgSpec_TYPEDEFLINK);
        int32_t sn = cdfg_get_node(g, cast, DfgSpec_STRUCTNODE);
        SimStructType *t = sim_struct_type_find_by_typedef(tdef);
        if (!t) t = sim_struct_type_find_by_def(sn);
        if (!t) t = sim_struct_type_new(tdef, sn, 0, 0);
        sim_struct_type_add_user(t, cast);
    } else {
        cdfg_set_string(g, cast, DfgSpec_TYPESTR,
                        sim_type_text_of(cdfg_get_int(g, cast, DfgSpec_VALTYPE), cdfg_get_int(g, cast, DfgSpec_SIGNED)));
    }
    clear_qualifier(g, cast, DfgSpec_QUALITI);
    return 0;
}

// Redirects the users registered so far, so it belongs after sim_change_declare_types and
// sim_retype_cast have added theirs.
void sim_make_struct_copies(CdfgGraph *g) { sim_walk_struct_types(g, make_struct_copy, make_typedef_copy); }
