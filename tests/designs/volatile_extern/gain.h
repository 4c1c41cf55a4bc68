/* A gain that scale.c defines volatile and main.c reads through this header. */
#ifndef GAIN_H
#define GAIN_H

#define LEN 8

extern volatile float k;

void scale(const float *x, float *y, int n);

#endif
