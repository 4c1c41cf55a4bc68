/* Complex samples and filter state as structs: nesting, arrays of structs,
 * member access through values and pointers, struct assignment, struct
 * parameters and returns, initialisers. */
#include <stdio.h>

/* Feeds three complex samples into two linked stages: the first receives each sample multiplied by
   its own weight, the second the raw sample. Each stage keeps its two newest values, and the
   energy is summed over those. */
struct cplx {
    float re;
    float im;
};

struct stage {
    struct cplx w;
    struct {
        float level;
        struct meter { int peaks; } m;
    } stats;
    struct cplx hist[2];
    int taps;
    struct stage *next;
};

static struct cplx cmul(struct cplx a, struct cplx b)
{
    struct cplx r;
    r.re = a.re * b.re - a.im * b.im;
    r.im = a.re * b.im + a.im * b.re;
    return r;
}

static void push(struct stage *s, struct cplx x)
{
    /* The old sample must move first; storing x before this would leave x in both slots. */
    s->hist[1] = s->hist[0];
    s->hist[0] = x;
    s->taps++;
}

static float energy(const struct stage *s)
{
    int i;
    float e = 0;
    for (i = 0; i < 2; i++)
        e += s->hist[i].re * s->hist[i].re + s->hist[i].im * s->hist[i].im;
    return e;
}

int main(int argc, char *argv[])
{
    struct stage a = {{1.0f, 0.5f}, {0.0f, {0}}, {{0, 0}, {0, 0}}, 0, 0};
    struct stage b;
    struct stage *chain = &a;
    struct cplx pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    struct cplx z;
    int i;

    /* Copied before a is linked, so b keeps a null next and ends the chain; after linking, b would
       point to itself. */
    b = a;
    a.next = &b;
    for (i = 0; i < 3; i++) {
        /* For 1+2i and the weight 1+0.5i this gives 0+2.5i. */
        z = cmul(pts[i], a.w);
        push(chain, z);
        push(chain->next, pts[i]);
    }
    printf("%.9g %.9g %d\n", a.hist[0].re, a.hist[0].im, a.taps);
    printf("%.9g %.9g\n", energy(&a), energy(a.next));
    printf("%.9g %d\n", (*chain).next->hist[1].im, chain->next->taps);
    pts[1].re = -pts[2].im;
    printf("%.9g\n", pts[1].re + (&pts[0])->im);
    a.stats.level = (pts + 1)->im;
    a.stats.m.peaks = 3;
    printf("%.9g %d\n", a.stats.level, a.stats.m.peaks + (chain + 0)->taps);
    return 0;
}
