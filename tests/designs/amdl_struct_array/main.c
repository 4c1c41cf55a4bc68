/* An array of structs as a module port, with the module calls replayed by
 * the generated test bench (-amdl). Prints "s <value>" per element. */
#include <stdio.h>

#define LEN 4

struct tap {
    float w;
    float s;
};

void step(const float *x, struct tap taps[], int n)
{
    int i;
    for (i = 0; i < n; i++)
        taps[i].s = taps[i].s * 0.5f + x[i] * taps[i].w;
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
    float x[LEN];
    struct tap taps[LEN];
    int i, r;
    for (i = 0; i < LEN; i++) {
        taps[i].w = 0.2f * (float)(i + 1);
        taps[i].s = 0.0f;
    }
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25f * (float)((i + r) % 4) - 0.3f;
        step(x, taps, LEN); //brivan module
        for (i = 0; i < LEN; i++)
            printf("s %.9g\n", taps[i].s);
    }
    evaluate(x, LEN); //brivan evFunc
    return 0;
}
