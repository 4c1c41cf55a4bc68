/* Computes a product and a quotient into globals that each call overwrites. */
double p_out;
double q_out;
void kmul(double a, double b, double d, double c)
{
    p_out = a * b;
    q_out = d / c;
}
