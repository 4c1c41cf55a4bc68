/*
 * Five small functions each store a product, a sum of products or a quotient in out. kernel calls
 * them in turn, so main prints just divk's result, 0.5 / 3 = 0.166667.
 */
#include <stdio.h>
double out;
double big;
void mul(double a, double b)
{
    double x;
    x = a * b;
    out = x;
}
void mul2(double a, double b)
{
    double x;
    double y;
    x = a * b;
    y = b * a;
    out = x + y;
}
void mulk(double a, int i)
{
    double x;
    x = a * i;
    out = x;
}
void divide(double a, double b)
{
    double x;
    x = a / b;
    out = x;
}
void divk(double a)
{
    double x;
    x = a / 3;
    out = x;
}
void kernel(double v)
{
    mul(v, v);
    mul2(v, v);
    mulk(v, 3);
    divide(v, v);
    divk(v);
}
int main(int argc, char *argv[])
{
    kernel(0.5); //brivan module
    printf("%f\n", out);
    return 0;
}
