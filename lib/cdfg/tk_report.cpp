// Reporter for coded messages: a table of formats, each printed with its
// kind word and code, errors and warnings counted.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "toolkit.h"

// The table and value are kept as pointers, not copied, so they must outlive the reporter. Output
// goes to standard error until the stream field is changed.
TkReporter *tk_reporter_new(const TkMessage *table, void *value) {
    auto *r = static_cast<TkReporter *>(std::calloc(1, sizeof(TkReporter)));
    if (!r) {
        std::perror("memory");
        return nullptr;
    }
    r->value = value;
    r->stream = stderr;
    r->table = table;
    return r;
}

// n is used directly as the table index, so it must lie within the table, and the arguments must
// match that entry's format.
int tk_report(TkReporter *reporter, int32_t n, ...) {
    if (!reporter || !reporter->table || n < 0) return -1;
    const TkMessage &m = reporter->table[n];
    FILE *out = reporter->stream;
    if (m.kind == TK_MSG_ERROR) {
        std::fputs("error:", out);
        ++reporter->errors;
    } else if (m.kind == TK_MSG_WARNING) {
        std::fputs("warning:", out);
        ++reporter->warnings;
    }
    if (m.format) {
        va_list args;
        va_start(args, n);
        std::vfprintf(out, m.format, args);
        va_end(args);
    }
    int result = std::fprintf(out, " (CODE0x%x).\n", unsigned(m.code));
    // A callback's result replaces the length of the code suffix as the return value.
    if (m.callback) result = m.callback();
    return result;
}
