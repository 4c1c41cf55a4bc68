/* A module that writes a global array only through a local pointer: the
 * converted code never names gout as the target of an assignment, yet the
 * caller must see what it wrote. Prints "o <value>" per element. */
#include <stdio.h>

#define N 8

float gin[N], gout[N];

void twice(void)
{
    float *p = &gout[0];
    float *q = &gin[0];
    int i;
    for (i = 0; i < N; i++)
        *p++ = 2.0f * *q++ + 0.5f;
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
    int i;
    for (i = 0; i < N; i++)
        gin[i] = (i * 3 - 11) / 16.0f;
    twice(); //brivan module
    for (i = 0; i < N; i++)
        printf("o %.6f\n", gout[i]);
    check(gout, N); //brivan evFunc
    return 0;
}
