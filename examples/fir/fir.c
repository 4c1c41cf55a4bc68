/* A small FIR low-pass filter, the example design of brivan.
 *
 * fir() is the function brivan converts to fixed point: its call in main()
 * carries the module directive. evaluate() judges the result against a
 * double-precision reference; its call carries the evFunc directive. */
#include <stdio.h>
#include <math.h>

#define TAPS 8
#define LEN 64

static const float coef[TAPS] = {
    0.0311f, 0.0854f, 0.1568f, 0.2267f, 0.2267f, 0.1568f, 0.0854f, 0.0311f,
};

void fir(const float *x, float *y, int n)
{
    float hist[TAPS]; //brivan fixedP S 16:14
    float acc;        //brivan fixedP S 24:18
    int i, k;

    for (k = 0; k < TAPS; k++)
        hist[k] = 0.0f;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            hist[k] = hist[k - 1];
        hist[0] = x[i];
        acc = 0.0f;
        for (k = 0; k < TAPS; k++)
            acc += coef[k] * hist[k];
        y[i] = acc;
    }
}

/* The filter once more in double precision: the reference. */
static void fir_reference(const float *x, double *y, int n)
{
    int i, k;
    for (i = 0; i < n; i++) {
        y[i] = 0.0;
        for (k = 0; k < TAPS && k <= i; k++)
            y[i] += (double)coef[k] * x[i - k];
    }
}

/* Signal-to-noise ratio of the result; 0 when it is good enough. */
int evaluate(const float *y, const double *ref, int n)
{
    double signal = 0.0, noise = 0.0, snr;
    int i;
    for (i = 0; i < n; i++) {
        signal += ref[i] * ref[i];
        noise += (y[i] - ref[i]) * (y[i] - ref[i]);
    }
    snr = noise > 0.0 ? 10.0 * log10(signal / noise) : 200.0;
    printf("SNR %.1f dB\n", snr > 200.0 ? 200.0 : snr);
    return snr < 40.0;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    double ref[LEN];
    int i;

    for (i = 0; i < LEN; i++)
        x[i] = 0.5f * sinf(0.2f * i) + 0.25f * sinf(2.5f * i);
    fir_reference(x, ref, LEN);
    fir(x, y, LEN); //brivan module
    evaluate(y, ref, LEN); //brivan evFunc
    for (i = 0; i < LEN; i += 8)
        printf("y[%2d] = %9.6f\n", i, y[i]);
    return 0;
}
