/* The module's state lives in a struct that main allocates and passes by
 * its pointer variable. Prints "x <value>" per sample and the state after
 * the last block as "acc <value>". */
#include <stdio.h>
#include <stdlib.h>

#define N 8

typedef struct {
    float acc;
    float w[4];
} state;

void step(state *s, float *x, int n)
{
    int i;
    for (i = 0; i < n; i++) {
        s->acc = s->acc * 0.5f + x[i] * s->w[i & 3];
        x[i] = s->acc;
    }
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
    int i, b;
    state *p = malloc(sizeof *p);

    p->acc = 0.0f;
    for (i = 0; i < 4; i++)
        p->w[i] = 0.25f * (i + 1);
    for (b = 0; b < 2; b++) {
        for (i = 0; i < N; i++)
            x[i] = 0.125f * i - 0.375f + 0.0625f * b;
        step(p, x, N); //brivan module
        for (i = 0; i < N; i++)
            printf("x %.9g\n", x[i]);
    }
    check(x, N); //brivan evFunc
    printf("acc %.9g\n", p->acc);
    free(p);
    return 0;
}
