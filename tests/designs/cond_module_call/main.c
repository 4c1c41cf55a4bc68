/* Module calls chosen by conditionals in main: a ?: statement whose
 * alternatives are module calls (one of them a nested ?:), its directive
 * written once after the statement, and an unbraced if whose only statement
 * is a module call. Prints "x <value>" and "y <value>" per element. */
#include <stdio.h>

#define N 8

void mix(float *a, const float *b, int n)
{
    int i;
    for (i = 0; i < n; i++)
        a[i] = a[i] * 0.75f + b[i] * 0.25f;
}

void damp(float *a, int n)
{
    int i;
    for (i = 0; i < n; i++)
        a[i] = a[i] * 0.5f - 0.0625f;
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
    float x[N], y[N];
    int i, r;

    for (i = 0; i < N; i++) {
        x[i] = 0.125f * i - 0.5f;
        y[i] = 1.0f - 0.25f * i;
    }
    for (r = 0; r < 6; r++) {
        r % 3 == 0 ? mix(x, y, N) : r % 3 == 1 ? mix(y, x, N) : damp(x, N); //brivan module
        if (r == 4)
            damp(y, N); //brivan module
    }
    check(x, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\ny %.9g\n", x[i], y[i]);
    return 0;
}
