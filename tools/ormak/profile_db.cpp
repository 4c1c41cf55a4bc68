// The profile database: the reader of the simulation's result file, the
// records it makes and the AlgorithmicC type text of a format.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ormak.h"
#include "profile_result.h"

namespace {

ProfileVariable *new_record(AcConverter &ctx, ProfileFile *file, ProfileFunction *function, ProfileVariable *parent,
                            const std::string &name) {
    auto *v = new ProfileVariable();
    v->file = file;
    v->function = function;
    v->parent = parent;
    v->name = name;
    // Kind 2 is the kind the struct code works on. Only the record at the end of a path gets
    // another type word in acb_read_result_pfl, so s, created on the way to s.a, stays kind 2
    // unless a key of its own names it.
    v->format.kind = 2;
    v->format.overflow = ctx.defaultOverflow;
    v->format.rounding = ctx.defaultRounding;
    return v;
}

} // namespace

ProfileFile *acb_get_file_record(AcConverter &ctx, const char *fileName) {
    // The reference is to the map slot itself, so one lookup both finds an existing record and
    // stores a new one. Asking twice for a name gives the same record.
    ProfileFile *&file = ctx.files[fileName];
    if (!file) {
        file = new ProfileFile();
        file->name = fileName;
    }
    return file;
}

ProfileFunction *acb_get_function_record(AcConverter &ctx, const char *fileName, const char *functionName) {
    // The file record must already exist, since a function never creates one. Both
    // acb_read_result_pfl and acb_register_model therefore call acb_get_file_record for the name
    // first.
    ProfileFile *file = be_find_file_record(ctx, fileName);
    if (!file) return nullptr;
    ProfileFunction *&function = file->functions[functionName];
    if (!function) {
        function = new ProfileFunction();
        function->file = file;
        function->name = functionName;
    }
    return function;
}

// Searches by node instead of by name. The nodes are filled in by acb_register_model, so this
// lookup belongs after it.
ProfileFile *acb_file_record_of_node(AcConverter &ctx, int fileNode) {
    for (auto &[name, file] : ctx.files)
        if (file->fileNode == fileNode) return file;
    return nullptr;
}

ProfileVariable *acb_add_profile_variable(AcConverter &ctx, ProfileFile *file, ProfileFunction *function,
                                          const char *markedPath) {
    // The first character is a mark and not part of the name: '!' is the quiet case, anything else
    // prints the overflow warning. The condition keeps an empty string from being stepped past its
    // terminator.
    const char *path = markedPath + (markedPath[0] ? 1 : 0);
    if (markedPath[0] != '!') std::printf("warning: overflowed variable '%s'.\n", path);
    std::vector<std::string> names;
    cda_split(path, ".", names);
    if (names.empty()) return nullptr;

    // Without a function the path belongs to the file's globals. The reference makes both cases
    // share the code below.
    std::map<std::string, ProfileVariable *> &scope = function ? function->variables : file->globals;
    ProfileVariable *&first = scope[names[0]];
    if (!first) {
        first = new_record(ctx, file, function, nullptr, names[0]);
        // A variable named like its own function stands for the return value;
        // acb_register_function later binds it to the function node.
        if (function && names[0] == function->name) function->returnValue = first;
    }
    ProfileVariable *record = first;
    std::string prefix = names[0];
    // Each name after the first becomes a member of the record before it, and each prefix is also
    // entered in the scope. "!s.a.b" leaves the scope keys "s", "s.a" and "s.a.b", with b under a
    // and a under s, so a dotted name is found without walking members.
    for (size_t i = 1; i < names.size(); ++i) {
        ProfileVariable *&member = record->members[names[i]];
        if (!member) member = new_record(ctx, file, function, record, names[i]);
        record = member;
        prefix += "." + names[i];
        if (i + 1 < names.size()) scope[prefix] = record;
    }
    scope[path] = record;
    return record;
}

int acb_format_width(const FixedFormat &f) {
    // A width of zero is raised to 1, because the AC types need at least one bit. The same holds
    // for the all-zero fixed format below.
    if (f.kind == 0) return f.intBits == 0 ? 1 : f.intBits;
    if (f.intBits == 0 && f.fracBits == 0) return 1;
    switch (f.widthMode) {
    case 1: return f.fracBits;
    case 2: return f.intBits;
    default: return f.intBits + f.fracBits;
    }
}

// The caller supplies the buffer, which must hold at least 256 bytes, and gets the same pointer
// back.
const char *acb_format_type_text(const FixedFormat &f, char *buffer) {
    static const char *const roundings[] = {"AC_TRN_ZERO", "AC_RND_CONV", "AC_RND_INF"};
    static const char *const overflows[] = {"AC_WRAP", "AC_SAT"};
    const char *sign = f.isSigned ? "true" : "false";
    if (f.widthMode == 3) {
        std::snprintf(buffer, 256, "double");
    } else if (f.kind == 0) {
        std::snprintf(buffer, 256, "ac_int<%d,%s>", acb_format_width(f), sign);
    } else {
        // The second ac_fixed argument places the binary point. Mode 1 with fracBits 5 and shift 3
        // gives width 5 and integer -3; mode 2 with intBits 5 and shift 3 gives 5 and 8; otherwise
        // 4 integer and 6 fraction bits give 10 and 4. The all-zero format is tested first, to
        // match the width of 1.
        int integer = f.intBits;
        if (f.intBits == 0 && f.fracBits == 0) integer = 1;
        else if (f.widthMode == 1) integer = -f.shift;
        else if (f.widthMode == 2) integer = f.intBits + f.shift;
        // A rounding outside 0 to 2 falls back to AC_TRN_ZERO and an overflow other than 1 to
        // AC_WRAP, so the table is not read out of range.
        const char *rounding = f.rounding >= 0 && f.rounding <= 2 ? roundings[f.rounding] : roundings[0];
        const char *overflow = f.overflow == 1 ? overflows[1] : overflows[0];
        std::snprintf(buffer, 256, "ac_fixed<%d,%d,%s,%s,%s>", acb_format_width(f), integer, sign, rounding,
                      overflow);
    }
    return buffer;
}

int acb_read_result_pfl(AcConverter &ctx, const char *path) {
    ProfileTable *table = prof_read_result(path);
    if (!table) return -1;
    for (int32_t i = 0; i < table->keys->count; ++i) {
        auto *key = static_cast<ProfileKey *>(tk_array_get(table->keys, i));
        const ProfileRecord *r = prof_lookup(table, key->variable, key->function, key->file);
        ProfileFile *file = acb_get_file_record(ctx, r->file);
        ProfileFunction *function = nullptr;
        // The name _GLOBAL_ marks a variable outside all functions; the null function then sends
        // it to the file's globals.
        if (std::strcmp(r->function, "_GLOBAL_") != 0) function = acb_get_function_record(ctx, r->file, r->function);
        // Puts the mark in the form acb_add_profile_variable takes apart again: a nonzero mark
        // becomes '?', which triggers its warning.
        std::string word = std::string(r->mark ? "?" : "!") + r->variable;
        ProfileVariable *v = acb_add_profile_variable(ctx, file, function, word.c_str());
        if (!v) continue;
        FixedFormat &f = v->format;
        be_parse_type_word(f, r->sign ? (r->is_float ? "ufloat" : "uint") : (r->is_float ? "sfloat" : "sint"));
        f.intBits = r->int_bits;
        if (r->is_float) f.fracBits = r->frac_bits;
        // Only a record with four numbers carries a width mode and a shift; for others these
        // fields are not touched here.
        if (r->numbers == 4) {
            f.widthMode = r->width_mode;
            f.shift = r->shift;
        }
        // These are the run's defaults. The directives of a declaration can still replace them
        // during registration, which comes later.
        f.overflow = ctx.defaultOverflow;
        f.rounding = ctx.defaultRounding;
    }
    tk_hash_free(table);
    return 0;
}
