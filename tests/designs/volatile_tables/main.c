/* Coefficient tables, a delay line and a gain qualified volatile, as driver
 * code declares memory that hardware may change: the converted filter walks
 * the table through a volatile pointer that a global holds, hands the line
 * to a helper taking volatile pointers, and keeps its sum in a volatile
 * local. Prints "y <v>" per sample. */
#include <stdio.h>

#define TAPS 5
#define LEN 16

volatile float coef[TAPS] = {0.125f, 0.25f, 0.25f, 0.25f, 0.125f};
volatile float line[TAPS];
volatile float gain = 0.75f;
volatile float *taps = &coef[0];

static float dot(volatile float *c, volatile float *d, int n)
{
    float acc = 0.0f;
    int k;
    for (k = 0; k < n; k++)
        acc = acc + c[k] * d[k];
    return acc;
}

void smooth(const float *x, float *y, int n)
{
    volatile float *p = taps;
    volatile float sum;
    int i, k;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            line[k] = line[k - 1];
        line[0] = x[i];
        sum = dot(p, line, TAPS);
        y[i] = gain * sum;
    }
}

/* 0 while the output stays bounded. */
int check(const float *y, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += y[i] > 4.0f || y[i] < -4.0f;
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = (i % 4 == 0 ? 1.0f : 0.25f) - 0.125f * (float)(i % 3);
    smooth(x, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
