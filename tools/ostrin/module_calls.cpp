// The walk from main through unconverted code to the calls that carry a
// module directive, and the conversion of each such call: the callee is
// converted, arguments pass through fixed-point temporaries and copies.
#include <cstdio>

#include "cdfg_edit.h"
#include "messages.h"
#include "ostrin.h"

namespace {

int walk_chain(AnsiConverter &context, ProfileFunction *function, int owner, int slot) {
    CdfgAccess &g = context.cdfg;
    for (int s = g.get_node(owner, slot); s; s = g.next(s))
        if (ansi_walk_statement(context, function, owner, slot, s) != 0) return -1;
    return 0;
}

void insert_before_statement(AnsiConverter &context, int owner, int slot, int statement, const std::vector<int> &nodes) {
    for (int node : nodes) {
        context.cdfg.set_user(node, reinterpret_cast<void *>(1));
        context.cdfg.insert_before(owner, slot, statement, node);
    }
}

} // namespace

// The callee returns the scaled integer, which the floating expression takes
// back through __syn_itof.
int ansi_module_call_value(AnsiConverter &context, ProfileFunction *caller, int call) {
    CdfgAccess &g = context.cdfg;
    int found_file = 0, definition = 0;
    if (pfl_find_function(g, caller->file->fileNode, g.get_string(call, DfgFuncCall_NAME), &found_file, &definition) !=
        0)
        return 0;
    auto *callee = static_cast<ProfileFunction *>(g.user(definition));
    ProfileVariable *result = callee ? callee->return_value : nullptr;
    if (!result || result->format.kind != FIX_KIND_FIXED) return call;
    return ansi_wrap_fixed_value(context, call, result->format.fraction_bits);
}

int ansi_walk_function(AnsiConverter &context, ProfileFunction *function) {
    return walk_chain(context, function, function->functionNode, CfgFunc_STARTCFG);
}

int ansi_walk_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    switch (g.kind(statement)) {
    case CFG_STATE_DATAPATH:
        if (be_walk_datapath(context, function, owner, slot, statement) != 0) return -1;
        return be_walk_operands(context, function, owner, slot, statement, statement, CfgDatapath_OPELIST,
                                g.get_node(statement, CfgDatapath_OPELIST), true);
    case CFG_STATE_IF: {
        int then_part = g.get_node(statement, CfgStateIf_STATOPE);
        if (!then_part) return 0;
        if (walk_chain(context, function, then_part, CfgIfThen_CFG) != 0) return -1;
        int else_part = g.next(then_part);
        return else_part ? walk_chain(context, function, else_part, CfgIfElse_CFG) : 0;
    }
    case CFG_STATE_CASE:
        for (int item = g.get_node(statement, CfgStateCase_STATOPE); item; item = g.next(item))
            if (walk_chain(context, function, item, CfgCaseItem_CFG) != 0) return -1;
        return 0;
    case CFG_LOOP_BEGIN:
        for (int part = g.get_node(statement, CfgLoopBegin_CFG); part; part = g.next(part))
            if (g.kind(part) == CFG_LOOP_STAT && walk_chain(context, function, part, CfgLoopStat_CFG) != 0) return -1;
        return 0;
    default: return 0;
    }
}

int ansi_convert_module_call(AnsiConverter &context, ProfileFunction *caller, int owner, int slot, int statement,
                             int call) {
    CdfgAccess &g = context.cdfg;
    // Each module call is converted once, also when its function is walked
    // again from a second call site.
    if (context.converted_calls.count(call)) return 0;
    context.converted_calls.insert(call);
    int found_file = 0, definition = 0;
    const char *name = g.get_string(call, DfgFuncCall_NAME);
    if (pfl_find_function(g, caller->file->fileNode, name, &found_file, &definition) != 0) return -1;
    auto *callee = static_cast<ProfileFunction *>(g.user(definition));
    if (callee) callee->module_target = true;
    if (!callee || ansi_convert_function(context, callee) != 0) return -1;
    std::vector<int> before, after;
    int head = callee->converted_definition;
    int caller_node = caller->functionNode;
    int original = g.get_node(callee->functionNode, CfgFunc_ARGLIST);
    for (int a = g.get_node(call, DfgFuncCall_ARGLIST), p = head ? g.get_node(head, CfgFunc_ARGLIST) : 0; a && p;
         a = g.next(a), p = g.next(p), original = original ? g.next(original) : 0) {
        int e = g.skip_precedence(g.get_node(a, DfgPortInfo_SIGNAL));
        if (g.kind(e) != DFG_INPUT_VAR && g.kind(e) != DFG_OUTPUT_VAR) {
            // A constant for a scalar parameter goes through the temporary
            // too: the callee expects a scaled integer.
            if (g.kind(e) != DFG_INPUT_CONST) continue;
        }
        int d = g.get_node(e, DfgPort_DECL);
        auto *v = d ? static_cast<ProfileVariable *>(g.user(d)) : nullptr;
        if (g.get_int(p, CfgDecl_POINTERCNT) < 1 && g.get_int(p, CfgDecl_DIMCNT) < 1) {
            auto *r = static_cast<ProfileVariable *>(g.user(p));
            if (!r) return -1;
            InsertionList list;
            list.reset(true);
            char temp_name[40];
            std::snprintf(temp_name, sizeof temp_name, "__brivan_temp_%06d_c_", caller->temporary_counter++);
            int t = ansi_make_temp_declaration(context, r, temp_name);
            ansi_attach_records_to_declaration(context, t, r);
            g.append_child(caller_node, CfgFunc_DECLARE, t);
            int x = g.new_variable_ref(t, true);
            if (ansi_make_format_copy(context, caller, x, e, 1, false, list) != 0) return -1;
            g.set_child(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(g.new_variable_ref(t, false)));
            insert_before_statement(context, owner, slot, statement, list.nodes);
        } else if (v && v->function) {
            bool added = !context.copied_declarations.count(d);
            if (added) {
                context.copied_declarations.insert(d);
                std::string copy_name = std::string(g.get_string(d, CfgDecl_NAME)) + "_c_";
                v->converted_declaration = ansi_make_fixed_declaration(context, v, copy_name.c_str(), false);
                context.replacements[d] = v->converted_declaration;
            }
            ansi_attach_records(context, v, RecordSide::converted);
            ansi_attach_records(context, v, RecordSide::unconverted);
            int xc = g.new_variable_ref(v->converted_declaration, false);
            int xf = g.new_variable_ref(d, false);
            ansi_make_variable_copy(context, caller, xc, xf, 1, before);
            // A parameter the callee never names is no port of the
            // simulation either: the caller's data must come back from the
            // call as it went, not through the parameter's format; a member
            // it never names comes back as it went too.
            if (cdx_declaration_named(g.graph(), p, original)) {
                CdxMemberUse named;
                cdx_members_named(g.graph(), callee->functionNode, original, p, &named);
                ansi_make_variable_copy(context, caller, xf, xc, 2, after, &named);
            }
            if (added) g.append_child(caller_node, CfgFunc_DECLARE, v->converted_declaration);
        }
    }
    for (int a = g.get_node(call, DfgFuncCall_ARGLIST); a; a = g.next(a)) {
        int e = g.skip_precedence(g.get_node(a, DfgPortInfo_SIGNAL));
        if (g.kind(e) != DFG_INPUT_VAR && g.kind(e) != DFG_OUTPUT_VAR) continue;
        auto it = context.replacements.find(g.get_node(e, DfgPort_DECL));
        if (it == context.replacements.end()) continue;
        g.set_string_copy(e, DfgPort_NAME, g.get_string(it->second, CfgDecl_NAME));
        g.set_node(e, DfgPort_DECL, it->second);
    }
    if (ansi_call_context_functions(context, before, after) != 0) return -1;
    insert_before_statement(context, owner, slot, statement, before);
    for (int node : after) g.set_user(node, reinterpret_cast<void *>(1));
    // A counted copy loop comes as its begin and end, already linked: the
    // call's own successor must follow the last, also at a chain's end (an
    // unbraced if branch).
    g.insert_nodes_after(statement, after);
    return 0;
}
