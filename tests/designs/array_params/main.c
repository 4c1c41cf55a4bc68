/* Array parameters of two and three dimensions in converted code, written
 * m[R][C], a[N][M][K] and (*w)[C]: the module scales the rows of a matrix,
 * mixes a 3-D block into it through a helper, and sums the columns through
 * a pointer to rows. Prints "m <v>" per element of the matrix and "col <v>"
 * per column sum. */
#include <stdio.h>

#define R 3
#define C 4
#define N 2

static double corner(double a[N][R][C], int i, int j)
{
    return a[0][i][j] - 0.5 * a[N - 1][i][j];
}

static void column_sums(double (*w)[C], int rows, double *sum)
{
    int i, j;
    for (j = 0; j < C; j++) {
        sum[j] = 0.0;
        for (i = 0; i < rows; i++)
            sum[j] = sum[j] + w[i][j];
    }
}

void scale_rows(double m[R][C], double a[N][R][C], double k, double *col)
{
    int i, j;
    for (i = 0; i < R; i++)
        for (j = 0; j < C; j++)
            m[i][j] = m[i][j] * k + 0.125 + 0.25 * corner(a, i, j);
    column_sums(m, R, col);
}

/* 0 while every column sum stays bounded. */
int check(const double *col)
{
    int j, bad = 0;
    for (j = 0; j < C; j++)
        bad += col[j] > 16.0 || col[j] < -16.0;
    return bad;
}

int main(int argc, char *argv[])
{
    double m[R][C], a[N][R][C], col[C];
    int n, i, j;
    for (i = 0; i < R; i++)
        for (j = 0; j < C; j++) {
            m[i][j] = 0.1 * (i + 1) - 0.05 * j;
            for (n = 0; n < N; n++)
                a[n][i][j] = 0.25 * (n + 1) * (j - i) + 0.0625 * n;
        }
    scale_rows(m, a, 1.5, col); //brivan module
    check(col); //brivan evFunc
    for (i = 0; i < R; i++)
        for (j = 0; j < C; j++)
            printf("m %.9g\n", m[i][j]);
    for (j = 0; j < C; j++)
        printf("col %.9g\n", col[j]);
    return 0;
}
