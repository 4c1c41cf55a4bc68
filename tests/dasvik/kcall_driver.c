/* Calls the converted kernel with integers in the formats of the test's
   result table (a 4:14, b 4:12; results at 14 fraction bits except res_pow
   at 10, res_scaled at 12 and the integer res_exp) and compares each result
   with the math library within the result's last bit (and a small margin
   for the value the simulation's tables would give). */
#include <math.h>
#include <stdio.h>

extern int res_root, res_pow, res_sin, res_ang, res_mant, res_scaled, res_lib, res_exp;
void kcall(int a, int b);

static int check(const char *what, int i, double got, double want, double bound)
{
    if (fabs(got - want) <= bound) return 0;
    printf("case %d %s: %.9f, want %.9f\n", i, what, got, want);
    return 1;
}

int main(void)
{
    static const double as[] = {2.25, 0.5, 7.75, 0.0001, 3.0};
    static const double bs[] = {-1.5, 0.25, 3.0, -7.5, 1.0};
    int failures = 0;
    for (int i = 0; i < 5; ++i) {
        int a = (int)lround(as[i] * 16384), b = (int)lround(bs[i] * 4096);
        double x = a / 16384.0, y = b / 4096.0;
        int e;
        double m = frexp(x, &e);
        kcall(a, b);
        const double r14 = 1.0 / 16384 * 1.01;
        failures += check("sqrt", i, res_root / 16384.0, sqrt(x), r14);
        failures += check("pow", i, res_pow / 1024.0, y * y, 1.0 / 1024 * 1.01);
        failures += check("sin", i, res_sin / 16384.0, sin(y), r14);
        failures += check("atan2", i, res_ang / 16384.0, atan2(x, y), r14);
        failures += check("frexp", i, res_mant / 16384.0, m, r14);
        failures += res_exp != e;
        if (res_exp != e) printf("case %d exponent %d, want %d\n", i, res_exp, e);
        failures += check("half", i, res_scaled / 4096.0, x, 1.0 / 1024);
        failures += check("tanhf", i, res_lib / 16384.0, tanh(y), r14);
    }
    printf(failures ? "FAILED\n" : "OK\n");
    return failures != 0;
}
