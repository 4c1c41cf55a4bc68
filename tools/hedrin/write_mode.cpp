// Write mode: puts include lines in front of generated C files. With C files
// on the command line every file gets the headers of all recorded sources
// (quoted ones only when the user lists them); without, each record of the
// include-information file gives one output file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "hedrin.h"
#include "info_file.h"
#include "messages.h"
#include "output_file.h"
#include "tabread.h"

namespace {

const char kUserIncludePath[] = "qel_work/userinclude.icd";
constexpr int32_t kAngle = 0;
constexpr int32_t kQuoted = 1;

std::vector<std::string> g_user_headers;
// Header names read back; the header set's keys point into these.
std::deque<std::string> g_names;

int filtered_char(HedInfoInput &in) {
    if (in.held != HED_NO_CHAR) {
        int c = in.held;
        in.held = HED_NO_CHAR;
        return c;
    }
    return inf_getc(in.file, std::getc(in.file));
}

int plain_char(HedInfoInput &in) {
    if (in.held != HED_NO_CHAR) {
        int c = in.held;
        in.held = HED_NO_CHAR;
        return c;
    }
    return std::getc(in.file);
}

const char *list_text(TkArray *list, int32_t i) { return *static_cast<const char **>(tk_array_get(list, i)); }

FILE *open_info() {
    const char *path = hed_options.info_path;
    FILE *in = path ? std::fopen(path, "r") : stdin;
    if (!in) std::perror(path);
    return in;
}

void close_info(FILE *in) {
    if (in != stdin) std::fclose(in);
}

std::string output_name(const char *path) { return hed_output_path(path, hed_options.out_prefix) + hed_options.out_suffix; }

void write_added_headers(FILE *out) {
    for (int32_t i = 0; i < hed_options.add_headers->count; ++i)
        std::fprintf(out, hedmsg::kQuotedInclude, list_text(hed_options.add_headers, i), '\n');
}

// Copies every byte of the source to the output. A source that cannot be
// opened is reported and leaves the output with its include lines, except
// that an output meant to replace that very source is dropped, so the source
// is never lost.
bool copy_source(const char *path, HedOutputFile &out) {
    FILE *source = std::fopen(path, "r");
    if (!source) {
        std::perror(path);
        if (out.replaces_source()) out.abandon();
        return false;
    }
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, source)) > 0;) std::fwrite(buffer, 1, n, out.file());
    std::fclose(source);
    return true;
}

int32_t name_hash(const void *key) {
    const char *name = *static_cast<const char *const *>(key);
    return name[0];
}

int name_equal(const void *a, const void *b) {
    return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b)) == 0;
}

// The headers of all records, each once, in the order of first occurrence;
// the first occurrence decides between angle brackets and quotes.
void collect_headers(HedInfoInput &in, TkHashTable *set, TkArray *list) {
    for (int c; (c = filtered_char(in)) != EOF;) {
        if (c != '$') continue;
        hed_read_name(in); // the record's path
        while ((c = plain_char(in)) != EOF && c != ';') {
            if (c != '%' && c != '&') continue;
            g_names.push_back(hed_read_name(in));
            const char *name = g_names.back().c_str();
            if (tk_hash_find(set, &name)) continue;
            int32_t kind = c == '%' ? kAngle : kQuoted;
            if (!tk_array_set(list, list->count, &name) || !tk_hash_put(set, &name, &kind)) std::exit(-1);
        }
        if (c == EOF) break;
    }
}

// One output of the form with C files. false when the output cannot be
// written (the run then ends with -1).
bool write_source(const char *path, TkHashTable *set, TkArray *list) {
    std::string name = output_name(path);
    HedOutputFile out;
    if (!out.open(name, path)) {
        std::perror(name.c_str());
        return false;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        const char *header = list_text(list, i);
        int32_t kind = *static_cast<int32_t *>(tk_hash_find(set, &header));
        if (kind == kAngle)
            std::fprintf(out.file(), hedmsg::kAngleInclude, header, '\n');
        else if (hed_is_user_header(header))
            std::fprintf(out.file(), hedmsg::kQuotedInclude, header, '\n');
    }
    write_added_headers(out.file());
    if (!copy_source(path, out) && !out.file()) return true;
    if (!out.commit()) {
        std::perror(name.c_str());
        return false;
    }
    return true;
}

} // namespace

int hed_load_user_includes() {
    TabReader r;
    if (tabread_open(&r, kUserIncludePath, TABREAD_LINE_LIMIT) != 0) return 0;
    int got;
    while ((got = tabread_next(&r)) > 0) {
        char *fields[1];
        if (tabread_words(r.text, " \t", fields, 1) > 0) g_user_headers.emplace_back(fields[0]);
    }
    if (got < 0) std::printf("hedrin: %s\n", r.message);
    tabread_close(&r);
    return got;
}

void hed_free_user_includes() {
    g_user_headers.clear();
    g_user_headers.shrink_to_fit();
}

int hed_is_user_header(const char *name) {
    for (const std::string &h : g_user_headers)
        if (h == name) return 1;
    return 0;
}

TkHashTable *hed_new_name_set() { return tk_hash_new(sizeof(const char *), sizeof(int32_t), name_hash, name_equal); }

std::string hed_read_name(HedInfoInput &in) {
    std::string name;
    int c;
    while ((c = filtered_char(in)) != EOF && c != '%' && c != '&' && c != ';') name.push_back(char(c));
    in.held = c; // the stopping character is the caller's next one
    return name;
}

std::string hed_output_path(const char *path, const char *prefix) {
    const char *slash = std::strrchr(path, '/');
    size_t dir = slash ? size_t(slash - path) + 1 : 0;
    return std::string(path, dir) + prefix + (path + dir);
}

int hed_write_sources() {
    TkHashTable *set = hed_new_name_set();
    TkArray *list = tk_array_new(sizeof(const char *), 5);
    if (!set || !list) std::exit(-1);
    FILE *info = open_info();
    if (!info) {
        tk_hash_free(set);
        tk_array_free(list);
        return -1;
    }
    HedInfoInput in{info, HED_NO_CHAR};
    collect_headers(in, set, list);
    close_info(info);
    for (int32_t i = 0; i < hed_options.c_files->count; ++i)
        if (!write_source(list_text(hed_options.c_files, i), set, list)) std::exit(-1);
    tk_hash_free(set);
    tk_array_free(list);
    return 0;
}

int hed_write_record(const std::string &path, HedInfoInput &in) {
    std::string name = output_name(path.c_str());
    HedOutputFile out;
    if (!out.open(name, path.c_str())) {
        std::perror(name.c_str());
        return -1;
    }
    for (int c; (c = plain_char(in)) != EOF && c != ';';) {
        if (c == '%')
            std::fprintf(out.file(), hedmsg::kAngleInclude, hed_read_name(in).c_str(), '\n');
        else if (c == '&')
            std::fprintf(out.file(), hedmsg::kQuotedInclude, hed_read_name(in).c_str(), '\n');
    }
    write_added_headers(out.file());
    bool copied = copy_source(path.c_str(), out);
    if (out.file() && !out.commit()) {
        std::perror(name.c_str());
        return -1;
    }
    return copied ? 0 : -1;
}

int hed_walk_records(FILE *file) {
    HedInfoInput in{file, HED_NO_CHAR};
    for (int c; (c = filtered_char(in)) != EOF;)
        if (c == '$') hed_write_record(hed_read_name(in), in);
    return 0;
}

int hed_write_from_info() {
    FILE *info = open_info();
    if (!info) return -1;
    hed_walk_records(info);
    close_info(info);
    return 0;
}
