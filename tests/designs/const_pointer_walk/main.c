/* Pointers to const float walking coefficient tables in converted code: one
 * declared with the function's locals, one inside the loop body, each
 * initialised from a global table. The pointers themselves move (*p++), so
 * their initial values are assignments like any other. smooth() is
 * converted; prints "y <value>" per sample. */
#include <stdio.h>

#define LEN 12
#define TAPS 3

float taps[TAPS] = {0.25f, 0.5f, 0.25f};
float gains[2] = {1.5f, -0.75f};

void smooth(const float *x, float *y, int n)
{
    const float *gain = gains;
    int i, k;
    for (i = 0; i < n; i++) {
        const float *h = taps;
        float acc = 0.0f;
        for (k = 0; k < TAPS && k <= i; k++)
            acc += *h++ * x[i - k];
        y[i] = acc * gain[i % 2];
    }
}

/* 0 when the first output is the first input scaled by both gains' first. */
int check(const float *x, const float *y)
{
    float d = y[0] - 0.25f * 1.5f * x[0];
    return d > 0.01f || d < -0.01f;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = (i % 4) * 0.25f - 0.3f;
    smooth(x, y, LEN); //brivan module
    check(x, y); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
