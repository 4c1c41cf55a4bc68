/* Levinson-Durbin recursion: the coefficients of a linear predictor from an
 * autocorrelation sequence of whole numbers. A quotient per step and the
 * running product beta = (1 - alpha * alpha) * beta. Prints "a <coef>" for
 * the predictor (a[0] = 1 included), "k <reflection>" per step and "e <error>". */
#include <stdio.h>

#define P 4

void levinson(const float *r, float *a, float *k, float *err)
{
    float tmp[P + 1];
    float alpha, beta, acc;
    int i, m;

    a[0] = 1.0f;
    for (i = 1; i <= P; i++)
        a[i] = 0.0f;
    beta = r[0];
    for (m = 1; m <= P; m++) {
        acc = r[m];
        for (i = 1; i < m; i++)
            acc = acc + a[i] * r[m - i];
        alpha = -acc / beta;
        k[m - 1] = alpha;
        for (i = 1; i < m; i++)
            tmp[i] = a[i] + alpha * a[m - i];
        for (i = 1; i < m; i++)
            a[i] = tmp[i];
        a[m] = alpha;
        beta = (1.0f - alpha * alpha) * beta;
    }
    *err = beta;
}

/* 1 when a value is out of any sane range (the simulation's own judge is
 * the error rate on the outputs). */
int check(const float *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(v[i] > -1000.0 && v[i] < 1000.0))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    static const float sets[3][P + 1] = {
        {13.0f, 10.0f, 6.0f, 3.0f, 1.0f},
        {12.0f, 7.0f, 2.0f, -1.0f, -2.0f},
        {9.0f, -5.0f, 2.0f, 1.0f, -1.0f},
    };
    float r[P + 1], a[P + 1], k[P], e;
    int s, i;

    for (s = 0; s < 3; s++) {
        for (i = 0; i <= P; i++)
            r[i] = sets[s][i];
        levinson(r, a, k, &e); //brivan module
        for (i = 0; i <= P; i++)
            printf("a %.6f\n", a[i]);
        for (i = 0; i < P; i++)
            printf("k %.6f\n", k[i]);
        printf("e %.6f\n", e);
    }
    check(a, P + 1); //brivan evFunc
    return 0;
}
