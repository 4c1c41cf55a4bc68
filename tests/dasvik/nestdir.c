/* Structs whose nested members hold pointers, passed to a module by
 * address under the input and output directions and by value. */
#include <stdio.h>

struct tap {
    float *buf;
    float w;
};

struct bank {
    struct tap t;
    float g;
};

float b0[2] = {0.5f, 0.25f};

void rd(struct bank *k, //brivan input
        struct bank *o, //brivan output
        struct bank v)
{
    o->g = k->t.w + k->t.buf[0] + v.t.w;
    o->t.w = k->g;
}

/* 0 while the result is a number. */
int evaluate(float v)
{
    return v != v;
}

int main(int argc, char *argv[])
{
    struct bank a, b, c;
    a.t.buf = b0;
    a.t.w = 0.5f;
    a.g = 0.25f;
    c = a;
    rd(&a, &b, c); //brivan module
    evaluate(b.g); //brivan evFunc
    printf("%f %f\n", b.g, b.t.w);
    return 0;
}
