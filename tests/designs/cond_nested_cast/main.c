/* A ?: inside a branch of another whose condition multiplies a counter
 * cast to double: the inner condition is computed in the formats, not in
 * double, and no double meets a fixed-point value.
 * Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void shape(float *y, int n)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = ((i > 0) ? ((double)n * 0.0625) > 1.25 ? 1.25 : ((double)n * 0.0625) : 2.0) - (double)i * 0.25;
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
    float y[LEN];
    int i, k, n;
    for (k = 0; k < 3; k++) {
        n = 10 + 12 * k;
        shape(y, n); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
    }
    return 0;
}
