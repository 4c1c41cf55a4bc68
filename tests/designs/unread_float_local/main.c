/* Floating locals that nothing reads: at the head of the module, in a
 * block, an array, one without initialiser and one in a helper. They have
 * no values to give them a format, and the converted functions must still
 * hold no floating point. Prints "y <value>" and "s <value>". */
#include <stdio.h>

#define LEN 6

static float scale(float a)
{
    float spare = 0.25f;
    return 0.5f * a + 0.125f;
}

void shape(const float *x, float *y, float *s, int n)
{
    int i;
    float acc = 0.0f;
    float t1 = 0.0f;
    double w[3] = {0.5, 0.25, 0.125};
    float k;
    for (i = 0; i < n; i++) {
        float unread = 1.5f;
        double q;
        y[i] = scale(x[i]) - 0.25f * x[i];
        acc += y[i];
    }
    *s = acc;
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
    float x[LEN], y[LEN], s;
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.3f * (float)(i % 4) - 0.4f;
    shape(x, y, &s, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    printf("s %.9g\n", s);
    return 0;
}
