/* A float helper that no input reaches keeps its floating-point body, and
 * it calls a helper that live code converts: the converted helper's value
 * has to come back to the floating-point caller as a plain number.
 * Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 6

static float mix(float a)
{
    return 0.75f * a - 0.125f;
}

static float rare(float a, float b)
{
    return mix(a * b) + b;
}

void blend(const float *x, float *y, int n)
{
    int i;
    for (i = 0; i < n; i++) {
        if (i > 100)
            y[i] = rare(x[i], 0.5f);
        else
            y[i] = mix(x[i]);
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
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 4) - 0.3f;
    blend(x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
