// Profile-record writer; see pfl_write.h (compiled once per library, inside
// the namespace PFL_WRITE_NAMESPACE names).
#include "pfl_write.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace PFL_WRITE_NAMESPACE {

namespace {

// Turns profile records into text lines and puts a finished text on disk. pfl_append_record checks
// the three texts with pfl_is_name, formats the four bounds through pfl_append_integer or
// pfl_append_float, and then builds the line around them. Those two report whether the value could
// be represented, and that answer decides the record's mark. pfl_write_file is separate: it takes
// a complete text and replaces the target by renaming.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
           c == '$' || c == '/' || c == '.' || c == '-';
}

// The reader's NUMBER: optional '-', digits, optionally '.' and more digits.
bool is_number_text(const std::string &t) {
    // Digits are required before the '.' but not after it, so "12." is a number and therefore no
    // name, while ".5" is not a number and passes as a name.
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == digits) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    return i == t.size();
}

void append_int(int v, std::string &out) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    out += buf;
}

} // namespace

bool pfl_is_name(const std::string &text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_name_char(c)) return false;
    return !is_number_text(text);
}

bool pfl_append_float(double v, std::string &out) {
    bool exact = true;
    if (std::isnan(v)) {
        v = 0;
        exact = false;
    } else if (std::isinf(v)) {
        v = v > 0 ? DBL_MAX : -DBL_MAX;
        exact = false;
    }
    // The longest fixed form of a double: 309 integer digits, or "0." with
    // 323 zeros and up to 17 digits, and a sign.
    char buf[400];
    // Without a precision argument to_chars gives the shortest digits that read back as v, and the
    // fixed format rules out an exponent: 1e22 becomes a 1 and 22 zeros. It writes no terminator,
    // hence the append up to r.ptr.
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr);
    return exact;
}

bool pfl_append_integer(long double v, std::string &out) {
    if (!std::isfinite(v)) {
        out += '0';
        return false;
    }
    // A long double can have thousands of digits, so a first call only measures the length.
    // Rounding does not count as a loss: 2.5 gives "2" in the default rounding mode and the result
    // is still true.
    int n = std::snprintf(nullptr, 0, "%.0Lf", v);
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%.0Lf", v);
    text.resize(size_t(n));
    out += text;
    return true;
}

bool pfl_append_record(const PflRecord &r, std::string &out) {
    if (!pfl_is_name(r.name) || !pfl_is_name(r.function) || !pfl_is_name(r.file)) return false;
    bool exact = true;
    // The bounds are formatted before the line because the mark at its front depends on whether
    // they were all exact.
    std::string bounds;
    for (long double b : r.bound) {
        bounds += ' ';
        if (!r.is_float) {
            exact &= pfl_append_integer(b, bounds);
            continue;
        }
        // Clamped before the cast, since converting a long double outside the double range is
        // undefined. Infinities and NaN are left to pfl_append_float.
        if (std::isfinite(b) && std::fabs(b) > DBL_MAX) {
            b = b > 0 ? DBL_MAX : -DBL_MAX;
            exact = false;
        }
        exact &= pfl_append_float(double(b), bounds);
    }
    std::string line;
    line += (r.overflow || !exact) ? '?' : '!';
    line += r.name;
    line += ' ';
    append_int(r.int_bits, line);
    if (r.is_float) {
        line += ' ';
        append_int(r.frac_bits, line);
        if (r.width_mode != 0) {
            line += ' ';
            append_int(r.width_mode, line);
            line += ' ';
            append_int(r.shift, line);
        }
    }
    line += r.is_unsigned ? " u" : " s";
    line += r.is_float ? "float " : "int ";
    append_int(r.line, line);
    line += ' ';
    line += r.function;
    line += ' ';
    line += r.file;
    line += bounds;
    line += " ;\n";
    out += line;
    return true;
}

int pfl_write_file(const char *path, const std::string &text) {
    std::string tmp = std::string(path) + ".tmp";
    // errno is cleared before each step because a failing call need not set it; EIO then stands
    // in, so a failure cannot return 0.
    errno = 0;
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f) return errno ? errno : EIO;
    int err = 0;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) err = errno ? errno : EIO;
    errno = 0;
    // Buffered data may reach the disk only here, so a failed close counts as a failed write. The
    // file is closed even after a write error, whose code is kept.
    if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    errno = 0;
    if (!err && std::rename(tmp.c_str(), path) != 0) err = errno ? errno : EIO;
    if (err) std::remove(tmp.c_str());
    return err;
}

} // namespace PFL_WRITE_NAMESPACE
