/*
 * Formats text of any length into a string and cuts text into words.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "cdfg_access.h"

void cda_vformat(std::string &out, const char *format, va_list args) {
    std::vector<char> buffer(64);
    for (;;) {
        va_list again;
        // vsnprintf uses up its argument list, so each try needs a fresh copy.
        va_copy(again, args);
        int n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
        va_end(again);
        if (n >= 0 && size_t(n) < buffer.size()) break;
        // A result of 64 characters does not fit 64 bytes with its end mark, so the next try has
        // 128.
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
}

void cda_format(std::string &out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    cda_vformat(out, format, args);
    va_end(args);
}

void cda_split(const char *text, const char *delimiters, std::vector<std::string> &out) {
    if (!text || !delimiters || !*text || !*delimiters) return;
    std::string word;
    for (const char *p = text;; ++p) {
        if (!*p || std::strchr(delimiters, *p)) {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (!*p) return;
        } else {
            word.push_back(*p);
        }
    }
}
