/* A 2-D array parameter of a module, read and written. Prints "m <value>"
 * per element. */
#include <stdio.h>

#define ROWS 2
#define COLS 3

void tilt(double m[ROWS][COLS], double k)
{
    int i, j;
    for (i = 0; i < ROWS; i++)
        for (j = 0; j < COLS; j++)
            m[i][j] = m[i][j] * k + 0.125 * j;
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
    double a[ROWS][COLS];
    double k = 0.75;
    int i, j;
    for (i = 0; i < ROWS; i++)
        for (j = 0; j < COLS; j++)
            a[i][j] = 0.25 * (i * COLS + j) - 0.5;
    tilt(a, k); //brivan module
    evaluate(a[0], COLS); //brivan evFunc
    for (i = 0; i < ROWS; i++)
        for (j = 0; j < COLS; j++)
            printf("m %.9g\n", a[i][j]);
    return 0;
}
