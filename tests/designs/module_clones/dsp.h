/* The helpers every processing function shares. */
#ifndef DSP_H
#define DSP_H

#define LEN 4

float acc(const float *v, int n);
float smooth(float prev, float x);
void proc_a(const float *in, float *out);
void proc_b(const float *in, float *out);
void proc_c(const float *in, float *out);
void proc_d(const float *in, float *out);

#endif
