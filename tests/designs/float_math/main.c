/* The float names of the math functions inside a converted function:
 * sinf, cosf, sqrtf, fabsf, expf, atanf. Prints "s", "c", "q", "f" per sample. */
#include <stdio.h>
#include <math.h>

#define LEN 8

void shape(const float *x, float *s, float *c, float *q, float *f, int n)
{
    int i;
    float v;
    for (i = 0; i < n; i++) {
        v = x[i];
        s[i] = sinf(v);
        c[i] = cosf(v) + atanf(v);
        q[i] = sqrtf(fabsf(v) + 0.5f);
        f[i] = expf(-fabsf(v));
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
    float x[LEN], s[LEN], c[LEN], q[LEN], f[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = (i * 13 - 21) / 16.0f;
    shape(x, s, c, q, f, LEN); //brivan module
    for (i = 0; i < LEN; i++)
        printf("s %.6f\nc %.6f\nq %.6f\nf %.6f\n", s[i], c[i], q[i], f[i]);
    check(s, LEN); //brivan evFunc
    return 0;
}
