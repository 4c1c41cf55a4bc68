/* Converted: y = a * x + b with the constants of the shared const struct. */
#include "gains.h"

const struct gains g = {0.75f, 0.125f};

void scale(const float *x, float *y, int n)
{
    int i;
    for (i = 0; i < n; i++)
        y[i] = g.a * x[i] + g.b;
}
