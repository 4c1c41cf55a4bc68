/* Fixed-point formats of the bit-size error file and the quantisation the
 * simulation applies to them: scale, round by mode, wrap or saturate. */
#ifndef BVNE_QUANTISE_H
#define BVNE_QUANTISE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int integer_bits;  /* with the sign bit */
    int fraction_bits; /* ignored for integers */
    int is_integer;    /* an integer record: truncated, W = integer bits */
    int is_unsigned;
    char rounding;     /* t r e c f */
    char overflow;     /* i wraps, s saturates */
} BvneFormat;

/* The format of a record: I and F of its line (F -1 for an integer record)
 * and its word of sign, rounding and overflow letters. */
BvneFormat bvne_format(int integer_bits, int fraction_bits, const char *word);

/* The width in bits; 0 or less means the value is kept as it is. */
int bvne_width(const BvneFormat *format);

/* The value the format holds for x; *overflowed tells whether x lay outside
 * its range (a value the format cannot take at all counts too). */
long double bvne_quantise(const BvneFormat *format, long double x, int *overflowed);

/* Integer bits the format needs to hold every value of [low, high]. */
int bvne_bits_for_range(const BvneFormat *format, long double low, long double high);

/* Fraction bits that keep one quantisation within the threshold. */
int bvne_fraction_bits_for(const BvneFormat *format, long double threshold);

/* "s3.13", "u8" (integer), "-" when the width is 0 or less. */
void bvne_format_text(const BvneFormat *format, char *buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
