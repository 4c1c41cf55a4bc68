// The profile database: the formats of result.pfl as file, function and
// variable records, and the text form of a format.
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "ostrin.h"
#include "profile_result.h"

// The records belong to the unique_ptr stores and go with them. varTables is a plain pointer, so
// its tables need this explicit call, which is skipped while none are loaded.
AnsiConverter::~AnsiConverter() {
    if (varTables) vartab_free(varTables);
}

// The store owns the record and the files map holds a plain pointer to it. A second call with the
// same name redirects the map to a new record while the old one lives on in the store, so
// ansi_read_result_pfl looks the name up first.
ProfileFile *AnsiConverter::new_file(const std::string &name) {
    file_store_.push_back(std::make_unique<ProfileFile>());
    ProfileFile *file = file_store_.back().get();
    file->name = name;
    files[name] = file;
    return file;
}

// Ownership is as for new_file: the store keeps the function alive, and the map of its file finds
// it by name. The file must not be null.
ProfileFunction *AnsiConverter::new_function(ProfileFile *file, const std::string &name) {
    function_store_.push_back(std::make_unique<ProfileFunction>());
    ProfileFunction *function = function_store_.back().get();
    function->file = file;
    function->name = name;
    file->functions[name] = function;
    return function;
}

// The variable enters no map here. The caller links it into a scope or a parent, as
// ansi_add_profile_variable does.
ProfileVariable *AnsiConverter::new_variable() {
    variable_store_.push_back(std::make_unique<ProfileVariable>());
    return variable_store_.back().get();
}

// Without an owner the tag goes into the converter-wide map, otherwise into that of the function.
// The same tag in two functions therefore gives two separate records.
StructRecord *AnsiConverter::new_struct_record(ProfileFunction *owner, const std::string &tag) {
    struct_store_.push_back(std::make_unique<StructRecord>());
    StructRecord *record = struct_store_.back().get();
    record->owner = owner;
    record->tag = tag;
    (owner ? owner->structs : structs)[tag] = record;
    return record;
}

StructVariant *AnsiConverter::new_variant() {
    variant_store_.push_back(std::make_unique<StructVariant>());
    return variant_store_.back().get();
}

// Erasing the store entry destroys the variant, so no record or member format may still point at
// it. A pointer that is not in the store changes nothing.
void AnsiConverter::drop_variant(StructVariant *variant) {
    for (auto it = variant_store_.begin(); it != variant_store_.end(); ++it)
        if (it->get() == variant) {
            // The erase invalidates the iterator, so the loop must be left at once.
            variant_store_.erase(it);
            return;
        }
}

StructScope *AnsiConverter::new_scope(ProfileFile *file, ProfileFunction *function) {
    scope_store_.push_back(std::make_unique<StructScope>());
    scope_store_.back()->file = file;
    scope_store_.back()->function = function;
    return scope_store_.back().get();
}

ProfileFile *ansi_find_file(AnsiConverter &context, const std::string &name) {
    return be_find_file_record(context, name.c_str());
}

ProfileFunction *ansi_find_function(AnsiConverter &context, const std::string &file, const std::string &name) {
    return be_find_function_record(context, file.c_str(), name.c_str());
}

namespace {

// The kind starts as FIX_KIND_OTHER because a component such as s in s.x may never get a result
// record of its own. ansi_format_text returns null for such a variable.
ProfileVariable *new_component(AnsiConverter &context, ProfileFile *file, ProfileFunction *function,
                               ProfileVariable *parent, const std::string &name) {
    ProfileVariable *v = context.new_variable();
    v->file = file;
    v->function = function;
    v->parent = parent;
    v->name = name;
    v->format.kind = FIX_KIND_OTHER;
    v->format.overflow = context.defaultOverflow;
    v->format.rounding = context.defaultRounding;
    return v;
}

} // namespace

ProfileVariable *ansi_add_profile_variable(AnsiConverter &context, ProfileFile *file, ProfileFunction *function,
                                           const char *word) {
    if (!word || !*word) return nullptr;
    const char *path = word + 1;
    // Any mark but '!' prints the overflow warning, yet the variable is still recorded below.
    if (word[0] != '!') {
        std::printf("%s", msg::kWarning);
        std::printf(msg::kOverflowed, path);
        std::printf("\n");
    }
    std::vector<std::string> parts;
    cda_split(path, ".", parts);
    if (parts.empty()) return nullptr;
    // A null function means file scope, and in that case the file must be given.
    auto &scope = function ? function->variables : file->globals;
    ProfileVariable *previous = nullptr;
    std::string prefix;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string &component = parts[i];
        ProfileVariable *record;
        if (i == 0) {
            prefix = component;
            auto it = scope.find(component);
            bool created = it == scope.end();
            record = created ? new_component(context, file, function, nullptr, component) : it->second;
            if (created && parts.size() > 1) scope[component] = record;
            // A variable named like its function stands for the return value: in function f, "!f"
            // or "!f.x" sets return_value to the record of f. A repeated plain "!f" finds the
            // existing record and leaves return_value as it is.
            if (function && component == function->name && (parts.size() > 1 || created))
                function->return_value = record;
        } else {
            prefix += "." + component;
            auto it = previous->members.find(component);
            if (it == previous->members.end()) {
                record = new_component(context, file, function, previous, component);
                previous->members[component] = record;
            } else {
                record = it->second;
            }
        }
        // Each prefix is also entered under its full dotted name, so a member can be reached by
        // scope["s.a"] as well as through the members of s.
        scope[prefix] = record;
        previous = record;
    }
    return previous;
}

// Fills the context from the result table in key order and returns -1 if the table can't be read
// or a record is refused. Records entered before a refusal stay in the context.
int ansi_read_result_pfl(AnsiConverter &context, const char *path) {
    ProfileTable *table = prof_read_result(path);
    if (!table) return -1;
    int result = 0;
    for (int32_t i = 0; i < table->keys->count && result == 0; ++i) {
        auto *key = static_cast<ProfileKey *>(tk_array_get(table->keys, i));
        const ProfileRecord *r = prof_lookup(table, key->variable, key->function, key->file);
        // The ANSI-C output places the binary point after the integer bits.
        if (r->numbers == 4) {
            std::printf(msg::kWidthModeRecord, path, r->file_line, r->variable);
            // Leaves by break and not by return, so that the table is still freed below.
            result = -1;
            break;
        }
        ProfileFile *file = ansi_find_file(context, r->file);
        if (!file) file = context.new_file(r->file);
        ProfileFunction *function = nullptr;
        // The function name _GLOBAL_ marks a file-scope variable. The function then stays null,
        // which sends the variable to the globals of the file.
        if (std::strcmp(r->function, "_GLOBAL_") != 0) {
            auto it = file->functions.find(r->function);
            function = it != file->functions.end() ? it->second : context.new_function(file, r->function);
        }
        // A set mark becomes '?', which makes ansi_add_profile_variable print its overflow
        // warning.
        std::string word = std::string(r->mark ? "?" : "!") + r->variable;
        ProfileVariable *record = ansi_add_profile_variable(context, file, function, word.c_str());
        // A name that yields no component is passed over without failing the whole read.
        if (!record) continue;
        FixedFormat &f = record->format;
        f.integer_bits = r->int_bits;
        if (r->is_float) f.fraction_bits = r->frac_bits;
        // A nonzero sign selects the unsigned words: sign 1 on a non-float record gives "uint",
        // sign 0 gives "sint".
        be_parse_type_word(f, r->sign ? (r->is_float ? "ufloat" : "uint") : (r->is_float ? "sfloat" : "sint"));
        f.overflow = context.defaultOverflow;
        f.rounding = context.defaultRounding;
    }
    tk_hash_free(table);
    return result;
}

// The text lives in the caller's buffer and is valid until that changes. A signed fixed format of
// width 16 with 8 fraction bits, overflow 1 and rounding 0 gives "fixedP S 16:8 s.t". Kinds other
// than integer and fixed give null.
const char *ansi_format_text(const FixedFormat &format, std::string &buffer) {
    const char *sign = format.isSigned ? "S" : "U";
    if (format.kind == FIX_KIND_INTEGER) {
        cda_format(buffer, "int %s %d", sign, format.integer_bits);
        return buffer.c_str();
    }
    if (format.kind != FIX_KIND_FIXED) return nullptr;
    static const char *const overflow_letters[] = {"i", "s"};
    static const char *const rounding_letters[] = {"t", "e", "r"};
    // A mode outside the table yields an empty letter instead of an index past the array, so
    // overflow 5 with rounding 1 ends in ".e".
    const char *o = format.overflow >= 0 && format.overflow < 2 ? overflow_letters[format.overflow] : "";
    const char *r = format.rounding >= 0 && format.rounding < 3 ? rounding_letters[format.rounding] : "";
    cda_format(buffer, "fixedP %s %d:%d %s.%s", sign, format.width(), format.fraction_bits, o, r);
    return buffer.c_str();
}

// Takes the first relation with this id, follows its chain to the last link and returns the target
// of that link, or its source if it has no target. Null means no tables or no such id.
const VartabEntry *ptrtab_final_entry(VartabTables *tables, int relation_id) {
    if (!tables) return nullptr;
    for (PtrtabRelation *line : tables->lines) {
        if (!line || line->id != relation_id) continue;
        PtrtabRelation *last = line;
        while (last->next) last = last->next;
        return last->target ? last->target : last->source;
    }
    return nullptr;
}
