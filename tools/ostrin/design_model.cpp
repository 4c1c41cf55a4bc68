// The model of the design: profile records hung on the graph's files,
// functions and declarations, struct types per scope, and the struct variants
// that variables of one struct type share when their member formats agree.
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "ostrin.h"

namespace {

std::string text(AnsiConverter &context, int node, int attr) {
    const char *s = context.cdfg.get_string(node, attr);
    return s ? s : "";
}

ProfileVariable *lookup(const std::map<std::string, ProfileVariable *> &scope, const std::string &name) {
    auto it = scope.find(name);
    return it == scope.end() ? nullptr : it->second;
}

// A failure while modelling a function ends the run: silently dropping the
// rest of the file would convert part of it with formats and part without.
int report_failure(AnsiConverter &context, ProfileVariable *variable, ProfileFunction *function) {
    std::printf(msg::kModelFailed, variable->name.c_str(),
                function ? function->name.c_str() : (variable->file ? variable->file->name.c_str() : ""));
    context.failed = true;
    return -1;
}

// Links a record to its declaration and gives a struct variable its variant.
int link_declaration(AnsiConverter &context, ProfileFunction *function, ProfileVariable *record, int declaration,
                     bool is_parameter) {
    record->declaration = declaration;
    ansi_attach_records(context, record, RecordSide::unconverted);
    if (context.cdfg.get_int(declaration, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return 0;
    if (ansi_struct_variable_variant(context, record, is_parameter) != 0)
        return report_failure(context, record, function);
    return 0;
}

void note_struct_definitions(AnsiConverter &context, int struct_def, ProfileFile *file, ProfileFunction *function) {
    CdfgAccess &g = context.cdfg;
    for (int s = g.get_node(struct_def, CfgStructDef_STRUCT); s; s = g.next(s)) {
        if (g.kind(s) != CFG_STRUCT) continue;
        g.set_user(s, context.new_scope(file, function));
        std::string tag = text(context, s, CfgStruct_TAGNAME);
        auto &map = function ? function->structs : context.structs;
        auto it = map.find(tag);
        StructRecord *record = it != map.end() ? it->second : context.new_struct_record(function, tag);
        record->definitions.insert(s);
    }
}

int model_chain(AnsiConverter &context, ProfileFunction *function, int owner, int slot) {
    CdfgAccess &g = context.cdfg;
    for (int s = g.get_node(owner, slot); s; s = g.next(s))
        if (ansi_model_statement(context, function, owner, slot, s) != 0) return -1;
    return 0;
}

} // namespace

ProfileFunction *ansi_build_model(AnsiConverter &context) {
    CdfgAccess &g = context.cdfg;
    ProfileFunction *result = nullptr;
    for (int f = g.get_node(g.root(), CfgRoot_ELEMENT); f; f = g.next(f)) {
        if (g.kind(f) != CFG_FILEINFO) continue;
        std::string name = text(context, f, CfgFileinfo_NAME);
        ProfileFile *file = ansi_find_file(context, name);
        if (!file) file = context.new_file(name);
        file->fileNode = f;
        g.set_user(f, file);
        if (ProfileFunction *found = ansi_model_file(context, file)) result = found;
        if (context.failed) return nullptr;
    }
    return result;
}

ProfileFunction *ansi_model_file(AnsiConverter &context, ProfileFile *file) {
    CdfgAccess &g = context.cdfg;
    ProfileFunction *main_function = nullptr;
    for (int e = g.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = g.next(e)) {
        switch (g.kind(e)) {
        case CFG_FUNCTION: {
            std::string name = text(context, e, CfgFunc_NAME);
            ProfileFunction *function = ansi_find_function(context, file->name, name);
            if (function) {
                function->functionNode = e;
                if (ansi_model_function(context, function) != 0) return nullptr;
            } else {
                function = context.new_function(file, name);
                function->functionNode = e;
            }
            if (name == "main") main_function = function;
            g.set_user(e, function);
            break;
        }
        case CFG_DECLARE_DEF:
            for (int d = g.get_node(e, CfgDeclDef_DECL); d; d = g.next(d)) {
                if (g.kind(d) != CFG_DECLARE || g.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
                    g.is_file_declaration(d))
                    continue;
                ProfileVariable *record = lookup(file->globals, text(context, d, CfgDecl_NAME));
                if (!record) continue;
                record->declaration = d;
                ansi_attach_records(context, record, RecordSide::unconverted);
                // A file-scope struct variable whose variant fails keeps none.
                if (g.get_int(d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
                    ansi_struct_variable_variant(context, record, false);
            }
            break;
        case CFG_STRUCT_DEF:
            note_struct_definitions(context, e, file, nullptr);
            break;
        default:
            break;
        }
    }
    return main_function;
}

int ansi_model_function(AnsiConverter &context, ProfileFunction *function) {
    CdfgAccess &g = context.cdfg;
    int f = function->functionNode;
    int index = 0;
    for (int p = g.get_node(f, CfgFunc_ARGLIST); p; p = g.next(p), ++index) {
        ProfileVariable *record = lookup(function->variables, text(context, p, CfgDecl_NAME));
        if (!record) continue;
        record->parameter_index = index;
        if (link_declaration(context, function, record, p, true) != 0) return -1;
    }
    for (int d = g.get_node(f, CfgFunc_DECLARE); d; d = g.next(d)) {
        if (g.kind(d) != CFG_DECLARE || g.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
            g.is_file_declaration(d))
            continue;
        ProfileVariable *record = lookup(function->variables, text(context, d, CfgDecl_NAME));
        if (record && link_declaration(context, function, record, d, false) != 0) return -1;
    }
    if (function->return_value && g.get_int(f, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) {
        function->return_value->declaration = f;
        if (ansi_struct_variable_variant(context, function->return_value, false) != 0)
            return report_failure(context, function->return_value, function);
    }
    return model_chain(context, function, f, CfgFunc_STARTCFG);
}

int ansi_model_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement) {
    (void)owner;
    (void)slot;
    CdfgAccess &g = context.cdfg;
    switch (g.kind(statement)) {
    case CFG_DECLARE_DEF:
        for (int d = g.get_node(statement, CfgDeclDef_DECL); d; d = g.next(d)) {
            ProfileVariable *record = lookup(function->variables, text(context, d, CfgDecl_NAME));
            if (record && link_declaration(context, function, record, d, false) != 0) return -1;
        }
        return 0;
    case CFG_STRUCT_DEF:
        note_struct_definitions(context, statement, function->file, function);
        return 0;
    case CFG_STATE_IF: {
        int then_node = g.get_node(statement, CfgStateIf_STATOPE);
        if (!then_node) return 0;
        if (model_chain(context, function, then_node, CfgIfThen_CFG) != 0) return -1;
        int else_node = g.next(then_node);
        return else_node ? model_chain(context, function, else_node, CfgIfElse_CFG) : 0;
    }
    case CFG_STATE_CASE:
        for (int item = g.get_node(statement, CfgStateCase_STATOPE); item; item = g.next(item))
            if (model_chain(context, function, item, CfgCaseItem_CFG) != 0) return -1;
        return 0;
    case CFG_LOOP_BEGIN:
        for (int part = g.get_node(statement, CfgLoopBegin_CFG); part; part = g.next(part))
            if (g.kind(part) == CFG_LOOP_STAT && model_chain(context, function, part, CfgLoopStat_CFG) != 0)
                return -1;
        return 0;
    default:
        return 0;
    }
}

int ansi_struct_variable_variant(AnsiConverter &context, ProfileVariable *variable, bool is_parameter) {
    CdfgAccess &g = context.cdfg;
    int d = variable->declaration;
    if (is_parameter && g.kind(d) == CFG_DECLARE &&
        (g.get_int(d, CfgDecl_POINTERCNT) > 0 || g.get_int(d, CfgDecl_DIMCNT) > 0))
        return 0;
    return ansi_make_struct_variant(context, variable, is_parameter) != 0 ? -1 : 0;
}

int ansi_make_struct_variant(AnsiConverter &context, ProfileVariable *variable, bool is_parameter) {
    CdfgAccess &g = context.cdfg;
    int d = variable->declaration;
    int s = g.kind(d) == CFG_DECLARE ? g.struct_of_declaration(d)
            : g.kind(d) == CFG_FUNCTION ? g.get_node(d, CfgFunc_RETDECL)
                                        : 0;
    if (!s) return -1;
    StructRecord *record = ansi_find_struct_record(context, s);
    if (!record && g.kind(d) == CFG_FUNCTION) {
        // The front end gives a struct return a private copy of the struct,
        // not a link to the definition: its tag names the record, which
        // can only be one of file scope (a function's own struct type
        // cannot be its return type).
        auto it = context.structs.find(text(context, s, CfgStruct_TAGNAME));
        if (it != context.structs.end()) record = it->second;
    }
    if (!record) return -1;
    StructVariant *fresh = context.new_variant();
    for (int m = g.get_node(s, CfgStruct_MEMBER); m; m = g.next(m)) {
        ProfileVariable *member = lookup(variable->members, text(context, m, CfgDecl_NAME));
        if (!member) continue;
        member->declaration = m;
        if (g.get_int(m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            if (member->format.kind != FIX_KIND_OTHER ||
                ansi_make_struct_variant(context, member, is_parameter) != 0) {
                context.drop_variant(fresh);
                return -1;
            }
        }
        MemberFormat &entry = fresh->members[member->name];
        entry.name = member->name;
        entry.format = member->format;
    }
    if (StructVariant *existing = ansi_find_equal_variant(record, fresh)) {
        context.drop_variant(fresh);
        variable->format.variant = existing;
    } else {
        record->variants.push_back(fresh);
        variable->format.variant = fresh;
    }
    return 0;
}

StructRecord *ansi_find_struct_record(AnsiConverter &context, int struct_node) {
    auto *scope = static_cast<StructScope *>(context.cdfg.user(struct_node));
    if (!scope) return nullptr;
    auto &map = scope->function ? scope->function->structs : context.structs;
    auto it = map.find(text(context, struct_node, CfgStruct_TAGNAME));
    if (it == map.end() || !it->second->definitions.count(struct_node)) return nullptr;
    return it->second;
}

StructVariant *ansi_find_equal_variant(StructRecord *record, const StructVariant *variant) {
    for (StructVariant *existing : record->variants)
        if (ansi_variants_match(existing, variant)) return existing;
    return nullptr;
}

// A new variant joins an existing one only when each of its members is
// there with an equal format: otherwise a variable could link a variant
// that lacks one of its members' formats. Integer members are written as the
// same machine integer whatever their width (the width is only a comment),
// so widths alone never make two variants: two types of one layout would
// make the call that hands one of them to a module's pointer parameter pass
// an incompatible pointer, which an optimising compiler may read stale.
bool ansi_variants_match(const StructVariant *existing, const StructVariant *fresh) {
    for (const auto &[name, member] : fresh->members) {
        auto it = existing->members.find(name);
        if (it == existing->members.end()) return false;
        const FixedFormat &a = it->second.format, &b = member.format;
        if (a.kind == FIX_KIND_INTEGER && b.kind == FIX_KIND_INTEGER) continue;
        if (a != b) return false;
    }
    return true;
}
