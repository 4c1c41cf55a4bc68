/* Converted: y = k * x + 0.125 with the shared volatile gain. */
#include "gain.h"

volatile float k = 0.75f;

void scale(const float *x, float *y, int n)
{
    int i;
    for (i = 0; i < n; i++)
        y[i] = k * x[i] + 0.125f;
}
