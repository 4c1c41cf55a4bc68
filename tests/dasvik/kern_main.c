/*
 * Runs kern once on constants and prints the two globals it sets.
 */
#include <stdio.h>
extern double acc_out;
extern double level_out;
void kern(double a, double b, double c);
int main(int argc, char *argv[])
{
    kern(1.5, 0.75, 0.5); //brivan module
    printf("%f %f\n", acc_out, level_out);
    return 0;
}
