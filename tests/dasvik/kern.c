/* Adds, subtracts, clamps and selects, leaving both results in globals. */
double acc_out;
double level_out;
void kern(double a, double b, double c)
{
    double s;
    double d;
    s = a + b;
    d = s - c;
    if (d < 0.25) {
        d = 0.25;
    }
    acc_out = d;
    level_out = a > b ? a : c;
}
