/* Two sections, each a struct that points to its const coefficient table,
 * in an array that main hands to the module through a pointer variable; the
 * module walks the second section through a pointer of its own. Prints
 * "x <value>" per sample. */
#include <stdio.h>

#define N 6

struct sec {
    const float *w;
    float s;
};

void proc(struct sec *secs, float *x, int n)
{
    int i;
    struct sec *p = &secs[1];
    for (i = 0; i < n; i++) {
        secs[0].s = secs[0].s * 0.5f + x[i] * secs[0].w[0];
        p->s = p->s * 0.25f + secs[0].s * p->w[1];
        x[i] = p->s;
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
    struct sec secs[2];
    struct sec *ps;
    float x[N];
    int i;

    secs[0].w = w0;
    secs[0].s = 0.0f;
    secs[1].w = w1;
    secs[1].s = 0.0f;
    for (i = 0; i < N; i++)
        x[i] = 0.125f * i - 0.25f;
    ps = secs;
    proc(ps, x, N); //brivan module
    check(x, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    return 0;
}
