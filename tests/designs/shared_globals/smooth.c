/* A moving average with a gain, its delay line kept in globals defined in
 * main.c: converted. */
#include "globals.h"

void smooth(const float *x, float *y, int n)
{
    float acc;
    int i, k;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            history[k] = history[k - 1];
        history[0] = x[i];
        acc = 0.0f;
        for (k = 0; k < TAPS; k++)
            acc = acc + history[k];
        y[i] = gain * acc * 0.25f;
    }
    calls = calls + 1;
}
