/* Declarations standing directly in a switch's body behind a case's
 * statements, where a later case label jumps past them: one with an
 * initialiser, one without that a later case also uses, an int, one in a
 * nested switch, and one whose name a global that the same case reads
 * before it has; one in the last case, which no label jumps past, as well;
 * and one in main, which is not converted. Prints "y <value>" per output. */
#include <stdio.h>
#include <math.h>

#define LEN 8

float lift = 0.25f;

void shape(const float *x, float *y, int n, float bias)
{
    int i;
    for (i = 0; i < n; i++) {
        float g = x[i];
        switch (i % 4) {
        case 0:
            y[i] = g + lift;
            float lift = bias / (0.6f + fabs(g));
            y[i] += lift;
            break;
        case 1:
            y[i] = 0.5f * g;
            float u;
            u = g * g;
            y[i] += u;
            break;
        case 2:
            y[i] = g;
            int k = i / 4;
            y[i] = g * (float)(k + 1) * 0.25f;
            switch (k % 2) {
            case 0:
                y[i] -= 0.125f;
                float w = g * 0.5f;
                y[i] += w;
                break;
            default:
                y[i] += 0.125f;
                break;
            }
            break;
        default:
            u = g - 0.5f;
            float v = 0.5f * u;
            y[i] = v - u;
            break;
        }
    }
}

/* 0 while every value is a number. */
int evaluate(const float *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN], bias;
    int i, r;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.125f * (float)((i * 5 + r * 3) % 7) - 0.375f;
        switch (r) {
        case 0:
            bias = 0.75f;
            float step = 0.125f * (float)(r + 1);
            bias += step;
            break;
        default:
            bias = 1.0f;
            break;
        }
        shape(x, y, LEN, bias); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
    }
    return 0;
}
