/* qel_core.h -- the integer math core of brivan's fixed-point math functions.
 *
 * One implementation serves the simulation run-time (bvnMath_*) and the math
 * templates of the ANSI-C and DSP output, so the output computes what was
 * simulated.  No floating point anywhere: every value is a raw integer a with
 * a fraction fa (value a * 2^-fa), every result is rounded to nearest, ties
 * away from zero, at the result fraction fr and saturated to 64 bits.
 *
 * Dialect: C99 that also compiles as gnu89 and as C++; every function is
 * static; names start with qel_.  The text is made of fragments, each guarded
 * on its own (QEL_CORE_<PART>_DONE), so that any subset pasted in any order
 * compiles:
 *   WIDE   multiword integers, the 128-bit software float qel_xf, constants
 *   BASIC  fabs floor ceil fmod ldexp modf frexp sqrt (exact)
 *   TRANS  exp log log10 pow sinh cosh tanh sin cos tan asin acos atan atan2
 *   TABLE  table entries and the table variants of the trigonometric functions
 * BASIC, TRANS and TABLE need WIDE; TABLE needs TRANS.
 *
 * Fractions fa, fb, fr are used in -128..128 (outside, clamped).  Internally
 * the transcendental functions work on qel_xf, a value with a sign, a 128-bit
 * normalised mantissa and an exponent; each operation truncates, so their
 * results are within about 2^-120 relative before the final rounding.  e^x
 * and ln x rounded at a fraction are first tried on 64-bit words, and that
 * result is kept only where its error bound proves the series would round
 * alike.  A function depends only on the value of its argument, never on how
 * it is scaled.
 */
#ifndef QEL_CORE_WIDE_DONE
#define QEL_CORE_WIDE_DONE

#if defined(__GNUC__)
#define QEL_CORE_FN static __inline__ __attribute__((unused))
#else
#define QEL_CORE_FN static
#endif

#define QEL_LL_MAX 0x7fffffffffffffffLL
#define QEL_LL_MIN (-QEL_LL_MAX - 1LL)
#define QEL_W_MAX 8

typedef unsigned long long qel_w;

QEL_CORE_FN int qel_clamp_f(int f) { return f < -128 ? -128 : (f > 128 ? 128 : f); }

/* hi:lo = a * b (one machine multiply where the compiler has 128-bit integers) */
QEL_CORE_FN void qel_mul64(qel_w a, qel_w b, qel_w *hi, qel_w *lo) {
#if defined(__SIZEOF_INT128__) && !defined(QEL_CORE_NO_INT128)
    __extension__ typedef unsigned __int128 qel_u128;
    qel_u128 p = (qel_u128)a * b;
    *hi = (qel_w)(p >> 64);
    *lo = (qel_w)p;
#else
    qel_w a0 = a & 0xffffffffULL, a1 = a >> 32, b0 = b & 0xffffffffULL, b1 = b >> 32;
    qel_w p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    qel_w mid = (p00 >> 32) + (p01 & 0xffffffffULL) + (p10 & 0xffffffffULL);
    *lo = (p00 & 0xffffffffULL) | (mid << 32);
    *hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
#endif
}

/* Multiword unsigned integers: n limbs, least significant first. */
QEL_CORE_FN void qel_w_set(qel_w *r, int n, qel_w v) {
    int i;
    r[0] = v;
    for (i = 1; i < n; i++) r[i] = 0;
}

QEL_CORE_FN void qel_w_copy(qel_w *r, const qel_w *a, int n) {
    int i;
    for (i = 0; i < n; i++) r[i] = a[i];
}

QEL_CORE_FN int qel_w_is0(const qel_w *a, int n) {
    int i;
    for (i = 0; i < n; i++)
        if (a[i]) return 0;
    return 1;
}

QEL_CORE_FN int qel_w_cmp(const qel_w *a, const qel_w *b, int n) {
    int i;
    for (i = n - 1; i >= 0; i--)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

QEL_CORE_FN qel_w qel_w_add(qel_w *r, const qel_w *a, const qel_w *b, int n) {
    qel_w c = 0;
    int i;
    for (i = 0; i < n; i++) {
        qel_w s = a[i] + c, c1 = s < c, t = s + b[i];
        c = c1 + (t < s);
        r[i] = t;
    }
    return c;
}

QEL_CORE_FN qel_w qel_w_sub(qel_w *r, const qel_w *a, const qel_w *b, int n) {
    qel_w br = 0;
    int i;
    for (i = 0; i < n; i++) {
        qel_w d = a[i] - b[i], b1 = a[i] < b[i], b2 = d < br;
        r[i] = d - br;
        br = b1 | b2;
    }
    return br;
}

/* r = a << s (r may be a) */
QEL_CORE_FN void qel_w_shl(qel_w *r, const qel_w *a, int n, int s) {
    int ws = s / 64, bs = s % 64, i;
    for (i = n - 1; i >= 0; i--) {
        qel_w v = 0;
        int j = i - ws;
        if (j >= 0) {
            v = a[j] << bs;
            if (bs && j > 0) v |= a[j - 1] >> (64 - bs);
        }
        r[i] = v;
    }
}

/* r = a >> s (r may be a) */
QEL_CORE_FN void qel_w_shr(qel_w *r, const qel_w *a, int n, int s) {
    int ws = s / 64, bs = s % 64, i;
    for (i = 0; i < n; i++) {
        qel_w v = 0;
        int j = i + ws;
        if (j < n) {
            v = a[j] >> bs;
            if (bs && j + 1 < n) v |= a[j + 1] << (64 - bs);
        }
        r[i] = v;
    }
}

/* The 64 bits of a (n limbs) from bit s on (s >= 0): limb 0 of a >> s. */
QEL_CORE_FN qel_w qel_w_bits64(const qel_w *a, int n, int s) {
    int j = s / 64, bs = s % 64;
    qel_w v;
    if (j >= n) return 0;
    v = a[j] >> bs;
    if (bs && j + 1 < n) v |= a[j + 1] << (64 - bs);
    return v;
}

/* The bits s .. s + 63 of a (n limbs) for any s; the bits below bit 0 are zero. */
QEL_CORE_FN qel_w qel_w_window(const qel_w *a, int n, int s) {
    if (s >= 0) return qel_w_bits64(a, n, s);
    return s <= -64 ? 0 : a[0] << -s;
}

/* Number of leading zero bits of a nonzero limb: one instruction where the
 * compiler has the builtin, else a binary search. */
QEL_CORE_FN int qel_nlz64(qel_w x) {
#if defined(__GNUC__) && !defined(QEL_CORE_NO_BUILTINS)
    return __builtin_clzll(x);
#else
    int n = 0;
    if (!(x >> 32)) {
        n += 32;
        x <<= 32;
    }
    if (!(x >> 48)) {
        n += 16;
        x <<= 16;
    }
    if (!(x >> 56)) {
        n += 8;
        x <<= 8;
    }
    if (!(x >> 60)) {
        n += 4;
        x <<= 4;
    }
    if (!(x >> 62)) {
        n += 2;
        x <<= 2;
    }
    return (x >> 63) ? n : n + 1;
#endif
}

/* Number of significant bits (0 for zero). */
QEL_CORE_FN int qel_w_bits(const qel_w *a, int n) {
    int i;
    for (i = n - 1; i >= 0; i--)
        if (a[i]) return i * 64 + 64 - qel_nlz64(a[i]);
    return 0;
}

/* r (na + nb limbs) = a * b */
QEL_CORE_FN void qel_w_mul(qel_w *r, const qel_w *a, int na, const qel_w *b, int nb) {
    int i, j;
    for (i = 0; i < na + nb; i++) r[i] = 0;
    for (i = 0; i < na; i++) {
        qel_w carry = 0;
        for (j = 0; j < nb; j++) {
            qel_w hi, lo;
            qel_mul64(a[i], b[j], &hi, &lo);
            lo += carry;
            hi += lo < carry;
            r[i + j] += lo;
            hi += r[i + j] < lo;
            carry = hi;
        }
        r[i + nb] = carry;
    }
}

/* Number of leading zero bits of a nonzero 32-bit digit. */
QEL_CORE_FN int qel_nlz32(unsigned long x) { return qel_nlz64((qel_w)(x & 0xffffffffUL)) - 32; }

/* q (nn limbs) = num / den, rem (nd limbs, may be 0) = num % den; den != 0.
 * Long division on 32-bit digits (Knuth's algorithm D). */
QEL_CORE_FN void qel_w_divmod(qel_w *q, qel_w *rem, const qel_w *num, int nn, const qel_w *den, int nd) {
    unsigned long u[2 * QEL_W_MAX + 1], v[2 * QEL_W_MAX], qd[2 * QEL_W_MAX];
    const qel_w b = 0x100000000ULL;
    int m = 2 * nn, n = 2 * nd, i, j, s;
    for (i = 0; i < nn; i++) {
        u[2 * i] = (unsigned long)(num[i] & 0xffffffffULL);
        u[2 * i + 1] = (unsigned long)(num[i] >> 32);
    }
    for (i = 0; i < nd; i++) {
        v[2 * i] = (unsigned long)(den[i] & 0xffffffffULL);
        v[2 * i + 1] = (unsigned long)(den[i] >> 32);
    }
    while (n > 1 && v[n - 1] == 0) n--;
    while (m > 1 && u[m - 1] == 0) m--;
    for (i = 0; i < 2 * QEL_W_MAX; i++) qd[i] = 0;
    if (m < n) {
        qel_w_set(q, nn, 0);
        if (rem) {
            qel_w_set(rem, nd, 0);
            for (i = 0; i < m && i < 2 * nd; i++) rem[i / 2] |= (qel_w)u[i] << (32 * (i % 2));
        }
        return;
    }
    if (n == 1) {
        qel_w k = 0;
        for (j = m - 1; j >= 0; j--) {
            qel_w t = k * b + u[j];
            qd[j] = (unsigned long)(t / v[0]);
            k = t - (qel_w)qd[j] * v[0];
        }
        u[0] = (unsigned long)k;
        for (i = 1; i < m; i++) u[i] = 0;
    } else {
        /* normalise so that the divisor's top digit has its top bit set */
        s = qel_nlz32(v[n - 1]);
        for (i = n - 1; i > 0; i--)
            v[i] = s ? (unsigned long)(((v[i] << s) | (v[i - 1] >> (32 - s))) & 0xffffffffUL) : v[i];
        v[0] = (unsigned long)((v[0] << s) & 0xffffffffUL);
        u[m] = s ? u[m - 1] >> (32 - s) : 0;
        for (i = m - 1; i > 0; i--)
            u[i] = s ? (unsigned long)(((u[i] << s) | (u[i - 1] >> (32 - s))) & 0xffffffffUL) : u[i];
        u[0] = (unsigned long)((u[0] << s) & 0xffffffffUL);
        for (j = m - n; j >= 0; j--) {
            qel_w top = (qel_w)u[j + n] * b + u[j + n - 1];
            qel_w qhat = top / v[n - 1], rhat = top - qhat * v[n - 1];
            long long t, k;
            while (qhat >= b || qhat * v[n - 2] > b * rhat + u[j + n - 2]) {
                qhat--;
                rhat += v[n - 1];
                if (rhat >= b) break;
            }
            k = 0;
            for (i = 0; i < n; i++) {
                qel_w p = qhat * v[i];
                t = (long long)u[i + j] - k - (long long)(p & 0xffffffffULL);
                u[i + j] = (unsigned long)(t & 0xffffffffLL);
                k = (long long)(p >> 32) - (t >> 32);
            }
            t = (long long)u[j + n] - k;
            u[j + n] = (unsigned long)(t & 0xffffffffLL);
            qd[j] = (unsigned long)qhat;
            if (t < 0) { /* added back: the estimate was one too large */
                qel_w c = 0;
                qd[j]--;
                for (i = 0; i < n; i++) {
                    qel_w w = (qel_w)u[i + j] + v[i] + c;
                    u[i + j] = (unsigned long)(w & 0xffffffffULL);
                    c = w >> 32;
                }
                u[j + n] = (unsigned long)((u[j + n] + c) & 0xffffffffULL);
            }
        }
        /* unnormalise the remainder */
        for (i = 0; i < n - 1; i++)
            u[i] = s ? (unsigned long)(((u[i] >> s) | (u[i + 1] << (32 - s))) & 0xffffffffUL) : u[i];
        u[n - 1] = s ? u[n - 1] >> s : u[n - 1];
        for (i = n; i <= m; i++) u[i] = 0;
    }
    for (i = 0; i < nn; i++) q[i] = (qel_w)qd[2 * i] | ((qel_w)qd[2 * i + 1] << 32);
    if (rem)
        for (i = 0; i < nd; i++) rem[i] = (qel_w)u[2 * i] | ((qel_w)u[2 * i + 1] << 32);
}

/* root = floor(sqrt(num)), rem = num - root^2 (both n limbs): Newton's
 * iteration from above, x' = (x + num / x) / 2 while it decreases */
QEL_CORE_FN void qel_w_isqrt(qel_w *root, qel_w *rem, const qel_w *num, int n) {
    qel_w x[QEL_W_MAX], y[QEL_W_MAX], t[QEL_W_MAX], sq[2 * QEL_W_MAX];
    int bits = qel_w_bits(num, n);
    qel_w_set(root, n, 0);
    if (bits) {
        qel_w_set(x, n, 1);
        qel_w_shl(x, x, n, (bits + 1) / 2); /* 2^ceil(bits/2) >= sqrt(num) */
        for (;;) {
            qel_w_divmod(t, 0, num, n, x, n);
            qel_w_add(y, x, t, n);
            qel_w_shr(y, y, n, 1);
            if (qel_w_cmp(y, x, n) >= 0) break;
            qel_w_copy(x, y, n);
        }
        qel_w_copy(root, x, n);
    }
    if (rem) {
        qel_w_mul(sq, root, n, root, n);
        qel_w_sub(rem, num, sq, n);
    }
}

/* Rounds the magnitude mag * 2^-s (s >= 0, mag of n limbs) to nearest, ties
 * away, and gives it the sign; saturates to 64 bits. */
QEL_CORE_FN long long qel_w_round_signed(int neg, const qel_w *mag, int n, int s) {
    qel_w t[QEL_W_MAX + 1], one[QEL_W_MAX + 1];
    int bits;
    qel_w_copy(t, mag, n);
    t[n] = 0;
    if (s > 0) {
        if (s > n * 64) return 0;
        qel_w_set(one, n + 1, 1);
        qel_w_shl(one, one, n + 1, s - 1);
        qel_w_add(t, t, one, n + 1);
        qel_w_shr(t, t, n + 1, s);
    }
    bits = qel_w_bits(t, n + 1);
    if (bits > 64 || (bits == 64 && (!neg || t[0] != 0x8000000000000000ULL))) return neg ? QEL_LL_MIN : QEL_LL_MAX;
    if (neg) return t[0] == 0x8000000000000000ULL ? QEL_LL_MIN : -(long long)t[0];
    return (long long)t[0];
}

/* |a| as an unsigned limb */
QEL_CORE_FN qel_w qel_abs64(long long a) { return a < 0 ? (qel_w)(-(a + 1)) + 1ULL : (qel_w)a; }

/* Rounds the integer value mag * 2^shift (any shift) to nearest, ties away,
 * with the sign; saturates. */
QEL_CORE_FN long long qel_round_shift(int neg, qel_w mag, int shift) {
    qel_w w[QEL_W_MAX], t;
    if (mag == 0) return 0;
    if (shift > -64 && shift < 64) {
        /* in one limb: t = round(mag * 2^shift) when it fits, else saturated */
        if (shift < 0)
            t = (mag >> -shift) + ((mag >> (-shift - 1)) & 1);
        else if (shift == 0 || !(mag >> (64 - shift)))
            t = mag << shift;
        else
            return neg ? QEL_LL_MIN : QEL_LL_MAX;
        if (t > 0x8000000000000000ULL || (t == 0x8000000000000000ULL && !neg)) return neg ? QEL_LL_MIN : QEL_LL_MAX;
        if (neg) return t == 0x8000000000000000ULL ? QEL_LL_MIN : -(long long)t;
        return (long long)t;
    }
    if (shift >= 0) {
        if (shift >= 64) return neg ? QEL_LL_MIN : QEL_LL_MAX;
        qel_w_set(w, 2, mag);
        qel_w_shl(w, w, 2, shift);
        return qel_w_round_signed(neg, w, 2, 0);
    }
    qel_w_set(w, 1, mag);
    return qel_w_round_signed(neg, w, 1, -shift);
}

/* The software float: value = m * 2^(exp - 127), m normalised (bit 127 set)
 * or zero.  m[1] is the high limb. */
typedef struct {
    int neg;
    int exp;
    qel_w m[2];
} qel_xf;

QEL_CORE_FN qel_xf qel_xf_zero(void) {
    qel_xf z;
    z.neg = 0;
    z.exp = 0;
    z.m[0] = z.m[1] = 0;
    return z;
}

QEL_CORE_FN int qel_xf_is0(qel_xf a) { return (a.m[0] | a.m[1]) == 0; }

QEL_CORE_FN qel_xf qel_xf_const(int neg, int exp, qel_w hi, qel_w lo) {
    qel_xf r;
    r.neg = neg;
    r.exp = exp;
    r.m[1] = hi;
    r.m[0] = lo;
    return r;
}

/* The value w * 2^e0 (w of n limbs), truncated to 128 bits. */
QEL_CORE_FN qel_xf qel_xf_from_w(int neg, const qel_w *w, int n, int e0) {
    qel_xf r;
    int bits = qel_w_bits(w, n);
    if (bits == 0) return qel_xf_zero();
    r.neg = neg;
    r.exp = e0 + bits - 1;
    r.m[1] = qel_w_window(w, n, bits - 64);
    r.m[0] = qel_w_window(w, n, bits - 128);
    return r;
}

/* The same for three limbs h:m:l with h nonzero: the top 128 bits start in h,
 * so l gives at most 63 bits and nothing below it counts. */
QEL_CORE_FN qel_xf qel_xf_from3(int neg, qel_w h, qel_w m, qel_w l, int e0) {
    qel_xf r;
    int z = qel_nlz64(h);
    r.neg = neg;
    r.exp = e0 + 191 - z;
    /* (v >> 1) >> (63 - z) is v >> (64 - z), and 0 for z = 0 */
    r.m[1] = (h << z) | ((m >> 1) >> (63 - z));
    r.m[0] = (m << z) | ((l >> 1) >> (63 - z));
    return r;
}

QEL_CORE_FN qel_xf qel_xf_from_fix(long long a, int fa) {
    qel_w mag = qel_abs64(a);
    return qel_xf_from_w(a < 0, &mag, 1, -fa);
}

QEL_CORE_FN qel_xf qel_xf_int(long long v) { return qel_xf_from_fix(v, 0); }

QEL_CORE_FN qel_xf qel_xf_neg(qel_xf a) {
    if (!qel_xf_is0(a)) a.neg = !a.neg;
    return a;
}

QEL_CORE_FN qel_xf qel_xf_abs(qel_xf a) {
    a.neg = 0;
    return a;
}

QEL_CORE_FN qel_xf qel_xf_ldexp(qel_xf a, int k) {
    if (!qel_xf_is0(a)) a.exp += k;
    return a;
}

QEL_CORE_FN int qel_xf_cmp_abs(qel_xf a, qel_xf b) {
    int za = qel_xf_is0(a), zb = qel_xf_is0(b);
    if (za || zb) return za && zb ? 0 : (za ? -1 : 1);
    if (a.exp != b.exp) return a.exp < b.exp ? -1 : 1;
    return qel_w_cmp(a.m, b.m, 2);
}

QEL_CORE_FN int qel_xf_cmp(qel_xf a, qel_xf b) {
    int sa = qel_xf_is0(a) ? 0 : (a.neg ? -1 : 1), sb = qel_xf_is0(b) ? 0 : (b.neg ? -1 : 1);
    if (sa != sb) return sa < sb ? -1 : 1;
    return sa >= 0 ? qel_xf_cmp_abs(a, b) : -qel_xf_cmp_abs(a, b);
}

QEL_CORE_FN qel_xf qel_xf_mul(qel_xf a, qel_xf b) {
    qel_w p[4], h, l, c;
    if (qel_xf_is0(a) || qel_xf_is0(b)) return qel_xf_zero();
    qel_mul64(a.m[0], b.m[0], &p[1], &p[0]);
    qel_mul64(a.m[1], b.m[1], &p[3], &p[2]);
    /* the cross products at limb 1; a high half is at most 2^64 - 2, so h + c
     * does not wrap, and the whole product fits four limbs */
    qel_mul64(a.m[0], b.m[1], &h, &l);
    p[1] += l;
    c = p[1] < l;
    h += c;
    p[2] += h;
    p[3] += p[2] < h;
    qel_mul64(a.m[1], b.m[0], &h, &l);
    p[1] += l;
    c = p[1] < l;
    h += c;
    p[2] += h;
    p[3] += p[2] < h;
    if (p[3]) return qel_xf_from3(a.neg ^ b.neg, p[3], p[2], p[1], a.exp - 127 + b.exp - 127 + 64);
    return qel_xf_from_w(a.neg ^ b.neg, p, 4, a.exp - 127 + b.exp - 127);
}

/* a / b; b must not be zero */
QEL_CORE_FN qel_xf qel_xf_div(qel_xf a, qel_xf b) {
    qel_w n[4], q[4];
    if (qel_xf_is0(a)) return qel_xf_zero();
#if defined(__SIZEOF_INT128__) && !defined(QEL_CORE_NO_INT128)
    if (b.m[1] >> 63) {
        /* the same quotient by long division on 64-bit digits: b.m is
         * normalised, so a digit estimated from the top limbs is at most two
         * too large, and corrected until its product fits */
        __extension__ typedef unsigned __int128 qel_u128;
        qel_u128 rem = ((qel_u128)a.m[1] << 64) | a.m[0];
        const qel_u128 den = ((qel_u128)b.m[1] << 64) | b.m[0];
        int i;
        q[3] = 0;
        q[2] = rem >= den;
        if (q[2]) rem -= den;
        for (i = 1; i >= 0; i--) {
            /* the next digit of (rem << 64) / den, rem < den */
            qel_w r1 = (qel_w)(rem >> 64), r0 = (qel_w)rem, qh, ph, pm, pl, h, l, c;
            qh = r1 >= b.m[1] ? ~0ULL : (qel_w)(rem / b.m[1]);
            qel_mul64(qh, b.m[0], &h, &pl); /* ph:pm:pl = qh * den */
            qel_mul64(qh, b.m[1], &ph, &l);
            pm = l + h;
            ph += pm < h;
            while (ph > r1 || (ph == r1 && (pm > r0 || (pm == r0 && pl != 0)))) {
                qel_w t = pm - b.m[1];
                qh--;
                c = pl < b.m[0];
                pl -= b.m[0];
                ph -= (pm < b.m[1]) | (t < c);
                pm = t - c;
            }
            q[i] = qh;
            /* (rem << 64) - qh * den < den: its low 128 bits are all of it */
            rem = ((qel_u128)r0 << 64) - (((qel_u128)pm << 64) | pl);
        }
        return qel_xf_from_w(a.neg ^ b.neg, q, 4, a.exp - b.exp - 128);
    }
#endif
    n[0] = n[1] = 0;
    n[2] = a.m[0];
    n[3] = a.m[1];
    qel_w_divmod(q, 0, n, 4, b.m, 2);
    return qel_xf_from_w(a.neg ^ b.neg, q, 4, a.exp - b.exp - 128);
}

/* a / d for a small positive integer d (< 2^32) */
QEL_CORE_FN qel_xf qel_xf_div_small(qel_xf a, qel_w d) {
    qel_w q[3], rem, t, qh, ql;
    if (qel_xf_is0(a)) return a;
    /* (m << 64) / d by long division from the top: the high limb at once,
     * then 32 bits at a time, each step's dividend below d * 2^32.  With m
     * normalised and d < 2^32, q[2] >= 2^31: the quotient has 160 bits or
     * more, and its lowest 32, never among the 128 kept, are not computed. */
    q[2] = a.m[1] / d;
    rem = a.m[1] - q[2] * d;
    t = (rem << 32) | (a.m[0] >> 32);
    qh = t / d;
    rem = t - qh * d;
    t = (rem << 32) | (a.m[0] & 0xffffffffULL);
    ql = t / d;
    rem = t - ql * d;
    q[1] = (qh << 32) | ql;
    q[0] = ((rem << 32) / d) << 32;
    if (q[2]) return qel_xf_from3(a.neg, q[2], q[1], q[0], a.exp - 127 - 64);
    return qel_xf_from_w(a.neg, q, 3, a.exp - 127 - 64);
}

QEL_CORE_FN qel_xf qel_xf_add(qel_xf a, qel_xf b) {
    const qel_xf *p = &a, *q = &b;
    qel_w x[4], y[3], c, s;
    int d, bs;
    if (qel_xf_is0(a)) return b;
    if (qel_xf_is0(b)) return a;
    /* p the larger magnitude: both are normalised, so the exponent decides, then the mantissa */
    if (a.exp < b.exp || (a.exp == b.exp && (a.m[1] < b.m[1] || (a.m[1] == b.m[1] && a.m[0] < b.m[0])))) {
        p = &b;
        q = &a;
    }
    /* d >= 0.  x = p.m * 2^64 and y = q.m * 2^64 >> d, whose top limb is
     * always zero; (v << 1) << (63 - bs) is v << (64 - bs), and 0 for bs = 0 */
    d = p->exp - q->exp;
    bs = d % 64;
    if (d < 64) {
        y[0] = (q->m[0] << 1) << (63 - bs);
        y[1] = (q->m[0] >> bs) | ((q->m[1] << 1) << (63 - bs));
        y[2] = q->m[1] >> bs;
    } else if (d < 128) {
        y[0] = (q->m[0] >> bs) | ((q->m[1] << 1) << (63 - bs));
        y[1] = q->m[1] >> bs;
        y[2] = 0;
    } else {
        y[0] = d < 192 ? q->m[1] >> bs : 0;
        y[1] = y[2] = 0;
    }
    if (p->neg == q->neg) {
        x[0] = y[0];
        x[1] = p->m[0] + y[1];
        c = x[1] < y[1];
        s = p->m[1] + y[2];
        x[2] = s + c;
        x[3] = (s < y[2]) | (x[2] < c);
    } else {
        x[0] = 0 - y[0];
        c = y[0] != 0;
        s = p->m[0] - y[1];
        x[1] = s - c;
        c = (p->m[0] < y[1]) | (s < c);
        s = p->m[1] - y[2];
        x[2] = s - c;
        c = (p->m[1] < y[2]) | (s < c);
        x[3] = 0 - c;
    }
    if (x[3]) return qel_xf_from3(p->neg, x[3], x[2], x[1], p->exp - 127);
    if (x[2]) return qel_xf_from3(p->neg, x[2], x[1], x[0], p->exp - 127 - 64);
    return qel_xf_from_w(p->neg, x, 4, p->exp - 127 - 64);
}

QEL_CORE_FN qel_xf qel_xf_sub(qel_xf a, qel_xf b) { return qel_xf_add(a, qel_xf_neg(b)); }

QEL_CORE_FN qel_xf qel_xf_sqrt(qel_xf a) {
    qel_w n[4], r[4];
    int e = a.exp - 127, k;
    if (qel_xf_is0(a) || a.neg) return qel_xf_zero();
    n[0] = n[1] = 0;
    n[2] = a.m[0];
    n[3] = a.m[1];
    if (e % 2 == 0) {
        k = (e - 128) / 2;
    } else {
        qel_w_shr(n, n, 4, 1);
        k = (e - 127) / 2;
    }
    qel_w_isqrt(r, 0, n, 4);
    return qel_xf_from_w(0, r, 4, k);
}

/* Rounds a * 2^fr to the nearest integer, ties away; saturates. */
QEL_CORE_FN long long qel_xf_to_fix(qel_xf a, int fr) {
    qel_w t[2];
    int s;
    if (qel_xf_is0(a)) return 0;
    if (a.exp + fr >= 63) return a.neg ? QEL_LL_MIN : QEL_LL_MAX;
    if (a.exp + fr < -2) return 0;
    s = 127 - a.exp - fr; /* value * 2^fr = m * 2^-s, s in 65..129 */
    t[0] = qel_w_bits64(a.m, 2, s - 1);
    if (t[0] == ~0ULL) return a.neg ? QEL_LL_MIN : QEL_LL_MAX;
    t[0] = (t[0] + 1) >> 1;
    if (t[0] > (qel_w)QEL_LL_MAX) return a.neg ? QEL_LL_MIN : QEL_LL_MAX;
    return a.neg ? -(long long)t[0] : (long long)t[0];
}

/* floor(|a| * 2^128) of a value in [0, 1]; 1 gives w[2] = 1 */
QEL_CORE_FN void qel_xf_to_q128(qel_xf a, qel_w *w) {
    int sh = a.exp + 1;
    w[0] = a.m[0];
    w[1] = a.m[1];
    w[2] = 0;
    if (qel_xf_is0(a)) return;
    if (sh >= 1) {
        w[0] = w[1] = 0;
        w[2] = 1;
    } else if (-sh >= 128) {
        w[0] = w[1] = 0;
    } else {
        qel_w_shr(w, w, 2, -sh);
    }
}

/* Splits a (|a| < 2^30) into k = floor(a) and the fraction f = a - k in [0, 1). */
QEL_CORE_FN qel_xf qel_xf_floor_split(qel_xf a, long long *k) {
    qel_w t[2];
    long long ip = 0;
    qel_xf f = a;
    if (!qel_xf_is0(a) && a.exp >= 0) {
        if (a.exp <= 127)
            t[0] = qel_w_bits64(a.m, 2, 127 - a.exp);
        else
            qel_w_shr(t, a.m, 2, 127 - a.exp);
        ip = (long long)t[0];
    }
    *k = a.neg ? -ip : ip;
    if (ip && a.exp < 62) {
        /* a - trunc(a), which the subtraction gives exactly: the mantissa
         * without its a.exp + 1 integer bits */
        t[0] = a.m[0];
        t[1] = a.m[1] & ((~0ULL >> 1) >> a.exp);
        f = qel_xf_from_w(a.neg, t, 2, a.exp - 127);
    } else {
        f = qel_xf_sub(a, qel_xf_int(*k));
    }
    if (f.neg && !qel_xf_is0(f)) {
        *k -= 1;
        f = qel_xf_add(f, qel_xf_const(0, 0, 0x8000000000000000ULL, 0)); /* + 1 */
    }
    return f;
}

/* Constants, computed exactly by gen_constants.py. */
#define QEL_PI_HI 0xc90fdaa22168c234ULL
#define QEL_PI_LO 0xc4c6628b80dc1cd1ULL
#define QEL_PI_EXP 1
#define QEL_LN2_HI 0xb17217f7d1cf79abULL
#define QEL_LN2_LO 0xc9e3b39803f2f6afULL
#define QEL_LN2_EXP -1
#define QEL_LOG2E_HI 0xb8aa3b295c17f0bbULL
#define QEL_LOG2E_LO 0xbe87fed0691d3e88ULL
#define QEL_LOG2E_EXP 0
#define QEL_LOG10E_HI 0xde5bd8a937287195ULL
#define QEL_LOG10E_LO 0x355baaafad33dc32ULL
#define QEL_LOG10E_EXP -2
#define QEL_SQRT2_HI 0xb504f333f9de6484ULL
#define QEL_SQRT2_LO 0x597d89b3754abe9fULL

QEL_CORE_FN qel_xf qel_xf_pi(int k) { return qel_xf_const(0, QEL_PI_EXP + k, QEL_PI_HI, QEL_PI_LO); } /* pi * 2^k */
QEL_CORE_FN qel_xf qel_xf_ln2(void) { return qel_xf_const(0, QEL_LN2_EXP, QEL_LN2_HI, QEL_LN2_LO); }
QEL_CORE_FN qel_xf qel_xf_log2e(void) { return qel_xf_const(0, QEL_LOG2E_EXP, QEL_LOG2E_HI, QEL_LOG2E_LO); }
QEL_CORE_FN qel_xf qel_xf_log10e(void) { return qel_xf_const(0, QEL_LOG10E_EXP, QEL_LOG10E_HI, QEL_LOG10E_LO); }

/* A value far beyond every result range (saturates in qel_xf_to_fix). */
QEL_CORE_FN qel_xf qel_xf_huge(int neg) { return qel_xf_const(neg, 100000, 0x8000000000000000ULL, 0); }

#endif /* QEL_CORE_WIDE_DONE */

#ifndef QEL_CORE_BASIC_DONE
#define QEL_CORE_BASIC_DONE

/* |x| */
QEL_CORE_FN long long qel_core_fabs(long long a, int fa, int fr) {
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    return qel_round_shift(0, qel_abs64(a), fr - fa);
}

/* floor (up 0) or ceiling (up 1) of x, rescaled */
QEL_CORE_FN long long qel_core_round_int(long long a, int fa, int fr, int up) {
    qel_w mag = qel_abs64(a), ip;
    int neg = a < 0, frac;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    if (fa <= 0) return qel_round_shift(neg, mag, fr - fa);
    ip = fa >= 64 ? 0 : mag >> fa;
    frac = fa >= 64 ? mag != 0 : (mag & ((1ULL << fa) - 1)) != 0;
    if (frac && neg != up) ip += 1; /* away from zero: floor of negatives, ceiling of positives */
    return qel_round_shift(neg, ip, fr);
}

QEL_CORE_FN long long qel_core_floor(long long a, int fa, int fr) { return qel_core_round_int(a, fa, fr, 0); }
QEL_CORE_FN long long qel_core_ceil(long long a, int fa, int fr) { return qel_core_round_int(a, fa, fr, 1); }

/* x - trunc(x / y) * y, sign of x; y = 0 gives 0 */
QEL_CORE_FN long long qel_core_fmod(long long a, int fa, long long b, int fb, int fr) {
    qel_w ma = qel_abs64(a), mb = qel_abs64(b), r;
    int f, k, bbits = 0;
    fa = qel_clamp_f(fa);
    fb = qel_clamp_f(fb);
    fr = qel_clamp_f(fr);
    if (mb == 0) return 0;
    while (bbits < 64 && (mb >> bbits)) bbits++;
    if (fa >= fb) {
        /* y = (mb << (fa - fb)) at fraction fa */
        k = fa - fb;
        f = fa;
        r = (k + bbits > 64) ? ma : ma % (mb << k);
    } else {
        /* x = (ma << (fb - fa)) at fraction fb: (ma * 2^k) mod mb by doubling */
        k = fb - fa;
        f = fb;
        r = ma % mb;
        while (k-- > 0) {
            qel_w t = r << 1;
            if ((r >> 63) || t >= mb) t -= mb;
            r = t;
        }
    }
    return qel_round_shift(a < 0, r, fr - f);
}

/* x * 2^e with e = trunc(y) */
QEL_CORE_FN long long qel_core_ldexp(long long a, int fa, long long b, int fb, int fr) {
    qel_w mb = qel_abs64(b);
    long long e;
    fa = qel_clamp_f(fa);
    fb = qel_clamp_f(fb);
    fr = qel_clamp_f(fr);
    if (fb >= 64)
        mb = 0;
    else if (fb > 0)
        mb >>= fb;
    else if (fb < 0 && mb != 0)
        mb = (-fb >= 13 || mb >= (1ULL << 13)) ? 4096 : mb << -fb;
    if (mb > 4096) mb = 4096;
    e = b < 0 ? -(long long)mb : (long long)mb;
    if (a == 0) return 0;
    return qel_round_shift(a < 0, qel_abs64(a), fr - fa + (int)e);
}

/* fractional part of x (returned) and integer part toward zero (*ip at fip) */
QEL_CORE_FN long long qel_core_modf(long long a, int fa, long long *ip, int fip, int fr) {
    qel_w mag = qel_abs64(a), ipart, fpart;
    int neg = a < 0;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    fip = qel_clamp_f(fip);
    if (fa <= 0) {
        *ip = qel_round_shift(neg, mag, fip - fa);
        return 0;
    }
    ipart = fa >= 64 ? 0 : mag >> fa;
    fpart = fa >= 64 ? mag : mag & ((1ULL << fa) - 1);
    *ip = qel_round_shift(neg, ipart, fip);
    return qel_round_shift(neg, fpart, fr - fa);
}

/* m in [0.5, 1) with x = m * 2^e (returned m at fr, *e at fe); x = 0 gives 0, 0 */
QEL_CORE_FN long long qel_core_frexp(long long a, int fa, long long *e, int fe, int fr) {
    qel_w mag = qel_abs64(a);
    int bits = 0;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    fe = qel_clamp_f(fe);
    if (mag == 0) {
        *e = 0;
        return 0;
    }
    while (bits < 64 && (mag >> bits)) bits++;
    *e = qel_round_shift(bits - fa < 0, qel_abs64(bits - fa), fe);
    return qel_round_shift(a < 0, mag, fr - bits);
}

/* floor(sqrt(v)) of a 64-bit v, digit by digit (no division); *rem = v - root^2 */
QEL_CORE_FN qel_w qel_isqrt64(qel_w v, qel_w *rem) {
    /* the highest power of 4 not above v (0 for v = 0) */
    qel_w root = 0, bit = v ? (qel_w)1 << ((63 - qel_nlz64(v)) & ~1) : 0;
    while (bit != 0) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else
            root >>= 1;
        bit >>= 2;
    }
    *rem = v;
    return root;
}

/* sqrt(x) correctly rounded (ties away); x < 0 gives 0 */
QEL_CORE_FN long long qel_core_sqrt(long long a, int fa, int fr) {
    qel_w n[QEL_W_MAX], root[QEL_W_MAX], rem[QEL_W_MAX], t[QEL_W_MAX], u[QEL_W_MAX];
    int s;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    if (a <= 0) return 0;
    s = 2 * fr - fa; /* q = round(sqrt(a * 2^s)) */
    if (s >= 0 && s <= 62 && ((qel_w)a >> (63 - s)) == 0) {
        /* a * 2^s fits 64 bits: the same root and rounding in one word */
        qel_w r1, rest;
        r1 = qel_isqrt64((qel_w)a << s, &rest);
        return (long long)(rest > r1 ? r1 + 1 : r1);
    }
    qel_w_set(n, QEL_W_MAX, (qel_w)a);
    if (s >= 0) {
        qel_w_shl(n, n, QEL_W_MAX, s);
        qel_w_isqrt(root, rem, n, QEL_W_MAX);
        /* round up when rem > root, i.e. a*2^s >= (root + 1/2)^2 */
        if (qel_w_cmp(rem, root, QEL_W_MAX) > 0) {
            qel_w_set(t, QEL_W_MAX, 1);
            qel_w_add(root, root, t, QEL_W_MAX);
        }
    } else {
        /* root = floor(sqrt(floor(a / 2^-s))); up when 4a >= (2 root + 1)^2 * 2^-s */
        if (-s >= 64)
            qel_w_set(n, QEL_W_MAX, 0);
        else
            qel_w_shr(n, n, QEL_W_MAX, -s);
        qel_w_isqrt(root, 0, n, QEL_W_MAX);
        qel_w_shl(t, root, QEL_W_MAX, 1);
        qel_w_set(u, QEL_W_MAX, 1);
        qel_w_add(t, t, u, QEL_W_MAX);
        qel_w_mul(u, t, QEL_W_MAX / 2, t, QEL_W_MAX / 2);
        qel_w_shl(u, u, QEL_W_MAX, -s);
        qel_w_set(t, QEL_W_MAX, (qel_w)a);
        qel_w_shl(t, t, QEL_W_MAX, 2);
        if (qel_w_cmp(t, u, QEL_W_MAX) >= 0) {
            qel_w_set(u, QEL_W_MAX, 1);
            qel_w_add(root, root, u, QEL_W_MAX);
        }
    }
    return qel_w_round_signed(0, root, QEL_W_MAX, 0);
}

#endif /* QEL_CORE_BASIC_DONE */

#ifndef QEL_CORE_TRANS_DONE
#define QEL_CORE_TRANS_DONE

/* Sum of a series whose next term comes from the last by qel_xf_mul with m and
 * a division by next(k); stops when a term no longer changes the sum. */
QEL_CORE_FN int qel_xf_negligible(qel_xf term, qel_xf sum) {
    return qel_xf_is0(term) || (!qel_xf_is0(sum) && term.exp < sum.exp - 130);
}

/* e^x.  With fix set, it is e^x rounded at fraction fr that is wanted, and
 * the series may stop early: after term i is added, every term still to come
 * is at most y / (i + 1) < 1/2 times the last, so they add at most the last
 * term, and each addition truncates: the final sum lies in [sum, sum + term].
 * The rounded result depends only on floor(sum * 2^c), c = k + fr + 1; when
 * the fraction below that point has room for term, the final sum has the same
 * floor.  *fix is then the result (and the value returned the partial sum). */
QEL_CORE_FN qel_xf qel_xf_exp_at(qel_xf x, int fr, long long *fix) {
    qel_xf t = qel_xf_mul(x, qel_xf_log2e()), y, sum, term;
    long long k;
    int i, c, room;
    if (!qel_xf_is0(t) && t.exp >= 14) {
        sum = t.neg ? qel_xf_zero() : qel_xf_huge(0);
        if (fix) *fix = qel_xf_to_fix(sum, fr);
        return sum;
    }
    y = qel_xf_mul(qel_xf_floor_split(t, &k), qel_xf_ln2()); /* e^y = 2^frac(t), y in [0, ln 2) */
    sum = qel_xf_const(0, 0, 0x8000000000000000ULL, 0); /* 1 */
    term = sum;
    c = (int)k + fr + 1;
    for (i = 1; i < 60; i++) {
        term = qel_xf_div_small(qel_xf_mul(term, y), (qel_w)i);
        if (qel_xf_negligible(term, sum)) break;
        sum = qel_xf_add(sum, term);
        /* term * 2^c < 2^room units of 2^-64; the fraction of sum * 2^c in
         * those units, truncated, is one less than the fraction at most */
        room = term.exp + 65 + c;
        if (fix && y.exp < 0 && room < 63 &&
            qel_w_window(sum.m, 2, 127 - sum.exp - c - 64) <= ~0ULL - (room <= 0 ? 1ULL : 1ULL << room)) {
            *fix = qel_xf_to_fix(qel_xf_ldexp(sum, (int)k), fr);
            return sum;
        }
    }
    sum = qel_xf_ldexp(sum, (int)k);
    if (fix) *fix = qel_xf_to_fix(sum, fr);
    return sum;
}

QEL_CORE_FN qel_xf qel_xf_exp(qel_xf x) { return qel_xf_exp_at(x, 0, 0); }

/* ln x for x > 0 */
QEL_CORE_FN qel_xf qel_xf_ln(qel_xf x) {
    qel_xf m = x, s, s2, sum, term, one = qel_xf_int(1), sqrt2 = qel_xf_const(0, 0, QEL_SQRT2_HI, QEL_SQRT2_LO);
    int e = x.exp, k;
    m.exp = 0;
    m.neg = 0;
    if (qel_w_cmp(m.m, sqrt2.m, 2) >= 0) {
        m.exp = -1; /* m in [1/sqrt2, sqrt2) */
        e += 1;
    }
    s = qel_xf_div(qel_xf_sub(m, one), qel_xf_add(m, one));
    s2 = qel_xf_mul(s, s);
    sum = s;
    term = s;
    for (k = 1; k < 80; k++) {
        qel_xf add;
        term = qel_xf_mul(term, s2);
        add = qel_xf_div_small(term, (qel_w)(2 * k + 1));
        if (qel_xf_negligible(add, sum)) break;
        sum = qel_xf_add(sum, add);
    }
    return qel_xf_add(qel_xf_ldexp(sum, 1), qel_xf_mul(qel_xf_int(e), qel_xf_ln2()));
}

/* sin (cos 0) or cos (cos 1) of t, |t| <= pi/4 */
QEL_CORE_FN qel_xf qel_xf_sincos_small(qel_xf t, int cos) {
    qel_xf t2 = qel_xf_mul(t, t), sum = cos ? qel_xf_int(1) : t, term = sum;
    int k;
    for (k = 1; k < 40; k++) {
        qel_w d = cos ? (qel_w)((2 * k - 1) * (2 * k)) : (qel_w)((2 * k) * (2 * k + 1));
        term = qel_xf_neg(qel_xf_div_small(qel_xf_mul(term, t2), d));
        if (qel_xf_negligible(term, sum)) break;
        sum = qel_xf_add(sum, term);
    }
    return sum;
}

/* 2/pi * 2^384, limbs from the least significant */
#define QEL_2_PI_384 \
    {0x06492eea09d1921cULL, 0xb7246e3a424dd2e0ULL, 0xfe5163abdebbc561ULL, 0xdb6295993c439041ULL, \
     0xfc2757d1f534ddc0ULL, 0xa2f9836e4e441529ULL}

/* |x| * 2/pi = q + f: returns q mod 4, f as 128 fraction bits (f[0] low). */
QEL_CORE_FN int qel_core_reduce(long long a, int fa, qel_w *f) {
    static const qel_w c[6] = QEL_2_PI_384;
    qel_w mag = qel_abs64(a), p[8];
    int s = 384 + qel_clamp_f(fa) - 128;
    qel_w_mul(p, &mag, 1, c, 6);
    p[7] = 0;
    /* the three limbs of p >> s that are wanted, and no others */
    f[0] = qel_w_bits64(p, 8, s);
    f[1] = qel_w_bits64(p, 8, s + 64);
    return (int)(qel_w_bits64(p, 8, s + 128) & 3);
}

/* sin or cos of (q + f) * pi/2 for f, a 128-bit fraction */
QEL_CORE_FN qel_xf qel_xf_sincos_qf(int q, const qel_w *f, int cos) {
    qel_w g[2];
    qel_xf t;
    int swap = 0, neg;
    q &= 3;
    if (f[1] >> 63) { /* f >= 1/2: use the co-function of (1 - f) */
        qel_w one[2], zero[2];
        zero[0] = zero[1] = 0;
        qel_w_sub(one, zero, f, 2); /* 2^128 - f */
        g[0] = one[0];
        g[1] = one[1];
        swap = 1;
    } else {
        g[0] = f[0];
        g[1] = f[1];
    }
    t = qel_xf_mul(qel_xf_from_w(0, g, 2, -128), qel_xf_pi(-1));
    /* sin((q + f) pi/2) is sin, cos, -sin, -cos of f pi/2 for q = 0..3; the
     * co-function of the mirrored angle swaps sin and cos; cos(A) = sin(A + pi/2) */
    if (cos) q = (q + 1) & 3;
    neg = q >= 2;
    t = qel_xf_sincos_small(t, ((q & 1) != 0) != swap);
    return neg ? qel_xf_neg(t) : t;
}

/* sin (cos 0) or cos (cos 1) of a * 2^-fa */
QEL_CORE_FN qel_xf qel_xf_sincos_fix(long long a, int fa, int cos) {
    qel_xf x = qel_xf_from_fix(a, fa);
    qel_w f[2];
    int q;
    if (qel_xf_cmp_abs(x, qel_xf_pi(-2)) <= 0) {
        qel_xf r = qel_xf_sincos_small(qel_xf_abs(x), cos);
        return (a < 0 && !cos) ? qel_xf_neg(r) : r;
    }
    q = qel_core_reduce(a, fa, f);
    if (a < 0) { /* sin is odd, cos even */
        qel_xf r = qel_xf_sincos_qf(q, f, cos);
        return cos ? r : qel_xf_neg(r);
    }
    return qel_xf_sincos_qf(q, f, cos);
}

QEL_CORE_FN long long qel_core_sin(long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_sincos_fix(a, qel_clamp_f(fa), 0), qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_cos(long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_sincos_fix(a, qel_clamp_f(fa), 1), qel_clamp_f(fr));
}

/* sin / cos; a zero cosine saturates with the sine's sign */
QEL_CORE_FN qel_xf qel_xf_ratio(qel_xf s, qel_xf c) {
    if (qel_xf_is0(c)) return qel_xf_huge(s.neg);
    return qel_xf_div(s, c);
}

QEL_CORE_FN long long qel_core_tan(long long a, int fa, int fr) {
    fa = qel_clamp_f(fa);
    return qel_xf_to_fix(qel_xf_ratio(qel_xf_sincos_fix(a, fa, 0), qel_xf_sincos_fix(a, fa, 1)), qel_clamp_f(fr));
}

/* atan of t in [0, 1] */
QEL_CORE_FN qel_xf qel_xf_atan01(qel_xf t) {
    qel_xf one = qel_xf_int(1), t2, sum, term;
    int i, k;
    /* atan t = 2 atan(t / (1 + sqrt(1 + t^2))), three times: t <= 0.1 */
    for (i = 0; i < 3; i++) t = qel_xf_div(t, qel_xf_add(one, qel_xf_sqrt(qel_xf_add(one, qel_xf_mul(t, t)))));
    t2 = qel_xf_mul(t, t);
    sum = t;
    term = t;
    for (k = 1; k < 80; k++) {
        qel_xf add;
        term = qel_xf_neg(qel_xf_mul(term, t2));
        add = qel_xf_div_small(term, (qel_w)(2 * k + 1));
        if (qel_xf_negligible(add, sum)) break;
        sum = qel_xf_add(sum, add);
    }
    return qel_xf_ldexp(sum, 3);
}

/* atan2(y, x) in (-pi, pi]; atan2(0, 0) = 0 */
QEL_CORE_FN qel_xf qel_xf_atan2(qel_xf y, qel_xf x) {
    qel_xf ay = qel_xf_abs(y), ax = qel_xf_abs(x), r;
    int swap = qel_xf_cmp_abs(ay, ax) > 0;
    if (qel_xf_is0(y) && qel_xf_is0(x)) return qel_xf_zero();
    r = swap ? qel_xf_div(ax, ay) : (qel_xf_is0(ax) ? qel_xf_zero() : qel_xf_div(ay, ax));
    r = qel_xf_atan01(r);
    if (swap) r = qel_xf_sub(qel_xf_pi(-1), r);
    if (x.neg && !qel_xf_is0(x)) r = qel_xf_sub(qel_xf_pi(0), r);
    return y.neg ? qel_xf_neg(r) : r;
}

QEL_CORE_FN long long qel_core_atan2(long long b, int fb, long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_atan2(qel_xf_from_fix(b, qel_clamp_f(fb)), qel_xf_from_fix(a, qel_clamp_f(fa))),
                         qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_atan(long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_atan2(qel_xf_from_fix(a, qel_clamp_f(fa)), qel_xf_int(1)), qel_clamp_f(fr));
}

/* asin (acos 0) or acos (acos 1); arguments beyond +-1 are clamped */
QEL_CORE_FN qel_xf qel_xf_asin_acos(qel_xf x, int acos) {
    qel_xf one = qel_xf_int(1), c;
    if (qel_xf_cmp_abs(x, one) > 0) x = x.neg ? qel_xf_neg(one) : one;
    c = qel_xf_sqrt(qel_xf_sub(one, qel_xf_mul(x, x)));
    return acos ? qel_xf_atan2(c, x) : qel_xf_atan2(x, c);
}

QEL_CORE_FN long long qel_core_asin(long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_asin_acos(qel_xf_from_fix(a, qel_clamp_f(fa)), 0), qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_acos(long long a, int fa, int fr) {
    return qel_xf_to_fix(qel_xf_asin_acos(qel_xf_from_fix(a, qel_clamp_f(fa)), 1), qel_clamp_f(fr));
}

/* 2^(j/64), j = 0..63, 63 fraction bits, and 1/n! with 64, rounded to
 * nearest (gen_constants.py) */
#define QEL_EXP2_64THS \
    {0x8000000000000000ULL, 0x8164d1f3bc030773ULL, 0x82cd8698ac2ba1d7ULL, 0x843a28c3acde4046ULL, \
     0x85aac367cc487b15ULL, 0x871f61969e8d1010ULL, 0x88980e8092da8527ULL, 0x8a14d575496efd9aULL, \
     0x8b95c1e3ea8bd6e7ULL, 0x8d1adf5b7e5ba9e6ULL, 0x8ea4398b45cd53c0ULL, 0x9031dc431466b1dcULL, \
     0x91c3d373ab11c336ULL, 0x935a2b2f13e6e92cULL, 0x94f4efa8fef70961ULL, 0x96942d3720185a00ULL, \
     0x9837f0518db8a96fULL, 0x99e0459320b7fa65ULL, 0x9b8d39b9d54e5539ULL, 0x9d3ed9a72cffb751ULL, \
     0x9ef5326091a111aeULL, 0xa0b0510fb9714fc2ULL, 0xa27043030c496819ULL, 0xa43515ae09e6809eULL, \
     0xa5fed6a9b15138eaULL, 0xa7cd93b4e965356aULL, 0xa9a15ab4ea7c0ef8ULL, 0xab7a39b5a93ed337ULL, \
     0xad583eea42a14ac6ULL, 0xaf3b78ad690a4375ULL, 0xb123f581d2ac2590ULL, 0xb311c412a9112489ULL, \
     0xb504f333f9de6484ULL, 0xb6fd91e328d17791ULL, 0xb8fbaf4762fb9ee9ULL, 0xbaff5ab2133e45fbULL, \
     0xbd08a39f580c36bfULL, 0xbf1799b67a731083ULL, 0xc12c4cca66709456ULL, 0xc346ccda24976407ULL, \
     0xc5672a115506daddULL, 0xc78d74c8abb9b15dULL, 0xc9b9bd866e2f27a3ULL, 0xcbec14fef2727c5dULL, \
     0xce248c151f8480e4ULL, 0xd06333daef2b2595ULL, 0xd2a81d91f12ae45aULL, 0xd4f35aabcfedfa1fULL, \
     0xd744fccad69d6af4ULL, 0xd99d15c278afd7b6ULL, 0xdbfbb797daf23755ULL, 0xde60f4825e0e9124ULL, \
     0xe0ccdeec2a94e111ULL, 0xe33f8972be8a5a51ULL, 0xe5b906e77c8348a8ULL, 0xe8396a503c4bdc68ULL, \
     0xeac0c6e7dd24392fULL, 0xed4f301ed9942b84ULL, 0xefe4b99bdcdaf5cbULL, 0xf281773c59ffb13aULL, \
     0xf5257d152486cc2cULL, 0xf7d0df730ad13bb9ULL, 0xfa83b2db722a033aULL, 0xfd3e0c0cf486c175ULL}
#define QEL_INV_FACT3 0x2aaaaaaaaaaaaaabULL
#define QEL_INV_FACT4 0x0aaaaaaaaaaaaaabULL
#define QEL_INV_FACT5 0x0222222222222222ULL
#define QEL_INV_FACT6 0x005b05b05b05b05bULL
#define QEL_INV_FACT7 0x000d00d00d00d00dULL

/* The high limb of a * b. */
QEL_CORE_FN qel_w qel_mulhi(qel_w a, qel_w b) {
    qel_w hi, lo;
    qel_mul64(a, b, &hi, &lo);
    return hi;
}

/* How far, in units of 2^-63, the quick value of 2^phi below may lie from the
 * true one: the product with the top limb of log2(e) and its truncation err
 * by less than 2^8 + 1 units of 2^-64 in x log2(e), which moves 2^phi by less
 * than 180 units; the table entry, ln 2, the series and its truncations add
 * less than 6.  The software-float series errs by far less than one unit. */
#define QEL_EXP_QUICK_ERR 1024ULL

/* e^x rounded at fraction fr on 64-bit words, for |x| < 2^7: x log2(e) =
 * k + phi, 2^phi = 2^(j/64) e^z with z = (phi - j/64) ln 2 < 2^-6 and e^z - 1
 * from its series up to z^7.  Returns 1 with *res when every value within
 * QEL_EXP_QUICK_ERR of the approximation rounds alike, so that the series of
 * qel_xf_exp_at, nearer still to the true value, rounds to the same result;
 * else 0, and the series decides. */
QEL_CORE_FN int qel_exp_quick(long long a, int fa, int fr, long long *res) {
    static const qel_w tbl[64] = QEL_EXP2_64THS;
    qel_w mag = qel_abs64(a), m, ph, pl, phi, z, h, e1, t, v, below;
    int nz, e, sh, c, s, j;
    long long k;
    if (a == 0) return 0;
    nz = qel_nlz64(mag);
    m = mag << nz;
    e = 63 - nz - fa; /* |x| in [2^e, 2^(e + 1)) */
    if (e > 6 || e < -64) return 0;
    /* |x| log2(e) = ph:pl * 2^(e - 126): its integer part and 64 fraction bits */
    qel_mul64(m, QEL_LOG2E_HI, &ph, &pl);
    sh = 62 - e; /* 56 .. 126 */
    if (sh < 64) {
        k = (long long)(ph >> sh);
        phi = (ph << (64 - sh)) | (pl >> sh);
    } else {
        k = 0;
        phi = ph >> (sh - 64);
    }
    if (a < 0) {
        k = -k;
        if (phi != 0) {
            k -= 1;
            phi = 0 - phi;
        }
    }
    /* the result is (floor(2^phi * 2^c) + 1) / 2, rounded down */
    c = (int)k + fr + 1;
    if (c > 49) return 0;
    if (c < -1) { /* 2^phi * 2^c < 1/2 even with the error */
        *res = 0;
        return 1;
    }
    j = (int)(phi >> 58);
    z = qel_mulhi(phi & ((1ULL << 58) - 1), QEL_LN2_HI);
    h = QEL_INV_FACT6 + qel_mulhi(z, QEL_INV_FACT7);
    h = QEL_INV_FACT5 + qel_mulhi(z, h);
    h = QEL_INV_FACT4 + qel_mulhi(z, h);
    h = QEL_INV_FACT3 + qel_mulhi(z, h);
    h = 0x8000000000000000ULL + qel_mulhi(z, h); /* (e^z - 1 - z) / z^2 */
    e1 = z + qel_mulhi(z, qel_mulhi(z, h)); /* e^z - 1 */
    t = qel_mulhi(tbl[j], e1);
    v = tbl[j] + t; /* 2^phi * 2^63 */
    if (v < t) return 0;
    s = 63 - c; /* 14 .. 64 bits below the point that decides */
    below = s == 64 ? v : v & ((1ULL << s) - 1);
    if (below < QEL_EXP_QUICK_ERR || below > (s == 64 ? ~0ULL : (1ULL << s) - 1) - QEL_EXP_QUICK_ERR) return 0;
    *res = (long long)(((s == 64 ? 0 : v >> s) + 1) >> 1);
    return 1;
}

QEL_CORE_FN long long qel_core_exp(long long a, int fa, int fr) {
    long long r;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    if (qel_exp_quick(a, fa, fr, &r)) return r;
    qel_xf_exp_at(qel_xf_from_fix(a, fa), fr, &r);
    return r;
}

/* 1 / (1 + j/64) rounded up at 63 fraction bits, ln(1 / that) and 1/n
 * rounded to nearest at 64 (gen_constants.py) */
#define QEL_LOG_INV64 \
    {0x8000000000000000ULL, 0x7e07e07e07e07e08ULL, 0x7c1f07c1f07c1f08ULL, 0x7a44c6afc2dd9ca9ULL, \
     0x7878787878787879ULL, 0x76b981dae6076b99ULL, 0x7507507507507508ULL, 0x73615a240e6c2b45ULL, \
     0x71c71c71c71c71c8ULL, 0x70381c0e070381c1ULL, 0x6eb3e45306eb3e46ULL, 0x6d3a06d3a06d3a07ULL, \
     0x6bca1af286bca1b0ULL, 0x6a63bd81a98ef607ULL, 0x6906906906906907ULL, 0x67b23a5440cf6475ULL, \
     0x6666666666666667ULL, 0x6522c3f35ba78195ULL, 0x63e7063e7063e707ULL, 0x62b2e43dafcea68eULL, \
     0x6186186186186187ULL, 0x6060606060606061ULL, 0x5f417d05f417d060ULL, 0x5e293205e293205fULL, \
     0x5d1745d1745d1746ULL, 0x5c0b81702e05c0b9ULL, 0x5b05b05b05b05b06ULL, 0x5a05a05a05a05a06ULL, \
     0x590b21642c8590b3ULL, 0x5816058160581606ULL, 0x572620ae4c415c99ULL, 0x563b48c20563b48dULL, \
     0x5555555555555556ULL, 0x54741fab8be05475ULL, 0x5397829cbc14e5e1ULL, 0x52bf5a814afd6a06ULL, \
     0x51eb851eb851eb86ULL, 0x511be1958b67ebbaULL, 0x5050505050505051ULL, 0x4f88b2f392a409f2ULL, \
     0x4ec4ec4ec4ec4ec5ULL, 0x4e04e04e04e04e05ULL, 0x4d4873ecade304d5ULL, 0x4c8f8d28ac42fd9cULL, \
     0x4bda12f684bda130ULL, 0x4b27ed3604b27ed4ULL, 0x4a7904a7904a7905ULL, 0x49cd42e2049cd42fULL, \
     0x4924924924924925ULL, 0x487ede0487ede049ULL, 0x47dc11f7047dc120ULL, 0x473c1ab68a0473c2ULL, \
     0x469ee58469ee5847ULL, 0x4604604604604605ULL, 0x456c797dd49c3412ULL, 0x44d72044d72044d8ULL, \
     0x4444444444444445ULL, 0x43b3d5af9a723f79ULL, 0x4325c53ef368eb05ULL, 0x429a0429a0429a05ULL, \
     0x4210842108421085ULL, 0x4189374bc6a7ef9eULL, 0x4104104104104105ULL, 0x4081020408102041ULL}
#define QEL_LOG_LN64 \
    {0x0000000000000000ULL, 0x03f815161f807c7aULL, 0x07e0a6c39e0cc013ULL, 0x0bba2c7b196e7e21ULL, \
     0x0f85186008b15330ULL, 0x1341d7961bd1d091ULL, 0x16f0d28ae56b4b9aULL, 0x1a926d3a4ad56364ULL, \
     0x1e27076e2af2e5e8ULL, 0x21aefcf9a11cb2cdULL, 0x252aa5f03fea4696ULL, 0x289a56d996fa3ccfULL, \
     0x2bfe60e14f27a78fULL, 0x2f57120421b21237ULL, 0x32a4b539e8ad68ebULL, 0x35e7929d017fe5b1ULL, \
     0x391fef8f35344357ULL, 0x3c4e0edc55e5cbd3ULL, 0x3f7230dabc7c5519ULL, 0x428c9389ce438d7dULL, \
     0x459d72aeae98380cULL, 0x48a507ef3de59687ULL, 0x4ba38aeb8474c26fULL, 0x4e993155a517a71aULL, \
     0x51862f08717b09f4ULL, 0x546ab61cb7e0b425ULL, 0x5746f6fd60272941ULL, 0x5a1b207a6c52bb10ULL, \
     0x5ce75fdaef401a71ULL, 0x5fabe0ee0abf0d91ULL, 0x6268ce1b05096ad5ULL, 0x651e5070845beae7ULL, \
     0x67cc8fb2fe612fc9ULL, 0x6a73b26a68212632ULL, 0x6d13ddef323d8a32ULL, 0x6fad36769c6defdcULL, \
     0x723fdf1e6a6886aeULL, 0x74cbf9f803af5584ULL, 0x7751a813071282f9ULL, 0x79d109875a1e1f8bULL, \
     0x7c4a3d7ebc1bb2cdULL, 0x7ebd623de3cc7b66ULL, 0x812a952d2e87f633ULL, 0x8391f2e0e6fa0271ULL, \
     0x85f39721295415b3ULL, 0x884f9cf16a64b7edULL, 0x8aa61e97a6af4d4bULL, 0x8cf735a33e4b7660ULL, \
     0x8f42faf3820681eeULL, 0x918986bdf5fa1415ULL, 0x93caf0944d88d75aULL, 0x96074f6a24745dcbULL, \
     0x983eb99a7885f0fcULL, 0x9a7144ece70e98b5ULL, 0x9c9f069ab150cd4cULL, 0x9ec813538ab7d51dULL, \
     0xa0ec7f4233957320ULL, 0xa30c5e10e2f613e7ULL, 0xa527c2ed81f5d80eULL, 0xa73ec08dbadd84e2ULL, \
     0xa9516932de2d5770ULL, 0xab5fcead9f9cca08ULL, 0xad6a0261acf967d6ULL, 0xaf70154920b3ab85ULL}
#define QEL_INV_2 0x8000000000000000ULL
#define QEL_INV_3 0x5555555555555555ULL
#define QEL_INV_4 0x4000000000000000ULL
#define QEL_INV_5 0x3333333333333333ULL
#define QEL_INV_6 0x2aaaaaaaaaaaaaabULL
#define QEL_INV_7 0x2492492492492492ULL
#define QEL_INV_8 0x2000000000000000ULL
#define QEL_INV_9 0x1c71c71c71c71c72ULL

/* How far, in units of 2^-56, the quick sum below may lie from ln x: the
 * truncated ln 2 times |e| <= 160 and the truncation to 2^-56 err by less
 * than 2 units, the table, the series and its truncations by less than 2.
 * The software-float series errs by far less than one unit. */
#define QEL_LOG_QUICK_ERR 64ULL

/* ln x rounded at fraction fr on 64-bit words, for x > 0 within 2^+-160:
 * x = y 2^e with y in [1, 2), j the six bits of y after its point; ln y =
 * ln(1 + w) - ln(inv_j) with inv_j = 1 / (1 + j/64) rounded up, so that
 * w = y inv_j - 1 lies in [0, 2^-6], and ln(1 + w) from its series up to
 * w^9.  Returns 1 with *res when every value within QEL_LOG_QUICK_ERR of the
 * sum rounds alike, so that the series of qel_xf_ln rounds to the same
 * result; else 0, and the series decides. */
QEL_CORE_FN int qel_log_quick(long long a, int fa, int fr, long long *res) {
    static const qel_w inv[64] = QEL_LOG_INV64, lninv[64] = QEL_LOG_LN64;
    qel_w m, hi, lo, w, g, mag, below;
    long long sum, r;
    int nz, e, j, c, s;
    if (a <= 0) return 0;
    nz = qel_nlz64((qel_w)a);
    m = (qel_w)a << nz;
    e = 63 - nz - fa; /* x = m * 2^(e - 63) */
    if (e > 160 || e < -160) return 0;
    c = fr + 1; /* the result is (floor(|ln x| * 2^c) + 1) / 2 rounded down, with the sign */
    if (c > 42) return 0;
    if (c < -6) { /* |ln x| < 112: |ln x| * 2^c < 1 */
        *res = 0;
        return 1;
    }
    j = (int)(m >> 57) & 63;
    qel_mul64(m, inv[j], &hi, &lo);
    w = (hi << 2) | (lo >> 62); /* y * inv_j in [1, 1 + 2^-6] at 64 fraction bits, without its 1 */
    g = QEL_INV_8 - qel_mulhi(w, QEL_INV_9);
    g = QEL_INV_7 - qel_mulhi(w, g);
    g = QEL_INV_6 - qel_mulhi(w, g);
    g = QEL_INV_5 - qel_mulhi(w, g);
    g = QEL_INV_4 - qel_mulhi(w, g);
    g = QEL_INV_3 - qel_mulhi(w, g);
    g = QEL_INV_2 - qel_mulhi(w, g); /* (w - ln(1 + w)) / w^2 */
    w = lninv[j] + (w - qel_mulhi(w, qel_mulhi(w, g))); /* ln y, below ln 2 + 2^-6 */
    qel_mul64((qel_w)(e < 0 ? -e : e), QEL_LN2_HI, &hi, &lo); /* |e| ln 2 */
    sum = (long long)((hi << 56) | (lo >> 8));
    sum = (e < 0 ? -sum : sum) + (long long)(w >> 8);
    mag = sum < 0 ? 0 - (qel_w)sum : (qel_w)sum;
    s = 56 - c; /* 14 .. 62 bits below the point that decides */
    if (mag + QEL_LOG_QUICK_ERR < (1ULL << s)) {
        *res = 0;
        return 1;
    }
    below = mag & ((1ULL << s) - 1);
    if (below < QEL_LOG_QUICK_ERR || below > (1ULL << s) - 1 - QEL_LOG_QUICK_ERR) return 0;
    r = (long long)(((mag >> s) + 1) >> 1);
    *res = sum < 0 ? -r : r;
    return 1;
}

/* ln (ten 0) or log10 (ten 1); x <= 0 gives the lowest value */
QEL_CORE_FN long long qel_core_log_any(long long a, int fa, int fr, int ten) {
    qel_xf l;
    long long r;
    if (a <= 0) return QEL_LL_MIN;
    fa = qel_clamp_f(fa);
    fr = qel_clamp_f(fr);
    if (!ten && qel_log_quick(a, fa, fr, &r)) return r;
    l = qel_xf_ln(qel_xf_from_fix(a, fa));
    if (ten) l = qel_xf_mul(l, qel_xf_log10e());
    return qel_xf_to_fix(l, fr);
}

QEL_CORE_FN long long qel_core_log(long long a, int fa, int fr) { return qel_core_log_any(a, fa, fr, 0); }
QEL_CORE_FN long long qel_core_log10(long long a, int fa, int fr) { return qel_core_log_any(a, fa, fr, 1); }

/* x^y */
QEL_CORE_FN long long qel_core_pow(long long a, int fa, long long b, int fb, int fr) {
    qel_xf x, r;
    qel_w mb = qel_abs64(b);
    int integral, odd = 0;
    fa = qel_clamp_f(fa);
    fb = qel_clamp_f(fb);
    fr = qel_clamp_f(fr);
    integral = fb <= 0 || (fb < 64 && (mb & ((1ULL << fb) - 1)) == 0) || mb == 0;
    if (b == 0) return qel_round_shift(0, 1, fr);
    if (integral) {
        qel_w ymag;
        if (fb > 0)
            ymag = fb >= 64 ? 0 : mb >> fb;
        else if (fb == 0)
            ymag = mb;
        else
            ymag = (fb <= -64 || (mb >> (64 + fb))) ? ~0ULL : mb << -fb;
        odd = fb <= 0 ? (fb == 0 && (ymag & 1)) : (int)(ymag & 1);
        if (ymag <= 64) {
            qel_xf base = qel_xf_from_fix(a, fa);
            if (a == 0) return b < 0 ? QEL_LL_MAX : 0;
            r = qel_xf_int(1);
            while (ymag) {
                if (ymag & 1) r = qel_xf_mul(r, base);
                base = qel_xf_mul(base, base);
                ymag >>= 1;
            }
            if (b < 0) r = qel_xf_div(qel_xf_int(1), r);
            return qel_xf_to_fix(r, fr);
        }
    }
    if (a == 0) return b > 0 ? 0 : QEL_LL_MAX;
    if (a < 0 && !integral) return 0;
    x = qel_xf_abs(qel_xf_from_fix(a, fa));
    r = qel_xf_exp(qel_xf_mul(qel_xf_ln(x), qel_xf_from_fix(b, fb)));
    if (a < 0 && odd) r = qel_xf_neg(r);
    return qel_xf_to_fix(r, fr);
}

/* sinh (which 0), cosh (1), tanh (2) */
QEL_CORE_FN long long qel_core_hyp(long long a, int fa, int fr, int which) {
    qel_xf x = qel_xf_from_fix(a, qel_clamp_f(fa)), ep, em, r;
    fr = qel_clamp_f(fr);
    if (which == 2) {
        qel_xf e2, one = qel_xf_int(1);
        if (qel_xf_cmp_abs(x, qel_xf_int(22)) > 0) return qel_xf_to_fix(x.neg ? qel_xf_neg(one) : one, fr);
        e2 = qel_xf_exp(qel_xf_ldexp(x, 1));
        return qel_xf_to_fix(qel_xf_div(qel_xf_sub(e2, one), qel_xf_add(e2, one)), fr);
    }
    ep = qel_xf_exp(x);
    em = qel_xf_exp(qel_xf_neg(x));
    r = which == 0 ? qel_xf_sub(ep, em) : qel_xf_add(ep, em);
    return qel_xf_to_fix(qel_xf_ldexp(r, -1), fr);
}

QEL_CORE_FN long long qel_core_sinh(long long a, int fa, int fr) { return qel_core_hyp(a, fa, fr, 0); }
QEL_CORE_FN long long qel_core_cosh(long long a, int fa, int fr) { return qel_core_hyp(a, fa, fr, 1); }
QEL_CORE_FN long long qel_core_tanh(long long a, int fa, int fr) { return qel_core_hyp(a, fa, fr, 2); }

#endif /* QEL_CORE_TRANS_DONE */

#ifndef QEL_CORE_TABLE_DONE
#define QEL_CORE_TABLE_DONE

/* Tables of the trigonometric functions.  A table has SIZE + 1 entries,
 * entry j = round_half_away(g(t_j) * 2^(BITS - 3)), t_j = j * span / SIZE:
 *   QEL_TBL_SIN, QEL_TBL_COS  sin, cos over PERIOD degrees (90, 180 or 360)
 *   QEL_TBL_TAN               tan over [0, pi/4]
 *   QEL_TBL_ASIN              asin over [0, 1/2] (also serves acos)
 *   QEL_TBL_ATAN              atan over [0, 1] (also serves atan2)
 * Lookups interpolate linearly on a 32-bit fraction of the table step and
 * combine in Q61 before the final rounding. */
#define QEL_TBL_SIN 0
#define QEL_TBL_COS 1
#define QEL_TBL_TAN 2
#define QEL_TBL_ASIN 3
#define QEL_TBL_ATAN 4

QEL_CORE_FN int qel_tbl_log2(int size) { return size <= 1 ? 0 : 64 - qel_nlz64((qel_w)(size - 1)); }

QEL_CORE_FN long long qel_core_tbl_entry(int func, int j, int size, int bits, int period) {
    qel_xf g;
    qel_w f[2], num[3], q3[3];
    int sb = qel_tbl_log2(size);
    if (func == QEL_TBL_SIN || func == QEL_TBL_COS) {
        /* j * period / (90 * size) quadrants: q whole ones and the fraction f */
        qel_w n = (qel_w)j * (qel_w)period, d = 90ULL * (qel_w)size;
        num[0] = num[1] = 0;
        num[2] = n % d;
        qel_w_divmod(q3, 0, num, 3, &d, 1);
        f[0] = q3[0];
        f[1] = q3[1];
        g = qel_xf_sincos_qf((int)(n / d), f, func == QEL_TBL_COS);
    } else if (func == QEL_TBL_TAN) {
        /* (j / (2 size)) quadrants */
        f[0] = 0;
        f[1] = j >= size ? 0x8000000000000000ULL : (qel_w)j << (63 - sb);
        g = qel_xf_ratio(qel_xf_sincos_qf(0, f, 0), qel_xf_sincos_qf(0, f, 1));
    } else if (func == QEL_TBL_ASIN) {
        g = qel_xf_asin_acos(qel_xf_from_fix(j, sb + 1), 0);
    } else {
        g = qel_xf_atan01(qel_xf_from_fix(j, sb));
    }
    return qel_xf_to_fix(g, bits - 3);
}

/* Table value at the position p (a fraction of the span in [0, 1], p[2] = 1 for
 * exactly 1), in Q61. */
QEL_CORE_FN long long qel_tbl_at(const long long *tbl, int size, int bits, const qel_w *p) {
    qel_w t, hi, lo, mag;
    int sb = qel_tbl_log2(size), idx;
    long long v0, d, v;
    t = qel_w_bits64(p, 3, 128 - sb);
    idx = (int)t;
    if (idx >= size) {
        v = tbl[size];
    } else {
        t = qel_w_bits64(p, 3, 96 - sb);
        v0 = tbl[idx];
        d = tbl[idx + 1] - v0;
        qel_mul64(qel_abs64(d), t & 0xffffffffULL, &hi, &lo);
        mag = ((hi << 32) | (lo >> 32)) + ((lo >> 31) & 1); /* round half away */
        v = d < 0 ? v0 - (long long)mag : v0 + (long long)mag;
    }
    return v * (1LL << (64 - bits)); /* Q(bits - 3) -> Q61; |v| < 2^(bits-1) */
}

QEL_CORE_FN long long qel_q61_to_fix(long long v, int fr) { return qel_round_shift(v < 0, qel_abs64(v), fr - 61); }

/* pi/2 in Q61 */
#define QEL_PI_2_Q61 0x3243f6a8885a308dLL

QEL_CORE_FN long long qel_core_sincos_t(long long a, int fa, int fr, const long long *tbl, int size, int bits,
                                        int period, int cos) {
    qel_w f[2], p[3], one[3];
    int q, neg, mirror;
    long long v;
    fa = qel_clamp_f(fa);
    q = qel_core_reduce(a, fa, f);
    if (a < 0 && !qel_w_is0(f, 2)) { /* -x: quadrants count down */
        qel_w z[2];
        z[0] = z[1] = 0;
        qel_w_sub(f, z, f, 2);
        q = (-q - 1) & 3;
    } else if (a < 0) {
        q = (-q) & 3;
    }
    p[0] = f[0];
    p[1] = f[1];
    p[2] = 0;
    one[0] = one[1] = 0;
    one[2] = 1;
    if (period == 360) {
        qel_w_shr(p, p, 3, 2);
        p[1] |= (qel_w)q << 62;
        neg = 0;
    } else if (period == 180) {
        /* half period: g(A) = -g(A - pi) beyond pi */
        neg = q >= 2;
        qel_w_shr(p, p, 3, 1);
        if (q & 1) p[1] |= 1ULL << 63;
    } else {
        /* quarter period: sin of quadrant q is +-g(f) or +-g(1 - f) */
        mirror = q & 1;
        neg = cos ? (q == 1 || q == 2) : q >= 2;
        if (mirror) qel_w_sub(p, one, p, 3);
    }
    v = qel_tbl_at(tbl, size, bits, p);
    return qel_q61_to_fix(neg ? -v : v, qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_sin_t(long long a, int fa, int fr, const long long *tbl, int size, int bits,
                                     int period) {
    return qel_core_sincos_t(a, fa, fr, tbl, size, bits, period, 0);
}

QEL_CORE_FN long long qel_core_cos_t(long long a, int fa, int fr, const long long *tbl, int size, int bits,
                                     int period) {
    return qel_core_sincos_t(a, fa, fr, tbl, size, bits, period, 1);
}

QEL_CORE_FN long long qel_core_tan_t(long long a, int fa, int fr, const long long *tbl, int size, int bits) {
    qel_w f[2], p[3], z[3];
    int q, neg = a < 0, recip;
    long long v;
    fa = qel_clamp_f(fa);
    q = qel_core_reduce(a, fa, f);
    /* tan has period pi: the angle is (q mod 2 + f) quadrants */
    if (q & 1) { /* tan(pi/2 + phi) = -tan(pi/2 - phi) */
        z[0] = z[1] = 0;
        qel_w_sub(f, z, f, 2);
        neg = !neg;
        if (qel_w_is0(f, 2)) return neg ? QEL_LL_MIN : QEL_LL_MAX; /* at the pole */
    }
    recip = (f[1] >> 63) != 0; /* beyond pi/4: 1 / tan(pi/2 - theta) */
    if (recip) {
        z[0] = z[1] = 0;
        qel_w_sub(f, z, f, 2);
    }
    p[0] = f[0] << 1; /* position = 2 f over [0, pi/4] */
    p[1] = (f[1] << 1) | (f[0] >> 63);
    p[2] = f[1] >> 63;
    v = qel_tbl_at(tbl, size, bits, p);
    if (recip) {
        qel_xf r;
        if (v == 0) return neg ? QEL_LL_MIN : QEL_LL_MAX;
        r = qel_xf_div(qel_xf_int(1), qel_xf_from_fix(v, 61));
        return qel_xf_to_fix(neg ? qel_xf_neg(r) : r, qel_clamp_f(fr));
    }
    return qel_q61_to_fix(neg ? -v : v, qel_clamp_f(fr));
}

/* asin (acos 0) or acos (acos 1) from the asin table */
QEL_CORE_FN long long qel_core_asincos_t(long long a, int fa, int fr, const long long *tbl, int size, int bits,
                                         int acos) {
    qel_xf x = qel_xf_abs(qel_xf_from_fix(a, qel_clamp_f(fa))), one = qel_xf_int(1);
    qel_w p[3];
    long long v;
    if (qel_xf_cmp(x, one) > 0) x = one;
    if (qel_xf_cmp(x, qel_xf_ldexp(one, -1)) <= 0) {
        qel_xf_to_q128(qel_xf_ldexp(x, 1), p);
        v = qel_tbl_at(tbl, size, bits, p);
    } else {
        /* asin x = pi/2 - 2 asin(sqrt((1 - x) / 2)) */
        qel_xf w = qel_xf_sqrt(qel_xf_ldexp(qel_xf_sub(one, x), -1));
        qel_xf_to_q128(qel_xf_ldexp(w, 1), p);
        v = QEL_PI_2_Q61 - 2 * qel_tbl_at(tbl, size, bits, p);
    }
    if (a < 0) v = -v;
    if (acos) v = QEL_PI_2_Q61 - v;
    return qel_q61_to_fix(v, qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_asin_t(long long a, int fa, int fr, const long long *tbl, int size, int bits) {
    return qel_core_asincos_t(a, fa, fr, tbl, size, bits, 0);
}

QEL_CORE_FN long long qel_core_acos_t(long long a, int fa, int fr, const long long *tbl, int size, int bits) {
    return qel_core_asincos_t(a, fa, fr, tbl, size, bits, 1);
}

/* atan2 from the atan table, in Q61 */
QEL_CORE_FN long long qel_tbl_atan2_q61(qel_xf y, qel_xf x, const long long *tbl, int size, int bits) {
    qel_xf ay = qel_xf_abs(y), ax = qel_xf_abs(x);
    qel_w p[3];
    int swap = qel_xf_cmp_abs(ay, ax) > 0;
    long long v;
    if (qel_xf_is0(y) && qel_xf_is0(x)) return 0;
    qel_xf_to_q128(swap ? qel_xf_div(ax, ay) : qel_xf_div(ay, ax), p);
    v = qel_tbl_at(tbl, size, bits, p);
    if (swap) v = QEL_PI_2_Q61 - v;
    if (x.neg && !qel_xf_is0(x)) v = 2 * QEL_PI_2_Q61 - v;
    return y.neg ? -v : v;
}

QEL_CORE_FN long long qel_core_atan_t(long long a, int fa, int fr, const long long *tbl, int size, int bits) {
    return qel_q61_to_fix(qel_tbl_atan2_q61(qel_xf_from_fix(a, qel_clamp_f(fa)), qel_xf_int(1), tbl, size, bits),
                          qel_clamp_f(fr));
}

QEL_CORE_FN long long qel_core_atan2_t(long long b, int fb, long long a, int fa, int fr, const long long *tbl,
                                       int size, int bits) {
    return qel_q61_to_fix(qel_tbl_atan2_q61(qel_xf_from_fix(b, qel_clamp_f(fb)), qel_xf_from_fix(a, qel_clamp_f(fa)),
                                            tbl, size, bits),
                          qel_clamp_f(fr));
}

#endif /* QEL_CORE_TABLE_DONE */
