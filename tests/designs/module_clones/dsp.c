/* Helpers reached from several modules: each prefixed module gets copies of
 * its own, and a plain module converts them in place. */
#include "dsp.h"

static float weight(int i)
{
    return 1.0f / (float)(i + 1);
}

float acc(const float *v, int n)
{
    float s = 0.0f;
    int i;
    for (i = 0; i < n; i++)
        s += v[i] * weight(i);
    return s;
}

float smooth(float prev, float x)
{
    float d = x - prev;
    return prev + 0.5f * d;
}
