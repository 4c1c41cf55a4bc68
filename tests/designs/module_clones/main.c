/* Four modules over one set of helpers: two with the prefix pa (written two
 * ways, sharing the copies), one with the prefix pb, one without; repeated
 * calls marked roll get copies of their own. */
#include <stdio.h>
#include "dsp.h"

void proc_a(const float *in, float *out)
{
    int i;
    for (i = 0; i < LEN; i++)
        out[i] = acc(in, i + 1);
}

void proc_b(const float *in, float *out)
{
    out[0] = acc(in, LEN);
    out[1] = smooth(out[0], in[1]);
    out[2] = smooth(out[1], in[2]); //brivan roll
    out[3] = smooth(out[2], in[3]); //brivan roll
}

void proc_c(const float *in, float *out)
{
    float t = acc(in, 3);
    int i;
    for (i = 0; i < LEN; i++)
        out[i] = t * in[i];
}

void proc_d(const float *in, float *out)
{
    float y;
    y = smooth(in[0], in[1]);
    out[0] = y;
    y = smooth(y, in[2]); //brivan roll
    out[1] = y;
    y = smooth(y, in[3]); //brivan roll
    out[2] = y;
    out[3] = acc(out, 3);
}

static void show(const char *name, const float *v)
{
    int i;
    printf("%s", name);
    for (i = 0; i < LEN; i++)
        printf(" %.6g", v[i]);
    printf("\n");
}

/* Judges the results: 0 when they are finite. */
int evaluate(const float *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    printf("bad %d\n", bad);
    return bad;
}

int main(int argc, char *argv[])
{
    float in[LEN] = {1.0f, -2.0f, 0.5f, 4.0f};
    float a[LEN], b[LEN], c[LEN], d[LEN];

    proc_a(in, a); //brivan module prefix=pa
    proc_b(in, b); //brivan module,prefix:pb
    proc_c(in, c); //brivan module prefix pa
    proc_d(in, d); //brivan module
    show("a", a);
    show("b", b);
    show("c", c);
    show("d", d);
    evaluate(d, LEN); //brivan evFunc
    printf("%.6g\n", acc(in, LEN));
    return 0;
}
