/* LU factorisation with partial pivoting (rows swapped in place, the
 * permutation kept in an int array), then the solve of a x = b. The rows of
 * a diagonally dominant matrix are given in a shuffled order, so the pivot
 * search has real work. lu_solve() is converted; check() puts x back into
 * the original matrix. Prints "lu <value>" for the factors, "perm <index>"
 * and "x <value>". */
#include <stdio.h>
#include <math.h>

#define N 6

static void swap_rows(float a[N][N], int r, int s)
{
    int j;
    float t;
    for (j = 0; j < N; j++) {
        t = a[r][j];
        a[r][j] = a[s][j];
        a[s][j] = t;
    }
}

void lu_solve(float a[N][N], int perm[N], const float b[N], float x[N])
{
    int i, j, k, p;
    float big, f;
    for (i = 0; i < N; i++)
        perm[i] = i;
    for (k = 0; k < N - 1; k++) {
        p = k;
        big = fabs(a[k][k]);
        for (i = k + 1; i < N; i++)
            if (fabs(a[i][k]) > big) {
                big = fabs(a[i][k]);
                p = i;
            }
        if (p != k) {
            swap_rows(a, k, p);
            i = perm[k];
            perm[k] = perm[p];
            perm[p] = i;
        }
        for (i = k + 1; i < N; i++) {
            f = a[i][k] / a[k][k];
            a[i][k] = f;
            for (j = k + 1; j < N; j++)
                a[i][j] = a[i][j] - f * a[k][j];
        }
    }
    for (i = 0; i < N; i++) {
        x[i] = b[perm[i]];
        for (j = 0; j < i; j++)
            x[i] -= a[i][j] * x[j];
    }
    for (i = N - 1; i >= 0; i--) {
        for (j = i + 1; j < N; j++)
            x[i] -= a[i][j] * x[j];
        x[i] /= a[i][i];
    }
}

/* 0 when the original matrix times x is within 1% of b's peak. */
int check(float a0[N][N], const float *b, const float *x)
{
    double peak = 0.0, worst = 0.0, s;
    int i, j;
    for (i = 0; i < N; i++) {
        s = 0.0;
        for (j = 0; j < N; j++)
            s += a0[i][j] * x[j];
        if (fabs(b[i]) > peak) peak = fabs(b[i]);
        if (fabs(s - b[i]) > worst) worst = fabs(s - b[i]);
    }
    return worst > 0.01 * peak;
}

static float off_diagonal(int i, int j)
{
    return 0.25f * (float)cos(0.6 * i * j + i - 2.0 * j);
}

int main(int argc, char *argv[])
{
    static const int order[N] = {3, 0, 5, 1, 4, 2};
    float a[N][N], a0[N][N];
    int i, j;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            a[order[i]][j] = j == i ? 2.0f + 0.25f * i : off_diagonal(i, j);
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            a0[i][j] = a[i][j];
    float b[N];
    for (i = 0; i < N; i++)
        b[i] = 0.5f * (i + 1) - 1.25f;
    int perm[N];
    float x[N];
    lu_solve(a, perm, b, x); //brivan module
    check(a0, b, x); //brivan evFunc
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            printf("lu %.9g\n", a[i][j]);
    for (i = 0; i < N; i++)
        printf("perm %d\n", perm[i]);
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    return 0;
}
