/* A literal argument of a math call (atan2(-0.65, ...)): the call must take
 * the constant at the format the search gave it, the value it judged the
 * output with, not the literal's exact value. Prints "y <values>". */
#include <stdio.h>
#include <math.h>

#define LEN 12

void shape(const double *x, double *y)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = atan2(-0.65, 1.1 + fabs(x[i]));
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
        x[i] = 0.07 * (double)((i * 5) % 12) - 0.4;
    shape(x, y); //brivan module
    printf("y");
    for (i = 0; i < LEN; i++)
        printf(" %.9g", y[i]);
    printf("\n");
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
