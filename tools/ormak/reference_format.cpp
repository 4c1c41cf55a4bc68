// The format of a variable reference (through its member chain) and the
// renaming of a reference whose declaration was replaced.
#include <cstring>

#include "math_calls.h"

// Returns -1 when the reference has no record or its member chain cannot be followed. Both outputs
// are written only at the end, so on failure the caller's values are unchanged.
int acb_reference_format(AcConverter &ctx, int reference, int *innermost, FixedFormat &format) {
    CdfgAccess &c = ctx.cdfg;
    // Only references carry a declaration; a constant's attributes mean other things.
    int kind = c.kind(reference);
    if (kind != DFG_INPUT_VAR && kind != DFG_OUTPUT_VAR && kind != DFG_INPUT_PORT && kind != DFG_OUTPUT_PORT)
        return -1;
    int decl = c.get_node(reference, DfgPort_DECL);
    ProfileVariable *record = nullptr;
    // Declarations of the source are looked up first, then those created during the conversion.
    if (auto it = ctx.declVariables.find(decl); it != ctx.declVariables.end()) record = it->second;
    else if (auto made = ctx.createdVariables.find(decl); made != ctx.createdVariables.end()) record = made->second;
    if (!record) return -1;
    int inner = reference;
    FixedFormat current = record->format;
    if (c.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        if (current.kind != 2 || !current.structVariant) return -1;
        // For s.in.x the walk starts with the variant of s, finds "in" with a variant of its own,
        // and ends at the format of x. A reference that stops at s.in yields the struct format of
        // in. A member missing from the variant makes the whole lookup fail.
        for (int member = c.get_node(inner, DfgPort_STRSON); current.structVariant && member;
             member = c.get_node(inner, DfgPort_STRSON)) {
            const char *name = c.get_string(member, DfgPort_NAME);
            auto found = current.structVariant->members.find(name ? name : "");
            if (found == current.structVariant->members.end()) return -1;
            current = found->second.format;
            inner = member;
        }
    }
    if (innermost) *innermost = inner;
    format = current;
    return 0;
}

// Changes only the name text. The reference still points to the old declaration, so lookups by
// declaration keep working, and a second call changes nothing. The same reference is returned
// whether or not it was renamed.
int acb_rename_reference(AcConverter &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    auto it = ctx.convertedDecls.find(c.get_node(reference, DfgPort_DECL));
    if (it == ctx.convertedDecls.end()) return reference;
    const char *name = c.get_string(it->second, CfgDecl_NAME);
    const char *old = c.get_string(reference, DfgPort_NAME);
    if (name && (!old || std::strcmp(name, old) != 0)) c.set_string_copy(reference, DfgPort_NAME, name);
    return reference;
}
