/* A cascade of three second-order low-pass sections (transposed direct
 * form II) whose coefficients sit in volatile tables, as a register-mapped
 * coefficient memory would: main designs the sections in double and writes
 * them through a pointer, the filter walks the tables with pointers.
 * iir_cascade() is converted; check() runs the cascade in double. Prints
 * "y <value>" for every output sample. */
#include <stdio.h>
#include <math.h>

#define SECTIONS 3
#define LEN 40

volatile float coef[SECTIONS * 5]; /* b0 b1 b2 a1 a2 of each section */
volatile float gain[SECTIONS] = {1.0f, 0.9f, 1.1f};
static float state[SECTIONS][2];

void iir_cascade(const float *x, float *y, int n)
{
    int i, s;
    for (s = 0; s < SECTIONS; s++) {
        state[s][0] = 0.0f;
        state[s][1] = 0.0f;
    }
    for (i = 0; i < n; i++) {
        volatile float *c = coef;
        const volatile float *g = gain;
        float v = x[i];
        for (s = 0; s < SECTIONS; s++) {
            float b0 = *c++;
            float b1 = *c++;
            float b2 = *c++;
            float a1 = *c++;
            float a2 = *c++;
            float out = b0 * v + state[s][0];
            state[s][0] = b1 * v - a1 * out + state[s][1];
            state[s][1] = b2 * v - a2 * out;
            v = out * *g++;
        }
        y[i] = v;
    }
}

/* A bilinear-transform low-pass biquad at fc (fraction of the sample rate). */
static void design_lowpass(double fc, double q, volatile float *dst)
{
    double w = 2.0 * 3.14159265358979 * fc;
    double alpha = sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    double cw = cos(w);
    dst[0] = (float)((1.0 - cw) / 2.0 / a0);
    dst[1] = (float)((1.0 - cw) / a0);
    dst[2] = dst[0];
    dst[3] = (float)(-2.0 * cw / a0);
    dst[4] = (float)((1.0 - alpha) / a0);
}

static void reference(const float *x, double *y)
{
    double st[SECTIONS][2] = {{0, 0}, {0, 0}, {0, 0}}, v, out;
    int i, s;
    for (i = 0; i < LEN; i++) {
        v = x[i];
        for (s = 0; s < SECTIONS; s++) {
            const volatile float *c = &coef[5 * s];
            out = c[0] * v + st[s][0];
            st[s][0] = c[1] * v - c[3] * out + st[s][1];
            st[s][1] = c[2] * v - c[4] * out;
            v = out * gain[s];
        }
        y[i] = v;
    }
}

/* 0 when every sample is within 2% of the reference's peak. */
int check(const float *y, const double *ref)
{
    double peak = 0.0, worst = 0.0;
    int i;
    for (i = 0; i < LEN; i++) {
        if (fabs(ref[i]) > peak) peak = fabs(ref[i]);
        if (fabs(y[i] - ref[i]) > worst) worst = fabs(y[i] - ref[i]);
    }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    volatile float *p = coef;
    int s, i;
    for (s = 0; s < SECTIONS; s++, p += 5)
        design_lowpass(0.05 + 0.04 * s, 0.6 + 0.2 * s, p);
    float x[LEN];
    for (i = 0; i < LEN; i++)
        x[i] = (i / 5) % 2 ? 0.6f : -0.4f;
    double ref[LEN];
    reference(x, ref);
    float y[LEN];
    iir_cascade(x, y, LEN); //brivan module
    check(y, ref); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
