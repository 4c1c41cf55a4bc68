// The keyword-table line reader.
#include "keyreader.h"

#include <cstring>
#include <string>

#include "tabread.h"

namespace {

// strchr also finds the terminating NUL of the delimiter string, so NUL is ruled out first;
// otherwise the skipping loop in key_split_line would run past the end of the line.
bool is_word_delimiter(char c) { return c != '\0' && std::strchr(KEY_WORD_DELIMITERS, c) != nullptr; }

void refuse(KeyLineReader &reader, const std::string &why) {
    reader.refused = std::string(reader.path) + ":" + std::to_string(reader.line_number) + ": " + why;
}

} // namespace

bool key_read_line(KeyLineReader &reader) {
    reader.line.clear();
    // A refusal lasts: even if a handler ignores a failed key_int and returns 0, the next read
    // stops here and key_run_level returns -1.
    if (!reader.refused.empty()) return false;
    int c;
    while ((c = std::fgetc(reader.file)) != EOF) {
        // Tested before the character is added, so a line of exactly the limit still takes its
        // line end.
        if (c == '\0' || reader.line.size() > TABREAD_LINE_LIMIT) {
            ++reader.line_number;
            refuse(reader, c == '\0' ? "a NUL byte in the line" : "the line is longer than 65536 characters");
            reader.line.clear();
            return false;
        }
        reader.line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // A last line without a line end still counts; only end of file with nothing read stops here.
    if (reader.line.empty()) return false;
    ++reader.line_number;
    return true;
}

int key_int(KeyLineReader &reader, const char *word, const char *what, long long low, long long high, int *value) {
    long long v = 0;
    if (tabnum_int(word, low, high, &v) == TABNUM_OK) {
        *value = static_cast<int>(v);
        return 0;
    }
    char why[TABREAD_MESSAGE_SIZE];
    tabnum_describe_int(why, sizeof why, what, word, low, high);
    refuse(reader, why);
    return -1;
}

bool key_split_line(KeyLineReader &reader, char **word, char **rest) {
    char *p = reader.line.data();
    while (is_word_delimiter(*p)) ++p;
    if (*p == '\0') return false;
    char *start = p;
    while (*p != '\0' && !is_word_delimiter(*p)) ++p;
    // With lower-casing on, `Width, 8` gives the word `width` and the rest ` 8`; a word that ends
    // the line gives an empty rest.
    if (*p != '\0') *p++ = '\0';
    if (start[0] == '#' || (start[0] == '/' && start[1] == '/')) return false;
    if (reader.lower_case_keywords)
        for (char *q = start; *q; ++q)
            if (*q >= 'A' && *q <= 'Z') *q = static_cast<char>(*q - 'A' + 'a');
    *word = start;
    *rest = p;
    return true;
}

int key_run_level(KeyLineReader &reader, const KeyRow *rows, size_t row_count, void *context) {
    while (key_read_line(reader)) {
        char *word = nullptr, *rest = nullptr;
        if (!key_split_line(reader, &word, &rest)) continue;
        bool matched = false, level_ends = false;
        int result = 0;
        for (size_t i = 0; i < row_count; ++i) {
            if (std::strcmp(word, rows[i].keyword) != 0) continue;
            matched = true;
            // A row without handler does not stop the search: a later row with the same keyword
            // may still run its handler, and the level then ends with 0 or -1 by that result.
            if (!rows[i].handler) {
                level_ends = true;
                continue;
            }
            result = rows[i].handler(reader, rest, rows[i].selector, context);
            break;
        }
        if (level_ends) return result == 0 ? 0 : -1;
        if (!matched || result != 0) return -1;
    }
    return reader.refused.empty() ? 0 : -1;
}
