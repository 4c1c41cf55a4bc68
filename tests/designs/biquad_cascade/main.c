/* Two biquad low-pass sections in cascade, direct form I, coefficients and
 * state in structs. cascade() is converted; check() judges its output
 * against a double-precision copy of the same filter. Prints every output
 * sample as "y <value>". */
#include <stdio.h>

#define LEN 32

typedef struct {
    float b0, b1, b2;
    float a1, a2;
} coef_t;

typedef struct {
    float x1, x2;
    float y1, y2;
} state_t;

static const coef_t low1 = {0.0675f, 0.1349f, 0.0675f, -1.1430f, 0.4128f};
static const coef_t low2 = {0.2066f, 0.4131f, 0.2066f, -0.3695f, 0.1958f};

static float section(const coef_t *c, state_t *s, float x)
{
    float y;
    y = c->b0 * x + c->b1 * s->x1 + c->b2 * s->x2 - c->a1 * s->y1 - c->a2 * s->y2;
    s->x2 = s->x1;
    s->x1 = x;
    s->y2 = s->y1;
    s->y1 = y;
    return y;
}

void cascade(const float *x, float *y, int n)
{
    state_t s1 = {0.0f, 0.0f, 0.0f, 0.0f};
    state_t s2 = {0.0f, 0.0f, 0.0f, 0.0f};
    float t;
    int i;
    for (i = 0; i < n; i++) {
        t = section(&low1, &s1, x[i]);
        y[i] = section(&low2, &s2, t);
    }
}

static void reference(const float *x, double *y, int n)
{
    double a[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    const coef_t *c[2] = {&low1, &low2};
    double v, w;
    int i, k;
    for (i = 0; i < n; i++) {
        v = x[i];
        for (k = 0; k < 2; k++) {
            w = c[k]->b0 * v + c[k]->b1 * a[k][0] + c[k]->b2 * a[k][1] - c[k]->a1 * a[k][2] - c[k]->a2 * a[k][3];
            a[k][1] = a[k][0];
            a[k][0] = v;
            a[k][3] = a[k][2];
            a[k][2] = w;
            v = w;
        }
        y[i] = v;
    }
}

/* 0 when every output is within 2% of the reference's peak. */
int check(const float *y, const double *ref, int n)
{
    double peak = 0.0, worst = 0.0, d;
    int i;
    for (i = 0; i < n; i++) {
        d = ref[i] < 0 ? -ref[i] : ref[i];
        if (d > peak) peak = d;
        d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > worst) worst = d;
    }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    double ref[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = (i % 8 < 4 ? 0.75f : -0.5f) + 0.0625f * (i % 3);
    reference(x, ref, LEN);
    cascade(x, y, LEN); //brivan module
    check(y, ref, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
