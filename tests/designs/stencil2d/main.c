/* 2-D five-point stencils on a plate with fixed edges: Jacobi sweeps that
 * alternate between two grids, and Gauss-Seidel sweeps in place with a
 * source term. Both are converted; check() compares them with double
 * copies of the sweeps. Prints every point, the fixed edges too, as
 * "jac <value>" and "gs <value>": the grids are the ports, and their peaks
 * are the edges. */
#include <stdio.h>
#include <math.h>

#define H 7
#define W 8
#define SWEEPS 4

void jacobi2d(double a[H][W], double b[H][W], int sweeps)
{
    int i, j, t;
    for (t = 0; t < sweeps; t++) {
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                b[i][j] = 0.2 * (a[i][j] + a[i - 1][j] + a[i + 1][j] + a[i][j - 1] + a[i][j + 1]);
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                a[i][j] = 0.2 * (b[i][j] + b[i - 1][j] + b[i + 1][j] + b[i][j - 1] + b[i][j + 1]);
    }
}

void seidel2d(double g[][W], double src[H][W], int sweeps)
{
    int i, j, t;
    for (t = 0; t < sweeps; t++)
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                g[i][j] = (g[i - 1][j] + g[i + 1][j] + g[i][j - 1] + g[i][j + 1] + src[i][j]) / 4.0;
}

static double edge(int i, int j)
{
    if (i == 0) return 1.0;
    if (j == 0) return 0.5;
    if (i == H - 1 || j == W - 1) return -0.25;
    return 0.0;
}

/* 0 when both grids are within 1% of the references' peaks. */
int check(double a[H][W], double g[H][W], double aref[H][W], double gref[H][W])
{
    double peak = 0.0, worst = 0.0;
    int i, j;
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++) {
            peak = fmax(peak, fmax(fabs(aref[i][j]), fabs(gref[i][j])));
            worst = fmax(worst, fmax(fabs(a[i][j] - aref[i][j]), fabs(g[i][j] - gref[i][j])));
        }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    double a[H][W], b[H][W], g[H][W], src[H][W];
    int i, j, t;
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++) {
            a[i][j] = edge(i, j);
            b[i][j] = a[i][j];
            g[i][j] = a[i][j];
            src[i][j] = 0.05 * ((i + j) % 3 - 1);
        }
    double aref[H][W], bref[H][W], gref[H][W];
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++) {
            aref[i][j] = a[i][j];
            bref[i][j] = b[i][j];
            gref[i][j] = g[i][j];
        }
    for (t = 0; t < SWEEPS; t++) {
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                bref[i][j] = 0.2 * (aref[i][j] + aref[i - 1][j] + aref[i + 1][j] + aref[i][j - 1] + aref[i][j + 1]);
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                aref[i][j] = 0.2 * (bref[i][j] + bref[i - 1][j] + bref[i + 1][j] + bref[i][j - 1] + bref[i][j + 1]);
        for (i = 1; i < H - 1; i++)
            for (j = 1; j < W - 1; j++)
                gref[i][j] = (gref[i - 1][j] + gref[i + 1][j] + gref[i][j - 1] + gref[i][j + 1] + src[i][j]) / 4.0;
    }
    jacobi2d(a, b, SWEEPS); //brivan module
    seidel2d(g, src, SWEEPS); //brivan module
    check(a, g, aref, gref); //brivan evFunc
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++)
            printf("jac %.9g\n", a[i][j]);
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++)
            printf("gs %.9g\n", g[i][j]);
    return 0;
}
