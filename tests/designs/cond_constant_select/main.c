/* Nested conditionals whose inner condition folds to a constant and whose
 * alternatives are floating literals: the literal chosen keeps its fraction
 * and sign (0.375 is not the integer 0), whichever alternative is taken.
 * Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>

#define LEN 6

static float pick(float a, int steps)
{
    return (steps > 0) ? (-0.375f) >= 0.0f ? (-0.375f) : -(-0.375f) : a;
}

static float pick_negative(float a, int steps)
{
    return (steps > 1) ? (0.25f > 0.0f ? -0.625f : 0.625f) : a;
}

void shape(const float *x, float *y, float *z)
{
    int i;
    for (i = 0; i < LEN; i++) {
        y[i] = x[i] * pick(x[i], i);
        z[i] = x[i] + pick_negative(x[i], i);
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
    for (k = 0; k < 3; k++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)((i + k) % 5) - 0.5f + 0.125f * (float)k;
        shape(x, y, z); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
        for (i = 0; i < LEN; i++)
            printf("z %.9g\n", z[i]);
    }
    return 0;
}
