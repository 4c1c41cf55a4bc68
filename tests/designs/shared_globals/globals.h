/* The state and the gain that main.c and smooth.c share. */
#ifndef GLOBALS_H
#define GLOBALS_H

#define TAPS 4

extern float gain;
extern float history[TAPS];
extern int calls;

void smooth(const float *x, float *y, int n);

#endif
