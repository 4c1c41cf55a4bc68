/* A converted function that picks its helper through a pointer to a
 * function: the checker refuses it, naming the pointer and its line. */
#include <stdio.h>

#define N 8

static float half(float v) { return v * 0.5f; }
static float twice(float v) { return v * 2.0f; }

void apply(float *a, int n, int k)
{
    int i;
    float (*fp)(float) = half;
    if (k)
        fp = twice;
    for (i = 0; i < n; i++)
        a[i] = fp(a[i]) + 0.125f;
}

/* 0 while the result stays small. */
int check(const float *v, int n)
{
    double e = 0.0;
    int i;
    for (i = 0; i < n; i++)
        e += (double)v[i] * v[i];
    return e > 1000.0;
}

int main(int argc, char *argv[])
{
    float x[N];
    int i, r, k;

    for (i = 0; i < N; i++)
        x[i] = 0.1f * i - 0.3f;
    for (r = 0; r < 3; r++) {
        k = r == 1;
        apply(x, N, k); //brivan module
    }
    check(x, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    return 0;
}
