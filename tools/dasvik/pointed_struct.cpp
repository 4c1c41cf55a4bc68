// Struct data behind the pointers of a module call's arguments: a struct
// pointer member (or a struct pointer variable passed as the argument)
// reaches a struct variable of the calling code, which gets an integer copy
// of the callee's struct type; the copy is pointed at, filled member by
// member before the call and written back after it. The walk goes down
// nested struct members and arrays of them, looking every pointer up in
// the pointer relation under the index path of the struct object holding
// it (one index per level from the outermost variable, -1 for a level that
// is not an array). A struct reached from a struct of its own type is read
// through a saved copy of the caller's pointer ("_oRg_" + its name).
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calls.h"
#include "cdfg_edit.h"
#include "dasvik.h"
#include "mev_builders.h"
#include "rewrite.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace {

// The work slots of a target, as the scalar pointer copies use them.
constexpr int kCopy = 3, kCopiedIn = 4, kCopiedOut = 5;

std::vector<PtrTarget *> touched;
std::map<int32_t, int32_t> saved_pointers; // pointer declaration -> its saved copy, for one call

const char *name_of(CdfgGraph *g, int32_t decl) {
    const char *n = cdfg_get_string(g, decl, CfgDecl_NAME);
    return n ? n : "";
}

bool is_struct(CdfgGraph *g, int32_t decl) { return cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT; }

int pointers(CdfgGraph *g, int32_t decl) { return cdfg_get_int(g, decl, CfgDecl_POINTERCNT); }

int elements(CdfgGraph *g, int32_t decl) {
    int32_t dims = cdfg_get_node(g, decl, CfgDecl_DIMNODE);
    return dims ? sim_decl_dim_count(g, dims) : 0;
}

// The first member of the declaration's struct: its own struct node (whose
// members carry the records), else the type's definition.
int32_t first_member(CdfgGraph *g, int32_t decl) {
    int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    if (!s) s = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    if (s && cdfg_kind(g, s) == CFG_STRUCT_DEF) s = cdfg_get_node(g, s, CfgStructDef_STRUCT);
    return s ? cdfg_get_node(g, s, CfgStruct_MEMBER) : 0;
}

int32_t struct_node(CdfgGraph *g, int32_t decl) {
    int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    return s ? s : cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
}

// A pointer member anywhere in the struct, nested struct members included.
bool has_pointer(CdfgGraph *g, int32_t decl, int depth = 0) {
    if (depth > 16) return false;
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        if (pointers(g, m) > 0) return true;
        if (is_struct(g, m) && has_pointer(g, m, depth + 1)) return true;
    }
    return false;
}

// The struct needs the walk: it holds a struct pointer, or a nested struct
// member that holds a pointer (the plain member copies take the rest).
bool needs_walk(CdfgGraph *g, int32_t decl) {
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || !is_struct(g, m)) continue;
        if (pointers(g, m) > 0 || has_pointer(g, m)) return true;
    }
    return false;
}

std::string extend(const std::string &path, int index) {
    return path.empty() ? std::to_string(index) : path + "," + std::to_string(index);
}

// The pointer relation writes a path with its innermost level first.
std::string innermost_first(const std::string &path) {
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        size_t comma = path.find(',', at);
        parts.push_back(path.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::reverse(parts.begin(), parts.end());
    std::string text;
    for (const std::string &p : parts) text += (text.empty() ? "" : ",") + p;
    return text;
}

PtrSource *find_source(int32_t decl, int element, const std::string &path) {
    if (path.empty()) return sim_ptr_source_find(decl, 0, element, nullptr);
    PtrSource *s = sim_ptr_source_find(decl, 0, element, innermost_first(path).c_str());
    return s ? s : sim_ptr_source_find(decl, 0, element, path.c_str());
}

void multiple_targets(const char *name) {
    std::printf("dasvik2 error : %s <- Multiple address assign\n", name);
    dsp_opt.errorFlag = 1;
}

void append(CdfgGraph *g, int32_t &first, int32_t statement) {
    if (!statement) return;
    if (!first) first = statement;
    else dsp_set_next(g, cdx_chain_last(g, first), statement);
}

int32_t named(CdfgGraph *g, int32_t decl) { return mev_make_member_operand(g, 0, decl, -1); }

// One direction of the walk around one call.
struct Walk {
    int32_t scope;
    int direction; // 0 in and out, 1 in only, 2 out only
    bool out;      // the statements after the call
    int32_t first = 0;
    bool copies_in() const { return !out && (direction == 0 || direction == 1); }
    bool copies_out() const { return out && (direction == 0 || direction == 2); }
};

// One struct object: the caller's declaration and the copy side's (whose
// members give the formats), the expressions reaching both, its index path.
struct Level {
    int32_t callerStruct;
    int32_t copyStruct;
    int32_t callerExpr;
    int32_t copyExpr;
    std::string path;
};

void walk_members(CdfgGraph *g, Walk &w, const Level &l);

// The saved copy of the caller's pointer `decl` for the current call.
int32_t saved_pointer(CdfgGraph *g, int32_t decl) {
    if (auto it = saved_pointers.find(decl); it != saved_pointers.end()) return it->second;
    int32_t o = mev_orig_copy_decl(g, decl);
    if (!o) return 0;
    char *unique = dsp_unique_name("_oRg_", name_of(g, decl));
    cdfg_set_string(g, o, CfgDecl_NAME, unique);
    tk_free(unique);
    cdfg_set_int(g, o, CfgDecl_QUALITI, 0);
    cdfg_set_node(g, o, CfgDecl_INIT, 0);
    cdfg_set_node(g, o, CfgDecl_DIMNODE, 0);
    cdfg_set_int(g, o, CfgDecl_DIMCNT, 0);
    saved_pointers[decl] = o;
    return o;
}

// The declaration's struct type already is one of the integer copies.
bool names_integer_copy(CdfgGraph *g, int32_t decl) {
    int32_t tdef = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK), def = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    for (int i = 0; i < sim_struct_type_count(); ++i) {
        int32_t copy = sim_struct_type_at(i)->copy;
        if (!copy) continue;
        int32_t s = cdfg_kind(g, copy) == CFG_TYPEDEF ? cdfg_get_node(g, copy, CfgTDef_STRUCTNODE) : copy;
        if ((tdef && tdef == copy) || (def && (def == copy || def == s))) return true;
    }
    return false;
}

// The integer copy of a struct target, of the struct type of `type` (the
// copy side's pointer member or parameter).
int32_t struct_target_copy(CdfgGraph *g, PtrTarget *t, int32_t type) {
    if (t->slot[kCopy]) return t->slot[kCopy];
    int32_t c = dsp_pointed_target_copy(g, t, type);
    for (int attr : {CfgDecl_STRUCTORGNODE, CfgDecl_STRUCTNODE, CfgDecl_TYPEDEFLINK})
        cdfg_set_node(g, c, attr, cdfg_get_node(g, type, attr));
    // A member's struct links may still name the source type: the copy then
    // becomes a user of it and is pointed at the integer copy with the others.
    if (!names_integer_copy(g, c)) sim_struct_type_of_decl(g, c);
    return c;
}

// Every member of a struct without pointers, in the walk's direction.
void whole_struct(CdfgGraph *g, Walk &w, int32_t copyExpr, int32_t callerExpr, int32_t formats, int32_t dims) {
    int32_t s = struct_node(g, formats);
    if (w.copies_in()) {
        copyWithRoundCall = 1;
        append(g, w.first, dsp_copy_struct_elements(g, 0, w.scope, copyExpr, callerExpr, s, s, dims));
        copyWithRoundCall = 0;
    } else if (w.copies_out()) {
        append(g, w.first, dsp_copy_struct_elements(g, 1, w.scope, callerExpr, copyExpr, s, s, dims));
    }
}

// The struct object one struct pointer reaches (C names the pointer on both
// sides; C.callerStruct is the pointer's declaration).
void struct_target(CdfgGraph *g, Walk &w, const Level &c, PtrSource *s) {
    if (!s || s->target_count == 0) {
        if (!w.out) append(g, w.first, mev_make_null_assignment(g, c.copyExpr));
        return;
    }
    if (s->target_count > 1) {
        if (!w.out) multiple_targets(name_of(g, c.callerStruct));
        return;
    }
    PtrTarget *t = s->targets[0];
    int32_t copy = struct_target_copy(g, t, c.copyStruct);
    if (!w.out) {
        int32_t value = named(g, copy);
        if (!cdfg_get_node(g, copy, CfgDecl_DIMNODE)) cdfg_set_int(g, value, DfgPort_ADDRFLG, 1);
        append(g, w.first, mev_make_assignment_stmt(g, c.copyExpr, value));
    }
    int32_t &done = t->slot[w.out ? kCopiedOut : kCopiedIn];
    if (done) return;
    done = 1;
    touched.push_back(t);
    Level l{t->decl, c.copyStruct, c.callerExpr, c.copyExpr, ""};
    if (mev_member_chain_has_struct(g, c.callerExpr, t->decl)) {
        // A struct reached from a struct of its own type: read through a
        // saved copy of the caller's pointer.
        if (int32_t o = saved_pointer(g, c.callerStruct)) {
            append(g, w.first, mev_make_assignment_stmt(g, named(g, o), c.callerExpr));
            l.callerExpr = named(g, o);
            l.copyExpr = named(g, copy);
        }
    }
    int32_t dims = cdfg_get_node(g, copy, CfgDecl_DIMNODE);
    if (!has_pointer(g, c.copyStruct)) {
        whole_struct(g, w, l.copyExpr, l.callerExpr, c.copyStruct, dims);
        return;
    }
    int n = dims ? sim_decl_dim_count(g, dims) : 0;
    if (n <= 0) {
        l.path = "-1";
        walk_members(g, w, l);
        return;
    }
    // The pointer points at the first copied element already: the same
    // index k on both sides; the pointer relation names the element by its
    // place in the whole array.
    int from = t->elem_index > 0 ? t->elem_index : 0;
    for (int k = 0; k < n; ++k) {
        Level e = l;
        e.path = std::to_string(from + k);
        e.callerExpr = cdx_copy_port(g, l.callerExpr);
        e.copyExpr = cdx_copy_port(g, l.copyExpr);
        for (int32_t *x : {&e.callerExpr, &e.copyExpr}) {
            int32_t last = dsp_last_member(g, *x);
            int32_t dim = mev_make_index_dim(g, k);
            cdfg_set_node(g, last, DfgPort_DIMNODE, dim);
            cdfg_set_prev(g, dim, last);
            cdfg_set_int(g, last, DfgPort_DIMCNT, 1);
        }
        walk_members(g, w, e);
    }
}

void value_member(CdfgGraph *g, Walk &w, const Level &l, int32_t m2) {
    int32_t K = mev_make_member_operand(g, l.copyExpr, m2, -1), S = mev_make_member_operand(g, l.callerExpr, m2, -1);
    bool array = cdfg_get_node(g, m2, CfgDecl_DIMNODE) != 0;
    if (w.copies_in()) {
        CopyRequest q{0, w.scope, m2, m2, K, 0, m2, S, 0};
        copyWithRoundCall = 1;
        append(g, w.first, array ? dsp_copy_array(g, &q) : dsp_copy_value(g, &q, nullptr));
        copyWithRoundCall = 0;
    } else if (w.copies_out()) {
        CopyRequest q{1, w.scope, m2, m2, S, 0, m2, K, 0};
        append(g, w.first, array ? dsp_copy_array(g, &q) : dsp_copy_value(g, &q, nullptr));
    }
}

void nested_member(CdfgGraph *g, Walk &w, const Level &l, int32_t m, int32_t m2) {
    if (!has_pointer(g, m2)) {
        whole_struct(g, w, mev_make_member_operand(g, l.copyExpr, m2, -1), mev_make_member_operand(g, l.callerExpr, m2, -1),
                     m2, cdfg_get_node(g, m2, CfgDecl_DIMNODE));
        return;
    }
    int n = elements(g, m);
    for (int k = n > 0 ? 0 : -1; k < (n > 0 ? n : 0); ++k) {
        Level e{m, m2, mev_make_member_operand(g, l.callerExpr, m, k), mev_make_member_operand(g, l.copyExpr, m2, k),
                extend(l.path, k)};
        walk_members(g, w, e);
    }
}

void not_copied(CdfgGraph *g, int32_t m) {
    std::printf("dasvik : Warning : the data that member '%s' points to is not copied\n", name_of(g, m));
}

void pointer_member(CdfgGraph *g, Walk &w, const Level &l, int32_t m, int32_t m2) {
    int n = elements(g, m);
    if (pointers(g, m) > 1) {
        if (!w.out) not_copied(g, m);
        return;
    }
    if (is_struct(g, m)) {
        if (!dsp_struct_has_float(g, m2)) {
            value_member(g, w, l, m2); // shared data: the pointer as it is
            return;
        }
        for (int i = n > 0 ? 0 : -1; i < (n > 0 ? n : 0); ++i) {
            Level c{m, m2, mev_make_member_operand(g, l.callerExpr, m, i), mev_make_member_operand(g, l.copyExpr, m2, i),
                    ""};
            struct_target(g, w, c, find_source(m, i < 0 ? 0 : i, l.path));
        }
        return;
    }
    OperandFormat F{};
    dsp_format_of_declaration(g, m2, &F);
    if (!F.fixed) {
        value_member(g, w, l, m2);
        return;
    }
    for (int i = n > 0 ? 0 : -1; i < (n > 0 ? n : 0); ++i)
        append(g, w.first,
               dsp_pointer_source_copies(g, w.out ? 1 : 0, l.copyExpr, l.callerExpr, m2, i,
                                         find_source(m, i < 0 ? 0 : i, l.path), w.scope, w.direction));
}

void walk_members(CdfgGraph *g, Walk &w, const Level &l) {
    int32_t m = first_member(g, l.callerStruct), m2 = first_member(g, l.copyStruct);
    for (; m && m2; m = cdfg_next(g, m), m2 = cdfg_next(g, m2)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_kind(g, m2) != CFG_DECLARE) continue;
        if (pointers(g, m) > 0) pointer_member(g, w, l, m, m2);
        else if (is_struct(g, m)) nested_member(g, w, l, m, m2);
        else value_member(g, w, l, m2);
    }
}

// The struct data behind the declaration's pointers, reported where a
// pointer may reach more than one object; single struct targets followed.
void check_members(CdfgGraph *g, int32_t decl, const std::string &path, std::set<PtrTarget *> &seen);

void check_target(CdfgGraph *g, PtrSource *s, int32_t pointer, bool struct_data, std::set<PtrTarget *> &seen) {
    if (!s || s->target_count == 0) return;
    if (s->target_count > 1) {
        multiple_targets(name_of(g, pointer));
        return;
    }
    PtrTarget *t = s->targets[0];
    if (!struct_data || !seen.insert(t).second) return;
    if (t->elem_count <= 0) check_members(g, t->decl, "-1", seen);
    else
        for (int k = t->elem_index > 0 ? t->elem_index : 0; k < t->elem_count; ++k)
            check_members(g, t->decl, std::to_string(k), seen);
}

void check_members(CdfgGraph *g, int32_t decl, const std::string &path, std::set<PtrTarget *> &seen) {
    for (int32_t m = first_member(g, decl); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        int n = elements(g, m);
        if (pointers(g, m) == 1) {
            for (int i = 0; i < (n > 0 ? n : 1); ++i) check_target(g, find_source(m, i, path), m, is_struct(g, m), seen);
        } else if (pointers(g, m) == 0 && is_struct(g, m)) {
            for (int k = n > 0 ? 0 : -1; k < (n > 0 ? n : 0); ++k) check_members(g, m, extend(path, k), seen);
        }
    }
}

} // namespace

void dsp_check_struct_pointers(CdfgGraph *g, int32_t B) {
    std::set<PtrTarget *> seen;
    if (pointers(g, B) > 0) {
        check_target(g, sim_ptr_source_find(B, 0, 0, nullptr), B, true, seen);
        return;
    }
    int n = elements(g, B);
    for (int k = n > 0 ? 0 : -1; k < (n > 0 ? n : 0); ++k) check_members(g, B, k < 0 ? "-1" : std::to_string(k), seen);
}

bool dsp_struct_walk_copies(CdfgGraph *g, int32_t B, int32_t C, int32_t P, int32_t scope, int direction, bool back,
                            int32_t *before, int32_t *after) {
    *before = *after = 0;
    if (!needs_walk(g, P)) return false;
    int n = elements(g, B);
    for (int phase = 0; phase < (back ? 2 : 1); ++phase) {
        Walk w{scope, direction, phase == 1};
        for (int k = n > 0 ? 0 : -1; k < (n > 0 ? n : 0); ++k) {
            Level l{B, P, mev_make_member_operand(g, 0, B, k), mev_make_member_operand(g, 0, C, k),
                    k < 0 ? "-1" : std::to_string(k)};
            walk_members(g, w, l);
        }
        (phase == 0 ? *before : *after) = w.first;
    }
    return true;
}

bool dsp_struct_pointer_var_copies(CdfgGraph *g, int32_t A, int32_t P, int32_t scope, int32_t *before, int32_t *after) {
    *before = *after = 0;
    int32_t B = cdfg_get_node(g, A, DfgPort_DECL);
    if (!B || cdfg_get_node(g, A, DfgPort_STRSON) || cdfg_get_int(g, A, DfgPort_POINTERCNT) != 0 ||
        cdfg_get_int(g, A, DfgPort_ADDRFLG) || cdfg_get_int(g, A, DfgPort_DIMCNT))
        return false;
    if (!is_struct(g, B) || pointers(g, B) != 1 || cdfg_get_node(g, B, CfgDecl_DIMNODE) || dsp_record_of(g, B))
        return false;
    if (!is_struct(g, P) || pointers(g, P) != 1 || cdfg_get_node(g, P, CfgDecl_DIMNODE) ||
        !dsp_struct_node_has_float(g, cdfg_get_node(g, P, CfgDecl_STRUCTNODE)))
        return false;
    PtrSource *s = sim_ptr_source_find(B, 0, 0, nullptr);
    if (!s) return false;
    dsp_check_struct_pointers(g, B);
    if (s->target_count > 1) return false;
    if (!s->slot) {
        char *unique = dsp_unique_name("_bvntmp_", name_of(g, B));
        int32_t c = cdx_copy_declaration(g, B, unique);
        tk_free(unique);
        for (int attr : {CfgDecl_STRUCTORGNODE, CfgDecl_STRUCTNODE, CfgDecl_TYPEDEFLINK})
            cdfg_set_node(g, c, attr, cdfg_get_node(g, P, attr));
        cdfg_set_int(g, c, CfgDecl_QUALITI, 0);
        cdfg_set_node(g, c, CfgDecl_INIT, 0);
        dsp_add_to_decl_group(g, c);
        s->slot = c;
    }
    int d = dsp_port_direction(g, cdfg_get_node(g, P, CfgDecl_DIRECTIVE));
    if (cdfg_get_int(g, P, CfgDecl_QUALITI) == CDFG_QUAL_CONST && d == 0) d = 1;
    Level c{B, P, named(g, B), named(g, s->slot), ""};
    for (int phase = 0; phase < (d == 1 ? 1 : 2); ++phase) {
        Walk w{scope, d, phase == 1};
        struct_target(g, w, c, s);
        (phase == 0 ? *before : *after) = w.first;
    }
    cdfg_set_string(g, A, DfgPort_NAME, name_of(g, s->slot));
    cdfg_set_node(g, A, DfgPort_DECL, s->slot);
    return true;
}

int32_t dsp_struct_copies_end_call(CdfgGraph *g) {
    for (PtrTarget *t : touched) t->slot[kCopiedIn] = t->slot[kCopiedOut] = 0;
    touched.clear();
    saved_pointers.clear();
    return mev_orig_copies_chain(g);
}
