/* Code that never runs while profiling stays floating point and is compiled
 * out: a block with a float local of its own, and the far alternatives of a
 * nested ?:, one a counter cast to double times a constant. The converted
 * function computes in integers around them.
 * Prints "y <value>" per element and "s <value>". */
#include <stdio.h>

#define LEN 5

void shape(const float *x, float *y, float *s, int n)
{
    int i;
    float t = 0.25f;
    if (n > 8) {
        float w = (x[0] * t + 0.5f) * 0.75f;
        t = w;
    }
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * t + 0.125f * (float)i;
    *s = ((n & 1) ? (n > 4) ? x[1] : x[3] : (n % 3 != 1) ? (double)n * 0.125 : t) * 0.5;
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
    float x[LEN], y[LEN], s;
    int i, k, n;
    for (k = 0; k < 2; k++) {
        n = 5 + 2 * k;
        for (i = 0; i < LEN; i++)
            x[i] = 0.2f * (float)((i * 3 + k) % 5) - 0.45f;
        shape(x, y, &s, n); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
        printf("s %.9g\n", s);
    }
    return 0;
}
