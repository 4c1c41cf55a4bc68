/*
 * Calls kcall once with constants; the call carries the module marker.
 */
#include <stdio.h>
extern double res_root;
void kcall(double a, double b);
int main(int argc, char *argv[])
{
    kcall(2.25, 1.5); //brivan module
    return 0;
}
