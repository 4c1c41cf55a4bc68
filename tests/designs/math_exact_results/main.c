/* ldexp and fabs results go into their variables by the variables' own
 * rounding (truncation by default), as the format search computed them;
 * results rounded to nearest inside the math functions gave other values
 * than the ones judged, and out went past the error rate.
 * Prints "io <values>" and "out <value>" per round. */
#include <stdio.h>
#include <math.h>

#define LEN 4
#define ROUNDS 3

static const double coef[LEN] = {-0.25, 1.0, -0.25, 0.0};

void filter(const double x[], double *io, double *out, int n)
{
    int i;
    double t = (0.35 * n + io[0]) * 0.125;
    t = (t > 0.35 ? 0.35 : t);
    t = (t - ldexp(t, -2)) * 0.75;
    for (i = 0; i < LEN; i++)
        io[i] = (io[i] - (t + x[LEN - 1 - i])) * 0.375;
    *out = (fabs(coef[0] * io[1]) + io[2]) * 0.25;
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
    int i, r;
    double in[LEN], io[LEN], out = 0.0;
    for (i = 0; i < LEN; i++)
        io[i] = 0.25 * (double)(i % 4) - 0.3;
    for (r = 0; r < ROUNDS; r++) {
        for (i = 0; i < LEN; i++)
            in[i] = 0.1 * (double)((i * 3 + r) % 5) - 0.2;
        filter(in, io, &out, 4); //brivan module
        printf("io");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", io[i]);
        printf("\nout %.9g\n", out);
    }
    evaluate(io, LEN); //brivan evFunc
    return 0;
}
