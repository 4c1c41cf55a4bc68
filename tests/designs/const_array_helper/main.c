/* A module hands its const array parameter to a helper that also reads the
 * module's wider results, so the helper's parameter has another format than
 * the array, which cannot be realigned in place. Prints "y <y...>" and
 * "out <out>". */
#include <stdio.h>

#define LEN 4

static float pick(const float *v)
{
    return v[3];
}

void step(const float x[LEN], float *y, float *out)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = pick(x) * 8.0f;
    *out = pick(y) * 0.125f;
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
    float x[LEN], y[LEN], out = 0.0f;
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.03f * (float)i - 0.02f;
    step(x, y, &out); //brivan module
    printf("y %.9g %.9g %.9g %.9g\n", y[0], y[1], y[2], y[3]);
    printf("out %.9g\n", out);
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
