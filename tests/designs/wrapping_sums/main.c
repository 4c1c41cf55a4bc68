/* Sums built up in loops. The first leaves the range of its format on the
 * way and comes back: wrapping at every step or once behind the loop must
 * give the same, right, value. The second is read inside its loop, the
 * third adds products of its own fineness or coarser, the fourth sits in
 * an inner loop whose outer loop reads it. Prints "s <value>" lines. */
#include <stdio.h>

#define N 8

static const float steps[N] = {7.5f, 7.25f, 6.75f, -6.5f, -7.75f, 1.25f, -2.0f, -3.0f};

void sums(const float *x, float *out)
{
    float t;     //brivan fixedP S 6:2
    float up;    //brivan fixedP S 7:2
    float run;
    float fine;  //brivan fixedP S 12:8
    float inner;
    int i, k;

    up = 0.0f;
    for (i = 0; i < N; i++) {
        t = steps[i];
        up = up + t;
    }
    out[0] = up;

    run = 0.0f;
    for (i = 0; i < N; i++) {
        run = run - x[i];
        out[1 + i] = run;
    }

    fine = 1.0f;
    for (i = 0; i < N; i++)
        fine = fine + x[i] * 0.3f;
    out[9] = fine;

    for (i = 0; i < 4; i++) {
        inner = 0.5f;
        for (k = 0; k <= i; k++)
            inner = inner + x[i + k];
        out[10 + i] = inner;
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
    float x[N], out[14];
    int i;
    for (i = 0; i < N; i++)
        x[i] = (i * 5 % 7 - 3) * 0.375f;
    sums(x, out); //brivan module
    for (i = 0; i < 14; i++)
        printf("s %.6f\n", out[i]);
    check(out, 14); //brivan evFunc
    return 0;
}
