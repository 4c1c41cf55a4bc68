/* A 16-tap FIR low-pass filter: a static delay line inside fir(), global
 * coefficients, one sample per call of fir(); the module is the loop over
 * the samples (a module's value cannot be assigned at its call). The test
 * bench feeds two sines and some pseudo-random noise of a fixed seed, checks
 * the result against a double-precision copy of the filter (1% of the peak:
 * looser than the default rate, so the bit sizes follow the rate), prints
 * every 250th output, and appends a line to fir_runs.txt each time it runs,
 * so that a test can count the executions of the program. */
#include <stdio.h>
#include <math.h>

#define TAPS 16
#define SAMPLES 2000

/* Hamming-windowed sinc low-pass, cut-off at a tenth of the sampling rate;
 * the taps sum to 1 within rounding */
double h[TAPS] = {
    -0.0035, -0.0049, -0.0042, 0.0089, 0.0442, 0.1002, 0.1601, 0.1991,
    0.1991,  0.1601,  0.1002,  0.0442, 0.0089, -0.0042, -0.0049, -0.0035,
};

double fir(double x)
{
    static double line[TAPS];
    double acc = 0.0;
    int k;

    for (k = TAPS - 1; k > 0; k--)
        line[k] = line[k - 1];
    line[0] = x;
    for (k = 0; k < TAPS; k++)
        acc += h[k] * line[k];
    return acc;
}

/* The filter once more, never converted: the reference. */
static void fir_reference(const double *x, double *y, int n)
{
    int i, k;

    for (i = 0; i < n; i++) {
        y[i] = 0.0;
        for (k = 0; k < TAPS && k <= i; k++)
            y[i] += h[k] * x[i - k];
    }
}

/* 0 when every output is within 1% of the reference's peak. */
int check(const double *y, const double *ref, int n)
{
    double peak = 0.0, err = 0.0;
    int i, bad;

    for (i = 0; i < n; i++) {
        peak = fmax(peak, fabs(ref[i]));
        err = fmax(err, fabs(y[i] - ref[i]));
    }
    bad = err > 0.01 * peak;
    printf("check %s\n", bad ? "failed" : "passed");
    return bad;
}

void filter(const double *x, double *y, int n)
{
    int i;

    for (i = 0; i < n; i++)
        y[i] = fir(x[i]);
}

int main(int argc, char *argv[])
{
    static double x[SAMPLES], y[SAMPLES], ref[SAMPLES];
    unsigned seed = 2024u;
    double noise;
    int i;
    FILE *runs = fopen("fir_runs.txt", "a");

    if (runs) {
        fprintf(runs, "run\n");
        fclose(runs);
    }
    for (i = 0; i < SAMPLES; i++) {
        seed = seed * 1103515245u + 12345u;
        noise = (double)((seed >> 16) & 0x7fff) / 32768.0 - 0.5;
        x[i] = 0.5 * sin(0.031 * i) + 0.3 * sin(0.77 * i) + 0.15 * noise;
    }
    fir_reference(x, ref, SAMPLES);
    filter(x, y, SAMPLES); //brivan module
    check(y, ref, SAMPLES); //brivan evFunc
    for (i = 0; i < SAMPLES; i += 250)
        printf("y[%4d] = %9.6f\n", i, y[i]);
    return 0;
}
