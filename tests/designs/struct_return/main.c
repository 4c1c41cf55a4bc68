/* Complex numbers in a struct returned by value: the module rotates a
 * phasor step by step with a helper that takes two complex numbers by value
 * and returns their product (through a second helper that returns the
 * helper's result directly), and stores one more step through a pointer.
 * (The checker refuses a module whose value is assigned at its call, so the
 * module itself returns nothing.) Prints each phasor as "z <re> <im>" and
 * the last one as "w <re> <im>". */
#include <stdio.h>

#define STEPS 6

struct cplx {
    float re;
    float im;
};

static struct cplx cmul(struct cplx a, struct cplx b)
{
    struct cplx r;
    r.re = a.re * b.re - a.im * b.im;
    r.im = a.re * b.im + a.im * b.re;
    return r;
}

static struct cplx step(struct cplx p, struct cplx rot)
{
    return cmul(p, rot);
}

void spin(struct cplx *z, struct cplx rot, int n, struct cplx *w)
{
    struct cplx p;
    int i;
    p = z[0];
    for (i = 1; i < n; i++) {
        p = step(p, rot);
        z[i] = p;
    }
    *w = cmul(p, rot);
}

/* Judges the phasors by their energy: 0 while it stays small. */
int evaluate(const struct cplx *z, int n)
{
    double energy = 0.0;
    int i;
    for (i = 0; i < n; i++)
        energy += (double)z[i].re * z[i].re + (double)z[i].im * z[i].im;
    return energy > 100.0;
}

int main(int argc, char *argv[])
{
    struct cplx z[STEPS], rot, w;
    int i;

    z[0].re = 0.75f;
    z[0].im = 0.25f;
    rot.re = 0.8f;
    rot.im = 0.6f;
    spin(z, rot, STEPS, &w); //brivan module
    evaluate(z, STEPS); //brivan evFunc
    for (i = 0; i < STEPS; i++)
        printf("z %.9g %.9g\n", z[i].re, z[i].im);
    printf("w %.9g %.9g\n", w.re, w.im);
    return 0;
}
