/* Math results assigned to outputs that round (-rnd r): each result is
 * rounded once at its output's fraction, as simulated; truncated first, it
 * errs by up to a whole step where the widths allow half of one.
 * Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>
#include <math.h>

#define LEN 8

void shape(const float *x, float *y, float *z)
{
    int i;
    for (i = 0; i < LEN; i++) {
        y[i] = exp(x[i] * 0.5f);
        z[i] = sqrt(x[i] + 1.0f);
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
    int i, k;
    for (k = 0; k < 6; k++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.0371f * (float)((i * 7 + k * 5 + 1) % 23) - 0.41f;
        shape(x, y, z); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
        for (i = 0; i < LEN; i++)
            printf("z %.9g\n", z[i]);
    }
    return 0;
}
