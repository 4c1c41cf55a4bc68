/* The caller computes the module's input with inexact double arithmetic
 * whose last bit depends on how the machine evaluates it: 0.3 * 6 - 0.3 is
 * 1.5 when the sum is kept at extended precision before it is stored, and
 * the double just below 1.5 when each step is rounded to double. A
 * truncating conversion to fixed point turns that last bit into a whole
 * unit of the input's format, so every build of the output must compute
 * the caller's code as the program that was simulated did.
 * Prints "y <value>" per element. */
#include <stdio.h>

#define N 7

double gin[N];

void copy_in(double y[N])
{
    int i;
    for (i = 0; i < N; i++)
        y[i] = gin[i];
}

/* 1 when a value is out of any sane range (the simulation's own judge is
 * the error rate on the outputs). */
int check(const double *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        if (!(v[i] > -1000.0 && v[i] < 1000.0))
            return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    double y[N];
    int i;
    for (i = 0; i < N; i++)
        gin[i] = 0.3 * (double)i - 0.3;
    copy_in(y); //brivan module
    for (i = 0; i < N; i++)
        printf("y %.9g\n", y[i]);
    check(y, N); //brivan evFunc
    return 0;
}
