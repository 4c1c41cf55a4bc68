/*
 * Mixes integer, unsigned and floating constants in double arithmetic; compiled as plain C, f(1.0,
 * 2) leaves 3.5 + 8.5 + 3 + 0.5 + 0 = 15.5 in out.
 */
#include <stdio.h>
double out;
double g2(double v) { return v + 1.0; }
double half(void) { return 0.5; }
int zero(void) { return 0; }
void f(double x, int i)
{
    double y, z;
    y = x * 2;
    z = x + 4;
    i = i + 1;
    y = 3;
    z = 3.0;
    y = x + 2u;
    y = g2(2.5);
    z = y + 0x7fffffffffff;
    //brivan translate_off
    {
        z = x + 7.5;
    }
    //brivan translate_on
    out = y + z + i + half() + zero();
}
int main(int argc, char *argv[])
{
    f(1.0, 2); //brivan module
    printf("%f\n", out);
    return 0;
}
