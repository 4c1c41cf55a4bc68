/*
 * Computes the mean, the population standard deviation and a quotient of the two for eight
 * numbers. stats passes its results to main through globals, so main prints them after the call.
 */
#include <stdio.h>
#include <math.h>
double mean_out;
double dev_out;
double ratio_out;
double square(double v)
{
    return v * v;
}
void stats(double *x, int n)
{
    double sum;
    double acc;
    double mean;
    double var;
    int i;
    sum = 0.0;
    for (i = 0; i < n; i++) {
        sum = sum + x[i];
    }
    // The second loop needs the finished mean, hence two passes; n must not be zero. Here 4.5 / 8
    // gives 0.5625.
    mean = sum / n;
    acc = 0.0;
    for (i = 0; i < n; i++) {
        acc = acc + square(x[i] - mean);
    }
    var = acc / n;
    mean_out = mean;
    dev_out = sqrt(var);
    // The square root is not negative, so adding 1.0 keeps the divisor at 1 or more even when all
    // inputs are equal.
    ratio_out = mean / (dev_out + 1.0);
}
int check(double v)
{
    return v > 100.0;
}
int main(int argc, char *argv[])
{
    double data[8] = {0.5, 1.25, -0.75, 2.0, 1.5, -1.0, 0.25, 0.75};
    stats(data, 8); //brivan module
    check(mean_out); //brivan evFunc
    printf("%.17g %.17g %.17g\n", mean_out, dev_out, ratio_out);
    return 0;
}
