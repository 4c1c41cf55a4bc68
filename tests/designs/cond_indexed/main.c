/* Conditionals whose branches read arrays at computed indices
 * (x[LEN - 1 - i], m[i + 1][j] of a global): the statement split leaves what
 * runs only under ?: in place, so the indices stay expressions inside the
 * branches. Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>

#define LEN 6

double m[3][2];

void mirror(const double *x, double *y, double *z)
{
    int i, j;
    for (i = 0; i < LEN; i++)
        y[i] = (i & 1) ? x[LEN - 1 - i] : x[i] * 0.5;
    for (i = 0; i < 2; i++)
        for (j = 0; j < 2; j++)
            z[2 * i + j] = i < j ? m[i + 1][j] : -m[i][1 - j];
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
    double x[LEN], y[LEN], z[4];
    int i, j;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25 * (i % 4) - 0.4;
    for (i = 0; i < 3; i++)
        for (j = 0; j < 2; j++)
            m[i][j] = 0.125 * (i * 2 + j) - 0.3;
    mirror(x, y, z); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    for (i = 0; i < 4; i++)
        printf("z %.9g\n", z[i]);
    return 0;
}
