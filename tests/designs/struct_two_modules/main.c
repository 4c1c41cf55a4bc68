/* One local struct of main handed to two modules in turn: step reads gain
 * and writes acc, settle reads the acc step left and writes last. Each
 * module sees the same struct, so the second must start from what the first
 * wrote. Prints "y <y...>" and "s <gain> <acc> <last>". */
#include <stdio.h>

#define LEN 4

struct st {
    double gain;
    double acc;
    double last;
};

void step(const double *x, double *y, struct st *p)
{
    int i;
    double sum = 0.0;
    for (i = 0; i < LEN; i++) {
        y[i] = x[i] * p->gain;
        sum += y[i];
    }
    p->acc = sum * 0.5;
}

void settle(struct st *p, const double *y)
{
    p->last = p->acc * 0.75 - y[LEN - 1] * 0.25;
}

/* 0 while every value is a number. */
int evaluate(const double *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    double x[LEN], y[LEN];
    struct st s;
    int i;
    s.gain = 0.625;
    s.acc = 0.2;
    s.last = -0.1;
    for (i = 0; i < LEN; i++)
        x[i] = 0.3 * (double)i - 0.4;
    step(x, y, &s); //brivan module
    settle(&s, y); //brivan module
    printf("y %.9g %.9g %.9g %.9g\n", y[0], y[1], y[2], y[3]);
    printf("s %.9g %.9g %.9g\n", s.gain, s.acc, s.last);
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
