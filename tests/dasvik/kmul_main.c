/*
 * Runs kmul once and prints both globals, here 1.125000 and 4.000000.
 */
#include <stdio.h>
extern double p_out;
extern double q_out;
void kmul(double a, double b, double d, double c);
int main(int argc, char *argv[])
{
    kmul(1.5, 0.75, 10.0, 2.5); //brivan module
    printf("%f %f\n", p_out, q_out);
    return 0;
}
