/* Quantisation without the math library: the generated program is linked
 * with -lm in front of this library, where the linker may already have
 * dropped it, so every rounding here is done with integer conversions. */
#include "quantise.h"

#include <stdint.h>
#include <stdio.h>

/* Turns a value into what a fixed-point format would hold, and answers how many bits a format
   would need for given data. bvne_format decodes a record into a BvneFormat, which the other
   public functions take by pointer and leave unchanged. bvne_quantise scales the value so that one
   step of the format becomes 1, rounds to an integer, wraps or saturates it against integer
   limits, and scales back. The two search functions try bit counts upwards and return the first
   that fits. There is no shared state, so calls may come in any order. */
#define TWO_63 9223372036854775808.0L

/* Repeated doubling or halving stays exact, because it changes just the exponent of the long
   double; a negative n gives a fraction, so -2 yields 0.25. */
static long double power_of_two(int n) {
    long double p = 1.0L;
    for (; n > 0; --n) p *= 2.0L;
    for (; n < 0; ++n) p /= 2.0L;
    return p;
}

/* NaN is the one value that differs from itself; infinity is found because infinity minus infinity
   is NaN. Both tests need the compiler to keep IEEE semantics. */
static int is_nan(long double x) { return x != x; }
static int is_infinite(long double x) { return !is_nan(x) && x - x != x - x; }

/* Any long double of magnitude 2^63 or more is an integer already. */
static long double truncate_toward_zero(long double t) {
    /* The cast below is undefined outside the int64_t range, hence this early return. NaN would
       slip past both comparisons, so callers must sort it out first, as bvne_quantise does. */
    if (t >= TWO_63 || t <= -TWO_63) return t;
    return (long double)(int64_t)t;
}

/* For t = -2.5, n is -2 and fraction -0.5: 'r' gives -3, 'e' gives -2, 'c' gives -2, 'f' gives -3,
   and any other letter truncates to -2. */
static long double round_by_mode(long double t, char mode) {
    long double n = truncate_toward_zero(t);
    long double fraction = t - n; /* exact */
    long double away = t < 0 ? -1.0L : 1.0L;
    long double magnitude = fraction < 0 ? -fraction : fraction;
    switch (mode) {
    case 'r': return magnitude >= 0.5L ? n + away : n;
    case 'e':
        if (magnitude > 0.5L) return n + away;
        if (magnitude == 0.5L) {
            /* A tie goes to the even neighbour: n is odd when halving, truncating and doubling
               does not give it back. 2.5 stays 2, 3.5 becomes 4. */
            long double half = truncate_toward_zero(n / 2.0L);
            return half * 2.0L != n ? n + away : n;
        }
        return n;
    case 'c': return fraction > 0 ? n + 1.0L : n;
    case 'f': return fraction < 0 ? n - 1.0L : n;
    default: return n;
    }
}

BvneFormat bvne_format(int integer_bits, int fraction_bits, const char *word) {
    BvneFormat f;
    f.integer_bits = integer_bits;
    f.fraction_bits = fraction_bits < 0 ? 0 : fraction_bits;
    f.is_integer = fraction_bits < 0;
    f.is_unsigned = word && word[0] == 'u';
    /* Each letter is read after the ones before it are known to be present, so a short word such
       as "-" is never read past its end. Missing letters fall back to signed, truncating and
       wrapping. */
    f.rounding = word && word[0] && word[1] && word[1] != '-' ? word[1] : 't';
    f.overflow = word && word[0] && word[1] && word[2] == 's' ? 's' : 'i';
    return f;
}

int bvne_width(const BvneFormat *format) {
    int width = format->is_integer ? format->integer_bits : format->integer_bits + format->fraction_bits;
    /* The cap shortens the range, not the resolution, since bvne_quantise still scales by the full
       fraction_bits. */
    return width > 64 ? 64 : width;
}

long double bvne_quantise(const BvneFormat *format, long double x, int *overflowed) {
    int width = bvne_width(format);
    int lsb = format->is_integer ? 0 : format->fraction_bits;
    long double scale, low, high, n;
    *overflowed = 0;
    if (width <= 0) return x;
    scale = power_of_two(lsb);
    /* The limits are counted in steps of the format, not in real units. For s3.13 the width is 16,
       so low is -32768 and high 32767, which stand for -4 and about 3.99988. */
    low = format->is_unsigned ? 0.0L : -power_of_two(width - 1);
    high = format->is_unsigned ? power_of_two(width) - 1.0L : power_of_two(width - 1) - 1.0L;
    if (is_nan(x) || is_infinite(x)) {
        *overflowed = 1;
        if (is_nan(x)) return 0.0L;
        /* An infinity takes the nearest limit even in a wrapping format, as there is no remainder
           to wrap. */
        return (x < 0 ? low : high) / scale;
    }
    n = round_by_mode(x * scale, format->is_integer ? 't' : format->rounding);
    if (n < low || n > high) {
        *overflowed = 1;
        if (format->overflow == 's') {
            n = n < low ? low : high;
        } else {
            long double span = power_of_two(width);
            /* Wrapping removes whole spans. For s8, 200 gives k = 328 / 256 = 1 and n = -56. Below
               the range truncation stops one span short: -129 gives k = 0, and the next test adds
               256 to reach 127. */
            long double k = truncate_toward_zero((n - low) / span);
            n -= k * span;
            if (n < low) n += span;
            if (n > high) n -= span;
        }
    }
    return n / scale;
}

/* The top of the range lies one step below the power of two. With two fraction bits, signed, 3.75
   fits 3 integer bits but 3.9 needs 4. If nothing up to 199 fits, the result is 200. */
int bvne_bits_for_range(const BvneFormat *format, long double low, long double high) {
    int bits;
    long double step = format->is_integer ? 1.0L : power_of_two(-format->fraction_bits);
    for (bits = 1; bits < 200; ++bits) {
        long double top = format->is_unsigned ? power_of_two(bits) - step : power_of_two(bits - 1) - step;
        long double bottom = format->is_unsigned ? 0.0L : -power_of_two(bits - 1);
        if (low >= bottom && high <= top) return bits;
    }
    return bits;
}

int bvne_fraction_bits_for(const BvneFormat *format, long double threshold) {
    /* The largest error of one quantisation: half a step when rounding to
     * nearest, a whole step otherwise. */
    int rounds = format->rounding == 'r' || format->rounding == 'e';
    int bits;
    /* A negative result means steps larger than 1. For a threshold of 0.01, rounding to nearest
       needs 6 bits (error 2^-7) and truncation 7; a threshold of 0 is never met and gives 200. */
    for (bits = -64; bits < 200; ++bits) {
        long double error = power_of_two(-bits - (rounds ? 1 : 0));
        if (error <= threshold) return bits;
    }
    return bits;
}

void bvne_format_text(const BvneFormat *format, char *buffer, int size) {
    char sign = format->is_unsigned ? 'u' : 's';
    if (bvne_width(format) <= 0)
        snprintf(buffer, (size_t)size, "-");
    else if (format->is_integer)
        snprintf(buffer, (size_t)size, "%c%d", sign, format->integer_bits);
    else
        snprintf(buffer, (size_t)size, "%c%d.%d", sign, format->integer_bits, format->fraction_bits);
}
