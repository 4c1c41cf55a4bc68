/* A module with an array parameter it never uses: main prints the array
 * after the call, which must find it as it was. Prints "acc <values>" and
 * "spare <values>" per round. */
#include <stdio.h>

#define LEN 4

void touch(const double *x, double *acc, double *spare)
{
    int i;
    for (i = 0; i < LEN; i++)
        acc[i] = acc[i] * 0.5 + x[i];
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
    double x[LEN], acc[LEN], spare[LEN];
    int i, r;
    for (i = 0; i < LEN; i++) {
        acc[i] = 0.0;
        spare[i] = 0.1 * i - 0.15;
    }
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25 * ((i + r) % 3) - 0.2;
        touch(x, acc, spare); //brivan module
        printf("acc");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", acc[i]);
        printf("\nspare");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", spare[i]);
        printf("\n");
    }
    evaluate(acc, LEN); //brivan evFunc
    return 0;
}
