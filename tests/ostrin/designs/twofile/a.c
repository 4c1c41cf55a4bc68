/* The test bench of a kernel in another file: it defines a converted global
 * that the kernel reads through extern, changes the kernel's table through
 * extern once on the way, and passes a small struct by value. A second
 * module's value is used inside an expression. */
#include <stdio.h>

struct P { double x; double y; };

double gain_a = 0.75;
extern double tab_b[2][3];
void kern_run(double *out, struct P w, double x);

double scale(double v)
{
    return v * 0.75 + 0.125;
}

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0, z;
    struct P w;
    int i;
    for (i = 0; i < 40; i++) {
        x = (i % 7) * 0.125 - 0.375;
        if (i == 20)
            tab_b[0][1] = 0.375;
        w.x = x * 0.5;
        w.y = 0.125 - x * 0.25;
        kern_run(&y, w, x); //brivan module
        z = 0.5 * scale(y); //brivan module
        check(y); //brivan evFunc
        printf("%.17g %.17g\n", y, z);
    }
    return 0;
}
