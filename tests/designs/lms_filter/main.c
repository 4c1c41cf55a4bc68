/* A 4-tap LMS adaptive filter identifying a fixed FIR system from a
 * pseudo-random input of a fixed seed. Prints every output "y <value>"
 * and the final taps "w <value>". */
#include <stdio.h>

#define TAPS 4
#define LEN 96

void lms(const float *x, const float *d, float *y, float *w, int n)
{
    float line[TAPS];
    float acc, err, mu;
    int i, k;

    mu = 0.05f;
    for (k = 0; k < TAPS; k++) {
        line[k] = 0.0f;
        w[k] = 0.0f;
    }
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            line[k] = line[k - 1];
        line[0] = x[i];
        acc = 0.0f;
        for (k = 0; k < TAPS; k++)
            acc = acc + w[k] * line[k];
        y[i] = acc;
        err = d[i] - acc;
        for (k = 0; k < TAPS; k++)
            w[k] = w[k] + mu * err * line[k];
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
    static const float sys[TAPS] = {0.625f, -0.3125f, 0.1875f, 0.125f};
    float x[LEN], d[LEN], y[LEN], w[TAPS];
    unsigned seed = 12345u;
    int i, k;

    for (i = 0; i < LEN; i++) {
        seed = seed * 1103515245u + 12345u;
        x[i] = (float)((seed >> 16) & 0x7fff) / 16384.0f - 1.0f;
    }
    for (i = 0; i < LEN; i++) {
        d[i] = 0.0f;
        for (k = 0; k < TAPS && k <= i; k++)
            d[i] += sys[k] * x[i - k];
    }
    lms(x, d, y, w, LEN); //brivan module
    for (i = 0; i < LEN; i++)
        printf("y %.6f\n", y[i]);
    for (k = 0; k < TAPS; k++)
        printf("w %.6f\n", w[k]);
    check(y, LEN); //brivan evFunc
    return 0;
}
