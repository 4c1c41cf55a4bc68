/* Shared declarations of a two-file filter bank. */
#ifndef FILTER_H
#define FILTER_H

#include <math.h>

#define TAPS 4

typedef struct {
    float coef[TAPS];
    float hist[TAPS];
} fir_state;

extern int g_calls;
extern const float g_default[TAPS];

void fir_init(fir_state *s, const float *coef);
float fir_step(fir_state *s, float x);
float db(float x);

#endif
