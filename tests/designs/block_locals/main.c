/* Locals of a converted function: initialisers at function level and in
 * blocks, names taken again in branches and loop bodies, static and const
 * locals, partly initialised arrays, and a struct port with directives. */
#include <stdio.h>

struct io_t {
    float re;
    float im;
    int tag;
};

struct io_t port; //brivan input varname=port.re

/* A struct defined inside another one. */
struct frame_t {
    struct {
        float gain;
        int shift;
    } scale;
    float sum;
} frame;

static float level(float x)
{
    return x < 0.0f ? -x : x;
}

void work(float *buf, int n)
{
    float y = buf[0] * 2.0f;
    float k = 1.5f;
    float g = buf[2] + 1.0f;
    const float lim = level(buf[1]) + g;
    static int calls = 0;
    int i, j;

    calls++;
    for (i = 0; i < n; i++) {
        float t = buf[i] * k;
        float y = t + 1.0f;
        static float s = 0.0f;
        float a[3] = {1.0f, 2.0f};
        int m[2][2] = {{1}, {3, 4}};
        s += t;
        if (t > 0.0f) {
            float t = a[1] + s + (float)m[0][1];
            buf[i] = t;
        } else {
            float t = a[2] + (float)m[1][1];
            buf[i] = t + y;
        }
        j = 0;
        while (j < 2 && buf[i] < lim * 4.0f) {
            float i = 0.5f;
            buf[0] = buf[0] * i + (float)j;
            j++;
        }
    }
    frame.sum = frame.sum * frame.scale.gain + buf[0];
    port.re = y + (float)calls;
    port.im = k;
}

/* Judges the result: 0 when it is finite. */
int evaluate(const float *v, int n)
{
    int i, bad = 0;
    for (i = 0; i < n; i++)
        bad += v[i] != v[i];
    printf("bad %d\n", bad);
    return bad;
}

int main(int argc, char *argv[])
{
    float buf[5] = {0.5f, -1.0f, 2.0f, -0.25f, 3.0f};
    int j, r;

    port.tag = 7;
    frame.scale.gain = 0.5f;
    for (r = 0; r < 2; r++) {
        work(buf, 5); //brivan module
        for (j = 0; j < 5; j++)
            printf("%.6g ", buf[j]);
        printf("| %.6g %.6g %d %.6g\n", port.re, port.im, port.tag, frame.sum);
    }
    evaluate(buf, 5); //brivan evFunc
    return 0;
}
