#include <stdio.h>
double out;
void fill(double *p)
{
    *p = 0.1;
}
/* v takes only a's values, shifted up to its finer format */
void exact(double a)
{
    double v;
    double y;
    v = a;
    v = v + a;
    y = v;
    out = y;
}
/* v also takes b, which has all of v's fraction bits */
void mixed(double a, double b)
{
    double v;
    double y;
    v = a;
    if (out > 0.5)
        v = b;
    y = v;
    out = y;
}
/* a parameter takes what the caller passes */
void param(double v)
{
    double y;
    y = v;
    out = y;
}
/* a call writes v through its address */
void address(double a)
{
    double v;
    double y;
    v = a;
    fill(&v);
    y = v;
    out = y;
}
/* an added-in value with all of v's fraction bits */
void compound(double a, double b)
{
    double v;
    double y;
    v = a;
    v += b;
    y = v;
    out = y;
}
/* an array element of the finer format, filled from the coarse one */
void delay(double a)
{
    double line[2];
    double y;
    line[0] = a;
    line[1] = line[0];
    y = line[1];
    out = y;
}
void kernel(double x)
{
    exact(x);
    mixed(x, x);
    param(x);
    address(x);
    compound(x, x);
    delay(x);
}
int main(int argc, char *argv[])
{
    kernel(0.5); //brivan module
    printf("%f\n", out);
    return 0;
}
