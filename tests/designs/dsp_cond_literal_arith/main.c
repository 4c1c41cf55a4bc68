/* Branches of ?: that compute with literals and an int counter:
 * 0.3f * n, -(0.45f * n), x / 1.5f. Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void slope(const float *x, float *y, int n)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = (i & 1) ? 0.05f * n : (i < 3 ? -(0.04f * n) : x[i] / 1.5f);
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
        x[i] = 0.25f * (float)(i % 4) - 0.3f;
    slope(x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
