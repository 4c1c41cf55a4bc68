/* A 16-point radix-2 decimation-in-time FFT of real input with a fixed
 * twiddle table; fft16() is converted, check() judges its spectrum against
 * a double-precision discrete Fourier transform. Prints every bin as
 * "re <value>" and "im <value>". */
#include <stdio.h>
#include <math.h>

#define N 16

/* cos and -sin of 2*pi*k/16, k = 0..7 */
static const float tw_re[N / 2] = {1.0f, 0.92387953f, 0.70710678f, 0.38268343f,
                                   0.0f, -0.38268343f, -0.70710678f, -0.92387953f};
static const float tw_im[N / 2] = {0.0f, -0.38268343f, -0.70710678f, -0.92387953f,
                                   -1.0f, -0.92387953f, -0.70710678f, -0.38268343f};
static const int bitrev[N] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

void fft16(const float *x, float *re, float *im)
{
    float tr, ti, ur, ui;
    int i, j, k, span, step;
    for (i = 0; i < N; i++) {
        re[i] = x[bitrev[i]];
        im[i] = 0.0f;
    }
    step = N / 2;
    for (span = 1; span < N; span = span * 2) {
        for (i = 0; i < N; i = i + 2 * span) {
            for (j = 0; j < span; j++) {
                k = j * step;
                tr = tw_re[k] * re[i + j + span] - tw_im[k] * im[i + j + span];
                ti = tw_re[k] * im[i + j + span] + tw_im[k] * re[i + j + span];
                ur = re[i + j];
                ui = im[i + j];
                re[i + j] = ur + tr;
                im[i + j] = ui + ti;
                re[i + j + span] = ur - tr;
                im[i + j + span] = ui - ti;
            }
        }
        step = step / 2;
    }
}

static void dft(const float *x, double *re, double *im)
{
    int k, t;
    for (k = 0; k < N; k++) {
        re[k] = 0.0;
        im[k] = 0.0;
        for (t = 0; t < N; t++) {
            re[k] += x[t] * cos(2.0 * 3.14159265358979 * k * t / N);
            im[k] -= x[t] * sin(2.0 * 3.14159265358979 * k * t / N);
        }
    }
}

/* 0 when every bin is within 1% of the largest magnitude. */
int check(const float *re, const float *im, const double *rref, const double *iref)
{
    double peak = 0.0, worst = 0.0, d;
    int k;
    for (k = 0; k < N; k++) {
        d = fabs(rref[k]) > fabs(iref[k]) ? fabs(rref[k]) : fabs(iref[k]);
        if (d > peak) peak = d;
        d = fabs(re[k] - rref[k]) > fabs(im[k] - iref[k]) ? fabs(re[k] - rref[k]) : fabs(im[k] - iref[k]);
        if (d > worst) worst = d;
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float x[N], re[N], im[N];
    double rref[N], iref[N];
    int i;
    for (i = 0; i < N; i++)
        x[i] = 0.5f * (float)sin(0.8 * i) + 0.25f * (float)cos(2.2 * i) + 0.125f;
    dft(x, rref, iref);
    fft16(x, re, im); //brivan module
    check(re, im, rref, iref); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("re %.9g\nim %.9g\n", re[i], im[i]);
    return 0;
}
