/* A module called on two different arrays hands its pointer parameter on to
 * a helper that also reads the module's wider results, so the helper's
 * parameter holds another format than the arrays. The pointer reaches one of
 * two arrays, as many elements of either. Prints "y <y...>", "z <z...>" and
 * "out <a> <b>". */
#include <stdio.h>

#define LEN 6

static double pick(double a, const double *v)
{
    return a * v[3];
}

void scale(const double *x, double *y, double g, double *out)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = 4.0 * x[i] + pick(g, x);
    *out = pick(0.25, y);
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
    double a[LEN], b[LEN], y[LEN], z[LEN], oa, ob;
    int i;
    for (i = 0; i < LEN; i++) {
        a[i] = 0.15 * (double)i - 0.4;
        b[i] = 0.35 - 0.1 * (double)i;
    }
    scale(a, y, 0.5, &oa); //brivan module
    scale(b, z, 0.25, &ob); //brivan module
    printf("y");
    for (i = 0; i < LEN; i++)
        printf(" %.9g", y[i]);
    printf("\nz");
    for (i = 0; i < LEN; i++)
        printf(" %.9g", z[i]);
    printf("\nout %.9g %.9g\n", oa, ob);
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
