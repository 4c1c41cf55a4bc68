/* Covariance and correlation matrices of a small data set (M observations
 * of N variables): the column means and the centred products divided by
 * the count, then each covariance divided by the square roots of the two
 * variances. moments() is converted; check() recomputes them in double.
 * Prints "mean <value>", "cov <value>" and "corr <value>". */
#include <stdio.h>
#include <math.h>

#define M 10
#define N 4

void moments(double data[M][N], double mean[N], double cov[N][N], double corr[N][N])
{
    int i, j, k;
    for (j = 0; j < N; j++) {
        mean[j] = 0.0;
        for (i = 0; i < M; i++)
            mean[j] += data[i][j];
        mean[j] /= M;
    }
    for (i = 0; i < N; i++)
        for (j = i; j < N; j++) {
            double s = 0.0;
            for (k = 0; k < M; k++)
                s += (data[k][i] - mean[i]) * (data[k][j] - mean[j]);
            cov[i][j] = s / (M - 1);
            cov[j][i] = cov[i][j];
        }
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            corr[i][j] = cov[i][j] / sqrt(cov[i][i] * cov[j][j]);
}

/* 0 when the correlations are within 0.02 of the double ones. */
int check(double data[M][N], double corr[N][N])
{
    double m[N], v[N], c, worst = 0.0;
    int i, j, k;
    for (j = 0; j < N; j++) {
        m[j] = 0.0;
        for (k = 0; k < M; k++)
            m[j] += data[k][j] / M;
    }
    for (j = 0; j < N; j++) {
        v[j] = 0.0;
        for (k = 0; k < M; k++)
            v[j] += (data[k][j] - m[j]) * (data[k][j] - m[j]);
    }
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            c = 0.0;
            for (k = 0; k < M; k++)
                c += (data[k][i] - m[i]) * (data[k][j] - m[j]);
            c /= sqrt(v[i] * v[j]);
            if (fabs(c - corr[i][j]) > worst) worst = fabs(c - corr[i][j]);
        }
    return worst > 0.02;
}

static double signal(int k, int j)
{
    return 0.6 * sin(0.9 * k + j) + 0.3 * cos(1.7 * k * (j + 1)) + 0.1 * j;
}

int main(int argc, char *argv[])
{
    double data[M][N];
    int i, j;
    for (i = 0; i < M; i++)
        for (j = 0; j < N; j++)
            data[i][j] = signal(i, j);
    /* the last variable follows the first, so one pair correlates strongly */
    for (i = 0; i < M; i++)
        data[i][N - 1] = 0.8 * data[i][0] + 0.2 * data[i][N - 1];
    double mean[N], cov[N][N], corr[N][N];
    moments(data, mean, cov, corr); //brivan module
    check(data, corr); //brivan evFunc
    for (j = 0; j < N; j++)
        printf("mean %.9g\n", mean[j]);
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            printf("cov %.9g\n", cov[i][j]);
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            printf("corr %.9g\n", corr[i][j]);
    return 0;
}
