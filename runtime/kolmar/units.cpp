// Units: qel_work/unitinfo.lst (and the block ids of qel_work/blktab.lst)
// read at start, samples gathered during the run, and the profile records
// made from them at the end.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bvnprofile.h"
#include "lib.h"
#include "pfl_write.h"
#include "table_reader.h"

namespace kolmar {

namespace {

using namespace kolmar_tab;

// The widths a unit may have: pendor's bit limit and the format directives
// the checker admits.
constexpr int kMaxWidth = 64;

bool refuse(TabReader &r, const char *text) {
    tabread_refuse(&r, "%s", text);
    return false;
}

bool range_limit(const std::string &t, long double &v) {
    return tabnum_real(t.c_str(), -LDBL_MAX, LDBL_MAX, &v) == TABNUM_OK;
}

// One line: id, file, function, name, line, fixedP|int, S|U, count, bits,
// fraction bits, then "-" (no range) or "r" and up to four range numbers.
bool parse_unit(TabReader &r, int id, Unit &u) {
    char *w[16];
    int n = tabread_words(r.text, " \t", w, 16);
    if (n < 11 || n > 15) {
        tabread_refuse(&r, "a unit line has 11 to 15 words, not %d", n);
        return false;
    }
    int got_id;
    if (tabread_i32(&r, w[0], "the unit id", id, id, &got_id) != 0 ||
        tabread_i32(&r, w[4], "the line", 0, TABREAD_INT_MAX, &u.line) != 0 ||
        tabread_i32(&r, w[7], "the element count", 1, TABREAD_INT_MAX, &u.count) != 0 ||
        tabread_i32(&r, w[8], "the width", 1, kMaxWidth, &u.bits) != 0 ||
        tabread_i32(&r, w[9], "the fraction bits", -kMaxWidth, kMaxWidth, &u.frac_bits) != 0)
        return false;
    std::string kind = w[5], sign = w[6], range = w[10];
    if (kind != "fixedP" && kind != "int") return refuse(r, "the kind is fixedP or int");
    if (sign != "S" && sign != "U") return refuse(r, "the sign is S or U");
    if (range != "-" && range != "r") return refuse(r, "the range mark is - or r");
    u.file = w[1];
    u.function = w[2];
    u.name = w[3];
    u.float_flag = kind == "fixedP";
    u.signed_flag = sign == "S";
    u.has_range = range == "r";
    for (int k = 11; k < n; ++k) {
        long double limit;
        if (u.has_range && tabread_real(&r, w[k], "the range limit", -LDBL_MAX, LDBL_MAX, &limit) != 0) return false;
        if (!u.has_range && std::strcmp(w[k], "-") != 0) return refuse(r, "a unit without range has dashes");
        if (u.has_range) u.range.push_back(w[k]);
    }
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
    TabReader r;
    if (tabread_open(&r, kUnitInfo, TABREAD_LINE_LIMIT) != 0) {
        say(0, "%s", r.message);
        return false;
    }
    int got;
    while ((got = tabread_next(&r)) > 0) {
        Unit u;
        if (s.units.size() >= size_t(TABREAD_INT_MAX)) {
            tabread_refuse(&r, "more units than an int counts");
            got = -1;
            break;
        }
        if (!parse_unit(r, int(s.units.size()), u)) {
            got = -1;
            break;
        }
        s.units.push_back(u);
    }
    if (got < 0) say(0, "%s", r.message);
    tabread_close(&r);
    return got == 0;
}

// The block ids pendor listed: the first number of each line (a count left
// by an earlier run is checked and ignored). A missing table is an empty one.
bool read_blocks(State &s) {
    TabReader r;
    if (tabread_open(&r, kBlockTable, TABREAD_LINE_LIMIT) != 0) return true;
    int got;
    while ((got = tabread_next(&r)) > 0) {
        char *w[3];
        int n = tabread_words(r.text, " \t", w, 3), id;
        long long count;
        if (n == 0) continue;
        if (n > 2) {
            tabread_refuse(&r, "a block line has a block id and a count, not %d words", n);
            got = -1;
            break;
        }
        if (tabread_i32(&r, w[0], "the block id", 0, TABREAD_INT_MAX, &id) != 0 ||
            (n == 2 && tabread_int(&r, w[1], "the block count", 0, kCountMax, &count) != 0)) {
            got = -1;
            break;
        }
        s.blocks.emplace(id, 0);
    }
    if (got < 0) say(0, "%s", r.message);
    tabread_close(&r);
    return got == 0;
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
            if (!u.range.empty() && range_limit(u.range[0], limit) && v1 > limit) r.overflow = true;
            if (!u.signed_flag) {
                if (u.neg) r.overflow = true;
            } else if (u.range.size() > 3 && range_limit(u.range[3], limit) && v4 < limit) {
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
