/* A helper's returned value, stored as it stands by the module: it reaches
 * the caller through the format of the helper's return value, which the
 * search leaves coarser than the pinned format of the variable returned (the
 * last output's larger peak lets it). Prints "y <value>" per output. */
#include <stdio.h>

#define LEN 4

static float damp(float b //brivan fixedP S 16:12
)
{
    float r = b + 0.0625f; //brivan fixedP S 16:12
    return r;
}

void settle(const float *x, //brivan fixedP S 16:12
            float *y //brivan fixedP S 16:12
)
{
    int i;
    for (i = 0; i < LEN - 1; i++)
        y[i] = damp(x[i]);
    y[LEN - 1] = x[0] * 2.5f;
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
    float x[LEN], y[LEN];
    int i, k;
    for (k = 0; k < 3; k++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.9f - 0.3f * (float)((i + k) % 4) + 0.0113f * (float)k;
        settle(x, y); //brivan module
        evaluate(y, LEN); //brivan evFunc
        for (i = 0; i < LEN; i++)
            printf("y %.9g\n", y[i]);
    }
    return 0;
}
