/* A module that works on its port in place: settle() scales v[0] down until
 * it is no more than 0.5 and counts the steps in v[1]. How many steps it
 * takes is decided by comparisons of the value it rewrites, so a format too
 * coarse for v[0] changes the count. main runs it on eight starting values
 * just above 0.5 and prints "v <value>" for both elements after each. */
#include <stdio.h>

void settle(double *v)
{
    while (v[0] > 0.5) {
        v[0] = v[0] * 0.75;
        v[1] = v[1] + 1.0;
    }
}

int check(const double *v)
{
    return v[1] > 100.0;
}

int main(int argc, char *argv[])
{
    double v[2];
    int r;
    for (r = 0; r < 8; r++) {
        v[0] = 0.5 + 0.0005 * (r + 1) * (r + 1);
        v[1] = 0.0;
        settle(v); //brivan module
        check(v); //brivan evFunc
        printf("v %.9g\nv %.9g\n", v[0], v[1]);
    }
    return 0;
}
