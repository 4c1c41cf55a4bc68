/* The filter itself: its own static helper named like one in main.c. */
#include "filter.h"

/* Runs a FIR filter over state the caller owns, which must be initialised before the first step;
   each step adds to a shared call count. */
int g_calls = 0;
const float g_default[TAPS] = {0.25f, 0.25f, 0.25f, 0.25f};

static float clamp(float x)
{
    return x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : x;
}

void fir_init(fir_state *s, const float *coef)
{
    int i;
    for (i = 0; i < TAPS; i++) {
        s->coef[i] = coef[i];
        s->hist[i] = 0;
    }
}

float fir_step(fir_state *s, float x)
{
    int i;
    float y = 0;
    g_calls++;
    /* Goes from the oldest slot down, so no sample is overwritten before it moves. */
    for (i = TAPS - 1; i > 0; i--)
        s->hist[i] = s->hist[i - 1];
    s->hist[0] = x;
    for (i = 0; i < TAPS; i++)
        y += s->coef[i] * s->hist[i];
    return clamp(y);
}

float db(float x)
{
    return 20.0f * log10f(x);
}
