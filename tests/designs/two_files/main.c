/* Drives the filter of filter.c; calls across the files. Its header brings
 * <math.h>, which this file does not include itself. */
#include <stdio.h>
#include "filter.h"

static int clamp(int v)
{
    return v > 100 ? 100 : v;
}

int main(int argc, char *argv[])
{
    fir_state s;
    float in[6] = {1, 0.5f, -0.5f, 2, -2, 0};
    int n;

    fir_init(&s, g_default);
    for (n = 0; n < 6; n++)
        printf("%.9g ", fir_step(&s, in[n]));
    printf("\n%d %d %.6g %.6g\n", g_calls, clamp(250), db(10.0f), sqrtf(2.0f));
    return 0;
}
