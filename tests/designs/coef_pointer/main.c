/* A 4-tap FIR filter whose struct holds a pointer to its coefficient array
 * (a local array of main) and its own delay line; main passes the struct by
 * address to the module, which reads the coefficients through the pointer.
 * Prints every output sample as "y <value>". */
#include <stdio.h>

#define TAPS 4
#define LEN 10

struct fir {
    const float *coef;
    float line[TAPS];
    float gain;
};

void filter(struct fir *f, const float *x, float *y, int n)
{
    float acc;
    int i, k;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            f->line[k] = f->line[k - 1];
        f->line[0] = x[i];
        acc = 0.0f;
        for (k = 0; k < TAPS; k++)
            acc = acc + f->coef[k] * f->line[k];
        y[i] = acc * f->gain;
    }
}

/* Judges the output by its energy: 0 while it stays small. */
int evaluate(const float *y, int n)
{
    double energy = 0.0;
    int i;
    for (i = 0; i < n; i++)
        energy += (double)y[i] * y[i];
    return energy > 100.0;
}

int main(int argc, char *argv[])
{
    float h[TAPS] = {0.125f, 0.375f, 0.375f, 0.125f};
    struct fir f;
    float x[LEN], y[LEN];
    int i;

    f.coef = h;
    for (i = 0; i < TAPS; i++)
        f.line[i] = 0.0f;
    f.gain = 1.5f;
    for (i = 0; i < LEN; i++) {
        x[i] = (i % 4 < 2 ? 0.5f : -0.25f) + 0.125f * (i % 3);
        y[i] = 0.0f;
    }
    filter(&f, x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
