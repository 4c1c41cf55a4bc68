/* A module hands one member of its struct parameter to a helper by value.
 * The helper sees a float, not the struct: the struct's other members, an
 * int count and a float that nothing names, must come back from the call as
 * main set them. Prints "y <y...>" and "s <gain> <count> <last>". */
#include <stdio.h>

#define LEN 4

struct state {
    float w[LEN];
    int count;
    float last;
};

static float half(float a)
{
    return a * 0.5f;
}

void step(const float *x, float *y, struct state *st)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * half(st->w[2]);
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
    int i;
    s.count = 5;
    s.last = 0.7f;
    for (i = 0; i < LEN; i++) {
        s.w[i] = 0.375f * (float)i;
        x[i] = 0.25f * (float)i - 0.3f;
    }
    step(x, y, &s); //brivan module
    printf("y %.9g %.9g %.9g %.9g\n", y[0], y[1], y[2], y[3]);
    printf("s %.9g %d %.9g\n", s.w[2], s.count, s.last);
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
