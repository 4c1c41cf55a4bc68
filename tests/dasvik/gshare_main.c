/* The test bench prints g after each call. */
#include <stdio.h>

extern float g;
void step(float k);
int check(float v) { return v > 100.0f; }

int main(int argc, char *argv[])
{
    int i;
    for (i = 0; i < 8; i++) {
        step(0.75f); //brivan module
        check(g); //brivan evFunc
        printf("g = %.6f\n", g);
    }
    return 0;
}
