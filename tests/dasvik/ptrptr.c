/* Pointers to pointers and allocated blocks at module calls: main's
 * float ** variable reaches an array of three row pointers; a struct holds a
 * float ** member reaching two more rows from the middle of an array of
 * row pointers, and a pointer member reaching an
 * allocated block of four floats; a block of eight floats and a block of one
 * go to modules through plain pointers. */
#include <stdio.h>
#include <stdlib.h>

float a0[3] = {0.5f, 0.25f, 0.125f};
float a1[3] = {0.75f, -0.5f, 0.25f};
float a2[3] = {-0.25f, 0.5f, 0.375f};
float b0[2] = {0.5f, 0.0f};
float b1[2] = {-0.25f, 0.0f};
float unused[2] = {2.0f, 2.0f};

struct grid {
    float **rows;
    float *data;
    float gain;
};

void smooth(float **pp)
{
    int i;
    for (i = 0; i < 3; i++)
        pp[i][0] = pp[i][0] * 0.5f + pp[i][2] * 0.25f;
}

void lift(struct grid *g)
{
    int i;
    for (i = 0; i < 2; i++)
        g->rows[i][1] = g->rows[i][0] * g->gain;
    for (i = 0; i < 4; i++)
        g->data[i] = g->data[i] * g->gain;
    g->gain = g->gain * 0.5f;
}

void scale(float *p, float k)
{
    int i;
    for (i = 0; i < 8; i++)
        p[i] = p[i] * k + 0.125f;
}

void halve(float *p)
{
    *p = *p * 0.5f + 0.25f;
}

/* Judges the result by its size: 0 while it stays small. */
int evaluate(float v)
{
    printf("size %.6f\n", v * v);
    return v * v > 100.0f;
}

int main(int argc, char *argv[])
{
    float *rows[3];
    float **pp;
    float *cols[3];
    struct grid gr;
    float *blk;
    float *one;
    int i;
    rows[0] = a0;
    rows[1] = a1;
    rows[2] = a2;
    pp = rows;
    smooth(pp); //brivan module
    printf("rows %.6f %.6f %.6f\n", a0[0], a1[0], a2[0]);
    cols[0] = unused;
    cols[1] = b0;
    cols[2] = b1;
    gr.rows = &cols[1];
    gr.data = (float *)malloc(4 * sizeof(float));
    for (i = 0; i < 4; i++)
        gr.data[i] = 0.125f * i + 0.25f;
    gr.gain = 0.75f;
    lift(&gr); //brivan module
    printf("lift %.6f %.6f gain %.6f data %.6f %.6f\n", b0[1], b1[1], gr.gain, gr.data[0], gr.data[3]);
    blk = (float *)malloc(8 * sizeof(float));
    for (i = 0; i < 8; i++)
        blk[i] = 0.25f * i - 0.5f;
    scale(blk, 0.5f); //brivan module
    printf("blk %.6f %.6f %.6f\n", blk[0], blk[3], blk[7]);
    one = (float *)malloc(sizeof(float));
    *one = 0.75f;
    halve(one); //brivan module
    printf("one %.6f\n", *one);
    evaluate(blk[7]); //brivan evFunc
    free(gr.data);
    free(blk);
    free(one);
    return 0;
}
