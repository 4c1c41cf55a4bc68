/* Constants held in const float locals of a converted function. Prints
 * "y <value>" per sample. */
#include <stdio.h>

#define LEN 8

void blend(const float *x, float *y, int n)
{
    const float gain = 0.7f;
    const float bias = -0.13f;
    int i;
    for (i = 0; i < n; i++)
        y[i] = gain * x[i] + bias;
}

/* 1 when a value is out of any sane range (the simulation's own judge is
 * the error rate on the outputs). */
int check(const float *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(v[i] > -1000.0 && v[i] < 1000.0))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = (i * 5 - 16) / 16.0f;
    blend(x, y, LEN); //brivan module
    for (i = 0; i < LEN; i++)
        printf("y %.6f\n", y[i]);
    check(y, LEN); //brivan evFunc
    return 0;
}
