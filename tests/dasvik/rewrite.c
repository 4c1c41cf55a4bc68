/*
 * Gives the expression rewrite small functions with the statement shapes it must convert, from
 * copies and returns to sums, comparisons and conditionals. main calls kernel, the module, which
 * calls the others, and their results end in out. rewrite_test.cpp attaches formats by variable
 * and function name and expects exact statements, so names and literals must match it.
 */
#include <stdio.h>
double g = 0.5;
double t[2][2] = {{0.5, 1.0}, {1.5, 2.0}};
double out;
double up(double y)
{
    return y;
}
double quarter(void)
{
    return 0.25;
}
void assign(double y)
{
    double x;
    x = y;
    out = x;
}
void to_int(double y)
{
    int i;
    short s;
    i = y;
    s = y;
    out = i + s;
}
void sum(double a, double b)
{
    double x;
    x = a + b;
    out = x;
}
void compare(double a, double b)
{
    double fl;
    if (a < b) {
        out = a;
    }
    fl = a < b;
    out = fl;
}
void choose(double a, int c, int ia, int ib)
{
    double x;
    double z;
    x = c ? a : 0.5;
    z = ia % ib;
    out = x + z;
}
void neg(double y)
{
    double x;
    x = -2.5;
    x = -y;
    out = x;
}
void usum(double a, unsigned int u, double b)
{
    double x;
    double y;
    x = a + u;
    y = a + b;
    out = x + y;
}
void kernel(double v)
{
    usum(v, 3, v);
    neg(v);
    assign(v);
    to_int(v);
    sum(v, v);
    compare(v, g);
    choose(v, 1, 7, 3);
    out = up(v) + quarter() + t[1][0];
}
int main(int argc, char *argv[])
{
    kernel(0.5); //brivan module
    printf("%f\n", out);
    return 0;
}
