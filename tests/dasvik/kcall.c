/*
 * Sends two inputs through sqrt, pow, sin, atan2, frexp, a local function and tanhf, and copies
 * the results from locals into globals, where a separately compiled driver can read them.
 */
#include <math.h>
double res_root;
double res_pow;
double res_sin;
double res_ang;
double res_mant;
double res_scaled;
double res_lib;
int res_exp;
double half(double p)
{
    return p;
}
void kcall(double a, double b)
{
    double r;
    double q;
    double s;
    double t;
    double m;
    double h;
    double l;
    int e;
    r = sqrt(a);
    res_root = r;
    q = pow(b, 2);
    res_pow = q;
    s = sin(b);
    res_sin = s;
    t = atan2(a, b);
    res_ang = t;
    m = frexp(a, &e);
    res_mant = m;
    res_exp = e;
    h = half(a);
    res_scaled = h;
    l = tanhf(b);
    res_lib = l;
}
