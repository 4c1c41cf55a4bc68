/* Conditionals inside larger expressions whose alternatives may only run
 * when chosen: a quotient guarded against a zero divisor, a helper that
 * advances a state, and a nested conditional that guards the start of an
 * array. Prints "y <v>" per sample. */
#include <stdio.h>

#define LEN 8

static float acc(float *s, float v)
{
    *s = *s * 0.5f + v;
    return *s;
}

void mix(const float *x, const float *d, float *y, int n)
{
    float s = 0.25f;
    int i;
    for (i = 0; i < n; i++) {
        y[i] = x[i] * 0.5f + (d[i] != 0.0f ? x[i] / d[i] : 0.0f) * 0.125f;
        y[i] = y[i] + 0.25f * (x[i] > 0.0f ? acc(&s, x[i]) : (i > 0 ? x[i - 1] : 0.5f));
    }
}

/* 0 while the output stays bounded. */
int check(const float *y, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += y[i] > 8.0f || y[i] < -8.0f;
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], d[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++) {
        x[i] = 0.25f * (float)(i % 3) - 0.125f;
        d[i] = 2.0f * (float)(i % 4) - 2.0f;
    }
    mix(x, d, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
