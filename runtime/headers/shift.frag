/* ---- rounding shifts of two's complement integers (prefix @P@) ----
   The generated code passes constant counts and widths, so after inlining
   only the arithmetic of one rounding rule is left: two's complement shifts
   and a correction from the dropped bits, as a hand-written shift would be. */
/* 1 where the compiler can tell that c holds: the code for the other case
   is then left out. */
#if defined(__GNUC__) || defined(__clang__)
#define @P@KNOWN(c) (__builtin_constant_p(c) && (c))
#else
#define @P@KNOWN(c) 0
#endif

/* x / 2^n rounded by mode for a signed type T and 0 < n < its width - 1:
   the floor shift, corrected by the dropped bits r (0 <= r < 2^n). Written
   once for int, so that int helpers stay in int, and for long long. */
#define @P@DEFINE_LSFT(name, T)                                                  \
    @P@FAST T name(T x, int n, int mode)                                         \
    {                                                                            \
        T p = (T)1 << n, q = x >> n, r = x - q * p;                              \
        if (@P@KNOWN(r == 0)) /* a multiple of 2^n, as after a mask */          \
            return q;                                                            \
        switch (mode) {                                                          \
        case 1: /* half up, or half down below zero */                           \
            return q + (r > (p >> 1) - (x >= 0));                                \
        case 2:                                                                  \
            return q + (r + (q & 1) > (p >> 1));                                 \
        case 3:                                                                  \
            return q + (r != 0);                                                 \
        case 4:                                                                  \
            return q;                                                            \
        default:                                                                 \
            return x / p; /* toward zero, as C divides */                        \
        }                                                                        \
    }
@P@DEFINE_LSFT(@P@lsft_ll, long long)
@P@DEFINE_LSFT(@P@lsft_int, int)

/* x / 2^n rounded by mode; n <= 0 gives x. */
@P@FAST long long @P@slsft(long long x, int n, int mode)
{
    if (n <= 0)
        return x;
    if (n >= 63) { /* the quotient is 0, -1 or 1 */
        int neg, cls;
        @P@u64 m = @P@mag(x, &neg);
        cls = @P@shr64(&m, n, 0);
        if (@P@round_up(neg, m, cls, mode))
            ++m;
        return neg ? -(long long)m : (long long)m;
    }
    return @P@lsft_ll(x, n, mode);
}

/* The same for an int, computed in int while the count allows. */
@P@FAST int @P@ilsft(int x, int n, int mode)
{
    if (n <= 0)
        return x;
    if (n >= @P@IBITS - 1)
        return (int)@P@slsft(x, n, mode);
    return @P@lsft_int(x, n, mode);
}

@P@FAST @P@u64 @P@ulsft(@P@u64 x, int n, int mode)
{
    @P@u64 q, r, half;
    if (n <= 0)
        return x;
    if (n >= 64)
        return @P@round_up(0, 0, x == 0 ? 0 : (n > 64 || (x >> 63) == 0 ? 1 : (x << 1 == 0 ? 2 : 3)), mode);
    q = x >> n;
    r = x & ((((@P@u64)1) << n) - 1u);
    half = ((@P@u64)1) << (n - 1);
    switch (mode) {
    case 1:
        return q + (r >= half);
    case 2:
        return q + (r + (q & 1u) > half);
    case 3:
        return q + (r != 0);
    default:
        return q;
    }
}
