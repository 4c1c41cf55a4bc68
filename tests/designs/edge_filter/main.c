/* A recursive edge filter of the Deriche kind over a small image: a causal
 * and an anticausal second-order recursion along every row, summed, then
 * the same along every column of the result. The coefficients come from
 * the smoothing parameter alpha through float helpers in main.
 * edge_filter() is converted; check() runs the filter in double. Prints
 * the output image as "out <value>" and writes it to edge.txt too. */
#include <stdio.h>
#include <math.h>

#define W 8
#define H 6

/* k: a1 a2 a3 a4 b1 b2 */
static void pass_rows(float in[H][W], float out[H][W], const float *k)
{
    float y1[W], y2[W];
    int i, j;
    for (i = 0; i < H; i++) {
        float xm1 = 0.0f, ym1 = 0.0f, ym2 = 0.0f;
        for (j = 0; j < W; j++) {
            y1[j] = k[0] * in[i][j] + k[1] * xm1 + k[4] * ym1 + k[5] * ym2;
            xm1 = in[i][j];
            ym2 = ym1;
            ym1 = y1[j];
        }
        float xp1 = 0.0f, xp2 = 0.0f, yp1 = 0.0f, yp2 = 0.0f;
        for (j = W - 1; j >= 0; j--) {
            y2[j] = k[2] * xp1 + k[3] * xp2 + k[4] * yp1 + k[5] * yp2;
            xp2 = xp1;
            xp1 = in[i][j];
            yp2 = yp1;
            yp1 = y2[j];
        }
        for (j = 0; j < W; j++)
            out[i][j] = y1[j] + y2[j];
    }
}

static void pass_columns(float in[H][W], float out[H][W], const float *k)
{
    float y1[H], y2[H];
    int i, j;
    for (j = 0; j < W; j++) {
        float xm1 = 0.0f, ym1 = 0.0f, ym2 = 0.0f;
        for (i = 0; i < H; i++) {
            y1[i] = k[0] * in[i][j] + k[1] * xm1 + k[4] * ym1 + k[5] * ym2;
            xm1 = in[i][j];
            ym2 = ym1;
            ym1 = y1[i];
        }
        float xp1 = 0.0f, xp2 = 0.0f, yp1 = 0.0f, yp2 = 0.0f;
        for (i = H - 1; i >= 0; i--) {
            y2[i] = k[2] * xp1 + k[3] * xp2 + k[4] * yp1 + k[5] * yp2;
            xp2 = xp1;
            xp1 = in[i][j];
            yp2 = yp1;
            yp1 = y2[i];
        }
        for (i = 0; i < H; i++)
            out[i][j] = y1[i] + y2[i];
    }
}

void edge_filter(float img[H][W], float tmp[H][W], float out[H][W], const float k[6])
{
    pass_rows(img, tmp, k);
    pass_columns(tmp, out, k);
}

static float smoothing_gain(float alpha)
{
    float e = expf(-alpha);
    return (1.0f - e) * (1.0f - e) / (1.0f + 2.0f * alpha * e - e * e);
}

static double reference_line(const double *x, double *r, int n, int stride, const float *k)
{
    double y1[W > H ? W : H], xm1 = 0, ym1 = 0, ym2 = 0, xp1 = 0, xp2 = 0, yp1 = 0, yp2 = 0, y2;
    int j;
    for (j = 0; j < n; j++) {
        y1[j] = k[0] * x[j * stride] + k[1] * xm1 + k[4] * ym1 + k[5] * ym2;
        xm1 = x[j * stride];
        ym2 = ym1;
        ym1 = y1[j];
    }
    for (j = n - 1; j >= 0; j--) {
        y2 = k[2] * xp1 + k[3] * xp2 + k[4] * yp1 + k[5] * yp2;
        xp2 = xp1;
        xp1 = x[j * stride];
        yp2 = yp1;
        yp1 = y2;
        r[j * stride] = y1[j] + y2;
    }
    return r[0];
}

/* 0 when the image is within 2% of the double filter's peak. */
int check(float out[H][W], double ref[H][W])
{
    double peak = 0.0, worst = 0.0;
    int i, j;
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++) {
            if (fabs(ref[i][j]) > peak) peak = fabs(ref[i][j]);
            if (fabs(out[i][j] - ref[i][j]) > worst) worst = fabs(out[i][j] - ref[i][j]);
        }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    float alpha = 0.8f;
    float g = smoothing_gain(alpha);
    float e = expf(-alpha);
    float k[6];
    k[0] = g;
    k[1] = g * e * (alpha - 1.0f);
    k[2] = g * e * (alpha + 1.0f);
    k[3] = -g * e * e;
    k[4] = 2.0f * e;
    k[5] = -e * e;

    float img[H][W];
    int i, j;
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++)
            img[i][j] = (j >= 3 && i >= 2 ? 0.9f : 0.1f) + 0.05f * ((i + 2 * j) % 3);

    double x[H][W], t[H][W], ref[H][W];
    for (i = 0; i < H; i++)
        for (j = 0; j < W; j++)
            x[i][j] = img[i][j];
    for (i = 0; i < H; i++)
        reference_line(&x[i][0], &t[i][0], W, 1, k);
    for (j = 0; j < W; j++)
        reference_line(&t[0][j], &ref[0][j], H, W, k);

    float tmp[H][W], out[H][W];
    edge_filter(img, tmp, out, k); //brivan module
    check(out, ref); //brivan evFunc

    FILE *f = fopen("edge.txt", "w");
    for (i = 0; i < H; i++) {
        for (j = 0; j < W; j++) {
            printf("out %.9g\n", out[i][j]);
            if (f) fprintf(f, " %8.5f", out[i][j]);
        }
        if (f) fputc('\n', f);
    }
    if (f) fclose(f);
    return 0;
}
