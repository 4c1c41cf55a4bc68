// Units: qel_work/unitinfo.lst read at start, samples gathered during the
// run, and the profile records made from them at the end.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bvnprofile.h"
#include "lib.h"
#include "pfl_write.h"

namespace kolmar {

namespace {

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(" \t\r", line[i])) ++i;
        size_t b = i;
        while (i < line.size() && !std::strchr(" \t\r", line[i])) ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

bool to_int(const std::string &t, int &v) {
    if (t.empty()) return false;
    char *end = nullptr;
    errno = 0;
    long x = std::strtol(t.c_str(), &end, 10);
    if (*end || errno || x < -2147483647L - 1 || x > 2147483647L) return false;
    v = int(x);
    return true;
}

bool to_number(const std::string &t, long double &v) {
    if (t.empty()) return false;
    char *end = nullptr;
    v = std::strtold(t.c_str(), &end);
    return *end == '\0';
}

// One line: id, file, function, name, line, fixedP|int, S|U, count, bits,
// fraction bits, then "-" (no range) or "r" and up to four range texts.
bool parse_unit(const std::string &line, int id, Unit &u) {
    std::vector<std::string> w = words(line);
    int got_id = -1;
    if (w.size() < 11 || !to_int(w[0], got_id) || got_id != id) return false;
    if (!to_int(w[4], u.line) || !to_int(w[7], u.count) || !to_int(w[8], u.bits) || !to_int(w[9], u.frac_bits))
        return false;
    if (w[5] != "fixedP" && w[5] != "int") return false;
    if (w[6] != "S" && w[6] != "U") return false;
    if (w[10] != "-" && w[10] != "r") return false;
    u.file = w[1];
    u.function = w[2];
    u.name = w[3];
    u.float_flag = w[5] == "fixedP";
    u.signed_flag = w[6] == "S";
    if (u.count < 1) u.count = 1;
    u.has_range = w[10] == "r";
    if (u.has_range) u.range.assign(w.begin() + 11, w.begin() + long(std::min<size_t>(w.size(), 15)));
    return true;
}

// The fewest integer bits that hold every finite sample: two's complement
// with a sign bit, or plain binary for an unsigned class.
int integer_bits(long double largest, long double smallest, bool is_unsigned) {
    for (int i = 1; i < 20000; ++i) {
        long double limit = std::ldexp(1.0L, is_unsigned ? i : i - 1);
        if (largest < limit && (is_unsigned || -limit <= smallest)) return i;
    }
    return 20000;
}

} // namespace

bool read_units(State &s) {
    FILE *f = std::fopen(kUnitInfo, "r");
    if (!f) {
        say(errno, msg::kCannotRead, kUnitInfo);
        return false;
    }
    std::string line;
    int lineno = 0;
    bool ok = true;
    for (int c = std::fgetc(f);; c = std::fgetc(f)) {
        if (c != EOF && c != '\n') {
            line.push_back(char(c));
            continue;
        }
        if (c == EOF && line.empty()) break;
        ++lineno;
        Unit u;
        if (!parse_unit(line, int(s.units.size()), u)) {
            say(0, msg::kBadUnitLine, kUnitInfo, lineno);
            ok = false;
            break;
        }
        s.units.push_back(u);
        line.clear();
        if (c == EOF) break;
    }
    std::fclose(f);
    return ok;
}

void sample(int unit, int cls, long double v) {
    State &s = state();
    if (unit < 0 || size_t(unit) >= s.units.size()) return;
    Unit &u = s.units[size_t(unit)];
    if (!u.cls) u.cls = cls;
    ++u.samples;
    if (!std::isfinite(v)) {
        u.nonfinite = true;
    } else if (v > 0) {
        if (!u.pos || v > u.max_pos) u.max_pos = v;
        if (!u.pos || v < u.min_pos) u.min_pos = v;
        u.pos = true;
    } else if (v < 0) {
        if (!u.neg || v > u.max_neg) u.max_neg = v;
        if (!u.neg || v < u.min_neg) u.min_neg = v;
        u.neg = true;
    }
}

bool profile_text(const State &s, std::string &text) {
    bool ok = true;
    for (size_t id = 0; id < s.units.size(); ++id) {
        const Unit &u = s.units[id];
        if (!u.samples) continue;
        int cls = u.cls ? u.cls : u.float_flag ? C_FLOAT : u.signed_flag ? C_SINT : C_UINT;
        kolmar::PflRecord r;
        r.name = u.name;
        r.function = u.function == "-" ? "_GLOBAL_" : u.function;
        r.file = u.file;
        r.line = u.line;
        r.is_float = cls == C_FLOAT;
        r.is_unsigned = cls == C_UINT;
        long double v1 = u.pos ? u.max_pos : 0, v4 = u.neg ? u.min_neg : 0;
        r.bound[0] = v1;
        r.bound[1] = u.pos ? u.min_pos : 0;
        r.bound[2] = u.neg ? u.max_neg : 0;
        r.bound[3] = v4;
        r.int_bits = integer_bits(v1, v4, r.is_unsigned);
        int width = u.bits + u.frac_bits;
        r.frac_bits = width > r.int_bits ? width - r.int_bits : 0;
        r.overflow = u.nonfinite || r.int_bits > u.bits;
        if (u.has_range) {
            long double limit;
            if (!u.range.empty() && to_number(u.range[0], limit) && v1 > limit) r.overflow = true;
            if (!u.signed_flag) {
                if (u.neg) r.overflow = true;
            } else if (u.range.size() > 3 && to_number(u.range[3], limit) && v4 < limit) {
                r.overflow = true;
            }
        }
        if (!kolmar::pfl_append_record(r, text)) {
            say(0, msg::kUnitNotWritable, int(id), u.name.c_str(), u.function.c_str(), u.file.c_str(), kProfile);
            ok = false;
        }
    }
    return ok;
}

} // namespace kolmar
