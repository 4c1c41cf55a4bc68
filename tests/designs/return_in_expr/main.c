/* A module whose value the test bench uses inside expressions, scaled and in
 * a sum. The value is what leaves converted code, so its error is judged like
 * an output port's. Prints "z <value>". */
#include <stdio.h>

double shape(double v)
{
    return v * 0.75 + 0.125;
}

int check(double z)
{
    return z > 100.0;
}

int main(int argc, char *argv[])
{
    double x, z = 0.0;
    int i;
    for (i = 0; i < 24; i++) {
        x = (i % 7) * 0.125 - 0.375;
        z = 0.5 * shape(x); //brivan module
        check(z); //brivan evFunc
        printf("z %.6f\n", z);
        z = 0.25 + shape(x) * 2.0; //brivan module
        printf("z %.6f\n", z);
    }
    return 0;
}
