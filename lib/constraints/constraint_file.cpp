// The line reader and the dispatch on keyword tables of the constraint file.
#include <cstring>
#include <sys/stat.h>

#include "constraint_internal.h"
#include "toolkit.h"

int ctf_directives_on = 1;
int ctf_options_on = 1;
int ctf_line_count = 0;

namespace {

const ConstraintKeyword *current_table = nullptr;
char message[128] = "";

// Separators of a line's keyword.
const char kKeywordSeparators[] = " \t\r\n,";
// Physical lines are read in pieces of at most this many characters.
constexpr int kPiece = 509;

int enter_options(FILE *, char *, int) {
    ctf_enter_table(ctf_option_table);
    return 0;
}

int enter_directives(FILE *, char *, int) {
    ctf_enter_table(ctf_directive_table);
    return 0;
}

const ConstraintKeyword kTopLevelTable[] = {
    {"$def_start_option", 0, enter_options},
    {"$def_directive", 0, enter_directives},
    {nullptr, 0, nullptr},
};

bool is_blank_or_line_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads one logical line into *line (a buffer from tk_realloc that the
// caller releases). A line whose last visible character is a backslash goes
// on with the next physical line; the backslash becomes a blank. 1 when
// something was read, 0 at the end of the file, -1 when memory ran out.
int ctf_read_logical_line(FILE *in, char **line) {
    size_t length = 0;
    bool read_any = false;
    char piece[kPiece + 1];
    while (std::fgets(piece, sizeof piece, in)) {
        read_any = true;
        size_t n = std::strlen(piece);
        if (std::memchr(piece, '\n', n)) ++ctf_line_count;
        char *grown = static_cast<char *>(tk_realloc(*line, length + n + 1));
        if (!grown) return -1;
        *line = grown;
        std::memcpy(*line + length, piece, n + 1);
        length += n;
        if (n == 0 || (piece[n - 1] != '\n' && piece[n - 1] != '\r')) continue;
        size_t last = length;
        while (last > 0 && is_blank_or_line_end((*line)[last - 1])) --last;
        if (last > 0 && (*line)[last - 1] == '\\') {
            (*line)[last - 1] = ' ';
            continue;
        }
        break;
    }
    return read_any ? 1 : 0;
}

const ConstraintKeyword *find_keyword(const ConstraintKeyword *table, const char *keyword) {
    for (; table->keyword; ++table)
        if (std::strcmp(table->keyword, keyword) == 0) return table;
    return nullptr;
}

// 0 when every line was accepted, -1 at the first rejected one.
int ctf_parse_stream(FILE *in) {
    char *line = nullptr;
    int status = 0;
    for (;;) {
        int got = ctf_read_logical_line(in, &line);
        if (got == 0) break;
        if (got < 0) {
            ctf_set_message("Short of memory");
            status = -1;
            break;
        }
        char *fields[2] = {nullptr, nullptr};
        if (tk_split_rest(2, fields, line, kKeywordSeparators) < 1) continue;
        const char *keyword = fields[0];
        if (keyword[0] == '#' || std::strncmp(keyword, "//", 2) == 0) continue;
        const ConstraintKeyword *entry = find_keyword(current_table, keyword);
        if (!entry) {
            ctf_set_message("");
            status = -1;
            break;
        }
        if (entry->handler(in, fields[1], entry->argument) != 0) {
            status = -1;
            break;
        }
    }
    tk_free(line);
    return status;
}

} // namespace

void ctf_set_message(const char *text) {
    std::strncpy(message, text, sizeof message - 1);
    message[sizeof message - 1] = '\0';
}

void ctf_enter_top_level() { current_table = kTopLevelTable; }

void ctf_enter_table(const ConstraintKeyword *table) { current_table = table; }

char *ctf_copy(const char *text) { return tk_strdup(text); }

void ctf_set_mode(int directives, int options) {
    ctf_directives_on = directives;
    ctf_options_on = options;
}

int ctf_read_file(const char *path) {
    FILE *in = std::fopen(path, "r");
    if (!in) {
        std::printf("Error:constarint:Cat't open '%s'\n", path);
        return -1;
    }
    // A folder opens for reading here but reads as nothing: it would pass
    // for an empty constraint file.
    struct stat st;
    if (::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(in);
        std::printf("Error:constarint:Cat't open '%s': it is a folder, not a file\n", path);
        return -1;
    }
    ctf_line_count = 0;
    ctf_enter_top_level();
    int status = ctf_parse_stream(in);
    std::fclose(in);
    if (status != 0) {
        std::printf("Error:%s:%d:Syntx error :%s\n", path, ctf_line_count, message);
        return -1;
    }
    return 0;
}

void ctf_free_all() {
    ctf_free_options();
    ctf_free_directives();
}
