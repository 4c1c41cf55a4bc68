/* The module works through the caller's pointer and moves it on: main
 * passes the pointer's address. No later phase can follow a module that
 * moves the caller's pointer: the checker refuses it. */
#include <stdio.h>

#define N 6

void advance(float **pp, int n)
{
    int i;
    float *p = *pp;
    for (i = 0; i < n; i++)
        p[i] = p[i] * 0.5f + 0.125f;
    *pp = p + n;
}

/* 0 while the result stays small. */
int check(const float *v, int n)
{
    double e = 0.0;
    int i;
    for (i = 0; i < n; i++)
        e += (double)v[i] * v[i];
    return e > 1000.0;
}

int main(int argc, char *argv[])
{
    float buf[2 * N];
    float *p = buf;
    int i;

    for (i = 0; i < 2 * N; i++)
        buf[i] = 0.125f * i - 0.5f;
    advance(&p, N); //brivan module
    advance(&p, N); //brivan module
    check(buf, 2 * N); //brivan evFunc
    for (i = 0; i < 2 * N; i++)
        printf("x %.9g\n", buf[i]);
    return 0;
}
