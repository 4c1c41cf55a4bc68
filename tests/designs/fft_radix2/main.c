/* A 32-point complex radix-2 FFT in place: the bit-reversal permutation
 * computed with shifts, then log2(N) butterfly stages reading cosine and
 * sine tables that main fills by a loop. fft() is converted; check()
 * compares its spectrum with a double discrete Fourier transform. Prints
 * "re <value>" and "im <value>" for every bin. */
#include <stdio.h>
#include <math.h>

#define N 32
#define LOG2N 5

static int reverse_bits(int v, int bits)
{
    int r = 0, b;
    for (b = 0; b < bits; b++) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

void fft(float re[N], float im[N], const float *wr, const float *wi)
{
    int i, j, k, half, span;
    float t;
    for (i = 0; i < N; i++) {
        j = reverse_bits(i, LOG2N);
        if (j > i) {
            t = re[i];
            re[i] = re[j];
            re[j] = t;
            t = im[i];
            im[i] = im[j];
            im[j] = t;
        }
    }
    for (span = 2; span <= N; span <<= 1) {
        half = span >> 1;
        int stride = N / span;
        for (i = 0; i < N; i += span)
            for (k = 0; k < half; k++) {
                float c = wr[k * stride], s = wi[k * stride];
                float xr = re[i + k + half] * c - im[i + k + half] * s;
                float xi = re[i + k + half] * s + im[i + k + half] * c;
                re[i + k + half] = re[i + k] - xr;
                im[i + k + half] = im[i + k] - xi;
                re[i + k] += xr;
                im[i + k] += xi;
            }
    }
}

/* 0 when every bin is within 1% of the largest magnitude. */
int check(const float *re, const float *im, const float *xr, const float *xi)
{
    double peak = 0.0, worst = 0.0;
    int k, t;
    for (k = 0; k < N; k++) {
        double sr = 0.0, si = 0.0, a = -2.0 * 3.14159265358979 * k / N;
        for (t = 0; t < N; t++) {
            sr += xr[t] * cos(a * t) - xi[t] * sin(a * t);
            si += xr[t] * sin(a * t) + xi[t] * cos(a * t);
        }
        peak = fmax(peak, fmax(fabs(sr), fabs(si)));
        worst = fmax(worst, fmax(fabs(re[k] - sr), fabs(im[k] - si)));
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    float wr[N / 2], wi[N / 2];
    int i;
    for (i = 0; i < N / 2; i++) {
        wr[i] = (float)cos(2.0 * 3.14159265358979 * i / N);
        wi[i] = (float)-sin(2.0 * 3.14159265358979 * i / N);
    }
    float xr[N], xi[N];
    for (i = 0; i < N; i++) {
        xr[i] = 0.5f * (float)cos(2.0 * 3.14159265358979 * 3 * i / N) + 0.25f * (float)sin(0.9 * i);
        xi[i] = 0.125f * (float)((i % 4) - 1.5);
    }
    float re[N], im[N];
    for (i = 0; i < N; i++) {
        re[i] = xr[i];
        im[i] = xi[i];
    }
    fft(re, im, wr, wi); //brivan module
    check(re, im, xr, xi); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("re %.9g\nim %.9g\n", re[i], im[i]);
    return 0;
}
