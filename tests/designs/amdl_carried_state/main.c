/* A module whose global state carries its own result from one call to the
 * next (main never writes it), with the module calls replayed by the
 * generated test bench (-amdl). Prints "y <value>" per element and call. */
#include <stdio.h>

#define LEN 4
#define CALLS 12

float level;

void smooth(const float *x, float *y, int n)
{
    int i;
    float sum = 0.0f;
    for (i = 0; i < n; i++) {
        y[i] = level + x[i] * 0.1f;
        sum += x[i];
    }
    level = level * 0.95f + sum * 0.3f;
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
    float x[LEN];
    float y[LEN];
    int i, r;
    for (r = 0; r < CALLS; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)((i + r) % 4) - 0.3f;
        smooth(x, y, LEN); //brivan module
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
    }
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
