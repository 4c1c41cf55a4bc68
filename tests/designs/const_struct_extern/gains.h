/* A gain stage whose two constants are a const struct that scale.c defines
 * and main.c reads through this header. */
#ifndef GAINS_H
#define GAINS_H

#define LEN 8

struct gains {
    float a;
    float b;
};

extern const struct gains g;

void scale(const float *x, float *y, int n);

#endif
