/* Statistics of two sampled signals: their means, variances and standard
 * deviations, their covariance and their correlation coefficient, through
 * a float mean helper and a double variance helper. pair_stats() is
 * converted; check() computes the correlation in double. Prints
 * "mean <value>", "var <value>", "sd <value>", "cov <value>" and
 * "corr <value>", and writes a summary to stats.txt. */
#include <stdio.h>
#include <math.h>

#define LEN 40

static float mean_of(const float *v, int n)
{
    float s = 0.0f;
    int i;
    for (i = 0; i < n; i++)
        s += v[i];
    return s / n;
}

static double spread(const float *v, float m, int n)
{
    double s = 0.0;
    int i;
    for (i = 0; i < n; i++)
        s += (v[i] - m) * (v[i] - m);
    return s / n;
}

void pair_stats(const float *x, const float *y, int n, float mean[2], float var[2], float sd[2], float *cov, float *corr)
{
    int i;
    mean[0] = mean_of(x, n);
    mean[1] = mean_of(y, n);
    var[0] = spread(x, mean[0], n);
    var[1] = spread(y, mean[1], n);
    sd[0] = sqrt(var[0]);
    sd[1] = sqrt(var[1]);
    float c = 0.0f;
    for (i = 0; i < n; i++)
        c += (x[i] - mean[0]) * (y[i] - mean[1]);
    *cov = c / n;
    *corr = *cov / (sd[0] * sd[1]);
}

/* 0 when the correlation is within 0.01 of the double one. */
int check(const float *x, const float *y, float corr)
{
    double mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
    int i;
    for (i = 0; i < LEN; i++) {
        mx += x[i];
        my += y[i];
    }
    mx /= LEN;
    my /= LEN;
    for (i = 0; i < LEN; i++) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    return fabs(sxy / sqrt(sxx * syy) - corr) > 0.01;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 1.5f + 0.5f * (float)sin(0.37 * i) + 0.1f * (float)((i * 13) % 7) / 7.0f;
    for (i = 0; i < LEN; i++)
        y[i] = 0.8f - 0.6f * x[i] + 0.2f * (float)cos(1.3 * i);
    float mean[2], var[2], sd[2], cov, corr;
    pair_stats(x, y, LEN, mean, var, sd, &cov, &corr); //brivan module
    check(x, y, corr); //brivan evFunc
    printf("mean %.9g %.9g\n", mean[0], mean[1]);
    printf("var %.9g %.9g\n", var[0], var[1]);
    printf("sd %.9g %.9g\n", sd[0], sd[1]);
    printf("cov %.9g\n", cov);
    printf("corr %.9g\n", corr);
    FILE *f = fopen("stats.txt", "w");
    if (f) {
        fprintf(f, "n=%d corr=%.4f cov=%.5f\n", LEN, corr, cov);
        fclose(f);
    }
    return 0;
}
