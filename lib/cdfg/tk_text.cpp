// Text utilities: tokenizing and splitting in place, character tests, case.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit.h"

namespace {

// Cuts texts into fields and tests, trims or changes the case of characters, keeping no state
// between calls. tk_tokenize leaves its input alone and hands back a single allocation, while the
// split functions write zeros into the caller's text and store pointers into it, so that text must
// outlive the fields. The delimiter test below serves the tokenizer and the quoted splitter; the
// other two splitters rely on strtok_r.
bool is_delimiter(char c, const char *delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

} // namespace

char **tk_tokenize(const char *text, const char *delimiters) {
    if (!text || !delimiters) return nullptr;
    size_t length = std::strlen(text), tokens = 0;
    // Counts the starts of runs, so the array can be sized before anything is written: "a,,b" cut
    // at "," gives 2 tokens and 3 pointers with the null end.
    for (size_t i = 0; i < length; ++i)
        if (!is_delimiter(text[i], delimiters) && (i == 0 || is_delimiter(text[i - 1], delimiters))) ++tokens;
    // One block: the pointer array, then the copy the pointers point into.
    size_t array_bytes = (tokens + 1) * sizeof(char *);
    char *block = static_cast<char *>(std::malloc(array_bytes + length + 1));
    if (!block) {
        std::perror("memory");
        return nullptr;
    }
    auto **result = reinterpret_cast<char **>(block);
    char *copy = block + array_bytes;
    std::memcpy(copy, text, length + 1);
    size_t n = 0;
    // Delimiters become zeros as the scan passes them, so a zero just before a character marks the
    // start of a token.
    for (size_t i = 0; i < length; ++i) {
        if (is_delimiter(copy[i], delimiters))
            copy[i] = '\0';
        else if (i == 0 || copy[i - 1] == '\0')
            result[n++] = copy + i;
    }
    result[n] = nullptr;
    return result;
}

int tk_split(int n, char **fields, char *text, const char *delimiters) {
    if (!fields || !text || !delimiters || n < 1) return 0;
    int count = 0;
    char *save = nullptr;
    for (char *field = strtok_r(text, delimiters, &save); field; field = strtok_r(nullptr, delimiters, &save)) {
        fields[count++] = field;
        if (count == n) break;
    }
    return count;
}

int tk_split_rest(int n, char **fields, char *text, const char *delimiters) {
    if (!fields || !text || !delimiters || n < 2) return 0;
    // Taken before strtok_r puts zeros into the text; afterwards strlen could stop at the first
    // field.
    char *end = text + std::strlen(text);
    int count = 0;
    char *save = nullptr;
    for (char *field = strtok_r(text, delimiters, &save); field; field = strtok_r(nullptr, delimiters, &save)) {
        fields[count++] = field;
        if (count == n - 1) break;
    }
    if (count < n - 1) return count;
    // The rest starts after the delimiter that ended the last field stored.
    char *stop = fields[count - 1] + std::strlen(fields[count - 1]);
    // With n = 3 and a blank as delimiter, "a b c d" gives a, b and "c d". For "a b" the last
    // field stops at the end, where stop[1] would lie outside the text, so the rest is null and
    // the count still 3.
    fields[count++] = (stop < end && stop[1] != '\0') ? stop + 1 : nullptr;
    return count;
}

int tk_split_quoted(int n, char **fields, char *text, const char *delimiters) {
    if (!fields || !text || !delimiters || n < 1) return 0;
    enum { kNone, kOpen, kQuoted } state = kNone;
    int count = 0;
    for (char *p = text; *p; ++p) {
        // Tested before the delimiters so that those inside quotes stay. A non-delimiter right
        // after the closing quote opens a new field, while a quote inside an unquoted field is
        // kept as text.
        if (state == kQuoted) {
            if (*p == '"') {
                *p = '\0';
                state = kNone;
            }
        } else if (is_delimiter(*p, delimiters)) {
            *p = '\0';
            state = kNone;
        } else if (state == kNone) {
            // Stop at the start of a field beyond the n-th: the n-th is whole.
            if (count == n) break;
            if (*p == '"') {
                *p = '\0';
                fields[count++] = p + 1;
                state = kQuoted;
            } else {
                fields[count++] = p;
                state = kOpen;
            }
        }
    }
    return count;
}

int tk_char_in(int character, const char *text) {
    if (!text || character == '\0') return 0;
    return std::strchr(text, character) != nullptr;
}

void tk_trim_right(char *text) {
    if (!text) return;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
}

int tk_is_numeric(const char *text) {
    if (!text) return 0;
    // Judges characters one by one, not the shape of the number: "1-2." passes, "+1" and "1e5" do
    // not.
    for (const char *p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) return 0;
    return 1;
}

char *tk_to_lower(char *text) {
    if (!text) return nullptr;
    char *p = text;
    for (; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    return p;
}

char *tk_to_upper(char *text) {
    if (!text) return nullptr;
    char *p = text;
    for (; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    return p;
}
