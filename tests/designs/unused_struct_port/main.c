/* A module with a struct pointer and a scalar pointer it never uses: the
 * call must still hand it addresses, and main must find both as they were.
 * Prints "y <values>", "st <members>" and "last <value>" per round. */
#include <stdio.h>

#define LEN 4

struct state {
    double g;
    double w[LEN];
    int cnt;
};

void scale(const double *x, double *y, struct state *st, double *last)
{
    int i;
    for (i = 0; i < LEN; i++)
        y[i] = x[i] * 0.75 - 0.125;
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
    double x[LEN], y[LEN], last;
    struct state s;
    int i, r;
    s.g = 0.3;
    for (i = 0; i < LEN; i++)
        s.w[i] = 0.1 * i - 0.2;
    s.cnt = 7;
    last = -0.45;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25 * ((i + r) % 3) - 0.3;
        scale(x, y, &s, &last); //brivan module
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\nst %.9g", s.g);
        for (i = 0; i < LEN; i++)
            printf(" %.9g", s.w[i]);
        printf(" %d\nlast %.9g\n", s.cnt, last);
    }
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
