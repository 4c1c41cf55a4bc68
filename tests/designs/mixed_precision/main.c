/* float and double mixed in converted code: in one expression, in the
 * values helper functions return (a float function returning a double
 * expression, a double function computing on floats) and in the arguments
 * they take (a double and an unsigned passed where a float and an int are
 * expected). Prints "y <v>" per sample. */
#include <stdio.h>

#define LEN 12

static float half(float v)
{
    return v * 0.5f;
}

/* A float function returning a double expression. */
static float blend(float a, double w)
{
    return a * w + (1.0 - w) * 0.25;
}

static double energy(float a, float b)
{
    return (double)a * a + b * (double)b;
}

static float shifted(float v, int steps)
{
    return v / (float)(1 << steps);
}

void mix(const float *x, double *y, int n)
{
    int i;
    unsigned k;
    float prev = 0.0f;
    for (i = 0; i < n; i++) {
        double d = half(x[i]) * 2.0;
        float f = blend(half(d + 0.5), 0.375);
        k = i % 3;
        y[i] = d * 0.5f + f - energy(prev, x[i]) * 0.125 + shifted(x[i], k);
        prev = x[i];
    }
}

/* 0 while the output stays bounded. */
int check(const double *y, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += y[i] > 8.0 || y[i] < -8.0;
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN];
    double y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.75f - 0.125f * (float)(i % 5) + 0.0625f * (float)(i % 2);
    mix(x, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
