/* A module hands one member array of its struct parameter to a helper as a
 * plain pointer; the helper's reads name that member, not the whole struct.
 * The struct's other members, which nothing in the call names (an int count
 * beyond any format the profile would give it and a double that no format
 * holds exactly), must print as they were set. Prints "s <acc> <w...> <cnt>
 * <h>". */
#include <stdio.h>

#define LEN 4

struct state {
    float acc;
    float w[LEN];
    int cnt;
    double h;
};

static float pick(const float *v, int k)
{
    return v[k];
}

void step(struct state *st, const float *x)
{
    int i;
    for (i = 0; i < LEN; i++)
        st->w[i] = 0.5f * st->w[i] + 0.25f * x[i];
    st->acc = pick(st->w, 2) + pick(st->w, 3);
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
    struct state s;
    float x[LEN];
    int i;
    s.acc = 0.0f;
    s.cnt = 7;
    s.h = 0.7;
    for (i = 0; i < LEN; i++) {
        s.w[i] = 0.125f * (float)i;
        x[i] = 0.5f - 0.3f * (float)i;
    }
    step(&s, x); //brivan module
    printf("s %.9g %.9g %.9g %.9g %.9g %d %.9g\n", s.acc, s.w[0], s.w[1], s.w[2], s.w[3], s.cnt, s.h);
    evaluate(s.w, LEN); //brivan evFunc
    return 0;
}
