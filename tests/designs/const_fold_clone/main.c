/* A module with a prefix: the functions it reaches are converted as
 * prefixed copies, which are folded, while the originals that main also
 * calls stay as written. */
#include <stdio.h>

#define LEN (2 * 4)

int clip(int v);
double level(double x);

int limit = 1000 - 1;

void scale(int buf[LEN], double res[LEN])
{
    int i;
    for (i = 0; i < LEN; i++) {
        buf[i] = clip(buf[i] * (3 << 2) - 0x100);
        res[i] = level(buf[i] / 2.0);
    }
}

int main(void)
{
    int buf[LEN];
    double res[LEN + 0];
    int i;

    for (i = 0; i < LEN; i++)
        buf[i] = i * 25 - 40;
    scale(buf, res); //brivan module prefix=p
    for (i = 0; i < LEN; i++)
        printf("%d %.6f\n", buf[i], res[i]);
    printf("%d %.6f\n", clip(-5000), level(1.0 / 8));
    return 0;
}
