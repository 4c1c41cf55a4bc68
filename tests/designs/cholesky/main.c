/* Cholesky factorisation of a symmetric positive definite matrix
 * (a = l l^T, square roots on the diagonal) and the solve of a x = b by the
 * two triangular sweeps. cholesky_solve() is converted; check() puts x back
 * into a. Prints the factor's lower triangle as "l <value>" and the
 * solution as "x <value>". */
#include <stdio.h>
#include <math.h>

#define N 5

void cholesky_solve(double a[N][N], const double *b, double l[N][N], double *x)
{
    int i, j, k;
    double y[N];
    for (j = 0; j < N; j++) {
        double d = a[j][j];
        for (k = 0; k < j; k++)
            d -= l[j][k] * l[j][k];
        l[j][j] = sqrt(d);
        for (i = j + 1; i < N; i++) {
            double s = a[i][j];
            for (k = 0; k < j; k++)
                s -= l[i][k] * l[j][k];
            l[i][j] = s / l[j][j];
        }
    }
    for (i = 0; i < N; i++) {
        y[i] = b[i];
        for (k = 0; k < i; k++)
            y[i] -= l[i][k] * y[k];
        y[i] = y[i] / l[i][i];
    }
    for (i = N - 1; i >= 0; i--) {
        x[i] = y[i];
        for (k = i + 1; k < N; k++)
            x[i] -= l[k][i] * x[k];
        x[i] = x[i] / l[i][i];
    }
}

/* 0 when a x is within 1% of b's largest element. */
int check(double a[N][N], const double *b, const double *x)
{
    double peak = 0.0, worst = 0.0, s;
    int i, j;
    for (i = 0; i < N; i++) {
        s = 0.0;
        for (j = 0; j < N; j++)
            s += a[i][j] * x[j];
        if (fabs(b[i]) > peak) peak = fabs(b[i]);
        if (fabs(s - b[i]) > worst) worst = fabs(s - b[i]);
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    double g[N][N];
    int i, j, k;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            g[i][j] = 0.3 * sin(1.0 + i * 0.8 - j * 1.7);
    /* a = g g^T + 2 I: symmetric, well away from singular */
    double a[N][N];
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            a[i][j] = i == j ? 2.0 : 0.0;
            for (k = 0; k < N; k++)
                a[i][j] += g[i][k] * g[j][k];
        }
    double b[N], l[N][N], x[N];
    for (i = 0; i < N; i++) {
        b[i] = 1.0 - 0.4 * i;
        for (j = 0; j < N; j++)
            l[i][j] = 0.0;
    }
    cholesky_solve(a, b, l, x); //brivan module
    check(a, b, x); //brivan evFunc
    for (i = 0; i < N; i++)
        for (j = 0; j <= i; j++)
            printf("l %.9g\n", l[i][j]);
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    return 0;
}
