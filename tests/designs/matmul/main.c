/* Matrix-matrix and matrix-vector products on 2-D arrays: c = a * b and
 * y = a * x, each a converted call. The matrices are built by loops from a
 * float helper; check() judges both products against a double-precision
 * copy. Prints every element as "c <value>" and "y <value>", and writes
 * the product to matmul.txt as well. */
#include <stdio.h>
#include <math.h>

#define N 5

void mat_mul(float a[N][N], float b[N][N], float c[N][N])
{
    int i, j, k;
    float s;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            s = 0.0f;
            for (k = 0; k < N; k++)
                s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
}

void mat_vec(float a[][N], const float x[N], float y[N])
{
    int i, j;
    for (i = 0; i < N; i++) {
        y[i] = 0.0f;
        for (j = 0; j < N; j++)
            y[i] = y[i] + a[i][j] * x[j];
    }
}

static float entry(int i, int j)
{
    return 0.5f * (float)sin(0.7 * i + 1.3 * j) + (i == j ? 0.75f : 0.0f);
}

static double max_error(const float *got, const double *want, int n, double *peak)
{
    double worst = 0.0, d;
    int i;
    for (i = 0; i < n; i++) {
        d = fabs(want[i]);
        if (d > *peak) *peak = d;
        d = fabs(got[i] - want[i]);
        if (d > worst) worst = d;
    }
    return worst;
}

/* 0 when both products are within 2% of their peaks. */
int check(float c[N][N], const float *y, double cref[N][N], const double *yref)
{
    double pc = 0.0, py = 0.0;
    double ec = max_error(&c[0][0], &cref[0][0], N * N, &pc);
    double ey = max_error(y, yref, N, &py);
    return ec > 0.02 * pc || ey > 0.02 * py;
}

int main(int argc, char *argv[])
{
    float a[N][N], b[N][N];
    int i, j, k;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            a[i][j] = entry(i, j);
            b[i][j] = entry(j + 2, i) * 0.5f;
        }
    float x[N];
    for (i = 0; i < N; i++)
        x[i] = 1.0f - 0.375f * i;
    double cref[N][N], yref[N];
    for (i = 0; i < N; i++) {
        yref[i] = 0.0;
        for (j = 0; j < N; j++) {
            cref[i][j] = 0.0;
            for (k = 0; k < N; k++)
                cref[i][j] += (double)a[i][k] * b[k][j];
            yref[i] += (double)a[i][j] * x[j];
        }
    }
    float c[N][N], y[N];
    mat_mul(a, b, c); //brivan module
    mat_vec(a, x, y); //brivan module
    check(c, y, cref, yref); //brivan evFunc

    FILE *f = fopen("matmul.txt", "w");
    for (i = 0; i < N; i++) {
        for (j = 0; j < N; j++) {
            printf("c %.9g\n", c[i][j]);
            if (f) fprintf(f, "%10.6f", c[i][j]);
        }
        if (f) fprintf(f, "\n");
    }
    for (i = 0; i < N; i++)
        printf("y %.9g\n", y[i]);
    if (f) fclose(f);
    return 0;
}
