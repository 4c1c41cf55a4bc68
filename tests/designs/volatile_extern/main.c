/* A volatile float global declared extern volatile in a header and read by
 * converted code. check() judges against a double-precision copy. Prints
 * "y <value>" per sample. */
#include <stdio.h>
#include "gain.h"

/* The number of outputs more than 0.01 off the reference. */
int check(const float *y, const float *x, int n)
{
    double r, d;
    int i, bad = 0;
    for (i = 0; i < n; i++) {
        r = (double)k * x[i] + 0.125;
        d = y[i] > r ? y[i] - r : r - y[i];
        bad += d > 0.01;
    }
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * i - 0.875f;
    scale(x, y, LEN); //brivan module
    check(y, x, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
