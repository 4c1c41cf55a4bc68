// Binding the profile records to the graph: files, functions, declarations,
// directive modes and the struct variants of struct-typed records.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ormak.h"

namespace {

// The rounding and overflow a declaration's own directives give override
// the defaults; widths stay the simulation's.
void apply_directive_modes(AcConverter &ctx, ProfileVariable *record) {
    DirectiveFormat d;
    // The directives are read through declNode, so it must be set before this call. Only the modes
    // a directive really gives are taken over.
    be_parse_declaration_directives(ctx, d, record->declNode);
    if (d.roundingGiven) record->format.rounding = d.rounding;
    if (d.overflowGiven) record->format.overflow = d.overflow;
}

// A struct kept floating point by a "float..." directive stays double.
void apply_float_rule(AcConverter &ctx, ProfileVariable *record, int decl) {
    // Width mode 3 is the one acb_format_type_text writes as "double", whatever the bit counts
    // are.
    if (ctx.cdfg.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT &&
        be_has_float_directive(ctx, ctx.cdfg.get_node(decl, CfgDecl_DIRECTIVE)))
        record->format.widthMode = 3;
}

ProfileVariable *target_record(AcConverter &ctx, int decl) {
    CdfgAccess &c = ctx.cdfg;
    // Finds the record of the variable that a pointer or array parameter refers to, by way of the
    // run's pointer relations. Null means no relation or no target file is known.
    PtrtabRelation *r = ptrtab_find_by_name_and_decl(ctx.varTables, c.get_string(decl, CfgDecl_NAME), decl);
    if (!r || !r->target || !r->target->file) return nullptr;
    // The dotted name is allocated with malloc, and the holder frees it on each way out.
    std::unique_ptr<char, decltype(&std::free)> dotted(vartab_dotted_name(ctx.varTables, r->target), &std::free);
    if (!dotted) return nullptr;
    return be_find_variable_record(ctx, r->target->file->name, r->target->function ? r->target->function->name : nullptr,
                                   dotted.get());
}

void register_local(AcConverter &ctx, ProfileFunction *function, int decl) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(decl) != CFG_DECLARE) return;
    ProfileVariable *v = be_find_variable_record(ctx, function->file->name.c_str(), function->name.c_str(),
                                                 c.get_string(decl, CfgDecl_NAME));
    if (!v) return;
    // The node is stored first because both the struct binding and the directive lookup read it
    // from the record.
    v->declNode = decl;
    // Local arrays and pointers of struct type are bound as well, unlike indirect parameters.
    if (v->format.kind == 2) acb_bind_struct_variant(ctx, v, false);
    ctx.declVariables[decl] = v;
    apply_directive_modes(ctx, v);
    apply_float_rule(ctx, v, decl);
}

// An integer array or pointer parameter carries the caller's whole array in
// and out of the call, but its profile saw only the elements the module read:
// an ac_int of that width would wrap the others (2 came back -2). Such a port
// keeps the full width of its C type.
void widen_integer_port(AcConverter &ctx, ProfileVariable *v, int parameter) {
    CdfgAccess &c = ctx.cdfg;
    // The record may be null, since a parameter need not have a known target. Fixed-point formats,
    // structs and values kept as double are not widened.
    if (!v || v->format.kind != 0 || v->format.widthMode == 3) return;
    int bits = 0;
    switch (c.get_int(parameter, CfgDecl_VALTYPE)) {
    case DECL_VALTYPE_CHAR: bits = 8; break;
    case CDFG_VALTYPE_SHORT: bits = 16; break;
    case DECL_VALTYPE_INT: bits = 32; break;
    case DECL_VALTYPE_LONG:
    case DECL_VALTYPE_LONGLONG: bits = 64; break;
    default: return;
    }
    // The sign comes from the C type and not from the profile, which may have seen only
    // nonnegative elements. An int port profiled as 2 unsigned bits becomes 32 signed bits.
    v->format.isSigned = c.get_int(parameter, CfgDecl_SIGNED) != DECL_UNSIGNED;
    v->format.widthMode = 0;
    v->format.shift = 0;
    // The width only grows, so a profile wider than the C type keeps its bits.
    if (v->format.intBits < bits) v->format.intBits = bits;
}

void register_chain(AcConverter &ctx, ProfileFunction *function, int owner, int slot) {
    // This and acb_register_statement call each other, which is how declarations in nested blocks
    // are reached.
    for (int s = ctx.cdfg.get_node(owner, slot); s; s = ctx.cdfg.next(s)) acb_register_statement(ctx, function, s);
}

} // namespace

// Needs the profile records already read, because variables are looked up and not created here.
// The result is the record of main, or null if no file defines it, and acb_run then gives up.
ProfileFunction *acb_register_model(AcConverter &ctx) {
    CdfgAccess &c = ctx.cdfg;
    ProfileFunction *main_function = nullptr;
    for (int file = c.get_node(c.root(), CfgRoot_ELEMENT); file; file = c.next(file)) {
        if (c.kind(file) != CFG_FILEINFO) continue;
        const char *name = c.get_string(file, CfgFileinfo_NAME);
        // A file node without a name is filed under the empty name, so each file node gets a
        // record even if the profile does not mention it.
        ProfileFile *record = acb_get_file_record(ctx, name ? name : "");
        record->fileNode = file;
        c.set_user(file, record);
        if (ProfileFunction *m = acb_register_file(ctx, record)) main_function = m;
    }
    return main_function;
}

ProfileFunction *acb_register_file(AcConverter &ctx, ProfileFile *file) {
    CdfgAccess &c = ctx.cdfg;
    ProfileFunction *main_function = nullptr;
    for (int e = c.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) == CFG_FUNCTION) {
            const char *name = c.get_string(e, CfgFunc_NAME);
            if (!name) continue;
            // Unlike variables, a function missing from the profile gets a record here, so its
            // body is still registered. Its file record exists because acb_register_model has just
            // made it.
            ProfileFunction *f = acb_get_function_record(ctx, file->name.c_str(), name);
            f->functionNode = e;
            c.set_user(e, f);
            acb_register_function(ctx, f);
            if (f->name == "main") main_function = f;
        } else if (c.kind(e) == CFG_DECLARE_DEF) {
            for (int d = c.get_node(e, CfgDeclDef_DECL); d; d = c.next(d)) {
                // An extern declaration is passed over so that the record is bound to the
                // declaration that defines the global.
                if (c.kind(d) != CFG_DECLARE || c.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN) continue;
                ProfileVariable *v =
                    be_find_variable_record(ctx, file->name.c_str(), nullptr, c.get_string(d, CfgDecl_NAME));
                if (!v) continue;
                v->declNode = d;
                ctx.declVariables[d] = v;
                if (c.get_int(d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) acb_bind_struct_variant(ctx, v, false);
                apply_directive_modes(ctx, v);
                apply_float_rule(ctx, v, d);
            }
        }
    }
    return main_function;
}

int acb_register_function(AcConverter &ctx, ProfileFunction *function) {
    CdfgAccess &c = ctx.cdfg;
    int node = function->functionNode;
    for (int p = c.get_node(node, CfgFunc_ARGLIST); p; p = c.next(p)) {
        if (c.kind(p) != CFG_DECLARE) continue;
        ProfileVariable *target = nullptr;
        // A plain value parameter has no variable of the caller behind it, so only pointers and
        // arrays look for a target.
        if (c.get_int(p, CfgDecl_POINTERCNT) > 0 || c.get_int(p, CfgDecl_DIMCNT) > 0) target = target_record(ctx, p);
        ProfileVariable *v = be_find_variable_record(ctx, function->file->name.c_str(), function->name.c_str(),
                                                     c.get_string(p, CfgDecl_NAME));
        if (!v) continue;
        v->declNode = p;
        if (v->format.kind == 2) acb_bind_struct_variant(ctx, v, true);
        if (c.get_int(p, CfgDecl_POINTERCNT) > 0 || c.get_int(p, CfgDecl_DIMCNT) > 0) {
            // The port and the variable behind it are widened by the same C type, so that neither
            // side is left with the narrow profile width.
            widen_integer_port(ctx, v, p);
            widen_integer_port(ctx, target, p);
        }
        ctx.declVariables[p] = v;
        apply_directive_modes(ctx, v);
        if (target) {
            // A directive on the parameter also applies to the variable it refers to. As
            // apply_directive_modes reads declNode, the target borrows the parameter's node for
            // the call and then gets its own back; without that it would stay bound to the wrong
            // declaration.
            int saved = target->declNode;
            target->declNode = p;
            apply_directive_modes(ctx, target);
            target->declNode = saved;
        }
        apply_float_rule(ctx, v, p);
    }
    for (int d = c.get_node(node, CfgFunc_DECLARE); d; d = c.next(d)) register_local(ctx, function, d);
    if (function->returnValue && function->returnValue->format.kind == 2) {
        // A return value has no declaration, so the function node takes its place.
        // acb_build_struct_variant recognises that kind and reads the struct from the return type.
        function->returnValue->declNode = node;
        acb_bind_struct_variant(ctx, function->returnValue, false);
    }
    // Declarations inside the body hang from statements, not from the function's own list, so the
    // statements are walked too.
    register_chain(ctx, function, node, CfgFunc_STARTCFG);
    return 0;
}

// Only statements that can hold declarations or nested blocks matter; others are passed over.
int acb_register_statement(AcConverter &ctx, ProfileFunction *function, int statement) {
    CdfgAccess &c = ctx.cdfg;
    switch (c.kind(statement)) {
    case CFG_DECLARE_DEF:
        for (int d = c.get_node(statement, CfgDeclDef_DECL); d; d = c.next(d)) register_local(ctx, function, d);
        break;
    case CFG_STATE_IF: {
        // The then part is the first child and the else part, if there is one, its next sibling.
        int then_part = c.get_node(statement, CfgStateIf_STATOPE);
        if (!then_part) break;
        register_chain(ctx, function, then_part, CfgIfThen_CFG);
        if (int else_part = c.next(then_part)) register_chain(ctx, function, else_part, CfgIfElse_CFG);
        break;
    }
    case CFG_LOOP_BEGIN:
        // Only the body parts of a loop are entered; its other parts are skipped.
        for (int part = c.get_node(statement, CfgLoopBegin_CFG); part; part = c.next(part))
            if (c.kind(part) == CFG_LOOP_STAT) register_chain(ctx, function, part, CfgLoopStat_CFG);
        break;
    default: break;
    }
    return 0;
}

// ---- Struct variants ----------------------------------------------------------------------

int acb_bind_struct_variant(AcConverter &ctx, ProfileVariable *record, bool excludeIndirect) {
    CdfgAccess &c = ctx.cdfg;
    int decl = record->declNode;
    // For parameters, a struct passed by pointer or array is left unbound, and that counts as
    // success.
    if (excludeIndirect && c.kind(decl) == CFG_DECLARE &&
        (c.get_int(decl, CfgDecl_POINTERCNT) > 0 || c.get_int(decl, CfgDecl_DIMCNT) > 0))
        return 0;
    // A failed build stores null here, so no earlier variant remains on the record.
    record->format.structVariant = acb_build_struct_variant(ctx, record);
    return record->format.structVariant ? 0 : -1;
}

// Works from record->declNode, which must be set, and calls itself for nested structs. Null means
// the record is not a struct, its definition is not found, or a nested struct could not be built.
StructVariant *acb_build_struct_variant(AcConverter &ctx, ProfileVariable *record) {
    CdfgAccess &c = ctx.cdfg;
    if (record->format.kind != 2) return nullptr;
    int decl = record->declNode, definition = 0;
    if (c.kind(decl) == CFG_DECLARE) definition = c.struct_of_declaration(decl);
    else if (c.kind(decl) == CFG_FUNCTION) definition = c.get_node(decl, CfgFunc_RETDECL);
    if (!definition) return nullptr;

    auto variant = std::make_unique<StructVariant>();
    variant->file = record->file;
    const char *tag = c.get_string(definition, CfgStruct_TAGNAME);
    variant->tag = tag ? tag : "";
    variant->structNode = definition;
    for (int m = c.get_node(definition, CfgStruct_MEMBER); m; m = c.next(m)) {
        const char *name = c.get_string(m, CfgDecl_NAME);
        if (!name) continue;
        auto it = record->members.find(name);
        // A member without a profile record is left out, so a variant can be incomplete.
        // acb_struct_variants_match allows for that.
        if (it == record->members.end()) continue;
        ProfileVariable *member = it->second;
        // The nested call below reads the member's own node, so it is set before the recursion.
        member->declNode = m;
        MemberFormat mf;
        mf.name = name;
        if (c.get_int(m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            // One unusable nested struct fails the whole variant; the unfinished one is freed by
            // its owner.
            if (member->format.kind != 2) return nullptr;
            StructVariant *inner = acb_build_struct_variant(ctx, member);
            if (!inner) return nullptr;
            mf.format.kind = 2;
            mf.format.structVariant = inner;
            member->format.structVariant = inner;
        } else {
            mf.format = member->format;
        }
        mf.memberNode = m;
        variant->members[name] = mf;
    }
    // Ownership passes on here: the variant is either stored in the context's list or deleted.
    // From this point only the returned pointer may be used.
    StructVariant *listed = acb_unify_struct_variant(ctx, variant.release());
    record->format.structVariant = listed;
    return listed;
}

StructVariant *acb_unify_struct_variant(AcConverter &ctx, StructVariant *variant) {
    // The first listed variant that fits is shared, and the match may have added the candidate's
    // members to it before the candidate is deleted.
    for (StructVariant *listed : ctx.structVariants)
        if (listed->tag == variant->tag && acb_struct_variants_match(ctx, listed, variant)) {
            delete variant;
            return listed;
        }
    ctx.structVariants.push_back(variant);
    return variant;
}

bool acb_struct_variants_match(AcConverter &ctx, StructVariant *listed, StructVariant *candidate) {
    if (listed->tag != candidate->tag) return false;
    for (auto &[name, mine] : listed->members) {
        auto it = candidate->members.find(name);
        // A member known on one side only is no conflict. If the list has x with 3 bits and the
        // candidate the same x plus y, they match and y is added; a later candidate with x of 4
        // bits does not match and gets its own entry.
        if (it == candidate->members.end()) continue;
        const FixedFormat &a = mine.format, &b = it->second.format;
        if (a.kind != b.kind) return false;
        if (a.kind == 2) {
            // Equal pointers settle it at once, because nested variants are already unified.
            // Different ones are compared member by member, which may merge them too.
            if (a.structVariant != b.structVariant &&
                (!a.structVariant || !b.structVariant || !acb_struct_variants_match(ctx, a.structVariant, b.structVariant)))
                return false;
        } else if (a.isSigned != b.isSigned || a.intBits != b.intBits || a.fracBits != b.fracBits ||
                   a.rounding != b.rounding || a.overflow != b.overflow || a.widthMode != b.widthMode ||
                   a.shift != b.shift) {
            return false;
        }
    }
    // The merge waits until all shared members agree. Records already bound to the listed variant
    // see the added members, since they hold the same pointer.
    for (auto &[name, theirs] : candidate->members)
        if (!listed->members.count(name)) listed->members[name] = theirs;
    return true;
}

int acb_rename_variables(AcConverter &ctx) {
    // All names are set before the comparison below, which looks ahead to later entries.
    for (StructVariant *v : ctx.structVariants) v->newTag = v->tag + "_ac_";
    for (size_t i = 0; i < ctx.structVariants.size(); ++i) {
        int n = 0;
        std::string mine = ctx.structVariants[i]->newTag;
        // The first variant of a tag keeps the plain name and later ones are numbered: three
        // variants of p become p_ac_, p_ac__000 and p_ac__001. Renamed entries no longer equal the
        // first name, so they are not numbered again for it.
        for (size_t j = i + 1; j < ctx.structVariants.size(); ++j)
            if (ctx.structVariants[j]->newTag == mine) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "_%03d", n++);
                ctx.structVariants[j]->newTag = mine + suffix;
            }
    }
    return 0;
}
