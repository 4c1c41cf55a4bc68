/* A volatile coefficient table read by a module, directly and through a
 * pointer walking it. Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 5

volatile float coef[LEN] = {0.5f, -0.25f, 0.125f, 0.75f, -0.5f};

void weigh_taps(const float *x, float *y)
{
    volatile const float *p = &coef[0];
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * *p++ + coef[LEN - 1 - i] * 0.5f;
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
        x[i] = 0.3f * (float)(i % 3) - 0.25f;
    weigh_taps(x, y); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
