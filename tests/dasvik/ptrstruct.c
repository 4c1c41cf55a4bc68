/* A struct holding a pointer into a global coefficient array, passed to a
 * module that reads the coefficients through it and scales the first one;
 * the module takes a helper's struct result by value. A second module
 * scales the array's tail through a plain pointer variable. The struct's
 * pointer array shifts a short history between two arrays. A third module
 * takes main's array of pointers as a pointer to pointers. */
#include <stdio.h>

#define TAPS 4

float table[6] = {9.0f, 9.0f, 0.5f, 0.25f, -0.125f, 0.0625f};

float h0[2] = {0.5f, 0.25f};
float h1[2] = {0.125f, 0.0625f};

struct filt {
    float *coef;
    float *hist[2];
    float gain;
    float out;
};

struct pair {
    float sum;
    float prod;
};

static struct pair combine(float a, float b)
{
    struct pair p;
    p.sum = a + b;
    p.prod = a * b;
    return p;
}

void apply(struct filt *f, float x)
{
    int i;
    float acc;
    struct pair q;
    acc = 0.0f;
    for (i = 0; i < TAPS; i++)
        acc = acc + f->coef[i] * x;
    q = combine(acc, f->gain);
    f->out = q.prod + q.sum * 0.125f;
    f->coef[0] = f->coef[0] * 0.75f;
    f->hist[1][1] = f->hist[0][1];
    f->hist[0][1] = f->hist[0][0] * 0.5f;
}

void scale(float *p, float k)
{
    int i;
    for (i = 0; i < 2; i++)
        p[i] = p[i] * k;
}

void mix(float **pp)
{
    int i;
    for (i = 0; i < 2; i++)
        pp[i][0] = pp[i][0] * 0.5f + pp[i][1] * 0.25f;
}

/* Judges the result by its size: 0 while it stays small. */
int evaluate(float v)
{
    printf("size %.6f\n", v * v);
    return v * v > 100.0f;
}

int main(int argc, char *argv[])
{
    struct filt st;
    float *tail;
    float *rows[2];
    float x;
    int round;
    st.coef = &table[2];
    st.hist[0] = h0;
    st.hist[1] = h1;
    st.gain = 0.75f;
    st.out = 0.0f;
    for (round = 0; round < 4; round++) {
        x = 0.5f * round - 0.75f;
        apply(&st, x); //brivan module
        printf("out %.6f c0 %.6f c3 %.6f\n", st.out, table[2], table[5]);
    }
    /* A second call site passing the same struct: fresh data in and out. */
    table[2] = 0.5f;
    apply(&st, x); //brivan module
    printf("out %.6f c0 %.6f\n", st.out, table[2]);
    tail = &table[4];
    x = 0.5f;
    scale(tail, x); //brivan module
    printf("tail %.6f %.6f hist %.6f %.6f\n", table[4], table[5], h0[1], h1[1]);
    rows[0] = h1;
    rows[1] = h0;
    mix(rows); //brivan module
    printf("rows %.6f %.6f\n", h1[0], h0[0]);
    evaluate(st.out); //brivan evFunc
    return 0;
}
