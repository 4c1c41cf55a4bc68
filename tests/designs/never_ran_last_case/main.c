/* A switch whose last case, without a break, never runs: its statements go
 * into a never-run block, and the label still needs a statement behind it.
 * Prints "y <values>" per round. */
#include <stdio.h>

#define LEN 4

void shape(const float *x, float *y, int mode)
{
    int i;
    for (i = 0; i < LEN; i++) {
        switch (mode) {
        case 0:
            y[i] = x[i] * 0.5f;
            break;
        case 1:
            y[i] = x[i] * 0.25f + 0.125f;
            break;
        default:
            y[i] = -x[i];
        }
    }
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
    float x[LEN], y[LEN];
    int i, r;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.375f * (float)((i + r) % 5) - 0.6f;
        shape(x, y, r);  //brivan module
        evaluate(y, LEN); //brivan evFunc
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\n");
    }
    return 0;
}
