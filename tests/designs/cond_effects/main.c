/* A conditional statement whose alternatives have effects: a helper that
 * advances a state, a quotient guarded against a zero divisor and an element
 * guarded against the end of its array. Only the chosen alternative may run.
 * Prints "y <v>" per sample. */
#include <stdio.h>

#define LEN 8

static float take(float *s)
{
    *s = *s * 0.5f + 0.25f;
    return *s;
}

void pick(const float *x, const int *d, float *y, int n)
{
    float s = 1.0f, v;
    int i, q;
    for (i = 0; i < n; i++) {
        v = x[i] > 0.0f ? take(&s) : x[i] * 0.75f;
        q = d[i] != 0 ? 12 / d[i] : 0;
        y[i] = v + (float)q * 0.0625f + (i + 1 < n ? x[i + 1] : 0.0f);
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
    float x[LEN], y[LEN];
    int d[LEN], i;
    for (i = 0; i < LEN; i++) {
        x[i] = 0.25f * (float)(i % 3) - 0.125f;
        d[i] = i % 3 - 1;
    }
    pick(x, d, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
