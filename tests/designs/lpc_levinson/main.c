/* Levinson-Durbin recursion: the linear-prediction coefficients, the
 * reflection coefficients and the prediction error of each order, from the
 * autocorrelation of a short synthetic speech-like frame (an all-pole
 * filter driven by a pulse train). levinson() is converted; check()
 * compares its coefficients with a double recursion. Prints "a <value>",
 * "k <value>" and "err <value>". */
#include <stdio.h>
#include <math.h>

#define FRAME 64
#define ORDER 6

void levinson(const float *r, float *a, float *k, float *err, int p)
{
    float tmp[ORDER + 1];
    float e = r[0];
    int i, j;
    a[0] = 1.0f;
    for (i = 1; i <= p; i++)
        a[i] = 0.0f;
    for (i = 1; i <= p; i++) {
        float acc = r[i];
        for (j = 1; j < i; j++)
            acc += a[j] * r[i - j];
        float ki = -acc / e;
        k[i - 1] = ki;
        for (j = 1; j < i; j++)
            tmp[j] = a[j] + ki * a[i - j];
        for (j = 1; j < i; j++)
            a[j] = tmp[j];
        a[i] = ki;
        e = e * (1.0f - ki * ki);
        err[i - 1] = e;
    }
}

static double autocorr(const float *x, int n, int lag)
{
    double s = 0.0;
    int t;
    for (t = lag; t < n; t++)
        s += (double)x[t] * x[t - lag];
    return s / n;
}

/* 0 when every coefficient is within 0.02 of the double recursion's. */
int check(const float *r, const float *a)
{
    double ad[ORDER + 1], t[ORDER + 1], e = r[0], acc, kd, worst = 0.0;
    int i, j;
    ad[0] = 1.0;
    for (i = 1; i <= ORDER; i++) {
        acc = r[i];
        for (j = 1; j < i; j++)
            acc += ad[j] * r[i - j];
        kd = -acc / e;
        for (j = 1; j < i; j++)
            t[j] = ad[j] + kd * ad[i - j];
        for (j = 1; j < i; j++)
            ad[j] = t[j];
        ad[i] = kd;
        e *= 1.0 - kd * kd;
    }
    for (i = 0; i <= ORDER; i++)
        if (fabs(ad[i] - a[i]) > worst) worst = fabs(ad[i] - a[i]);
    return worst > 0.02;
}

int main(int argc, char *argv[])
{
    float x[FRAME];
    int t;
    /* all-pole resonator, poles at radius 0.9 and 0.7 */
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;
    for (t = 0; t < FRAME; t++) {
        float drive = t % 16 == 0 ? 1.0f : 0.02f * (float)((t * 7) % 5 - 2);
        float y = drive + 1.2f * y1 - 0.81f * y2 + 0.3f * y3 - 0.2f * y4;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
        x[t] = 0.25f * y;
    }
    /* a light window so the frame edges do not dominate */
    for (t = 0; t < FRAME; t++)
        x[t] *= (float)(0.54 - 0.46 * cos(2.0 * 3.14159265358979 * t / (FRAME - 1)));
    float r[ORDER + 1];
    for (t = 0; t <= ORDER; t++)
        r[t] = (float)autocorr(x, FRAME, t);
    /* a little white-noise correction keeps the recursion well conditioned */
    r[0] *= 1.01f;

    float a[ORDER + 1], k[ORDER], err[ORDER];
    levinson(r, a, k, err, ORDER); //brivan module
    check(r, a); //brivan evFunc
    for (t = 0; t <= ORDER; t++)
        printf("a %.9g\n", a[t]);
    for (t = 0; t < ORDER; t++)
        printf("k %.9g\nerr %.9g\n", k[t], err[t]);
    return 0;
}
