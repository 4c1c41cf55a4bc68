/* A converted function that calls a helper marked unmodule float: the helper
 * stays floating point and its argument and result cross as double. check()
 * judges against a double-precision copy. Prints "y <value>" per sample. */
#include <stdio.h>

#define LEN 8

float soft(float v)
{
    return v / (1.0f + v * v);
}

void shape(const float *x, float *y, int n)
{
    float t, s;
    int i;
    for (i = 0; i < n; i++) {
        t = 0.5f * x[i];
        s = soft(t); //brivan unmodule float
        y[i] = s + 0.25f * x[i];
    }
}

/* 0 when every output is within 1% of the reference's peak. */
int check(const float *y, const float *x, int n)
{
    double peak = 0.0, worst = 0.0, t, r, d;
    int i;
    for (i = 0; i < n; i++) {
        t = 0.5 * x[i];
        r = t / (1.0 + t * t) + 0.25 * x[i];
        if ((r < 0 ? -r : r) > peak) peak = r < 0 ? -r : r;
        d = y[i] - r;
        if ((d < 0 ? -d : d) > worst) worst = d < 0 ? -d : d;
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.5f * i - 1.75f;
    shape(x, y, LEN); //brivan module
    check(y, x, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
