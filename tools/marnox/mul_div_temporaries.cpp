// Float operands of multiplications and divisions: each floating operand of
// a `*` or `/` that forms an assignment's value in a converted function is
// copied into a temporary of its own in a statement just before, carrying
// the operand variable's `float` or `fixedP` directive, so the later phases
// can profile and size each operand like any other variable.
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "passes.h"
#include "split_nodes.h"

namespace {

bool qualifies(CdfgGraph *g, int32_t node) {
    int32_t kind = cdfg_kind(g, node);
    if (!((kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_VAR) || kind == DFG_INPUT_CONST)) return false;
    ExprType type;
    int32_t valtype = cdx_expr_type(g, node, &type);
    return valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE || valtype == CDFG_VALTYPE_LONGDOUBLE;
}

bool is_format_directive(const char *text) {
    return text && (std::strcmp(text, "float") == 0 || std::strncmp(text, "fixedP", 6) == 0);
}

struct MulDivPass {
    CdfgGraph *g;
    int32_t current = 0; // the statement new statements go in front of

    void copy_directive(int32_t from_decl, int32_t to_decl) {
        for (int32_t d = cdfg_get_node(g, from_decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
            if (cdfg_kind(g, d) != INFO_DIRECTIVE) continue;
            const char *text = cdfg_get_string(g, d, DfgDirective_STR);
            if (!is_format_directive(text)) continue;
            int32_t copy = cdx_create_node_like(g, INFO_DIRECTIVE, 0);
            cdfg_set_int(g, copy, DfgDirective_TYPE, cdfg_get_int(g, d, DfgDirective_TYPE));
            cdfg_set_string(g, copy, DfgDirective_STR, text);
            cdfg_set_node(g, to_decl, CfgDecl_DIRECTIVE, copy);
            cdfg_set_prev(g, copy, to_decl);
            return;
        }
    }

    // The operand moves into `tmp = operand;` in front of the current
    // statement, and the operation reads tmp in its place.
    void replace(int32_t operation, int32_t attr, int32_t operand, bool multiply) {
        ExprType type;
        cdx_expr_type(g, operand, &type);
        int32_t tmp = multiply ? cdx_make_mul_var(g, operand, &type) : cdx_make_div_var(g, operand, &type);
        if (cdfg_kind(g, operand) != DFG_INPUT_CONST) copy_directive(cdfg_get_node(g, operand, DfgPort_DECL), tmp);

        int32_t ref = cdx_create_node_like(g, DFG_INPUT_VAR, operand);
        cdfg_set_string(g, ref, DfgPort_NAME, cdfg_get_string(g, tmp, CfgDecl_NAME));
        cdfg_set_node(g, ref, DfgPort_DECL, tmp);
        int32_t before = cdfg_prev(g, operand);
        if (before && cdfg_next(g, before) == operand) cdfg_set_next(g, before, ref);
        else cdfg_set_node(g, operation, attr, ref); // the operand headed its chain
        cdfg_set_prev(g, ref, before ? before : operation);

        int32_t target = cdx_copy_operand(g, ref);
        cdx_rekind_members(g, target, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
        int32_t edge = elab_assign(g, target, elab_wrap(g, operand, operand), operand);
        int32_t op = elab_new_operation(g, edge, operand);
        int32_t statement = elab_new_datapath(g, op, operand);
        cdx_attach_child(g, cdfg_prev(g, current), statement);
        cdfg_set_next(g, statement, current);
        cdfg_set_prev(g, current, statement);
    }

    void operand_chain(int32_t operation, int32_t attr, bool multiply) {
        for (int32_t n = cdfg_get_node(g, operation, attr); n;) {
            int32_t next = cdfg_next(g, n);
            if (qualifies(g, n)) replace(operation, attr, n, multiply);
            n = next;
        }
    }

    void examine(int32_t op) {
        for (int32_t n = cdfg_get_node(g, op, DfgOpeman_OPE); n; n = cdfg_next(g, n)) {
            if (cdfg_kind(g, n) != DFG_OPERATION) continue;
            int32_t code = cdfg_get_int(g, n, DfgOpe_TYPE);
            if (code != CALC_Mul && code != CALC_Div) continue;
            operand_chain(n, DfgOpe_LEFT, code == CALC_Mul);
            operand_chain(n, DfgOpe_RIGHT, code == CALC_Mul);
        }
    }

    void walk(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            if (cdfg_kind(g, s) == CFG_STATE_DATAPATH) {
                current = s;
                for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op)) examine(op);
            }
            elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part)); });
        }
    }
};

} // namespace

int elab_mul_div_temporaries(CdfgGraph *g) {
    MulDivPass pass{g};
    elab_for_each_converted(g, [&pass, g](int32_t function, const char *file) {
        if (!file || !cdfg_get_string(g, function, CfgFunc_NAME)) return;
        cdx_set_decl_scope(function);
        pass.walk(cdfg_get_node(g, function, CfgFunc_STARTCFG));
        cdx_set_decl_scope(0);
    });
    return 0;
}
