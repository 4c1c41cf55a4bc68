/* A quotient whose value barely reaches the output: the error rate alone
 * would let its divisor (0.375 to 0.43) lose every fraction bit and become 0.
 * Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void damp(const float *x, float *y, float gain)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * gain + (gain / (0.375f + 0.25f * x[i] * x[i])) * 0.00005f;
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
    float x[LEN], y[LEN], g = 0.6f;
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 4) - 0.3f;
    damp(x, y, g); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
