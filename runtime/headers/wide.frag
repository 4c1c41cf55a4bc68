/* ---- exact multiword magnitudes (private, prefix @P@): @NL@ limbs of 64 bits ---- */
#if defined(__SIZEOF_INT128__) && !defined(@NO128@)
#define @P@HAVE128 1
__extension__ typedef unsigned __int128 @P@u128;
#endif

typedef struct {
    @P@u64 w[@NL@];
} @P@wide;

@P@FN void @P@wset(@P@wide *r, @P@u64 hi, @P@u64 lo)
{
    int i;
    r->w[0] = lo;
    r->w[1] = hi;
    for (i = 2; i < @NL@; ++i)
        r->w[i] = 0;
}

/* Number of significant bits. */
@P@FN int @P@wbits(const @P@wide *a)
{
    int i;
    for (i = @NL@ - 1; i >= 0; --i)
        if (a->w[i] != 0)
            return 64 * i + @P@bitlen(a->w[i]);
    return 0;
}

@P@FN int @P@wcmp(const @P@wide *a, const @P@wide *b)
{
    int i;
    for (i = @NL@ - 1; i >= 0; --i)
        if (a->w[i] != b->w[i])
            return a->w[i] < b->w[i] ? -1 : 1;
    return 0;
}

/* r = a + b; r may be a or b. */
@P@FN void @P@wadd(@P@wide *r, const @P@wide *a, const @P@wide *b)
{
    @P@u64 carry = 0, s;
    int i;
    for (i = 0; i < @NL@; ++i) {
        s = a->w[i] + carry;
        carry = s < carry;
        r->w[i] = s + b->w[i];
        carry += r->w[i] < s;
    }
}

/* r = a - b for a >= b; r may be a or b. */
@P@FN void @P@wsub(@P@wide *r, const @P@wide *a, const @P@wide *b)
{
    @P@u64 borrow = 0, d, x;
    int i;
    for (i = 0; i < @NL@; ++i) {
        x = a->w[i];
        d = x - b->w[i];
        r->w[i] = d - borrow;
        borrow = (x < b->w[i]) | (d < borrow);
    }
}

/* r <<= n (n >= 0); bits beyond the top limb are lost. */
@P@FN void @P@wshl(@P@wide *r, int n)
{
    int q = n / 64, s = n % 64, i;
    for (i = @NL@ - 1; i >= 0; --i) {
        @P@u64 v = 0;
        if (i - q >= 0) {
            v = r->w[i - q] << s;
            if (s != 0 && i - q - 1 >= 0)
                v |= r->w[i - q - 1] >> (64 - s);
        }
        r->w[i] = v;
    }
}

/* r >>= sh (sh <= 0 changes nothing); returns the class of the dropped part
   (cls: the class of a part already below the last place). */
@P@FN int @P@wshr(@P@wide *r, int sh, int cls)
{
    int q, s, i, half, rest;
    if (sh <= 0)
        return cls;
    if (sh > 64 * @NL@) {
        rest = cls != 0 || @P@wbits(r) != 0;
        @P@wset(r, 0, 0);
        return rest ? 1 : 0;
    }
    q = (sh - 1) / 64;
    s = (sh - 1) % 64;
    half = (int)((r->w[q] >> s) & 1u);
    rest = cls != 0 || (r->w[q] & ((((@P@u64)1) << s) - 1u)) != 0;
    for (i = 0; i < q; ++i)
        rest = rest || r->w[i] != 0;
    q = sh / 64;
    s = sh % 64;
    for (i = 0; i < @NL@; ++i) {
        @P@u64 v = 0;
        if (i + q < @NL@) {
            v = r->w[i + q] >> s;
            if (s != 0 && i + q + 1 < @NL@)
                v |= r->w[i + q + 1] << (64 - s);
        }
        r->w[i] = v;
    }
    return half ? (rest ? 3 : 2) : (rest ? 1 : 0);
}

/* r += 1 */
@P@FN void @P@winc(@P@wide *r)
{
    int i;
    for (i = 0; i < @NL@; ++i)
        if (++r->w[i] != 0)
            break;
}

/* The 128-bit product of a and b. */
@P@FN void @P@mul64(@P@u64 a, @P@u64 b, @P@u64 *hi, @P@u64 *lo)
{
#ifdef @P@HAVE128
    @P@u128 p = (@P@u128)a * b;
    *hi = (@P@u64)(p >> 64);
    *lo = (@P@u64)p;
#else
    @P@u64 al = a & 0xffffffffu, ah = a >> 32, bl = b & 0xffffffffu, bh = b >> 32;
    @P@u64 ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    @P@u64 mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    *lo = (ll & 0xffffffffu) | (mid << 32);
    *hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
#endif
}

/* (hi:lo) / b for hi < b; the remainder goes to *rem. */
@P@FN @P@u64 @P@div128(@P@u64 hi, @P@u64 lo, @P@u64 b, @P@u64 *rem)
{
#ifdef @P@HAVE128
    @P@u128 n = ((@P@u128)hi << 64) | lo;
    *rem = (@P@u64)(n % b);
    return (@P@u64)(n / b);
#else
    @P@u64 q = 0, top;
    int i;
    for (i = 63; i >= 0; --i) {
        top = hi >> 63;
        hi = (hi << 1) | ((lo >> i) & 1u);
        q <<= 1;
        if (top != 0 || hi >= b) {
            hi -= b;
            q |= 1u;
        }
    }
    *rem = hi;
    return q;
#endif
}

/* q = a / b (b != 0); returns the remainder. q may be a. */
@P@FN @P@u64 @P@wdiv(@P@wide *q, const @P@wide *a, @P@u64 b)
{
    @P@u64 r = 0;
    int i;
    for (i = @NL@ - 1; i >= 0; --i)
        q->w[i] = @P@div128(r, a->w[i], b, &r);
    return r;
}
