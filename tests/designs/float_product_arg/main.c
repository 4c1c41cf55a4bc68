/* A float helper given a float product as its argument: the front end
 * computes float arithmetic in double, so the argument is a double value
 * handed to a float parameter. Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 6

static float blend(float a, float b)
{
    return a * 0.5f + b;
}

void mixdown(const float *x, float *y)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = blend(x[i], x[i] * 0.75f);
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
        x[i] = 0.25f * (float)(i % 4) - 0.4f;
    mixdown(x, y); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
