/* ---- integer core (private, prefix @P@) ---- */
#if defined(__GNUC__) || defined(__clang__)
#define @P@FN static __inline__ __attribute__((unused))
/* Forms whose tests fold away when their counts, widths and modes are constants: always inlined. */
#define @P@FAST static __inline__ __attribute__((always_inline, unused))
#else
#define @P@FN static
#define @P@FAST static
#endif

typedef unsigned long long @P@u64;

/* A right shift drops a part of the magnitude. Its class, measured in units of
   the last place kept: 0 nothing, 1 less than half, 2 exactly half, 3 more. */

/* 1 when a magnitude whose dropped part has class cls must grow by one unit.
   Modes: 0 toward zero, 1 nearest with ties away from zero, 2 nearest with ties
   to even, 3 toward plus infinity, 4 toward minus infinity; others act as 0. */
@P@FN int @P@round_up(int neg, @P@u64 kept, int cls, int mode)
{
    if (cls == 0)
        return 0;
    switch (mode) {
    case 1: return cls >= 2;
    case 2: return cls == 3 || (cls == 2 && (kept & 1u) != 0);
    case 3: return !neg;
    case 4: return neg;
    default: return 0;
    }
}

/* *m >>= sh (sh <= 0 changes nothing); returns the class of the dropped part,
   where cls is the class of a part already below the last place of *m. */
@P@FN int @P@shr64(@P@u64 *m, int sh, int cls)
{
    @P@u64 v = *m;
    int half, rest;
    if (sh <= 0)
        return cls;
    if (sh > 64) {
        *m = 0;
        return (v != 0 || cls != 0) ? 1 : 0;
    }
    half = (int)((v >> (sh - 1)) & 1u);
    rest = cls != 0 || (v & ((((@P@u64)1) << (sh - 1)) - 1u)) != 0;
    *m = sh == 64 ? 0 : v >> sh;
    return half ? (rest ? 3 : 2) : (rest ? 1 : 0);
}

/* The mask of the low bits bits (1..64). */
@P@FN @P@u64 @P@mask(int bits)
{
    return bits >= 64 ? ~(@P@u64)0 : (((@P@u64)1) << bits) - 1u;
}

/* The low bits bits of u (1..64) read as a two's complement number. */
@P@FN long long @P@sext(@P@u64 u, int bits)
{
#if defined(__GNUC__) || defined(__clang__)
    /* these convert unsigned to signed modulo 2^64 and shift signed values
       arithmetically: one shift pair */
    return (long long)(u << (64 - bits)) >> (64 - bits);
#else
    @P@u64 m = @P@mask(bits);
    @P@u64 sign = ((@P@u64)1) << (bits - 1);
    u &= m;
    if (bits < 64) /* flipping the sign bit leaves a value below 2^63: no branch on the value */
        return (long long)(u ^ sign) - (long long)sign;
    if ((u & sign) != 0)
        return -(long long)((~u) & m) - 1;
    return (long long)u;
#endif
}

/* Magnitude and sign of a signed value. */
@P@FN @P@u64 @P@mag(long long x, int *neg)
{
    *neg = x < 0;
    return x < 0 ? 0u - (@P@u64)x : (@P@u64)x;
}

/* Number of significant bits of v. */
@P@FN int @P@bitlen(@P@u64 v)
{
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

/* Class of the fraction r/b (r < b). */
@P@FN int @P@remcls(@P@u64 r, @P@u64 b)
{
    if (r == 0)
        return 0;
    if (r < b - r)
        return 1;
    return r == b - r ? 2 : 3;
}
