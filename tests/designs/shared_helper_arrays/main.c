/* Two modules hand their array parameters, whose sizes the parameters do not
 * state, to one helper; one of them reads its parameter only through the
 * helper. The helper's pointer has one format, so the elements of the module
 * whose values are far smaller are converted into it around the call; a
 * second helper takes the same array and never reads it. Prints "lo <values>" and "hi <values>" per round. */
#include <stdio.h>

#define LEN 6
#define ROUNDS 3

static float pick(const float *v, int k)
{
    return v[k] * 0.5f + v[k + 1];
}

/* Takes the array and never reads it. */
static float keep(float a, const float *v)
{
    return a;
}

void loud(float x[], float *y, int n)
{
    int i;
    for (i = 0; i + 1 < n; i++)
        y[i] = pick(x, i) * 0.25f;
}

void quiet(float x[], float *y, int n)
{
    int i;
    for (i = 0; i + 1 < n; i++)
        y[i] = (pick(x, i) - keep(0.001f, x)) * 0.125f;
}

/* 0 while every value is a number. */
int evaluate(const float *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    float a[LEN], b[LEN], hi[LEN], lo[LEN];
    int i, r;
    for (r = 0; r < ROUNDS; r++) {
        for (i = 0; i < LEN; i++) {
            a[i] = 12.5f * (float)((i * 3 + r) % 7) - 30.0f;
            b[i] = 0.0009765625f * (float)((i * 5 + r) % 9) - 0.003f;
            hi[i] = 0.0f;
            lo[i] = 0.0f;
        }
        loud(a, hi, LEN); //brivan module
        quiet(b, lo, LEN); //brivan module
        evaluate(lo, LEN); //brivan evFunc
        printf("hi");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", hi[i]);
        printf("\nlo");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", lo[i]);
        printf("\n");
    }
    return 0;
}
