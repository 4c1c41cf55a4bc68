/* An LMS adaptive filter identifying an unknown FIR system: each sample the
 * filter's output is compared with the system's (the desired signal), and
 * the weights move along the error times the delay line. lms() is
 * converted; check() runs the same adaptation in double. Prints the output
 * "y <value>", the error "e <value>" and the final weights "w <value>". */
#include <stdio.h>
#include <math.h>

#define LEN 48
#define TAPS 5

static float dot(const float *w, const float *d, int n)
{
    float s = 0.0f;
    int i;
    for (i = 0; i < n; i++)
        s += w[i] * d[i];
    return s;
}

void lms(const float *x, const float *want, float *y, float *e, float *w, float mu, int len)
{
    float line[TAPS];
    int n, i;
    for (i = 0; i < TAPS; i++)
        line[i] = 0.0f;
    for (n = 0; n < len; n++) {
        for (i = TAPS - 1; i > 0; i--)
            line[i] = line[i - 1];
        line[0] = x[n];
        y[n] = dot(w, line, TAPS);
        e[n] = want[n] - y[n];
        float step = mu * e[n];
        for (i = 0; i < TAPS; i++)
            w[i] += step * line[i];
    }
}

static double reference(const float *x, const float *want, double *w, double mu, double *e)
{
    double line[TAPS] = {0, 0, 0, 0, 0}, y;
    int n, i;
    for (n = 0; n < LEN; n++) {
        for (i = TAPS - 1; i > 0; i--)
            line[i] = line[i - 1];
        line[0] = x[n];
        y = 0.0;
        for (i = 0; i < TAPS; i++)
            y += w[i] * line[i];
        e[n] = want[n] - y;
        for (i = 0; i < TAPS; i++)
            w[i] += mu * e[n] * line[i];
    }
    return e[LEN - 1];
}

/* 0 when the weights are within 0.02 of the double adaptation's. */
int check(const float *w, const double *wref)
{
    int i;
    for (i = 0; i < TAPS; i++)
        if (fabs(w[i] - wref[i]) > 0.02)
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    static const float plant[TAPS] = {0.6f, -0.3f, 0.2f, 0.1f, -0.05f};
    float x[LEN], want[LEN];
    int n, i;
    unsigned seed = 12345u;
    for (n = 0; n < LEN; n++) {
        seed = seed * 1103515245u + 12345u;
        x[n] = 0.8f * (float)((seed >> 16) & 0x7fff) / 32768.0f - 0.4f + 0.4f * (float)sin(0.3 * n);
    }
    for (n = 0; n < LEN; n++) {
        want[n] = 0.0f;
        for (i = 0; i < TAPS && i <= n; i++)
            want[n] += plant[i] * x[n - i];
    }
    double wref[TAPS], eref[LEN];
    float w[TAPS];
    for (i = 0; i < TAPS; i++) {
        w[i] = 0.0f;
        wref[i] = 0.0;
    }
    reference(x, want, wref, 0.5, eref);
    float y[LEN], e[LEN];
    lms(x, want, y, e, w, 0.5f, LEN); //brivan module
    check(w, wref); //brivan evFunc
    for (n = 0; n < LEN; n++)
        printf("y %.9g\ne %.9g\n", y[n], e[n]);
    for (i = 0; i < TAPS; i++)
        printf("w %.9g\n", w[i]);
    return 0;
}
