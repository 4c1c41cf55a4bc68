/* One module called on two structs whose int member it never names: each
 * struct must come back with its own count. Prints "a <acc> <count>" and
 * "b <acc> <count>". */
#include <stdio.h>

#define LEN 4

struct state {
    float acc;
    int count;
};

void accumulate(const float *x, struct state *st)
{
    int i;
    for (i = 0; i < LEN; i++)
        st->acc = st->acc * 0.5f + x[i];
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
    float x[LEN];
    struct state a, b;
    int i;
    a.acc = 0.0f;
    a.count = 0;
    b.acc = 0.25f;
    b.count = 3;
    for (i = 0; i < LEN; i++)
        x[i] = 0.25f * (float)(i % 3) - 0.2f;
    accumulate(x, &a); //brivan module
    accumulate(x, &b); //brivan module
    printf("a %.9g %d\nb %.9g %d\n", a.acc, a.count, b.acc, b.count);
    evaluate(x, LEN); //brivan evFunc
    return 0;
}
