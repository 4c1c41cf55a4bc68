/* A struct whose array of nested structs holds a pointer per element,
 * passed to a module: each element's pointer reaches its own array. A
 * pointer into the middle of an array of such structs, passed to another
 * module: the elements from there on, each with its own array. */
#include <stdio.h>

struct tap {
    float *buf;
    float w;
};

struct bank {
    float gain;
    struct tap t[2];
};

float b0[3] = {0.5f, 0.25f, 0.125f};
float b1[3] = {0.75f, -0.5f, 0.0625f};
float c0[2] = {0.5f, 0.25f};
float c1[2] = {0.75f, -0.5f};
float c2[2] = {0.125f, 0.0625f};
struct tap taps[3];

void move(struct bank *bk)
{
    bk->t[1].buf[0] = bk->t[0].buf[1];
    bk->t[0].buf[2] = bk->t[1].buf[2];
    bk->gain = bk->t[1].w;
}

void shift(struct tap *tp)
{
    tp[0].buf[0] = tp[1].buf[1];
    tp[1].w = tp[0].w;
}

int evaluate(float v)
{
    printf("size %.6f\n", v * v);
    return v * v > 100.0f;
}

int main(int argc, char *argv[])
{
    struct bank bk;
    struct tap *tp;
    bk.gain = 0.0f;
    bk.t[0].buf = b0;
    bk.t[0].w = 0.5f;
    bk.t[1].buf = b1;
    bk.t[1].w = -0.25f;
    move(&bk); //brivan module
    printf("%.6f %.6f %.6f %.6f\n", bk.gain, b1[0], b0[2], b0[1]);
    taps[0].buf = c0;
    taps[0].w = 0.5f;
    taps[1].buf = c1;
    taps[1].w = 0.25f;
    taps[2].buf = c2;
    taps[2].w = -0.25f;
    tp = &taps[1];
    shift(tp); //brivan module
    printf("%.6f %.6f %.6f %.6f\n", c0[0], c1[0], c2[0], taps[2].w);
    evaluate(bk.gain); //brivan evFunc
    return 0;
}
