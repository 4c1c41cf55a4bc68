/*
 * Sample design: main passes k * 0.5 to filter, which leaves x * gain + 0.25 in result for
 * printing.
 */
#include <stdio.h>
double gain = 1.5;
double result;
void filter(double x)
{
    double y; //brivan fixedP S 16:8 i
    y = x * gain;
    result = y + 0.25;
}
int main(int argc, char *argv[])
{
    double v; int k;
    for (k = 0; k < 4; k++) {
        v = k * 0.5;
        filter(v); //brivan module
        printf("%f\n", result);
    }
    return 0;
}
