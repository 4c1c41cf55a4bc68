// The declared-name set and the five families of temporaries whose names
// clash with nothing declared in the design.
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

#include "cdfg_temps.h"

// When set, the prefix replaces the built-in form of the family, and the number follows it without
// zero padding: prefix "t" and counter 7 give t7.
const char *cdx_tmp_prefix = nullptr;
const char *cdx_cast_prefix = nullptr;

namespace {

// Node whose CfgFunc_DECLARE list receives each declaration made by cdx_make_decl; 0 leaves new
// declarations unlinked.
int32_t decl_scope = 0;

// One counter per family. Neither cdx_collect_names nor cdx_free_names resets them, so numbering
// runs on across collections.
int tmp_counter = 0;
int cast_counter = 0;
int mul_counter = 0;
int div_counter = 0;
int cnst_counter = 0;

// ---- Declared-name set -------------------------------------------------------

// Hashed, so that handing out thousands of temporaries in a large design
// stays linear. Null while the set is absent (before the first collection,
// after freeing).
std::unique_ptr<std::unordered_set<std::string>> declared_names;

// Nodes of other kinds may stand in the chain and are stepped over; node 0 ends it.
void add_decl_names(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) cdx_add_name(cdfg_get_string(g, d, CfgDecl_NAME));
}

void add_node_name(CdfgGraph *g, int32_t node, int32_t attr) { cdx_add_name(cdfg_get_string(g, node, attr)); }

// Siblings are walked by the loop and nested chains by recursion, so stack depth follows nesting,
// not design length. Names from all scopes land in one flat set: a name declared in one function
// also blocks a temporary in every other.
void collect_chain(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case CFG_MODULE:
            add_node_name(g, n, CfgModule_NAME);
            add_decl_names(g, cdfg_get_node(g, n, CfgModule_DECLARE));
            collect_chain(g, cdfg_get_node(g, n, CfgModule_ELEMENT));
            break;
        case CFG_FILEINFO: collect_chain(g, cdfg_get_node(g, n, CfgFileinfo_ELEMENT)); break;
        case CFG_ENUM: add_decl_names(g, cdfg_get_node(g, n, CfgEnum_PARAMETER)); break;
        case CFG_DECLARE_DEF: add_decl_names(g, cdfg_get_node(g, n, CfgDeclDef_DECL)); break;
        case CFG_PROCESS:
            add_node_name(g, n, CfgProc_NAME);
            add_decl_names(g, cdfg_get_node(g, n, CfgProc_DECLARE));
            break;
        case CFG_TASK:
            add_node_name(g, n, CfgTask_NAME);
            add_decl_names(g, cdfg_get_node(g, n, CfgTask_ARGLIST));
            add_decl_names(g, cdfg_get_node(g, n, CfgTask_DECLARE));
            break;
        case CFG_FUNCTION:
            add_node_name(g, n, CfgFunc_NAME);
            add_decl_names(g, cdfg_get_node(g, n, CfgFunc_ARGLIST));
            add_decl_names(g, cdfg_get_node(g, n, CfgFunc_DECLARE));
            // The body is walked as well, since labels sit among the statements and may be nested
            // in branches and loops.
            collect_chain(g, cdfg_get_node(g, n, CfgFunc_STARTCFG));
            break;
        case CFG_STATE_IF:
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ: collect_chain(g, cdfg_get_node(g, n, CfgStateIf_STATOPE)); break;
        // The four kinds are all read through CfgIfThen_CFG, which relies on their bodies being
        // stored under that same attribute.
        case CFG_IF_THEN:
        case CFG_IF_ELSE:
        case CFG_LOOP_BEGIN:
        case CFG_LOOP_STAT: collect_chain(g, cdfg_get_node(g, n, CfgIfThen_CFG)); break;
        case CFG_CASE_ITEM: collect_chain(g, cdfg_get_node(g, n, CfgCaseItem_CFG)); break;
        case CFG_STATE_LABEL: add_node_name(g, n, CfgStateLabel_NAME); break;
        default: break;
        }
    }
}

// ---- Temporaries -------------------------------------------------------------

// The first name of the family from its counter on that is not declared;
// the counter moves past every name tried.
std::string fresh_name(int &counter, const char *form, const char *prefix) {
    // With counter 3 and __brivan_tmp_000003 already declared, the first pass fails, the second
    // returns __brivan_tmp_000004, and the counter is left at 5.
    for (;;) {
        std::string name;
        if (prefix) {
            name = std::string(prefix) + std::to_string(counter);
        } else {
            // The precision in the forms pads to at least six digits; larger counters simply print
            // longer, well within the buffer.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, form, counter);
            name = buffer;
        }
        ++counter;
        if (!cdx_name_exists(name.c_str())) return name;
    }
}

int32_t make_temporary(CdfgGraph *g, int32_t position, const ExprType *type, int &counter, const char *form,
                       const char *prefix) {
    // The name is recorded at once, so another family cannot hand it out again, even if both
    // prefixes are set to the same text.
    std::string name = fresh_name(counter, form, prefix);
    cdx_add_name(name.c_str());
    return cdx_make_decl(g, position, type, name.c_str());
}

} // namespace

// Creates the set on demand, so temporaries stay unique among themselves even when no collection
// has run. The text is copied, so the caller keeps ownership of its string.
void cdx_add_name(const char *name) {
    if (!name) return;
    if (!declared_names) declared_names = std::make_unique<std::unordered_set<std::string>>();
    declared_names->insert(name);
}

// With no set present, every name counts as undeclared.
int cdx_name_exists(const char *name) {
    if (!name || !declared_names) return 0;
    return declared_names->count(name) != 0;
}

void cdx_free_names() { declared_names.reset(); }

// Starts from an empty set, so names added by hand earlier are dropped unless the walk finds them
// in the graph. Without a root the existing set is kept.
void cdx_collect_names(CdfgGraph *g) {
    int32_t root = cdfg_find_root(g);
    if (!root) return;
    declared_names = std::make_unique<std::unordered_set<std::string>>();
    collect_chain(g, cdfg_get_node(g, root, CfgRoot_ELEMENT));
}

// Returns the node just set, not the previous scope; a caller that wants to restore the old scope
// must remember it.
int32_t cdx_set_decl_scope(int32_t node) {
    decl_scope = node;
    return node;
}

// The name goes into the node as given, with no clash check and no entry in the declared-name set;
// make_temporary does both beforehand.
int32_t cdx_make_decl(CdfgGraph *g, int32_t position, const ExprType *type, const char *name) {
    int32_t d = cdx_create_node_like(g, CFG_DECLARE, position);
    cdfg_set_int(g, d, CfgDecl_KIND, DECL_VAR);
    cdfg_set_string(g, d, CfgDecl_NAME, name);
    cdfg_set_int(g, d, CfgDecl_VALTYPE, type->valtype);
    cdfg_set_int(g, d, CfgDecl_SIGNED, type->sign);
    if (type->pointer_depth > 0) cdfg_set_int(g, d, CfgDecl_POINTERCNT, type->pointer_depth);
    if (type->valtype == DECL_VALTYPE_STRUCT) {
        // The origin and typedef nodes are shared by reference, but the member subtree is copied,
        // because its prev link must point back to this one declaration.
        cdfg_set_node(g, d, CfgDecl_STRUCTORGNODE, type->struct_org);
        cdfg_set_node(g, d, CfgDecl_TYPEDEFLINK, type->typedef_link);
        if (int32_t members = cdx_copy_subtree(g, type->struct_node)) {
            cdfg_set_node(g, d, CfgDecl_STRUCTNODE, members);
            cdfg_set_prev(g, members, d);
        }
    }
    // Prepends to the scope's list: a, b becomes d, a, b. The first declaration's prev is its
    // owner, so the old first must be relinked to d and d to the scope node.
    if (decl_scope) {
        int32_t old_first = cdfg_get_node(g, decl_scope, CfgFunc_DECLARE);
        cdfg_set_next(g, d, old_first);
        if (old_first) cdfg_set_prev(g, old_first, d);
        cdfg_set_node(g, decl_scope, CfgFunc_DECLARE, d);
        cdfg_set_prev(g, d, decl_scope);
    }
    return d;
}

int32_t cdx_make_tmp_var(CdfgGraph *g, int32_t position, const ExprType *type) {
    return make_temporary(g, position, type, tmp_counter, "__brivan_tmp_%.6d", cdx_tmp_prefix);
}

int32_t cdx_make_cast_var(CdfgGraph *g, int32_t position, const ExprType *type) {
    return make_temporary(g, position, type, cast_counter, "__brivan_cast_%.6d", cdx_cast_prefix);
}

int32_t cdx_make_mul_var(CdfgGraph *g, int32_t position, const ExprType *type) {
    return make_temporary(g, position, type, mul_counter, "__brivan_mul_%.6d", nullptr);
}

int32_t cdx_make_div_var(CdfgGraph *g, int32_t position, const ExprType *type) {
    return make_temporary(g, position, type, div_counter, "__brivan_div_%.6d", nullptr);
}

int32_t cdx_make_cnst_var(CdfgGraph *g, int32_t position, const ExprType *type) {
    return make_temporary(g, position, type, cnst_counter, "__brivan_cnst_%.6d", nullptr);
}

// Covers just the tmp and cast families, and counts names tried, including those skipped as
// already declared.
int cdx_tmp_count() { return tmp_counter + cast_counter; }
