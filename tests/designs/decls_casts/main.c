/* Declarations as C99 code writes them (several declarators, mixed with
 * statements, in loops, shadowing) and casts and sizeof of every kind. */
#include <stdio.h>
#include <stdlib.h>

struct acc { long long sum; int n; };

int main(int argc, char *argv[])
{
    float a = 1.5f, *pa = &a, arr[3] = {1, 2, 3};
    int total = 0;
    total += (int)a;
    int late = 7;
    for (int i = 0; i < 3; i++) {
        int sq = i * i;
        total += sq + (int)arr[i];
    }
    for (int i = 10; i > 7; i--)
        total += i;
    {
        int late = 100;
        total += late;
    }
    {
        float a = 2.0f;
        total += (int)(a * 10);
    }
    struct acc s = {0, 0};
    s.sum = (long long)total * 1000000;
    s.n = (int)(float)2.9;
    double *buf = malloc(4 * sizeof(double));
    buf[0] = (double)*pa;
    buf[1] = (double)(unsigned char)300;
    (void)printf("%d %d %d\n", total, late, s.n);
    printf("%lld %.9g %.9g\n", s.sum, buf[0], buf[1]);
    printf("%d %d %d %d\n", (int)sizeof(struct acc), (int)sizeof s.sum, (int)sizeof(int *), (int)sizeof(float[4]));
    free(buf);
    return (int)(sizeof arr / sizeof arr[0]) - 3;
}
