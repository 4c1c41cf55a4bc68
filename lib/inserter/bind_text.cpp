// Text statements, shadow transfers, the stack push and pop, and the bind
// statements that tie converted variables to the simulation run-time.
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_walk_util.h"

// The number written between the parentheses of the generated ToShadowData calls.
int sim_shadow_argument = 0;
// The number of the next generated loop variable. It goes up for each loop opened and down for
// each one closed, so nested loops get different names and neighbouring ones reuse them.
int sim_shadow_loop_counter = 0;
// Chooses how bind_names pairs the two sides: 0 binds the name to its prefixed shadow, 1 binds a
// copy to the declaration it stands for, 2 binds the prefixed name to the plain one.
int sim_bind_naming_mode = 0;
// While nonzero, sim_insert_decl_binds passes over declarations whose record is global.
int sim_bind_skip_global = 0;

namespace {

const char kShadowPrefix[] = "_bvntmp_";
// Must equal the length of the prefix above, since it drives both the comparison and the cut.
constexpr size_t kShadowPrefixLen = 8;

// While set, the struct pairs of a return value make only member binds.
int members_only = 0;
// The member's path in the shadow struct while its bind is built; empty otherwise.
std::string current_shadow_path;

std::string str(const char *s) { return s ? s : ""; }

std::string decl_name(CdfgGraph *g, int32_t decl) { return str(cdfg_get_string(g, decl, CfgDecl_NAME)); }

bool has_prefix(const std::string &s) { return s.compare(0, kShadowPrefixLen, kShadowPrefix) == 0; }

// The name without the shadow prefix, where it really has one.
std::string unprefixed(const std::string &s) { return has_prefix(s) ? s.substr(kShadowPrefixLen) : s; }

std::string stars(int n) { return n > 0 ? std::string(n, '*') : ""; }

// "(" and depth-1 asterisks in front of the name: (*x)->
std::string deref_prefix(int depth, const std::string &name) {
    // A depth of 2 turns x into (*x) and a depth of 3 into (**x); the caller's "->" takes the last
    // level.
    std::string text(1, '(');
    text += stars(depth - 1);
    text += name;
    text += ')';
    return text;
}

// Array dimensions count like pointer levels, because an array name decays to a pointer in the
// generated text: float *a[4] has depth 2.
int pointer_depth(CdfgGraph *g, int32_t decl) {
    return cdfg_get_int(g, decl, CfgDecl_POINTERCNT) + cdfg_get_int(g, decl, CfgDecl_DIMCNT);
}

bool is_struct(CdfgGraph *g, int32_t decl) { return cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT; }

SimDeclRecord *record_of(CdfgGraph *g, int32_t decl) { return sim_record_of(g, decl); }

int32_t flagged(CdfgGraph *g, const std::string &text) { return sim_make_text_stmt(g, text.c_str(), 1); }

// The position goes to the statement and to the operation inside it; with position 0 both keep
// what they were made with.
int32_t plain(CdfgGraph *g, const std::string &text, int32_t position) {
    int32_t s = sim_make_text_stmt(g, text.c_str(), 0);
    if (position) {
        cdx_copy_position(g, s, position);
        cdx_copy_position(g, cdfg_get_node(g, s, DfgOpeman_OPE), position);
    }
    return s;
}

// For "_bvn_i", 0 and 4 the text is for( int _bvn_i0 = 0; _bvn_i0 < 4; _bvn_i0++ ){ and the caller
// has to append the closing brace as a statement of its own.
std::string loop_open(const char *var, int n, int count) {
    return "for( int " + std::string(var) + std::to_string(n) + " = 0; " + var + std::to_string(n) + " < " +
           std::to_string(count) + "; " + var + std::to_string(n) + "++ ){\n";
}

std::string transfer_call(int direction) {
    return direction ? "FromShadowData(0)" : "ToShadowData(" + std::to_string(sim_shadow_argument) + ")";
}

// Sets `attr`-or-next of `holder` that points at `old` to `now`.
void relink(CdfgGraph *g, int32_t holder, int32_t old, int32_t now) {
    // A datapath holds its list in an attribute, so its own next link, which leads to the
    // following statement, must stay untouched.
    if (cdfg_kind(g, holder) == CFG_STATE_DATAPATH) {
        cdfg_set_node(g, holder, CfgDatapath_OPELIST, now);
        return;
    }
    if (cdfg_next(g, holder) == old) {
        cdfg_set_next(g, holder, now);
        return;
    }
    // The first operation of a return, condition or loop-part list.
    for (int32_t i = 1, n = cdfg_attr_count(g, holder); i <= n; ++i) {
        // Only node attributes can hold the link; the positions of the attributes count from 1.
        if (cdfg_attr_kind_at(g, holder, i) != ATTR_NODE) continue;
        int32_t id = cdfg_attr_id_at(g, holder, i);
        if (cdfg_get_node(g, holder, id) == old) {
            cdfg_set_node(g, holder, id, now);
            return;
        }
    }
    cdfg_set_next(g, holder, now);
}

} // namespace

// ---- Text statements ----------------------------------------------------------------------

int32_t sim_make_text_op(CdfgGraph *g, int32_t node, const char *text) {
    // The operation is made first: node numbers follow creation order.
    int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, node);
    int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, node);
    cdfg_set_string(g, var, DfgPort_NAME, text);
    cdfg_set_node(g, op, DfgOpeman_OPE, var);
    // The first node of a list points back at its holder, which is how relink later finds the
    // place to change.
    cdfg_set_prev(g, var, op);
    return op;
}

// Links the whole chain starting at first. With after set it goes behind the last element of op's
// chain, not directly behind op; otherwise it goes directly in front of op. Nothing happens when
// either node is 0.
void sim_insert_stmts(CdfgGraph *g, int32_t op, int32_t first, int after) {
    if (!first || !op) return;
    int32_t last = cdx_chain_last(g, first);
    if (after) {
        int32_t end = cdx_chain_last(g, op);
        cdfg_set_next(g, end, first);
        cdfg_set_prev(g, first, end);
        return;
    }
    // The old predecessor is read and relinked while op still points back at it; setting op's back
    // link first would lose the holder.
    int32_t before = cdfg_prev(g, op);
    if (before) relink(g, before, op, first);
    cdfg_set_prev(g, first, before);
    cdfg_set_next(g, last, op);
    cdfg_set_prev(g, op, last);
}

namespace {

// Forms the call by depth: x.call for 0, x->call for 1, (*x)->call for 2.
std::string transfer_text(CdfgGraph *g, int32_t decl, const char *call) {
    std::string name = decl_name(g, decl);
    int p = pointer_depth(g, decl);
    if (p <= 0) return name + "." + call;
    if (p == 1) return name + "->" + call;
    return deref_prefix(p, name) + "->" + call;
}

void insert_transfer(CdfgGraph *g, int32_t decl, int32_t op, int after, const std::string &call) {
    int32_t s = sim_make_text_op(g, op, transfer_text(g, decl, call.c_str()).c_str());
    sim_insert_stmts(g, op, s, after);
}

} // namespace

std::string sim_transfer_text(CdfgGraph *g, int32_t decl, int direction) {
    return transfer_text(g, decl, transfer_call(direction).c_str());
}

void sim_insert_to_shadow(CdfgGraph *g, int32_t decl, int32_t op, int after) {
    insert_transfer(g, decl, op, after, "ToShadowData(" + std::to_string(sim_shadow_argument) + ")");
}

void sim_insert_from_shadow(CdfgGraph *g, int32_t decl, int32_t op, int after, int n) {
    insert_transfer(g, decl, op, after, "FromShadowData(" + std::to_string(n) + ")");
}

// Builds the transfers of one struct as a chain: a loop head per array dimension, the members'
// statements, then the closing braces. A struct s with two dimensions continues as
// s[_bvn_i0][_bvn_i1] when the counter starts at 0. Calls itself through
// sim_make_shadow_stmts_members for nested structs.
int32_t sim_make_shadow_stmts(CdfgGraph *g, int32_t decl, int direction, const char *path, int arrow) {
    std::string p = path && *path ? std::string(path) + (arrow > 0 ? "->" : ".") + decl_name(g, decl) : decl_name(g, decl);
    int32_t dims = cdfg_get_node(g, decl, CfgDecl_DIMNODE);
    // Once indexed, an array element is reached with "."; without dimensions the pointer count
    // decides between "." and "->".
    int separator = dims ? 0 : cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    int32_t first = 0, last = 0;
    int opened = 0;
    for (int32_t d = dims; d; d = cdfg_next(g, d)) {
        int n = sim_shadow_loop_counter;
        sim_chain_append(g, first, last, flagged(g, loop_open("_bvn_i", n, cdfg_get_int(g, d, DfgDim_CNT))));
        p += "[_bvn_i" + std::to_string(n) + "]";
        ++sim_shadow_loop_counter;
        ++opened;
    }
    int32_t sn = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    sim_chain_append(g, first, last,
                 sim_make_shadow_stmts_members(g, cdfg_get_node(g, sn, CfgStruct_MEMBER), direction, p.c_str(), separator));
    // One brace for each loop opened above, which also brings the counter back to its value on
    // entry.
    for (; opened > 0; --opened) {
        sim_chain_append(g, first, last, flagged(g, "}\n"));
        --sim_shadow_loop_counter;
    }
    return first;
}

int32_t sim_make_shadow_stmts_members(CdfgGraph *g, int32_t first_member, int direction, const char *path, int arrow) {
    int32_t first = 0, last = 0;
    const std::string sep = arrow > 0 ? "->" : ".";
    for (int32_t m = first_member; m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (is_struct(g, m)) {
            // A pointer to a struct is not followed, so a type that points to itself cannot cause
            // endless recursion.
            if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0) continue;
            sim_chain_append(g, first, last, sim_make_shadow_stmts(g, m, direction, path, arrow));
            continue;
        }
        std::string target = str(path) + sep + decl_name(g, m);
        // A member that is an array or pointer is dereferenced down to one level: a with two
        // dimensions in s gives (*s.a)->.
        int q = pointer_depth(g, m);
        std::string text;
        if (q <= 0)
            text = target + "." + transfer_call(direction);
        else if (q == 1)
            text = target + "->" + transfer_call(direction);
        else
            text = deref_prefix(q, target) + "->" + transfer_call(direction);
        sim_chain_append(g, first, last, sim_make_text_stmt(g, text.c_str(), 0));
    }
    return first;
}

void sim_insert_shadow_stmts(CdfgGraph *g, int32_t decl, int32_t op, int direction, int after) {
    if (!record_of(g, decl)) return;
    // Each insertion starts a nest of its own, so its loop variables count from 0 again.
    sim_shadow_loop_counter = 0;
    int32_t first = sim_make_shadow_stmts(g, decl, direction, "", 0);
    sim_insert_stmts(g, op, first, after);
}

// The push is wrapped in a datapath because it stands as a statement at the top of the body; the
// pop below goes straight into the operation list behind op.
void sim_insert_stt_push(CdfgGraph *g, int32_t function) {
    int32_t dp = sim_datapath_holding(g, sim_make_text_stmt(g, "_BVNSIM_SttPush()", 0));
    sim_link_first_in_body(g, function, dp);
}

void sim_insert_stt_pop(CdfgGraph *g, int32_t op) {
    int32_t pop = sim_make_text_stmt(g, "_BVNSIM_SttPop()", 0);
    cdfg_insert_after(g, op, pop);
}

// ---- Bind statements -------------------------------------------------------------------------

namespace {

// Target and shadow operand of a bind whose record may stand under another
// name (a struct member's path); a scalar's shadow is an address.
void bind_names(CdfgGraph *g, const SimDeclRecord *r, const std::string &name, bool scalar, std::string &target,
                std::string &shadow) {
    // An array's name already gives an address, a scalar needs "&".
    const std::string amp = scalar ? "&" : "";
    // Constants and return values get a null shadow in every naming mode, so this test has to come
    // before the switch.
    if (r->is_const || r->is_return) {
        target = name;
        shadow = "(void*)NULL";
        return;
    }
    switch (sim_bind_naming_mode) {
    case 1: {
        // The shadow is the declaration the copy stands for.
        std::string s = !current_shadow_path.empty() ? current_shadow_path
                        : r->partner_decl          ? decl_name(g, r->partner_decl)
                                                   : name;
        target = name;
        shadow = "(void*)" + amp + unprefixed(s);
        return;
    }
    // Here the prefix moves to the target: x is bound as _bvntmp_x with the shadow (void*)&x. A
    // scalar argument copy uses its display name, when it has one, on both sides.
    case 2: {
        std::string base = scalar && r->is_arg_copy && r->display_name ? str(r->display_name) : name;
        target = kShadowPrefix + base;
        shadow = "(void*)" + amp + base;
        return;
    }
    // current_shadow_path already carries the prefix in this mode, added by addr_pairs_members, so
    // only a plain name gets it here.
    default:
        target = name;
        shadow = "(void*)" + amp + (current_shadow_path.empty() ? kShadowPrefix + name : current_shadow_path);
    }
}

// With variable number 5, overflow mode 1 and rounding mode 2, a float x in mode 0 gives x.bind(5,
// 1, 2, (void*)&_bvntmp_x). A record that is not float leaves the rounding mode out.
int32_t scalar_bind(CdfgGraph *g, const SimDeclRecord *r, const std::string &name) {
    std::string target, shadow;
    bind_names(g, r, name, true, target, shadow);
    std::string text = target + ".bind(" + std::to_string(r->var_no) + ", " + std::to_string(r->ovf_mode) + ", ";
    if (r->is_float) text += std::to_string(r->rnd_mode) + ", ";
    text += shadow + ")";
    return plain(g, text, r->decl);
}

int32_t array_bind(CdfgGraph *g, const SimDeclRecord *r, const std::string &name, int count, int dims) {
    std::string target, shadow;
    bind_names(g, r, name, false, target, shadow);
    // One dimension gives a->bind, two give (*a)->bind, so that the arrow reaches the first
    // element. The element count follows the variable number in the arguments.
    std::string text = (dims < 2 ? target : deref_prefix(dims, target)) + "->bind(" + std::to_string(r->var_no) + ", " +
                       std::to_string(count) + ", " + std::to_string(r->ovf_mode) + ", ";
    if (r->is_float) text += std::to_string(r->rnd_mode) + ", ";
    text += shadow + ")";
    return plain(g, text, r->decl);
}

int32_t addr_pairs_struct(CdfgGraph *g, int32_t d, const std::string &path, int arrow, const std::string &shadow_path,
                          int shadow_arrow, const std::string &shadow_root = "");

// Emits the address pair of the struct itself, then a bind for each member that has a record,
// keeping the target path and the shadow path in step. Nested structs go back through
// addr_pairs_struct.
int32_t addr_pairs_members(CdfgGraph *g, int32_t m0, const std::string &path, int arrow,
                           const std::string &shadow_path, int shadow_arrow) {
    int32_t first = 0, last = 0;
    bool plain_mode = sim_bind_naming_mode == 0;
    // A return value has no shadow, so there is no second address to pair and only its members are
    // bound.
    if (!members_only) {
        std::string text = "_BVNSIM_SttSetAddr((void*)" + std::string(arrow > 0 ? "" : "&") + path + ", (void*)" +
                           (shadow_arrow > 0 ? "" : "&") +
                           (plain_mode ? kShadowPrefix + shadow_path : unprefixed(shadow_path)) + ")";
        sim_chain_append(g, first, last, plain(g, text, m0));
    }
    for (int32_t m = m0; m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        std::string mname = decl_name(g, m);
        int pc = cdfg_get_int(g, m, CfgDecl_POINTERCNT);
        if (is_struct(g, m)) {
            if (pc <= 0) {
                sim_chain_append(g, first, last, addr_pairs_struct(g, m, path, 0, shadow_path, 0));
            } else if (!members_only) {
                // A struct pointer member gets one pair made of the pointer values themselves,
                // without "&", and what it points to is not walked.
                std::string sep = arrow > 0 ? "->" : ".";
                std::string text = "_BVNSIM_SttSetAddr((void*)" + path + sep + mname + ", (void*)" +
                                   (plain_mode ? kShadowPrefix + shadow_path : unprefixed(shadow_path)) + sep + mname +
                                   ")";
                sim_chain_append(g, first, last, plain(g, text, m));
            }
            continue;
        }
        const SimDeclRecord *r = record_of(g, m);
        if (!r || pc > 0) continue;
        std::string member_path = path + (arrow > 0 ? "->" : ".") + mname;
        // Handed to bind_names through the file-level variable, since the member's record knows
        // only its own name and not the path leading to it.
        current_shadow_path = shadow_path + (shadow_arrow > 0 ? "->" : ".") + mname;
        if (plain_mode) current_shadow_path = kShadowPrefix + current_shadow_path;
        // bind_names will put the prefix on in this mode, so a path that already has it would get
        // it twice: _bvntmp_s.a is cut to s.a and bound as _bvntmp_s.a with the shadow s.a.
        if (sim_bind_naming_mode == 2 && has_prefix(member_path)) {
            member_path = member_path.substr(kShadowPrefixLen);
            current_shadow_path = unprefixed(current_shadow_path);
        }
        int count = sim_bind_dim_count(g, cdfg_get_node(g, m, CfgDecl_DIMNODE));
        int32_t s = count > 0 ? array_bind(g, r, member_path, count, cdfg_get_int(g, m, CfgDecl_DIMCNT))
                              : scalar_bind(g, r, member_path);
        // Left set, the path would become the shadow of the next variable bound on its own.
        current_shadow_path.clear();
        sim_chain_append(g, first, last, s);
    }
    return first;
}

int32_t addr_pairs_struct(CdfgGraph *g, int32_t d, const std::string &path, int arrow, const std::string &shadow_path,
                          int shadow_arrow, const std::string &shadow_root) {
    int32_t dims = cdfg_get_node(g, d, CfgDecl_DIMNODE);
    // Both paths end in an index after the loops below, so they name objects and their members
    // follow with ".".
    if (dims) arrow = shadow_arrow = 0;
    std::string p, sp;
    if (path.empty()) {
        p = decl_name(g, d);
        // At the top level both sides start from the declaration's name unless the caller names
        // another root for the shadow.
        sp = shadow_root.empty() ? p : shadow_root;
    } else {
        p = path + (arrow > 0 ? "->" : ".") + decl_name(g, d);
        sp = shadow_path + (shadow_arrow > 0 ? "->" : ".") + decl_name(g, d);
    }
    int32_t first = 0, last = 0;
    int opened = 0;
    for (int32_t dim = dims; dim; dim = cdfg_next(g, dim)) {
        int n = sim_shadow_loop_counter;
        sim_chain_append(g, first, last, flagged(g, loop_open("_bvn_i", n, cdfg_get_int(g, dim, DfgDim_CNT))));
        std::string index = "[_bvn_i" + std::to_string(n) + "]";
        // The same index goes on both paths, so each element is paired with the shadow element at
        // the same place.
        p += index;
        sp += index;
        ++sim_shadow_loop_counter;
        ++opened;
    }
    int32_t sn = cdfg_get_node(g, d, CfgDecl_STRUCTNODE);
    if (int32_t m0 = cdfg_get_node(g, sn, CfgStruct_MEMBER))
        sim_chain_append(g, first, last, addr_pairs_members(g, m0, p, arrow, sp, shadow_arrow));
    for (; opened > 0; --opened) {
        sim_chain_append(g, first, last, flagged(g, "}\n"));
        --sim_shadow_loop_counter;
    }
    return first;
}

} // namespace

int32_t sim_make_scalar_bind(CdfgGraph *g, const SimDeclRecord *r) { return scalar_bind(g, r, str(r->name)); }

int32_t sim_make_array_bind(CdfgGraph *g, const SimDeclRecord *r, int count) {
    return array_bind(g, r, str(r->name), count, cdfg_get_int(g, r->decl, CfgDecl_DIMCNT));
}

// Chooses the array or the scalar form by the dimension count; 0 means the declaration has no
// record or is marked as not to be bound.
int32_t sim_make_bind_stmts(CdfgGraph *g, int32_t decl) {
    const SimDeclRecord *r = record_of(g, decl);
    if (!r || r->no_bind) return 0;
    int count = sim_bind_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
    return count > 0 ? sim_make_array_bind(g, r, count) : sim_make_scalar_bind(g, r);
}

int32_t sim_make_struct_addr_pairs(CdfgGraph *g, int32_t decl) {
    sim_shadow_loop_counter = 0;
    const SimDeclRecord *r = record_of(g, decl);
    if (!r || r->no_bind) return 0;
    // An array of structs is indexed by loops first, so its pointer count does not matter for the
    // separator.
    int arrow = cdfg_get_node(g, decl, CfgDecl_DIMNODE) ? 0 : cdfg_get_int(g, decl, CfgDecl_POINTERCNT);
    int32_t shadow = r->partner_decl;
    int shadow_arrow =
        !shadow || cdfg_get_node(g, shadow, CfgDecl_DIMNODE) ? 0 : cdfg_get_int(g, shadow, CfgDecl_POINTERCNT);
    if (r->is_return) members_only = 1;
    // The paths start from the declaration's name; the shadow side's prefix is
    // added where the texts are formed. A call's argument copy stands for the
    // caller's struct by its declaration, not by its own name less the prefix:
    // a second copy of one struct is named with a counter, and the name less
    // the prefix is then no declaration at all.
    std::string shadow_root;
    if (sim_bind_naming_mode == 1 && r->is_arg_copy && shadow) shadow_root = decl_name(g, shadow);
    int32_t first = addr_pairs_struct(g, decl, "", arrow, "", shadow_arrow, shadow_root);
    // The flag outlives the call, so it is reset here; otherwise later structs would lose their
    // address pairs.
    members_only = 0;
    return first;
}

// Collects the binds of a declaration chain into one datapath. The optional keep test picks
// declarations, and structs go through address pairs while the rest get a single bind.
void sim_insert_decl_binds(CdfgGraph *g, int32_t owner, int32_t first_decl, int count_dims,
                           const std::function<bool(int32_t)> &keep) {
    int32_t first = 0, last = 0;
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        if (keep && !keep(d)) continue;
        const SimDeclRecord *r = record_of(g, d);
        if (sim_bind_skip_global && r && r->is_global) continue;
        // Only depth 0 is bound, so pointers are left out. With count_dims set arrays are left out
        // as well: float a[4] has depth 0 without it and depth 1 with it.
        int depth = cdfg_get_int(g, d, CfgDecl_POINTERCNT) + (count_dims ? cdfg_get_int(g, d, CfgDecl_DIMCNT) : 0);
        if (depth != 0) continue;
        if (is_struct(g, d)) {
            if (r && r->floating_call && r->shift_mode == 3) continue;
            sim_chain_append(g, first, last, sim_make_struct_addr_pairs(g, d));
        } else {
            sim_chain_append(g, first, last, sim_make_bind_stmts(g, d));
        }
    }
    // No datapath is made when nothing was bound, so the graph never gets an empty one from here.
    if (!first) return;
    int32_t dp = cdx_create_node_like(g, CFG_STATE_DATAPATH, cdfg_get_node(g, first, DfgOpeman_OPE));
    cdfg_set_node(g, dp, CfgDatapath_OPELIST, first);
    cdfg_set_prev(g, first, dp);
    // For a function the binds open its body and run before its statements; for another owner,
    // such as a declaration statement inside a block, they follow it directly, where the variables
    // exist.
    if (cdfg_kind(g, owner) == CFG_FUNCTION) {
        sim_link_first_in_body(g, owner, dp);
    } else {
        cdfg_insert_after(g, owner, dp);
    }
}
