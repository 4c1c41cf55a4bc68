/* Struct data behind pointers at module calls: a struct whose nested
 * struct members hold pointers into global arrays and whose pointer member
 * reaches a struct of fractional values (read as integers they would be
 * 0), a list node whose pointer reaches another node of its own type, and
 * a pointer variable into an array of coefficient structs. */
#include <stdio.h>

struct tap {
    float *buf;
    float w;
};

struct coefs {
    float a;
    float b;
};

struct bank {
    struct tap t0;
    struct tap t1;
    struct coefs *c;
    float gain;
};

struct node {
    float v;
    struct node *next;
};

float b0[3] = {0.5f, 0.25f, 0.125f};
float b1[3] = {0.75f, -0.5f, 0.0625f};
struct coefs whole = {0.75f, 0.375f};
struct coefs table[3] = {{9.0f, 9.0f}, {0.5f, 0.25f}, {0.375f, -0.125f}};

void run(struct bank *bk, float x)
{
    int i;
    float acc;
    acc = 0.0f;
    for (i = 0; i < 3; i++)
        acc = acc + bk->t0.buf[i] * bk->t0.w + bk->t1.buf[i] * bk->t1.w;
    bk->gain = acc * x * bk->c->a;
    bk->c->b = bk->c->a + bk->c->b;
    bk->t0.buf[0] = bk->t0.buf[0] * 0.5f;
}

void step(struct node *n, float k)
{
    n->v = n->v * k + n->next->v * 0.25f;
    n->next->v = n->next->v * 0.5f;
}

void blend(struct coefs *c, float x)
{
    c[0].b = c[0].a * x + c[1].b * 0.5f;
    c[1].a = c[1].a * 0.75f;
}

/* Judges the result by its size: 0 while it stays small. */
int evaluate(float v)
{
    printf("size %.6f\n", v * v);
    return v * v > 100.0f;
}

int main(int argc, char *argv[])
{
    struct bank bk;
    struct node n1, n2;
    struct coefs *cp;
    float x;
    int r;
    bk.t0.buf = b0;
    bk.t0.w = 0.5f;
    bk.t1.buf = b1;
    bk.t1.w = 0.25f;
    bk.c = &whole;
    bk.gain = 0.0f;
    n2.v = 0.5f;
    n2.next = 0;
    n1.v = 0.25f;
    n1.next = &n2;
    cp = &table[1];
    for (r = 0; r < 3; r++) {
        x = 0.25f * r + 0.125f;
        run(&bk, x); //brivan module
        printf("gain %.6f b0 %.6f b %.6f\n", bk.gain, b0[0], whole.b);
        step(&n1, x); //brivan module
        printf("n1 %.6f n2 %.6f\n", n1.v, n2.v);
        blend(cp, x); //brivan module
        printf("c %.6f %.6f %.6f\n", table[1].b, table[2].a, table[0].a);
    }
    /* A second call site passing the same node: fresh data in and out. */
    n2.v = 0.75f;
    step(&n1, x); //brivan module
    printf("n1 %.6f n2 %.6f\n", n1.v, n2.v);
    evaluate(bk.gain); //brivan evFunc
    return 0;
}
