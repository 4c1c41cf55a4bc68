// Exact reference for the fixed-point headers: every expected result comes
// from GMP integers and the rules written out below, sharing no code with the
// headers under test.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace ref {

using Z = mpz_class;

inline Z pow2(long k) {
    Z r;
    mpz_ui_pow_ui(r.get_mpz_t(), 2, static_cast<unsigned long>(k));
    return r;
}

// Rounding modes: 0 toward zero, 1 nearest with ties away from zero,
// 2 nearest with ties to even, 3 toward +inf, 4 toward -inf; others as 0.
inline Z round_q(const Z &num, const Z &den, int mode) {
    Z q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t()); // den > 0
    if (r == 0) return q;
    int c = cmp(Z(2 * r), den);
    switch (mode) {
    case 1: return c < 0 ? q : (c > 0 ? Z(q + 1) : (num < 0 ? q : Z(q + 1)));
    case 2: return c < 0 ? q : (c > 0 ? Z(q + 1) : (mpz_even_p(q.get_mpz_t()) ? q : Z(q + 1)));
    case 3: return q + 1;
    case 4: return q;
    default: return num < 0 ? Z(q + 1) : q;
    }
}

// X * 2^e rounded to an integer.
inline Z round_scaled(const Z &x, long e, int mode) {
    if (e >= 0) return x * pow2(e);
    return round_q(x, pow2(-e), mode);
}

// Truncating quotient a / b (b != 0).
inline Z tdiv(const Z &a, const Z &b) {
    Z q;
    mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return q;
}

// mpz_set_si and mpz_set_ui take long, which is 64 bits on the test hosts.
static_assert(sizeof(long) == 8, "the reference needs a 64-bit long");

inline Z from_ll(long long v) {
    Z r;
    mpz_set_si(r.get_mpz_t(), static_cast<long>(v));
    return r;
}

inline Z from_ull(unsigned long long v) {
    Z r;
    mpz_set_ui(r.get_mpz_t(), static_cast<unsigned long>(v));
    return r;
}

// N modulo 2^bits read as a two's complement number of bits bits.
inline Z wrap_signed(const Z &n, int bits) {
    Z m;
    mpz_fdiv_r_2exp(m.get_mpz_t(), n.get_mpz_t(), static_cast<unsigned long>(bits));
    if (m >= pow2(bits - 1)) m -= pow2(bits);
    return m;
}

inline Z wrap_unsigned(const Z &n, int bits) {
    Z m;
    mpz_fdiv_r_2exp(m.get_mpz_t(), n.get_mpz_t(), static_cast<unsigned long>(bits));
    return m;
}

inline Z clamp(const Z &n, const Z &lo, const Z &hi) { return n < lo ? lo : (n > hi ? hi : n); }

inline long long to_ll(const Z &n) { return static_cast<long long>(mpz_get_si(n.get_mpz_t())); }

// The bit pattern of n as a 64-bit two's complement number.
inline long long pattern64(const Z &n) { return to_ll(wrap_signed(n, 64)); }

// The exact value of a finite double as num / den.
inline void exact(double d, Z &num, Z &den) {
    mpq_class q(d);
    num = q.get_num();
    den = q.get_den();
}

// The nearest double (ties to even) to n * 2^-k.
inline double nearest_double(const Z &n, long k) {
    Z a = abs(n);
    long len = static_cast<long>(mpz_sizeinbase(a.get_mpz_t(), 2));
    long drop = a == 0 ? 0 : len - 53;
    if (drop > 0) {
        a = round_q(a, pow2(drop), 2);
        k -= drop;
    }
    double v = std::ldexp(a.get_d(), static_cast<int>(-k));
    return n < 0 ? -v : v;
}

} // namespace ref
