/* An 8-tap FIR filter for narrow words (-max 16, -max 20): coefficients
 * and delay line fit 16 bits, the accumulator carries a fixedP directive
 * wider than that. Products of two 16-bit values and sums into the wide
 * accumulator must keep the precision the simulation verified. Prints
 * "y <value>" per sample. */
#include <stdio.h>

#define TAPS 8
#define LEN 48

static const float coef[TAPS] = {
    0.03125f, 0.0859375f, 0.15625f, 0.2265625f, 0.2265625f, 0.15625f, 0.0859375f, 0.03125f,
};

void fir(const float *x, float *y, int n)
{
    float hist[TAPS];
    float acc; //brivan fixedP S 24:18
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

/* 1 when an output is out of any sane range. */
int check(const float *y, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(y[i] > -4.0f && y[i] < 4.0f))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    unsigned seed = 2024u;
    int i;

    /* a slow square wave with noise, on a grid of 1/1024 */
    for (i = 0; i < LEN; i++) {
        seed = seed * 1103515245u + 12345u;
        x[i] = ((i / 6) % 2 ? 0.5f : -0.5f) + (float)((int)((seed >> 16) & 255) - 128) / 1024.0f;
    }
    fir(x, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.6f\n", y[i]);
    return 0;
}
