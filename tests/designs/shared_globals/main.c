/* Two files sharing globals through globals.h: main.c defines them, sets the
 * gain between two blocks of samples and calls smooth() (in smooth.c) on
 * each; the delay line carries over from one block to the next. check()
 * judges against a double-precision copy. Prints "y1 <value>" and
 * "y2 <value>" per sample. */
#include <stdio.h>
#include "globals.h"

#define LEN 16

float gain = 1.5f;
float history[TAPS];
int calls;

static void reference(const float *x, double *y, int n, double g, double *h)
{
    double acc;
    int i, k;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            h[k] = h[k - 1];
        h[0] = x[i];
        acc = 0.0;
        for (k = 0; k < TAPS; k++)
            acc += h[k];
        y[i] = g * acc * 0.25;
    }
}

/* 0 when every output is within 1% of the reference's peak. */
int check(const float *y, const double *ref, int n)
{
    double peak = 0.0, worst = 0.0, d;
    int i;
    for (i = 0; i < n; i++) {
        d = ref[i] < 0 ? -ref[i] : ref[i];
        if (d > peak) peak = d;
        d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > worst) worst = d;
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float x[LEN], y1[LEN], y2[LEN];
    double r1[LEN], r2[LEN], h[TAPS] = {0.0, 0.0, 0.0, 0.0};
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.125f * (i % 5) - 0.25f;
    reference(x, r1, LEN, 1.5, h);
    reference(x, r2, LEN, 0.75, h);
    smooth(x, y1, LEN); //brivan module
    check(y1, r1, LEN); //brivan evFunc
    gain = 0.75f;
    smooth(x, y2, LEN); //brivan module
    check(y2, r2, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y1 %.9g\n", y1[i]);
    for (i = 0; i < LEN; i++)
        printf("y2 %.9g\n", y2[i]);
    printf("calls %d\n", calls);
    return 0;
}
