/* Negative literals in initialisers that stay initialisers: a global
 * scalar, a global array, a 2-D global table, a table that converted code
 * reaches only through a pointer, a static const table of the converted
 * function and a struct's members. offset() is converted; prints
 * "y <value>" per sample. */
#include <stdio.h>

#define LEN 6

typedef struct {
    float lo, hi;
} range_t;

float bias = -0.375f;
float weights[3] = {0.5f, -0.25f, +0.125f};
float rows[2][2] = {{-1.5f, 0.75f}, {0.25f, -0.5f}};
range_t limits = {-0.625f, 0.875f};
float steps[2] = {-0.75f, 0.5f};

void offset(const float *x, float *y, int n)
{
    static const float scale[2] = {-0.5f, 1.25f};
    float *step = steps;
    int i;
    for (i = 0; i < n; i++) {
        float v = x[i] * weights[i % 3] + bias + rows[i % 2][(i + 1) % 2] * scale[i % 2] + step[i % 2];
        if (v < limits.lo) v = limits.lo;
        if (v > limits.hi) v = limits.hi;
        y[i] = v;
    }
}

/* 0 when the second output is what the tables give (the first is cut at
   the lower limit). */
int check(const float *x, const float *y)
{
    float d = y[1] - (x[1] * -0.25f - 0.375f + 0.25f * 1.25f + 0.5f);
    return d > 0.01f || d < -0.01f;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.9f - 0.3f * i;
    offset(x, y, LEN); //brivan module
    check(x, y); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
