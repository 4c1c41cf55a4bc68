// The construct walk: the functions of the function tree are checked against
// the C subset the later tools convert, every other function has its
// directives' placement checked; then the per-declaration checks and the
// pairing of translate_off / translate_on blocks.
//
// On the way the walk records every declaration that a variable reference
// in converted code leads to; the declaration checks look at exactly those.
#include <cstring>
#include <string>
#include <unordered_set>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "check_walk.h"
#include "checker.h"
#include "checks.h"
#include "design_checks.h"
#include "messages.h"
#include "toolkit.h"

namespace {

// Library functions the converted code cannot call: they work on untyped
// memory or convert through texts.
const char *const kStandardFunctions[] = {
    "bsearch", "qsort", "strtod", "strtol", "strtoul", "memcpy", "memmove", "memcmp", "memchr", "memset",
};

// Operations already reported with 541: the walk and the size checks reach
// one operation more than once.
std::unordered_set<int32_t> g_float_logic_reported;

// A null on either side compares as unequal, so a call or callee without a name matches no entry
// of the name lists.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

bool is_standard_function(const char *name) {
    for (const char *f : kStandardFunctions)
        if (same(name, f)) return true;
    return false;
}

bool is_floating(int32_t valtype) {
    return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE || valtype == CDFG_VALTYPE_LONGDOUBLE;
}

// A local that lives on the stack: static and extern locals do not.
bool is_automatic(CdfgGraph *g, int32_t decl) {
    int32_t storage = cdfg_get_int(g, decl, CfgDecl_CLASS);
    return storage != CDFG_CLASS_STATIC && storage != CDFG_CLASS_EXTERN;
}

// A floating literal: a point, or an exponent outside hexadecimal text.
bool is_floating_literal(const char *text) {
    if (!text) return false;
    // "1.5" and "2e3" are floating. "0x1E" is not, because its E is a hexadecimal digit, so the
    // prefix has to be tested before the search for an exponent.
    if (std::strchr(text, '.')) return true;
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return !hex && std::strpbrk(text, "eE") != nullptr;
}

// Follows the next links from the given node and descends into all three operands of an operation,
// stopping at the first floating value. A call counts by its return type alone; its arguments are
// not looked at, so an int function called with a float argument does not make the expression
// floating.
bool involves_float(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            if (involves_float(g, cdfg_get_node(g, n, DfgOpe_LEFT)) || involves_float(g, cdfg_get_node(g, n, DfgOpe_RIGHT)) ||
                involves_float(g, cdfg_get_node(g, n, DfgOpe_COND)))
                return true;
            break;
        case DFG_INPUT_PORT:
        case DFG_INPUT_PARA:
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_PORT:
        case DFG_OUTPUT_VAR: {
            // The type comes from the declaration of the node chk_innermost_member returns, not
            // from the reference itself, so that s.f is judged by the member and not by the struct
            // variable.
            int32_t decl = cdfg_get_node(g, chk_innermost_member(g, n), DfgPort_DECL);
            if (is_floating(cdfg_get_int(g, decl, CfgDecl_VALTYPE))) return true;
            break;
        }
        case DFG_INPUT_CONST:
            if (is_floating_literal(cdfg_get_string(g, n, DfgInputCnst_STRVALUE))) return true;
            break;
        case DFG_FUNC_CALL: {
            int32_t callee = cdfg_jump(g, n);
            // The definition's return type is preferred. Only a call that leads to no definition
            // falls back on the type stored in the call node.
            int32_t ret = callee ? cdfg_get_int(g, callee, CfgFunc_RETTYPE) : cdfg_get_int(g, n, DfgFuncCall_FUNC_RETTYPE);
            if (is_floating(ret)) return true;
            break;
        }
        default: break;
        }
    }
    return false;
}

class ConstructWalk : public CheckWalk {
public:
    using CheckWalk::CheckWalk;

    // auto_size_ is up only while the function's own declarations are walked. It must be down
    // again before the argument list, or parameters would be measured against the stack size limit
    // as if they were locals.
    void function(int32_t definition) {
        auto_size_ = true;
        declarations(cdfg_get_node(g, definition, CfgFunc_DECLARE));
        auto_size_ = false;
        statements(cdfg_get_node(g, definition, CfgFunc_STARTCFG));
        declarations(cdfg_get_node(g, definition, CfgFunc_ARGLIST));
    }

protected:
    void declare_def(int32_t statement) override {
        // Declarations inside the body are locals too, so the size check is switched on for them.
        // Clearing the flag afterwards restores the state function() left, since statements are
        // walked with it down.
        auto_size_ = true;
        CheckWalk::declare_def(statement);
        auto_size_ = false;
    }

    void declaration(int32_t decl) override {
        dimension_sizes(decl);
        // Static and extern locals skip the size check, but their dimensions and initialiser are
        // still walked, so what those refer to is checked as well.
        if (auto_size_ && is_automatic(g, decl)) chk_check_auto_size(g, decl);
        initialiser(cdfg_get_node(g, decl, CfgDecl_INIT));
    }

    // The condition is walked like any other operation list first, which records its variables and
    // checks its calls; the floating-point warning comes on top of that.
    void if_condition(int32_t list) override {
        oplist(list);
        if (chk_has_float(g, list)) chk_message(W_FLOAT_IF, chk_file_of(g, list), cdfg_line(g, list));
    }

    void loop_condition(int32_t list) override {
        oplist(list);
        if (chk_has_float(g, list)) chk_message(W_FLOAT_LOOP, chk_file_of(g, list), cdfg_line(g, list));
    }

    // A statement of a switch body that stands before every case label.
    void switch_entry(int32_t node) override {
        // Only data path statements are reported. Other nodes ahead of the first label,
        // declarations for example, pass without a message.
        if (cdfg_kind(g, node) != CFG_STATE_DATAPATH) return;
        chk_message(E_SWITCH_STATEMENT, chk_file_of(g, node), cdfg_line(g, node), cdfg_line(g, node));
    }

    void operation(int32_t op) override {
        // The check descends into nested operations by itself, and operands() then brings the walk
        // to the same ones again. g_float_logic_reported keeps the second visit from repeating a
        // message.
        chk_check_float_logic(g, op);
        operands(op);
    }

    // An assignment's target may itself be an expression; that is checked like any operation. A
    // plain variable is recorded so that the declaration pass sees variables that are only
    // written, and its indices are walked because they are read.
    void target(int32_t node) override {
        int32_t kind = cdfg_kind(g, node);
        if (kind == DFG_OPERATION) {
            operation(node);
        } else if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
            chk_record_declaration(g, node);
            indices(node);
        }
    }

    void reference(int32_t ref) override {
        chk_record_declaration(g, ref);
        indices(ref);
    }

    void call(int32_t node) override {
        chk_check_call(g, node);
        arguments(node);
    }

    void cast(int32_t spec) override { chk_check_pointer_cast(g, spec); }

private:
    bool auto_size_ = false;
};

} // namespace

// Returns 0 when nothing is wrong and -1 when this operation, or one nested in its operands, has
// been reported now or earlier. Without ANSI C or Algorithmic C output the test is off.
int chk_check_float_logic(CdfgGraph *g, int32_t op) {
    const CheckSettings &s = chk_settings();
    if (!s.ansic_output && !s.algoc_output) return 0;
    if (g_float_logic_reported.count(op)) return -1;
    int32_t type = cdfg_get_int(g, op, DfgOpe_TYPE);
    if (type == CALC_LogAnd || type == CALC_LogOr) {
        ExprType left, right;
        cdx_expr_type(g, cdfg_get_node(g, op, DfgOpe_LEFT), &left);
        cdx_expr_type(g, cdfg_get_node(g, op, DfgOpe_RIGHT), &right);
        // Both operands must be non-pointers for the message. With float *p, p && n tests an
        // address, not a floating value: left.pointer_depth is 1 and nothing is reported.
        if (left.pointer_depth == 0 && right.pointer_depth == 0 &&
            (is_floating(left.valtype) || is_floating(right.valtype))) {
            chk_message(E_FLOAT_LOGIC, chk_file_of(g, op), cdfg_line(g, op));
            g_float_logic_reported.insert(op);
            return -1;
        }
    }
    // For (a && b) + c with a float a, the addition passes the test above and its left operand is
    // reported here. The search ends at the first report, so the right side is left to the walk's
    // own visit.
    for (int32_t side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t operand = cdfg_get_node(g, op, side);
        if (cdfg_kind(g, operand) == DFG_OPERATION && chk_check_float_logic(g, operand) != 0) return -1;
    }
    return 0;
}

// Two independent tests share one result: the directive on the call, checked under every setting,
// and the callee's name, checked only with check_allocation. Either one can turn the result to -1,
// and one call can draw both messages.
int chk_check_call(CdfgGraph *g, int32_t call) {
    int result = 0;
    const char *text = nullptr;
    int32_t directive = cdx_find_directive(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE), CDFG_DIRE_BRIVAN, &text);
    if (directive && text) {
        int32_t at = chk_directive_place(g, directive, call);
        // Splitting needs a writable buffer, and the words point into it, so the copy has to
        // outlive their use. "unmodule float" gives "unmodule" and the rest, "float".
        std::string copy = text;
        char *words[2] = {nullptr, nullptr};
        if (tk_split_rest(2, words, copy.data(), " \t,") >= 1) {
            if (std::strcmp(words[0], "unroll") == 0) {
                chk_message(E_DIRECTIVE_UNSUPPORTED, chk_file_of(g, at), cdfg_line(g, at), "unroll");
                result = -1;
            } else if (std::strcmp(words[0], "unmodule") == 0) {
                // unmodule float keeps the callee in floating point, which
                // the conversion supports; any other form does not.
                char *next[1] = {nullptr};
                // A bare "unmodule" leaves words[1] null, which must be tested before it is split
                // again; it is reported like any form other than float.
                if (!words[1] || tk_split(1, next, words[1], " \t") < 1 || std::strcmp(next[0], "float") != 0) {
                    chk_message(E_DIRECTIVE_UNSUPPORTED, chk_file_of(g, at), cdfg_line(g, at), "unmodule");
                    result = -1;
                }
            }
        }
    }
    if (!chk_settings().check_allocation) return result;
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    if (chk_is_allocation(name)) {
        chk_message(E_ALLOCATION, chk_file_of(g, call), cdfg_line(g, call));
        // A function of the design that happens to be called memcpy has a definition to jump to
        // and is accepted. The allocation names above are refused even when the design defines
        // them.
        result = -1;
    } else if (!cdfg_jump(g, call) && is_standard_function(name)) {
        chk_message(E_STANDARD_FUNCTION, chk_file_of(g, call), cdfg_line(g, call), name);
        result = -1;
    }
    return result;
}

int chk_check_pointer_cast(CdfgGraph *g, int32_t spec) {
    // A cast to a plain type has neither pointers nor dimensions and is allowed.
    if (cdfg_get_int(g, spec, DfgSpec_POINTERCNT) == 0 && cdfg_get_int(g, spec, DfgSpec_DIMCNT) == 0) return 0;
    // The cast of an allocation's result is part of the allocation, which
    // has its own message.
    int32_t last = cdx_chain_last(g, spec);
    // In (int *)malloc(n) the cast's chain ends in the call, which chk_check_call handles.
    if (cdfg_kind(g, last) == DFG_FUNC_CALL && chk_is_allocation(cdfg_get_string(g, last, DfgFuncCall_NAME))) return 0;
    chk_message(E_POINTER_CAST, chk_file_of(g, spec), cdfg_line(g, spec));
    return -1;
}

bool chk_is_allocation(const char *name) {
    return same(name, "malloc") || same(name, "realloc") || same(name, "calloc");
}

// Takes a list of operation entries, such as a condition, and returns 1 as soon as one of them
// involves a floating value. An empty list gives 0.
int chk_has_float(CdfgGraph *g, int32_t list) {
    for (int32_t op = list; op; op = cdfg_next(g, op))
        if (involves_float(g, cdfg_get_node(g, op, DfgOpeman_OPE))) return 1;
    return 0;
}

int chk_check_constructs(CdfgGraph *graph) {
    ConstructWalk walk(graph);
    chk_for_each_element(graph, [&](const char *file_name, int32_t f) {
        if (cdfg_kind(graph, f) != CFG_FUNCTION) return;
        const char *name = cdfg_get_string(graph, f, CfgFunc_NAME);
        // A function whose own name or file name is missing cannot be looked up in the function
        // tree, so it gets the placement check only.
        if (file_name && name && chk_in_function_tree(f, name, file_name)) {
            walk.function(f);
            chk_check_missing_return(graph, f);
        } else {
            chk_check_directive_placement(graph, f);
        }
    });
    // This has to follow the whole walk, which fills the records it reads, and precede their
    // release. The reported operations are cleared only after it, because its array size checks
    // run the floating-point logic test again and would otherwise repeat messages. Both sets hold
    // node numbers of this graph and mean nothing for another one.
    chk_check_declarations(graph);
    chk_release_declarations(graph);
    g_float_logic_reported.clear();
    chk_check_translate_pairs(graph);
    return 0;
}
