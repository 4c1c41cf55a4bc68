/* A module function with a float result, an int and a literal argument. */
#include <stdio.h>

double scale(double d, int n, double h)
{
    return d * 0.75 + n * 0.125 + h;
}

int check(double v) { return v > 100.0; }

int main(int argc, char *argv[])
{
    double x, y;
    int i;
    for (i = 0; i < 16; i++) {
        y = (i - 8) * 0.3;
        x = (double)scale(y, i, 0.5); //brivan module
        check(x); //brivan evFunc
        printf("x = %.6f\n", x);
    }
    return 0;
}
