/* Conditionals whose branches call a converted helper (the call's result
 * reaches the conditional through a temporary assigned in place). Prints
 * "y <value>" per output. */
#include <stdio.h>

#define LEN 6

static double soften(double a)
{
    return a * 0.5 + 0.25;
}

void shape(const double *x, double *y)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = (i & 1) ? x[i] : soften(x[i]);
    y[0] = x[1] > 0.0 ? soften(x[1]) : soften(-x[1]);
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
        x[i] = 0.3 * (i % 3) - 0.45;
    shape(x, y); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
