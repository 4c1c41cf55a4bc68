/* A global of the same struct type as a module's parameter: step writes the
 * global's acc and names only gain through its parameter, settle hands its
 * parameter to a helper that names only last. Neither call touches the acc
 * of the struct it is given, which must print as it was set. Prints
 * "y <y...>", "s <gain> <acc> <last>", "u <gain> <acc> <last>" and
 * "shared <acc>". */
#include <stdio.h>

#define LEN 4

struct state {
    double gain;
    double acc;
    double last;
};

struct state shared;

void step(const double *x, double *y, struct state *st)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * st->gain;
    shared.acc = y[0] + y[LEN - 1];
}

static void remember(struct state *t, double v)
{
    t->last = v * 0.5;
}

void settle(struct state *st, const double *y)
{
    remember(st, y[LEN - 1]);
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
    struct state s, u;
    int i;
    s.gain = 0.75;
    s.acc = 0.7;
    s.last = 0.1;
    u.gain = 0.5;
    u.acc = 0.7;
    u.last = 0.1;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25 * (double)i - 0.3;
    step(x, y, &s); //brivan module
    settle(&u, y); //brivan module
    printf("y %.9g %.9g %.9g %.9g\n", y[0], y[1], y[2], y[3]);
    printf("s %.9g %.9g %.9g\n", s.gain, s.acc, s.last);
    printf("u %.9g %.9g %.9g\n", u.gain, u.acc, u.last);
    printf("shared %.9g\n", shared.acc);
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
