/* One biquad low-pass section, direct form I, run block by block: main
 * keeps the filter's state and its coefficients in two structs and passes
 * both by address to the module, which reads the coefficients and carries
 * the state from one block to the next. Prints every output sample as
 * "y <value>" and the state after the last block as "s <x1> <x2> <y1> <y2>". */
#include <stdio.h>

#define BLOCK 4
#define BLOCKS 3

struct coefs {
    float b0, b1, b2;
    float a1, a2;
};

struct state {
    float x1, x2;
    float y1, y2;
};

void biquad(struct state *s, const struct coefs *c, const float *x, float *y)
{
    float v;
    int i;
    for (i = 0; i < BLOCK; i++) {
        v = c->b0 * x[i] + c->b1 * s->x1 + c->b2 * s->x2 - c->a1 * s->y1 - c->a2 * s->y2;
        s->x2 = s->x1;
        s->x1 = x[i];
        s->y2 = s->y1;
        s->y1 = v;
        y[i] = v;
    }
}

/* Judges the output by its energy: 0 while it stays small. */
int evaluate(const float *y, int n)
{
    double energy = 0.0;
    int i;
    for (i = 0; i < n; i++)
        energy += (double)y[i] * y[i];
    return energy > 100.0;
}

int main(int argc, char *argv[])
{
    struct coefs cf;
    struct state st;
    float x[BLOCK], y[BLOCK * BLOCKS];
    int b, i;

    cf.b0 = 0.2066f;
    cf.b1 = 0.4131f;
    cf.b2 = 0.2066f;
    cf.a1 = -0.3695f;
    cf.a2 = 0.1958f;
    st.x1 = 0.0f;
    st.x2 = 0.0f;
    st.y1 = 0.0f;
    st.y2 = 0.0f;
    for (i = 0; i < BLOCK * BLOCKS; i++)
        y[i] = 0.0f;
    for (b = 0; b < BLOCKS; b++) {
        for (i = 0; i < BLOCK; i++)
            x[i] = ((b * BLOCK + i) % 6 < 3 ? 0.75f : -0.5f) + 0.0625f * i;
        biquad(&st, &cf, x, &y[b * BLOCK]); //brivan module
    }
    evaluate(y, BLOCK * BLOCKS); //brivan evFunc
    for (i = 0; i < BLOCK * BLOCKS; i++)
        printf("y %.9g\n", y[i]);
    printf("s %.9g %.9g %.9g %.9g\n", st.x1, st.x2, st.y1, st.y2);
    return 0;
}
