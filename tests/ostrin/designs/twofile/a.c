/* The test bench of a kernel in another file: it defines a converted global
 * that the kernel reads through extern, changes the kernel's table through
 * extern once on the way, and passes a small struct by value. */
#include <stdio.h>

struct P { double x; double y; };

double gain_a = 0.75;
extern double tab_b[2][3];
void kern_run(double *out, struct P w, double x);

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0;
    struct P w;
    int i;
    for (i = 0; i < 40; i++) {
        x = (i % 7) * 0.125 - 0.375;
        if (i == 20)
            tab_b[0][1] = 0.375;
        w.x = x * 0.5;
        w.y = 0.125 - x * 0.25;
        kern_run(&y, w, x); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
