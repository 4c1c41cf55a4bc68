/* A struct whose array of nested structs holds a pointer per element,
 * passed to a module: each element's pointer reaches its own array. */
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

void move(struct bank *bk)
{
    bk->t[1].buf[0] = bk->t[0].buf[1];
    bk->t[0].buf[2] = bk->t[1].buf[2];
    bk->gain = bk->t[1].w;
}

int evaluate(float v)
{
    printf("size %.6f\n", v * v);
    return v * v > 100.0f;
}

int main(int argc, char *argv[])
{
    struct bank bk;
    bk.gain = 0.0f;
    bk.t[0].buf = b0;
    bk.t[0].w = 0.5f;
    bk.t[1].buf = b1;
    bk.t[1].w = -0.25f;
    move(&bk); //brivan module
    printf("%.6f %.6f %.6f %.6f\n", bk.gain, b1[0], b0[2], b0[1]);
    evaluate(bk.gain); //brivan evFunc
    return 0;
}
