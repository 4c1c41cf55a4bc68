#include "quantise.h"

#include <cmath>

namespace bvnsim {

namespace {

// Forces the rounding of a cast: the x87 unit keeps excess precision in
// registers otherwise.
template <class T> T store(long double x) {
    volatile T v = static_cast<T>(x);
    return v;
}

// x wrapped into [lo, lo + 2^w), x an integer
long double wrap(long double x, long double lo, int w) {
    long double span = std::ldexp(1.0L, w);
    long double r = std::fmod(x - lo, span);
    if (r < 0) r += span;
    return lo + r;
}

} // namespace

int lsb_exponent(const Format &f) {
    switch (f.mode) {
    case 1:
        return f.F + f.shift;
    case 2:
        return -f.shift;
    default:
        return f.F;
    }
}

int raw_width(const Format &f) {
    int w;
    if (f.kind == FK_INT)
        w = f.I;
    else if (f.mode == 1)
        w = f.F;
    else if (f.mode == 2)
        w = f.I;
    else
        w = f.I + f.F;
    if (w > 64) w = 64;
    return w < 1 ? 1 : w;
}

int ctype_bits(int ctype) {
    switch (ctype) {
    case CT_CHAR:
    case CT_BOOL:
        return 8;
    case CT_SHORT:
        return 16;
    case CT_LONG2:
    case CT_DOUBLE:
        return 64;
    case CT_LONGDOUBLE:
        return 96;
    default:
        return 32;
    }
}

long double to_ctype(long double x, int ctype, bool uns) {
    switch (ctype) {
    case CT_FLOAT:
        return store<float>(x);
    case CT_DOUBLE:
        return store<double>(x);
    case CT_LONGDOUBLE:
    case CT_VOID:
    case CT_STRUCT:
        return x;
    case CT_BOOL:
        return x != 0 ? 1 : 0;
    default:
        break;
    }
    if (std::isnan(x)) return 0;
    int w = ctype_bits(ctype);
    long double n = std::trunc(x);
    if (std::isinf(n)) return uns ? 0 : -std::ldexp(1.0L, w - 1); // what x86 gives for out-of-range conversions
    return wrap(n, uns ? 0 : -std::ldexp(1.0L, w - 1), w);
}

long double round_by_mode(long double t, int rnd) {
    switch (rnd) {
    case RND_RND:
        return std::copysign(std::floor(std::fabs(t) + 0.5L), t);
    case RND_EVEN:
        return std::nearbyint(t);
    case RND_CEIL:
        return std::ceil(t);
    case RND_FLOOR:
        return std::floor(t);
    default:
        return std::trunc(t);
    }
}

int need_bits(long double x) {
    if (x == 0) return kNeedNone;
    if (!std::isfinite(x)) return kNeedWide;
    int e;
    long double m = std::frexp(std::fabs(x), &e); // x = m 2^e, m in [0.5, 1): 64 bits of mantissa
    unsigned long long M = (unsigned long long)std::ldexp(m, 64);
    return 64 - __builtin_ctzll(M) - e;
}

long double format_max(const Format &f) {
    int w = raw_width(f);
    long double n = f.uns ? std::ldexp(1.0L, w) - 1 : std::ldexp(1.0L, w - 1) - 1;
    return f.kind == FK_INT ? n : std::ldexp(n, -lsb_exponent(f));
}

long double format_min(const Format &f) {
    int w = raw_width(f);
    long double n = f.uns ? 0 : -std::ldexp(1.0L, w - 1);
    return f.kind == FK_INT ? n : std::ldexp(n, -lsb_exponent(f));
}

long double quantise(long double x, const Format &f, int rnd, int ovf, bool *overflowed) {
    switch (f.kind) {
    case FK_EXACT:
        return to_ctype(x, f.ctype, f.uns);
    case FK_BOOL:
        return x != 0 ? 1 : 0;
    default:
        break;
    }
    if (!std::isfinite(x)) {
        *overflowed = true;
        if (std::isnan(x)) return 0;
        return x > 0 ? format_max(f) : format_min(f);
    }
    int lsb = f.kind == FK_INT ? 0 : lsb_exponent(f);
    long double n = f.kind == FK_INT ? std::trunc(x) : round_by_mode(std::ldexp(x, lsb), rnd);
    int w = raw_width(f);
    long double lo = f.uns ? 0 : -std::ldexp(1.0L, w - 1);
    long double hi = f.uns ? std::ldexp(1.0L, w) - 1 : std::ldexp(1.0L, w - 1) - 1;
    if (n < lo || n > hi) {
        *overflowed = true;
        n = ovf == 1 ? (n < lo ? lo : hi) : wrap(n, lo, w);
    }
    // A fixed-point word has no negative zero: -0.0 and small negatives that
    // round to zero read back as +0, as the converted program prints them.
    if (n == 0) n = 0;
    return std::ldexp(n, -lsb);
}

} // namespace bvnsim
