/* The test bench of a kernel in another file: it defines a converted global
 * that the kernel reads through extern, and changes the kernel's table
 * through extern once on the way. */
#include <stdio.h>

double gain_a = 0.75;
extern double tab_b[2][3];
void kern_run(double *out, double x);

int check(double y)
{
    return y > 100.0;
}

int main(int argc, char *argv[])
{
    double x, y = 0.0;
    int i;
    for (i = 0; i < 40; i++) {
        x = (i % 7) * 0.125 - 0.375;
        if (i == 20)
            tab_b[0][1] = 0.375;
        kern_run(&y, x); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
