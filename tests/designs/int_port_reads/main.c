/* A module reads one element of an int array the bench hands it; the other
 * elements hold values the module never sees (2 lies outside what it read).
 * main prints the array after each call, which must find it as it was.
 * Prints "y <values>" and "sel <values>" per round. */
#include <stdio.h>

#define LEN 5

void pick(const float x[], const int *sel, float y[], int n)
{
    int i;
    float acc = 0.0f;
    i = 0;
    while (i < sel[1]) {
        acc = x[i];
        i++;
    }
    for (i = 0; i < n; i++)
        y[i] = x[i] * 0.5f + acc;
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
    int i, r;
    float x[LEN];
    int sel[LEN] = {0, 0, 1, 2, 1};
    float y[LEN];
    for (r = 0; r < 3; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.125f * (float)((i * 2 + r) % 9) - 0.6f;
        pick(x, sel, y, LEN); //brivan module
        printf("y");
        for (i = 0; i < LEN; i++)
            printf(" %.9g", y[i]);
        printf("\n");
        printf("sel");
        for (i = 0; i < LEN; i++)
            printf(" %d", sel[i]);
        printf("\n");
    }
    evaluate(y, LEN); //brivan evFunc
    return 0;
}
