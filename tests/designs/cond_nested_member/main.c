/* Conditions of ?: read struct members through a module's struct pointer
 * parameter: at the top of a ?: and inside one of its alternatives. Prints
 * "y <y...>" and "s <g> <acc>". */
#include <stdio.h>

#define LEN 4

struct state {
    float g;
    float acc;
};

void shape(const float *x, float *y, struct state *st, int n)
{
    int i;
    for (i = 0; i < LEN; i++) {
        y[i] = x[i] * (st->g > 0.2f ? st->g : 0.2f);
        st->acc = ((n < 8) ? 0.3f : st->g > 0.2f ? st->g : 0.2f) * x[i] + 0.5f * st->acc;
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
    struct state s;
    int i, r, n;
    s.g = 0.625f;
    s.acc = 0.35f;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)(i + r) - 0.3f;
        n = 6 + 4 * r;
        shape(x, y, &s, n); //brivan module
        printf("y %.9g %.9g %.9g %.9g\n", y[0], y[1], y[2], y[3]);
        printf("s %.9g %.9g\n", s.g, s.acc);
    }
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
