// The record-dependent half of the back-end core: lookups in the profile
// database, the pointer-target unification and the walk from a function to
// its module calls. Templates over the back end's context (see backend.h for
// the members they need). Included by backend.h.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

// ---- Profile database ------------------------------------------------------------------

// Sets kind and sign of a format from a result-file type word; always 0.
template <class Format>
int be_parse_type_word(Format &format, const char *word) {
    if (std::strcmp(word, "sint") == 0) {
        format.kind = 0;
        format.isSigned = true;
    } else if (std::strcmp(word, "uint") == 0) {
        format.kind = 0;
        format.isSigned = false;
    } else if (std::strcmp(word, "sfloat") == 0) {
        format.kind = 1;
        format.isSigned = true;
    } else if (std::strcmp(word, "ufloat") == 0) {
        format.kind = 1;
        format.isSigned = false;
    } else {
        format.kind = 2;
    }
    return 0;
}

template <class Ctx>
typename Ctx::File *be_find_file_record(Ctx &ctx, const char *fileName) {
    if (!fileName) return nullptr;
    auto it = ctx.files.find(fileName);
    return it == ctx.files.end() ? nullptr : it->second;
}

template <class Ctx>
typename Ctx::Function *be_find_function_record(Ctx &ctx, const char *fileName, const char *functionName) {
    typename Ctx::File *file = be_find_file_record(ctx, fileName);
    if (!file || !functionName) return nullptr;
    auto it = file->functions.find(functionName);
    return it == file->functions.end() ? nullptr : it->second;
}

// With a function name, the function's record of the path; without, the
// file-level one.
template <class Ctx>
typename Ctx::Variable *be_find_variable_record(Ctx &ctx, const char *fileName, const char *functionName,
                                                const char *path) {
    if (!path) return nullptr;
    if (functionName) {
        typename Ctx::Function *function = be_find_function_record(ctx, fileName, functionName);
        if (!function) return nullptr;
        auto it = function->variables.find(path);
        return it == function->variables.end() ? nullptr : it->second;
    }
    typename Ctx::File *file = be_find_file_record(ctx, fileName);
    if (!file) return nullptr;
    auto it = file->globals.find(path);
    return it == file->globals.end() ? nullptr : it->second;
}

// ---- Pointer-target unification ------------------------------------------------------

// Gives x and y the same member names at every depth: a member missing on
// one side is added as a copy of the other side's. Members both sides have
// keep their own formats.
template <class Variable>
void be_unify_member_trees(Variable *x, Variable *y) {
    if (!x || !y || x->format.kind != 2) return;
    auto add_copy = [](Variable *owner, const std::string &name, const Variable *source) {
        Variable *made = new Variable();
        made->file = owner->file;
        made->function = owner->function;
        made->parent = owner;
        made->name = name;
        made->format = source->format;
        owner->members[name] = made;
        return made;
    };
    std::set<std::string> seen;
    for (auto &[name, member] : x->members) {
        auto it = y->members.find(name);
        Variable *other = it != y->members.end() ? it->second : add_copy(y, name, member);
        be_unify_member_trees(member, other);
        seen.insert(name);
    }
    for (auto &[name, member] : y->members) {
        if (seen.count(name)) continue;
        auto it = x->members.find(name);
        Variable *other = it != x->members.end() ? it->second : add_copy(x, name, member);
        be_unify_member_trees(member, other);
    }
}

template <class Ctx>
typename Ctx::Variable *be_target_record(Ctx &ctx, const PtrtabRelation *relation) {
    const VartabEntry *target = relation->target;
    if (!target || !target->file) return nullptr;
    std::unique_ptr<char, decltype(&std::free)> dotted(
        vartab_dotted_name(ctx.varTables, target), &std::free);
    if (!dotted) return nullptr;
    return be_find_variable_record(ctx, target->file->name, target->function ? target->function->name : nullptr,
                                   dotted.get());
}

// The relations of other lines with the same source pointer as a: the
// records of their targets and a's target are unified.
template <class Ctx>
void be_unify_relation_targets(Ctx &ctx, PtrtabRelation *a) {
    for (PtrtabRelation *line : ctx.varTables->lines) {
        if (line == a) continue;
        for (PtrtabRelation *b = line; b; b = b->next) {
            if (b->source != a->source || !b->target) continue;
            typename Ctx::Variable *sa = be_target_record(ctx, a);
            typename Ctx::Variable *sb = be_target_record(ctx, b);
            if (sa && sb) be_unify_member_trees(sa, sb);
        }
    }
}

// One pass over every relation with a target; 0.
template <class Ctx>
int be_unify_pointer_formats(Ctx &ctx) {
    if (!ctx.varTables) return 0;
    for (PtrtabRelation *line : ctx.varTables->lines)
        for (PtrtabRelation *a = line; a; a = a->next)
            if (a->target) be_unify_relation_targets(ctx, a);
    return 0;
}

// ---- Walk from a function to its module calls ----------------------------------------

template <class Ctx>
int be_walk_operation(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement,
                      int operation);

// A call with a directive is not walked into; a module call goes to the back
// end's conversion. A call without one walks the definition it names, when
// the design has one.
template <class Ctx>
int be_walk_call(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement, int call) {
    CdfgAccess &c = ctx.cdfg;
    int directive = c.get_node(call, DfgFuncCall_DIRECTIVE);
    if (directive) {
        ClassifiedDirective *classified = be_classify_directive(c.get_string(directive, DfgDirective_STR));
        if (classified && classified->type == BE_DIRECTIVE_MODULE)
            ctx.convert_module_call(function, owner, slot, statement, call);
        delete classified;
        return 0;
    }
    int file = function && function->file ? function->file->fileNode : 0;
    int found_file = 0, definition = 0;
    if (pfl_find_function(c, file, c.get_string(call, DfgFuncCall_NAME), &found_file, &definition) != 0) return 0;
    auto *callee = static_cast<typename Ctx::Function *>(c.user(definition));
    if (callee) ctx.walk_function(callee);
    return 0;
}

// The assigned value is walked when it is an operation (a call on the right
// side is found); the assigned-to side is not looked at.
template <class Ctx>
int be_walk_assignment(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement, int edge) {
    CdfgAccess &c = ctx.cdfg;
    int value = c.skip_precedence(c.next(edge));
    int kind = c.kind(value);
    if (value && kind != DFG_OUTPUT_VAR && kind != DFG_INPUT_VAR)
        be_walk_operation(ctx, function, owner, slot, statement, value);
    return 0;
}

template <class Ctx>
int be_walk_operation(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement,
                      int operation) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(operation) == DFG_MANAGE_OPERATION) operation = c.get_node(operation, DfgOpeman_OPE);
    switch (c.kind(operation)) {
    case DFG_EDGE_BLOCKING: return be_walk_assignment(ctx, function, owner, slot, statement, operation);
    case DFG_FUNC_CALL: return be_walk_call(ctx, function, owner, slot, statement, operation);
    default: return 0;
    }
}

// Only the first operation of a statement: the pre-elaborator leaves one.
template <class Ctx>
int be_walk_datapath(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement) {
    int first = ctx.cdfg.get_node(statement, CfgDatapath_OPELIST);
    if (first) be_walk_operation(ctx, function, owner, slot, statement, first);
    return 0;
}

// True when the call's first directive says module.
inline bool be_is_module_call(CdfgAccess &c, int call) {
    int directive = c.get_node(call, DfgFuncCall_DIRECTIVE);
    if (!directive) return false;
    ClassifiedDirective *classified = be_classify_directive(c.get_string(directive, DfgDirective_STR));
    bool module = classified && classified->type == BE_DIRECTIVE_MODULE;
    delete classified;
    return module;
}

// Module calls whose value is used inside an expression (`y = 0.5 * f(x)`),
// and functions of the design called there that hold module calls: the walk
// above looks only at a statement's top operation and an assignment's value.
// The node at `node` hangs under `parent` at its slot `part` (-1: its next
// link); `top` is set while the walk is at the statement's own operation,
// whose call the walk above has taken. Each module call found is converted,
// and the back end's reading of its result back into the calling code's
// value takes the call's place. 0, or -1 when a conversion failed.
template <class Ctx>
int be_walk_operands(Ctx &ctx, typename Ctx::Function *function, int owner, int slot, int statement, int parent,
                     int part, int node, bool top) {
    CdfgAccess &c = ctx.cdfg;
    int raw = node;
    node = c.skip_precedence(node);
    if (!node) return 0;
    switch (c.kind(node)) {
    case DFG_MANAGE_OPERATION:
        return be_walk_operands(ctx, function, owner, slot, statement, node, DfgOpeman_OPE,
                                c.get_node(node, DfgOpeman_OPE), top);
    case DFG_EDGE_BLOCKING: return be_walk_operands(ctx, function, owner, slot, statement, node, -1, c.next(node), top);
    case DFG_OPERATION:
        for (int p : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
            if (be_walk_operands(ctx, function, owner, slot, statement, node, p, c.get_node(node, p), false) != 0)
                return -1;
        return 0;
    case DFG_FUNC_CALL: {
        for (int a = c.get_node(node, DfgFuncCall_ARGLIST); a; a = c.next(a))
            if (be_walk_operands(ctx, function, owner, slot, statement, a, DfgPortInfo_SIGNAL,
                                 c.get_node(a, DfgPortInfo_SIGNAL), false) != 0)
                return -1;
        if (top || ctx.converted_calls.count(node)) return 0;
        if (!be_is_module_call(c, node)) {
            // A function of the design called inside an expression
            // (`y = 1.0 + helper(x)`) is walked like one called by a
            // statement of its own, so that its module calls are reached.
            if (c.get_node(node, DfgFuncCall_DIRECTIVE)) return 0;
            int found_file = 0, definition = 0;
            if (pfl_find_function(c, function->file->fileNode, c.get_string(node, DfgFuncCall_NAME), &found_file,
                                  &definition) != 0)
                return 0;
            auto *callee = static_cast<typename Ctx::Function *>(c.user(definition));
            return callee ? ctx.walk_function(callee) : 0;
        }
        // What holds the call: a precedence edge in front of it, else the
        // parent's slot or link.
        int edge = raw;
        while (edge != node && c.next(edge) != node) edge = c.next(edge);
        if (ctx.convert_module_call(function, owner, slot, statement, node) != 0) return -1;
        ctx.converted_calls.insert(node);
        int value = ctx.module_call_value(function, node);
        if (!value) return -1;
        if (value == node) return 0;
        if (edge != node)
            c.link(edge, value);
        else if (part >= 0)
            c.set_child(parent, part, value);
        else
            c.link(parent, value);
        return 0;
    }
    default: return 0;
    }
}
