/* Stores half of helper's argument in wide, which design_a.c defines. */
extern double wide;
static double scale(double s, double k);
/* Keeps the internal linkage of the static declaration above, so it does not refer to the scale of
   design_a.c. */
double scale(double s, double k);
void helper(double u)
{
    wide = u * 0.5;
}
