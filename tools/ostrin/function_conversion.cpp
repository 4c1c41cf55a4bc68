// Conversion of one function: its head, parameters and locals become
// fixed-point declarations, its statements are converted one by one, and
// blocks that never ran while profiling are fenced off instead.
#include <cstdio>
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "messages.h"
#include "ostrin.h"

namespace {

// Rebuilds a profiled function in fixed point: the head is replaced, the old parameter, local and
// body chains are hung under it, and declarations and statements are then converted in place.
// Declarations come first, because statements find their formats through the records attached to
// them. Statement handlers recurse into branches, cases and loop bodies, and collect their results
// in an InsertionList placed before the current statement. Nodes placed that way carry this marker
// in their user field, and ansi_convert_statement skips them. The marker is no real address and
// must not be dereferenced. A negative status stops the conversion midway, with the graph already
// changed.
void *const kInserted = reinterpret_cast<void *>(1);

// A declaration without a name gives an empty string, so the result can go straight into lookups
// and messages.
std::string name_of(CdfgAccess &g, int declaration) {
    const char *n = g.get_string(declaration, CfgDecl_NAME);
    return n ? n : "";
}

// Records are kept by name within the function, so declarations of the same name in different
// blocks find the same record.
ProfileVariable *lookup(ProfileFunction *function, const std::string &name) {
    auto it = function->variables.find(name);
    return it == function->variables.end() ? nullptr : it->second;
}

// The format of a pointer's target, found through the pointer table.
ProfileVariable *target_record(AnsiConverter &context, PtrtabRelation *relation) {
    if (!relation || !relation->target) return nullptr;
    return be_target_record(context, relation);
}

// Gives a pointer or array the format of what it points to, making a record for it if the profile
// left none. Returns -1 and changes nothing when the target has no record.
int take_target_format(AnsiConverter &context, ProfileFunction *function, int declaration,
                       PtrtabRelation *relation) {
    ProfileVariable *target = target_record(context, relation);
    if (!target) return -1;
    std::string name = name_of(context.cdfg, declaration);
    ProfileVariable *record = lookup(function, name);
    if (!record) {
        record = context.new_variable();
        record->file = function->file;
        record->function = function;
        record->name = name;
        function->variables[name] = record;
        context.declarations[declaration] = record;
    } else if (!context.declarations.count(declaration)) {
        context.declarations[declaration] = record;
    }
    record->format = target->format;
    record->declaration = declaration;
    DirectiveFormat directives;
    be_parse_declaration_directives(context, directives, declaration);
    // A directive on the pointer is written to both records, since the two names reach the same
    // storage and must agree on its format.
    if (directives.roundingGiven) record->format.rounding = target->format.rounding = directives.rounding;
    if (directives.overflowGiven) record->format.overflow = target->format.overflow = directives.overflow;
    return 0;
}

// Builds the converted declaration of a record and puts it in place of the
// declaration in its chain; the converted node, or 0.
int convert_declaration(AnsiConverter &context, ProfileVariable *record, int owner, int slot, int declaration) {
    // The replacement is filed under record->declaration, not under the declaration argument, so
    // callers must set that field before they call.
    int converted = ansi_make_fixed_declaration(context, record, nullptr, true);
    if (!converted) return 0;
    context.replacements[record->declaration] = converted;
    ansi_attach_records(context, record, RecordSide::converted);
    context.cdfg.replace_in_chain(owner, slot, declaration, converted);
    return converted;
}

// Every node goes directly before the same anchor, which keeps the list's order: {a, b} before s
// gives a, b, s. The mark stops a later visit from converting them again.
void insert_marked(AnsiConverter &context, int owner, int slot, int anchor, const std::vector<int> &nodes) {
    for (int node : nodes) {
        context.cdfg.set_user(node, kInserted);
        context.cdfg.insert_before(owner, slot, anchor, node);
    }
}

// Unlinks a statement from its chain (its predecessor takes its successor).
void unlink_statement(CdfgAccess &g, int owner, int slot, int statement) {
    // The statement's own next link is left alone, which lets a walk standing on it go on. The
    // first element of a chain has its owner as predecessor, hence the separate case.
    int successor = g.next(statement);
    if (g.get_node(owner, slot) == statement) {
        g.set_node(owner, slot, successor);
        if (successor) g.set_prev(successor, owner);
    } else {
        int before = g.prev(statement);
        g.set_next(before, successor);
        if (successor) g.set_prev(successor, before);
    }
}

// Puts a begin and an end marker around a chain that never ran, without converting what lies
// between. An empty chain needs no fence.
int never_run_fence(AnsiConverter &context, int owner, int slot, bool case_item) {
    CdfgAccess &g = context.cdfg;
    int first = g.get_node(owner, slot);
    if (!first) return 0;
    int open = be_make_never_run_begin(context), close = be_make_never_run_end(context);
    // For a braced block the markers go inside the braces, so the block still counts as one
    // statement for the construct that owns it.
    if (g.kind(first) == CFG_STATE_BEGIN) {
        int end = g.next(first);
        while (end && g.kind(end) != CFG_STATE_END) end = g.next(end);
        g.insert_after(first, open);
        if (end)
            g.insert_before(owner, slot, end, close);
        return 0;
    }
    int last = first;
    while (g.next(last)) last = g.next(last);
    g.insert_before(owner, slot, first, open);
    // The closing break of a case stays outside the fence: x; y; break; becomes begin, x, y, end,
    // break. Control therefore still leaves the switch whatever becomes of the fenced part.
    if (case_item && g.kind(last) == CFG_BREAK)
        g.insert_before(owner, slot, last, close);
    else
        g.insert_after(last, close);
    return 0;
}

// An initialiser computed from other values (`float g = buf[2] + 1.0f;`,
// `const float lim = level(buf[1]) + g;`) is taken off its declaration and
// converted as the assignment it stands for, placed where the initialiser
// would run. Constant initialisers, arrays, brace lists and static locals
// keep theirs. The value taken off, or 0.
int take_computed_initializer(AnsiConverter &context, int declaration) {
    CdfgAccess &g = context.cdfg;
    int init = g.get_node(declaration, CfgDecl_INIT);
    if (!init || g.kind(init) == CFG_MEMBER_LIST) return 0;
    if (g.get_int(declaration, CfgDecl_DIMCNT) > 0 || g.get_int(declaration, CfgDecl_POINTERCNT) > 0 ||
        g.get_int(declaration, CfgDecl_CLASS) == CDFG_CLASS_STATIC)
        return 0;
    int type = g.get_int(declaration, CfgDecl_VALTYPE);
    // Integers and other types get no fixed-point format here, so their initialisers can stay
    // where they are.
    if (type != DECL_VALTYPE_FLOAT && type != DECL_VALTYPE_DOUBLE && type != DECL_VALTYPE_STRUCT) return 0;
    int value = g.skip_precedence(init);
    if (!value || g.kind(value) == DFG_INPUT_CONST) return 0;
    // The value must be off the declaration before that is converted, because
    // ansi_fill_initializer_values accepts only constants for a variable with a fixed format.
    g.set_node(declaration, CfgDecl_INIT, 0);
    return value;
}

// The assignment statement of a taken-off initialiser, into the converted
// declaration.
int initializer_assignment(AnsiConverter &context, int converted, int value) {
    // The statement is left unmarked on purpose of the walk: convert_chain has to visit it so that
    // the expression on its right is converted too. It takes its source position from the
    // declaration.
    CdfgAccess &g = context.cdfg;
    int target = g.new_variable_ref(converted, true);
    int edge = g.create_node(DFG_EDGE_BLOCKING);
    g.link(target, edge);
    g.link(edge, g.new_precedence_edge(value));
    int statement = g.new_datapath(edge);
    g.copy_position(statement, converted);
    return statement;
}

int convert_chain(AnsiConverter &context, ProfileFunction *function, int owner, int slot) {
    CdfgAccess &g = context.cdfg;
    // The successor is taken after the conversion: statements put in front
    // are not visited again, and an unlinked statement still knows its next.
    for (int s = g.get_node(owner, slot); s; s = g.next(s))
        if (ansi_convert_statement(context, function, owner, slot, s) != 0) return -1;
    return 0;
}

} // namespace

// Converts a function once and replaces its node in the surrounding chain. A function whose body
// never ran succeeds at once and stays as it is.
int ansi_convert_function(AnsiConverter &context, ProfileFunction *function) {
    CdfgAccess &g = context.cdfg;
    if (function->converted_count >= 1) return 0;
    int f = function->functionNode;
    if (ansi_block_never_ran(context, g.get_node(f, CfgFunc_STARTCFG))) return 0;
    // A floating local that nothing reads has no format: it leaves the
    // converted function rather than stay floating point in it.
    for (int d : cdx_drop_unread_float_locals(g.graph(), f)) {
        std::printf("%s", msg::kWarning);
        std::printf(msg::kUnusedVariable, name_of(g, d).c_str());
        std::printf("\n");
    }
    // Pointer and array parameters take their formats before the head is built, so the records are
    // settled when ansi_make_function_head reads the function. A parameter without a known target
    // ends the conversion.
    for (int p = g.get_node(f, CfgFunc_ARGLIST); p; p = g.next(p)) {
        if (g.kind(p) != CFG_DECLARE || cdx_is_text_declaration(g.graph(), p)) continue;
        if (g.get_int(p, CfgDecl_POINTERCNT) <= 0 && g.get_int(p, CfgDecl_DIMCNT) <= 0) continue;
        PtrtabRelation *relation = ptrtab_find_by_name_and_decl(context.varTables, name_of(g, p).c_str(), p);
        if (take_target_format(context, function, p, relation) != 0) {
            std::printf(msg::kNoPointerTarget, name_of(g, p).c_str(), function->name.c_str());
            return -1;
        }
    }
    int head = ansi_make_function_head(context, function);
    if (!head) return -1;
    g.set_user(head, function);
    // Counted before the body is walked, so a further request for this function made during the
    // walk returns at once.
    function->converted_count += 1;
    // The chains are moved under the new head, not copied; from here on the declarations and
    // statements must be reached through the head.
    for (int slot : {CfgFunc_ARGLIST, CfgFunc_DECLARE, CfgFunc_STARTCFG})
        if (int first = g.get_node(f, slot)) g.set_child(head, slot, first);
    int before = g.prev(f), after = g.next(f);
    // When the function comes first in its file, its predecessor is the file node, which holds it
    // as a child and not as a neighbour.
    if (g.kind(before) == CFG_FILEINFO)
        g.set_child(before, CfgFileinfo_ELEMENT, head);
    else
        g.link(before, head);
    if (after) g.link(head, after);

    for (int p = g.get_node(head, CfgFunc_ARGLIST); p; p = g.next(p)) {
        // Text is no number: it keeps its type.
        if (g.kind(p) != CFG_DECLARE || g.get_int(p, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
            g.get_int(p, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID || cdx_is_text_declaration(g.graph(), p))
            continue;
        ProfileVariable *record = lookup(function, name_of(g, p));
        // A parameter is part of what callers see, so a missing record is an error here, while a
        // local without one only draws a warning.
        if (!record) {
            std::printf(msg::kNoRecord, name_of(g, p).c_str(), function->name.c_str());
            return -1;
        }
        if (!record->declaration) record->declaration = p;
        int converted = convert_declaration(context, record, head, CfgFunc_ARGLIST, p);
        if (!converted) return -1;
        // The old node has left the chain, so the walk goes on from its replacement.
        p = converted;
    }
    std::vector<int> initializers;
    for (int d = g.get_node(head, CfgFunc_DECLARE); d; d = g.next(d)) {
        if (g.kind(d) != CFG_DECLARE) continue;
        ProfileVariable *record = lookup(function, name_of(g, d));
        // A plain local without a record keeps its declaration unconverted.
        if (!record && g.get_int(d, CfgDecl_POINTERCNT) <= 0) {
            std::printf("%s", msg::kWarning);
            std::printf(msg::kUnusedVariable, name_of(g, d).c_str());
            std::printf("\n");
            continue;
        }
        if (g.get_int(d, CfgDecl_POINTERCNT) > 0) {
            // A pointer whose target is unknown is passed over with a warning if it has no record
            // either. With a record it was seen in the profile, and the missing target is an
            // error.
            if (take_target_format(context, function, d, ptrtab_find_by_source_decl(context.varTables, d)) != 0) {
                if (!record) {
                    std::printf("%s", msg::kWarning);
                    std::printf(msg::kUnusedVariable, name_of(g, d).c_str());
                    std::printf("\n");
                    continue;
                }
                std::printf(msg::kNoPointerTarget, name_of(g, d).c_str(), function->name.c_str());
                return -1;
            }
            // Looked up again because take_target_format may just have created the record.
            record = lookup(function, name_of(g, d));
        }
        if (!record->declaration) record->declaration = d;
        int computed = take_computed_initializer(context, d);
        int converted = convert_declaration(context, record, head, CfgFunc_DECLARE, d);
        if (!converted) {
            std::printf(msg::kInitializerFailed, name_of(g, d).c_str(), function->name.c_str());
            return -1;
        }
        if (computed) initializers.push_back(initializer_assignment(context, converted, computed));
        d = converted;
    }
    // Function-level initialisers run before the first statement, in the
    // order of their declarations.
    for (auto it = initializers.rbegin(); it != initializers.rend(); ++it)
        g.insert_first(head, CfgFunc_STARTCFG, *it);
    // The return record gets its converted declaration before the body is walked, since return
    // statements consult that record.
    if (function->return_value) {
        function->return_value->converted_declaration = ansi_make_return_declaration(context, head);
        ansi_attach_records(context, function->return_value, RecordSide::converted);
    }
    if (convert_chain(context, function, head, CfgFunc_STARTCFG) != 0) return -1;
    // Runs last, over the finished body, and its status becomes that of the whole conversion.
    return ansi_widen_accumulators(context, head);
}

// Sends a statement to the handler for its kind. Kinds without a handler, such as a break, stay as
// they are and count as success.
int ansi_convert_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    // A set user field marks a statement that the conversion put in itself.
    if (g.user(statement)) return 0;
    switch (g.kind(statement)) {
    case CFG_DECLARE_DEF: {
        int after = statement;
        for (int d = g.get_node(statement, CfgDeclDef_DECL); d; d = g.next(d)) {
            if (g.kind(d) != CFG_DECLARE) continue;
            ProfileVariable *record = nullptr;
            if (g.get_int(d, CfgDecl_POINTERCNT) <= 0) {
                record = lookup(function, name_of(g, d));
                if (!record) continue;
                // Overwritten every time, because blocks that declare the same name share one
                // record and the replacement must be filed under the declaration at hand.
                record->declaration = d;
            } else {
                if (take_target_format(context, function, d, ptrtab_find_by_source_decl(context.varTables, d)) !=
                    0) {
                    // Inside a block a pointer without a known target always ends the conversion,
                    // whether or not it has a record.
                    std::printf(msg::kNoPointerTarget, name_of(g, d).c_str(), function->name.c_str());
                    return -1;
                }
                record = lookup(function, name_of(g, d));
            }
            if (!context.declarations.count(record->declaration)) context.declarations[record->declaration] = record;
            int computed = take_computed_initializer(context, d);
            int converted = convert_declaration(context, record, statement, CfgDeclDef_DECL, d);
            if (!converted) {
                std::printf(msg::kInitializerFailed, name_of(g, d).c_str(), function->name.c_str());
                return -1;
            }
            // Right after the declaration statement: the chain's walk
            // converts it next.
            if (computed) after = g.insert_after(after, initializer_assignment(context, converted, computed));
            d = converted;
        }
        return 0;
    }
    case CFG_STRUCT_DEF: ansi_place_variant_definitions(context, statement); return 0;
    case CFG_STATE_DATAPATH: return ansi_convert_datapath(context, function, owner, slot, statement);
    case CFG_STATE_IF: return ansi_convert_if(context, function, owner, slot, statement);
    case CFG_STATE_CASE: return ansi_convert_case(context, function, owner, slot, statement);
    case CFG_LOOP_BEGIN: return ansi_convert_loop(context, function, owner, slot, statement);
    case CFG_RETURN: return ansi_convert_return(context, function, owner, slot, statement);
    default: return 0;
    }
}

// Converts an expression statement in statement mode. The results go before the old statement,
// which then leaves the chain unless the list asks to keep it.
int ansi_convert_datapath(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    InsertionList list;
    list.reset(true);
    int operation = g.get_node(statement, CfgDatapath_OPELIST);
    if (ansi_convert_operation(context, function, owner, slot, statement, operation, list) != 0) return -1;
    // An empty list means there is nothing to put in place, so the statement stays in its chain.
    if (list.nodes.empty()) return 0;
    insert_marked(context, owner, slot, statement, list.nodes);
    if (!list.keep_statement) unlink_statement(g, owner, slot, statement);
    return 0;
}

namespace {

// Converts the operations of a condition or loop-part chain in expression
// mode; what they produce takes their place.
int convert_operation_chain(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                            int statement, int holder, int holder_slot) {
    CdfgAccess &g = context.cdfg;
    InsertionList list;
    for (int op = g.get_node(holder, holder_slot); op;) {
        // Taken before the conversion, since op may be unlinked below.
        int successor = g.next(op);
        list.reset(false);
        if (ansi_convert_operation(context, function, owner, slot, statement, op, list) != 0) return -1;
        if (!list.nodes.empty()) {
            // The results are bare expressions in this mode, so each needs an operation node
            // around it before it can join the chain. Several results keep their order, all before
            // op.
            for (int node : list.nodes) g.insert_before(holder, holder_slot, op, g.new_operation(node));
            unlink_statement(g, holder, holder_slot, op);
        }
        op = successor;
    }
    return 0;
}

} // namespace

// Converts the condition first, then each branch by itself, so one branch can be fenced while the
// other is converted.
int ansi_convert_if(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    InsertionList list;
    for (int op = g.get_node(statement, CfgStateIf_CONDOPE); op; op = g.next(op)) {
        list.reset(false);
        if (ansi_convert_operation(context, function, owner, slot, statement, op, list) != 0) return -1;
        // The operation node stays in the condition chain and only its expression is exchanged,
        // unlike in convert_operation_chain.
        if (!list.nodes.empty()) g.set_child(op, DfgOpeman_OPE, list.nodes.front());
    }
    int then_part = g.get_node(statement, CfgStateIf_STATOPE);
    // Visits at most two parts: the first one and the one linked after it. Whatever may follow
    // them is not touched.
    for (int part = then_part; part; part = part == then_part ? g.next(part) : 0) {
        if (ansi_block_never_ran(context, g.get_node(part, 2))) {
            never_run_fence(context, part, 2, false);
            continue;
        }
        if (convert_chain(context, function, part, 2) != 0) return -1;
    }
    return 0;
}

// Converts the value switched on, then every case body. Items that never ran are fenced and not
// converted.
int ansi_convert_case(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    int condition = g.get_node(statement, CfgStateCase_CONDOPE);
    int expression = g.skip_precedence(g.get_node(condition, DfgOpeman_OPE));
    int kind = g.kind(expression);
    // A plain variable only has to refer to its converted declaration, and a constant needs
    // nothing. Other expressions go through the full conversion.
    if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
        ansi_rename_variable_ref(context, expression);
    } else if (kind != DFG_INPUT_CONST && condition) {
        if (convert_operation_chain(context, function, owner, slot, statement, statement, CfgStateCase_CONDOPE) != 0)
            return -1;
    }
    for (int item = g.get_node(statement, CfgStateCase_STATOPE); item; item = g.next(item)) {
        if (g.kind(item) == CFG_CASE_ITEM) {
            if (ansi_block_never_ran(context, g.get_node(item, CfgCaseItem_CFG))) {
                never_run_fence(context, item, CfgCaseItem_CFG, true);
                continue;
            }
            if (convert_chain(context, function, item, CfgCaseItem_CFG) != 0) return -1;
        } else {
            // Nodes in the chain that are no case item are handled as ordinary statements, with
            // the switch as their owner.
            if (ansi_convert_statement(context, function, statement, CfgStateCase_STATOPE, item) != 0) return -1;
        }
    }
    return 0;
}

// Walks the parts of a loop in chain order. The initial, condition and step parts hold
// expressions, while the body holds statements.
int ansi_convert_loop(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    for (int part = g.get_node(statement, CfgLoopBegin_CFG); part; part = g.next(part)) {
        switch (g.kind(part)) {
        case CFG_LOOP_INIT:
        case CFG_LOOP_COND:
        case CFG_LOOP_STEP:
            // The operations live in the part, but owner, slot and statement still name the whole
            // loop, the position handed on for anything that has to stand before it.
            if (convert_operation_chain(context, function, owner, slot, statement, part, 2) != 0) return -1;
            break;
        case CFG_LOOP_STAT:
            for (int s = g.get_node(part, CfgLoopStat_CFG); s; s = g.next(s)) {
                // A body that never ran is fenced and left as it is; what
                // follows it in the loop is still converted.
                if (g.kind(s) == CFG_STATE_BEGIN && ansi_block_never_ran(context, s)) {
                    never_run_fence(context, part, CfgLoopStat_CFG, false);
                    // Leaves only the walk over the body, since the fence already covers that
                    // chain.
                    break;
                }
                if (ansi_convert_statement(context, function, part, CfgLoopStat_CFG, s) != 0) return -1;
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

// Makes a returned variable match the function's return format. Other expressions, pointers and
// values without a record leave the statement unchanged. A differing format goes through a
// temporary that has the return format.
int ansi_convert_return(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    CdfgAccess &g = context.cdfg;
    int operation = g.get_node(statement, CfgReturn_EXP);
    int value = g.skip_precedence(g.get_node(operation, DfgOpeman_OPE));
    if (g.kind(value) != DFG_INPUT_VAR && g.kind(value) != DFG_OUTPUT_VAR) return 0;
    if (ansi_is_pointer_value(context, value)) return 0;
    ProfileVariable *returned = ansi_reference_record(context, value);
    ProfileVariable *result = function->return_value;
    if (!returned || !result) return 0;
    if (!function->module_target && !function->return_adopted && result->format.kind == FIX_KIND_FIXED &&
        returned->format.kind == FIX_KIND_FIXED && !result->format.variant && !returned->format.variant) {
        // A function that only converted code calls: the simulation hands
        // the caller the returned value as it is, never rounded to the
        // return record, whose range the profile may not even have seen
        // (a call inside an initialiser). Its first return sets the format.
        if (result->format != returned->format) {
            function->call_result = context.new_variable();
            *function->call_result = *result;
        }
        result->format = returned->format;
        // Later returns must fit the adopted format. If the first returns 8 integer and 8 fraction
        // bits and the second 4 and 12, the second finds this flag set and is converted to 8 and 8
        // through a temporary.
        function->return_adopted = true;
    }
    if (returned->format == result->format) {
        ansi_rename_variable_ref(context, value);
        return 0;
    }
    char name[40];
    // The counter advances with each temporary, which keeps the names apart within the function; a
    // count of 7 gives "__brivan_temp_000007_c_".
    std::snprintf(name, sizeof name, "__brivan_temp_%06d_c_", function->temporary_counter++);
    int temporary = ansi_make_temp_declaration(context, result, name);
    // Without its record the temporary would have no format for the copy below to convert to.
    ansi_attach_records_to_declaration(context, temporary, result);
    g.append_child(function->converted_definition, CfgFunc_DECLARE, temporary);
    InsertionList list;
    list.reset(true);
    // Renamed before the copy is built, because the copy duplicates this reference and must read
    // the converted variable.
    ansi_rename_variable_ref(context, value);
    if (ansi_make_format_copy(context, function, g.new_variable_ref(temporary, true), value, 3, false, list) != 0) {
        std::printf(msg::kReturnCopyFailed, function->name.c_str());
        return -1;
    }
    // The return now hands back the temporary, and the statements that fill it are inserted right
    // before it.
    g.set_child(operation, DfgOpeman_OPE, g.new_precedence_edge(g.new_variable_ref(temporary, false)));
    insert_marked(context, owner, slot, statement, list.nodes);
    return 0;
}

// Lists the leaf values of an initialiser in source order: {{1, 2}, {3, 4}} gives 1, 2, 3, 4, and
// a value without braces gives just itself. The nodes are referred to, not copied.
void ansi_flatten_initializer(AnsiConverter &context, int initializer, std::vector<int> &values) {
    CdfgAccess &g = context.cdfg;
    if (g.kind(initializer) != CFG_MEMBER_LIST) {
        values.push_back(initializer);
        return;
    }
    for (int m = g.get_node(initializer, CfgMemberList_MEMBER); m; m = g.next(m)) {
        if (g.kind(m) == CFG_MEMBER_LIST)
            ansi_flatten_initializer(context, m, values);
        else
            values.push_back(g.get_node(m, CfgMember_SIGNAL));
    }
}

// Produces one value for every scalar inside a declaration, in memory order, by going through
// array elements and struct members. The slot is shared by the recursive calls, so each takes up
// where the last stopped. For an array of two structs with a float and an int, {1.5, 2, 3} fills
// both members of the first, the float of the second, and pads its int with zero.
int ansi_fill_initializer_values(AnsiConverter &context, int declaration, size_t &slot,
                                 const std::vector<int> &values, std::vector<int> &out) {
    CdfgAccess &g = context.cdfg;
    std::vector<int> sizes;
    int count = ansi_dimension_sizes(context, declaration, sizes);
    if (count < 0) return -1;
    // A declaration without dimensions counts as one element.
    if (count == 0) count = 1;
    int type = g.get_int(declaration, CfgDecl_VALTYPE);
    // For a struct member this is the record on the member's own declaration, so every member is
    // quantised to its own format.
    auto *record = static_cast<ProfileVariable *>(g.user(declaration));
    for (int e = 0; e < count; ++e) {
        if (type == DECL_VALTYPE_STRUCT) {
            int copy = g.get_node(declaration, CfgDecl_STRUCTNODE);
            for (int m = copy ? g.get_node(copy, CfgStruct_MEMBER) : 0; m; m = g.next(m))
                if (ansi_fill_initializer_values(context, m, slot, values, out) != 0) return -1;
            continue;
        }
        int value = slot < values.size() ? g.skip_precedence(values[slot]) : 0;
        bool floating = type == DECL_VALTYPE_FLOAT || type == DECL_VALTYPE_DOUBLE;
        if (floating && record) {
            if (value && g.kind(value) == DFG_INPUT_CONST) {
                // A floating value with a record becomes a constant in that record's format.
                out.push_back(g.new_precedence_edge(ansi_quantized_constant(context, value, record->format)));
            } else if (value) {
                return -1; // only constants can be quantised here
            } else {
                // Zero is the same in every fixed format, so padding needs no quantising.
                out.push_back(g.new_precedence_edge(g.new_int_constant(0)));
            }
        } else if (value) {
            // Integers, and floating values without a record, keep their original node.
            out.push_back(values[slot]);
        } else {
            int zero = g.new_int_constant(0);
            if (floating) g.set_string(zero, DfgInputCnst_STRVALUE, "0.000000");
            out.push_back(g.new_precedence_edge(zero));
        }
        // Advances for padded scalars too, so once the values run out every later scalar is padded
        // as well.
        ++slot;
    }
    return 0;
}

// Replaces a declaration's initialiser by its converted values; a declaration without one succeeds
// unchanged. It fails when a value cannot be converted or when nothing was produced.
int ansi_convert_initializer(AnsiConverter &context, ProfileVariable *record, int declaration) {
    (void)record;
    CdfgAccess &g = context.cdfg;
    int init = g.get_node(declaration, CfgDecl_INIT);
    if (!init) return 0;
    std::vector<int> values, out;
    ansi_flatten_initializer(context, init, values);
    size_t slot = 0;
    if (ansi_fill_initializer_values(context, declaration, slot, values, out) != 0 || out.empty()) return -1;
    // An initialiser without braces stays one, with the first converted value.
    if (g.kind(init) != CFG_MEMBER_LIST) {
        g.set_child(declaration, CfgDecl_INIT, out.front());
        return 0;
    }
    // The new list is flat, whatever nesting the old one had: {{1, 2}, {3, 4}} becomes {1, 2, 3,
    // 4}. C fills nested aggregates from such a list in order, which is why every scalar needs an
    // entry, padding included.
    int list = g.create_node(CFG_MEMBER_LIST);
    int last = 0;
    for (int value : out) {
        int member = g.create_node(CFG_MEMBER);
        g.set_node(member, CfgMember_SIGNAL, value);
        // The first member hangs below the list; each later one is linked to the member before it.
        if (last)
            g.link(last, member);
        else
            g.set_child(list, CfgMemberList_MEMBER, member);
        last = member;
    }
    g.set_child(declaration, CfgDecl_INIT, list);
    return 0;
}
