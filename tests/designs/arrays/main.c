/* A 2-D convolution kernel over a small image: 1-D and 2-D arrays, full,
 * partial and nested initialisers, array parameters and computed indices. */
#include <stdio.h>

#define W 6
#define H 5

static const int kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
static int weights[8] = {3, 1};

/* Only interior cells are written, so the border of out keeps what the caller stored there, zeros
   in main. */
static int convolve(int img[][W], int out[H][W], int rows)
{
    int r, c, i, j, sum, total = 0;
    for (r = 1; r < rows - 1; r++)
        for (c = 1; c < W - 1; c++) {
            sum = 0;
            for (i = -1; i <= 1; i++)
                for (j = -1; j <= 1; j++)
                    sum += img[r + i][c + j] * kernel[i + 1][j + 1];
            /* The kernel entries add up to 16, so this is a weighted mean cut to an integer: for
               out[2][3] the rows give 20 + 30 + 21 = 71, stored as 4. */
            out[r][c] = sum / 16;
            total += out[r][c];
        }
    return total;
}

static float mean(float v[], int n)
{
    float s = 0;
    int k;
    for (k = 0; k < n; k++)
        s += v[k];
    return s / n;
}

int main(int argc, char *argv[])
{
    int img[H][W];
    int out[H][W] = {{0}};
    float v[] = {1.0f, 2.5f, -0.5f, 4.0f};
    char name[] = "conv";
    int r, c;

    for (r = 0; r < H; r++)
        for (c = 0; c < W; c++)
            img[r][c] = (r * 7 + c * 3) % 11;
    printf("%d\n", convolve(img, out, H));
    /* Elements without an initialiser are zero, so weights[7] adds nothing and the sum is 4. */
    printf("%d %d %d\n", out[2][3], out[H - 2][W - 2], weights[0] + weights[1] + weights[7]);
    /* The element count must be taken here, where v is still an array; name counts its terminator,
       giving 5. */
    printf("%.9g %d %d\n", mean(v, sizeof v / sizeof v[0]), (int)(sizeof img / sizeof img[0]), (int)sizeof name);
    printf("%s %c\n", name, name[1]);
    return 0;
}
