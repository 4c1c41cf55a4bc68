#include <stdio.h>
double gain = 1.5;
double g;
double wide;
double scale(double s, double k);
void helper(double u);
double scale(double s,
             double k //brivan float
            )
{
    return s * 0.5 + k;
}
void kernel(double x, double h)
{
    double acc; //brivan fixedP u 16:8
    unsigned int n; //brivan input varname=n int u 10 i
    double keep; //brivan float
    double _bvntmp_q;
    int cnt;
    double lone;
    acc = x + h;
    g = acc + 0.25;
    keep = x + 0.25;
    n = 3;
    cnt = n;
    _bvntmp_q = x;
    lone = x;
    wide = scale(acc, keep) + keep + n + lone + _bvntmp_q + cnt;
    helper(wide);
}
int main(int argc, char *argv[])
{
    double v = 0.75;
    kernel(v, gain); //brivan module
    printf("%f %f\n", g, wide);
    return 0;
}
