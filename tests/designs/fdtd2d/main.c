/* Two-dimensional finite-difference time-domain steps on a small grid: each
 * step drives the top row of ey with a source value, updates ey and ex
 * from the curl of hz, then hz from the curl of the electric field.
 * fdtd_steps() is converted; check() runs the same steps in double.
 * Prints the fields as "ex <value>", "ey <value>" and "hz <value>". */
#include <stdio.h>
#include <math.h>

#define NX 6
#define NY 7
#define STEPS 5

void fdtd_steps(float ex[NX][NY], float ey[NX][NY], float hz[NX][NY], const float *source, int steps)
{
    int t, i, j;
    for (t = 0; t < steps; t++) {
        for (j = 0; j < NY; j++)
            ey[0][j] = source[t];
        for (i = 1; i < NX; i++)
            for (j = 0; j < NY; j++)
                ey[i][j] = ey[i][j] - 0.5f * (hz[i][j] - hz[i - 1][j]);
        for (i = 0; i < NX; i++)
            for (j = 1; j < NY; j++)
                ex[i][j] = ex[i][j] - 0.5f * (hz[i][j] - hz[i][j - 1]);
        for (i = 0; i < NX - 1; i++)
            for (j = 0; j < NY - 1; j++)
                hz[i][j] = hz[i][j] - 0.7f * (ex[i][j + 1] - ex[i][j] + ey[i + 1][j] - ey[i][j]);
    }
}

static void reference(double ex[NX][NY], double ey[NX][NY], double hz[NX][NY], const float *source)
{
    int t, i, j;
    for (t = 0; t < STEPS; t++) {
        for (j = 0; j < NY; j++)
            ey[0][j] = source[t];
        for (i = 1; i < NX; i++)
            for (j = 0; j < NY; j++)
                ey[i][j] -= 0.5 * (hz[i][j] - hz[i - 1][j]);
        for (i = 0; i < NX; i++)
            for (j = 1; j < NY; j++)
                ex[i][j] -= 0.5 * (hz[i][j] - hz[i][j - 1]);
        for (i = 0; i < NX - 1; i++)
            for (j = 0; j < NY - 1; j++)
                hz[i][j] -= 0.7 * (ex[i][j + 1] - ex[i][j] + ey[i + 1][j] - ey[i][j]);
    }
}

/* 0 when hz is within 2% of the reference's peak. */
int check(float hz[NX][NY], double href[NX][NY])
{
    double peak = 0.0, worst = 0.0;
    int i, j;
    for (i = 0; i < NX; i++)
        for (j = 0; j < NY; j++) {
            if (fabs(href[i][j]) > peak) peak = fabs(href[i][j]);
            if (fabs(hz[i][j] - href[i][j]) > worst) worst = fabs(hz[i][j] - href[i][j]);
        }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    float ex[NX][NY], ey[NX][NY], hz[NX][NY];
    double exr[NX][NY], eyr[NX][NY], hzr[NX][NY];
    int i, j;
    for (i = 0; i < NX; i++)
        for (j = 0; j < NY; j++) {
            ex[i][j] = 0.1f * (float)((i * (j + 1)) % 5) / NX;
            ey[i][j] = 0.1f * (float)((i * (j + 2)) % 7) / NY;
            hz[i][j] = 0.1f * (float)((i * (j + 3)) % 4) / NX;
            exr[i][j] = ex[i][j];
            eyr[i][j] = ey[i][j];
            hzr[i][j] = hz[i][j];
        }
    float source[STEPS];
    for (i = 0; i < STEPS; i++)
        source[i] = (float)sin(0.6 * i);
    reference(exr, eyr, hzr, source);
    fdtd_steps(ex, ey, hz, source, STEPS); //brivan module
    check(hz, hzr); //brivan evFunc
    for (i = 0; i < NX; i++)
        for (j = 0; j < NY; j++)
            printf("ex %.9g\ney %.9g\nhz %.9g\n", ex[i][j], ey[i][j], hz[i][j]);
    return 0;
}
