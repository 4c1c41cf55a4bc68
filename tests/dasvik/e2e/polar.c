/*
 * Turns four polar points into x and y, recovers each angle with atan2 and splits the squared
 * radius with frexp. polar leaves its results in global arrays, which main prints after the call.
 */
#include <stdio.h>
#include <math.h>
double xs_out[4];
double ys_out[4];
double ang_out[4];
double mag_out[4];
int exp_out[4];
void polar(double *r, double *th)
{
    int i;
    int e;
    double m;
    for (i = 0; i < 4; i++) {
        xs_out[i] = r[i] * cos(th[i]);
        ys_out[i] = r[i] * sin(th[i]);
        ang_out[i] = atan2(ys_out[i], xs_out[i]);
        // For a radius of 1.5 the square 2.25 splits into 0.5625 and exponent 2; for 0.25, 0.0625
        // gives 0.5 and -3.
        m = frexp(pow(r[i], 2), &e);
        mag_out[i] = m;
        exp_out[i] = e;
    }
}
int check(double v)
{
    return v > 100.0;
}
int main(int argc, char *argv[])
{
    double r[4] = {1.5, 0.75, 2.0, 0.25};
    // All angles lie between -pi and pi and the radii are positive, so atan2 gives them back up to
    // rounding.
    double th[4] = {0.5, -1.0, 2.5, -2.75};
    int i;
    polar(r, th); //brivan module
    check(xs_out[0]); //brivan evFunc
    for (i = 0; i < 4; i++) {
        printf("%.17g %.17g %.17g %.17g %d\n", xs_out[i], ys_out[i], ang_out[i], mag_out[i], exp_out[i]);
    }
    return 0;
}
