// Small pieces the binding-side passes share: statement chains built and
// linked, the parts of compound statements, the converted functions of a
// graph, and node tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "cdfg.h"
#include "cdfg_edit.h"
#include "info_file.h"

// Appends a statement chain to first..last (last becomes its last node).
void sim_chain_append(CdfgGraph *g, int32_t &first, int32_t &last, int32_t chain);
// Links the chain directly behind the node, in front of what followed it.
void sim_link_behind(CdfgGraph *g, int32_t node, int32_t first);
// Appends the node at the end of the chain the owner's attribute holds (or
// makes it the chain).
void sim_append_to_attr(CdfgGraph *g, int32_t owner, int32_t attr, int32_t node);
// Makes the chain the first statements of the function's body.
void sim_link_first_in_body(CdfgGraph *g, int32_t function, int32_t first);
// A CFG_STATE_DATAPATH holding the operation chain.
int32_t sim_datapath_holding(CdfgGraph *g, int32_t first_operation);
// The innermost member of a port's member chain (the port itself without one).
int32_t sim_innermost_member(CdfgGraph *g, int32_t port);
// DFG_INPUT_PORT, DFG_INPUT_VAR, DFG_OUTPUT_PORT or DFG_OUTPUT_VAR.
bool sim_is_operand_port(int32_t kind);
bool sim_is_var(int32_t kind);
// The text of the directive node (the first of its chain) is the word.
bool sim_first_directive_is(CdfgGraph *g, int32_t directive, const char *word);
// The directive chain of a CFG_STATE_END.
constexpr int32_t kSimStateEndDirective = 4;

// fn(function, file name) for every CFG_FUNCTION the information table lists
// for its file, files in root order.
template <class Fn> void sim_for_converted_functions(CdfgGraph *g, InfoTable *info, Fn fn) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) == CFG_FUNCTION && name && inf_has_function(info, name, file_name)) fn(f, file_name);
        }
    }
}

// `fn` on every variable reference of an initialiser expression (through
// its operations' operands): the objects a global pointer's initialiser
// names (float *p = &t[0]).
template <class Fn> void sim_initialiser_references(CdfgGraph *g, int32_t first, Fn fn) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR)
            fn(n);
        else if (kind == DFG_OPERATION)
            for (int32_t slot : {DfgOpe_LEFT, DfgOpe_RIGHT})
                sim_initialiser_references(g, cdfg_get_node(g, n, slot), fn);
    }
}

// For an if, case or loop statement: `list` on its condition, selector or
// loop-part operation lists (when `lists` is set) and `body` on each of its
// statement chains. Other statements: nothing.
template <class List, class Body> void sim_statement_parts(CdfgGraph *g, int32_t s, bool lists, List list, Body body) {
    switch (cdfg_kind(g, s)) {
    case CFG_STATE_IF:
        if (lists) list(cdfg_get_node(g, s, CfgStateIf_CONDOPE));
        for (int32_t item = cdfg_get_node(g, s, CfgStateIf_STATOPE); item; item = cdfg_next(g, item)) {
            if (cdfg_kind(g, item) == CFG_IF_THEN) body(cdfg_get_node(g, item, CfgIfThen_CFG));
            if (cdfg_kind(g, item) == CFG_IF_ELSE) body(cdfg_get_node(g, item, CfgIfElse_CFG));
        }
        break;
    case CFG_STATE_CASE:
    case CFG_STATE_CASEX:
    case CFG_STATE_CASEZ:
        if (lists) list(cdfg_get_node(g, s, CfgStateCase_CONDOPE));
        for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
            if (cdfg_kind(g, item) == CFG_CASE_ITEM) body(cdfg_get_node(g, item, CfgCaseItem_CFG));
        break;
    case CFG_LOOP_BEGIN:
        for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
            int32_t kind = cdfg_kind(g, part);
            if (kind == CFG_LOOP_INIT || kind == CFG_LOOP_COND || kind == CFG_LOOP_STEP) {
                if (lists) list(cdfg_get_node(g, part, 2));
            } else if (kind == CFG_LOOP_STAT) {
                body(cdfg_get_node(g, part, CfgLoopStat_CFG));
            }
        }
        break;
    default: break;
    }
}
