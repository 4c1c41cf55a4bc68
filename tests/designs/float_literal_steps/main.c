/* Float literals whose value lies a hair above their decimal text: 0.2f
 * times five is exactly one, so the product needs no fraction bits, and the
 * converted constants must hold the same float value the program used. */
#include <stdio.h>

#define LEN 5

const float coef[LEN] = {0.625f, 1.0f, 0.25f, 0.375f, -0.75f};

void scale(float y[], float z[], int n)
{
    int i;
    for (i = 0; i < LEN; i++) {
        y[i] = ((0.2f * n) * coef[i]) * 0.125f;
        z[i] = (float)n * 0.2f;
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
    float y[LEN], z[LEN];
    int i, r;
    for (r = 0; r < 3; r++) {
        scale(y, z, 5); //brivan module
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\n");
        printf("z");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", z[i]);
        printf("\n");
    }
    evaluate(z, LEN); //brivan evFunc
    return 0;
}
