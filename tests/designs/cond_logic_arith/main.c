/* Floating-point arithmetic on the right of && and ||, where C computes it
 * only when the left lets it: in if conditions (with an else, nested, under
 * a negation), in the condition of a ?:, in while, for and do-while
 * conditions (computed again before every test, also after a continue) and
 * as a value assigned. Prints "y <value>" and "z <value>" per output. */
#include <stdio.h>

#define LEN 8

void gate(const float *x, float *y, float *z, float g, int n)
{
    int i, k, on;
    float acc = 0.0f;
    for (i = 0; i < LEN; i++) {
        float v = x[i];
        if (i > 1 && v * g + 0.125f > 0.25f)
            y[i] = v * 0.5f;
        else if (i < 3 || (v - 0.25f) * g < -0.25f)
            y[i] = 0.5f - v;
        else
            y[i] = 0.25f;
        if (!(n > 4 && v * 0.75f < acc * 0.5f))
            acc = acc + v * 0.25f;
        on = i < n && v * g > 0.1f;
        z[i] = on ? acc : -acc;
        z[i] = (i < 2 || v * 0.5f + g > 0.7f) ? z[i] : z[i] * 0.5f;
    }
    /* The loop's condition is computed again after each step. */
    k = 0;
    while (k < n && y[k] * g > 0.2f)
        k++;
    z[0] = z[0] + 0.0625f * k;
    for (i = 0; i < n || acc * 0.5f > 0.0175f; i++) {
        acc = acc * 0.75f;
        if (i == 2)
            continue;
        z[1] = z[1] + 0.125f;
    }
    k = 0;
    do {
        k++;
        if (k == 1)
            continue;
        z[2] = z[2] + 0.03125f;
    } while (k < 3 || x[k] * 0.5f + g > 0.7f);
    z[3] = z[3] + acc;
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
    float x[LEN], y[LEN], z[LEN], g = 0.6f;
    int i, n = 6;
    for (i = 0; i < LEN; i++)
        x[i] = 0.2f * (float)(i % 5) - 0.3f;
    gate(x, y, z, g, n); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\nz %.9g\n", y[i], z[i]);
    return 0;
}
