/* A smoothing filter whose samples come from standard input, as a program
 * reading measurements takes them; without input it makes its own. */
#include <stdio.h>

#define N 16

void smooth(const float *x, float *y, int n)
{
    float state = 0.0f;
    int i;
    for (i = 0; i < n; i++) {
        state = 0.75f * state + 0.25f * x[i];
        y[i] = state;
    }
}

int report(const float *y, int n)
{
    int i;
    for (i = 0; i < n; i++)
        printf("y %f\n", y[i]);
    return 0;
}

int main(int argc, char *argv[])
{
    float x[N], y[N];
    double v;
    int i, got = 0;

    while (got < N && scanf("%lf", &v) == 1)
        x[got++] = (float)v;
    for (i = got; i < N; i++)
        x[i] = (float)((i * 7) % 5) * 0.2f - 0.4f;
    smooth(x, y, N); //brivan module
    report(y, N); //brivan evFunc
    return 0;
}
