/* Math results summed, run with rounding to nearest (-rnd r): each log,
 * sqrt, exp and atan result goes into its variable rounded, as the format
 * search assumed; truncated results would all err downwards and add up.
 * Prints "y <values>" per round. */
#include <stdio.h>
#include <math.h>

#define LEN 16

void shape(const double *x, double *y)
{
    int i;
    for (i = 0; i < LEN; i++) {
        double l = log(1.2 + x[i] * x[i]);
        double s = sqrt(0.5 + x[i] * 0.25);
        double e = exp(x[i] * 0.5);
        double a = atan(1.0 + x[i]);
        y[i] = l + s + e + a;
    }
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
    int i, r;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.13 * (double)((i * 5 + r) % 16) - 0.9;
        shape(x, y); //brivan module
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\n");
    }
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
