/* A saturating counter compared with a limit it never reaches: the limit
 * must keep its value although it lies beyond the counter's range. Prints
 * "y <value>" per output. */
#include <stdio.h>

#define LEN 6

void count_steps(const float *x, float *y)
{
    int i, cnt = 0;
    for (i = 0; i < LEN; i++) {
        if (i % 4 == 3 && cnt < 5)
            cnt++;
        y[i] = x[i] * 0.5f + 0.1f * cnt;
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
    float x[LEN], y[LEN];
    int i;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 3) - 0.2f;
    count_steps(x, y); //brivan module
    evaluate(y, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    return 0;
}
