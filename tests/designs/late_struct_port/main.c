/* main declares the struct it passes to the module after its first
 * statement (C99). Prints "s <g> <acc>" per round. */
#include <stdio.h>

#define LEN 4

struct state {
    float g;
    float acc;
};

void accumulate(const float *x, struct state *st)
{
    int i;
    for (i = 0; i < LEN; i++)
        st->acc = st->acc * 0.5f + x[i] * st->g;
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
    int i, r;
    r = 0;
    float x[LEN];
    struct state s;
    s.g = 0.75f;
    s.acc = 0.0f;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)((i + r) % 3) - 0.2f;
        accumulate(x, &s); //brivan module
        printf("s %.9g %.9g\n", s.g, s.acc);
    }
    evaluate(x, LEN); //brivan evFunc
    return 0;
}
