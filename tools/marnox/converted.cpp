// Visiting the converted functions file by file.
#include "converted.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "cdfg_edit.h"
#include "modtab.h"

namespace {

// Both public iterators put their own filter on this walk. It follows the root's element chain,
// skips whatever is not a CFG_FILEINFO, and hands on the CFG_FUNCTION elements of each file
// together with that file node's NAME string.
void each_function(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit) {
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FILEINFO) continue;
        const char *file = cdfg_get_string(g, f, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION) visit(e, file);
    }
}

} // namespace

void elab_for_each_converted(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit) {
    each_function(g, [g, &visit](int32_t function, const char *file) {
        // The table is asked for name and file together, so a function counts as converted only in
        // the file it is listed under.
        if (modtab_contains(cdfg_get_string(g, function, CfgFunc_NAME), file)) visit(function, file);
    });
}

void elab_for_each_function(CdfgGraph *g, const std::function<void(int32_t)> &visit) {
    each_function(g, [g, &visit](int32_t function, const char *) {
        if (cdfg_get_node(g, function, CfgFunc_STARTCFG)) visit(function);
    });
}

// Goes one level deep only; a pass that wants the whole body recurses by calling itself on
// elab_part_statements of each visited part. Statements of other kinds have no nested lists and
// cause no visit.
void elab_for_each_nested_list(CdfgGraph *g, int32_t statement, const std::function<void(int32_t)> &visit) {
    int32_t parts = 0, wanted = 0;
    switch (cdfg_kind(g, statement)) {
    case CFG_STATE_IF: parts = cdfg_get_node(g, statement, CfgStateIf_STATOPE); break;
    case CFG_STATE_CASE:
    case CFG_STATE_CASEX:
    case CFG_STATE_CASEZ:
        parts = cdfg_get_node(g, statement, CfgStateCase_STATOPE);
        wanted = CFG_CASE_ITEM;
        break;
    case CFG_LOOP_BEGIN:
        parts = cdfg_get_node(g, statement, CfgLoopBegin_CFG);
        wanted = CFG_LOOP_STAT;
        break;
    default: return;
    }
    for (int32_t p = parts; p; p = cdfg_next(g, p)) {
        int32_t kind = cdfg_kind(g, p);
        // A nonzero `wanted` names the single accepted kind. An if leaves it 0, because its chain
        // may hold two kinds, then and else.
        if (wanted ? kind == wanted : kind == CFG_IF_THEN || kind == CFG_IF_ELSE) visit(p);
    }
}

int32_t elab_part_statements(CdfgGraph *g, int32_t part) {
    switch (cdfg_kind(g, part)) {
    case CFG_IF_THEN: return cdfg_get_node(g, part, CfgIfThen_CFG);
    case CFG_IF_ELSE: return cdfg_get_node(g, part, CfgIfElse_CFG);
    case CFG_CASE_ITEM: return cdfg_get_node(g, part, CfgCaseItem_CFG);
    case CFG_LOOP_STAT: return cdfg_get_node(g, part, CfgLoopStat_CFG);
    default: return 0;
    }
}

// Compares the whole first word, with blanks, commas and tabs as separators: " ,Module x" gives
// start 2 and end 8, so "module" matches, while "modules" does not. A call without the directive,
// or with nothing but separators in it, is no module call.
bool elab_is_module_call(CdfgGraph *g, int32_t call) {
    const char *text = nullptr;
    cdx_find_directive(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE), CDFG_DIRE_BRIVAN, &text);
    if (!text) return false;
    std::string word(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t start = word.find_first_not_of(" ,\t");
    if (start == std::string::npos) return false;
    size_t end = word.find_first_of(" ,\t", start);
    return word.compare(start, end == std::string::npos ? std::string::npos : end - start, "module") == 0;
}

namespace {

// Visits the node before reading its attribute list, so parents come before what they own.
void walk_node(CdfgGraph *g, int32_t n, const std::function<void(int32_t)> &visit) {
    CdfgNode *node = cdfg_node(g, n);
    if (!node) return;
    visit(n);
    for (CdfgAttr *a = node->attrs; a; a = a->next) {
        if (a->kind != ATTR_NODE || !a->value.i) continue;
        // A member's SIGNAL is followed whatever cdx_copy_is_link says; other links are skipped,
        // which keeps the walk out of declarations that are merely referred to.
        bool owned = !cdx_copy_is_link(node->kind, a->id) || (node->kind == CFG_MEMBER && a->id == CfgMember_SIGNAL);
        if (owned) elab_walk_owned(g, a->value.i, visit);
    }
}

} // namespace

// For an assignment the order is target, edge, value. The target chain leads through next back to
// the edge itself, so the inner loop stops at n and the edge is visited once, by the outer loop.
void elab_walk_owned(CdfgGraph *g, int32_t first, const std::function<void(int32_t)> &visit) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        // An assignment's target hangs in front of its edge, reached by
        // the edge's prev only.
        if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING)
            for (int32_t t = cdx_top_operation(g, n); t && t != n; t = cdfg_next(g, t)) walk_node(g, t, visit);
        walk_node(g, n, visit);
    }
}

// With "t000" and "t001" taken, "t" gives "t002". Three digits are a minimum: after 999 comes
// 1000, and the buffer has room for any int. The loop ends only when `taken` returns false.
std::string elab_unused_name(const std::string &name, const std::function<bool(const char *)> &taken) {
    for (int counter = 0;; ++counter) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%03d", counter);
        std::string candidate = name + suffix;
        if (!taken(candidate.c_str())) return candidate;
    }
}
