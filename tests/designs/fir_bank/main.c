/* A bank of FIR band filters: every band's taps are one row of a 2-D
 * coefficient array (windowed cosine-modulated low-pass prototypes made by
 * main), every band's output one row of a 2-D output array, and each
 * band's mean energy is kept too. filter_bank() is converted; check()
 * filters in double. Prints "y <value>" for every band sample and
 * "energy <value>" per band. */
#include <stdio.h>
#include <math.h>

#define BANDS 4
#define TAPS 9
#define LEN 24

static float fir_point(const float *h, const float *x, int n)
{
    float acc = 0.0f;
    int k;
    for (k = 0; k < TAPS && k <= n; k++)
        acc += h[k] * x[n - k];
    return acc;
}

void filter_bank(float h[BANDS][TAPS], const float x[LEN], float y[BANDS][LEN], float energy[BANDS])
{
    int b, n;
    for (b = 0; b < BANDS; b++) {
        float e = 0.0f;
        for (n = 0; n < LEN; n++) {
            y[b][n] = fir_point(h[b], x, n);
            e += y[b][n] * y[b][n];
        }
        energy[b] = e / LEN;
    }
}

static double hann(int k)
{
    return 0.5 - 0.5 * cos(2.0 * 3.14159265358979 * (k + 1) / (TAPS + 1));
}

/* 0 when every output is within 2% of the reference's peak. */
int check(float h[BANDS][TAPS], const float *x, float y[BANDS][LEN])
{
    double peak = 0.0, worst = 0.0, s;
    int b, n, k;
    for (b = 0; b < BANDS; b++)
        for (n = 0; n < LEN; n++) {
            s = 0.0;
            for (k = 0; k < TAPS && k <= n; k++)
                s += (double)h[b][k] * x[n - k];
            peak = fmax(peak, fabs(s));
            worst = fmax(worst, fabs(s - y[b][n]));
        }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    float h[BANDS][TAPS];
    int b, k, n;
    for (b = 0; b < BANDS; b++)
        for (k = 0; k < TAPS; k++) {
            double centre = (b + 0.5) * 3.14159265358979 / BANDS;
            h[b][k] = (float)(hann(k) * cos(centre * (k - TAPS / 2)) / (TAPS / 2.0));
        }
    float x[LEN];
    for (n = 0; n < LEN; n++)
        x[n] = 0.4f * (float)sin(0.3 * n) + 0.3f * (float)sin(2.1 * n) + (n == 5 ? 0.25f : 0.0f);
    float y[BANDS][LEN], energy[BANDS];
    filter_bank(h, x, y, energy); //brivan module
    check(h, x, y); //brivan evFunc
    for (b = 0; b < BANDS; b++)
        for (n = 0; n < LEN; n++)
            printf("y %.9g\n", y[b][n]);
    for (b = 0; b < BANDS; b++)
        printf("energy %.9g\n", energy[b]);
    return 0;
}
