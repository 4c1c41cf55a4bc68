/* Alternatives of ?: that compute floating-point arithmetic below their own
 * value: a product under a quotient or a sum, a negated product, a product
 * of a sum, in an initialiser, a plain assignment and inside a larger
 * expression. Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>

#define LEN 6

void shape(const float *x, float *y, float *z, float gain, int n)
{
    int i;
    float t = (0.35f * n) > 0.625f ? (0.35f * n) / 1.5 : 0.625f / 1.5;
    for (i = 0; i < LEN; i++) {
        float v = x[i];
        y[i] = v > 0.0f ? (v * gain) / 1.5f + t : -(n * 0.05f);
        z[i] = ((v * 0.5f) >= 0.0f ? (v * 0.5f) : -(v * 0.5f)) * (0.05f * n) +
               (i > 2 ? ((n * 0.125f) * gain) + 0.25f : gain * (v + 0.5f));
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
    float x[LEN], y[LEN], z[LEN], g = 0.6f;
    int i, n = LEN;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 4) - 0.3f;
    shape(x, y, z, g, n); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\nz %.9g\n", y[i], z[i]);
    return 0;
}
