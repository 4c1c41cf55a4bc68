/* ---- exact reading and scaling of doubles, without the maths library (prefix @P@) ---- */

/* |d| = m * 2^e with m < 2^53, for finite d != 0. Scaling by powers of two is
   exact here, so no bit of d is lost.
   The loops stop past the exponents of every finite double: with the x87's
   extended registers a value the caller found finite and non-zero may be
   out of the double range (an infinity or 0 once stored), and the result is
   then out of every format's range (or 0) rather than a loop without end. */
@P@FN void @P@dsplit(double d, @P@u64 *m, int *e)
{
    double a = d < 0 ? -d : d;
    int k = 0;
    while (a >= 166153499473114484112975882535043072.0 && k < 2048) { /* 2^117 */
        a *= 1.0 / 18446744073709551616.0;                /* 2^-64 */
        k += 64;
    }
    while (a >= 9007199254740992.0 && k < 2048) { /* 2^53 */
        a *= 0.5;
        ++k;
    }
    while (a < 1.0 / 4096.0 && k > -2048) {
        a *= 18446744073709551616.0;
        k -= 64;
    }
    while (a < 4503599627370496.0 && k > -2048) { /* 2^52 */
        a *= 2.0;
        --k;
    }
    if (!(a >= 4503599627370496.0 && a < 9007199254740992.0)) /* a loop stopped */
        a = k > 0 ? 4503599627370496.0 : 0.0;
    *m = (@P@u64)a;
    *e = k;
}

/* v * 2^k */
@P@FAST double @P@dscale(double v, int k)
{
    while (k > 60) {
        v *= 1152921504606846976.0; /* 2^60 */
        k -= 60;
    }
    while (k < -60) {
        v *= 1.0 / 1152921504606846976.0;
        k += 60;
    }
    if (k >= 0)
        return v * (double)(((@P@u64)1) << k);
    return v / (double)(((@P@u64)1) << -k);
}

/* d * 2^k rounded by mode (codes of @P@round_up) into *t, when |d * 2^k|
   lies in [2^-64, 2^62) or d is 0; returns 0 (and leaves *t) otherwise. In
   that range the scaled double is exact, and so are its integer part and the
   rest, which decide the rounding: no loop over the bits of d. */
@P@FAST int @P@dquick(double d, int k, int mode, long long *t)
{
    double y = d * @P@dscale(1.0, k), ay = y < 0 ? -y : y, rest;
    long long i;
#if defined(FIX_B_TEST_FORCE_WIDE) || defined(DSP_TEST_FORCE_WIDE)
    ay = -1.0; /* the tests' switch to the general forms */
#endif
    if (!(ay < 4611686018427387904.0 && (ay >= 1.0 / 18446744073709551616.0 || d == 0)))
        return 0;
    i = (long long)y;
    rest = y - (double)i;
    switch (mode) {
    case 1:
        i += (rest >= 0.5) - (rest <= -0.5);
        break;
    case 2:
        i += (rest > 0.5 || (rest == 0.5 && (i & 1) != 0)) - (rest < -0.5 || (rest == -0.5 && (i & 1) != 0));
        break;
    case 3:
        i += rest > 0;
        break;
    case 4:
        i -= rest < 0;
        break;
    default:
        break;
    }
    *t = i;
    return 1;
}

/* d * 2^k rounded by mode (codes of @P@round_up) and clamped into the signed
   range of bits bits (2..64); NaN gives 0. */
@P@FAST long long @P@dround(double d, int k, int mode, int bits)
{
    @P@u64 m, lim = ((@P@u64)1) << (bits - 1);
    int e, neg = d < 0, cls, big = 0;
    long long t;
    if (bits <= 63 && @P@dquick(d, k, mode, &t)) {
        long long hi = (long long)(lim - 1u);
        return t > hi ? hi : (t < -hi - 1 ? -hi - 1 : t);
    }
    if (bits > 63 && @P@dquick(d, k, mode, &t))
        return t; /* |t| < 2^62 */
    if (d != d || d == 0)
        return 0;
    if (d - d != 0) { /* infinite */
        big = 1;
        m = 0;
    } else {
        @P@dsplit(d, &m, &e);
        e += k;
        if (e >= 0) {
            big = @P@bitlen(m) + e > 64;
            m = big ? 0 : m << e;
        } else {
            cls = @P@shr64(&m, -e, 0);
            if (@P@round_up(neg, m, cls, mode))
                ++m;
        }
    }
    if (neg)
        return (big || m >= lim) ? -(long long)(lim - 1u) - 1 : -(long long)m;
    return (big || m > lim - 1u) ? (long long)(lim - 1u) : (long long)m;
}
