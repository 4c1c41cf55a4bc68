// Number utilities at the system's fixed widths: formatting, parsing with
// C-literal prefixes, bit widths and masks.
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "toolkit.h"

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than any base in use, so the terminator or any other character ends the digit loop.
    return 99;
}

// Reads digits of the base, clamping at max; p is left after them.
uint64_t read_unsigned(const char *&p, int base, uint64_t max) {
    // The test is made before multiplying, so nothing wraps. With max 255 and base 10, v = 25 and
    // digit 6 compare 25 > 24 and clamp to 255; further digits keep it there.
    uint64_t v = 0;
    for (int d; (d = digit_value(*p)) < base; ++p)
        v = (v > (max - uint64_t(d)) / uint64_t(base)) ? max : v * uint64_t(base) + uint64_t(d);
    return v;
}

// The common reading: hexadecimal and octal as unsigned values of the width
// (clamped to all ones), decimal as a signed value clamped to the range.
struct Reading {
    bool is_signed_decimal;
    bool negative;
    uint64_t magnitude;
};

Reading read_number(const char *text, uint64_t unsigned_max, uint64_t positive_max) {
    Reading r{false, false, 0};
    if (!text) return r;
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        r.magnitude = read_unsigned(p, 16, unsigned_max);
    } else if (p[0] == '0' && p[1] >= '0' && p[1] <= '7') {
        // A digit from 0 to 7 must follow the zero, so "08" is read as decimal 8, while "018" is
        // octal and stops at the 8, giving 1.
        ++p;
        r.magnitude = read_unsigned(p, 8, unsigned_max);
    } else {
        r.is_signed_decimal = true;
        if (*p == '-' || *p == '+') r.negative = *p++ == '-';
        // One more than the positive limit is let through, since the most negative value has that
        // magnitude: 2147483648 for 32 bits. Without a minus sign it is cut back below.
        r.magnitude = read_unsigned(p, 10, positive_max + 1);
        if (!r.negative && r.magnitude > positive_max) r.magnitude = positive_max;
    }
    return r;
}

} // namespace

// The buffer needs up to 13 bytes, for the octal form of a full 32-bit value with its prefix and
// terminator.
int tk_format_int(char *buffer, int32_t value, int unsigned_flag, int form) {
    if (form == 1) return std::sprintf(buffer, "0x%x", uint32_t(value));
    if (form == 2) return std::sprintf(buffer, "0%o", uint32_t(value));
    if (unsigned_flag) return std::sprintf(buffer, "%u", uint32_t(value));
    return std::sprintf(buffer, "%d", value);
}

int tk_format_llong(char *buffer, int64_t value, int unsigned_flag, int form) {
    // The returned length leaves out the prefix: 255 writes 0xff and returns 2, where
    // tk_format_int returns 4.
    if (form == 1) return std::sprintf(buffer, "0x%" PRIx64, uint64_t(value)) - 2;
    if (form == 2) return std::sprintf(buffer, "0%" PRIo64, uint64_t(value)) - 1;
    if (unsigned_flag) return std::sprintf(buffer, "%" PRIu64, uint64_t(value));
    return std::sprintf(buffer, "%" PRId64, value);
}

int32_t tk_parse_int(const char *text) {
    Reading r = read_number(text, UINT32_MAX, INT32_MAX);
    // Negating in unsigned arithmetic lets a magnitude of 2147483648 become INT32_MIN without
    // signed overflow.
    if (r.is_signed_decimal && r.negative) return int32_t(uint32_t(0) - uint32_t(r.magnitude));
    // Hexadecimal and octal keep their bit pattern, so "0xffffffff" becomes -1.
    return int32_t(uint32_t(r.magnitude));
}

int64_t tk_parse_llong(const char *text) {
    Reading r = read_number(text, UINT64_MAX, INT64_MAX);
    if (r.is_signed_decimal && r.negative) return int64_t(uint64_t(0) - r.magnitude);
    return int64_t(r.magnitude);
}

// INT64_MIN has no positive counterpart and comes back unchanged.
int64_t tk_abs_llong(int64_t value) { return value < 0 ? int64_t(uint64_t(0) - uint64_t(value)) : value; }

// Zero still takes one bit; 5, binary 101, takes three.
int tk_bit_width_llong(uint64_t value) {
    int n = 1;
    while (value >>= 1) ++n;
    return n;
}

int tk_bit_width(uint32_t value) { return tk_bit_width_llong(value); }

// Magnitude bits plus one for the sign: 5 and -5 both give 4, and -8 gives 5.
int tk_bit_width_signed_llong(int64_t value) {
    if (value == 0) return 1;
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return tk_bit_width_llong(magnitude) + 1;
}

int tk_bit_width_signed(int32_t value) { return tk_bit_width_signed_llong(value); }

// Shifting by the full width is undefined, so 32 and above are answered directly; 5 gives 31.
uint32_t tk_low_mask(int n) {
    if (n <= 0) return 0;
    return n >= 32 ? UINT32_MAX : (uint32_t(1) << n) - 1;
}

uint64_t tk_low_mask_llong(int n) {
    if (n <= 0) return 0;
    return n >= 64 ? UINT64_MAX : (uint64_t(1) << n) - 1;
}
