/* Oscillator and envelope code written with macros (object-like,
 * function-like, statement macros, conditional compilation, a macro set on
 * the command line) and math library calls. */
#include <stdio.h>
#include <math.h>

#define MUL(a, b) a * b
#define SQ(x) ((x) * (x))
#define CLIP(v, lo, hi) ((v) < (lo) ? (lo) : (v) > (hi) ? (hi) : (v))
#define SWAP(a, b) do { float t_ = (a); (a) = (b); (b) = t_; } while (0)
#ifndef GAIN
#define GAIN 1.0f
#endif
#ifdef USE_FAST
#define SIN(x) (x)
#else
#define SIN(x) sinf(x)
#endif

static float osc(int n, float freq)
{
    return GAIN * SIN(2.0f * (float)M_PI * freq * n / 48.0f);
}

int main(int argc, char *argv[])
{
    float a = 3.0f, b = 4.0f;
    int n;
    double r;

    printf("%.6g %.6g\n", MUL(a + 1, b), SQ(a - b));
    SWAP(a, b);
    printf("%.6g %.6g\n", a, b);
    for (n = 0; n < 4; n++)
        printf("%.6f ", CLIP(osc(n, 3.0f), -0.5f, 0.5f));
    printf("\n");
    r = sqrt(2.0) + pow(2.0, 0.5) + fabs(-1.25) + floor(2.7) + ceil(-2.7);
    printf("%.9g %.9g %.9g\n", r, atan2(1.0, 1.0) * 4, exp(log(5.0)));
    printf("%.6g %.6g\n", sqrtf(b), fmodf(7.5f, 2.0f));
    return 0;
}
