/* Inversion of a 3x3 matrix by Gauss-Jordan elimination with a search for
 * the largest pivot, on a global augmented matrix updated in place through
 * pointers to its rows. Prints the whole matrix row by row, the identity
 * and the inverse beside it: "v <value>". */
#include <stdio.h>

#define N 3
#define W (2 * N)

float gm[N * W];

void invert(void)
{
    int i, j, k, p;
    float big, v, piv, f, t;
    float *ri, *rk;

    for (i = 0; i < N; i++) {
        p = i;
        big = gm[i * W + i];
        if (big < 0.0f)
            big = -big;
        for (k = i + 1; k < N; k++) {
            v = gm[k * W + i];
            if (v < 0.0f)
                v = -v;
            if (v > big) {
                big = v;
                p = k;
            }
        }
        ri = &gm[i * W];
        if (p != i) {
            rk = &gm[p * W];
            for (j = 0; j < W; j++) {
                t = ri[j];
                ri[j] = rk[j];
                rk[j] = t;
            }
        }
        piv = ri[i];
        for (j = 0; j < W; j++)
            ri[j] = ri[j] / piv;
        for (k = 0; k < N; k++) {
            if (k == i)
                continue;
            rk = &gm[k * W];
            f = rk[i];
            for (j = 0; j < W; j++)
                rk[j] = rk[j] - f * ri[j];
        }
    }
}

/* 1 when a value is out of any sane range (the simulation's own judge is
 * the error rate on the outputs). */
int check(const float *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(v[i] > -1000.0 && v[i] < 1000.0))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    static const float m[N][N] = {{1.0f, 1.0f, -1.0f}, {4.0f, 3.0f, 2.0f}, {-1.0f, 2.0f, 4.0f}};
    float *g = gm; /* filled through a pointer: main is no second writer */
    int i, j;

    for (i = 0; i < N; i++)
        for (j = 0; j < W; j++)
            g[i * W + j] = j < N ? m[i][j] : (j - N == i ? 1.0f : 0.0f);
    invert(); //brivan module
    for (i = 0; i < N; i++)
        for (j = 0; j < W; j++)
            printf("v %.6f\n", gm[i * W + j]);
    check(gm, N * W); //brivan evFunc
    return 0;
}
