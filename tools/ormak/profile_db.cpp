// The profile database: the reader of the simulation's result file, the
// records it makes and the AlgorithmicC type text of a format.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ormak.h"

namespace {

constexpr int kLineBuffer = 4096;
constexpr int kMaxResultWords = 13;

ProfileVariable *new_record(AcConverter &ctx, ProfileFile *file, ProfileFunction *function, ProfileVariable *parent,
                            const std::string &name) {
    auto *v = new ProfileVariable();
    v->file = file;
    v->function = function;
    v->parent = parent;
    v->name = name;
    v->format.kind = 2;
    v->format.overflow = ctx.defaultOverflow;
    v->format.rounding = ctx.defaultRounding;
    return v;
}

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

} // namespace

ProfileFile *acb_get_file_record(AcConverter &ctx, const char *fileName) {
    ProfileFile *&file = ctx.files[fileName];
    if (!file) {
        file = new ProfileFile();
        file->name = fileName;
    }
    return file;
}

ProfileFunction *acb_get_function_record(AcConverter &ctx, const char *fileName, const char *functionName) {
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

ProfileFile *acb_file_record_of_node(AcConverter &ctx, int fileNode) {
    for (auto &[name, file] : ctx.files)
        if (file->fileNode == fileNode) return file;
    return nullptr;
}

ProfileVariable *acb_add_profile_variable(AcConverter &ctx, ProfileFile *file, ProfileFunction *function,
                                          const char *markedPath) {
    const char *path = markedPath + (markedPath[0] ? 1 : 0);
    if (markedPath[0] != '!') std::printf("warning: overflowed variable '%s'.\n", path);
    std::vector<std::string> names;
    cda_split(path, ".", names);
    if (names.empty()) return nullptr;

    std::map<std::string, ProfileVariable *> &scope = function ? function->variables : file->globals;
    ProfileVariable *&first = scope[names[0]];
    if (!first) {
        first = new_record(ctx, file, function, nullptr, names[0]);
        if (function && names[0] == function->name) function->returnValue = first;
    }
    ProfileVariable *record = first;
    std::string prefix = names[0];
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
    if (f.kind == 0) return f.intBits == 0 ? 1 : f.intBits;
    if (f.intBits == 0 && f.fracBits == 0) return 1;
    switch (f.widthMode) {
    case 1: return f.fracBits;
    case 2: return f.intBits;
    default: return f.intBits + f.fracBits;
    }
}

const char *acb_format_type_text(const FixedFormat &f, char *buffer) {
    static const char *const roundings[] = {"AC_TRN_ZERO", "AC_RND_CONV", "AC_RND_INF"};
    static const char *const overflows[] = {"AC_WRAP", "AC_SAT"};
    const char *sign = f.isSigned ? "true" : "false";
    if (f.widthMode == 3) {
        std::snprintf(buffer, 256, "double");
    } else if (f.kind == 0) {
        std::snprintf(buffer, 256, "ac_int<%d,%s>", acb_format_width(f), sign);
    } else {
        int integer = f.intBits;
        if (f.intBits == 0 && f.fracBits == 0) integer = 1;
        else if (f.widthMode == 1) integer = -f.shift;
        else if (f.widthMode == 2) integer = f.intBits + f.shift;
        const char *rounding = f.rounding >= 0 && f.rounding <= 2 ? roundings[f.rounding] : roundings[0];
        const char *overflow = f.overflow == 1 ? overflows[1] : overflows[0];
        std::snprintf(buffer, 256, "ac_fixed<%d,%d,%s,%s,%s>", acb_format_width(f), integer, sign, rounding,
                      overflow);
    }
    return buffer;
}

int acb_read_result_pfl(AcConverter &ctx, const char *path) {
    std::unique_ptr<FILE, FileCloser> in(std::fopen(path, "r"));
    if (!in) return -1;
    std::vector<char> line(kLineBuffer);
    int number = 0;
    while (std::fgets(line.data(), kLineBuffer, in.get())) {
        ++number;
        char *words[kMaxResultWords + 1];
        int count = be_split_directive_words(kMaxResultWords + 1, words, line.data(), " ;\r\n");
        if (count > kMaxResultWords) return -1;
        if (count == 0) continue;
        int type_at = count == 10 ? 2 : count == 11 ? 3 : count == 13 ? 5 : -1;
        if (type_at < 0) return -1;
        const char *type = words[type_at];
        bool integer_type = std::strcmp(type, "sint") == 0 || std::strcmp(type, "uint") == 0;
        bool fixed_type = std::strcmp(type, "sfloat") == 0 || std::strcmp(type, "ufloat") == 0;
        if (count == 10 ? !integer_type : !fixed_type) return -1;

        const char *function_name = words[type_at + 2];
        const char *file_name = words[type_at + 3];
        ProfileFile *file = acb_get_file_record(ctx, file_name);
        ProfileFunction *function = nullptr;
        if (std::strcmp(function_name, "_GLOBAL_") != 0)
            function = acb_get_function_record(ctx, file_name, function_name);
        ProfileVariable *v = acb_add_profile_variable(ctx, file, function, words[0]);
        if (!v) continue;

        FixedFormat &f = v->format;
        be_parse_type_word(f, type);
        f.intBits = std::atoi(words[1]);
        if (count >= 11) f.fracBits = std::atoi(words[2]);
        if (count == 13) {
            f.widthMode = std::atoi(words[3]);
            f.shift = std::atoi(words[4]);
        }
        f.overflow = ctx.defaultOverflow;
        f.rounding = ctx.defaultRounding;
        // The AC headers reject a type narrower than one bit.
        if (f.widthMode != 3 && acb_format_width(f) < 1) {
            std::printf("ormak error : variable '%s' on line %d of '%s' has a width below 1\n", words[0] + 1,
                        number, path);
            return -1;
        }
    }
    return 0;
}
