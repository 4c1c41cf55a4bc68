/* A module function whose ports are all pointers: a whole array, the
 * address of one of its elements, a struct by address and an array of
 * structs. It passes two of them on to a helper. */
#include <stdio.h>

#define LEN 8
#define TAPS 4

struct gain {
    float k;
    float offset;
};

struct tap {
    float w;
    float state;
};

static void scale(float *v, int n, const struct gain *g)
{
    int i;
    for (i = 0; i < n; i++)
        v[i] = v[i] * g->k + g->offset;
}

void process(float *x, float *tail, struct gain *g, struct tap taps[TAPS])
{
    int i;
    float acc;
    acc = 0.0f;
    for (i = 0; i < TAPS; i++) {
        taps[i].state = taps[i].state * 0.5f + x[i];
        acc = acc + taps[i].w * taps[i].state;
    }
    scale(tail, LEN - 3, g);
    tail[0] = acc;
    g->offset = acc * 0.125f;
}

/* Judges the result by its energy: 0 while it stays small. */
int evaluate(const float *v, int n)
{
    double energy = 0.0;
    int i;
    for (i = 0; i < n; i++)
        energy += (double)v[i] * v[i];
    printf("energy %.6f\n", energy);
    return energy > 100.0;
}

int main(int argc, char *argv[])
{
    float x[LEN];
    struct gain g;
    struct tap taps[TAPS];
    int i, round;

    g.k = 0.75f;
    g.offset = 0.1f;
    for (i = 0; i < TAPS; i++) {
        taps[i].w = 0.25f * (i + 1);
        taps[i].state = 0.0f;
    }
    for (round = 0; round < 3; round++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.5f * (i - 3) + 0.125f * round;
        process(x, &x[3], &g, taps); //brivan module
        printf("x");
        for (i = 0; i < LEN; i++)
            printf(" %.6f", x[i]);
        printf("\noffset %.6f state %.6f\n", g.offset, taps[TAPS - 1].state);
    }
    evaluate(x, LEN); //brivan evFunc
    return 0;
}
