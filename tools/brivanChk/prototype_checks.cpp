// Calls against the visible prototypes and definitions (533, 534, 535),
// updates of enumeration constants (532), and non-void functions that can
// end without return (537), in the manner of a C compiler's diagnostics.
// The prototype pass covers every function of every file, converted or
// not; the return check covers the converted functions only.
#include <string>
#include <unordered_map>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "check_walk.h"
#include "checker.h"
#include "checks.h"
#include "design_checks.h"
#include "messages.h"

namespace {

// The function declarations a call can see: those met so far at file level
// in the current file, and the prototypes met so far in the current
// function. Neither reaches past its function or file. Each maps a name to
// the first declaration of it met, so a call finds it in one lookup.
using VisibleNames = std::unordered_map<std::string, int32_t>;
VisibleNames g_file_visible;
VisibleNames g_local_visible;

// A declaration without a name is never found.
void make_visible(CdfgGraph *g, VisibleNames &names, int32_t declaration) {
    if (const char *name = cdfg_get_string(g, declaration, CfgFunc_NAME)) names.emplace(name, declaration);
}

int32_t find_in(const VisibleNames &names, const char *name) {
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

int32_t find_visible(const char *name) {
    if (!name) return 0;
    int32_t f = find_in(g_local_visible, name);
    return f ? f : find_in(g_file_visible, name);
}

class PrototypeWalk : public CheckWalk {
public:
    using CheckWalk::CheckWalk;

    void file(int32_t fileinfo) {
        for (int32_t e = cdfg_get_node(g, fileinfo, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            switch (cdfg_kind(g, e)) {
            case CFG_FUNCTION:
                // A function sees itself: recursion needs no prototype.
                make_visible(g, g_file_visible, e);
                local_ = true;
                declarations(cdfg_get_node(g, e, CfgFunc_DECLARE));
                statements(cdfg_get_node(g, e, CfgFunc_STARTCFG));
                g_local_visible.clear();
                local_ = false;
                break;
            case CFG_DECLARE_DEF: declarations(cdfg_get_node(g, e, CfgDeclDef_DECL)); break;
            case CFG_PROTO_FUNC: make_visible(g, g_file_visible, e); break;
            default: break;
            }
        }
        g_file_visible.clear();
    }

protected:
    void declaration_node(int32_t node) override {
        if (cdfg_kind(g, node) == CFG_PROTO_FUNC) visible(node);
        else CheckWalk::declaration_node(node);
    }

    void other_statement(int32_t s) override {
        if (cdfg_kind(g, s) == CFG_PROTO_FUNC) visible(s);
    }

    void assignment(int32_t edge) override {
        chk_check_enum_update(g, edge);
        CheckWalk::assignment(edge);
    }

    void call(int32_t node) override {
        chk_check_call_prototype(g, node);
        arguments(node);
    }

private:
    bool local_ = false;

    void visible(int32_t prototype) { make_visible(g, local_ ? g_local_visible : g_file_visible, prototype); }
};

// The type of an argument as the comparison sees it: a string literal is a
// char pointer.
ExprType argument_type(CdfgGraph *g, int32_t signal) {
    ExprType t;
    cdx_expr_type(g, signal, &t);
    if (cdfg_kind(g, cdx_chain_last(g, signal)) == DFG_INPUT_STRING) {
        t.valtype = DECL_VALTYPE_CHAR;
        t.pointer_depth = 1;
    }
    return t;
}

// Whether control that enters a case item reaches a return: its own body
// always returns, or it has no body and runs on into the next item (several
// labels on one body).
std::vector<bool> items_returning(CdfgGraph *g, const std::vector<int32_t> &items) {
    std::vector<bool> returns(items.size(), false);
    for (size_t i = items.size(); i-- > 0;) {
        int32_t body = cdfg_get_node(g, items[i], CfgCaseItem_CFG);
        returns[i] = body ? chk_always_returns(g, body) != 0 : i + 1 < items.size() && returns[i + 1];
    }
    return returns;
}

bool switch_always_returns(CdfgGraph *g, int32_t s) {
    std::vector<int32_t> items;
    for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
        if (cdfg_kind(g, i) == CFG_CASE_ITEM) items.push_back(i);
    std::vector<bool> returns = items_returning(g, items);
    bool has_default = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!returns[i]) return false;
        if (!cdfg_get_node(g, items[i], CfgCaseItem_EXP)) has_default = true;
    }
    return has_default;
}

bool if_always_returns(CdfgGraph *g, int32_t s) {
    bool then_returns = false, else_returns = false;
    for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
        if (cdfg_kind(g, b) == CFG_IF_THEN) then_returns = chk_always_returns(g, cdfg_get_node(g, b, CfgIfThen_CFG));
        else if (cdfg_kind(g, b) == CFG_IF_ELSE) else_returns = chk_always_returns(g, cdfg_get_node(g, b, CfgIfElse_CFG));
    }
    return then_returns && else_returns;
}

} // namespace

int chk_check_prototypes(CdfgGraph *graph) {
    PrototypeWalk walk(graph);
    int errors = chk_error_count();
    chk_for_each_file(graph, [&](int32_t file, const char *) { walk.file(file); });
    return chk_error_count() == errors ? 0 : -1;
}

int chk_check_call_prototype(CdfgGraph *g, int32_t call) {
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    int32_t definition = cdfg_jump(g, call);
    int32_t declared = find_visible(name);
    if (!definition) {
        // A return type on the call comes from a declaration in a header
        // outside the design's sources.
        if (!name || chk_is_allocation(name) || declared || cdfg_get_int(g, call, DfgFuncCall_FUNC_RETTYPE) != 0) return 0;
        chk_message(E_IMPLICIT_DECLARATION, chk_file_of(g, call), cdfg_line(g, call), name);
        return -1;
    }
    int result = 0;
    if (declared) {
        result = chk_compare_call(g, call, declared);
    } else {
        chk_message(E_IMPLICIT_DECLARATION, chk_file_of(g, call), cdfg_line(g, call), name ? name : "");
        result = -1;
    }
    // A definition earlier in the same file is the declaration already
    // compared: one comparison, one report.
    if (declared != definition) result |= chk_compare_call(g, call, definition);
    return result;
}

int chk_compare_call(CdfgGraph *g, int32_t call, int32_t function) {
    std::vector<int32_t> params, args;
    for (int32_t p = cdfg_get_node(g, function, CfgFunc_ARGLIST); p; p = cdfg_next(g, p)) params.push_back(p);
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        args.push_back(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
    const char *name = chk_text_of(g, call, DfgFuncCall_NAME);
    auto depth = [&](int32_t p) {
        return int64_t{cdfg_get_int(g, p, CfgDecl_POINTERCNT)} + cdfg_get_int(g, p, CfgDecl_DIMCNT);
    };
    if (params.size() == 1 && args.empty() && cdfg_get_int(g, params[0], CfgDecl_VALTYPE) == DECL_VALTYPE_VOID &&
        depth(params[0]) == 0)
        return 0;
    if (params.size() != args.size()) {
        chk_message(E_ARGUMENT_COUNT, chk_file_of(g, call), cdfg_line(g, call), name);
        return -1;
    }
    int result = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        ExprType t = argument_type(g, args[i]);
        int32_t valtype = cdfg_get_int(g, params[i], CfgDecl_VALTYPE);
        // Arithmetic values convert to any arithmetic parameter; pointers
        // must point to the parameter's own type.
        if (t.pointer_depth != depth(params[i]) ||
            ((t.pointer_depth != 0 || valtype == DECL_VALTYPE_VOID) && t.valtype != valtype)) {
            chk_message(E_ARGUMENT_TYPE, chk_file_of(g, call), cdfg_line(g, call), static_cast<int>(i + 1), name);
            result = -1;
        }
    }
    return result;
}

int chk_check_enum_update(CdfgGraph *g, int32_t edge) {
    int result = 0;
    for (int32_t n = cdx_top_operation(g, edge); n && n != edge; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        bool enumerator = kind == DFG_INPUT_PARA || ((kind == DFG_OUTPUT_PORT || kind == DFG_OUTPUT_VAR) &&
                                                     cdfg_kind(g, cdfg_get_node(g, n, DfgPort_DECL)) == CFG_ENUM);
        if (!enumerator) continue;
        chk_message(E_ENUM_UPDATE, chk_file_of(g, n), cdfg_line(g, n), chk_text_of(g, n, DfgPort_NAME));
        result = -1;
    }
    return result;
}

int chk_always_returns(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_RETURN: return 1;
        case CFG_STATE_IF:
            if (if_always_returns(g, s)) return 1;
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            if (switch_always_returns(g, s)) return 1;
            break;
        default: break;
        }
    }
    return 0;
}

int chk_check_missing_return(CdfgGraph *g, int32_t function) {
    if (cdfg_get_int(g, function, CfgFunc_RETTYPE) == DECL_VALTYPE_VOID && cdfg_get_int(g, function, CfgFunc_POINTERCNT) == 0)
        return 0;
    if (chk_always_returns(g, cdfg_get_node(g, function, CfgFunc_STARTCFG))) return 0;
    chk_message(E_MISSING_RETURN, chk_file_of(g, function), cdfg_line(g, function), chk_text_of(g, function, CfgFunc_NAME));
    return -1;
}
