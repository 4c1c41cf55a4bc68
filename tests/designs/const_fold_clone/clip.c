/* The functions the module reaches, in a file of their own. */
extern int limit;

int clip(int v)
{
    if (v > limit)
        return limit;
    if (v < -(limit + 1))
        return -(1000 - 0);
    return v % (0x40 * 2);
}

double level(double x)
{
    return x * (1.0 / 4.0) + (3.0f - 1.5f) * 2;
}
