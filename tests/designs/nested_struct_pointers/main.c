/* A filter bank whose sections sit in an array inside the module's struct
 * argument; each section holds a struct that points to its const
 * coefficient table. Prints "x <value>" per sample and "out <value>". */
#include <stdio.h>

#define N 6

struct coef {
    const float *w;
    float g;
};

struct sec {
    struct coef c;
    float s;
};

struct bank {
    struct sec secs[2];
    float out;
};

void proc(struct bank *b, float *x, int n)
{
    int i, k;
    float v;
    for (i = 0; i < n; i++) {
        v = x[i];
        for (k = 0; k < 2; k++) {
            b->secs[k].s = b->secs[k].s * 0.5f + v * b->secs[k].c.w[0] * b->secs[k].c.g;
            v = b->secs[k].s + v * b->secs[k].c.w[1];
        }
        x[i] = v;
        b->out = v;
    }
}

/* 0 while the result stays small. */
int check(const float *v, int n)
{
    double e = 0.0;
    int i;
    for (i = 0; i < n; i++)
        e += (double)v[i] * v[i];
    return e > 1000.0;
}

int main(int argc, char *argv[])
{
    static const float w0[2] = {0.5f, 0.25f};
    static const float w1[2] = {0.75f, -0.125f};
    struct bank b;
    float x[N];
    int i;

    b.secs[0].c.w = w0;
    b.secs[0].c.g = 1.0f;
    b.secs[0].s = 0.0f;
    b.secs[1].c.w = w1;
    b.secs[1].c.g = 0.5f;
    b.secs[1].s = 0.0f;
    b.out = 0.0f;
    for (i = 0; i < N; i++)
        x[i] = 0.125f * i - 0.25f;
    proc(&b, x, N); //brivan module
    check(x, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    printf("out %.9g\n", b.out);
    return 0;
}
