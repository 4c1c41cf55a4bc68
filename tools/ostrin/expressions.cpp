// Conversion of one operation of converted code: copies, unary minus,
// arithmetic, the conditional operator, comparisons and calls become fix_*
// and __syn_* calls that carry the formats of their operands and result.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "messages.h"
#include "ostrin.h"

namespace {

bool is_reference(CdfgAccess &g, int node) {
    return g.kind(node) == DFG_INPUT_VAR || g.kind(node) == DFG_OUTPUT_VAR;
}

int new_assignment(CdfgAccess &g, int target, int value) {
    int edge = g.create_node(DFG_EDGE_BLOCKING);
    g.link(target, edge);
    g.link(edge, g.new_precedence_edge(value));
    return edge;
}

void append_produced(CdfgAccess &g, InsertionList &list, int edge) {
    list.nodes.push_back(list.statement_mode ? g.new_datapath(g.prev(edge)) : edge);
}

FixedFormat format_or_zero(AnsiConverter &context, int reference) {
    FixedFormat f;
    ansi_reference_format(context, reference, f);
    return f;
}

int new_temporary(AnsiConverter &context, ProfileFunction *function, ProfileVariable *record) {
    char name[40];
    std::snprintf(name, sizeof name, "__brivan_temp_%06d_c_", function->temporary_counter++);
    int temporary = ansi_make_temp_declaration(context, record, name);
    ansi_attach_records_to_declaration(context, temporary, record);
    context.cdfg.append_child(function->converted_definition, CfgFunc_DECLARE, temporary);
    return temporary;
}

// An operand of an arithmetic, conditional or comparison call: a variable
// with its format, or a constant turned into its constant variable.
// 1 resolved, 0 unresolved (the operation stays), -1 failure.
int resolve_operand(AnsiConverter &context, ProfileFunction *function, int &operand, FixedFormat &format,
                    bool missing_record_fails) {
    CdfgAccess &g = context.cdfg;
    if (g.kind(operand) == DFG_INPUT_CONST) {
        int ref = ansi_constant_argument(context, function, operand);
        if (!ref) return 0;
        operand = ref;
        return ansi_reference_format(context, ref, format) == 0 ? 1 : -1;
    }
    if (!is_reference(g, operand)) return 0;
    if (ansi_reference_format(context, operand, format) != 0) return missing_record_fails ? -1 : 0;
    ansi_rename_variable_ref(context, operand);
    return 1;
}

// A branch of a conditional that is itself an operation or a call (-v,
// g * v) is computed first into a temporary with the given format, through
// the same conversion as an assignment, and the branch becomes that
// temporary. Both branches are thus evaluated before the conditional. An
// operand of the branch that is an operation again (-g in -g * v) gets a
// temporary of its own first: the negation of a variable in that
// variable's format, anything else in the given one. 1 done, -1 failure.
int branch_into_temporary(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                          int like, const FixedFormat &wanted, int &branch, FixedFormat &format,
                          InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    if (g.kind(branch) == DFG_OPERATION && g.get_int(branch, DfgOpe_TYPE) != CALC_LogCond) {
        for (int side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
            int operand = be_skip_floating_cast(g, branch, side);
            if (g.kind(operand) != DFG_OPERATION) continue;
            FixedFormat inner_format = wanted;
            int op = g.get_int(operand, DfgOpe_TYPE);
            int inner = g.skip_precedence(g.get_node(operand, DfgOpe_LEFT));
            if ((op == CALC_Plus || op == CALC_Minus) && !g.get_node(operand, DfgOpe_RIGHT) && is_reference(g, inner))
                ansi_reference_format(context, inner, inner_format);
            FixedFormat made;
            if (branch_into_temporary(context, function, owner, slot, statement, like, inner_format, operand, made,
                                      list) != 1)
                return -1;
            g.set_child(branch, side, g.new_precedence_edge(operand));
        }
    }
    char name[40];
    std::snprintf(name, sizeof name, "__brivan_temp_%06d_c_", function->temporary_counter++);
    ProfileVariable *record = context.new_variable();
    record->file = function->file;
    record->function = function;
    record->name = name;
    record->format = wanted;
    function->variables[name] = record;
    // Declared like the target's declaration; the target may be an element
    // of an array or of a pointer, the temporary is one value.
    record->converted_declaration = like;
    int temporary = ansi_make_temp_declaration(context, record, name);
    g.set_int(temporary, CfgDecl_POINTERCNT, 0);
    g.set_int(temporary, CfgDecl_DIMCNT, 0);
    g.set_node(temporary, CfgDecl_DIMNODE, 0);
    record->declaration = record->converted_declaration = temporary;
    ansi_attach_records_to_declaration(context, temporary, record);
    g.append_child(function->converted_definition, CfgFunc_DECLARE, temporary);
    int edge = new_assignment(g, g.new_variable_ref(temporary, true), branch);
    size_t before = list.nodes.size();
    ++context.nested_values;
    int status = ansi_convert_assignment(context, function, owner, slot, statement, edge, list);
    --context.nested_values;
    if (status != 0) return -1;
    // A branch the conversion leaves as it is (integer arithmetic, a
    // library call converted in place, with its arguments' temporaries in
    // front) is assigned as it stands.
    auto assigns_temporary = [&](int node) {
        int target = g.kind(node) == CFG_STATE_DATAPATH
                         ? g.get_node(g.get_node(node, CfgDatapath_OPELIST), DfgOpeman_OPE)
                         : g.prev(node);
        return is_reference(g, target) && g.get_node(cda_innermost_member_ref(g, target), DfgPort_DECL) == temporary;
    };
    if (std::none_of(list.nodes.begin() + static_cast<long>(before), list.nodes.end(), assigns_temporary))
        append_produced(g, list, edge);
    branch = g.new_variable_ref(temporary, false);
    format = wanted;
    return 1;
}

// The format a call's value arrives in: the return format of a converted
// function of the design; none (kind stays integer, width 0) otherwise.
bool call_result_format(AnsiConverter &context, ProfileFunction *function, int call, FixedFormat &format) {
    CdfgAccess &g = context.cdfg;
    int found_file = 0, definition = 0;
    if (pfl_find_function(g, function->file->fileNode, g.get_string(call, DfgFuncCall_NAME), &found_file,
                          &definition) != 0)
        return false;
    auto *callee = static_cast<ProfileFunction *>(g.user(definition));
    // Converted first: its returns may still set the format.
    if (!callee || !callee->return_value || ansi_convert_function(context, callee) != 0) return false;
    format = callee->return_value->format;
    return true;
}

// An operand of an arithmetic assignment that is a call or an operation
// itself (the elaborator leaves such only in initialisers): computed first
// into a temporary, a call in its result's format (what the callee hands
// back), anything else in the target's. The operation then takes the
// temporary.
int nested_operands_into_temporaries(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                     int statement, int assigned, int operation, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    for (int side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int operand = g.skip_precedence(g.get_node(operation, side));
        int kind = g.kind(operand);
        if (kind != DFG_FUNC_CALL && kind != DFG_OPERATION) continue;
        ProfileVariable *record = is_reference(g, assigned) ? ansi_reference_record(context, assigned) : nullptr;
        if (!record) return 0;
        FixedFormat wanted = record->format;
        if (kind == DFG_FUNC_CALL) call_result_format(context, function, operand, wanted);
        int like = record->converted_declaration ? record->converted_declaration
                                                 : g.get_node(cda_innermost_member_ref(g, assigned), DfgPort_DECL);
        FixedFormat made;
        if (branch_into_temporary(context, function, owner, slot, statement, like, wanted, operand, made, list) != 1)
            return -1;
        g.set_child(operation, side, g.new_precedence_edge(operand));
    }
    return 0;
}

// The format that holds the exact result of a sum, difference or product of
// two formats, as the simulation compares it; above the widest format the
// fraction gives way first. A quotient keeps the finer fraction.
FixedFormat exact_result_format(const AnsiConverter &context, int op, const FixedFormat &a, const FixedFormat &b) {
    FixedFormat r;
    r.kind = FIX_KIND_FIXED;
    r.isSigned = a.isSigned || b.isSigned;
    r.rounding = FIX_ROUND_HALF_EVEN;
    r.overflow = FIX_OVERFLOW_SATURATE;
    if (op == CALC_Mul) {
        r.integer_bits = a.integer_bits + b.integer_bits;
        r.fraction_bits = a.fraction_bits + b.fraction_bits;
    } else if (op == CALC_Div) {
        r.integer_bits = a.integer_bits + b.fraction_bits + 1;
        r.fraction_bits = std::max(a.fraction_bits, b.fraction_bits);
    } else {
        r.integer_bits = std::max(a.integer_bits, b.integer_bits) + 1;
        r.fraction_bits = std::max(a.fraction_bits, b.fraction_bits);
    }
    int widest = context.max_width;
    if (r.integer_bits > widest) r.integer_bits = widest;
    if (r.width() > widest) r.fraction_bits = widest - r.integer_bits;
    return r;
}

// A side of a comparison that is a sum, difference, product or quotient of
// variables and constants (`buf[i] < lim * 4.0f` in a loop condition): its
// fix_* call in place, in a format that holds the exact result. 1 done (the
// side is the call), 0 not such a side, -1 failure.
int arithmetic_in_place(AnsiConverter &context, ProfileFunction *function, int &side, FixedFormat &format) {
    CdfgAccess &g = context.cdfg;
    if (g.kind(side) != DFG_OPERATION) return 0;
    int op = g.get_int(side, DfgOpe_TYPE);
    if (op != CALC_Mul && op != CALC_Div && op != CALC_Add && op != CALC_Sub) return 0;
    int left = g.skip_precedence(g.get_node(side, DfgOpe_LEFT));
    int right = g.skip_precedence(g.get_node(side, DfgOpe_RIGHT));
    if (!left || !right) return 0;
    FixedFormat fl, fr;
    int l = resolve_operand(context, function, left, fl, false);
    int r = resolve_operand(context, function, right, fr, false);
    if (l < 0 || r < 0) return -1;
    if (!l || !r) return 0;
    if (fl.kind != FIX_KIND_FIXED && fr.kind != FIX_KIND_FIXED) return 0;
    format = exact_result_format(context, op, fl, fr);
    int call = ansi_call_fix_arith(context, op, left, fl, right, fr, format);
    if (!call) return -1;
    side = call;
    return 1;
}

} // namespace

void ansi_rename_variable_ref(AnsiConverter &context, int reference) {
    CdfgAccess &g = context.cdfg;
    auto it = context.replacements.find(g.get_node(reference, DfgPort_DECL));
    if (it == context.replacements.end()) return;
    const char *now = g.get_string(reference, DfgPort_NAME);
    const char *converted = g.get_string(it->second, CfgDecl_NAME);
    if (converted && (!now || std::strcmp(now, converted) != 0)) g.set_string_copy(reference, DfgPort_NAME, converted);
}

ProfileVariable *ansi_reference_record(AnsiConverter &context, int reference) {
    CdfgAccess &g = context.cdfg;
    // A constant has no declaration: its value attribute sits where a
    // reference keeps its declaration, and read as a node it names some
    // unrelated node (`f(x, 5)` took node 5's record).
    if (!is_reference(g, reference)) return nullptr;
    int declaration = g.get_node(reference, DfgPort_DECL);
    ProfileVariable *found = nullptr;
    if (const VartabEntry *entry = ptrtab_final_entry(context.varTables, declaration)) {
        std::unique_ptr<char, decltype(&std::free)> dotted(vartab_dotted_name(context.varTables, entry), &std::free);
        VartabEntry *outer = vartab_outermost_parent(context.varTables, const_cast<VartabEntry *>(entry));
        declaration = outer ? outer->decl_id : 0;
        auto *owner = static_cast<ProfileVariable *>(g.user(declaration));
        if (!owner || !dotted) return nullptr;
        // A member reached through the pointer (p->m) is the member of the
        // pointer's target.
        std::string path;
        ansi_member_path(context, reference, path);
        size_t dot = path.find('.');
        std::string target = std::string(dotted.get()) + (dot == std::string::npos ? "" : path.substr(dot));
        found = be_find_variable_record(context, owner->file->name.c_str(),
                                        owner->function ? owner->function->name.c_str() : nullptr, target.c_str());
    } else {
        auto *owner = static_cast<ProfileVariable *>(g.user(declaration));
        if (!owner) return nullptr;
        while (owner->parent) owner = owner->parent;
        std::string path;
        ansi_member_path(context, reference, path);
        size_t dot = path.find('.');
        if (path.compare(0, dot, owner->name) != 0) {
            // A declaration named apart from its record (a caller's
            // temporary holding a parameter or a return value, a _c_ copy)
            // is not looked up by its name in the record's function: a
            // temporary of that function may have the same name.
            found = owner;
            while (found && dot != std::string::npos) {
                size_t next = path.find('.', dot + 1);
                auto it = found->members.find(path.substr(dot + 1, next == std::string::npos ? next : next - dot - 1));
                found = it == found->members.end() ? nullptr : it->second;
                dot = next;
            }
        } else {
            found = be_find_variable_record(context, owner->file->name.c_str(),
                                            owner->function ? owner->function->name.c_str() : nullptr,
                                            path.c_str());
        }
    }
    if (found) ansi_apply_directive_modes(context, found, declaration);
    return found;
}

int ansi_reference_format(AnsiConverter &context, int reference, FixedFormat &format) {
    ProfileVariable *record = ansi_reference_record(context, reference);
    if (!record) return -1;
    format = record->format;
    return 0;
}

int ansi_convert_operation(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                           int operation, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    if (!operation) return 0;
    if (g.kind(operation) == DFG_MANAGE_OPERATION) operation = g.skip_precedence(g.get_node(operation, DfgOpeman_OPE));
    switch (g.kind(operation)) {
    case DFG_OPERATION: return ansi_convert_comparison(context, function, owner, slot, statement, operation, list);
    case DFG_EDGE_BLOCKING: return ansi_convert_assignment(context, function, owner, slot, statement, operation, list);
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: ansi_rename_variable_ref(context, operation); return 0;
    case DFG_FUNC_CALL: {
        CallOutcome outcome;
        int status = ansi_convert_call(context, function, owner, slot, statement, operation, outcome, list);
        list.keep_statement = true;
        return status;
    }
    default: return 0;
    }
}

int ansi_convert_assignment(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                            int edge, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    int assigned = g.prev(edge);
    int value = g.skip_precedence(g.next(edge));
    if (is_reference(g, assigned) && ansi_is_pointer_value(context, assigned)) {
        ansi_rename_variable_ref(context, assigned);
        bool mode = list.statement_mode;
        list.statement_mode = false;
        int status = ansi_convert_operation(context, function, owner, slot, statement, value, list);
        list.statement_mode = mode;
        return status;
    }
    ansi_rename_variable_ref(context, assigned);
    if (is_reference(g, assigned) && g.kind(value) != DFG_FUNC_CALL && !ansi_reference_record(context, assigned)) {
        // Without a record there is no format to convert into; a zero-width
        // format would be worse than leaving the statement as it is.
        std::string path;
        std::printf(msg::kNoTargetRecord, ansi_member_path(context, assigned, path), function->name.c_str());
        return 0;
    }
    switch (g.kind(value)) {
    case DFG_OPERATION: {
        int op = g.get_int(value, DfgOpe_TYPE);
        int left = g.skip_precedence(g.get_node(value, DfgOpe_LEFT));
        int right = g.skip_precedence(g.get_node(value, DfgOpe_RIGHT));
        if ((op == CALC_Plus || op == CALC_Minus) && !right)
            return ansi_convert_unary(context, function, op, assigned, left, list);
        if (op == CALC_Mul || op == CALC_Div || op == CALC_Add || op == CALC_Sub) {
            if (nested_operands_into_temporaries(context, function, owner, slot, statement, assigned, value, list) !=
                0)
                return -1;
            left = g.skip_precedence(g.get_node(value, DfgOpe_LEFT));
            right = g.skip_precedence(g.get_node(value, DfgOpe_RIGHT));
            return ansi_convert_arithmetic(context, function, op, assigned, left, right, list);
        }
        if (op >= CALC_Les && op <= CALC_NotEq) {
            InsertionList own;
            own.reset(list.statement_mode);
            if (ansi_convert_comparison(context, function, owner, slot, statement, value, own) != 0) return -1;
            if (own.nodes.size() == 1) {
                int target = 0, inner = 0;
                if (be_copy_operand(context, assigned, nullptr, &target, &inner) != 0) return -1;
                append_produced(g, list, new_assignment(g, target, own.nodes.front()));
            }
            return 0;
        }
        if (op == CALC_LogCond) {
            // A branch cast to float or double ((double)(n * 0.375f)) is
            // converted as the value behind the cast: the formats carry the
            // conversion, and the cast left in place would compute in
            // floating point and store the result as a raw integer.
            left = be_skip_floating_cast(g, value, DfgOpe_LEFT);
            right = be_skip_floating_cast(g, value, DfgOpe_RIGHT);
            return ansi_convert_conditional(context, function, owner, slot, statement, assigned,
                                            g.skip_precedence(g.get_node(value, DfgOpe_COND)), left, right, list);
        }
        return 0;
    }
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR:
    case DFG_INPUT_CONST: return ansi_convert_unary(context, function, CALC_Plus, assigned, value, list);
    case DFG_FUNC_CALL: {
        CallOutcome outcome;
        outcome.assigned = assigned;
        if (ansi_convert_call(context, function, owner, slot, statement, value, outcome, list) != 0) return -1;
        if (outcome.kind == 2) {
            // A library result is a floating value: stored into a
            // fixed-point variable it must be scaled to that format.
            ProfileVariable *target = ansi_reference_record(context, assigned);
            if (target && target->format.kind == FIX_KIND_FIXED) {
                // The node in front of the call (the edge itself or a
                // precedence edge) takes the wrapper instead.
                int before = g.prev(value);
                int wrapped = ansi_wrap_float_value(context, value, target->format);
                g.link(before, wrapped);
            }
            return 0;
        }
        if (outcome.kind != 0) return 0;
        ProfileVariable *target = ansi_reference_record(context, assigned);
        ProfileVariable *result = outcome.callee ? outcome.callee->return_value : nullptr;
        if (!target || !result) return 0;
        ProfileVariable *through = context.nested_values ? nullptr : outcome.callee->call_result;
        if (through) {
            // The value as returned, then in the return record's format,
            // then in the target's.
            int returned = new_temporary(context, function, result);
            append_produced(g, list, new_assignment(g, g.new_variable_ref(returned, true), value));
            int received = new_temporary(context, function, through);
            if (ansi_make_format_copy(context, function, g.new_variable_ref(received, true),
                                      g.new_variable_ref(returned, false), 3, false, list) != 0)
                return -1;
            return ansi_make_format_copy(context, function, assigned, g.new_variable_ref(received, false), 3, false,
                                         list);
        }
        if (target->format != result->format) {
            int temporary = new_temporary(context, function, result);
            append_produced(g, list, new_assignment(g, g.new_variable_ref(temporary, true), value));
            return ansi_make_format_copy(context, function, assigned, g.new_variable_ref(temporary, false), 3, false,
                                         list);
        }
        list.nodes.push_back(list.statement_mode ? g.new_datapath(assigned) : edge);
        return 0;
    }
    default: return 0;
    }
}

int ansi_convert_unary(AnsiConverter &context, ProfileFunction *function, int op, int assigned, int operand,
                       InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    FixedFormat target = format_or_zero(context, assigned);
    if (g.kind(operand) == DFG_INPUT_CONST) {
        int ref = ansi_constant_argument(context, function, operand);
        if (!ref) return 0;
        return ansi_make_format_copy(context, function, assigned, ref, 3, op == CALC_Minus, list);
    }
    if (!is_reference(g, operand)) return 0;
    FixedFormat source;
    if (ansi_reference_format(context, operand, source) != 0) return -1;
    ansi_rename_variable_ref(context, operand);
    if (source.kind == FIX_KIND_OTHER && target.kind != FIX_KIND_OTHER) return -1;
    if (op == CALC_Minus && target.kind != FIX_KIND_FIXED && source.kind != FIX_KIND_FIXED) return 0;
    return ansi_make_format_copy(context, function, assigned, operand, 3, op == CALC_Minus, list);
}

int ansi_convert_arithmetic(AnsiConverter &context, ProfileFunction *function, int op, int assigned, int left,
                            int right, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    FixedFormat result = format_or_zero(context, assigned);
    if (result.kind == FIX_KIND_OTHER) return -1;
    FixedFormat fl, fr;
    int l = resolve_operand(context, function, left, fl, true);
    int r = resolve_operand(context, function, right, fr, true);
    if (l < 0 || r < 0) return -1;
    if (!l || !r) return 0;
    int call = ansi_call_fix_arith(context, op, left, fl, right, fr, result);
    if (!call) return -1;
    int target = 0, inner = 0;
    if (be_copy_operand(context, assigned, nullptr, &target, &inner) != 0) return -1;
    append_produced(g, list, new_assignment(g, target, call));
    return 0;
}

int ansi_convert_conditional(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                             int assigned, int condition, int left, int right, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    FixedFormat result = format_or_zero(context, assigned);
    if (result.kind == FIX_KIND_OTHER) return -1;
    FixedFormat fl, fr;
    ProfileVariable *record = ansi_reference_record(context, assigned);
    int l = resolve_operand(context, function, left, fl, true);
    int r = resolve_operand(context, function, right, fr, true);
    // Operations and calls as branches are computed into temporaries first.
    int like = record ? record->converted_declaration : 0;
    if (!like && is_reference(g, assigned)) like = g.get_node(cda_innermost_member_ref(g, assigned), DfgPort_DECL);
    if (!l && like) l = branch_into_temporary(context, function, owner, slot, statement, like, result, left, fl, list);
    if (!r && like) r = branch_into_temporary(context, function, owner, slot, statement, like, result, right, fr, list);
    if (l < 0 || r < 0) return -1;
    if (!l || !r) return 0;
    if (is_reference(g, condition)) ansi_rename_variable_ref(context, condition);
    if (g.kind(condition) == DFG_OPERATION) {
        // A comparison of fixed-point values as the condition is converted
        // too, else it would compare raw integers of different scales.
        InsertionList own;
        own.reset(false);
        if (ansi_convert_comparison(context, function, 0, 0, 0, condition, own) != 0) return -1;
        if (own.nodes.size() == 1) condition = own.nodes.front();
    }
    int call = ansi_call_fix_cond(context, condition, left, fl, right, fr, result);
    if (!call) return -1;
    int target = 0, inner = 0;
    if (be_copy_operand(context, assigned, nullptr, &target, &inner) != 0) return -1;
    append_produced(g, list, new_assignment(g, target, call));
    return 0;
}

int ansi_convert_comparison(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                            int operation, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    int op = g.get_int(operation, DfgOpe_TYPE);
    int left = g.skip_precedence(g.get_node(operation, DfgOpe_LEFT));
    int right = g.skip_precedence(g.get_node(operation, DfgOpe_RIGHT));
    // Comparisons under &&, || and ! are converted in place, so that values
    // of different formats are never compared as raw integers.
    if (op == CALC_LogAnd || op == CALC_LogOr || op == CALC_Not) {
        for (int slot_id : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
            int side = g.get_node(operation, slot_id);
            int inner = g.skip_precedence(side);
            if (g.kind(inner) != DFG_OPERATION) {
                if (is_reference(g, inner)) ansi_rename_variable_ref(context, inner);
                continue;
            }
            InsertionList own;
            own.reset(false);
            if (ansi_convert_comparison(context, function, owner, slot, statement, inner, own) != 0) return -1;
            if (own.nodes.size() == 1) g.set_child(operation, slot_id, g.new_precedence_edge(own.nodes.front()));
        }
        return 0;
    }
    for (int side : {left, right})
        if (is_reference(g, side) && ansi_is_pointer_value(context, side)) return 0;
    for (int side : {left, right})
        if (is_reference(g, side)) ansi_rename_variable_ref(context, side);
    if (op < CALC_Les || op > CALC_NotEq) return 0;
    FixedFormat fl, fr;
    int l = resolve_operand(context, function, left, fl, false);
    if (!l) l = arithmetic_in_place(context, function, left, fl);
    int r = resolve_operand(context, function, right, fr, false);
    if (!r) r = arithmetic_in_place(context, function, right, fr);
    if (l < 0 || r < 0) return -1;
    if (!l || !r) return 0;
    if (fl.kind != FIX_KIND_FIXED && fr.kind != FIX_KIND_FIXED) return 0;
    int call = ansi_call_fix_compare(context, op, left, fl, right, fr);
    if (!call) return -1;
    list.nodes.push_back(call);
    return 0;
}

int ansi_convert_call(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                      int call, CallOutcome &outcome, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    const char *name = g.get_string(call, DfgFuncCall_NAME);
    int found_file = 0, definition = 0;
    outcome.kind = 2;
    outcome.callee = nullptr;
    // A helper kept floating point takes and returns floating values, as a
    // library function does.
    if (cdx_has_unmodule_float(g.graph(), g.get_node(call, DfgFuncCall_DIRECTIVE)))
        return ansi_convert_library_call_arguments(context, function, owner, slot, statement, call);
    if (pfl_find_function(g, function->file->fileNode, name, &found_file, &definition) == 0) {
        auto *callee = static_cast<ProfileFunction *>(g.user(definition));
        if (!callee) return -1;
        if (ansi_convert_function(context, callee) != 0) return -1;
        if (ansi_convert_user_call_arguments(context, function, owner, slot, statement, callee, call, list) != 0)
            return -1;
        outcome.kind = 0;
        outcome.callee = callee;
        return 0;
    }
    if (ansi_is_math_function(name) && !context.stdmath)
        return ansi_convert_math_call(context, function, owner, slot, statement, call, outcome, list) != 0 ? -1 : 0;
    return ansi_convert_library_call_arguments(context, function, owner, slot, statement, call);
}

int ansi_convert_user_call_arguments(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                     int statement, ProfileFunction *callee, int call, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    int head = callee->converted_definition;
    for (int a = g.get_node(call, DfgFuncCall_ARGLIST), p = head ? g.get_node(head, CfgFunc_ARGLIST) : 0; a && p;
         a = g.next(a), p = g.next(p)) {
        int expression = g.skip_precedence(g.get_node(a, DfgPortInfo_SIGNAL));
        auto *parameter = static_cast<ProfileVariable *>(g.user(p));
        if (g.kind(expression) == DFG_OPERATION && parameter && parameter->format.kind == FIX_KIND_FIXED &&
            g.get_int(p, CfgDecl_POINTERCNT) == 0 && g.get_int(p, CfgDecl_DIMCNT) == 0) {
            // An argument computed in place (the statement split leaves the
            // calls under ?: as they are): computed first into a temporary
            // in the parameter's format.
            FixedFormat made;
            if (branch_into_temporary(context, function, owner, slot, statement, p, parameter->format, expression,
                                      made, list) != 1)
                return -1;
            g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(expression));
            g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
            continue;
        }
        if (g.kind(expression) == DFG_INPUT_CONST && parameter && parameter->format.kind == FIX_KIND_FIXED) {
            // A literal for a fixed-point parameter: the callee expects the
            // scaled integer, never the floating text.
            int ref = ansi_constant_argument(context, function, expression);
            auto *constant = ref ? static_cast<ProfileVariable *>(g.user(g.get_node(ref, DfgPort_DECL))) : nullptr;
            if (!constant) return -1;
            int value = constant->format == parameter->format
                            ? ref
                            : ansi_call_fix_set(context, ref, false, constant->format, parameter->format);
            if (!value) return -1;
            g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(value));
            g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
            continue;
        }
        if (!is_reference(g, expression)) continue;
        ansi_rename_variable_ref(context, expression);
        if (g.get_int(p, CfgDecl_POINTERCNT) > 0 || g.get_int(p, CfgDecl_DIMCNT) > 0) continue;
        FixedFormat argument;
        if (!parameter || ansi_reference_format(context, expression, argument) != 0) continue;
        if (argument == parameter->format) continue;
        int replacement;
        if (g.get_int(p, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            int temporary = new_temporary(context, function, parameter);
            if (ansi_make_format_copy(context, function, g.new_variable_ref(temporary, true), expression, 3, false,
                                      list) != 0)
                continue;
            replacement = g.new_variable_ref(temporary, false);
        } else {
            replacement = ansi_call_fix_set(context, expression, false, argument, parameter->format);
            if (!replacement) continue;
        }
        g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(replacement));
        g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
    }
    return 0;
}

namespace {

// The format that holds the exact value of a negation, sum, difference,
// product or quotient of variables and constants, nested any depth; false
// for anything else. `like` receives a declaration of one of its variables.
bool exact_format_of(AnsiConverter &context, ProfileFunction *function, int expression, FixedFormat &format,
                     int &like) {
    CdfgAccess &g = context.cdfg;
    expression = g.skip_precedence(expression);
    if (g.kind(expression) != DFG_OPERATION) {
        int operand = expression;
        if (resolve_operand(context, function, operand, format, false) != 1) return false;
        if (!like) like = g.get_node(cda_innermost_member_ref(g, operand), DfgPort_DECL);
        return true;
    }
    int op = g.get_int(expression, DfgOpe_TYPE);
    int right = g.get_node(expression, DfgOpe_RIGHT);
    FixedFormat fl, fr;
    if (!exact_format_of(context, function, g.get_node(expression, DfgOpe_LEFT), fl, like)) return false;
    if ((op == CALC_Plus || op == CALC_Minus) && !right) {
        // the negation of the most negative value needs one more integer bit
        format = fl;
        format.integer_bits += 1;
        if (format.width() > context.max_width) format.fraction_bits = context.max_width - format.integer_bits;
        return true;
    }
    if (op != CALC_Mul && op != CALC_Div && op != CALC_Add && op != CALC_Sub) return false;
    if (!right || !exact_format_of(context, function, right, fr, like)) return false;
    format = exact_result_format(context, op, fl, fr);
    return true;
}

} // namespace

int ansi_argument_into_temporary(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                 int statement, int &expression, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    if (g.kind(expression) != DFG_OPERATION) return 0;
    FixedFormat wanted;
    int like = 0;
    if (!exact_format_of(context, function, expression, wanted, like) || wanted.kind != FIX_KIND_FIXED || !like)
        return 0;
    FixedFormat made;
    return branch_into_temporary(context, function, owner, slot, statement, like, wanted, expression, made, list) == 1
               ? 1
               : -1;
}

int ansi_convert_library_call_arguments(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                        int statement, int call) {
    (void)owner;
    (void)slot;
    (void)statement;
    (void)function;
    CdfgAccess &g = context.cdfg;
    for (int a = g.get_node(call, DfgFuncCall_ARGLIST); a; a = g.next(a)) {
        int expression = g.skip_precedence(g.get_node(a, DfgPortInfo_SIGNAL));
        if (!is_reference(g, expression)) continue;
        ansi_rename_variable_ref(context, expression);
        if (ansi_is_stream_variable(context, expression)) continue;
        // Text (a char buffer, a string) was never converted: it passes as it is.
        if (cdx_is_text_declaration(g.graph(), g.get_node(cda_innermost_member_ref(g, expression), DfgPort_DECL)))
            continue;
        ProfileVariable *record = ansi_reference_record(context, expression);
        if (!record) return -1;
        if (ansi_is_pointer_value(context, expression) || record->format.kind == FIX_KIND_OTHER) continue;
        if (ansi_is_array_value(context, expression)) {
            // No floating copy of a whole array is made for a library call;
            // passing the integer array unconverted would be wrong silently.
            const char *file = cdfg_file_name(g.graph(), call);
            std::string path;
            std::printf(msg::kWholeArrayArgument, file ? file : "", g.line(call),
                        ansi_member_path(context, expression, path), g.get_string(call, DfgFuncCall_NAME));
            return -1;
        }
        if (record->format.kind != FIX_KIND_FIXED) continue;
        int value = ansi_call_syn_itof(context, expression, record->format.fraction_bits);
        if (!value) return -1;
        g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(value));
        g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
    }
    return 0;
}
