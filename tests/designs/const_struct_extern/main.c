/* A const struct global declared extern const in a header and read by
 * converted code. check() judges against a double-precision copy. Prints
 * "y <value>" per sample. */
#include <stdio.h>
#include "gains.h"

/* 0 when every output is within 1% of the reference's peak. */
int check(const float *y, const float *x, int n)
{
    double peak = 0.0, worst = 0.0, r, d;
    int i;
    for (i = 0; i < n; i++) {
        r = (double)g.a * x[i] + g.b;
        if ((r < 0 ? -r : r) > peak) peak = r < 0 ? -r : r;
        d = y[i] - r;
        if ((d < 0 ? -d : d) > worst) worst = d < 0 ? -d : d;
    }
    return worst > 0.01 * peak;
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
