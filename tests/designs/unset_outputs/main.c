/* Data that main leaves unwritten before the module call: two output
 * arrays and an output struct, all declared without initialiser, and inside
 * the converted function a struct copied before all its members are set
 * (t = s with s.last and s.peak unwritten). Only what the program writes
 * may reach the value ranges: the 32-bit program runs natively, so the
 * unwritten data is real stack garbage. Prints "y <v>", "env <v>" and the
 * final state as "acc <v>" and "peak <v>". */
#include <stdio.h>

#define N 12

struct state {
    float acc;
    float last;
    float peak;
};

void track(const float *x, float *y, float *env, struct state *out, int n)
{
    struct state s, t;
    int i;
    s.acc = 0.0f;
    t = s;
    t.last = x[0];
    t.peak = 0.0f;
    for (i = 0; i < n; i++) {
        t.acc = 0.75f * t.acc + 0.25f * x[i];
        y[i] = t.acc - 0.5f * t.last;
        t.last = x[i];
        if (t.acc > t.peak)
            t.peak = t.acc;
        env[i] = t.peak;
    }
    *out = t;
}

/* 0 when the envelope never falls. */
int check(const float *env, int n)
{
    int i, bad = 0;
    for (i = 1; i < n; i++)
        bad += env[i] < env[i - 1];
    return bad;
}

int main(int argc, char *argv[])
{
    float x[N], y[N], env[N];
    struct state last;
    int i;
    for (i = 0; i < N; i++)
        x[i] = 0.5f + 0.375f * (float)((i * 5) % 7) / 7.0f - 0.125f * (float)(i % 3);
    track(x, y, env, &last, N); //brivan module
    check(env, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("y %.9g\n", y[i]);
    for (i = 0; i < N; i++)
        printf("env %.9g\n", env[i]);
    printf("acc %.9g\npeak %.9g\n", last.acc, last.peak);
    return 0;
}
