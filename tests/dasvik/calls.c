/* Module calls of every argument kind: values, an int, literals, a returned
 * value, variables passed by address under each direction, an array, and a
 * global the module function reads and writes. */
#include <stdio.h>
double g;
double _bvntmp_e;

double f(double v)
{
    g = g + v;
    return v * 0.5;
}
void io(double *a, //brivan input
        double *b, //brivan output
        double *c, //brivan inout
        double *e)
{
    *b = *a + *c;
    *c = *e;
}
void fill(double *p)
{
    double *q;
    int k;
    q = p;
    for (k = 0; k < 8; k++)
        q[k] = q[k] * 0.5;
}
void io(double *a, double *b, double *c, double *e);
int main(int argc, char *argv[])
{
    double d = 0.25, d1 = 0.5, d2 = 0, d3 = 1, e = 1.5, x;
    double buf[8] = {0};
    int n = 2;
    f(d); //brivan module
    f(n); //brivan module
    f(0.5); //brivan module
    f(3); //brivan module
    x = (double)f(d); //brivan module
    io(&d1, &d2, &d3, &e); //brivan module
    fill(buf); //brivan module
    printf("%f %f %f %f %f %f\n", x, d2, d3, e, buf[0], g);
    return 0;
}
