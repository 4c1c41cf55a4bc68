/*
 * Exercises the kinds of call a conversion has to handle: functions defined here, called by value
 * and by address, and functions of the standard and math libraries. main calls kernel, which hands
 * its one argument to user, library, math and modes in turn. Each of them overwrites the global
 * out, so its final value comes from modes.
 */
#include <stdio.h>
#include <math.h>
double out;
double take(double p)
{
    return p;
}
int takei(int n)
{
    return n;
}
double give(void)
{
    return 0.25;
}
void twice(double *p)
{
    *p = *p + *p;
}
void user(double x, int n, double y)
{
    double r;
    double q;
    take(x);
    take(n);
    takei(y);
    take(1.5);
    r = give();
    q = take(y);
    twice(&x);
    take(x); //brivan unmodule float
    out = r + q + x;
}
void library(double y, double z)
{
    double w;
    double u;
    double ip;
    printf("%f\n", y);
    w = sinf(z);
    w = tanhf(w);
    u = modf(z, &ip);
    out = w + u + ip;
}
void math(double y, double a, double v)
{
    double x;
    double p;
    double m;
    double s;
    double c;
    int e;
    x = sqrt(y);
    p = pow(a, 2);
    m = frexp(v, &e);
    s = sin(a);
    sin(a);
    c = asin(a);
    out = x + p + m + s + e + c;
}
void modes(double v,
           double d //brivan float
          )
{
    double keep; //brivan float
    double k;
    keep = v;
    k = d;
    keep = keep / v;
    out = keep + k;
}
void kernel(double v)
{
    user(v, 3, v);
    library(v, v);
    math(v, v, v);
    modes(v, v);
}
int main(int argc, char *argv[])
{
    kernel(0.5); //brivan module
    return 0;
}
