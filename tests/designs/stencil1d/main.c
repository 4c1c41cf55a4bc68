/* 1-D three-point stencils: Jacobi sweeps (each new row from the old one,
 * through a scratch row) and Gauss-Seidel sweeps (in place) relaxing a
 * heated rod with fixed ends towards its steady state. Both are converted;
 * check() runs the same sweeps in double. Prints "jac <value>" and
 * "gs <value>". */
#include <stdio.h>
#include <math.h>

#define LEN 16
#define SWEEPS 8

static float average3(float l, float c, float r)
{
    return 0.25f * l + 0.5f * c + 0.25f * r;
}

void jacobi1d(float u[LEN], int sweeps)
{
    float v[LEN];
    int i, t;
    v[0] = u[0];
    v[LEN - 1] = u[LEN - 1];
    for (t = 0; t < sweeps; t++) {
        for (i = 1; i < LEN - 1; i++)
            v[i] = average3(u[i - 1], u[i], u[i + 1]);
        for (i = 1; i < LEN - 1; i++)
            u[i] = v[i];
    }
}

void seidel1d(float *u, int n, int sweeps, float omega)
{
    int i, t;
    for (t = 0; t < sweeps; t++)
        for (i = 1; i < n - 1; i++)
            u[i] = u[i] + omega * (0.5f * (u[i - 1] + u[i + 1]) - u[i]);
}

static void reference(double *j, double *g, int sweeps, double omega)
{
    double v[LEN];
    int i, t;
    for (t = 0; t < sweeps; t++) {
        for (i = 1; i < LEN - 1; i++)
            v[i] = 0.25 * j[i - 1] + 0.5 * j[i] + 0.25 * j[i + 1];
        for (i = 1; i < LEN - 1; i++)
            j[i] = v[i];
        for (i = 1; i < LEN - 1; i++)
            g[i] = g[i] + omega * (0.5 * (g[i - 1] + g[i + 1]) - g[i]);
    }
}

/* 0 when both rods are within 1% of the reference's peak. */
int check(const float *jac, const float *gs, const double *jref, const double *gref)
{
    double peak = 0.0, worst = 0.0;
    int i;
    for (i = 0; i < LEN; i++) {
        if (fabs(jref[i]) > peak) peak = fabs(jref[i]);
        if (fabs(gref[i]) > peak) peak = fabs(gref[i]);
        if (fabs(jac[i] - jref[i]) > worst) worst = fabs(jac[i] - jref[i]);
        if (fabs(gs[i] - gref[i]) > worst) worst = fabs(gs[i] - gref[i]);
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float jac[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        jac[i] = (i > 4 && i < 10) ? 1.0f : 0.1f * (float)i / LEN;
    jac[0] = 0.75f;
    jac[LEN - 1] = -0.25f;
    float gs[LEN];
    double jref[LEN], gref[LEN];
    for (i = 0; i < LEN; i++) {
        gs[i] = jac[i];
        jref[i] = jac[i];
        gref[i] = jac[i];
    }
    reference(jref, gref, SWEEPS, 1.25);
    jacobi1d(jac, SWEEPS); //brivan module
    seidel1d(gs, LEN, SWEEPS, 1.25f); //brivan module
    check(jac, gs, jref, gref); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("jac %.9g\ngs %.9g\n", jac[i], gs[i]);
    return 0;
}
