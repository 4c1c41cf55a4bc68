/* A ?: nested in a branch of another whose condition reads a member through
 * a struct pointer parameter: the profiling program evaluates the condition
 * on plain values. Prints "y <value>". */
#include <stdio.h>

#define LEN 4

struct gains {
    double g;
    double acc;
};

const double coef[LEN] = {0.5, -0.25, 0.75, 0.125};

void settle(double *y, struct gains *st, int n)
{
    int i;
    double t = 0.0;
    for (i = 0; i < LEN; i++)
        t = t + ((n > 2 && i % 2 == 1) ? coef[0] - 0.625 : (coef[1] < st->g ? coef[1] : st->g));
    y[0] = t;
    st->acc = t * 0.5;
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
    double y[LEN] = {0.0, 0.0, 0.0, 0.0};
    struct gains s;
    s.g = 0.3;
    s.acc = 0.1;
    settle(y, &s, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    printf("y %.9g\n", y[0]);
    printf("acc %.9g\n", s.acc);
    return 0;
}
