/* The negation of a clamp to a literal, itself a branch of ?:. Prints
 * "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void fold(const double *x, double *y, double gain)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = (i % 3 == 1) ? -gain : -(x[i] > 0.375 ? 0.375 : x[i]);
}

/* 0 while every value is a number. */
int evaluate(const double *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    double x[LEN], y[LEN], gain = 0.6;
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25 * (i % 4) - 0.1;
    fold(x, y, gain); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
