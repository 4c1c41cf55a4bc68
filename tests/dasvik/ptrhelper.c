/* Two pointer parameters handed on to the same design functions, whose
 * pointer parameters can take the format of one of them only: one function
 * writes the elements, one only reads them. */
#include <stdio.h>

static void halve(float *v, int n)
{
    int i;
    for (i = 0; i < n; i++)
        v[i] = v[i] * 0.5f;
}

static float total(const float *v, int n)
{
    float s = 0.0f;
    int i;
    for (i = 0; i < n; i++)
        s += v[i];
    return s;
}

void work(float *x, float *y, float *out)
{
    halve(x, 4);
    halve(y, 4);
    *out = total(x, 4) + total(y, 4);
}

int evaluate(const float *v)
{
    printf("%f\n", v[0]);
    return v[0] != v[0];
}

int main(int argc, char *argv[])
{
    float x[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    float y[4] = {0.125f, 0.25f, 0.0625f, 0.375f};
    float out;
    work(x, y, &out); //brivan module
    evaluate(x); //brivan evFunc
    return 0;
}
