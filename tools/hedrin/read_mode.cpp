// Read mode: scans the user's C files for #include directives outside
// comments and literals and records them in the include-information file.
#include <cctype>
#include <cstdio>
#include <string>

#include "hedrin.h"
#include "messages.h"

namespace {

bool is_blank(int c) { return c != EOF && std::isspace(c); }

// After a '#': skips white space, collects the directive word and records an
// include. -1 when the file ends first.
int directive(FILE *in, FILE *out) {
    int c;
    do
        if ((c = std::getc(in)) == EOF) return -1;
    while (is_blank(c));
    std::string word;
    while (!is_blank(c) && c != '<' && c != '"') {
        word.push_back(char(c));
        if ((c = std::getc(in)) == EOF) return -1;
    }
    // The byte that ended the word goes back, white space included, so that
    // the header name has to stand on the directive's own line.
    std::ungetc(c, in);
    if (word == "include") hed_record_include(in, out);
    return 0;
}

} // namespace

int hed_record_include(FILE *in, FILE *out) {
    int c;
    do {
        c = std::getc(in);
        if (c == '\n' || c == EOF) return -1;
    } while (is_blank(c));
    char marker, closing;
    if (c == '"') {
        marker = '&';
        closing = '"';
    } else if (c == '<') {
        marker = '%';
        closing = '>';
    } else {
        std::ungetc(c, in); // a macro name or a comment: left to the scanner
        return -1;
    }
    std::string name;
    while ((c = std::getc(in)) != EOF && !is_blank(c) && c != closing) name.push_back(char(c));
    std::fprintf(out, hedmsg::kEntry, marker, name.c_str());
    return 0;
}

int hed_scan_source(FILE *in, FILE *out) {
    enum { kCode, kAfterSlash, kBlockComment, kLineComment, kCharLiteral, kStringLiteral } state = kCode;
    for (int c; (c = std::getc(in)) != EOF;) {
        switch (state) {
        case kCode:
            if (c == '/')
                state = kAfterSlash;
            else if (c == '#') {
                if (directive(in, out) < 0) return -1;
            } else if (c == '\'')
                state = kCharLiteral;
            else if (c == '"')
                state = kStringLiteral;
            break;
        case kAfterSlash:
            state = c == '*' ? kBlockComment : c == '/' ? kLineComment : kCode;
            break;
        case kBlockComment:
            if (c == '*') {
                int d = std::getc(in);
                if (d == '/')
                    state = kCode;
                else if (d != EOF)
                    std::ungetc(d, in);
            }
            break;
        case kLineComment:
            if (c == '\n') state = kCode;
            break;
        case kCharLiteral:
            // A closing quote ends the literal unless doubled; the byte after
            // it, or after a backslash, is taken in its place.
            if (c == '\'') {
                if ((c = std::getc(in)) == EOF) return -1;
                if (c != '\'') state = kCode;
            }
            if (c == '\\' && (c = std::getc(in)) == EOF) return -1;
            [[fallthrough]];
        case kStringLiteral:
            if (c == '"') {
                if ((c = std::getc(in)) == EOF) return -1;
                if (c != '"') state = kCode;
            }
            if (c == '\\' && (c = std::getc(in)) == EOF) return -1;
            break;
        }
    }
    return 0;
}

int hed_scan_files() {
    const char *info = hed_options.info_path;
    FILE *out = info ? std::fopen(info, "w") : stdout;
    if (!out) {
        std::perror(info);
        return -1;
    }
    int result = 0;
    for (int32_t i = 0; i < hed_options.c_files->count; ++i) {
        const char *path = *static_cast<const char **>(tk_array_get(hed_options.c_files, i));
        FILE *in = std::fopen(path, "r");
        if (!in) {
            std::perror(path);
            result = -1;
            break;
        }
        std::fprintf(out, hedmsg::kRecordStart, path);
        hed_scan_source(in, out);
        std::fputs(hedmsg::kRecordEnd, out);
        std::fclose(in);
    }
    if (std::fclose(out) != 0) {
        std::perror(info ? info : "stdout");
        result = -1;
    }
    return result;
}
