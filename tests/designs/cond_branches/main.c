/* A module function whose values pass through conditional expressions with
 * computed branches: a negation, a product with a negated global, and a
 * variable read only inside a conditional. check() judges against a
 * double-precision copy. Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 8

double gain = 0.5;

void shapes(const double *x, double *y)
{
    int i, c;
    double v, t;
    for (i = 0; i < LEN; i++) {
        v = x[i];
        c = i & 1;
        t = c ? gain : -gain * v;
        y[2 * i] = t;
        y[2 * i + 1] = c ? v : -v;
    }
}

/* 0 when every output is within 1% of the reference's peak. */
int check(const double *y, const double *ref, int n)
{
    double peak = 0.0, worst = 0.0, d;
    int i;
    for (i = 0; i < n; i++) {
        d = ref[i] < 0 ? -ref[i] : ref[i];
        if (d > peak) peak = d;
        d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > worst) worst = d;
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    double x[LEN], y[2 * LEN], ref[2 * LEN];
    int i;
    for (i = 0; i < LEN; i++) {
        x[i] = (2 * i - 7) / 10.0;
        ref[2 * i] = (i & 1) ? 0.5 : -0.5 * x[i];
        ref[2 * i + 1] = (i & 1) ? x[i] : -x[i];
    }
    shapes(x, y); //brivan module
    check(y, ref, 2 * LEN); //brivan evFunc
    for (i = 0; i < 2 * LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
