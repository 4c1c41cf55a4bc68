/* An int chosen by nested ?: inside converted arithmetic. Prints
 * "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void weigh(const double *x, double *y, int n)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] + 0.25 * ((n > 3 && i % 2 == 1) ? ((i < 4) ? i : 1) : 2)
               + 0.125 * ((i < 2) ? 3 : ((i > 4) ? i : 0));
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
        x[i] = 0.2 * (i % 3) - 0.3;
    weigh(x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
