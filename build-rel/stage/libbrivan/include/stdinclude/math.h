/* Mathematics for designs read by the brivan front end. The constants are
 * spelled as the C library spells them; the prototypes agree with its own. */
#ifndef BRIVAN_MATH_H
#define BRIVAN_MATH_H

/* The constants carry no suffix, so they are doubles, and a float expression that uses one is
   evaluated in double unless the constant is cast. */
#define M_E 2.7182818284590452354
#define M_LOG2E 1.4426950408889634074
#define M_LOG10E 0.43429448190325182765
#define M_LN2 0.69314718055994530942
#define M_LN10 2.30258509299404568402
#define M_PI 3.14159265358979323846
/* In these names the underscore before a digit divides: M_PI_2 is pi/2 (1.5708), while M_2_PI
   below is 2/pi (0.6366). */
#define M_PI_2 1.57079632679489661923
#define M_PI_4 0.78539816339744830962
#define M_1_PI 0.31830988618379067154
#define M_2_PI 0.63661977236758134308
#define M_2_SQRTPI 1.12837916709551257390
#define M_SQRT2 1.41421356237309504880
#define M_SQRT1_2 0.70710678118654752440

/* HUGE_VAL is a double and HUGE_VALF a float; INFINITY and NAN below are floats too, and widen to
   double without changing meaning. */
#define HUGE_VAL (__builtin_huge_val())
#define HUGE_VALF (__builtin_huge_valf())
#define INFINITY (__builtin_inff())
#define NAN (__builtin_nanf(""))
/* These three tests are macros over type-generic builtins, so a float argument is judged as a
   float. A NaN compares unequal even to itself, so x == NAN cannot replace isnan(x). */
#define isnan(x) __builtin_isnan(x)
/* Gives the sign as well: 1 for plus infinity, -1 for minus infinity and 0 otherwise, so test it
   against zero and not against 1. */
#define isinf(x) __builtin_isinf_sign(x)
#define isfinite(x) __builtin_isfinite(x)

extern double acos(double x);
extern float acosf(float x);
extern double asin(double x);
extern float asinf(float x);
extern double atan(double x);
extern float atanf(float x);
extern double cos(double x);
extern float cosf(float x);
extern double sin(double x);
extern float sinf(float x);
extern double tan(double x);
extern float tanf(float x);
extern double cosh(double x);
extern float coshf(float x);
extern double sinh(double x);
extern float sinhf(float x);
extern double tanh(double x);
extern float tanhf(float x);
extern double acosh(double x);
extern float acoshf(float x);
extern double asinh(double x);
extern float asinhf(float x);
extern double atanh(double x);
extern float atanhf(float x);
extern double exp(double x);
extern float expf(float x);
extern double log(double x);
extern float logf(float x);
extern double log10(double x);
extern float log10f(float x);
extern double exp2(double x);
extern float exp2f(float x);
/* Keeps the digits that exp(x) - 1 loses to cancellation when x is near zero; log1p below does the
   same for log(1 + x). */
extern double expm1(double x);
extern float expm1f(float x);
extern double log1p(double x);
extern float log1pf(float x);
extern double log2(double x);
extern float log2f(float x);
extern double logb(double x);
extern float logbf(float x);
extern double sqrt(double x);
extern float sqrtf(float x);
extern double cbrt(double x);
extern float cbrtf(float x);
extern double ceil(double x);
extern float ceilf(float x);
extern double fabs(double x);
extern float fabsf(float x);
extern double floor(double x);
extern float floorf(float x);
/* Halves go away from zero whatever the rounding mode, so round(2.5) is 3. rint and nearbyint
   follow the current mode, which by default takes halves to even and gives 2. */
extern double round(double x);
extern float roundf(float x);
extern double trunc(double x);
extern float truncf(float x);
extern double rint(double x);
extern float rintf(float x);
extern double nearbyint(double x);
extern float nearbyintf(float x);
extern double erf(double x);
extern float erff(float x);
extern double erfc(double x);
extern float erfcf(float x);
extern double tgamma(double x);
extern float tgammaf(float x);
extern double lgamma(double x);
extern float lgammaf(float x);
/* The first argument is the ordinate, despite being called x here: atan2(1, 0) is pi/2 and
   atan2(0, 1) is 0. */
extern double atan2(double x, double y);
extern float atan2f(float x, float y);
/* The result takes the sign of the first argument: fmod(-7, 3) is -1. remainder below uses the
   nearest quotient instead, so remainder(7, 4) is 7 - 2 * 4 = -1 where fmod gives 3. */
extern double fmod(double x, double y);
extern float fmodf(float x, float y);
extern double pow(double x, double y);
extern float powf(float x, float y);
extern double hypot(double x, double y);
extern float hypotf(float x, float y);
extern double fmin(double x, double y);
extern float fminf(float x, float y);
extern double fmax(double x, double y);
extern float fmaxf(float x, float y);
extern double fdim(double x, double y);
extern float fdimf(float x, float y);
extern double copysign(double x, double y);
extern float copysignf(float x, float y);
extern double remainder(double x, double y);
extern float remainderf(float x, float y);
extern double nextafter(double x, double y);
extern float nextafterf(float x, float y);
/* Splits x into a fraction in [0.5, 1) and a power of two: 8.0 gives 0.5 with exponent 4. ldexp
   reverses it. */
extern double frexp(double x, int *exponent);
extern float frexpf(float x, int *exponent);
extern double ldexp(double x, int exponent);
extern float ldexpf(float x, int exponent);
extern double modf(double x, double *iptr);
extern float modff(float x, float *iptr);
/* Rounds once, after the addition, so the result can differ in the last bit from x * y + z. */
extern double fma(double x, double y, double z);
extern float fmaf(float x, float y, float z);
/* long is 32 bits on the i386 target, so larger results need llround. */
extern long int lround(double x);
extern long int lroundf(float x);
extern long long int llround(double x);
extern long int lrint(double x);
extern long int lrintf(float x);

#endif
