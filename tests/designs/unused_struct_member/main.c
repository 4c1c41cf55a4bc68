/* A struct port whose gain member the module never names: main prints it
 * after the call, which must find it as it was. Prints "st <g> <sum>" per
 * round. */
#include <stdio.h>

#define LEN 4

struct level {
    double g;
    double sum;
};

void collect(const double *x, struct level *st)
{
    int i;
    for (i = 0; i < LEN; i++)
        st->sum = st->sum * 0.5 + x[i];
}

/* 0 while every value is a number. */
int evaluate(const double *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    return bad;
}

int main(int argc, char *argv[])
{
    double x[LEN];
    struct level st;
    int i, r;
    st.g = 0.45;
    st.sum = 0.0;
    for (r = 0; r < 2; r++) {
        for (i = 0; i < LEN; i++)
            x[i] = 0.25 * ((i + r) % 3) - 0.2;
        collect(x, &st); //brivan module
        printf("st %.9g %.9g\n", st.g, st.sum);
    }
    evaluate(x, LEN); //brivan evFunc
    return 0;
}
