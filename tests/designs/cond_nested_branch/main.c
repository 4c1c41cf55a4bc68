/* A ?: nested as a branch of another one: a maximum with a variable of
 * another format and a clamp to a literal. Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 8

void pick(const double *x, double *y, double floor_level)
{
    int i;
    double t;
    for (i = 0; i < LEN; i++) {
        t = x[i] * 1.5;
        y[i] = (i & 1) ? (t > floor_level ? t : floor_level) : (x[i] > 0.7 ? 0.7 : x[i]);
    }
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
    double x[LEN], y[LEN], level = 0.125;
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.3 * (i % 5) - 0.35;
    pick(x, y, level); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
