/* Modified Gram-Schmidt QR factorisation of a tall matrix: the columns of
 * a are made orthonormal in q, the projections kept in r (a = q r), norms
 * by sqrtf. gram_schmidt() is converted; check() multiplies q r back out.
 * Prints "q <value>" and "r <value>". */
#include <stdio.h>
#include <math.h>

#define M 6
#define N 4

static float column_norm(float v[M][N], int k)
{
    float s = 0.0f;
    int i;
    for (i = 0; i < M; i++)
        s += v[i][k] * v[i][k];
    return sqrtf(s);
}

void gram_schmidt(float a[M][N], float q[M][N], float r[N][N])
{
    int i, j, k;
    for (i = 0; i < M; i++)
        for (k = 0; k < N; k++)
            q[i][k] = a[i][k];
    for (k = 0; k < N; k++) {
        r[k][k] = column_norm(q, k);
        for (i = 0; i < M; i++)
            q[i][k] = q[i][k] / r[k][k];
        for (j = k + 1; j < N; j++) {
            float d = 0.0f;
            for (i = 0; i < M; i++)
                d += q[i][k] * q[i][j];
            r[k][j] = d;
            for (i = 0; i < M; i++)
                q[i][j] -= d * q[i][k];
        }
    }
}

/* 0 when q r is within 1% of a's largest element. */
int check(float a[M][N], float q[M][N], float r[N][N])
{
    double peak = 0.0, worst = 0.0, s;
    int i, j, k;
    for (i = 0; i < M; i++)
        for (j = 0; j < N; j++) {
            s = 0.0;
            for (k = 0; k <= j; k++)
                s += (double)q[i][k] * r[k][j];
            if (fabs(a[i][j]) > peak) peak = fabs(a[i][j]);
            if (fabs(s - a[i][j]) > worst) worst = fabs(s - a[i][j]);
        }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float a[M][N];
    int i, j;
    for (i = 0; i < M; i++)
        for (j = 0; j < N; j++)
            a[i][j] = (i == j ? 1.0f : 0.0f) + 0.3f * (float)sin(1.1 * i + 2.3 * j + 0.4);
    float q[M][N], r[N][N];
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            r[i][j] = 0.0f;
    gram_schmidt(a, q, r); //brivan module
    check(a, q, r); //brivan evFunc
    for (i = 0; i < M; i++)
        printf("q %.9g %.9g %.9g %.9g\n", q[i][0], q[i][1], q[i][2], q[i][3]);
    for (i = 0; i < N; i++)
        for (j = i; j < N; j++)
            printf("r %.9g\n", r[i][j]);
    return 0;
}
