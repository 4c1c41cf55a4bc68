/* A conditional whose chosen value is a quotient: g = a > 1.0 ? a / 2.0 : 1.0.
 * Prints "g <value>" per sample. */
#include <stdio.h>

#define LEN 8

void gain(const double *a, double *g, int n)
{
    int i;
    double v;
    for (i = 0; i < n; i++) {
        v = a[i];
        g[i] = v > 1.0 ? v / 2.0 : 1.0;
    }
}

/* 1 when a value is out of any sane range (the simulation's own judge is
 * the error rate on the outputs). */
int check(const double *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(v[i] > -1000.0 && v[i] < 1000.0))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    double a[LEN], g[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        a[i] = (i * 397 + 101) / 1024.0;
    gain(a, g, LEN); //brivan module
    for (i = 0; i < LEN; i++)
        printf("g %.6f\n", g[i]);
    check(g, LEN); //brivan evFunc
    return 0;
}
