/* Matrix inversion by Gauss-Jordan elimination with a search for the
 * largest pivot in each column: a is reduced to the identity in place
 * while the same row operations turn inv (the identity at the start) into
 * the inverse. invert() is converted; check() multiplies the original by
 * the inverse. Prints "inv <value>" row by row. */
#include <stdio.h>
#include <math.h>

#define N 5

void invert(double a[N][N], double inv[N][N])
{
    int i, j, k, p;
    double t, f;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            inv[i][j] = i == j ? 1.0 : 0.0;
    for (k = 0; k < N; k++) {
        p = k;
        for (i = k + 1; i < N; i++)
            if (fabs(a[i][k]) > fabs(a[p][k]))
                p = i;
        if (p != k)
            for (j = 0; j < N; j++) {
                t = a[k][j];
                a[k][j] = a[p][j];
                a[p][j] = t;
                t = inv[k][j];
                inv[k][j] = inv[p][j];
                inv[p][j] = t;
            }
        f = 1.0 / a[k][k];
        for (j = 0; j < N; j++) {
            a[k][j] *= f;
            inv[k][j] *= f;
        }
        for (i = 0; i < N; i++) {
            if (i == k)
                continue;
            f = a[i][k];
            for (j = 0; j < N; j++) {
                a[i][j] -= f * a[k][j];
                inv[i][j] -= f * inv[k][j];
            }
        }
    }
}

/* 0 when a0 inv is within 1% of the identity. */
int check(double a0[N][N], double inv[N][N])
{
    double worst = 0.0, s;
    int i, j, k;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            s = i == j ? -1.0 : 0.0;
            for (k = 0; k < N; k++)
                s += a0[i][k] * inv[k][j];
            if (fabs(s) > worst) worst = fabs(s);
        }
    return worst > 0.01;
}

int main(int argc, char *argv[])
{
    double a[N][N], a0[N][N];
    int i, j;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            a[i][j] = 0.4 * cos(0.5 + 1.9 * i - 0.7 * j);
    /* the dominant entry of each column sits in another row than the
       diagonal, so the pivot search swaps rows */
    for (j = 0; j < N; j++)
        a[(j + 2) % N][j] += 2.5 - 0.25 * j;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            a0[i][j] = a[i][j];
    double inv[N][N];
    invert(a, inv); //brivan module
    check(a0, inv); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("inv %.9g %.9g %.9g %.9g %.9g\n", inv[i][0], inv[i][1], inv[i][2], inv[i][3], inv[i][4]);
    return 0;
}
