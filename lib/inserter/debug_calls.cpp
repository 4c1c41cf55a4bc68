// Debug calls of the simulation program: every assignment of converted code
// is described to the run-time (operation, operand names, file and line),
// with the addresses of the variables read before it and of the variable
// written after it; calls are bracketed the same way.
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_bind.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_walk_util.h"

namespace {

// The text as the inside of a C string literal.
std::string literal(const char *s) {
    // The result ends in a comma and a blank, so pieces can be joined directly as call arguments.
    // A null text gives an empty literal.
    std::string out = "\"";
    for (; s && *s; ++s) {
        // Quotes and backslashes are escaped, because a string operand may contain them and would
        // otherwise end the generated literal early.
        if (*s == '\\' || *s == '"') out += '\\';
        out += *s;
    }
    return out + "\", ";
}

// A variable's dotted name, a constant's literal, a string's text; "?" for
// anything else (a nested operation, a cast, a call).
std::string name_of(CdfgGraph *g, int32_t node) {
    int32_t kind = cdfg_kind(g, node);
    if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) {
        const char *n = cdfg_get_string(g, node, DfgPort_NAME);
        std::string name = n ? n : "";
        // Each STRSON link goes one member deeper, so the access is spelled out as in "s.a.b".
        for (int32_t m = cdfg_get_node(g, node, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON)) {
            const char *mn = cdfg_get_string(g, m, DfgPort_NAME);
            name += ".";
            name += mn ? mn : "";
        }
        return name;
    }
    if (kind == DFG_INPUT_CONST) {
        const char *t = cdfg_get_string(g, node, DfgInputCnst_STRVALUE);
        return t ? t : "";
    }
    if (kind == DFG_INPUT_STRING) {
        const char *t = cdfg_get_string(g, node, DfgInputStr_STRING);
        return t ? t : "";
    }
    return "?";
}

int32_t text_op(CdfgGraph *g, const std::string &text) { return sim_make_text_stmt(g, text.c_str(), 0); }

// _BVNSIM_debug_var(&v) for a variable or member of a non-struct type; 0 otherwise.
int32_t var_stmt(CdfgGraph *g, int32_t node) {
    if (!sim_is_operand_port(cdfg_kind(g, node))) return 0;
    // The innermost member decides the type: for "s.a" it is the type of a that counts, not that
    // of s.
    int32_t decl = cdfg_get_node(g, sim_innermost_member(g, node), DfgPort_DECL);
    if (!decl || cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return 0;
    // Work on a copy, since the operand is still part of the statement and must not gain an
    // address operator there.
    int32_t copy = cdx_copy_port(g, node);
    int32_t inner = sim_innermost_member(g, copy);
    // The address flag is raised by one rather than set, so a level already present is taken into
    // account.
    cdfg_set_int(g, inner, DfgPort_ADDRFLG, cdfg_get_int(g, inner, DfgPort_ADDRFLG) + 1);
    // The copy must not drag along the nodes that followed the original in its chain.
    cdfg_set_next(g, copy, 0);
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, 0);
    cdfg_set_string(g, call, DfgFuncCall_NAME, "_BVNSIM_debug_var");
    // The argument node sits between call and variable. Each child's back link names its owner,
    // the same convention the rest of the graph uses.
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, 0);
    cdfg_set_node(g, info, DfgPortInfo_SIGNAL, copy);
    cdfg_set_prev(g, copy, info);
    cdfg_set_node(g, call, DfgFuncCall_ARGLIST, info);
    cdfg_set_prev(g, info, call);
    return cdx_wrap_operation(g, call, 0);
}

// Supplies the last two arguments and the closing parenthesis, so it must come last in the
// generated text.
std::string place(CdfgGraph *g, int32_t node) {
    return literal(cdfg_file_name(g, node)) + std::to_string(cdfg_line(g, node)) + " )";
}

// Takes the end of the operand's chain, so that edges in front of the operand itself are passed
// over.
int32_t last_of(CdfgGraph *g, int32_t op, int32_t attr) { return cdx_chain_last(g, cdfg_get_node(g, op, attr)); }

// For "x = a + b" the description goes in front, followed by the calls for a and b; the call for x
// goes behind the statement.
void operation_form(CdfgGraph *g, int32_t stmt, int32_t target, int32_t op) {
    int k = cdfg_get_int(g, op, DfgOpe_TYPE);
    int32_t left = last_of(g, op, DfgOpe_LEFT), right = last_of(g, op, DfgOpe_RIGHT), cond = last_of(g, op, DfgOpe_COND);
    std::string tname = literal(name_of(g, target).c_str());
    int32_t first = 0, last = 0;
    // Operator codes from CALC_Plus up to 4 are described with the left operand only.
    if (k >= CALC_Plus && k < 5) {
        sim_chain_append(g, first, last,
                     text_op(g, "_BVNSIM_debug_exp( " + std::to_string(k) + ", " + tname +
                                    literal(name_of(g, left).c_str()) + place(g, op)));
        sim_chain_append(g, first, last, var_stmt(g, left));
    } else if (k == CALC_LogCond) {
        // The conditional form passes no operator code. It names the condition first, then the two
        // alternatives.
        sim_chain_append(g, first, last,
                     text_op(g, "_BVNSIM_debug_exp( " + tname + literal(name_of(g, cond).c_str()) +
                                    literal(name_of(g, left).c_str()) + literal(name_of(g, right).c_str()) +
                                    place(g, op)));
        for (int32_t n : {cond, left, right}) sim_chain_append(g, first, last, var_stmt(g, n));
    } else {
        sim_chain_append(g, first, last,
                     text_op(g, "_BVNSIM_debug_exp( " + std::to_string(k) + ", " + tname +
                                    literal(name_of(g, left).c_str()) + literal(name_of(g, right).c_str()) +
                                    place(g, op)));
        sim_chain_append(g, first, last, var_stmt(g, left));
        sim_chain_append(g, first, last, var_stmt(g, right));
    }
    // The operands must be reported before the statement runs. In "x = x + 1" a later report would
    // show the new value of x as the one read.
    sim_insert_stmts(g, stmt, first, 0);
    sim_link_behind(g, stmt, var_stmt(g, target));
}

void assignment_form(CdfgGraph *g, int32_t stmt, int32_t target, int32_t value) {
    int32_t first = 0, last = 0;
    sim_chain_append(g, first, last,
                 text_op(g, "_BVNSIM_debug_asgn( " + literal(name_of(g, target).c_str()) +
                                literal(name_of(g, value).c_str()) + place(g, target)));
    // For a constant or string this yields 0, so only the descriptive text precedes the statement.
    sim_chain_append(g, first, last, var_stmt(g, value));
    sim_insert_stmts(g, stmt, first, 0);
    sim_link_behind(g, stmt, var_stmt(g, target));
}

void call_form(CdfgGraph *g, int32_t stmt, int32_t target, int32_t call) {
    // A bare call is described only if it leads to a known function node. A call whose result is
    // assigned is described in either case.
    if (!target && !cdfg_jump(g, call)) return;
    const char *callee = cdfg_get_string(g, call, DfgFuncCall_NAME);
    std::string tname = target ? literal(name_of(g, target).c_str()) : "\"\", ";
    std::string where = target ? place(g, target) : "\"\", 0 )";
    // The first argument tells the two ends of a call apart: 0 before the statement, 1 behind it.
    sim_insert_stmts(g, stmt, text_op(g, "_BVNSIM_debug_call( 0, " + tname + literal(callee) + where), 0);
    // Without a target there is no result to show, so a bare call gets only the leading marker.
    if (!target) return;
    int32_t first = 0, last = 0;
    sim_chain_append(g, first, last, text_op(g, "_BVNSIM_debug_call( 1, " + tname + literal(callee) + where));
    // The closing marker comes first in the chain, so the target is reported after the call is
    // marked as finished.
    sim_chain_append(g, first, last, var_stmt(g, target));
    sim_link_behind(g, stmt, first);
}

void visit_statement(CdfgGraph *g, int32_t stmt) {
    int32_t ope = cdfg_get_node(g, stmt, DfgOpeman_OPE);
    int32_t kind = cdfg_kind(g, ope);
    if (kind == DFG_FUNC_CALL) {
        call_form(g, stmt, 0, ope);
        return;
    }
    // Beyond this point only assignments remain; a statement of another kind gets no debug calls.
    if (kind != DFG_EDGE_BLOCKING && kind != DFG_EDGE_NONBLOCKING) return;
    int32_t target = cdx_top_operation(g, ope);
    ExprType t;
    cdx_expr_type(g, target, &t);
    // Assignments to pointers are left out.
    if (t.pointer_depth > 0) return;
    // The end of the chain is the value, so "x = temp = f()" is treated as a call.
    int32_t value = cdx_chain_last(g, ope);
    int32_t vkind = cdfg_kind(g, value);
    if (vkind == DFG_OPERATION)
        operation_form(g, stmt, target, value);
    else if (sim_is_operand_port(vkind) || vkind == DFG_INPUT_CONST || vkind == DFG_INPUT_STRING)
        assignment_form(g, stmt, target, value);
    else if (vkind == DFG_FUNC_CALL)
        call_form(g, stmt, target, value);
}

void walk_list(CdfgGraph *g, int32_t first) {
    for (int32_t op = first; op;) {
        // Fetch the successor before visiting, because debug statements are linked in behind the
        // current one and must not be visited themselves.
        int32_t next = cdfg_next(g, op);
        if (cdfg_kind(g, op) == DFG_MANAGE_OPERATION && cdfg_get_int(g, op, 3) != 1) visit_statement(g, op);
        op = next;
    }
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        // Debug calls are statements, so they are placed only in datapath lists. For other
        // statements the callback for operation lists is empty, and only the nested bodies are
        // entered.
        if (cdfg_kind(g, s) == CFG_STATE_DATAPATH)
            walk_list(g, cdfg_get_node(g, s, CfgDatapath_OPELIST));
        else
            sim_statement_parts(
                g, s, false, [](int32_t) {}, [&](int32_t body) { walk(g, body); });
    }
}

} // namespace

int sim_insert_debug_calls(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
        // Without a simdbgf option each converted function is covered. With it, only the function
        // whose name matches exactly.
        if (!sim_opt.simdbgf || !std::strcmp(sim_opt.simdbgf, name)) walk(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
    });
    return 0;
}
