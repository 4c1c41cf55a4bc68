// bvnMath_*: each lane through the integer math core the output's templates
// use (with the tables the .def files hold), rounded to nearest at the
// target's fraction in that lane; the reference through long double libm.
#include <cmath>

#include "../mathcore/qel_core.h"
#include "state.h"

namespace bvnsim {

namespace {

// Indexed by the BVN_M_ number, so the order must follow those constants; only the entries from
// sine to atan2 are read.
const char *const kTableFunc[] = {"", "", "", "", "", "", "", "", "", "", "sin", "cos", "tan", "asin", "acos", "atan",
                                   "atan2", "", "", "", "", ""};

// The table of a math function, or null when it has none.
const std::vector<long long> *table_of(int fn) {
    Runtime &R = rt();
    if (fn < BVN_M_SIN || fn > BVN_M_ATAN2) return nullptr;
    // The outer vector is sized once for all functions, so building one table does not move
    // another whose address was already returned.
    if (R.math_tables.empty()) {
        R.math_tables.resize(BVN_M_CEIL + 1);
        R.math_tables_made.assign(BVN_M_CEIL + 1, 0);
    }
    // The made flag is kept apart from the table because an empty table is a result too: it is
    // remembered and reported as null, and core then takes the function without a table.
    if (!R.math_tables_made[fn]) {
        R.math_tables[fn] = math_table(R.tables.opt, kTableFunc[fn]);
        R.math_tables_made[fn] = 1;
    }
    return R.math_tables[fn].empty() ? nullptr : &R.math_tables[fn];
}

// x = a 2^-fa exactly (a has at most 63 significant bits of x)
void to_fix(long double x, long long *a, int *fa) {
    // Zero, infinity and nan all enter the core as 0; only the libm path sees the special values
    // themselves.
    if (x == 0 || !std::isfinite(x)) {
        *a = 0;
        *fa = 0;
        return;
    }
    int e;
    // The mantissa m has magnitude in [0.5, 1), so t stays below 2^63 and fits. For x = 6, m is
    // 0.75 and e is 3, giving a = 0.75 * 2^63 and fa = 60. When t is not whole, one bit less is
    // kept and a is rounded.
    long double m = std::frexp(x, &e), t = std::ldexp(m, 63);
    if (t == std::trunc(t) && std::fabs(t) < std::ldexp(1.0L, 63)) {
        *a = (long long)t;
        *fa = 63 - e;
    } else {
        *a = std::llround(std::ldexp(m, 62));
        *fa = 62 - e;
    }
    // Each step halves a, rounding away from zero, and lowers the fraction by one: 5 becomes 3,
    // and 1 stays 1. A tiny nonzero value therefore ends as at least one unit at fraction 128 and
    // does not vanish.
    while (*fa > 128 && *a != 0) { // too small for the core's fractions: round away the excess
        *a = (*a + (*a > 0 ? 1 : -1)) / 2;
        --*fa;
    }
    if (*fa > 128) *fa = 128;
}

// The caller must pass a place for second, which only modf and frexp fill.
long double libm(int fn, long double x, long double y, long double *second) {
    switch (fn) {
    case BVN_M_FABS: return std::fabs(x);
    case BVN_M_POW: return std::pow(x, y);
    // The exponent is cut to a whole number, 2.9 to 2, and clamped first because converting an
    // out-of-range value to int is undefined.
    case BVN_M_LDEXP: return std::ldexp(x, (int)std::trunc(std::fmax(-16384, std::fmin(16384, y))));
    case BVN_M_MODF: return std::modf(x, second);
    case BVN_M_FREXP: {
        int e = 0;
        long double m = std::frexp(x, &e);
        *second = e;
        return m;
    }
    // A zero divisor here and a negative square root below give 0 instead of libm's nan; log and
    // pow pass on whatever libm returns.
    case BVN_M_FMOD: return y == 0 ? 0 : std::fmod(x, y);
    case BVN_M_SQRT: return x < 0 ? 0 : std::sqrt(x);
    case BVN_M_EXP: return std::exp(x);
    case BVN_M_LOG10: return std::log10(x);
    case BVN_M_LOG: return std::log(x);
    case BVN_M_SIN: return std::sin(x);
    case BVN_M_COS: return std::cos(x);
    case BVN_M_TAN: return std::tan(x);
    case BVN_M_ASIN: return std::asin(x);
    case BVN_M_ACOS: return std::acos(x);
    case BVN_M_ATAN: return std::atan(x);
    case BVN_M_ATAN2: return std::atan2(x, y);
    case BVN_M_SINH: return std::sinh(x);
    case BVN_M_COSH: return std::cosh(x);
    case BVN_M_TANH: return std::tanh(x);
    case BVN_M_FLOOR: return std::floor(x);
    default: return std::ceil(x);
    }
}

// A fraction that keeps about 62 significant bits of a value near v.
int full_fraction(long double v) {
    if (v == 0 || !std::isfinite(v)) return 62;
    // With ilogb(v) = k, v 2^(61-k) stays below 2^62 and so fits a long long. For v = 5, k is 2
    // and the fraction is 59.
    int f = 61 - std::ilogb(v);
    return f < -128 ? -128 : (f > 128 ? 128 : f);
}

// One lane through the core; *second gets modf's integer part or frexp's exponent.
long double core(int fn, long double x, long double y, int fr, long double *second) {
    long long a, b, q = 0, s = 0;
    int fa, fb;
    // Both arguments become integers with their own fractions, the core returns q at fraction fr,
    // and the last line scales q back by 2^-fr.
    to_fix(x, &a, &fa);
    to_fix(y, &b, &fb);
    const std::vector<long long> *t = table_of(fn);
    int size = 0, bits = 0, period = 0;
    // size, bits and period describe the table and are used only by the calls ending in _t, which
    // are chosen when t is not null.
    if (t) table_setting(rt().tables.opt, kTableFunc[fn], &size, &bits, &period);
    switch (fn) {
    case BVN_M_FABS: q = qel_core_fabs(a, fa, fr); break;
    case BVN_M_POW: q = qel_core_pow(a, fa, b, fb, fr); break;
    case BVN_M_LDEXP: q = qel_core_ldexp(a, fa, b, fb, fr); break;
    case BVN_M_MODF: {
        // The integer part gets a fraction fitted to its own size, since one chosen for the
        // fractional result could overflow s when x is large.
        long double ip = std::trunc(x);
        int fi = full_fraction(ip);
        q = qel_core_modf(a, fa, &s, fi, fr);
        *second = std::ldexp((long double)s, -fi);
        break;
    }
    // The exponent is a whole number, hence its fraction of 0.
    case BVN_M_FREXP:
        q = qel_core_frexp(a, fa, &s, 0, fr);
        *second = (long double)s;
        break;
    case BVN_M_FMOD: q = qel_core_fmod(a, fa, b, fb, fr); break;
    case BVN_M_SQRT: q = qel_core_sqrt(a, fa, fr); break;
    case BVN_M_EXP: q = qel_core_exp(a, fa, fr); break;
    case BVN_M_LOG10: q = qel_core_log10(a, fa, fr); break;
    case BVN_M_LOG: q = qel_core_log(a, fa, fr); break;
    case BVN_M_SIN: q = t ? qel_core_sin_t(a, fa, fr, t->data(), size, bits, period) : qel_core_sin(a, fa, fr); break;
    case BVN_M_COS: q = t ? qel_core_cos_t(a, fa, fr, t->data(), size, bits, period) : qel_core_cos(a, fa, fr); break;
    case BVN_M_TAN: q = t ? qel_core_tan_t(a, fa, fr, t->data(), size, bits) : qel_core_tan(a, fa, fr); break;
    case BVN_M_ASIN: q = t ? qel_core_asin_t(a, fa, fr, t->data(), size, bits) : qel_core_asin(a, fa, fr); break;
    case BVN_M_ACOS: q = t ? qel_core_acos_t(a, fa, fr, t->data(), size, bits) : qel_core_acos(a, fa, fr); break;
    case BVN_M_ATAN: q = t ? qel_core_atan_t(a, fa, fr, t->data(), size, bits) : qel_core_atan(a, fa, fr); break;
    case BVN_M_ATAN2:
        q = t ? qel_core_atan2_t(a, fa, b, fb, fr, t->data(), size, bits) : qel_core_atan2(a, fa, b, fb, fr);
        break;
    case BVN_M_SINH: q = qel_core_sinh(a, fa, fr); break;
    case BVN_M_COSH: q = qel_core_cosh(a, fa, fr); break;
    case BVN_M_TANH: q = qel_core_tanh(a, fa, fr); break;
    case BVN_M_FLOOR: q = qel_core_floor(a, fa, fr); break;
    default: q = qel_core_ceil(a, fa, fr); break;
    }
    return std::ldexp((long double)q, -fr);
}

} // namespace

} // namespace bvnsim

using namespace bvnsim;

void _bvn_rt_math(bvn_Val *r, bvn_Val *second, int fn, const bvn_Opnd *a, const bvn_Opnd *b, bvn_Width fw) {
    Runtime &R = rt();
    bool algoc = R.tables.opt.hw == 1;
    for (int l = 0; l <= g_lanes; ++l) {
        long double x = a->lanes ? a->lanes[l] : a->s, y = b ? (b->lanes ? b->lanes[l] : b->s) : 0, sec = 0;
        long double ref = libm(fn, x, y, &sec);
        // ref is worked out for every lane from that lane's own arguments. In the lanes that go on
        // to the core it only supplies the magnitude for full_fraction.
        if (l == 0 || algoc) { // the reference, and the AlgorithmicC output's double path
            r->_bvn_v[l] = ref;
            if (second) second->_bvn_v[l] = sec;
            continue;
        }
        // the fraction of the result: the target's format in this lane, or full precision
        int fr = full_fraction(ref);
        // A recorded target takes precedence over fw.bits. If its format in this lane is not
        // fixed, full precision stays, even when bits were given as well.
        if (fw.varNo >= 0 && record(fw.varNo)) {
            const Format &f = R.fmt[l][fw.varNo];
            if (f.kind == FK_FIXED) fr = lsb_exponent(f);
        } else if (fw.bits != 0) {
            fr = fw.bits;
        }
        // For modf and frexp the core overwrites the sec that libm left; for other functions it
        // stays 0.
        r->_bvn_v[l] = core(fn, x, y, fr, &sec);
        if (second) second->_bvn_v[l] = sec;
    }
    r->_bvn_kind = 0;
    r->_bvn_varNo = -1;
    r->_bvn_from = a->from >= 0 ? a->from : (b ? b->from : -1);
    r->_bvn_uns = r->_bvn_wide = 0;
    if (second) {
        // frexp's second result is an integer and modf's is floating, which decides how later
        // operations treat it.
        second->_bvn_kind = fn == BVN_M_FREXP ? 1 : 0;
        second->_bvn_varNo = -1;
        second->_bvn_from = r->_bvn_from;
        second->_bvn_uns = second->_bvn_wide = 0;
    }
}
