/* Kepler's equation M = E - e sin E solved for E by Newton iterations, and
 * the orbit radius from it: a converted function calling sin, cos and sqrt.
 * check() judges both outputs against the same computation in double
 * precision. Prints "E <value>" and "r <value>" per sample. */
#include <stdio.h>
#include <math.h>

#define LEN 12
#define ECC 0.25f

void kepler(const float *m, float *ea, float *r, int n)
{
    float e, f, fp, c;
    int i, k;
    for (i = 0; i < n; i++) {
        e = m[i];
        for (k = 0; k < 4; k++) {
            f = e - ECC * sin(e) - m[i];
            fp = 1.0f - ECC * cos(e);
            e = e - f / fp;
        }
        ea[i] = e;
        c = cos(e);
        r[i] = sqrt(1.0f - ECC * c * (2.0f - ECC * c));
    }
}

static void reference(const float *m, double *ea, double *r, int n)
{
    double e;
    int i, k;
    for (i = 0; i < n; i++) {
        e = m[i];
        for (k = 0; k < 8; k++)
            e = e - (e - ECC * sin(e) - m[i]) / (1.0 - ECC * cos(e));
        ea[i] = e;
        r[i] = 1.0 - ECC * cos(e);
    }
}

/* 0 when both outputs are within 1% of their peaks. */
int check(const float *ea, const float *r, const double *eref, const double *rref, int n)
{
    double pe = 0.0, pr = 0.0, de = 0.0, dr = 0.0;
    int i;
    for (i = 0; i < n; i++) {
        if (fabs(eref[i]) > pe) pe = fabs(eref[i]);
        if (fabs(rref[i]) > pr) pr = fabs(rref[i]);
        if (fabs(ea[i] - eref[i]) > de) de = fabs(ea[i] - eref[i]);
        if (fabs(r[i] - rref[i]) > dr) dr = fabs(r[i] - rref[i]);
    }
    return de > 0.01 * pe || dr > 0.01 * pr;
}

int main(int argc, char *argv[])
{
    float m[LEN], ea[LEN], r[LEN];
    double eref[LEN], rref[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        m[i] = 0.25f * i;
    reference(m, eref, rref, LEN);
    kepler(m, ea, r, LEN); //brivan module
    check(ea, r, eref, rref, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("E %.9g\nr %.9g\n", ea[i], r[i]);
    return 0;
}
