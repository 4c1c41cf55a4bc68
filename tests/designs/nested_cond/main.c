/* Conditional expressions on int values nested inside converted code, as
 * macros write them: ABS(2 - ABS(m)), a conditional inside an operand, one
 * whose branch calls a helper, and one passed as an argument. Prints
 * "y <v>" per sample. */
#include <stdio.h>

#define ABS(x) ((x) >= 0 ? (x) : -(x))
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define LEN 10

static int clamp3(int v)
{
    return v > 3 ? 3 : v;
}

static float weight(int k)
{
    return 0.25f * (float)k;
}

void fold(const float *x, float *y, int n)
{
    int i, k, m, j;
    for (i = 0; i < n; i++) {
        m = i - 4;
        k = ABS(2 - ABS(m));
        j = 1 + (m > 0 ? clamp3(m) : MIN(k, -m));
        y[i] = x[i] * weight(ABS(m) > 2 ? k : j) + (float)(k + j) * 0.125f;
    }
}

/* 0 while the output stays bounded. */
int check(const float *y, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += y[i] > 8.0f || y[i] < -8.0f;
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 3) - 0.125f;
    fold(x, y, LEN); //brivan module
    check(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
