/* Math calls in the branches of ?: whose arguments are computed in place
 * (a negation, a sum of a product and a literal). Prints "y <value>" per
 * output. */
#include <stdio.h>
#include <math.h>

#define LEN 8

void curve(const double *x, double *y)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = (i & 1) ? sqrt(x[i] * x[i] + 0.5) : atan(-x[i]);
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
    double x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.4 * (i % 5) - 0.9;
    curve(x, y); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
