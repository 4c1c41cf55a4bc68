/* Branches of ?: that are themselves cast to float or double: a product of
 * a counter and a literal, a product of two floats, an element and a double
 * cast of a cast. The cast is the formats' work; the value behind it is
 * converted as any other branch.
 * Prints "y <values>" and "z <values>" per call. */
#include <stdio.h>

#define LEN 5

void ramp(const float *x, float *y, float *z, int n)
{
    int i;
    for (i = 0; i < LEN; i++) {
        y[i] = (double)((n > 4) ? (double)(n * 0.375f) : (float)(0.3f * i)) * 0.5f;
        z[i] = x[i] > 0.1f ? (float)(double)x[i] : (double)(x[i] * x[(i + 1) % LEN]);
    }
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
    float x[LEN], y[LEN], z[LEN];
    int i, n;
    for (i = 0; i < LEN; i++)
        x[i] = 0.3f * (float)i - 0.5f;
    for (n = 4; n < 6; n++) {
        ramp(x, y, z, n); //brivan module
        evaluate(y, LEN); //brivan evFunc
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\nz");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", z[i]);
        printf("\n");
    }
    return 0;
}
