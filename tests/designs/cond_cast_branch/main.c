/* A branch of ?: that is a product of a counter cast to float: the
 * conversion computes it into a temporary, the cast is the formats' work.
 * Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 8

void ramp(const float *x, float *y, int n)
{
    int i;
    for (i = 0; i < n; i++)
        y[i] = x[i] < (float)i * 0.25f ? (float)i * 0.25f : x[i];
}

/* 0 while every value is a number. */
int evaluate(const float *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.3f * (float)(i % 5) - 0.2f;
    ramp(x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
