/* Casts that are a whole alternative of a ?: (a float made float inside a
 * double sum, an int made float, a float made double for a float value, a
 * double made float, casts of constants and of a sum, a cast in a nested
 * ?:, a float made int). Each conversion is the formats' work: no
 * floating point is left in the converted function.
 * Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>

#define LEN 4

void blend(const float *x, float *y, double *z, float g, double e, int n)
{
    int i, m;
    double t, u;
    float v, w, xi;
    for (i = 0; i < LEN; i++) {
        xi = x[i];
        t = (n > i) ? (double)0.25f : xi;
        u = (i > 1) ? (float)n : e;
        v = (i & 1) ? ((i > 2) ? (double)g : e) : xi;
        w = (i < 2) ? (float)e : (float)(g + xi);
        m = (i > 2) ? (int)(g * 4.0f) : i;
        z[i] = (((n > i) ? -g : (float)g) + t + u * 0.125) * 0.5f;
        y[i] = v * 0.5f + w + ((i == 1) ? (float)0.75 : xi) - m * 0.0625;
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
    float x[LEN], y[LEN], g;
    double e, z[LEN];
    int i, k, n;
    for (k = 0; k < 3; k++) {
        g = 0.35f + 0.125f * (float)k;
        e = 0.375 * (double)k - 0.5;
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)((i + k) % 5) - 0.4f;
        n = k + 1;
        blend(x, y, z, g, e, n); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
        for (i = 0; i < LEN; i++)
            printf("z %.9g\n", z[i]);
    }
    return 0;
}
